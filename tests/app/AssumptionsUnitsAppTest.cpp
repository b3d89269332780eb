// The energy units and storages of the catalogue of technical assumptions as the started
// program shows them: the district-heating plant (boiler, CHP unit, heat store) with a
// heat pump, a wind farm, a flat-plate collector field and a rejection unit; opened from
// the ribbon, its units' part of the copy-as-data table against a golden file, saved as
// PDF from the preview and read back by poppler, the collector's page rendered.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/RejectionData.h"
#include "sites/WindFarmData.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "examples/SolarHeatPumpPlant.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondWeather.h"

#include <cmath>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace kx {
namespace {

using examples::FirstSiteId;
using examples::NewItem;
using examples::Node;

// A power-curve entry whose cell is a formula in MW, as the units' editors write it.
void FormulaEntry(TPowerCurve& Curve, const QString& Carrier, bool Input, const QString& Formula)
{
    // The entry is added to the curve first and then filled through the reference.
    TenergyType& e = Curve.energyTypes().Add();
    e.SeteName(Carrier);
    e.SeteType(kEnergyTypeFuel);
    // Both sides get the unit, though only the side chosen by Input gets a formula.
    e.Input().SetpuAsString(QStringLiteral("MW"));
    e.Output().SetpuAsString(QStringLiteral("MW"));
    TPowerCurveElement& cell = Input ? e.Input() : e.Output();
    cell.SetValueEx(Formula);
    // The formula text alone is not all that is set: this flag goes with it in the same cell.
    cell.SetUseEX(true);
}

// The order matters: the weather series and the market come first, since the units refer to them
// by ID, and the heat pump's and collector's curves and carrier IDs are complete before their
// dictionaries are updated. Many of the values return as expected strings in the test and as rows
// of the golden table.
void BuildUnitsProject(TKVMain& Alt)
{
    examples::TDistrictHeatingOptions options;
    // The storage loop at the end and the Storages chapter expected in the PDF depend on this
    // store.
    options.WithStore = true;
    examples::BuildDistrictHeatingPlant(Alt, options);
    const uint32_t site = FirstSiteId(Alt);
    TKVSubData& units = Node(Alt, ridEnergyPlantCalc);
    const examples::TSolarHeatPumpSeries& year = examples::SolarHeatPumpSeries();
    TExtCondWeather& radiation = examples::AddHourlySeries(Alt, year.Start, QStringLiteral("Global radiation"),
                                                           QStringLiteral("RADIATION"), QStringLiteral("W/m²"), year.Radiation);
    radiation.SetLatitude(examples::shp::Latitude);
    radiation.SetLongitude(examples::shp::Longitude);
    std::vector<double> speeds;
    // One speed for each hour of the radiation series, so both series have the same length. The
    // speeds start at 7 and swing between 3 and 11 m/s, with a period of 2π × 17, about 107 hours;
    // they fall below the 4 m/s at which the wind farm's table still gives no power, and stay
    // under its last point of 13 m/s.
    for (size_t h = 0; h < year.Radiation.size(); ++h) speeds.push_back(7 + 4 * std::sin(double(h) / 17));
    const TExtCondWeather& windSpeed =
        examples::AddHourlySeries(Alt, year.Start, QStringLiteral("Wind speed"), QStringLiteral("WIND"), QStringLiteral("m/s"), speeds);
    // 0 stands for "none found yet": the loop ends with the first market, whose ID the heat pump
    // and the wind farm share.
    uint32_t market = 0;
    for (int32_t i = 0; i < Node(Alt, ridPriorityPeriodsCalc).SubData().Count() && market == 0; ++i)
        if (auto* m = dynamic_cast<TPriorityPeriods*>(Node(Alt, ridPriorityPeriodsCalc).SubData().Items(i).BaseData())) market = m->UniqueID();

    auto& hp = NewItem<TEnergyPlant>(Alt, units, 0, "TEnergyPlant", QStringLiteral("Heat pump"));
    hp.SetSiteID(site);
    TOperState& st = *hp.State0();
    st.SetPowerCurveType(pctLinear);
    st.SetEnableFormulars(true);
    st.SetProductionUnitType(puElHeatPump);
    // The carrier IDs match the names used in the curve entries below: heat goes out, electricity
    // comes in.
    st.FuelOutputIDs().SetItem(0, kHeatFuelID);
    st.FuelInputIDs().SetItem(0, kElectricityFuelID);
    while (st.PowerCurve().Count() < 2) st.PowerCurve().Add();
    // The loop above has made sure of two rows. Each row gets a heat output and an electricity
    // input whose formulas carry the row's index, so row 1 reads xyzelheatpumpprod(1) and
    // xyzelheatpumpcon(1).
    for (int32_t row = 0; row < 2; ++row) {
        TPowerCurve& pc = st.PowerCurve().Items(row);
        FormulaEntry(pc, QStringLiteral("Heat"), false, QStringLiteral("xyzelheatpumpprod(%1)").arg(row));
        FormulaEntry(pc, QStringLiteral("Electricity"), true, QStringLiteral("xyzelheatpumpcon(%1)").arg(row));
    }
    hp.SetElectricityMarketID(market);
    THeatPumpData& h = hp.HeatPump();
    h.SetTemperatureUnitStr(QStringLiteral("Celsius"));
    h.SetElectricalCapacity(1.25);
    h.SetMinElecCapacity(0.5);
    // The electrical capacity times the COP would be 1.25 × 3.4 = 4.25, so this maximum of 4 is
    // the smaller figure.
    h.SetMaxHeatCapacity(4);
    h.SetCOP(3.4);
    h.SetHeatedFrom(45);
    h.SetHeatedTo(75);
    h.SetCooledFrom(12);
    h.SetCooledTo(6);
    // The four temperatures are entered twice, as numbers above and as expression texts here; a
    // change has to be made to both.
    h.SetHeatedFromExprStr(QStringLiteral("45"));
    h.SetHeatedToExprStr(QStringLiteral("75"));
    h.SetCooledFromExprStr(QStringLiteral("12"));
    h.SetCooledToExprStr(QStringLiteral("6"));

    auto& wind = NewItem<TEnergyPlant>(Alt, units, 0, "TEnergyPlant", QStringLiteral("Wind farm"));
    wind.SetSiteID(site);
    wind.State0()->SetProductionUnitType(puWindfarm);
    TWindFarmData& w = wind.WindFarm();
    // Takes the ID of the series added above, which therefore has to exist by now.
    w.SetWindTSID(windSpeed.UniqueID());
    wind.SetElectricityMarketID(market);
    w.SetMeasureHeight(10);
    w.SetHubHeight(105);
    // By Hellmann's power law a speed measured at height 10 is multiplied at height 105 by (105 /
    // 10)^0.14, about 1.39, so 7 m/s becomes roughly 9.7 m/s.
    w.SetHellmannExp(0.14);
    // Pairs of wind speed and power in rising order; the last one is looked for in the PDF as
    // 3,000.00.
    for (auto [speed, power] : {std::pair{4.0, 0.0}, std::pair{8.0, 900.0}, std::pair{13.0, 3000.0}}) {
        TConversionItem& p = w.Conversiontable().TableElements().Add();
        p.SetConvInput(speed);
        p.SetConvOutput(power);
    }

    auto& field = NewItem<TEnergyPlant>(Alt, units, 100, "TEnergyPlant", QStringLiteral("Collector field"));
    field.SetSiteID(site);
    TSolarUnitData& s = field.SolarUnit();
    s.SetTotalArea(8000);
    s.SetTotalAreaUnitStr(QStringLiteral("SquareMeters"));
    s.SetN0(0.82);
    s.SetK0(2.4);
    s.SetK1(0.015);
    // The test finds the page to render by the words "Incident angle modifier", so the collector
    // has to keep such data.
    s.SetIncidenceAngleModSavedAsCoeff(true);
    s.SetIncidenceAngleModCoef(3.6);
    s.SetForwardTemperature(80);
    s.SetReturnTemperature(45);
    s.SetAggregatedRadFlag(true);
    s.SetAmbientWeatherTSID(int32_t(examples::SeriesOfSymbol(Alt, examples::plant::Outdoor).UniqueID()));
    // The flag above is set for aggregated radiation, and the series given here is accordingly the
    // global one.
    s.SetDirectOrAggregatedRadTSID(int32_t(radiation.UniqueID()));
    s.SetInclinationEx(QStringLiteral("35"));
    s.SetOrientationEx(QStringLiteral("0"));
    s.SetIsTube(false);
    TPowerCurve& solarCurve = field.State0()->PowerCurve().Items(0);
    // Emptied so that the heat formula added next is the curve's only entry.
    solarCurve.energyTypes().Clear();
    FormulaEntry(solarCurve, QStringLiteral("Heat"), false, QStringLiteral("xyzSolarHeatProd"));
    field.State0()->FuelOutputIDs().SetItem(0, kHeatFuelID);
    // Done for the two units whose curve entries were written by hand above, after their entries
    // and carrier IDs are set.
    for (TEnergyPlant* u : {&hp, &field}) u->UpdateEnergyTypeFuelDic(false);

    auto& cooler = NewItem<TEnergyPlant>(Alt, units, 20, "TEnergyPlant", QStringLiteral("Cooler"));
    cooler.SetSiteID(site);
    // Expected in the PDF as "Heat rejection capacity: 2.5 MW"; 2.5 is exact as a float.
    cooler.RejectionData().SetBlowOffCapacity(2.5f);

    // Unlike the search for the market, this loop does not stop at the first match: every storage
    // of this type gets the same starting content.
    for (int32_t i = 0; i < Node(Alt, ridStorageDataCalc).SubData().Count(); ++i)
        if (auto* store = dynamic_cast<TStStorageFuelData*>(Node(Alt, ridStorageDataCalc).SubData().Items(i).BaseData()))
            store->SetPrimoStorage(12.5);
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

class AssumptionsUnitsApp : public test::TStartedPlantTest {
protected:
    AssumptionsUnitsApp() : TStartedPlantTest(QStringLiteral("assumptions_units")) {}
};

// The golden file covers the rows of the units' part exactly, while the PDF is only searched for
// chosen strings, so a layout change need not break the test but a lost row does.
TEST_F(AssumptionsUnitsApp, EveryUnitWithItsRowsInTheTableAndThePdf)
{
    TKVMain& alt = StartWith(BuildUnitsProject);
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtReportTechnical"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    TKVBaseReportForm* report = alt.ReportFormByID(12000);
    ASSERT_NE(report, nullptr);
    // Without a table the assertion further down would only say that a pointer is null. This loop
    // first reports each unit with its messages; ADD_FAILURE does not end the test, so all units
    // are listed.
    if (!report->ClipBoardData())
        for (int32_t i = 0; i < Node(alt, ridEnergyPlantCalc).SubData().Count(); ++i) {
            TKVBaseData* u = Node(alt, ridEnergyPlantCalc).SubData().Items(i).BaseData();
            // Emptied before the status is asked for, so that older messages are not reported
            // along with the new ones.
            u->ErrorList().clear();
            u->GetStatus();
            ADD_FAILURE() << u->GetDataName().toStdString() << ": " << u->ErrorList().join(QLatin1Char('\n')).toStdString();
        }
    ASSERT_NE(report->ClipBoardData(), nullptr);
    const TReportClipBoardData table = *report->ClipBoardData();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);

    // The table from the energy units' heading to the markets' chapter.
    QByteArray copied;
    bool in = false;
    for (const QString& l : table.Lines()) {
        in = (in || l.contains(QStringLiteral("Energy units"))) && !l.startsWith(QStringLiteral("6 "));
        if (in) copied += l.toUtf8() + "\r\n";
    }
    QFile golden(test::DataFile(QStringLiteral("reports/technical_assumptions_units.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Compared byte for byte, CR LF line ends included; the table is kept by KeepReportTable only
    // on a mismatch.
    EXPECT_EQ(copied, golden.readAll()) << test::KeepReportTable(QStringLiteral("technical_assumptions_units.txt"), copied);

    const QString pdf = FDir + QStringLiteral("/units.pdf");
    // The answers have to be ready before the save action runs, as its dialogs are modal and block
    // it.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // 12 MW of heat from 13.04 MW of gas: 92 %; the CHP unit's 4 and 3.6 MW of 8.64 MW.
    for (const QString& expected :
         {QStringLiteral("Energy units"), QStringLiteral("Boiler"), QStringLiteral("13.0 MW"), QStringLiteral("12.0 MW"),
          QStringLiteral("92.0 %"), QStringLiteral("CHP"), QStringLiteral("8.6 MW"), QStringLiteral("46.3 %"),
          QStringLiteral("41.7 %"), QStringLiteral("Heat pump"), QStringLiteral("Heat Pump COP"), QStringLiteral("3.40"),
          QStringLiteral("Wind farm"), QStringLiteral("Hub height"), QStringLiteral("105"), QStringLiteral("3,000.00"),
          QStringLiteral("Collector field"), QStringLiteral("Total collector area"), QStringLiteral("8000"),
          QStringLiteral("Collector data"), QStringLiteral("Cooler"), QStringLiteral("Heat rejection capacity: 2.5 MW"),
          QStringLiteral("Storages"), QStringLiteral("Store"), QStringLiteral("General"),
          QStringLiteral("Storage content at start of calculation"), QStringLiteral("12.5")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The page with the collector's chart, rendered for a look.
    const QStringList pages = text.split(QLatin1Char('\f'));
    // Counts from 1 as pdftoppm does, which leaves 0 free for "not found"; the first matching page
    // wins.
    int32_t page = 0;
    for (int32_t i = 0; i < pages.size() && page == 0; ++i)
        if (pages[i].contains(QStringLiteral("Incident angle modifier"))) page = i + 1;
    ASSERT_GT(page, 0);
    const QString png = FDir + QStringLiteral("/units");
    const QString p = QString::number(page);
    // First and last page are the same number, so just the chart's page is rendered, at 70 dpi.
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                               QStringLiteral("-f"), p, QStringLiteral("-l"), p, pdf, png});
    const QFileInfo rendered(QStringLiteral("%1-%2.png").arg(png).arg(page, pages.size() > 9 ? 2 : 1, 10, QLatin1Char('0')));
    // Only the picture's existence is checked, not what it shows.
    EXPECT_TRUE(rendered.exists()) << rendered.filePath().toStdString();
    const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (!keep.isEmpty()) QFile::copy(rendered.filePath(), keep + QStringLiteral("/assumptions-units-chart.png"));
}

}  // namespace
}  // namespace kx
