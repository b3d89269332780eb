// "kx_tests_app --kx-child IndexFormScreenshot <file.png>" starts the program with its
// main window, adds a price index of annual increases below "Indexes" of a budget-module
// project with a three-year calculation period, shows it in its window (table and chart)
// and saves a picture of the main window, for looking at it under a real (or virtual,
// Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EconomyIndexForm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

KX_TEST_CHILD(IndexFormScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-index-form.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetInvestModuleSelected(false);
        pid->SetBudgetModuleSelected(true);
        alt.InitializeDataTree(true);
        TExtCondCalc* ext = GetExtCondCalc();
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!ext || !dm || !ext->GetIndexSubData()) return 1;
        const TDateTime start = ext->CalcStartTime();
        ext->GetData()->SetCalcEnd(IncMonth(start, 36));
        auto* index = dynamic_cast<TIndexData*>(alt.NewData(ext->GetIndexSubData(), 20, true, QStringLiteral("New"),
                                                            QStringLiteral("Index"), QStringLiteral("TIndexData"),
                                                            QStringLiteral("TEconomyIndexForm"), nullptr));
        if (!index) return 1;
        alt.SetName(alt.GetSubData(index), QStringLiteral("Gas price"), false, false, true);
        index->SetSymbol(QStringLiteral("GASIDX"));
        index->SetIndexType(itAnnualIncrease);
        index->Indexvalues().InsertTimeValue(start, 4.5);
        index->Indexvalues().InsertTimeValue(IncMonth(start, 12), 2.0);
        index->Indexvalues().InsertTimeValue(IncMonth(start, 24), 3.25);
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(index)));
        dm->TreeView1Click();
        if (!dynamic_cast<TEconomyIndexForm*>(ActiveDataForm(alt))) return 1;
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
