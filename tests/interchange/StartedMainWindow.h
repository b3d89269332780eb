// The program started with its main window on a settings file of the test's own and
// without the start page; file dialogs answer from FChoose (empty: cancelled).
#pragma once

#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/axsDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {

class TStartedMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = NewTempFolder("interchangewin");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        ASSERT_EQ(StartProgram(FStartup, {QStringLiteral("/NoStartFormCMD")}), 0);
        // Further instances of the program are recorded, not started.
        MainFormServices().LaunchInstance = [this](const QStringList& Args) {
            FLaunches << Args;
            return true;
        };
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FSavedFileDialog = OnShowFileDialog;
        OnShowFileDialog = [this](TFileDialogRequest& Request) {
            if (FChoose.isEmpty()) return false;
            Request.FileName = FChoose;
            return true;
        };
    }
    void TearDown() override
    {
        OnShowFileDialog = FSavedFileDialog;
        StopProgram(FForm, FStartup);
    }
    TKVSubData* Site()
    {
        TKVSubData* sites = KVMainList().Items(0)->SubDataById(350);
        return sites && sites->SubData().Count() > 0 ? &sites->SubData().Items(0) : nullptr;
    }
    void RenameSite(const QString& Name) { KVMainList().Items(0)->SetName(Site(), Name, false, false, true); }
    static QString ModalText(QWidget* w)
    {
        QString text;
        for (QLabel* l : w->findChildren<QLabel*>()) text += l->text();
        return text;
    }

    QString FDir;
    QString FChoose;
    QList<QStringList> FLaunches;
    TOnShowFileDialog FSavedFileDialog;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

}  // namespace kx::test
