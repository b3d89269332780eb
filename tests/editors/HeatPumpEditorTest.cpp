// The heat-pump editor in the started program: a heat pump added as the add-unit menu
// adds it is entered, stored and reopened equal after the project is saved; its power
// curve holds the formula cells of full and (with partial load) minimum load; the
// design-efficiency preview agrees with a Carnot computation of its own and follows the
// temperature unit but not the power units; opening and leaving changes nothing.
#include "editors/ui/EUHeatPumpfrm.h"
#include "examples/PlantBuilding.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace kx {
namespace {

using test::ElectricUnitEditors;

// "carrier:in=formula[unit]:out=formula[unit]" for every entry of every row.
QStringList CurveTexts(const TEnergyPlant& U)
{
    // A side shows up in the text when its UseEX is set; a side holding a plain number is left
    // out. Comparing the whole list therefore checks the formula, its unit, the order of the
    // entries and the number of load lines at once.
    QStringList rows;
    const TOperState& s = *U.State0();
    for (int32_t r = 0; r < s.PowerCurve().Count(); ++r) {
        QStringList row;
        const TEnergyTypesColl& types = s.PowerCurve().Items(r).energyTypes();
        for (int32_t i = 0; i < types.Count(); ++i) {
            const TenergyType& t = types.Items(i);
            QString e = t.eName();
            if (t.Input().UseEX()) e += ":in=" + t.Input().StoredValueEx() + "[" + t.Input().puAsString() + "]";
            if (t.Output().UseEX()) e += ":out=" + t.Output().StoredValueEx() + "[" + t.Output().puAsString() + "]";
            row << e;
        }
        rows << row.join(' ');
    }
    return rows;
}

// The COP as a share of the Carnot COP of the logarithmic-mean temperatures (kelvin).
double CarnotShare(double Cop, double HeatedFrom, double HeatedTo, double CooledFrom, double CooledTo)
{
    // Equal temperatures would give 0/0, because log(1) is 0, so that case returns the temperature
    // itself. From 313.15 K to 343.15 K the mean is 30 / ln(1.0958), about 327.92 K, a little
    // below the arithmetic 328.15 K.
    const auto logMean = [](double A, double B) { return A == B ? B : (B - A) / std::log(B / A); };
    const double th = logMean(HeatedFrom, HeatedTo), tc = logMean(CooledTo, CooledFrom);
    // The lift counts as at least 1 K, which keeps the division finite when both means meet. For a
    // COP of 3.2 with 40 to 70 °C heated and 10 to 5 °C cooled, the lift is 327.92 - 280.64 =
    // 47.28 K, the Carnot COP 6.94 and the share 0.461.
    return Cop / (th / std::max(1.0, th - tc));
}

// The helper returns void because ASSERT_GE needs that. A missing set-up row ends the helper
// alone; the calling test goes on, marked as failed.
void SetPartialLoad(TEUHeatPumpForm& F, bool On)
{
    const int row = F.SetupRowOf(TEnergyUnits::rkPartialLoad);
    ASSERT_GE(row, 0);
    F.SetSetupCheck(row, On);
}

TEST_F(ElectricUnitEditors, AHeatPumpIsEnteredStoredAndReopenedEqual)
{
    // The decimal comma has to be in force before the formula "-4,5" is typed further down.
    SetFormatSettings(TFormatSettings::DaDK());
    TEnergyPlant& hp = AddUnit(puElHeatPump, "Heat pump");
    auto* f = Open<TEUHeatPumpForm>(&hp);
    ASSERT_NE(f, nullptr);
    // The presets: electricity in, heat out.
    EXPECT_EQ(f->cbElectricityInput->currentText(), "Electricity");
    EXPECT_EQ(f->cbOutputEnergyType->currentText(), "Heat");
    EXPECT_TRUE(f->capAsGraphicsButton->isHidden());
    // Each box shows its carrier whole (the input read "Electricit").
    f->window()->show();
    // Showing the window leaves layout work in the event queue; the box widths read below are
    // final once it has been handled.
    QCoreApplication::processEvents();
    for (QComboBox* box : {f->cbElectricityInput, f->cbOutputEnergyType}) {
        // initFrom copies size, font and state from the box but not whether it is editable, which
        // is set by hand because the style lays out the edit field accordingly.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = box->isEditable();
        const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        EXPECT_GE(text.width(), box->fontMetrics().horizontalAdvance(box->currentText()))
            << box->objectName().toStdString() << " " << box->width();
    }

    f->edElectricalCapacity->setValue(2.5);
    f->edMinElecCapacity->setValue(0.75);
    f->edHeatPumpCOP->setValue(3.2);
    f->edHeatedFrom->setValue(40);
    f->edHeatedTo->setValue(70);
    f->edCooledFrom->setValue(10);
    f->edCooledDownTo->setValue(5.5);
    f->edMaxHeatCapacity->setValue(8);
    f->edCutOffWhenCooled->setValue(-12.5);
    // The design temperatures above are numbers; these four fields hold formulas beside them. The
    // two cooled-side formulas depend on the outdoor temperature, so they differ from the design
    // values 10 and 5.5.
    f->HeatedFromTextEdit->setText("40");
    f->HeatedToTextEdit->setText("70");
    f->CooledFromTextEdit->setText(examples::plant::Outdoor + "(_)");
    f->CooledDowntoTextEdit->setText(examples::plant::Outdoor + "(_)-4,5");
    // The two power units differ on purpose: the curve texts below then show that heat takes its
    // own unit and electricity the other.
    f->vPowerUnitElec->setCurrentText("kW");
    f->vPowerUnitHeat->setCurrentText("MW");
    EXPECT_EQ(f->laMinElecUnit->text(), "kW");
    SetPartialLoad(*f, true);
    // Store writes to the unit and leaves the editor open, so the same form is changed and stored
    // again further down.
    Store(f);

    const THeatPumpData& p = hp.HeatPump();
    EXPECT_DOUBLE_EQ(p.ElectricalCapacity(), 2.5);
    EXPECT_DOUBLE_EQ(p.MinElecCapacity(), 0.75);
    EXPECT_DOUBLE_EQ(p.COP(), 3.2);
    EXPECT_DOUBLE_EQ(p.CooledTo(), 5.5);
    EXPECT_DOUBLE_EQ(p.CutOffWhenCooled(), -12.5);
    // The comma stays a comma here; no tab takes its place.
    EXPECT_EQ(p.CooledToExprStr(), examples::plant::Outdoor + "(_)-4,5") << "the texts are stored as typed";
    EXPECT_EQ(p.TemperatureUnitStr(), "Celsius");
    const TOperState& s = *hp.State0();
    EXPECT_EQ(s.ProductionUnitType(), puElHeatPump);
    EXPECT_TRUE(s.EnableFormulars());
    EXPECT_EQ(s.FuelInputIDs()[0], kElectricityFuelID);
    EXPECT_EQ(s.FuelOutputIDs()[0], kHeatFuelID);
    // The number in brackets follows the load line: 0 for full load, 1 for minimum load. Heat
    // comes before electricity in both rows.
    EXPECT_EQ(CurveTexts(hp), QStringList({"Heat:out=xyzelheatpumpprod(0)[MW] Electricity:in=xyzelheatpumpcon(0)[kW]",
                                           "Heat:out=xyzelheatpumpprod(1)[MW] Electricity:in=xyzelheatpumpcon(1)[kW]"}));

    // Without partial load the curve shrinks to the full-load row.
    SetPartialLoad(*f, false);
    Store(f);
    EXPECT_EQ(CurveTexts(hp), QStringList({"Heat:out=xyzelheatpumpprod(0)[MW] Electricity:in=xyzelheatpumpcon(0)[kW]"}));
    // Read while the entered values are still in the form, to be compared with the preview of the
    // reopened unit.
    const double preview = f->edHPEfficiency->value();
    Leave();

    SaveCloseReopen();
    // The reference and the form pointer from before belong to the project that was closed, so
    // unit and editor are fetched again by name.
    TEnergyPlant* again = Unit("Heat pump");
    ASSERT_NE(again, nullptr);
    auto* g = Open<TEUHeatPumpForm>(again);
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(g->edElectricalCapacity->value(), 2.5);
    EXPECT_DOUBLE_EQ(g->edMinElecCapacity->value(), 0.75);
    EXPECT_DOUBLE_EQ(g->edHeatPumpCOP->value(), 3.2);
    EXPECT_DOUBLE_EQ(g->edCooledDownTo->value(), 5.5);
    EXPECT_DOUBLE_EQ(g->edMaxHeatCapacity->value(), 8);
    EXPECT_DOUBLE_EQ(g->edCutOffWhenCooled->value(), -12.5);
    EXPECT_EQ(g->CooledDowntoTextEdit->text(), examples::plant::Outdoor + "(_)-4,5");
    EXPECT_EQ(g->vPowerUnitElec->currentText(), "kW");
    EXPECT_EQ(g->vPowerUnitHeat->currentText(), "MW");
    EXPECT_EQ(g->cbElectricityInput->currentText(), "Electricity");
    EXPECT_EQ(g->cbOutputEnergyType->currentText(), "Heat");
    EXPECT_EQ(g->cboTemperatureUnit->currentData().toString(), "Celsius");
    // Heated-from, heated-to and cooled-from are not compared one by one after reopening; a
    // changed value among them would shift this preview, as far as its one decimal shows it.
    EXPECT_DOUBLE_EQ(g->edHPEfficiency->value(), preview);
    EXPECT_EQ(CurveTexts(*again).size(), 1);
}

TEST_F(ElectricUnitEditors, TheHeatPumpsEfficiencyPreviewIsTheCopsShareOfTheCarnotCop)
{
    TEnergyPlant& hp = AddUnit(puElHeatPump, "Heat pump");
    auto* f = Open<TEUHeatPumpForm>(&hp);
    ASSERT_NE(f, nullptr);
    // The entry is found by its data, the key that the unit stores, and not by the text shown to
    // the user.
    f->cboTemperatureUnit->setCurrentIndex(f->cboTemperatureUnit->findData("Celsius"));
    f->edElectricalCapacity->setValue(1);
    // The four formulas must compile, or the preview would not be renewed. They hold 20 throughout
    // while the design numbers change, so a preview that took its temperatures from them would
    // miss the expected values.
    for (QLineEdit* e : {f->HeatedFromTextEdit, f->HeatedToTextEdit, f->CooledFromTextEdit, f->CooledDowntoTextEdit})
        e->setText("20");
    struct TCase {
        const char* What;
        double Cop, HeatedFrom, HeatedTo, CooledFrom, CooledTo;
    };
    // The two cases with equal temperatures reach the special case of the logarithmic mean. In the
    // last one the means are about 293.35 K and 293.20 K, a lift of 0.15 K that is raised to 1 K:
    // 100 * 6 / 293.35 gives about 2.05 percent instead of 0.3.
    const TCase cases[] = {
        {"a district-heating lift", 3.2, 40, 70, 10, 5},
        {"equal heated-from and heated-to", 2.8, 60, 60, 12, 8},
        {"equal source temperatures", 4.0, 35, 45, 7, 7},
        {"a lift below 1 K counts as 1 K", 6.0, 20, 20.4, 20.2, 19.9},
    };
    for (const TCase& c : cases) {
        f->edHeatPumpCOP->setValue(c.Cop);
        f->edHeatedFrom->setValue(c.HeatedFrom);
        f->edHeatedTo->setValue(c.HeatedTo);
        f->edCooledFrom->setValue(c.CooledFrom);
        f->edCooledDownTo->setValue(c.CooledTo);
        // The Carnot ratio needs absolute temperatures, so the Celsius entries are shifted before
        // the means are taken.
        const double k = 273.15;
        const double expected =
            100 * CarnotShare(c.Cop, c.HeatedFrom + k, c.HeatedTo + k, c.CooledFrom + k, c.CooledTo + k);
        // Rounding to one decimal can move the value by up to 0.05; the tolerance lies just above
        // that.
        EXPECT_NEAR(f->edHPEfficiency->value(), expected, 0.051) << c.What;  // shown with one decimal
    }
    // The first case again: the power units do not matter, the temperature unit does.
    f->edHeatPumpCOP->setValue(3.2);
    f->edHeatedFrom->setValue(40);
    f->edHeatedTo->setValue(70);
    f->edCooledFrom->setValue(10);
    f->edCooledDownTo->setValue(5);
    const double celsius = f->edHPEfficiency->value();
    f->vPowerUnitElec->setCurrentText("kW");
    f->vPowerUnitHeat->setCurrentText("GW");
    EXPECT_DOUBLE_EQ(f->edHPEfficiency->value(), celsius);
    // The numbers in the fields stay and are read as Fahrenheit from here on: 40 to 70 °F is 277.6
    // to 294.3 K, and 10 to 5 °F is 260.9 to 258.2 K. The preview drops from about 46.1 to about
    // 29.5 percent.
    f->cboTemperatureUnit->setCurrentIndex(f->cboTemperatureUnit->findData("Fahrenheit"));
    const auto kelvin = [](double F) { return (F - 32) * 5 / 9 + 273.15; };
    EXPECT_NEAR(f->edHPEfficiency->value(), 100 * CarnotShare(3.2, kelvin(40), kelvin(70), kelvin(10), kelvin(5)), 0.051);
    EXPECT_NE(f->edHPEfficiency->value(), celsius);
    EXPECT_EQ(f->TempSymbolLabels.front()->text(), f->cboTemperatureUnit->currentText());
    // A formula that does not compile leaves the preview at its last value.
    const double before = f->edHPEfficiency->value();
    // The COP is changed after the formula is broken, because a preview computed anew would rise
    // by the factor 4 / 3.2 = 1.25. An unchanged value shows that the computation was not taken
    // over.
    f->HeatedToTextEdit->setText("70+");
    f->edHeatPumpCOP->setValue(4);
    EXPECT_DOUBLE_EQ(f->edHPEfficiency->value(), before);
    // Neither Store nor Leave has run in this test, so the unit still has the COP it was added
    // with.
    EXPECT_EQ(hp.HeatPump().COP(), 0) << "the preview works on a copy";
}

TEST_F(ElectricUnitEditors, TheSameCarrierInAndOutSharesOneEntry)
{
    TEnergyPlant& hp = AddUnit(puElHeatPump, "Heat pump");
    auto* f = Open<TEUHeatPumpForm>(&hp);
    ASSERT_NE(f, nullptr);
    // The input is switched to the carrier the unit already gives as output, and both sides get
    // the same power unit below.
    f->cbElectricityInput->setCurrentText("Heat");
    f->vPowerUnitElec->setCurrentText("MW");
    f->vPowerUnitHeat->setCurrentText("MW");
    SetPartialLoad(*f, false);
    Store(f);
    // One entry carries both sides, where two different carriers give two entries. CurveTexts puts
    // the input first within an entry, whatever order the editor wrote them in.
    EXPECT_EQ(CurveTexts(hp), QStringList({"Heat:in=xyzelheatpumpcon(0)[MW]:out=xyzelheatpumpprod(0)[MW]"}));
    EXPECT_EQ(hp.State0()->FuelInputIDs()[0], kHeatFuelID);
}

}  // namespace
}  // namespace kx
