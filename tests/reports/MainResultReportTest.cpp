// The annual energy-conversion report's rows through its copy-as-data table: the
// carrier tables with their headings, the storages, the market exchange, the CO2 part
// and the key figures.
#include "tests/reports/BalanceFixture.h"

#include "document/RepFormDataRegister.h"
#include "economy/EcoReportState.h"
#include "foundation/ReportClipBoardData.h"
#include "reports/results/MainResultForm.h"
#include "reports/results/ReportsResultsRegister.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

namespace kx::test {
namespace {

class MainResultReport : public BalanceProject {
protected:
    // The report's table from its own first line on, each line as its cells.
    QList<QStringList> Rows(int32_t Year = 0)
    {
        TMainResultForm r;
        r.SetYearNdx(Year);
        r.GetData(true, false);
        r.FillTable();
        QList<QStringList> rows;
        bool in = false;
        for (const QString& l : r.ClipBoardData()->Lines()) {
            in = in || l.startsWith(QStringLiteral("Calculated period"));
            if (!in) continue;
            QStringList cells = l.split(r.ClipBoardData()->delim);
            while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
            rows << cells;
        }
        return rows;
    }
    static qsizetype At(const QList<QStringList>& Rows, const QString& First)
    {
        for (qsizetype i = 0; i < Rows.size(); ++i)
            if (!Rows[i].isEmpty() && Rows[i].first() == First) return i;
        return -1;
    }
    static std::string Dump(const QList<QStringList>& Rows)
    {
        QStringList l;
        for (const QStringList& r : Rows) l << r.join(QStringLiteral(" | "));
        return l.join(QLatin1Char('\n')).toStdString();
    }
    TStStorageFuelData& AddTank(const char* AName, double AEtaIn, double AEtaOut)
    {
        TKVSubData* found = Main->SubDataById(ridStorageDataCalc);
        TKVSubData& stores = found ? *found : ConvRootNode(*Main, "TKVBaseData", ridStorageDataCalc);
        auto& node = static_cast<TKVSubData&>(stores.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TStStorageFuelData"));
        auto& st = static_cast<TStStorageFuelData&>(*node.BaseData());
        st.SetDataName(QString::fromLatin1(AName));
        st.Initialize(0);
        st.SetSiteID(Site->UniqueID());
        st.SetUseCharging(true);
        st.SetInletEfficiency(AEtaIn);
        st.SetOutletEfficiency(AEtaOut);
        return st;
    }
};

TEST_F(MainResultReport, CarrierTablesWithHeadingsTotalsAndMissingRows)
{
    const QList<QStringList> rows = Rows(1);
    ASSERT_FALSE(rows.isEmpty());
    // The period of a last year cut short by the calculation end.
    EXPECT_EQ(rows[0], (QStringList{"Calculated period: ", "07/2025 - 12/2025"}));
    const qsizetype heat = At(rows, QStringLiteral("Heat"));
    ASSERT_GE(heat, 0) << Dump(rows);
    EXPECT_EQ(rows[heat + 1],
              (QStringList{"Demand loss consumption transmission and export", "Quantity MWh", " ", "Share %", "Peak  MW"}));
    EXPECT_EQ(rows[heat + 2], (QStringList{"Town", "6,087.0", " ", "100.00", "2.00"}));
    EXPECT_EQ(rows[heat + 3], (QStringList{"Total", "6,087.0", " ", "100.00", " "}));
    EXPECT_TRUE(rows[heat + 4].isEmpty());
    EXPECT_EQ(rows[heat + 5].value(0), "Production transmission and import");
    EXPECT_EQ(rows[heat + 6].mid(0, 1), QStringList{"Boiler"});
    EXPECT_EQ(rows[heat + 6].value(3), "100.00");
    EXPECT_EQ(rows[heat + 7].value(0), "Total");
    // After the total, outside the shares; no peak.
    EXPECT_EQ(rows[heat + 8], (QStringList{"Missing production", "4,416.0", " ", "0.00", " "}));
    // No site headings with one site; carriers without rows leave no trace.
    EXPECT_EQ(At(rows, QStringLiteral("North")), -1);
    EXPECT_EQ(At(rows, QStringLiteral("Cooling")), -1);
    EXPECT_EQ(At(rows, QStringLiteral("Gas")), At(rows, QStringLiteral("Heat")) + 10);
}

TEST_F(MainResultReport, PerSiteTablesNameTheSiteOnTheDemandSide)
{
    AddLine(AddSouth());
    const QList<QStringList> rows = Rows();
    const qsizetype north = At(rows, QStringLiteral("North")), south = At(rows, QStringLiteral("South"));
    ASSERT_GE(north, 0) << Dump(rows);
    ASSERT_GT(south, north);
    EXPECT_EQ(At(rows, QStringLiteral("Heat")), north - 1);
    EXPECT_EQ(rows[north + 3].value(0), "Sent to South");
    // The line's quantity includes its losses, its peak leaves them out: the table says
    // which figure the peak is, on both sides of the line.
    const QStringList netPeak{QStringLiteral("Transmission peak: largest net transmission")};
    const QStringList netPeakWhy{QStringLiteral("(flow less losses; the quantity includes them)")};
    EXPECT_EQ(rows[north + 3].value(4), "3.00");
    EXPECT_EQ(rows[north + 5], netPeak) << Dump(rows);
    EXPECT_EQ(rows[north + 6], netPeakWhy) << Dump(rows);
    EXPECT_EQ(rows[south + 2], (QStringList{"Loss on transmission from North", "6.0", " ", "100.00", " "}));
    // South's supply side follows without a heading of its own.
    EXPECT_EQ(rows[south + 5].value(0), "Production transmission and import");
    EXPECT_EQ(rows[south + 6].value(0), "Received from North");
    EXPECT_EQ(rows[south + 6].value(4), "3.00");
    EXPECT_EQ(rows[south + 8], netPeak) << Dump(rows);
    EXPECT_EQ(rows[south + 9], netPeakWhy) << Dump(rows);
    // South's demand side, with the line's loss but no transmission row, has no such note.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), netPeak), 2);
}

TEST_F(MainResultReport, StorageRowsCloseWithTheirLossesAndAnEfficiencyOfZero)
{
    TStStorageFuelData& tank = AddTank("Tank", 100, 50);
    TStStorageFuelData& broken = AddTank("Broken", 100, 0);
    TStStorageFuelData& lossy = AddTank("Lossy", 90, 80);
    lossy.SetIncludeLoss(true);
    Refresh();
    GetStorageDataCalc()->InitializeResultArrays(18);
    for (TStStorageFuelData* st : {&tank, &broken, &lossy}) {
        st->GetMInput().SetItem(0, 100);
        st->GetMOutput().SetItem(0, 40);
    }
    lossy.GetMStorageLoss().SetItem(0, 5);
    const QList<QStringList> rows = Rows();
    const qsizetype at = At(rows, QStringLiteral("Storages"));
    ASSERT_GE(at, 0) << Dump(rows);
    EXPECT_TRUE(rows[at - 1].isEmpty());
    EXPECT_EQ(rows[at + 1], (QStringList{"Heat", "Charging", "Discharging", "Change in content", "Losses",
                                         "Cycles 2024", "Cycles lifetime"}));
    // Charging + discharging (shown negative) - losses = change in content: 100 in at
    // 100 %, 40 out at 50 % drew 80, so 20 stay; 40 were the outlet's loss.
    EXPECT_EQ(rows[at + 2], (QStringList{"Tank [MWh]", "100.0", "-40.0", "20.0", "40.0", "0.0", "0.0"}));
    // No outlet efficiency: no content change rather than an endless one; the rest lost.
    EXPECT_EQ(rows[at + 3], (QStringList{"Broken [MWh]", "100.0", "-40.0", "0.0", "60.0", "0.0", "0.0"}));
    // 90 in, 50 drawn at 80 %, 5 standing loss: 35 stay, 10 + 10 + 5 lost.
    EXPECT_EQ(rows[at + 4], (QStringList{"Lossy [MWh]", "100.0", "-40.0", "35.0", "25.0", "0.0", "0.0"}));
    // The heat balance carries each store's charging and discharging, and a store with
    // its own inlet no storage loss beside them: its loss came out of its charging.
    const qsizetype heat = At(rows, QStringLiteral("Heat"));
    EXPECT_EQ(rows[heat + 3].value(0), "Charging, Tank");
    EXPECT_EQ(rows[heat + 4].value(0), "Charging, Broken");
    EXPECT_EQ(rows[heat + 5].value(0), "Charging, Lossy");
    for (qsizetype i = heat; i < at; ++i) EXPECT_NE(rows[i].value(0), "Storage loss") << Dump(rows);
}

TEST_F(MainResultReport, MarketExchangeFuelLinesPeriodsAndCO2Total)
{
    TPriorityPeriods& grid = AddTariffMarket();
    grid.SetShowCO2Factor(true);
    auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridPriorityPeriodsCalc)->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
    auto& many = *static_cast<TPriorityPeriods*>(node.BaseData());
    many.SetDataName(QStringLiteral("Five"));
    many.SetUniqueID(611);
    many.Initialize(103);
    many.SetMainMarketType(mmtWholesale);
    many.SetMarketType(mtFixedTariffsAuto);
    many.SetPeriodNames({"P1", "P2", "P3", "P4", "P5"});
    Refresh();
    TPriorityPeriodsCalc& markets = *GetPriorityPeriodsCalc();
    markets.InitializeResultArrays(18);
    markets.SetMElecSale(0, 0, 0, 10);
    markets.SetMElecSale(0, 1, 0, 5);
    markets.SetMElecPurchase(1, 2, 1, 7);
    markets.SetMCO2ImportedElec(0, 0, 4);
    markets.SetMCO2ExportedElec(0, 0, 1.5);
    Settings()->muMassCO2Str = QStringLiteral("MetricTons");
    TMainResultForm r;
    r.GetData(true, false);
    for (int run = 0; run < 2; ++run) {
        r.FillTable();
        EXPECT_DOUBLE_EQ(r.CO2GrandTotal(), 2.5) << "run " << run;  // of each run, not summed over runs
    }
    const QList<QStringList> rows = Rows();
    const qsizetype at = At(rows, QStringLiteral("Market Exchange:"));
    ASSERT_GE(at, 0) << Dump(rows);
    const QList<QStringList> expected = {
        {"Electricity", "Exported", "Imported"},
        {"Grid [MWh] Total", "15.0", "0.0"},
        {"  Day", "10.0", "0.0"},
        {"  Evening", "5.0", "0.0"},
        {"  Night", "0.0", "0.0"},
        {"Five [MWh]", "0.0", "7.0"},  // five periods: the total alone, without its suffix
        {},
    };
    EXPECT_EQ(rows.mid(at + 1, expected.size()), expected) << Dump(rows);
    const qsizetype co2 = At(rows, QStringLiteral("CO2"));
    ASSERT_GT(co2, at) << Dump(rows);
    const qsizetype byMarket = At(rows, QStringLiteral("By Electricity market"));
    EXPECT_EQ(byMarket, co2 + 1);
    EXPECT_EQ(rows[byMarket + 1], (QStringList{"Grid", "Quantity tonne"}));
    EXPECT_EQ(rows[byMarket + 2], (QStringList{"Imported", "4.0"}));
    EXPECT_EQ(rows[byMarket + 3], (QStringList{"Exported", "-1.5"}));
    EXPECT_EQ(rows[byMarket + 4], (QStringList{"Total", "2.5"}));
    EXPECT_EQ(rows[byMarket + 6], (QStringList{"Total CO2 Emissions", "2.5"}));
}

TEST_F(MainResultReport, CO2TablesOfCarriersWhoseMarketShowsTheFactor)
{
    // A gas market that shows its CO2 factor; 2 t of CO2 a month from the boiler's gas.
    auto& node = static_cast<TKVSubData&>(
        ConvRootNode(*Main, "TKVBaseData", ridPriorityPeriodsCalc).SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
    auto& market = *static_cast<TPriorityPeriods*>(node.BaseData());
    market.SetDataName(QStringLiteral("Gas market"));
    market.Initialize(900);
    market.SetMainMarketType(mmtWholesale);
    market.SetShowCO2Factor(true);
    Refresh();
    GetPriorityPeriodsCalc()->InitializeResultArrays(18);
    Settings()->muMassCO2Str = QStringLiteral("MetricTons");
    for (int32_t m = 0; m < 18; ++m) Boiler->MCO2Prod().SetItem(m, 2);
    const QList<QStringList> rows = Rows();
    const qsizetype co2 = At(rows, QStringLiteral("CO2"));
    ASSERT_GE(co2, 0) << Dump(rows);
    // The heading once, then the carrier's own; the CO2 unit needs no further unit column;
    // heat, whose market does not show the factor, has no table.
    const QList<QStringList> expected = {
        {"CO2"},
        {"Gas"},
        {"Emission", "Quantity tonne", "Share %"},
        {"Boiler", "24.0", "100.00"},
        {"Total", "24.0", "100.00"},
        {},
        {"By Electricity market"},
        {"Gas market", "Quantity tonne"},
    };
    EXPECT_EQ(rows.mid(co2, expected.size()), expected) << Dump(rows);
}

TEST_F(MainResultReport, KeyFiguresListEveryUnitAlsoOneThatNeverRan)
{
    AddIdleUnit();
    const QList<QStringList> rows = Rows();
    const qsizetype at = At(rows, QStringLiteral("Key figures"));
    ASSERT_GE(at, 0) << Dump(rows);
    EXPECT_EQ(rows[at + 4], (QStringList{"Various key figures:", "", "[hours]", "[hours]", "[%]", "[%]"}));
    EXPECT_EQ(rows[at + 5].value(0), "Boiler");
    EXPECT_EQ(rows[at + 6], (QStringList{"Spare", "0.00", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_TRUE(rows[at + 7].isEmpty());
    EXPECT_EQ(at + 8, rows.size());
}

TEST_F(MainResultReport, OpensByItsIdWithTheTitleOfTheMainApplication)
{
    RepFormDataRegister().Clear();
    RepFormDataRegister().RegisterReportForm(QStringLiteral("TMainResultForm"), QStringLiteral("Energy conversion, annual"),
                                             200, etDepending);
    RegisterReportsResultsUnits();
    QString title;
    TOrientation orientation = poLandScape;
    ReportServices().ExecutePrintedReport = [&](const QString& Title, TReportRowPrintEvent, TOrientation Orientation,
                                                TKVBaseReportForm*, bool DirectPreview) {
        title = Title;
        orientation = Orientation;
        EXPECT_TRUE(DirectPreview);
    };
    for (auto [app, expected] : {std::pair{maKaloriMax, "Energy conversion, annual"}, std::pair{maKaloriMARKT, "Energy conversion"}}) {
        Settings()->MainApplication = app;
        std::unique_ptr<TKVBaseReportForm> r = CreateReportFormByID(200);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->NeedCalculation());
        EXPECT_TRUE(r->IncludedInKaloriMarkt());
        r->GetData(true, true);
        EXPECT_EQ(title, expected);
        EXPECT_EQ(orientation, poPortrait);
    }
    ReportServices() = {};
    FinalizeReportsResultsUnits();
    EXPECT_EQ(CreateReportFormByID(200), nullptr);
    RepFormDataRegister().Clear();
}

}  // namespace
}  // namespace kx::test
