// The energy units and storages chapters of the catalogue of technical assumptions on
// the results project: rejection units, the power-curve table (labels, formula cells,
// blocks, efficiencies), the solar, wind-farm and heat-pump rows, and the storages,
// read from the copy-as-data table.
#include "tests/reports/AssumptionsFixture.h"

#include "sites/FuelsData.h"
#include "sites/WindFarmData.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <tuple>

namespace kx::test {
namespace {

// One power-curve entry: carrier, input, output (MW), and a formula for the input.
struct TCell {
    // Read as Latin-1. Names outside the project's own carriers, such as F1, need AddFuel first.
    const char* Carrier;
    // A carrier usually fills one side and leaves the other at 0: {"Gas", 10, 0} gives a "Gas
    // Input" column, {"Heat", 0, 5} a "Heat Output" column.
    double In, Out;
    // Empty means that In counts. Otherwise the text takes its place in the table, with a tab as
    // the decimal mark. The default lets plain entries be written with three values.
    QString InFormula = QString();
};

// Tests add a unit or storage, set its data through the returned reference, then print it and
// compare the rows. The objects live in the project tree, and tests keep using a reference after
// adding further items, so items must not move when the tree grows.
class AssumptionsUnits : public AssumptionsReport {
protected:
    // DType goes to Initialize: 0 serves for units whose type is set afterwards, 100 to 102 for
    // the solar kinds. The root node for units must exist already, as its pointer is used
    // directly. The calculation sees the new unit after a Refresh, which Unit() does.
    TEnergyPlant& AddPlant(const QString& Name, int32_t DType)
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
        // Has to come before BaseData(): the class name decides which data object the node holds,
        // and the cast on the next line relies on it being a TEnergyPlant.
        node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& u = *static_cast<TEnergyPlant*>(node.BaseData());
        u.SetDataName(Name);
        u.Initialize(DType);
        u.SetSiteID(Site->UniqueID());
        return u;
    }
    // A unit of the kind with one power-curve point per entry of Points.
    TEnergyPlant& AddCurveUnit(const QString& Name, TProductionUnitType Type, const std::vector<std::vector<TCell>>& Points)
    {
        TEnergyPlant& u = AddPlant(Name, 0);
        u.State0()->SetProductionUnitType(Type);
        TPowerCurveColl& curve = u.State0()->PowerCurve();
        // Initialize(0) leaves a point in the curve (AddIdleUnit in the balance fixture fills
        // Items(0) without adding one). Kept, it would be one row more than Points describes.
        curve.Clear();
        for (const auto& point : Points) {
            TPowerCurve& pc = curve.Add();
            for (const TCell& c : point) {
                TenergyType& e = pc.energyTypes().Add();
                e.SeteName(QString::fromLatin1(c.Carrier));
                e.SeteType(kEnergyTypeFuel);
                e.Input().SetValue(c.In);
                e.Output().SetValue(c.Out);
                e.Input().SetpuAsString("MW");
                e.Output().SetpuAsString("MW");
                // The formula needs both its text and the switch that turns it on. The numeric
                // input stays at c.In, which is why a formula unit with In = 0 has no efficiency
                // to show.
                if (!c.InFormula.isEmpty()) {
                    e.Input().SetValueEx(c.InFormula);
                    e.Input().SetUseEX(true);
                }
            }
        }
        // Runs once, after the last point, so that it covers every carrier added above.
        u.UpdateEnergyTypeFuelDic(false);
        return u;
    }
    // Makes a further carrier known by name, to be used in TCell::Carrier. Call it before the unit
    // that names the carrier, and give each fuel its own Id.
    void AddFuel(const QString& Name, uint32_t Id)
    {
        auto& n = static_cast<TKVSubData&>(Main->SubDataById(ridFuelDataCalc)->SubData().AddItem());
        n.SetDataClassName(QStringLiteral("TFuels"));
        n.BaseData()->SetDataName(Name);
        static_cast<TFuels*>(n.BaseData())->SetUniqueID(Id);
    }
    // Kind selects the capacity type: 1 prints as Thermal, 4 as Hydro pump station, 5 as Battery
    // and 6 as EVs. The caller refreshes once its storages are in place.
    TStStorageFuelData& AddStore(const QString& Name, int32_t Kind)
    {
        TKVSubData* root = Main->SubDataById(ridStorageDataCalc);
        // A project without storages may lack this root, so the first storage creates it and later
        // ones are added beside it.
        if (!root) root = &ConvRootNode(*Main, "TKVBaseData", ridStorageDataCalc);
        auto& node = static_cast<TKVSubData&>(root->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TStStorageFuelData"));
        auto& s = *static_cast<TStStorageFuelData*>(node.BaseData());
        s.SetDataName(Name);
        s.Initialize(Kind);
        s.SetSiteID(Site->UniqueID());
        return s;
    }
    // Gives the position among the production units, which is what PrintProductionUnit takes; it
    // can differ from the position in the tree. Units are compared by address, so equal names do
    // no harm but a copy would not be found. The result is -1 when nothing matches.
    int32_t IndexOf(const TEnergyPlant& U) const
    {
        TEnergyPlantCalc& units = *GetEnergyPlantCalc();
        for (int32_t i = 0; i < units.ProductionUnitCount(); ++i)
            if (units.GetEnergyPlantRes(i, eptProdUnit)->InData() == &U) return i;
        return -1;
    }
    // Prints one unit and returns its rows alone. It refreshes on every call, so a test can change
    // the data and call it again, as the wind farm test does.
    QStringList Unit(const TEnergyPlant& U)
    {
        Refresh();
        GetEnergyPlantCalc()->UpdatePowerUnitsInAllPowercurves(nullptr, false);
        // The copy table collects rows from print to print. Without this, Block() could find the
        // heading of a unit printed earlier.
        Form.ClipBoardData()->Clear();
        const int32_t i = IndexOf(U);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_GE(i, 0);
        Form.PrintProductionUnit(Canvas, i);
        return Rows();
    }
    // The rows from the first that starts with Head up to the next empty one.
    static QStringList Block(const QStringList& Rows, const QString& Head)
    {
        // Stays -1 when no row starts with Head. The second loop then does not run and the result
        // is empty, so a missing table shows up as a failed comparison.
        qsizetype at = -1;
        for (qsizetype i = 0; i < Rows.size() && at < 0; ++i)
            if (Rows[i].startsWith(Head)) at = i;
        QStringList out;
        // Also ends at the last row when no empty one follows. A repeated heading further down,
        // like that of the efficiency table of a CHP unit, is not reached.
        for (qsizetype i = at; at >= 0 && i < Rows.size() && !Rows[i].isEmpty(); ++i) out << Rows[i];
        return out;
    }
};

TEST_F(AssumptionsUnits, RejectionUnitsWithAndWithoutElectricityAndTheChapterFrame)
{
    // No rejection unit and no storage: the boiler, then the "Storages" heading alone.
    Form.Pnum = 5;
    Form.PrintEnergyUnitsAndStorages(Canvas);
    QStringList rows = Rows();
    // Keeps rows.size() - 3 below from going negative.
    ASSERT_GE(rows.size(), 3) << Dump(rows);
    EXPECT_EQ(rows.mid(0, 4), (QStringList{"", "5 Energy units|", "", "Boiler"})) << Dump(rows);
    // Both headings carry the 5 set in Pnum: the number does not move on between the two chapters.
    EXPECT_EQ(rows.mid(rows.size() - 3), (QStringList{"", "5 Storages|", ""})) << Dump(rows);

    AddRejection();
    // The cooler is item 1 in the tree, after the boiler, yet number 0 for PrintRejectionUnit,
    // which counts rejection units alone.
    TRejectionData& r = static_cast<TEnergyPlant*>(Main->SubDataById(ridEnergyPlantCalc)->SubData().Items(1).BaseData())
                            ->RejectionData();
    r.SetBlowOffCapacity(250.5f);
    r.SetRejectionPowerUnitStr(QStringLiteral("kW"));
    Refresh();
    Form.ClipBoardData()->Clear();
    Form.PrintRejectionUnit(Canvas, 0);
    // No electricity row here: a new rejection unit prints none until its consumption type is set.
    EXPECT_EQ(Rows(), (QStringList{"Cooler", "Resource: Heat", "Heat rejection capacity:|250.5|kW|"}));

    const struct {
        TElecStateType Type;
        double Value;
        const char* Row;
    } cases[] = {{estPct, 2.5, "Electric consumption (In percentage of rejection capacity)|2.5|%|"},
                 {estFixed, 1234.56, "Electric consumption: (Fixed value)|1,234.6|MW|"}};
    for (const auto& c : cases) {
        r.SetElecStateType(c.Type);
        // The field of the other type is set to 0, so a row built from the wrong field would show
        // 0 and fail.
        r.SetElecConsumptionPct(c.Type == estPct ? c.Value : 0);
        r.SetElecConsumption(c.Type == estFixed ? c.Value : 0);
        r.SetElecConsPowerUnitStr(QStringLiteral("MW"));
        Form.ClipBoardData()->Clear();
        Form.PrintRejectionUnit(Canvas, 0);
        // value(3) gives an empty string when the row is missing, so the comparison fails instead
        // of reading past the end.
        EXPECT_EQ(Rows().value(3), c.Row) << Dump(Rows());
    }
    // A carrier that no longer exists is named as such; the block goes on.
    r.SetFuelID(4711);
    Form.ClipBoardData()->Clear();
    Form.PrintRejectionUnit(Canvas, 0);
    // The carrier's name appears in two rows, the resource and the capacity label, and both must
    // fall back to the same text.
    EXPECT_EQ(Rows().mid(1, 2), (QStringList{"Resource: (not found)", "(not found) rejection capacity:|250.5|kW|"}));
}

TEST_F(AssumptionsUnits, PowerCurveLabelsFormulasAndEfficiencies)
{
    // The boiler's one point: "Linear", then its efficiency of 8 of 10 MW.
    QStringList table = Block(Unit(*Boiler), "|Gas Input|");
    // The first cell of the heading is the empty label column. In the efficiency row the input
    // column stays empty, as efficiencies belong to outputs.
    EXPECT_EQ(table, (QStringList{"|Gas Input|Heat Output|", "Linear|10.0 MW|8.0 MW|", "Linear||80.0 %|"}));

    // Four points of a CHP unit: Max., 2, 3, Min., values and efficiency tables.
    std::vector<std::vector<TCell>> points;
    // Heat is 50 % and electricity 40 % of the gas at every point, so the value rows differ while
    // the efficiency rows agree: 6 MW of gas gives 3.0 and 2.4 MW. Four points leave two in the
    // middle, which are labelled by number.
    for (double gas : {10.0, 8.0, 6.0, 4.0}) points.push_back({{"Gas", gas, 0}, {"Heat", 0, gas / 2}, {"Electricity", 0, gas * 0.4}});
    TEnergyPlant& chp = AddCurveUnit(QStringLiteral("CHP"), puCHP, points);
    chp.SetMinimumOperatingTime(4);
    const QStringList rows = Unit(chp);
    // 4 periods of 15 minutes.
    EXPECT_TRUE(rows.contains("|Min. Operation time:|60 Minutes|")) << Dump(rows);
    const QStringList values = Block(rows, "|Gas Input|");
    EXPECT_EQ(values, (QStringList{"|Gas Input|Heat Output|Electricity Output|", "Max.|10.0 MW|5.0 MW|4.0 MW|",
                                   "2|8.0 MW|4.0 MW|3.2 MW|", "3|6.0 MW|3.0 MW|2.4 MW|", "Min.|4.0 MW|2.0 MW|1.6 MW|"}))
        << Dump(rows);
    // With several points the efficiencies form a table of their own under the same heading, so
    // the last match is that table and the first is the values.
    const qsizetype second = rows.lastIndexOf("|Gas Input|Heat Output|Electricity Output|");
    ASSERT_GT(second, rows.indexOf(values[0])) << Dump(rows);
    EXPECT_EQ(rows.mid(second + 1, 4),
              (QStringList{"Max.||50.0 %|40.0 %|", "2||50.0 %|40.0 %|", "3||50.0 %|40.0 %|", "Min.||50.0 %|40.0 %|"}));

    // A formula cell shows its text with the decimal separator for the stored tab.
    TEnergyPlant& f = AddCurveUnit(QStringLiteral("Formula unit"), puBoiler,
                                   {{{"Gas", 0, 0, QStringLiteral("2\t5*OUT(_)")}, {"Heat", 0, 7}}});
    const QStringList formula = Block(Unit(f), "|Gas Input|");
    // Its input is in a power unit but sums to 0: "-" in place of a division by zero.
    EXPECT_EQ(formula, (QStringList{"|Gas Input|Heat Output|", "Linear|2.5*OUT(_)|7.0 MW|", "Linear||-|"})) << Dump(Unit(f));
    // The arguments are output, then input: 5 MW out of nothing has no ratio.
    EXPECT_EQ(TTAssumptionsForm::EfficiencyText(5, 0), "-");
    // The label itself starts with a tab, which does not show in the copied rows.
    EXPECT_EQ(TTAssumptionsForm::PowerCurveRowLabel(0, 0), "\tLinear");
}

TEST_F(AssumptionsUnits, WideTablesAreCutIntoBlocksAndEfficienciesComeFiveColumnsABlock)
{
    // Widths in characters: the columns before the sum passes 150 make a block.
    using TBlocks = std::vector<std::pair<int32_t, int32_t>>;
    // Pairs are first and last column, both included. 60 + 60 = 120 fits, a third 60 would make
    // 180, so column 2 starts a new block.
    EXPECT_EQ(TTAssumptionsForm::PowerCurveBlocks({60, 60, 60}), (TBlocks{{0, 1}, {2, 2}}));
    EXPECT_EQ(TTAssumptionsForm::PowerCurveBlocks({10, 10}), (TBlocks{{0, 1}}));
    // A first column wider than the line: one column a block, none lost.
    EXPECT_EQ(TTAssumptionsForm::PowerCurveBlocks({160, 10, 10}), (TBlocks{{0, 0}, {1, 1}, {2, 2}}));

    // Three formula inputs of 60 characters: two blocks, each with the label column and
    // its own title line.
    const QString longFormula = QStringLiteral("OUT(_)") + QStringLiteral("+1").repeated(27);
    // 6 characters and 27 times 2 more. The split expected below depends on this width: two
    // columns take 120, three would take 180.
    ASSERT_EQ(longFormula.size(), 60);
    TEnergyPlant& wide = AddCurveUnit(QStringLiteral("Wide"), puUserDefined,
                                      {{{"Heat", 0, 0, longFormula}, {"Cooling", 0, 0, longFormula}, {"Gas", 0, 0, longFormula}}});
    const QStringList rows = Unit(wide);
    EXPECT_TRUE(rows.contains("|Heat Input|Cooling Input|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|Gas Input|")) << Dump(rows);
    // One row per block. The unit has no outputs, so no efficiency row adds to the count.
    EXPECT_EQ(rows.filter("Linear|").size(), 2) << Dump(rows);
    EXPECT_TRUE(rows.contains("Linear|" + longFormula + "|")) << Dump(rows);

    // One input and 4 or 9 outputs: 5 or 10 columns, one or two efficiency blocks.
    for (uint32_t i = 0; i < 8; ++i) AddFuel(QStringLiteral("F%1").arg(i + 1), 950 + i);
    for (int32_t outputs : {4, 9}) {
        static const char* names[] = {"Heat", "Electricity", "F1", "F2", "F3", "F4", "F5", "F6", "F7"};
        std::vector<std::vector<TCell>> points(2);
        for (int32_t p = 0; p < 2; ++p) {
            // Input halves from 10 to 5 MW and each output from 1 to 0.5 MW, so every efficiency
            // is 10.0 %. Two points make the first row "Max." instead of "Linear".
            points[size_t(p)].push_back({"Gas", p == 0 ? 10.0 : 5.0, 0});
            for (int32_t o = 0; o < outputs; ++o) points[size_t(p)].push_back({names[o], 0, p == 0 ? 1.0 : 0.5});
        }
        TEnergyPlant& u = AddCurveUnit(QStringLiteral("Outputs %1").arg(outputs), puUserDefined, points);
        const QStringList r = Unit(u);
        // The per cent sign tells the efficiency rows from the value rows, which also start with
        // "Max." but show MW.
        const QStringList efficiency = r.filter(QRegularExpression("^Max\\.\\|.*%"));
        ASSERT_EQ(efficiency.size(), outputs == 4 ? 1 : 2) << Dump(r);
        // The first block's five columns are the input, left empty, and four outputs.
        EXPECT_EQ(efficiency[0], "Max.||" + QString("10.0 %|").repeated(4)) << Dump(r);
        if (outputs == 9) {
            // The second block has no input column, hence a single bar after the label, and holds
            // the other five outputs: 4 + 5 = 9.
            EXPECT_EQ(efficiency[1], "Max.|" + QString("10.0 %|").repeated(5)) << Dump(r);
        }
    }
}

TEST_F(AssumptionsUnits, SolarUnitsPrintTheirKindsRows)
{
    Main->SubDataById(ridExtCondCalc);
    TEnergyPlant& pv = AddPlant(QStringLiteral("PV"), 101);
    pv.SolarUnit().SetInstalledElecCapacity(1.5);
    pv.SolarUnit().SetPMaxEx(QStringLiteral("300"));
    pv.SolarUnit().SetDirectOrAggregatedRadTSID(4711);
    // Decides the radiation rows: one aggregated row when set, separate direct and diffuse rows
    // when not, as for the flat collector below.
    pv.SolarUnit().SetAggregatedRadFlag(true);
    QStringList rows = Unit(pv);
    EXPECT_TRUE(rows.filter("Installed capacity|").size() == 1 && rows.filter("Total collector area").isEmpty()) << Dump(rows);
    EXPECT_TRUE(rows.contains("Aggregated radiation|(not found)|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Maximum power|300 |[W]|")) << Dump(rows);
    EXPECT_TRUE(rows.filter("Collector data").isEmpty() && rows.filter("Incident angle").isEmpty());

    TEnergyPlant& flat = AddPlant(QStringLiteral("Flat"), 100);
    flat.SolarUnit().SetTotalArea(5000);
    flat.SolarUnit().SetAggregatedRadFlag(false);
    flat.SolarUnit().SetN0(0.8);
    flat.SolarUnit().SetForwardTemperature(75);
    // Begins the document whose pages are searched for the chart below.
    Canvas.BeginDocument();
    rows = Unit(flat);
    EXPECT_TRUE(rows.filter(QRegularExpression("^Total collector area\\|\\s*5000 \\|\\[")).size() == 1) << Dump(rows);
    EXPECT_EQ(rows.filter(QRegularExpression("^(Direct|Diffuse) radiation\\|")).size(), 2) << Dump(rows);
    EXPECT_TRUE(rows.contains("Conversion factor (N0)| 0.800 |")) << Dump(rows);
    // The coefficient is not set by the test, so the expected text is formatted from the unit's
    // own value.
    EXPECT_TRUE(rows.contains("|Coefficient ª|" + Format(QStringLiteral("%6.0f "), {flat.SolarUnit().IncidenceAngleModCoef()}) + "|"))
        << Dump(rows);
    EXPECT_TRUE(rows.contains("Collector forward temperature|    75 |[°]|")) << Dump(rows);
    // The chart: a picture 75 x 50 mm on the page.
    int32_t pictures = 0;
    for (const TReportPage& page : Canvas.Document().Pages)
        for (const auto& op : page.Ops)
            if (const auto* pic = std::get_if<TReportPictureOp>(&op)) {
            ++pictures;
            EXPECT_DOUBLE_EQ(pic->Rect.width(), 75);
            EXPECT_DOUBLE_EQ(pic->Rect.height(), 50);
        }
    EXPECT_EQ(pictures, 1);

    TEnergyPlant& tube = AddPlant(QStringLiteral("Tube"), 102);
    TSolarUnitData& s = tube.SolarUnit();
    TDoubleAr degrees(7), t(7), l(7);
    // Seven angles from 0 to 60 degrees. The three arrays belong together by index and must have
    // the same length.
    for (int32_t i = 0; i < 7; ++i) {
        degrees.SetItem(i, i * 10);
        t.SetItem(i, 1 - i * 0.05);
        l.SetItem(i, 1 - i * 0.1);
    }
    s.SetIncModDegrees(degrees);
    s.SetIncModKThetaT(t);
    s.SetIncModKThetaL(l);
    rows = Unit(tube);
    const QStringList lines = rows.filter(QRegularExpression("^\\|(Degree|Kθ\\(θT\\)|Kθ\\(θL\\))\\|"));
    ASSERT_EQ(lines.size(), 3) << Dump(rows);
    // A leading bar, one after the label and one after each of the seven values: 1 + 1 + 7 = 9.
    for (const QString& l : lines) EXPECT_EQ(l.count('|'), 9) << l.toStdString();
    EXPECT_TRUE(lines[0].startsWith("|Degree|0.00 |10.00 |")) << Dump(lines);
}

TEST_F(AssumptionsUnits, WindFarmsAndHeatPumps)
{
    TEnergyPlant& wind = AddPlant(QStringLiteral("Wind"), 0);
    wind.State0()->SetProductionUnitType(puWindfarm);
    TWindFarmData& w = wind.WindFarm();
    w.SetHubHeight(120);
    w.SetMeasureHeight(10);
    w.SetAdvanced(true);
    w.SetScaleType(scMW);
    // Printed in MW without decimals: 2600 / 1000 = 2.6, shown as 3.
    w.SetScaleValue(2600);
    for (auto [speed, power] : {std::pair{3.0, 0.0}, std::pair{12.0, 2000.0}, std::pair{25.0, 2000.0}}) {
        TConversionItem& p = w.Conversiontable().TableElements().Add();
        p.SetConvInput(speed);
        p.SetConvOutput(power);
    }
    QStringList rows = Unit(wind);
    EXPECT_TRUE(rows.contains("Hub height|120|m|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("Power curve scaled to|       3 |MW|")) << Dump(rows);
    EXPECT_TRUE(rows.contains("|12.00|2,000.00|")) << Dump(rows);
    EXPECT_TRUE(rows.filter("Annual production").isEmpty());
    // A fixed production prints the factor whatever the scaling says.
    w.SetWindFarmCalcType(wProdFixed);
    w.SetAnnualProduction(5000);
    rows = Unit(wind);
    EXPECT_TRUE(rows.filter(QRegularExpression("^Annual production\\|\\s+5000 \\|")).size() == 1) << Dump(rows);
    EXPECT_TRUE(rows.filter("Calculated wind speed modification factor|").size() == 1) << Dump(rows);
    // The highest output in the table entered above, not the scale value of 2600.
    EXPECT_TRUE(rows.contains("Max. power in power curve|    2000 |[kW]|")) << Dump(rows);
    EXPECT_TRUE(rows.filter("Power curve scaled").isEmpty());

    TEnergyPlant& hp = AddPlant(QStringLiteral("Heat pump"), 0);
    hp.State0()->SetProductionUnitType(puElHeatPump);
    THeatPumpData& h = hp.HeatPump();
    h.SetTemperatureUnitStr(QStringLiteral("Celsius"));
    h.SetCOP(3.2);
    h.SetHeatedFrom(40);
    h.SetHeatedTo(70);
    h.SetCooledFrom(10);
    h.SetCooledTo(5);
    // The temperatures are held as numbers and as text. Keep the pairs equal when changing one;
    // the expected rows include both a formatted "70.00" and a plain "5".
    h.SetHeatedFromExprStr(QStringLiteral("40"));
    h.SetHeatedToExprStr(QStringLiteral("70"));
    h.SetCooledFromExprStr(QStringLiteral("10"));
    h.SetCooledToExprStr(QStringLiteral("5"));
    rows = Unit(hp);
    EXPECT_TRUE(rows.contains("Heat Pump COP|3.20 |")) << Dump(rows);
    EXPECT_TRUE(rows.filter("Heated to|70.00 |").size() == 1) << Dump(rows);
    EXPECT_TRUE(rows.filter("Cooled downto|5|").size() == 1) << Dump(rows);
    const QStringList eff = rows.filter("Heat pump efficiency|");
    ASSERT_EQ(eff.size(), 1) << Dump(rows);
    // The design COP over the Carnot COP of the log-mean temperatures, in per cent.
    const double hot = (343.15 - 313.15) / std::log(343.15 / 313.15), cold = (283.15 - 278.15) / std::log(283.15 / 278.15);
    // The log-mean temperatures, in kelvin, are about 327.92 on the hot side and 280.64 on the
    // cold side, so the Carnot COP is about 6.94 and the expected efficiency 3.2 / 6.94, roughly
    // 46.1 %. From and to must differ on either side, or the log mean becomes 0 / 0.
    const double carnot = hot / (hot - cold);
    EXPECT_NEAR(eff[0].section('|', 1, 1).trimmed().toDouble(), 3.2 / carnot * 100, 0.01) << Dump(eff);
}

TEST_F(AssumptionsUnits, StoragesOfEveryCapacityType)
{
    TStStorageFuelData& tank = AddStore(QStringLiteral("Tank"), 1);
    tank.SetStorageVolume(2000);
    TStStorageFuelData& cells = AddStore(QStringLiteral("Battery"), 5);
    // Stored numbers keep a tab as their decimal mark.
    cells.SetMaxCapacityEx(QStringLiteral("12\t5"));
    cells.SetInletCapacityEx(QStringLiteral("3"));
    TStStorageFuelData& ev = AddStore(QStringLiteral("EVs"), 6);
    ev.SetOutflowTimeSeries(4711);
    AddStore(QStringLiteral("Hydro"), 4).SetHeightDiff(80);
    Refresh();
    // The calls below go by index in the order of adding: 0 Tank, 1 Battery, 2 EVs, 3 Hydro. A
    // wrong count ends the test here.
    ASSERT_EQ(GetStorageDataCalc()->GetNumberOfStores(-1), 4);
    auto store = [&](int32_t I) {
        Form.ClipBoardData()->Clear();
        Form.PrintStorage(Canvas, I);
        return Rows();
    };
    const QStringList thermal = store(0);
    const QStringList labels = [&] {
        QStringList l;
        for (const QString& r : thermal) l << r.section('|', 0, 0);
        return l;
    }();
    // Checks the order of the rows as well as their labels; rows after the ninth are left open.
    EXPECT_EQ(labels.mid(0, 9), (QStringList{"Tank", "Capacity  type: ", "Net volume:", "Utilization:", "Temperature difference:",
                                             "Min Operation storage content:", "Capacity:",
                                             "Storage content at start of calculation:",
                                             "Desired storage content at end of calculation:"}))
        << Dump(thermal);
    EXPECT_EQ(thermal[1], "Capacity  type: |Thermal|");
    EXPECT_EQ(thermal[2], "Net volume:|2,000.0|[m³]|");
    EXPECT_EQ(thermal[4], "Temperature difference:|40.0|[°C]|");
    // The unit is taken from the storage, so the test does not depend on which one is the default.
    EXPECT_TRUE(thermal[7].endsWith("|[" + tank.CapacityUnitStr() + "]|")) << Dump(thermal);
    EXPECT_TRUE(thermal.filter("Pumping power").isEmpty());

    const QStringList battery = store(1);
    EXPECT_EQ(battery[1], "Capacity  type: |Battery|");
    // The third row depends on the type: net volume for a tank, maximum capacity for a battery,
    // height difference for a hydro station.
    EXPECT_EQ(battery[2], "Max capacity:|12.5|MWh|") << Dump(battery);
    // The 95.00 is not set by the test: it is the efficiency a new battery starts with.
    EXPECT_TRUE(battery.contains("Pumping power:|3|[MWh]|,efficiency|95.00|%|")) << Dump(battery);

    const QStringList cars = store(2);
    EXPECT_EQ(cars[1], "Capacity  type: |EVs|");
    EXPECT_TRUE(cars.filter("Utilization").isEmpty()) << Dump(cars);
    EXPECT_TRUE(cars.contains("Driving demand time series:|(not found)|")) << Dump(cars);
    EXPECT_TRUE(cars.filter(QRegularExpression("^Charging restrictions:\\|On/Off")).size() == 1) << Dump(cars);

    const QStringList hydro = store(3);
    EXPECT_EQ(hydro[1], "Capacity  type: |Hydro pump station|");
    EXPECT_EQ(hydro[2], "Height difference:|80.0|[m]|");
    // Label and unit are checked, the amount between them is left open.
    EXPECT_TRUE(hydro[3].startsWith("Water reservior(Max):|") && hydro[3].endsWith("|[m3]|")) << Dump(hydro);
    EXPECT_TRUE(hydro.filter("Max capacity").isEmpty());
}

}  // namespace
}  // namespace kx::test
