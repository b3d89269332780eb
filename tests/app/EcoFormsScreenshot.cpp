// "kx_tests_app --kx-child PaymentEditorScreenshot <file.png>" starts the program with its
// main window, builds the district-heating plant in its new project (investment module),
// shows a payment for the boiler's gas in the payment editor and saves a picture of the
// main window; "EconomyGridScreenshot <file.png>" opens the economy overview grid from
// the left-side menu instead, expanded, with one changed cell waiting for Apply. For
// looking at them under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/Economy.h"
#include "foundation/ui/QELStyleDM.h"
#include "ecoforms/ui/KXDataOverviewEconomyForm.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace {

using namespace kx;

// The plant with a boiler-gas payment; gives the payment, or nullptr.
TEconomyData* BuildEconomy(TKXMainForm& Form)
{
    TKVMain& alt = *KVMainList().Items(0);
    examples::TDistrictHeatingOptions options;
    options.WithStore = true;
    examples::BuildDistrictHeatingPlant(alt, options);
    SetCurrentKVMain(&alt);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetDesignModuleSelected(false);
    pid->SetOperationModuleSelected(false);
    pid->SetBudgetModuleSelected(false);
    pid->SetInvestModuleSelected(true);
    alt.InitializeDataTree(true);
    if (auto* base = dynamic_cast<TecoExtCondBaseData*>(alt.GetDataLevel0(800))) base->SetCurrency(QStringLiteral("EUR"));
    TKVSubData* costs = alt.SubDataById(800);
    if (!costs || costs->SubData().Count() < 2) return nullptr;
    auto& p = examples::NewItem<TEconomyData>(alt, costs->SubData().Items(1), 0, "TEconomyData",
                                              QStringLiteral("Boiler gas"));
    p.SetPaymentConcernType(pctConversionUnit);
    p.SetConversionDetailType(cdtInput);
    p.SetPaymentSelectFormular(QStringLiteral("Input(Boiler;Gas)"));
    p.SetAmount(35);
    alt.RootDataRegister().UpdateInternalData(0, 0);
    if (auto* dm = dynamic_cast<TKXDataMainForm*>(Form.DataFormOf(&alt))) dm->UpdateDataTree();
    return &p;
}

int Picture(const QStringList& args, bool Grid)
{
    const QString file = args.value(0, Grid ? QStringLiteral("/tmp/kx-economy-grid.png")
                                            : QStringLiteral("/tmp/kx-payment-editor.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "ecoshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TEconomyData* payment = BuildEconomy(form);
        TKVMain& alt = *KVMainList().Items(0);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!payment || !dm) return 1;
        if (Grid) {
            for (const auto& item : dm->LeftSideMenu()->Items())
                if (item->SubId == 800) dm->LeftSideMenu()->tlMainClick(item->Node, false);
            kx::test::ProcessEventsFor(300);
            auto* g = dynamic_cast<TKXDataOverviewEconomyForm*>(dm->OverviewHost()->ActiveGrid());
            if (!g) return 1;
            if (g->imgExpand && !g->Expanded()) g->imgExpand->click();
            TKXOverviewModel* m = g->Grid()->Model();
            for (TKXOverviewRow* r : m->AllRows())
                if (r->Value(g->colName).toString() == QLatin1String("Boiler gas"))
                    m->setData(m->IndexOf(r, g->colPrice), 36.5, Qt::EditRole);
        } else {
            dm->DataTreeModel()->Sync();
            dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(payment)));
            dm->TreeView1Click();
            if (auto* f = dynamic_cast<TEconomy*>(ActiveDataForm(alt))) f->edPricePerUnit->SetValue(35);
        }
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}

}  // namespace

KX_TEST_CHILD(PaymentEditorScreenshot) { return Picture(args, false); }
KX_TEST_CHILD(EconomyGridScreenshot) { return Picture(args, true); }
