// The conversion export over a calculated project that starts in July: header lines,
// column groups, number forms and resolutions, checked with Python's csv module.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "results/ConversionExport.h"
#include "results/FuelImbalance.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/ProjectServices.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/UnitsRegister.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

TKVSubData& ConvRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

// Heat output of the boiler in hour h of the calculation (MW); gas input is 1.5 times (so that quarter-hour cells need no more than 4 decimals).
double ConvHeatAt(int64_t h) { return 3 + double(h % 7) * 0.5; }

// A project from 1 July 2024 to 1 January 2026 (18 months, two year slots) with one
// boiler taking gas and giving heat, its hourly power series and monthly sums filled
// as a calculation leaves them.
class ConversionExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto settings = std::make_unique<TSettings>();
        settings->euFuelStr = settings->euHeatStr = QStringLiteral("MWh");
        settings->puHeatStr = settings->puFuelStr = settings->puElectricityStr = settings->puCoolingStr =
            settings->puProcHeatStr = QStringLiteral("MW");
        SetSettings(std::move(settings));
        ResetProjectServices();
        SitesServices() = {};
        UnitsServices() = {};
        RegisterSitesUnits();
        RegisterUnitsUnits();
        Main = &KVMainList().Add();
        SetCurrentKVMain(Main);
        Main->SetAltName(QStringLiteral("Base"));
        Pid = static_cast<TProjectID*>(ConvRootNode(*Main, "TProjectID", ridProjectIDCalc).BaseData());
        Pid->SetCalcPeriodLengthMinutes(15);
        auto* ext = static_cast<TExtCond*>(ConvRootNode(*Main, "TExtCond", ridExtCondCalc).BaseData());
        ext->SetCalcStart(EncodeDate(2024, 7, 1));
        ext->SetCalcEnd(EncodeDate(2026, 1, 1));
        TKVSubData& fuels = ConvRootNode(*Main, "TKVBaseData", ridFuelDataCalc);
        TKVSubData& units = ConvRootNode(*Main, "TKVBaseData", ridEnergyPlantCalc);
        const std::pair<const char*, uint32_t> carriers[] = {
            {"Heat", 100}, {"Process Heat", 101}, {"Cooling", 102}, {"Electricity", 103}, {"Gas", 900}};
        for (auto [name, id] : carriers) {
            auto& n = static_cast<TKVSubData&>(fuels.SubData().AddItem());
            n.SetDataClassName(QStringLiteral("TFuels"));
            auto* f = static_cast<TFuels*>(n.BaseData());
            f->SetDataName(QString::fromLatin1(name));
            f->SetUniqueID(id);
        }
        auto& un = static_cast<TKVSubData&>(units.SubData().AddItem());
        un.SetDataClassName(QStringLiteral("TEnergyPlant"));
        Boiler = static_cast<TEnergyPlant*>(un.BaseData());
        Boiler->SetDataName(QStringLiteral("Boiler"));
        Boiler->Initialize(0);
        Boiler->State0()->SetProductionUnitType(puBoiler);
        TPowerCurve& pc = Boiler->State0()->PowerCurve().Items(0);
        for (auto [fuel, in, out] : {std::tuple{"Gas", 10.0, 0.0}, std::tuple{"Heat", 0.0, 8.0}}) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(QString::fromLatin1(fuel));
            e.SeteType(kEnergyTypeFuel);
            e.Input().SetValue(in);
            e.Output().SetValue(out);
            e.Input().SetpuAsString("MW");
            e.Output().SetpuAsString("MW");
        }
        Boiler->UpdateEnergyTypeFuelDic(false);
        TKVSubData& sites = ConvRootNode(*Main, "TSitedata", ridSitesDataCalc);
        auto& sn = static_cast<TKVSubData&>(sites.SubData().AddItem());
        sn.SetDataClassName(QStringLiteral("TSitedata"));
        Site = static_cast<TSitedata*>(sn.BaseData());
        Site->SetDataName(QStringLiteral("North"));
        Main->RootDataRegister().UpdateInternalData(0, 0);
        Boiler->SetSiteID(Site->UniqueID());
        Main->RootDataRegister().UpdateInternalData(0, 0);
        FillResults();
    }

    void FillResults()
    {
        TEnergyPlantCalc& c = *GetEnergyPlantCalc();
        c.SetFullPeriodCalculated(true);
        c.InitializeResultArrays(18);
        Boiler->PowerInputTimeSeries = std::make_unique<TFuelSeriesDic>();
        Boiler->PowerOutputTimeSeries = std::make_unique<TFuelSeriesDic>();
        const TDateTime start = EncodeDate(2024, 7, 1);
        for (int32_t y = 0; y < 2; ++y) {
            const TDateTime y0 = IncMonth(start, 12 * y), y1 = std::min(IncMonth(y0, 12), EncodeDate(2026, 1, 1));
            auto heat = std::make_unique<TTimeValue>(), gas = std::make_unique<TTimeValue>();
            const int64_t h0 = std::llround((y0 - start) * 24), h1 = std::llround((y1 - start) * 24);
            for (int64_t h = h0; h < h1; ++h) {
                heat->InsertTimeValue(start + h / 24.0, ConvHeatAt(h));
                gas->InsertTimeValue(start + h / 24.0, 1.5 * ConvHeatAt(h));
            }
            heat->InsertTimeValue(y1, 0);
            gas->InsertTimeValue(y1, 0);
            for (int32_t m = 12 * y; m < 18 && m < 12 * (y + 1); ++m) {
                const TDateTime m0 = IncMonth(start, m), m1 = IncMonth(m0, 1);
                c.SetMFuelProduction2(m, 0, 0, fctAll, heat->SumValue(m0, m1));
                c.SetMFuelConsumption2(m, 0, 4, fctAll, gas->SumValue(m0, m1));
            }
            if (y == 1) {
                // Missing heat production only in the second year: 2 MW from 1 Oct 2025.
                auto miss = std::make_unique<TTimeValue>();
                miss->InsertTimeValue(y0, 0);
                miss->InsertTimeValue(EncodeDate(2025, 10, 1), 2);
                miss->InsertTimeValue(y1, 0);
                Site->AInternalMissingProduction().Add(100, 1, std::move(miss));
            }
            (*Boiler->PowerOutputTimeSeries)["Heat"].push_back(std::move(heat));
            (*Boiler->PowerInputTimeSeries)["Gas"].push_back(std::move(gas));
        }
    }

    void TearDown() override
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeUnitsUnits();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        NeighbourServices() = {};
        SitesServices() = {};
        ExtCondServices() = {};
        UnitsServices() = {};
        UnregisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        SetSettings(nullptr);
    }

    static TConversionExportOptions Options(TResolution Res, TDataDestination Dest = ddFile)
    {
        TConversionExportOptions o;
        o.Format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        o.Format.DateSeparator = QLatin1Char('.');
        o.Format.ShortTimeFormat = QStringLiteral("hh:nn");
        o.DecimalChar = QLatin1Char(',');
        o.Resolution = Res;
        o.Destination = Dest;
        o.ProjectFile = QStringLiteral("/projects/plant.kxpx");
        return o;
    }
    static TDateTime FixedNow() { return EncodeDate(2026, 12, 14) + EncodeTime(17, 45, 0, 0); }

    TKVMain* Main = nullptr;
    TProjectID* Pid = nullptr;
    TEnergyPlant* Boiler = nullptr;
    TSitedata* Site = nullptr;
};

TEST_F(ConversionExportTest, HeadLinesColumnsAndMonthRows)
{
    const QChar processDecimal = FormatSettings().DecimalSeparator;
    TConversionExport e(Options(rMonth, ddSL));
    e.Now = &ConversionExportTest::FixedNow;
    QStringList sl;
    ASSERT_TRUE(e.Run(0, 0, &sl));
    EXPECT_EQ(FormatSettings().DecimalSeparator, processDecimal);  // the process's format is untouched
    ASSERT_EQ(sl.size(), 8 + 18);
    EXPECT_EQ(sl[0], "plant.kxpx");  // one alternative: no alternative name
    EXPECT_EQ(sl[1], "Export energy conversion;14.12.2026;17:45");
    EXPECT_EQ(sl[2], "Start;End");
    // The missing production of the second year has its column although year 0 has none.
    EXPECT_EQ(sl[3], "Site:;;North;North;All sites");
    EXPECT_EQ(sl[4], "Name:;;Boiler;Boiler;Missing Heat production");
    EXPECT_EQ(sl[5], "Category:;;Output;Input;Missing production");
    EXPECT_EQ(sl[6], "Resource:;;Heat;Gas;Heat");
    EXPECT_EQ(sl[7], "Unit:;;[MWh];[MWh];[MWh]");
    // July 2024: 744 hours; the cells use the export's decimal comma.
    double heat = 0;
    for (int64_t h = 0; h < 744; ++h) heat += ConvHeatAt(h);
    EXPECT_EQ(sl[8], "01.07.2024;01.08.2024;3345,5;5018,25;0");
    EXPECT_DOUBLE_EQ(heat, 3345.5);
    EXPECT_TRUE(sl[25].startsWith("01.12.2025;01.01.2026;"));
    EXPECT_TRUE(sl[22].endsWith(";0")) << sl[22].toStdString();      // September 2025
    EXPECT_TRUE(sl[23].endsWith(";1488")) << sl[23].toStdString();   // October 2025: 2 MW x 744 h

    KVMainList().Add().SetAltName(QStringLiteral("Other"));
    EXPECT_EQ(e.Lines()[0], "plant.kxpx;Base");
}

TEST_F(ConversionExportTest, ValueCellsAndMonthHelpers)
{
    TConversionExport e(Options(rMonth));
    EXPECT_EQ(e.ValueText(12.5, 1), "12,5");
    EXPECT_EQ(e.ValueText(3, 1), "3");
    EXPECT_EQ(e.ValueText(0.00004, 1), "0");
    EXPECT_EQ(e.ValueText(-0.00004, 1), "0");
    EXPECT_EQ(e.ValueText(1234567.123456, 1), "1234567,1235");  // no thousands separator
    EXPECT_EQ(e.ValueText(2, 1000), "2000");
    struct QuarterCase { int Month, ToEnd; };
    for (QuarterCase c : {QuarterCase{1, 3}, {2, 2}, {3, 1}, {7, 3}, {12, 1}})
        EXPECT_EQ(MonthsToQuarterEnd(EncodeDate(2024, c.Month, 15)), c.ToEnd) << c.Month;
    EXPECT_FALSE(QuarterBoundaryReached(0, EncodeDate(2024, 2, 1)));
    EXPECT_FALSE(QuarterBoundaryReached(1, EncodeDate(2024, 2, 1)));
    EXPECT_TRUE(QuarterBoundaryReached(2, EncodeDate(2024, 2, 1)));
    EXPECT_TRUE(QuarterBoundaryReached(12, EncodeDate(2024, 1, 1)));
}

TEST_F(ConversionExportTest, TimeRowsKeepToTheWindow)
{
    TConversionExport e(Options(rHour, ddSL));
    const QStringList two = e.Lines(EncodeDate(2024, 8, 1), EncodeDate(2024, 8, 3));
    ASSERT_EQ(two.size(), 8 + 48);
    EXPECT_TRUE(two[8].startsWith("01.08.2024 00:00;01.08.2024 01:00;"));
    EXPECT_TRUE(two.last().startsWith("02.08.2024 23:00;03.08.2024 00:00;"));
    // Inside a day only the whole intervals between start and end.
    const TDateTime d = EncodeDate(2024, 8, 1);
    EXPECT_EQ(e.Lines(d + 6.5 / 24, d + 9.25 / 24).size(), 8 + 2);
    TConversionExport step(Options(rStep, ddSL)), quarter(Options(rQuarter, ddSL));
    EXPECT_EQ(step.Lines(d, d + 1).size(), 8 + 96);
    EXPECT_EQ(step.Lines(d, d + 1).mid(8), quarter.Lines(d, d + 1).mid(8));
    TConversionExport none(Options(rTSMonth, ddSL));
    EXPECT_EQ(none.Lines().size(), 8);
}

TEST_F(ConversionExportTest, QuarterAndYearRowsFollowTheCalculation)
{
    const QStringList q = TConversionExport(Options(rQuarterYear, ddSL)).Lines();
    ASSERT_EQ(q.size(), 8 + 6);
    EXPECT_TRUE(q[8].startsWith("01.07.2024;01.10.2024;"));
    const QStringList y = TConversionExport(Options(rYear, ddSL)).Lines();
    ASSERT_EQ(y.size(), 8 + 2);
    EXPECT_TRUE(y[9].startsWith("01.07.2025;01.07.2026;"));  // not cut at the calculation's end
}

TEST_F(ConversionExportTest, CsvFilesReadWithPythonAndSumsAgree)
{
    const QString dir = NewTempFolder(QStringLiteral("convcsv"));
    QStringList files;
    auto write = [&](TResolution r, const QString& name, TDateTime a = 0, TDateTime b = 0) {
        TConversionExportOptions o = Options(r);
        o.FileName = dir + "/" + name;
        TConversionExport e(o);
        ASSERT_TRUE(e.Run(a, b));
        files << o.FileName;
    };
    const TDateTime w0 = EncodeDate(2025, 2, 27), w1 = EncodeDate(2025, 3, 2);
    write(rMonth, "month.csv");
    write(rHour, "hour.csv");
    write(rQuarterYear, "quarter.csv");
    write(rYear, "year.csv");
    write(rStep, "step.csv", w0, w1);
    write(rHour, "hourwin.csv", w0, w1);
    QFile f(files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().endsWith("\r\n"));
    QProcess py;
    py.start(Python3(), QStringList{DataFile("results/check_conversion_csv.py")} + files);
    ASSERT_TRUE(py.waitForFinished(WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardOutput().toStdString() << py.readAllStandardError().toStdString();
}

TEST_F(ConversionExportTest, DerivedFileNames)
{
    TConversionExport e(Options(rMonth));
    EXPECT_EQ(e.FileName(FixedNow()), "plant-14_12_26-17_45.csv");
    Pid->SetCSVDumpPath(QStringLiteral("C:\\dumps\\flows.txt"));
    EXPECT_EQ(e.FileName(FixedNow()), "C:/dumps/flows.csv");
    Pid->SetCSVDumpPath(QStringLiteral("/dumps/"));
    EXPECT_EQ(e.FileName(FixedNow()), "/dumps/plant-14_12_26-17_45.csv");
}

TEST_F(ConversionExportTest, ImbalanceFiguresOverSitesAndYears)
{
    EXPECT_TRUE(HasMissingDemand(100));
    EXPECT_FALSE(HasMissingDemand(900));
    EXPECT_FALSE(HasMissingProduction(100));
    EXPECT_EQ(GetMissingDemand(100, 0, -1), nullptr);
    TTimeValue* all = GetMissingDemand(100, 1, -1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(GetMissingDemand(100, 1, -1), all);  // the cached sum
    // Month 15 is October 2025: the month's energy, without an extra hour of the
    // value at the month's end.
    EXPECT_DOUBLE_EQ(GetMonthMissingDemand(100, 15, -1), 2 * 744.0);
    EXPECT_DOUBLE_EQ(GetMonthMissingDemand(100, 15, 0), 2 * 744.0);
    EXPECT_EQ(GetMonthMissingDemand(100, 14, -1), 0);
    EXPECT_EQ(GetMonthMissingDemand(100, 3, -1), 0);   // year 0 has no series
    EXPECT_EQ(GetMonthMissingDemand(100, 15, 5), 0);   // no such site
    EXPECT_EQ(GetMonthMissingProduction(100, 15, -1), 0);
}

TEST_F(ConversionExportTest, FileDestinationFailures)
{
    const QString dir = NewTempFolder(QStringLiteral("convfail"));
    TConversionExportOptions o = Options(rYear);
    o.FileName = dir + "/locked.csv";
    QFile locked(o.FileName);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("keep");
    locked.close();
    locked.setPermissions(QFileDevice::ReadOwner);
    const QString missing = dir + "/missing/flows.csv";
    {
        TConversionExportOptions m = o;
        m.FileName = missing;
        EXPECT_THROW(TConversionExport(m).Run(), EInOutError);
    }
    if (locked.open(QIODevice::ReadWrite)) GTEST_SKIP() << "this user may write a write-protected file";
    THeadlessDialogs::Clear();
    EXPECT_FALSE(TConversionExport(o).Run());
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg, "The file is either used by another user or it is write protected");
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    EXPECT_EQ(locked.readAll(), "keep");  // nothing written
}

}  // namespace
}  // namespace kx::test
