// "kx_tests_app --kx-child CashFlowGraphicScreenshot <file.png>" starts the program with
// its main window, builds a budget-module project of five years whose cash account earns
// interest until it passes the debt of its loan, opens "Cash flow, graphic" with the
// pay-back time ticked and saves a picture of the chart window, for looking at it under
// a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyFinancingData.h"
#include "ecoforms/ui/EcoCashFlowGraphic.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtWidgets/QCheckBox>

KX_TEST_CHILD(CashFlowGraphicScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-cash-flow-graphic.png"));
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
        const TDateTime start = ext->CalcStartTime();
        ext->GetData()->SetCalcEnd(IncMonth(start, 60));
        TKVSubData* eco = alt.SubDataById(800);
        auto node = [eco](const char* Form) -> TKVSubData* {
            for (int32_t i = 0; eco && i < eco->SubData().Count(); ++i)
                if (eco->SubData().Items(i).FormClassName == QLatin1String(Form)) return &eco->SubData().Items(i);
            return nullptr;
        };
        if (!node("TEcoInvestBaseForm") || !node("TEcoFinanceBaseForm")) return 1;
        dynamic_cast<TecoExtCondBaseData*>(eco->BaseData())->SetCurrency(QStringLiteral("EUR"));
        auto& inv = examples::NewItem<TInvestmentData>(alt, *node("TEcoInvestBaseForm"), 0, "TInvestmentData",
                                                       QStringLiteral("Plant"));
        inv.Investment().InsertTimeValue(start, 200000);
        auto& loan = examples::NewItem<TFinancingData>(alt, *node("TEcoFinanceBaseForm"), 0, "TFinancingData",
                                                       QStringLiteral("Bank loan"));
        loan.SetLoanType(ltNominalLoan);
        loan.SetAmortization(atSerial);
        loan.Disbursement().InsertTimeValue(start, 1000000);
        loan.SetLoanPeriodYears(10);
        loan.SetPaymentsprYear(4);
        loan.SetAnnualInterest(0);
        auto* cash = dynamic_cast<TEcoFinanceBaseData*>(node("TEcoFinanceBaseForm")->BaseData());
        cash->SetOpeningCashAccount(100000);
        cash->SetCashAccountPositive(6);
        alt.RootDataRegister().UpdateInternalData(0, 0);
        // Nothing to calculate: the window shows as its report node shows it after a run.
        auto* w = dynamic_cast<TEcoCashFlowGraphicfrm*>(alt.ReportFormByID(10020));
        if (!w) return 1;
        w->GetData(true, true);
        w->resize(1100, 640);
        w->chkShowPaybackTime->click();
        kx::test::ProcessEventsFor(1500);
        saved = w->grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
