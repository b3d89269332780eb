// The main window on a settings file of the test's own, for the tests of its file and
// ribbon commands.
#pragma once

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/OverviewsUiRegister.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QProcess>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace kx {

// The program's start-up and main window on a settings file of the test's own; file
// dialogs answer from FChoose (empty: cancelled) and record what they offered;
// further instances are recorded instead of started.
class MainWindowFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("mainwinfiles");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        MainFormServices().LaunchInstance = [this](const QStringList& Args) {
            FLaunches << Args;
            return true;
        };
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FSavedFileDialog = OnShowFileDialog;
        OnShowFileDialog = [this](TFileDialogRequest& Request) {
            FOffered << Request.FileName;
            if (FChoose.isEmpty()) return false;
            Request.FileName = FChoose;
            return true;
        };
    }
    void TearDown() override
    {
        OnShowFileDialog = FSavedFileDialog;
        test::StopProgram(FForm, FStartup);
    }
    TKVSubData* Site()
    {
        TKVSubData* sites = KVMainList().Items(0)->SubDataById(350);
        return sites && sites->SubData().Count() > 0 ? &sites->SubData().Items(0) : nullptr;
    }
    void RenameSite(const QString& Name) { KVMainList().Items(0)->SetName(Site(), Name, false, false, true); }
    // Saves the project as the program of Version saved it and closes it: the file's path,
    // or empty where the project did not close.
    QString SaveAsVersionAndClose(const QString& Name, const char* Version)
    {
        const QString running = QELVerReg()->ExefileVersion();
        QELVerReg()->OverrideExefileVersion(QLatin1String(Version));
        const QString file = FDir + QLatin1Char('/') + Name;
        KVMainList().Save(file, false);
        QELVerReg()->OverrideExefileVersion(running);
        FForm->UnMarkDataChanged();
        return FForm->CloseBtnClick() ? file : QString();
    }
    // A project file with one site of that name, written while no project file is open.
    QString Fixture(const QString& FileName, const QString& SiteName)
    {
        RenameSite(SiteName);
        const QString file = FDir + "/" + FileName;
        KVMainList().Save(file, false);
        // Saved past the main window: it is told, as its own save does.
        FForm->UnMarkDataChanged();
        EXPECT_TRUE(FForm->CloseBtnClick());
        return file;
    }
    // `flock -n` from outside: true when it could take the file.
    static bool OutsideCanLock(const QString& File)
    {
        QProcess p;
        p.start("flock", {"-n", File, "true"});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static QString ModalText(QWidget* w)
    {
        QString text;
        for (QLabel* l : w->findChildren<QLabel*>()) text += l->text();
        return text;
    }

    QString FDir;
    QString FChoose;
    QStringList FOffered;
    QList<QStringList> FLaunches;
    TOnShowFileDialog FSavedFileDialog;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

}  // namespace kx
