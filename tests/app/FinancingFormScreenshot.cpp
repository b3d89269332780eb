// "kx_tests_app --kx-child FinancingFormScreenshot <file.png>" starts the program with
// its main window, adds a loan below the "Financing" category of a finance-module
// project, shows it in its data-entry window with a few values and saves a picture of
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
#include "economy/EconomyFinancingData.h"
#include "economy/ui/EconomyFinancingForm.h"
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
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <cstdio>

KX_TEST_CHILD(FinancingFormScreenshot)
{
    using namespace kx;
    // Without an argument the picture goes to a fixed path under /tmp.
    const QString file = args.value(0, QStringLiteral("/tmp/kx-financing-form.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    // Declared outside the block so that the main window is destroyed before the result is
    // reported.
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // The module flags are set before InitializeDataTree, because the tree built there depends
        // on the chosen modules.
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(true);
        alt.InitializeDataTree(true);
        // Stays null when node 800 or a child with the finance form is missing; the check below
        // then ends the run with 1.
        TKVSubData* category = nullptr;
        if (TKVSubData* eco = alt.SubDataById(800))
            for (int32_t i = 0; i < eco->SubData().Count(); ++i)
                if (eco->SubData().Items(i).FormClassName == QLatin1String("TEcoFinanceBaseForm"))
                    category = &eco->SubData().Items(i);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!category || !dm) return 1;
        TKVBaseData* loan = alt.NewData(category, 0, true, QStringLiteral("New"), QStringLiteral("Financing"),
                                        QStringLiteral("TFinancingData"), QStringLiteral("TEconomyFinancingform"),
                                        nullptr);
        if (!loan) return 1;
        alt.SetName(alt.GetSubData(loan), QStringLiteral("Bank loan"), false, false, true);
        // The tree is brought up to date and the model synchronised before IndexOf, which
        // otherwise would be asked for a node the model may not hold yet.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(loan)));
        // No mouse event is sent, so the click handler is called directly once the loan is the
        // current index.
        dm->TreeView1Click();
        // If another form is active, the values are skipped and the picture is still taken.
        if (auto* f = dynamic_cast<TEconomyFinancingform*>(ActiveDataForm(alt))) {
            f->cbLoanAmortizationType->setCurrentIndex(1);  // annuity
            f->opfLoanPeriodYears->setValue(10);
            f->opfAnnualInterest->setValue(4.5);
            f->cboPaymentsprYear->setCurrentIndex(2);  // quarterly
            // The new loan is expected to bring one disbursement row and one fee row, so row 0 is
            // filled in without adding any.
            f->tvDisbursements->item(0, 1)->setText(QStringLiteral("2000000"));
            f->tvFeeGrid->item(0, 0)->setText(QStringLiteral("Arrangement fee"));
            f->tvFeeGrid->item(0, 2)->setText(QStringLiteral("1"));
            f->tvFeeGrid->item(0, 3)->setText(QStringLiteral("% of Disbursement"));
        }
        // Gives the event loop 1.5 seconds to handle pending layout and paint work before the
        // window is grabbed.
        kx::test::ProcessEventsFor(1500);
        // QPixmap::save returns false when the file cannot be written, and that result is what
        // gets reported.
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
