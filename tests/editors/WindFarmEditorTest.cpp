// The wind-farm editor in the started program: the power curve pasted from the
// clipboard (headings, ";" or tab, the local thousands separator), entered, stored and
// reopened equal; scaling previewed in the third column (80 %, an absolute maximum, a
// curve without power that cannot be scaled); a fixed annual production's modification
// factor; a deleted wind series dropped on store; the output carrier's demand type.
#include "editors/WindCurvePaste.h"
#include "editors/ui/EUWindFarm.h"
#include "overviews/ui/TableGraphicFrm.h"
#include "sites/EnergyCarrierIds.h"
#include "tests/editors/ElectricUnitEditorsFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCharts/QChart>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>

#include <cmath>


namespace kx {
namespace {

using test::ElectricUnitEditors;

// Writes the points as "speed:power" joined by blanks, so that a whole curve compares as one
// string. A paste without points gives an empty string, which is what the case without data lines
// expects.
QString Points(const std::vector<TWindCurvePoint>& P)
{
    QStringList s;
    for (const TWindCurvePoint& p : P) s << QStringLiteral("%1:%2").arg(p.WindSpeed).arg(p.Power);
    return s.join(' ');
}

// Each case gives the pasted text, the number format to read it with and the points that must come
// out. The two formats are locals that the cases point to, so they have to stay declared before
// the table.
TEST(WindCurvePaste, HeadingsSeparatorsAndTheEndOfTheImport)
{
    const TFormatSettings en = TFormatSettings::Invariant();
    const TFormatSettings dk = TFormatSettings::DaDK();  // "," decimal, "." thousands
    struct TCase {
        const char* What;
        QString Text;
        const TFormatSettings* Fs;
        const char* Expected;
    };
    const TCase cases[] = {
        {"two headings, semicolons", "AeroLux power curve\nv [m/s];P [kW]\n3;20\n4.5;150\n12;2000\n", &en,
         "3:20 4.5:150 12:2000"},
        {"tabs and CR LF", "Speed\tPower\r\n3\t20\r\n4\t95\r\n", &en, "3:20 4:95"},
        {"local decimal and thousands separators", "Heading\n3,5;20,5\n12;2.050\n25;1.234,5\n", &dk,
         "3.5:20.5 12:2050 25:1234.5"},
        {"a text in the first field ends the import", "h\n3;20\n4;90\nTotal;110\n5;200\n", &en, "3:20 4:90"},
        {"a power that is no number ends it", "3;20\n4;n/a\n5;200\n", &en, "3:20"},
        {"an empty power is 0", "3;\n4;90\n", &en, "3:0 4:90"},
        {"no data line", "only\nheadings\n", &en, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(Points(ParseWindCurvePaste(c.Text, *c.Fs)), c.Expected) << c.What;
}

// Adds to the shared fixture a wind series, a reader of the table's columns and a sample curve.
// The speeds come from a static function, so a test can sum up the farm's year from the same
// values the program was given.
class WindFarmEditor : public ElectricUnitEditors {
protected:
    // An hourly wind series of the plant's year: 3 to 13 m/s around the clock and the year.
    TExtCondWeather& AddWindSeries(const QString& Name = QStringLiteral("Wind speed"))
    {
        const examples::TPlantYear y = examples::PlantYear(examples::dh::Year);
        TExtCondWeather& w = examples::AddHourlySeries(Alt(), y.Start, Name, Name.left(4).toUpper(),
                                                       QStringLiteral("m/s"), WindSpeeds());
        GetExtCondCalc()->CollateTS(&w, true, 0, 0, false, false);  // as the weather editor leaves a new series
        return w;
    }
    static std::vector<double> WindSpeeds()
    {
        // One value for each hour of a year of 365 days, 365 x 24 = 8760.
        std::vector<double> v(8760);
        // The first wave repeats each day and the second runs once through the year. In hour 6 the
        // daily sine is at its top and the yearly cosine still near 1, which gives 8 + 3 + 2 = 13
        // m/s.
        for (size_t h = 0; h < v.size(); ++h)
            v[h] = 8 + 3 * std::sin(double(h) * 2 * M_PI / 24) + 2 * std::cos(double(h) * 2 * M_PI / 8760);
        return v;
    }
    // Reads a column of the table as displayed: 0 is the wind speed, 1 the entered power and 2 the
    // scaled power. A cell without a value becomes "-", so it cannot be mistaken for a power of 0.
    // QString::number writes "." whatever the local format is, and its six digits hide rounding
    // errors of the scaling.
    static QStringList Column(const TEUWindfarmfrm& F, int Col)
    {
        QStringList s;
        for (const auto& r : F.FTableGraphicFrm->DisplayedRows())
            s << (r[size_t(Col)] ? QString::number(*r[size_t(Col)]) : QStringLiteral("-"));
        return s;
    }
    // Two heading lines, then five points whose highest power of 2000 kW is reached at 12 m/s. The
    // scaled columns expected in the tests below are worked out from this maximum.
    static constexpr const char* Curve = "AeroLux\nv;P\n3;0\n5;200\n8;900\n12;2000\n25;2000\n";
};

TEST_F(WindFarmEditor, AWindFarmIsPastedStoredAndReopenedEqual)
{
    // Has to come before the paste: only with the Danish format does "5,5" read as 5.5 and "2.050"
    // as 2050 rather than 2.05.
    SetFormatSettings(TFormatSettings::DaDK());
    const TExtCondWeather& wind = AddWindSeries();
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    auto* f = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbOutputEnergyType->currentText(), "Electricity") << "the preset";
    EXPECT_EQ(f->FTableGraphicFrm->chart1->title(), "Power curve");
    EXPECT_EQ(f->FTableGraphicFrm->ConversionTable()->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Wind speed [m/s]");
    // This time two headings, tabs and Danish numbers come together, and the text takes the way
    // through the real clipboard that the menu click reads.
    QGuiApplication::clipboard()->setText("AeroLux\nv [m/s]\tP [kW]\n3\t0\n5,5\t210,5\n12\t2.050\n");
    f->CopyfromclipboardAeroLux1Click();
    EXPECT_EQ(Column(*f, 0), QStringList({"3", "5.5", "12"}));
    EXPECT_EQ(Column(*f, 1), QStringList({"0", "210.5", "2050"}));
    // The highest pasted power, 2050 kW, is shown as the farm's maximum without being entered.
    EXPECT_DOUBLE_EQ(f->edMaxPowerInPC1->value(), 2050);
    f->cboWindSpeedTS->setCurrentText("Wind speed");
    f->edMeasureHeight->setValue(10);
    f->edHubHeigth->setValue(120);
    f->edHellMann->setValue(0.14);
    Store(f);

    const TWindFarmData& w = wf.WindFarm();
    EXPECT_EQ(w.WindTSID(), wind.UniqueID());
    EXPECT_EQ(w.MeasureHeight(), 10);
    EXPECT_EQ(w.HubHeight(), 120);
    EXPECT_DOUBLE_EQ(w.HellmannExp(), 0.14);
    // A count other than 3 ends the test here, before the elements are read by index.
    ASSERT_EQ(w.Conversiontable().TableElements().Count(), 3);
    EXPECT_DOUBLE_EQ(w.Conversiontable().TableElements().Items(1).ConvInput(), 5.5);
    EXPECT_DOUBLE_EQ(w.Conversiontable().TableElements().Items(2).ConvOutput(), 2050);
    EXPECT_EQ(w.EnergyType(), dtElectricity) << "the demand type of the chosen carrier";
    const TOperState& s = *wf.State0();
    EXPECT_EQ(s.ProductionUnitType(), puWindfarm);
    // The farm's power changes with the wind, so the unit's single operating point holds a named
    // expression instead of a number. That works only with formulas enabled on the state and UseEX
    // set on the output, hence the checks of both along with the name.
    EXPECT_TRUE(s.EnableFormulars());
    ASSERT_EQ(s.PowerCurve().Count(), 1);
    const TEnergyTypesColl& types = s.PowerCurve().Items(0).energyTypes();
    ASSERT_EQ(types.Count(), 1);
    EXPECT_EQ(types.Items(0).eName(), "Electricity");
    EXPECT_EQ(types.Items(0).Output().StoredValueEx(), "xyzWindPowerProdNow");
    EXPECT_TRUE(types.Items(0).Output().UseEX());
    EXPECT_EQ(types.Items(0).Output().puAsString(), "kW");
    EXPECT_EQ(s.FuelOutputIDs()[0], kElectricityFuelID);
    EXPECT_EQ(s.FuelInputIDs()[0], 0u);
    Leave();

    SaveCloseReopen();
    // The unit is looked up by its name in the reopened project; the references taken before the
    // save belong to the project that was closed.
    TEnergyPlant* again = Unit("Wind farm");
    ASSERT_NE(again, nullptr);
    auto* g = Open<TEUWindfarmfrm>(again);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cboWindSpeedTS->currentText(), "Wind speed");
    EXPECT_EQ(g->edMeasureHeight->value(), 10);
    EXPECT_EQ(g->edHubHeigth->value(), 120);
    EXPECT_DOUBLE_EQ(g->edHellMann->value(), 0.14);
    EXPECT_EQ(Column(*g, 0), QStringList({"3", "5.5", "12"}));
    EXPECT_EQ(Column(*g, 1), QStringList({"0", "210.5", "2050"}));
    EXPECT_EQ(g->cbOutputEnergyType->currentText(), "Electricity");
    // Index 0 is the calculation from the power curve, index 1 the fixed annual production.
    EXPECT_EQ(g->CalcTypeIndex(), 0);
}

TEST_F(WindFarmEditor, ScalingIsPreviewedInTheThirdColumnAndNotStoredIntoTheCurve)
{
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    auto* f = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(f, nullptr);
    f->PastePowerCurve(Curve);
    // isHidden tells whether the control itself was hidden. isVisible would also be false when
    // just a parent is not shown, and so would not tell the two apart.
    EXPECT_TRUE(f->gbPowerCurveScaling->isHidden());
    EXPECT_TRUE(f->FTableGraphicFrm->convGrid->isColumnHidden(TTableGraphicFrm::TableOutModified));
    f->cbAdvanced->setChecked(true);
    EXPECT_FALSE(f->gbPowerCurveScaling->isHidden());
    EXPECT_FALSE(f->FTableGraphicFrm->convGrid->isColumnHidden(TTableGraphicFrm::TableOutModified));
    EXPECT_TRUE(f->FTableGraphicFrm->chart1->series()[1]->isVisible());
    f->rbPercentage->setChecked(true);
    f->edScalePct->setValue(80);
    EXPECT_EQ(f->laScaleUnit->text(), "%");
    // Each entered power times 0.8: 200 gives 160, 900 gives 720 and 2000 gives 1600.
    EXPECT_EQ(Column(*f, 2), QStringList({"0", "160", "720", "1600", "1600"}));
    Store(f);
    EXPECT_EQ(wf.WindFarm().ScaleType(), scPCT);
    EXPECT_DOUBLE_EQ(wf.WindFarm().ScaleValue(), 80);
    EXPECT_TRUE(wf.WindFarm().Advanced());
    // Item 3 is the point at 12 m/s, previewed as 1600 but stored as 2000. Storing the scaled
    // value would scale the curve again at the next opening.
    EXPECT_DOUBLE_EQ(wf.WindFarm().Conversiontable().TableElements().Items(3).ConvOutput(), 2000)
        << "the entered powers are stored";

    // An absolute maximum of 1500 kW scales by 1500 / 2000.
    f->rbAbsoluteMax->setChecked(true);
    // The field takes kW in spite of its name, as the unit label checked next shows. The factor is
    // 1500 / 2000 = 0.75, so 900 becomes 675.
    f->edScaleMW->setValue(1500);
    EXPECT_EQ(f->laScaleUnit->text(), "kW");
    EXPECT_EQ(Column(*f, 2), QStringList({"0", "150", "675", "1500", "1500"}));
    EXPECT_TRUE(f->laScaleNote->isHidden());
    // A curve without power has no maximum to scale to: it stays unscaled, and says so.
    f->PastePowerCurve("3;0\n10;0\n");
    EXPECT_EQ(Column(*f, 2), QStringList({"0", "0"}));
    EXPECT_FALSE(f->laScaleNote->isHidden());
    EXPECT_DOUBLE_EQ(f->ScaleFactor(), 1);

    // Fixed annual production hides the scaling but keeps the stored settings.
    f->PastePowerCurve(Curve);
    // Puts the absolute maximum of 1500 into the unit while the scaling controls still show. The
    // store further down, made with them hidden, must then leave this setting as it is.
    Store(f);
    f->SetCalcTypeIndex(1);
    EXPECT_TRUE(f->gbPowerCurveScaling->isHidden());
    EXPECT_TRUE(f->cbAdvanced->isHidden());
    EXPECT_FALSE(f->gbProductionModification->isHidden());
    EXPECT_TRUE(f->FTableGraphicFrm->convGrid->isColumnHidden(TTableGraphicFrm::TableOutModified));
    Store(f);
    EXPECT_EQ(wf.WindFarm().WindFarmCalcType(), wProdFixed);
    EXPECT_EQ(wf.WindFarm().ScaleType(), scMW);
    EXPECT_DOUBLE_EQ(wf.WindFarm().ScaleValue(), 1500);
}

TEST_F(WindFarmEditor, AFixedAnnualProductionShowsItsModificationFactor)
{
    AddWindSeries();
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    auto* f = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(f, nullptr);
    f->PastePowerCurve(Curve);
    f->cboWindSpeedTS->setCurrentText("Wind speed");
    // Equal heights make the height correction (100 / 100) to the power of the Hellmann exponent,
    // which is 1 for any exponent, so the exponent needs no value here.
    f->edMeasureHeight->setValue(100);
    f->edHubHeigth->setValue(100);
    f->SetCalcTypeIndex(1);
    Store(f);
    // The factor is of the unit as stored; the production it gives is the target.
    f->edAnnualProduction->setValue(6000);
    const double factor = f->edWidspeedModFactor->value();
    // The bounds also rule out the 0 that the field shows when there is no target.
    EXPECT_GT(factor, 0.5);
    EXPECT_LT(factor, 2);
    // The farm's year at that factor, computed here from the series and the curve
    // (hub at the measuring height: no shear), meets the target.
    const double curve[][2] = {{3, 0}, {5, 200}, {8, 900}, {12, 2000}, {25, 2000}};
    // Power in kW on the straight line between the two neighbouring points: 6.5 m/s lies halfway
    // between 5 and 8 and gives 200 + 0.5 x 700 = 550. Below the first point the first power
    // holds, above the last point the last one, so a speed raised past 25 m/s still yields 2000.
    const auto power = [&curve](double V) {
        if (V <= curve[0][0]) return curve[0][1];
        for (size_t i = 1; i < std::size(curve); ++i)
            if (V <= curve[i][0])
                return curve[i - 1][1] + (V - curve[i - 1][0]) / (curve[i][0] - curve[i - 1][0]) * (curve[i][1] - curve[i - 1][1]);
        return curve[std::size(curve) - 1][1];
    };
    double mwh = 0;
    // The factor changes the wind speed and not the power. Each value stands for one hour, so kW
    // divided by 1000 is the hour's MWh.
    for (double v : WindSpeeds()) mwh += power(v * factor) / 1000;
    EXPECT_NEAR(mwh, 6000, 6000 * 0.01);
    // Asks the unit directly for the same target. The tolerance of 0.005 leaves room for a factor
    // rounded to two decimals in the field.
    EXPECT_NEAR(wf.CalcWindFarmModifier(6000), factor, 0.005);
    // Without a target the factor is 0 and not the last one worked out. The target is entered
    // again below so that the store takes 6000.
    f->edAnnualProduction->setValue(0);
    EXPECT_DOUBLE_EQ(f->edWidspeedModFactor->value(), 0);
    f->edAnnualProduction->setValue(6000);
    Store(f);
    EXPECT_DOUBLE_EQ(wf.WindFarm().AnnualProduction(), 6000);
}

TEST_F(WindFarmEditor, ADeletedWindSeriesIsDroppedOnStoreNotOnOpening)
{
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    wf.WindFarm().SetWindTSID(987654);  // a series no longer in the project
    // Clears the mark after the setup, so that a mark found later can come from the editor alone.
    wf.SetCalcChanged(false);
    auto* f = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(f, nullptr);
    // No entry is chosen, as no series has the stored id.
    EXPECT_EQ(f->cboWindSpeedTS->currentIndex(), -1);
    EXPECT_EQ(wf.WindFarm().WindTSID(), 987654u) << "opening changes nothing";
    EXPECT_FALSE(wf.GetCalcChanged());
    Store(f);
    // An id of 0 means no series. Dropping the lost one counts as a change that calls for a new
    // calculation.
    EXPECT_EQ(wf.WindFarm().WindTSID(), 0u);
    EXPECT_TRUE(wf.GetCalcChanged());
}

TEST_F(WindFarmEditor, TheEnergyTypeFollowsABuiltInCarrierAndIsLeftForAnother)
{
    TEnergyPlant& wf = AddUnit(puWindfarm, "Wind farm");
    auto* f = Open<TEUWindfarmfrm>(&wf);
    ASSERT_NE(f, nullptr);
    f->cbOutputEnergyType->setCurrentText("Heat");
    Store(f);
    EXPECT_EQ(wf.WindFarm().EnergyType(), dtHeat);
    // Cooling is stored right before the gas carrier on purpose: the type that remains then
    // differs from both the preset electricity and the heat of the first step, so it can only be
    // the one left in place.
    f->cbOutputEnergyType->setCurrentText("Cooling");
    Store(f);
    EXPECT_EQ(wf.WindFarm().EnergyType(), dtCooling);
    f->cbOutputEnergyType->setCurrentText(examples::plant::Gas);  // no demand type
    Store(f);
    EXPECT_EQ(wf.WindFarm().EnergyType(), dtCooling);
    // The curve's carrier follows the choice even where the demand type does not.
    EXPECT_EQ(wf.State0()->PowerCurve().Items(0).energyTypes().Items(0).eName(), examples::plant::Gas);
}

}  // namespace
}  // namespace kx
