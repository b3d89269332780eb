// "kx_tests_timeseries_ui --kx-child ExternalConditionsScreenshot <file.png>" starts the
// program with its main window, shows the external conditions of a new investment
// project with German holidays in their form and saves a picture of the main window,
// for looking at it under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "foundation/QELVerRegDm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/HolidayDataUtils.h"
#include "timeseries/ui/ExternalC.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeView>

#include <cstdio>

KX_TEST_CHILD(ExternalConditionsScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-external-conditions.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(true);
        alt.InitializeDataTree(true);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        TKVSubData* ext = alt.SubDataById(200);
        if (!dm || !ext) return 1;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(ext));
        dm->TreeView1Click();
        if (auto* f = dynamic_cast<TExternalC*>(ActiveDataForm(alt))) {
            f->ComboBox1->setCurrentIndex(2);  // German holidays
            f->germanStateComboBox->setCurrentIndex(int(gshNordrheinWestfalen));
        }
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
