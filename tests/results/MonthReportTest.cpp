// The monthly report's rows through its copy-as-data table, for the first and the
// second year of a project that starts in July.
#include "tests/results/ResultsFixture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportRenderers.h"
#include "platform/report/ReportShell.h"
#include "results/MonthReport.h"
#include "results/ResultsRegister.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/PriorityPeriods.h"
#include "units/PriorityPeriodsCalc.h"
#include "sites/RejectionData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

// On a mismatch, what the report gave is written into the folder that KX_TEST_ACTUAL_DIR
// names (the test's own temporary folders are gone when it ends).
std::string WriteActualFile(const QString& AName, const QByteArray& AData)
{
    const QString dir = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (dir.isEmpty()) return "set KX_TEST_ACTUAL_DIR to keep the report's table";
    QFile f(dir + "/" + AName);
    if (f.open(QIODevice::WriteOnly)) f.write(AData);
    return ("the report's table: " + f.fileName()).toStdString();
}

class MonthReportTest : public ResultsProject {
protected:
    // Over the shared project: gas bought in Nm3 (0.5 MWh each) with a further unit of
    // 0.25 t per Nm3, CO2 from the gas (0.2 t per MWh), the carriers' monthly sums that
    // the resources read, a heat tank charged and discharged through an inlet and an
    // outlet (90 % each way; 100 in, 81 out in the first month, so nothing is left) with
    // its full-discharge cycles, and a
    // simple heat pit that loses 2.5 MWh a month.
    void SetUp() override
    {
        ResultsProject::SetUp();
        TKVSubData& stores = ConvRootNode(*Main, "TKVBaseData", ridStorageDataCalc);
        auto addStore = [&](const char* AName) -> TStStorageFuelData& {
            auto& node = static_cast<TKVSubData&>(stores.SubData().AddItem());
            node.SetDataClassName(QStringLiteral("TStStorageFuelData"));
            auto& st = static_cast<TStStorageFuelData&>(*node.BaseData());
            st.SetDataName(QString::fromLatin1(AName));
            st.Initialize(0);
            st.SetSiteID(Site->UniqueID());
            return st;
        };
        TStStorageFuelData& tank = addStore("Tank");
        tank.SetUseCharging(true);
        tank.SetInletEfficiency(90);
        tank.SetOutletEfficiency(90);
        TStStorageFuelData& pit = addStore("Pit");
        pit.SetIncludeLoss(true);
        TStorageDataCalc& storeCalc = *GetStorageDataCalc();
        storeCalc.UpdateInternalData(0, 0);
        storeCalc.InitializeResultArrays(18);
        for (int32_t m = 0; m < 18; ++m) pit.GetMStorageLoss().SetItem(m, 2.5);
        tank.GetMInput().SetItem(0, 100);
        tank.GetMOutput().SetItem(0, 81);
        tank.GetMInput().SetItem(13, 40);
        tank.GetMOutput().SetItem(13, 30);
        for (auto [m, cycles] : {std::pair{0, 0.5}, std::pair{5, 0.25}, std::pair{13, 0.75}, std::pair{15, 1.0}})
            tank.GetMCycles().SetItem(m, cycles);
        Settings()->muMassCO2Str = QStringLiteral("MetricTons");
        UnitsServices().CO2FactorCheckedFromFuel = [](uint32_t FuelId) { return FuelId == 900; };
        TFuelDataCalc& fuels = *GetFuelDataCalc();
        fuels.SetFullPeriodCalculated(true);
        TFuels& gas = *fuels.GetData(4);
        gas.SetUseUserUnit(true);
        gas.SetUnitName(QStringLiteral("Nm3"));
        gas.SetThermalValue(0.5f);
        gas.SetHeatValueChecked(true);
        gas.ThermalValueInSettingUnitCalculated = 0.5;
        TFuelUnitItem& tons = gas.MoreUnits().Add();
        tons.NameStr = QStringLiteral("t");
        tons.Value = 0.25;
        TEnergyPlantCalc& c = *GetEnergyPlantCalc();
        for (int32_t m = 0; m < 18; ++m) {
            const double gasMWh = c.GetMFuelConsumption2(m, 0, 4, fctAll);
            c.SetMFuelConsumption2(m, 0, 4, fctEnergy, gasMWh);
            Boiler->MCO2Prod().SetItem(m, 0.2 * gasMWh);
            gas.MFuelConsumption().SetItem(m, gasMWh);
            fuels.GetData(0)->MFuelProduction().SetItem(m, c.GetMFuelProduction2(m, 0, 0, fctAll));
        }
    }

    QString TableOf(int32_t Year)
    {
        TMonthReport r;
        r.SetYearNdx(Year);
        r.GetData(true, false);
        r.FillTable();
        // From the report's own heading on: the base's head lines carry the time of day.
        const QStringList lines = r.ClipBoardData()->Lines();
        qsizetype first = 0;
        while (first < lines.size() && !lines[first].startsWith("Calculated period")) ++first;
        return lines.mid(first).join("\r\n");
    }
};

TEST_F(MonthReportTest, HeadingsStartWithTheMonthOfTheYearsBeginning)
{
    TMonthReport r;
    r.GetData(true, false);
    EXPECT_EQ(r.TheMonths[0], "Jul");
    EXPECT_EQ(r.TheMonths[11], "Jun");
    EXPECT_TRUE(r.NeedCalculation());
}

// The status says where the export went (not "to ClipBoard" for a file), and a
// cancelled set-up says nothing.
TEST_F(MonthReportTest, AnExportPrintsNothingAndNamesItsDestination)
{
    TExportConfig& cfg = TExportConfig::Construct();
    cfg.FromNodeFlag = false;
    cfg.DataResolution = rExit;
    GetStatusMsg()->SetStatus(QString());
    TMonthReport r;
    EXPECT_FALSE(r.NeedCalculationUncond());  // the units have their power series
    r.GetData(false, true);
    EXPECT_EQ(GetStatusMsg()->Status(), QString());
    EXPECT_EQ(r.myReportPrinter(), nullptr);

    // What the status says of an export, by destination: the file's name, not "ClipBoard".
    cfg.DataDestination = ddFile;
    cfg.ExportFileSaveName = QStringLiteral("/data/plant/DistrictHeating.csv");
    EXPECT_EQ(cfg.StatusText(QStringLiteral("Energy conversion"), true),
              QStringLiteral("Energy conversion exported to DistrictHeating.csv"));
    EXPECT_EQ(cfg.StatusText(QStringLiteral("Payments"), false), QStringLiteral("Exporting payments to DistrictHeating.csv..."));
    cfg.DataDestination = ddClipboard;
    EXPECT_EQ(cfg.StatusText(QStringLiteral("Energy conversion"), true),
              QStringLiteral("Energy conversion copied to the clipboard"));
    EXPECT_EQ(cfg.StatusText(QStringLiteral("Payments"), false), QStringLiteral("Copying payments to the clipboard..."));
    TExportConfig::Construct();
}

TEST_F(MonthReportTest, CopyAsDataTableEqualsTheGoldenFile)
{
    for (int32_t y : {0, 1}) {
        QFile golden(DataFile(QStringLiteral("results/monthreport_year%1.txt").arg(y)));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        const QByteArray table = TableOf(y).toUtf8();
        EXPECT_EQ(table, golden.readAll()) << WriteActualFile(QStringLiteral("monthreport_year%1.txt").arg(y), table);
    }
}

// The non-empty cells of a table line (split at its delimiter) or of a pdftotext line
// (split at runs of two or more blanks).
QStringList MonthReportCells(const QString& Line, QChar Delim)
{
    QStringList cells;
    const QStringList parts = Delim == QLatin1Char(' ') ? Line.split(QRegularExpression(QStringLiteral("\\s{2,}")))
                                                         : Line.split(Delim);
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) cells << p.simplified();
    return cells;
}

TEST_F(MonthReportTest, PrintedPageShowsTheRowsOfTheCopyTable)
{
    TMonthReport r;
    r.SetYearNdx(1);
    r.GetData(true, false);
    TReportCanvas canvas;
    canvas.SetOrientation(TReportOrientation::Landscape);
    canvas.SetMarginLeft(10);
    canvas.SetMarginTop(10);
    canvas.SetMarginRight(10);
    canvas.SetMarginBottom(10);
    canvas.ResetSection();
    TReportFontSpec body;
    body.Name = QStringLiteral("Arial");
    body.Size = 7;
    canvas.SetFont(body);
    canvas.SaveFont(3);
    TReportShell shell;
    int32_t calls = 0;
    shell.OnRowPrint = [&](TReportCanvas& Canvas, TReportShell& Shell, bool& Valid) {
        ++calls;
        r.ReportRowPrint(Canvas, Shell, Valid);
        EXPECT_FALSE(Valid);  // every row in one pass
    };
    ASSERT_TRUE(shell.Execute(canvas));
    EXPECT_EQ(calls, 1);
    const QString pdf = NewTempFolder(QStringLiteral("monthpdf")) + QStringLiteral("/month.pdf");
    TReportPdfRenderer().Render(canvas.Document(), pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> printed;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (QStringList c = MonthReportCells(l, QLatin1Char(' ')); !c.isEmpty()) printed << c;
    // The table, in the same pass, without the base's head lines; the page prints the
    // resources' consumption unit row with a lower-case word.
    QList<QStringList> copied;
    bool inReport = false;
    for (const QString& l : r.ClipBoardData()->Lines()) {
        inReport = inReport || l.startsWith(QStringLiteral("Calculated period"));
        QStringList c = MonthReportCells(l, r.ClipBoardData()->delim);
        if (!inReport || c.isEmpty()) continue;
        if (c.first() == QStringLiteral("Consumption [Nm3]")) c.first() = QStringLiteral("consumption [Nm3]");
        copied << c;
    }
    ASSERT_GT(copied.size(), 20);
    // The period follows its label on the page without a gap.
    copied.first() = QStringList{copied.first().join(QLatin1Char(' '))};
    EXPECT_EQ(printed, copied);
}

// The report's table as rows of non-empty cells.
QList<QStringList> MonthReportRows(TMonthReport& Report)
{
    QList<QStringList> rows;
    for (const QString& l : Report.ClipBoardData()->Lines())
        if (QStringList c = MonthReportCells(l, Report.ClipBoardData()->delim); !c.isEmpty()) rows << c;
    return rows;
}

qsizetype MonthReportRowAt(const QList<QStringList>& Rows, const QString& First)
{
    for (qsizetype i = 0; i < Rows.size(); ++i)
        if (Rows[i].first() == First) return i;
    return -1;
}

// A number cell for the total and the twelve months, the months given from the first on.
QStringList MonthReportValues(const QString& Total, const QStringList& Months, const QString& Zero)
{
    QStringList cells{Total};
    for (int32_t j = 0; j < 12; ++j) cells << (j < Months.size() ? Months[j] : Zero);
    return cells;
}

TEST_F(MonthReportTest, UnitRowsByThermalValueUnitNameAndUnitType)
{
    // Gas with a checked heat value: the unit row is left out only for a thermal value of
    // exactly 1 with the energy unit as the user's unit (in any case).
    const struct {
        float Thermal;
        const char* UnitName;
        TProductionUnitType Type;
        bool UnitRow, CopHeating, CopCooling;
    } cases[] = {
        {1.0f, "mwh", puBoiler, false, false, false},
        {1.0001f, "mwh", puElHeatPump, true, true, false},
        {1.0f, "Nm3", puAbsorpCool, true, false, true},
        {1.0f, "MWh", puElectricalCool, false, false, true},
    };
    TFuels& gas = *GetFuelDataCalc()->GetData(4);
    for (const auto& c : cases) {
        gas.SetThermalValue(c.Thermal);
        gas.SetUnitName(QString::fromLatin1(c.UnitName));
        Boiler->State0()->SetProductionUnitType(c.Type);
        TMonthReport r;
        r.GetData(true, false);
        r.FillTable();
        const QList<QStringList> rows = MonthReportRows(r);
        const QString trace = QStringLiteral("%1 %2").arg(double(c.Thermal)).arg(QString::fromLatin1(c.UnitName));
        EXPECT_EQ(MonthReportRowAt(rows, "Gas consumption [" + QString::fromLatin1(c.UnitName) + "]") >= 0, c.UnitRow)
            << trace.toStdString();
        EXPECT_GE(MonthReportRowAt(rows, QStringLiteral("Gas consumption[MWh]")), 0) << trace.toStdString();
        EXPECT_GE(MonthReportRowAt(rows, QStringLiteral("Gas consumption[t]")), 0) << trace.toStdString();
        EXPECT_EQ(MonthReportRowAt(rows, QStringLiteral("COP heating")) >= 0, c.CopHeating) << trace.toStdString();
        EXPECT_EQ(MonthReportRowAt(rows, QStringLiteral("COP cooling")) >= 0, c.CopCooling) << trace.toStdString();
    }
}

TEST_F(MonthReportTest, MarketBlocksWithPriorityGroupsPeaksAndCO2)
{
    TKVSubData& root = ConvRootNode(*Main, "TKVBaseData", ridPriorityPeriodsCalc);
    auto addMarket = [&](const char* AName, uint32_t AId, const QStringList& APeriods) -> TPriorityPeriods& {
        auto& node = static_cast<TKVSubData&>(root.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& m = *static_cast<TPriorityPeriods*>(node.BaseData());
        m.SetDataName(QString::fromLatin1(AName));
        m.SetUniqueID(AId);
        m.Initialize(103);
        m.SetMainMarketType(mmtWholesale);
        m.SetMarketType(mtFixedTariffsUserDef);
        m.SetPeriodNames(APeriods);
        return m;
    };
    addMarket("Grid", 610, {"Day", "Night"}).SetShowCO2Factor(true);
    addMarket("Spot", 611, {"Flat"});
    Main->RootDataRegister().UpdateInternalData(0, 0);
    TPriorityPeriodsCalc& markets = *GetPriorityPeriodsCalc();
    markets.SetFullPeriodCalculated(true);
    markets.InitializeResultArrays(18);
    markets.SetMElecSale(0, 0, 0, 10);
    markets.SetMElecSale(0, 1, 0, 5);
    markets.SetMElecSalePeak(0, 0, 0, 1.25);
    markets.SetMCO2ExportedElec(0, 0, 3);
    markets.SetMElecPurchase(2, 0, 1, 7);
    TMonthReport r;
    r.GetData(true, false);
    r.FillTable();
    const QList<QStringList> rows = MonthReportRows(r);
    const qsizetype sale = MonthReportRowAt(rows, QStringLiteral("Grid exported [MWh]"));
    ASSERT_GE(sale, 0) << r.ClipBoardData()->Lines().join("\n").toStdString();
    const QString z1 = QStringLiteral("0.0"), z3 = QStringLiteral("0.000");
    EXPECT_EQ(rows[sale + 1], MonthReportValues("15.0", {"15.0"}, z1));
    EXPECT_EQ(rows[sale + 2], QStringList{"Day"} + MonthReportValues("10.0", {"10.0"}, z1));
    EXPECT_EQ(rows[sale + 3], QStringList{"Night"} + MonthReportValues("5.0", {"5.0"}, z1));
    EXPECT_EQ(rows[sale + 4], QStringList{"Peak[MW]"} + MonthReportValues("1.250", {"1.250"}, z3));
    EXPECT_EQ(rows[sale + 5], QStringList{"Avoided CO2 emission [tonne]"} + MonthReportValues("3.0", {"3.0"}, z1));
    // No sales on the spot market, no purchases from the grid: no blocks of their own.
    EXPECT_EQ(MonthReportRowAt(rows, QStringLiteral("Spot exported [MWh]")), -1);
    EXPECT_EQ(MonthReportRowAt(rows, QStringLiteral("Grid imported [MWh]")), -1);
    const qsizetype purchase = MonthReportRowAt(rows, QStringLiteral("Spot imported [MWh]"));
    ASSERT_EQ(purchase, sale + 6);
    // Priority groups only for the first market; CO2 only where the market shows it.
    EXPECT_EQ(rows[purchase + 1], MonthReportValues("7.0", {"0.0", "0.0", "7.0"}, z1));
    EXPECT_EQ(rows[purchase + 2], QStringList{"Peak[MW]"} + MonthReportValues("0.000", {}, z3));
    EXPECT_EQ(rows[purchase + 3].first(), "Energy unit: Boiler");
}

TEST_F(MonthReportTest, RejectionBlockWithTheElectricityItConsumes)
{
    auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TEnergyPlant"));
    auto& cooler = *static_cast<TEnergyPlant*>(node.BaseData());
    cooler.SetDataName(QStringLiteral("Cooler"));
    cooler.Initialize(20);
    cooler.SetSiteID(Site->UniqueID());
    cooler.RejectionData().SetBlowOffCapacity(5);
    Main->RootDataRegister().UpdateInternalData(0, 0);
    TEnergyPlantCalc& units = *GetEnergyPlantCalc();
    ASSERT_GT(units.BlowOffCount(), 0);
    // 1.5 MW rejected and 0.03 MW of electricity through July 2024 only.
    auto july = [](double AValue) {
        auto ts = std::make_unique<TTimeValue>();
        ts->InsertTimeValue(EncodeDate(2024, 7, 1), AValue);
        ts->InsertTimeValue(EncodeDate(2024, 8, 1), 0);
        return ts;
    };
    units.SetABlowOffTimeseries(100, 0, 0, july(1.5));
    units.SetABlowOffTimeseriesEC(100, 103, 0, 0, july(0.03));
    for (int32_t y : {0, 1}) {
        TMonthReport r;
        r.SetYearNdx(y);
        r.GetData(true, false);
        r.FillTable();
        const QList<QStringList> rows = MonthReportRows(r);
        const qsizetype at = MonthReportRowAt(rows, QStringLiteral("Heat rejection"));
        if (y == 1) {
            EXPECT_EQ(at, -1);  // nothing rejected in the second year: no block
            continue;
        }
        ASSERT_GE(at, 0) << r.ClipBoardData()->Lines().join("\n").toStdString();
        EXPECT_EQ(rows[at].size(), 1);
        EXPECT_EQ(rows[at + 1], QStringList{"Heat rejection[MWh]"} + MonthReportValues("1,116", {"1,116"}, "0"));
        // The consumed electricity carries the unit of the rejected heat.
        EXPECT_EQ(rows[at + 2], QStringList{"Electricity consumption[MWh]"} + MonthReportValues("22", {"22"}, "0"));
    }
}

TEST_F(MonthReportTest, SecondSiteGivesSiteLossRowsAndATransmission)
{
    auto& south = static_cast<TKVSubData&>(Main->SubDataById(ridSitesDataCalc)->SubData().AddItem());
    south.SetDataClassName(QStringLiteral("TSitedata"));
    south.BaseData()->SetDataName(QStringLiteral("South"));
    TKVSubData& lines = ConvRootNode(*Main, "TKVBaseData", ridTransmissionCalc);
    auto& ln = static_cast<TKVSubData&>(lines.SubData().AddItem());
    ln.SetDataClassName(QStringLiteral("TTransmissionData"));
    auto& line = *static_cast<TTransmissionData*>(ln.BaseData());
    line.SetDemandType(dtHeat);
    line.SetFuelId(100);
    line.SetSiteA(Site->UniqueID());
    line.SetSiteB(south.BaseData()->UniqueID());
    line.SetSiteBCanTransmitToA(false);
    Main->RootDataRegister().UpdateInternalData(0, 0);
    TStorageDataCalc& stores = *GetStorageDataCalc();
    stores.InitializeResultArrays(18);
    for (int32_t m = 0; m < 18; ++m) {
        stores.GetData(1)->GetMStorageLoss().SetItem(m, 2.5);
        line.MTransmittedAB().SetItem(m, 10 + m);
        line.MLossAB().SetItem(m, 0.5);
    }
    TMonthReport r;
    r.GetData(true, false);
    r.FillTable();
    QList<QStringList> rows;
    for (const QString& l : r.ClipBoardData()->Lines())
        if (QStringList c = MonthReportCells(l, r.ClipBoardData()->delim); !c.isEmpty()) rows << c;
    auto at = [&rows](const QString& First) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].first() == First) return i;
        return qsizetype(-1);
    };
    const qsizetype loss = at(QStringLiteral("Heat Store Loss (total for site)"));
    ASSERT_GE(loss, 0);
    EXPECT_EQ(rows[loss].size(), 1);  // a title of its own with two sites
    EXPECT_EQ(rows[loss + 1], (QStringList{"North[MWh]", "30.0", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5",
                                           "2.5", "2.5", "2.5", "2.5", "2.5"}));
    const qsizetype tr = at(QStringLiteral("Heat Transmission between North and South"));
    ASSERT_GE(tr, 0) << r.ClipBoardData()->Lines().join("\n").toStdString();
    // Only the allowed direction; the loss row always, with one decimal.
    EXPECT_EQ(rows[tr + 1], (QStringList{"From North[MWh]", "186", "10", "11", "12", "13", "14", "15", "16", "17",
                                         "18", "19", "20", "21"}));
    EXPECT_EQ(rows[tr + 2], (QStringList{"Loss [MWh]", "6.0", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5",
                                         "0.5", "0.5", "0.5", "0.5"}));
    EXPECT_EQ(at(QStringLiteral("From South[MWh]")), -1);
}

TEST_F(MonthReportTest, OpensByItsIdThroughTheReportFactory)
{
    RepFormDataRegister().Clear();
    RepFormDataRegister().RegisterReportForm(QStringLiteral("TMonthReport"), QStringLiteral("Energy conversion, monthly"),
                                             300, etDepending);
    RegisterResultsUnits();
    EXPECT_EQ(CreateReportFormByID(301), nullptr);
    EXPECT_EQ(CreateReportFormByClassName(QStringLiteral("TNoSuchReport")), nullptr);
    // The results are there already (power series present): no calculation, the report
    // prints at once for the year asked.
    QString title;
    int32_t year = -1;
    ReportServices().ExecutePrintedReport = [&](const QString& Title, TReportRowPrintEvent, TOrientation Orientation,
                                                TKVBaseReportForm* RepForm, bool DirectPreview) {
        title = Title;
        year = RepForm ? RepForm->YearNdx() : -1;
        EXPECT_EQ(Orientation, poLandScape);
        EXPECT_TRUE(DirectPreview);
    };
    EXPECT_EQ(OpenReportByID(300, 1), TShowReportOutcome::ShowReport);
    EXPECT_EQ(title, "Energy conversion, monthly");
    EXPECT_EQ(year, 1);
    ReportServices() = {};
    ReleaseOpenedReportForms();
    FinalizeResultsUnits();
    EXPECT_EQ(CreateReportFormByID(300), nullptr);
    RepFormDataRegister().Clear();
}

}  // namespace
}  // namespace kx::test
