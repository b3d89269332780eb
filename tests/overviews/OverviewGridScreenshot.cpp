// "kx_tests_overviews --kx-child OverviewGridScreenshot <file.png>" starts the program with
// its main window, fills a finance-module project with two loans and a grant, opens the
// financing grid from the left-side menu with one cell changed and saves a picture of
// the main window, for looking at it under a real (or virtual, Xvfb) X display; see
// docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/ProgramEntry.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyFinancingData.h"
#include "foundation/QELVerRegDm.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewFinancingForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <cstdio>

// Builds its data straight in the document and then works through the window's own menu and grid,
// so the picture shows what a user would get. Each step that finds nothing ends the run with 1;
// otherwise the exit code comes from ReportPicture.
KX_TEST_CHILD(OverviewGridScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-overview-grid.png"));
    // Declared outside the block below, so the main window is destroyed first and the started
    // program outlives it. The result of saving is kept outside for the same reason: it is read
    // after the window has gone.
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "gridshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        // The module choice is made before InitializeDataTree runs, and node 800 is looked up only
        // afterwards, in the initialised tree.
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(true);
        alt.InitializeDataTree(true);
        TKVSubData* eco = alt.SubDataById(800);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        // At least four children are required because the loop below takes Items(3) as the parent
        // of every new item.
        if (!eco || eco->SubData().Count() < 4 || !dm) return 1;
        const TDateTime start = GetExtCondCalc()->CalcStartTime();
        struct TLoan {
            const char* Name;
            TLoanType Type;
            TAmortizationType Amortization;
            std::vector<double> Amounts;
            int Years, PerYear;
            double Interest;
        };
        const TLoan loans[] = {{"Bank loan", ltNominalLoan, atAnnuity, {2000000, 500000}, 15, 4, 4.25},
                               {"Owners capital", ltOwnersCapital, atSerial, {750000}, 10, 1, 6},
                               {"Heat network grant", ltGrant, atUserDefined, {400000}, 20, 1, 0}};
        for (const TLoan& l : loans) {
            auto* item = dynamic_cast<TFinancingData*>(
                alt.NewData(&eco->SubData().Items(3), 0, true, QStringLiteral("New"), QStringLiteral("Financing"),
                            QStringLiteral("TFinancingData"), QStringLiteral("TEconomyFinancingform")));
            if (!item) return 1;
            alt.SetName(alt.GetSubData(item), QLatin1String(l.Name), false, false, true);
            TTimeValue d;
            // Dates count in days, so the bank loan pays out 2000000 at the start and 500000 120
            // days later; the other two have a single amount.
            for (size_t i = 0; i < l.Amounts.size(); ++i) d.InsertTimeValue(start + 120.0 * double(i), l.Amounts[i]);
            item->SetDisbursement(d);
            item->SetLoanType(l.Type);
            item->SetAmortization(l.Amortization);
            item->SetLoanPeriodYears(l.Years);
            item->SetPaymentsprYear(l.PerYear);
            item->SetAnnualInterest(l.Interest);
        }
        // The items were added to the document behind the window's back, so its tree is brought up
        // to date before the menu is searched.
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 850) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // If no menu entry had the number 850, or another kind of grid opened, the cast gives null
        // and the run ends without a picture.
        auto* grid = dynamic_cast<TKXDataOverviewFinancingForm*>(dm->OverviewHost()->ActiveGrid());
        if (!grid) return 1;
        // Expanded, with one waiting edit, framed, and Apply and Revert shown.
        grid->imgExpand->click();
        // The value goes in through the model with EditRole, the way an in-place editor hands it
        // over, and changes 750000 to 800000.
        TKXOverviewModel* m = grid->Grid()->Model();
        for (TKXOverviewRow* r : m->AllRows())
            if (r->Value(grid->colName).toString() == QLatin1String("Owners capital"))
                m->setData(m->IndexOf(r, grid->colDisbursements), 800000.0, Qt::EditRole);
        // Layout and painting happen in the event loop, so it has to run before the window is
        // grabbed.
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
