// The capacity optimiser in the started program: "OPTIMIZE" opens its window; the CHP
// unit of the district-heating plant sized on the mixed-integer path (CBC) against the
// least-cost dispatch with a capacity decision of its own (tests/data/plant_lp); the
// refusals (lifetime 0, a non-number); the inputs as the project keeps them; the report
// saved as PDF and read by poppler.
#include "app/ui/KXRibbon.h"
#include "calcrun/ui/OptimizerFrm.h"
#include "calcrun/ui/OptimizerReportFrm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/NumFormat.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace kx {
namespace {

using examples::TDistrictHeatingOptions;
namespace dh = examples::dh;

// The inputs of the sized CHP unit: up to twice its heat, 300,000 EUR per MW of heat over
// 20 years at 6 %.
constexpr double Upper = 2 * dh::ChpHeat, Spec = 1000000, Rate = 6;
constexpr int Life = 20;

// Every label text of a message window, joined.
QString MessageText(QWidget* W)
{
    // findChildren also walks nested children, so labels inside panels count. Each label ends up
    // on a line of its own, which means a search with contains() finds a text within one label but
    // not one split over two.
    QStringList t;
    for (QLabel* l : W->findChildren<QLabel*>()) t << l->text();
    return t.join(QLatin1Char('\n'));
}

// Answers the next message window, keeping its text.
test::TModalAction KeepMessage(QString& Into)
{
    // The action keeps a reference, so the string passed in must live until the window has been
    // answered. The first button is clicked whatever its caption; a window without buttons is only
    // read and stays open.
    return [&Into](QWidget* W) {
        Into = MessageText(W);
        const QStringList buttons = test::ButtonCaptions(W);
        if (!buttons.isEmpty()) test::ClickButton(W, buttons.front());
    };
}

// The tests reach the window in two ways: through the ribbon command, where it is modal and a
// driver has to answer it, or through Window(), where the test owns it and calls its handlers
// directly. EnterChp fills either one with the same inputs, so the results can be compared across
// tests.
class CapacityOptimiser : public test::TStartedPlantTest {
protected:
    CapacityOptimiser() : TStartedPlantTest(QStringLiteral("optimiser")) {}

    TKVMain& Start()
    {
        // The mixed-integer solver has to be chosen here: on the priority path the command is
        // hidden and disabled.
        TDistrictHeatingOptions o;
        o.MilpSolver = int(solvEngCbc);
        return StartWithPlant(o);
    }
    static TEnergyPlant* Chp() { return GetEnergyPlantCalc()->DataNameEnergyPlantData(dh::Chp); }

    // The window of the current alternative, loaded as ShowOptimizer loads it.
    std::unique_ptr<TOptimizerform> Window()
    {
        // The form has both a parent and a unique_ptr. The pointer lets go first, at the end of
        // the test, and Qt then takes the form off the main window's list of children, so it is
        // deleted once.
        auto f = std::make_unique<TOptimizerform>(FForm.get());
        f->YearsInCalc = 1;
        f->LoadOptimizerTable();
        return f;
    }
    // The CHP unit checked and entered: heat, upper value, investment, lifetime, rate.
    static int EnterChp(TOptimizerform& F, int32_t Lifetime = Life)
    {
        // The table has rows for unchecked items too; checking one makes its row show and puts it
        // among the items to be sized.
        F.SetChecked(F.ccbEnergyUnits, dh::Chp, true);
        const int row = F.RowOfUID(Chp()->UniqueID());
        // ASSERT_* cannot be used in a function that returns a value, so a failed expectation does
        // not stop here; hence the null test before the editor is used.
        EXPECT_GE(row, 0);
        QComboBox* heat = F.EnergyTypeEditor(row);
        EXPECT_NE(heat, nullptr);
        if (heat) heat->setCurrentText(QStringLiteral("Heat"));
        // Setting a cell's text runs the table's own check of the input, as typing would: a text
        // that is no number opens a message from within setText.
        F.tvOptiBand->item(row, colUpperValue)->setText(FloatToStr(Upper));
        F.tvOptiBand->item(row, colSpecCostValue)->setText(FloatToStr(Spec));
        F.tvOptiBand->item(row, colExpectedLifetime)->setText(QString::number(Lifetime));
        F.curedInterestRateforAnnuity->setText(FloatToStr(Rate));
        return row;
    }
};

TEST_F(CapacityOptimiser, TheCommandOpensTheWindowAndItsInputsMarkTheProjectChanged)
{
    TKVMain& alt = Start();
    QAction* optimize = FForm->Ribbon()->Action(QStringLiteral("acOptimize"));
    ASSERT_NE(optimize, nullptr);
    ASSERT_TRUE(optimize->isEnabled());
    // As saved.
    alt.NewAlternativeAdded = false;
    alt.ResetCalcDataChanged();
    // The project must count as unchanged before the window opens, otherwise the later check that
    // OK marks it as changed would pass without OK doing anything.
    FForm->UnMarkDataChanged();
    ASSERT_FALSE(FForm->DataChanged());

    bool seen = false;
    // The driver is set before the command is triggered, because trigger() returns only once the
    // modal window has closed. The variables it captures by reference are therefore still alive
    // when it runs.
    test::DriveModal([&](QWidget* W) {
        auto* f = dynamic_cast<TOptimizerform*>(W);
        // A different window is reported and closed; left open, it would keep trigger() from
        // returning.
        if (!f) {
            ADD_FAILURE() << "not the optimiser: " << W->metaObject()->className();
            W->close();
            return;
        }
        seen = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("OPTIMIZE"));
        EXPECT_EQ(f->cboSelectYear->count(), 1);
        EXPECT_TRUE(f->laOptiInfo->text().startsWith(QStringLiteral("The assets will be optimized")));
        // Both units listed, none checked: no row shown.
        EXPECT_EQ(f->ccbEnergyUnits->count(), 2);
        EXPECT_TRUE(f->ShownRows().empty());
        const int row = EnterChp(*f);
        EXPECT_EQ(f->ShownRows(), std::vector<int>{row});
        EXPECT_EQ(f->Cell(row, colCapfromOrgPowerCurve), FloatToStr(dh::ChpHeat));
        EXPECT_EQ(f->Cell(row, colUpperValueLabel), QStringLiteral("MW"));
        // The factor is the upper value over the capacity of the unit's own power curve: 8 MW / 4
        // MW = 2.
        EXPECT_EQ(f->Cell(row, colOptifac), QStringLiteral("2"));
        f->OKBtn->click();
    });
    optimize->trigger();
    ASSERT_TRUE(seen);
    // OK wrote the inputs into the unit and the project identification, and the project
    // counts as changed (closing unsaved asks), not as needing a new calculation.
    TEnergyPlant* chp = Chp();
    EXPECT_TRUE(chp->OptiUsed());
    EXPECT_EQ(chp->OptiEnergyType(), QStringLiteral("Heat"));
    EXPECT_EQ(chp->OptiUpperValue(), Upper);
    EXPECT_EQ(chp->OptiSpecInvestmentPerUnit(), Spec);
    EXPECT_EQ(chp->OptiLifeTime(), Life);
    EXPECT_EQ(GetProjectIDCalc()->GetData()->OptiAnnuityInterestRate(), Rate);
    EXPECT_TRUE(FForm->DataChanged());
    EXPECT_FALSE(chp->GetCalcChanged());
    EXPECT_FALSE(GetProjectIDCalc()->GetData()->GetCalcChanged());

    // Opened again, the window shows what was stored.
    auto f = Window();
    EXPECT_TRUE(f->IsChecked(f->ccbEnergyUnits, dh::Chp));
    const int row = f->RowOfUID(chp->UniqueID());
    EXPECT_EQ(f->Cell(row, colEnergyType), QStringLiteral("Heat"));
    EXPECT_EQ(f->Cell(row, colUpperValue), FloatToStr(Upper));
    // The rate was entered as "6"; loaded from the project it is shown with one decimal.
    EXPECT_EQ(f->curedInterestRateforAnnuity->text(), QStringLiteral("6.0"));
}

// Checks that each kind of item gets the unit it is measured in, and that this unit appears alike
// at the upper value, the optimal capacity and the specific cost.
TEST_F(CapacityOptimiser, SolarUnitsAndAVolumeStoreAreSizedInTheirOwnUnits)
{
    TDistrictHeatingOptions o;
    o.MilpSolver = int(solvEngCbc);
    o.WithStore = true;
    TKVMain& alt = StartWithPlant(o);
    const uint32_t site = examples::FirstSiteId(alt);
    // Solar units as their editors store them: a collector whose area is in square feet,
    // a PV unit of 2.5 MW installed.
    auto solar = [&](TProductionUnitType Type, const QString& Name, const QString& Carrier, uint32_t CarrierId) {
        auto& u = examples::NewItem<TEnergyPlant>(alt, examples::Node(alt, ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
        u.SetSiteID(site);
        u.State0()->SetProductionUnitType(Type);
        // Both solar units get a curve value of 1.5, but only the collector shows it as its
        // capacity. The PV unit shows the 2.5 installed below, which tells the two sources apart.
        examples::AddCurveEntry(u.State0()->PowerCurve().Items(0), Carrier, 0, 1.5);
        u.State0()->FuelOutputIDs().SetItem(0, CarrierId);
        u.UpdateEnergyTypeFuelDic(false);
        return &u;
    };
    TEnergyPlant* collector = solar(puSolarCollector, QStringLiteral("Collector"), QStringLiteral("Heat"), kHeatFuelID);
    collector->SolarUnit().SetTotalAreaUnitStr(QStringLiteral("SquareFeet"));
    TEnergyPlant* pv = solar(puSolarPV, QStringLiteral("PV"), QStringLiteral("Electricity"), kElectricityFuelID);
    pv->SolarUnit().SetInstalledElecCapacity(2.5);
    TStStorageFuelData* store = nullptr;
    // The walk keeps the last store it meets, which is enough for a plant with a single one.
    ForEachNodePreOrder(*alt.SubDataById(ridStorageDataCalc), [&](TKVSubData& N) {
        if (auto* s = dynamic_cast<TStStorageFuelData*>(N.BaseData())) store = s;
    });
    ASSERT_NE(store, nullptr);
    store->SetCapacityType(ctVolume);
    store->SetVolumeUnitStr(QStringLiteral("CubicFeet"));
    alt.RootDataRegister().UpdateInternalData(0, 0);

    auto f = Window();
    const int c = f->RowOfUID(collector->UniqueID()), p = f->RowOfUID(pv->UniqueID()), s = f->RowOfUID(store->UniqueID());
    ASSERT_TRUE(c >= 0 && p >= 0 && s >= 0);
    // The currency is read from the window itself, so the test does not depend on the project's
    // currency: "EUR/ft²" gives "EUR", and the PV row must then show "EUR/MW".
    const QString cur = f->Cell(c, colSpecCostLabel).section(QLatin1Char('/'), 0, 0);
    struct TRow {
        int Row;
        QString Carrier, Unit, Capacity;
    };
    for (const TRow& r : {TRow{c, QStringLiteral("Heat"), QStringLiteral("ft\u00B2"), QStringLiteral("1.5")},
                          TRow{p, QStringLiteral("Electricity"), QStringLiteral("MW"), QStringLiteral("2.5")},
                          TRow{s, QStringLiteral("Heat"), QStringLiteral("ft\u00B3"), QString()}}) {
        const std::string at = f->Cell(r.Row, colTechnology).toStdString();
        EXPECT_EQ(f->Cell(r.Row, colEnergyType), r.Carrier) << at;
        EXPECT_EQ(f->Cell(r.Row, colUpperValueLabel), r.Unit) << at;
        EXPECT_EQ(f->Cell(r.Row, colOptimalCapacityLabel), r.Unit) << at;
        EXPECT_EQ(f->Cell(r.Row, colSpecCostLabel), cur + QLatin1Char('/') + r.Unit) << at;
        // An empty Capacity marks a row whose capacity is not compared, here the store's.
        if (!r.Capacity.isEmpty()) {
            EXPECT_EQ(f->Cell(r.Row, colCapfromOrgPowerCurve), r.Capacity) << at;
        }
    }
}

TEST_F(CapacityOptimiser, TheCommandShowsOnlyWithTheMixedIntegerSolver)
{
    Start();
    QAction* optimize = FForm->Ribbon()->Action(QStringLiteral("acOptimize"));
    QAction* useMilp = FForm->Ribbon()->Action(QStringLiteral("bbCheckUseMilp"));
    ASSERT_TRUE(optimize && useMilp);
    // The ribbon's button is a widget apart from the action, so both are checked. isHidden() tells
    // only whether the button itself was hidden; isVisible() would also be false when a parent is
    // not shown.
    auto* button = FForm->findChild<QToolButton*>(QStringLiteral("bbtnOptimize"));
    ASSERT_NE(button, nullptr);
    const QString hint = QStringLiteral("Optimize optimal capacities of conversion units, transmissions and storages");
    FForm->SetMainCaption();
    EXPECT_TRUE(optimize->isVisible() && optimize->isEnabled() && !button->isHidden());
    EXPECT_EQ(optimize->toolTip(), hint);
    // The priority path: hidden, disabled, no hint; back again with the solver.
    useMilp->setChecked(false);
    // setChecked() does not emit triggered(), so the click handler is called by hand after each
    // change.
    FForm->bbCheckUseMilpClick();
    EXPECT_FALSE(optimize->isVisible() || optimize->isEnabled());
    EXPECT_TRUE(button->isHidden());
    EXPECT_NE(optimize->toolTip(), hint);  // cleared: Qt falls back to the caption
    useMilp->setChecked(true);
    FForm->bbCheckUseMilpClick();
    EXPECT_TRUE(optimize->isVisible() && optimize->isEnabled() && !button->isHidden());
    EXPECT_EQ(optimize->toolTip(), hint);
}

TEST_F(CapacityOptimiser, LifetimeZeroAndNonNumbersAreRefusedWithAMessage)
{
    Start();
    auto f = Window();
    // The lifetime of 0 goes in without a message; it is refused only when Calculate is pressed.
    const int row = EnterChp(*f, 0);

    // A text that is no number goes back to the last value, with a message.
    QString message;
    test::DriveModal(KeepMessage(message));
    f->tvOptiBand->item(row, colUpperValue)->setText(QStringLiteral("eight"));
    EXPECT_TRUE(message.contains(QStringLiteral("'eight' is not a valid number."))) << message.toStdString();
    EXPECT_EQ(f->Cell(row, colUpperValue), FloatToStr(Upper));
    // An emptied lifetime shows 1, an emptied value 0.
    f->tvOptiBand->item(row, colSpecCostValue)->setText(QString());
    EXPECT_EQ(f->Cell(row, colSpecCostValue), QStringLiteral("0"));
    // With the investment put back, the lifetime is the one input left that Calculate can object
    // to.
    f->tvOptiBand->item(row, colSpecCostValue)->setText(FloatToStr(Spec));

    // Calculate refuses a checked item with lifetime 0 (and calculates nothing) ...
    message.clear();
    test::DriveModal(KeepMessage(message));
    EXPECT_FALSE(f->btnCalculateClick());
    EXPECT_TRUE(message.contains(QStringLiteral("Expected lifetime must be longer than 0 years when calculating annuity")))
        << message.toStdString();
    EXPECT_FALSE(f->fCalculated);
    // No result may appear in either form: an empty cell or a formatted zero.
    EXPECT_TRUE(f->Cell(row, colOptimalCapacity).isEmpty() || f->Cell(row, colOptimalCapacity) == QStringLiteral("0.000"));
    // ... OK accepts it.
    {
        test::TNoModalGuard none;
        f->OKBtnClick();
    }
    EXPECT_EQ(Chp()->OptiLifeTime(), 0);
    EXPECT_TRUE(Chp()->OptiUsed());
}

TEST_F(CapacityOptimiser, TheChpIsSizedAsTheLeastCostDispatchSizesItAndTheReportPrintsIt)
{
    Start();
    auto f = Window();
    const int row = EnterChp(*f);
    {
        test::TNoModalGuard none;
        ASSERT_TRUE(f->btnCalculateClick());
    }
    EXPECT_TRUE(f->fCalculated);
    double capacity = 0;
    // The cell holds formatted text, and TryStrToFloat does not accept thousand separators, so
    // they are removed first.
    ASSERT_TRUE(TryStrToFloat(f->Cell(row, colOptimalCapacity).remove(FormatSettings().ThousandSeparator), capacity))
        << f->Cell(row, colOptimalCapacity).toStdString();
    // The cell shows three decimals, so it may differ from the stored value by half of the last
    // one, 0.0005.
    EXPECT_NEAR(Chp()->OptiCapCalculated, capacity, 5e-4);

    // The reference: the same year's dispatch with the CHP's heat capacity c in [0, Upper]
    // as a decision charged with the annuity of its investment, r / (1 - (1 + r)^-n).
    const double r = Rate / 100;
    // With 6 % over 20 years the factor is about 0.08718, so 1,000,000 per MW costs about 87,185
    // per MW and year.
    const double annuity = Spec * r / (1 - std::pow(1 + r, -Life));
    TDistrictHeatingOptions o;
    QJsonObject problem = test::DistrictHeatingProblem(o);
    QJsonArray units = problem["units"].toArray();
    for (int i = 0; i < units.size(); ++i)
        if (units[i].toObject()["name"].toString() == dh::Chp) {
            // toObject() returns a copy. The changed unit has to be written back into the array,
            // and the array into the problem, or the reference would be solved with the old
            // values.
            QJsonObject u = units[i].toObject();
            u["qmax"] = Upper;
            u["cap_cost"] = annuity;
            units[i] = u;
        }
    problem["units"] = units;
    QString error;
    const QJsonObject best = test::SolveDistrictHeatingReference(problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // A missing capacity reads as -1 and fails the check for a positive size, instead of passing
    // as a plausible 0.
    const double expected = best["capacities"].toObject()[dh::Chp].toDouble(-1);
    std::printf("  optimal CHP heat capacity %.4f MW, reference %.4f MW\n", capacity, expected);
    ASSERT_GT(expected, 0);
    // At a bound the two results could agree even with wrong costs; only a size in between shows
    // that the investment is weighed against the operation.
    ASSERT_LT(expected, Upper);  // a size inside the range, not a bound
    // The tolerance is 0.2 % of the range: 0.002 * 8 MW = 0.016 MW.
    EXPECT_NEAR(capacity, expected, 2e-3 * Upper) << "reference " << expected << " MW";

    // The report: the lists, then the PDF of its preview.
    const TOptimizerReportLists lists = AssembleOptimizerReport(*f);
    ASSERT_EQ(lists.Inputs.size(), 1);
    EXPECT_TRUE(lists.Inputs[0].startsWith(QStringLiteral("Conversion unit;CHP;Heat;8;MW;1000000;")))
        << lists.Inputs[0].toStdString();
    ASSERT_EQ(lists.Capacities.size(), 1);
    const QStringList cap = lists.Capacities[0].split(QLatin1Char(';'));
    ASSERT_EQ(cap.size(), 5);
    EXPECT_EQ(cap[0], dh::Chp);
    EXPECT_EQ(cap[2], QStringLiteral("MW"));
    double investment = 0;
    // remove() changes the string in place, so it works on a copy; cap[3] is needed with its
    // separators for the search in the PDF.
    ASSERT_TRUE(TryStrToFloat(QString(cap[3]).remove(FormatSettings().ThousandSeparator), investment));
    // Two roundings add up: 0.5 for an amount in whole currency units, and 0.0005 MW * 1,000,000 =
    // 500 for the capacity read from the cell.
    EXPECT_NEAR(investment, capacity * Spec, 0.5 + 5e-4 * Spec);
    ASSERT_EQ(lists.Economy.size(), 4);
    EXPECT_TRUE(lists.Economy[0].startsWith(QStringLiteral("Revenues;")));
    // Costs stand in the list as negative amounts, so the minus sign is part of the expected text.
    EXPECT_TRUE(lists.Economy[1].startsWith(QStringLiteral("Operating Expenditures;-")));
    EXPECT_TRUE(lists.Economy[2].startsWith(QStringLiteral("Annuity, CHP;-")));
    double a = 0;
    ASSERT_TRUE(TryStrToFloat(lists.Economy[2].section(';', 1).remove(FormatSettings().ThousandSeparator), a));
    // The same two roundings as for the investment, now with the annuity: 0.5 + 0.0005 * 87,185,
    // about 44.
    EXPECT_NEAR(a, -annuity * capacity, 0.5 + 5e-4 * annuity);

    // Previews still open from before would be counted below, where exactly one is expected.
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    f->btnPrintClick();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + QStringLiteral("/optimize.pdf");
    // Saving opens two windows in turn, the save dialog and then one closed with Ok; both answers
    // are queued before the action starts.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString& expected :
         {QStringLiteral("OPTIMIZE"), QStringLiteral("Inputs"), QStringLiteral("Year used for optimizing:"),
          QStringLiteral("Interest rate used for annuity:"), QStringLiteral("Specific investment"),
          QStringLiteral("Results"), QStringLiteral("Calculated optimal capacity"), QStringLiteral("Annuity, CHP"),
          QStringLiteral("Operational income including annuities"), cap[1], cap[3]})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The -layout option keeps a table row on one line but pads its columns with blanks, hence \s+
    // between the cells. A match shows that the cells stand in this order.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Conversion unit\\s+CHP\\s+Heat\\s+8\\s+MW"))))
        << text.toStdString();
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
}

}  // namespace
}  // namespace kx
