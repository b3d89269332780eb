// "kx_tests_app --kx-child InvestmentFormScreenshot <file.png>" starts the program with
// its main window, adds an investment below the "Investments" category of a budget-module
// project, shows it in its window with linear depreciation and saves a picture of
// the main window, for looking at it under a real (or virtual, Xvfb) X display; see
// docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/EconomyInvestmentForm.h"
#include "economy/EcoInvestData.h"
#include "foundation/QELVerRegDm.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <cstdio>

// Goes from started program to main window, project, tree category, new investment and its editor,
// then grabs the window. Each stage needs the one before it, and a failed start, a missing
// category or data form, or a refused new entry ends the run with 1 before any picture is taken.
// The form lives in an inner block, so it is destroyed before the result is reported and while the
// startup object still exists.
KX_TEST_CHILD(InvestmentFormScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-investment-form.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // The module choice is set before the data tree is initialised, as the category is looked
        // up in that tree below.
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(false);
        pid->SetInvestModuleSelected(false);
        pid->SetBudgetModuleSelected(true);
        alt.InitializeDataTree(true);
        // Found by its form class, not its caption; stays null when entry 800 is missing or has no
        // such child, and the last match would win.
        TKVSubData* category = nullptr;
        if (TKVSubData* eco = alt.SubDataById(800))
            for (int32_t i = 0; i < eco->SubData().Count(); ++i)
                if (eco->SubData().Items(i).FormClassName == QLatin1String("TEcoInvestBaseForm"))
                    category = &eco->SubData().Items(i);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!category || !dm) return 1;
        TKVBaseData* loan = alt.NewData(category, 0, true, QStringLiteral("New"), QStringLiteral("Investments"),
                                        QStringLiteral("TInvestmentData"), QStringLiteral("TEconomyInvestmentform"),
                                        nullptr);
        if (!loan) return 1;
        alt.SetName(alt.GetSubData(loan), QStringLiteral("Gas boiler"), false, false, true);
        // The model has to know the new entry before IndexOf can give its index. Setting the
        // current index emits no click, so the click handler is called directly.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(loan)));
        dm->TreeView1Click();
        if (auto* f = dynamic_cast<TEconomyInvestmentform*>(ActiveDataForm(alt))) {
            // click() emits the button's signals as a user's click does, which setChecked() would
            // not do for clicked().
            f->rgTypeButtons->button(0)->click();  // linear
            f->opfDepreciationPeriodYears->setValue(8);
            f->tvInvestments->item(0, 2)->setText(QStringLiteral("1200000"));
        }
        kx::test::ProcessEventsFor(1500);
        // save() returns false when the file cannot be written, and that reaches the report
        // through saved.
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
