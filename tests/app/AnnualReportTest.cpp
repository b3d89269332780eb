// The annual energy-conversion report as the started program shows it: the calculated
// district-heating plant (boiler, CHP selling to the spot market, heat store) with a
// battery, opened from the ribbon, its copy-as-data table against a golden file and
// against the monthly report's year totals, saved as PDF from the preview and read back.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "examples/PlantBuilding.h"
#include "examples/Examples.h"
#include "examples/TwoSitePlant.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/FuelsData.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace kx {
namespace {

using examples::FirstSiteId;
using examples::Node;
using examples::NewItem;

// The table from the report's own first line on (the head lines carry the time of day),
// each line's cells.
QList<QStringList> ReportRows(const TReportClipBoardData& Table)
{
    QList<QStringList> rows;
    bool in = false;
    for (const QString& l : Table.Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) rows << l.split(Table.delim);
    }
    return rows;
}

qsizetype RowAt(const QList<QStringList>& Rows, const QString& First, qsizetype From = 0)
{
    for (qsizetype i = From; i < Rows.size(); ++i)
        if (!Rows[i].isEmpty() && Rows[i].first() == First) return i;
    return -1;
}

double Number(const QString& Cell) { return QString(Cell).remove(QLatin1Char(',')).toDouble(); }

class AnnualReport : public test::TStartedPlantTest {
protected:
    AnnualReport() : TStartedPlantTest(QStringLiteral("annual")) {}
    TKVMain& StartWithPlantAndBattery()
    {
        return StartWith([](TKVMain& Alt) {
            examples::TDistrictHeatingOptions options;
            options.WithStore = true;
            BuildDistrictHeatingPlant(Alt, options);
            // A battery as the new-item command makes it: an electricity store of 2 MWh.
            auto& battery = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 5, "TStStorageFuelData",
                                                        QStringLiteral("Battery"));
            battery.SetSiteID(FirstSiteId(Alt));
            battery.SetMaxCapacityEx(QStringLiteral("2"));
            battery.SetInletCapacityEx(QStringLiteral("1"));
            battery.SetOutletCapacityEx(QStringLiteral("1"));
            battery.SetInletEfficiency(95);
            battery.SetOutletEfficiency(95);
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
    }
    // Opens the report of the ribbon button and gives its window's table.
    TReportClipBoardData Open(TKVMain& Alt, const char* Button, int32_t Id)
    {
        QAction* a = FForm->Ribbon()->Action(QString::fromLatin1(Button));
        EXPECT_NE(a, nullptr);
        if (!a) return {};
        EXPECT_TRUE(a->isEnabled()) << Button;
        a->trigger();
        TKVBaseReportForm* report = Alt.ReportFormByID(Id);
        EXPECT_NE(report, nullptr) << Button;
        return report && report->ClipBoardData() ? *report->ClipBoardData() : TReportClipBoardData();
    }
};

// The shares of every table with a "Total" of 100.00 add up to it; gives how many.
int CheckShares(const QList<QStringList>& Rows)
{
    int totals = 0;
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        if (Rows[i].value(0) != QStringLiteral("Total") || Rows[i].value(3) != QStringLiteral("100.00")) continue;
        double sum = 0;
        for (qsizetype k = i - 1; k >= 0 && !Rows[k].value(1).startsWith(QStringLiteral("Quantity")); --k)
            sum += Rows[k].value(3).toDouble();
        EXPECT_NEAR(sum, 100, 0.03) << i;
        ++totals;
    }
    return totals;
}

TEST_F(AnnualReport, UnitEnergiesAndMarketSalesAreTheMonthlyReportsYearTotals)
{
    examples::TDistrictHeatingOptions options;
    options.WithStore = true;
    TKVMain& alt = StartWithPlant(options);
    const QList<QStringList> rows = ReportRows(Open(alt, "bbtEnergyAnnual", 200));
    const QList<QStringList> monthly = ReportRows(Open(alt, "bbtEnergyMonthly", 300));
    const qsizetype heat = RowAt(rows, QStringLiteral("Heat")), gas = RowAt(rows, QStringLiteral("Gas"));
    const qsizetype elec = RowAt(rows, QStringLiteral("Electricity"));
    ASSERT_GE(heat, 0);
    ASSERT_GT(gas, heat);
    ASSERT_GT(elec, heat);
    auto annual = [&](const QString& Name, qsizetype From) {
        const qsizetype at = RowAt(rows, Name, From);
        return at < 0 ? -1.0 : Number(rows[at].value(1));
    };
    auto monthTotal = [&](const QString& Unit, const QString& Row) {
        const qsizetype at = RowAt(monthly, QStringLiteral("Energy unit: ") + Unit);
        for (qsizetype i = at + 1; at >= 0 && i < monthly.size() && !monthly[i].value(0).startsWith("Energy unit"); ++i)
            if (monthly[i].value(1) == Row) return Number(monthly[i].value(3));
        return -2.0;
    };
    const qsizetype heatSupply = RowAt(rows, QStringLiteral("Production transmission and import"), heat);
    const qsizetype elecSupply = RowAt(rows, QStringLiteral("Production transmission and import"), elec);
    for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
        EXPECT_NEAR(annual(unit, heatSupply), monthTotal(unit, "Heat prod. [MWh]"), 0.051) << unit.toStdString();
        EXPECT_NEAR(annual(unit, gas), monthTotal(unit, "Gas consumption [MWh]"), 0.051) << unit.toStdString();
    }
    EXPECT_NEAR(annual(examples::dh::Chp, elecSupply), monthTotal(examples::dh::Chp, "Electricity prod. [MWh]"), 0.051);
    const qsizetype sold = RowAt(monthly, QStringLiteral("Spot market exported [MWh]"));
    ASSERT_GE(sold, 0);
    EXPECT_GT(Number(monthly[sold + 1].value(3)), 1000);
    EXPECT_NEAR(annual(QStringLiteral("Spot market Export"), elec), Number(monthly[sold + 1].value(3)), 0.051);
    const qsizetype exchange = RowAt(rows, QStringLiteral("Spot market [MWh]"));
    ASSERT_GE(exchange, 0);
    EXPECT_NEAR(Number(rows[exchange].value(1)), Number(monthly[sold + 1].value(3)), 0.051);
    EXPECT_EQ(CheckShares(rows), 5);  // heat and electricity both ways, gas consumed
    EXPECT_NEAR(annual(QStringLiteral("Total"), heatSupply), examples::dh::AnnualHeat, 0.051);
}

TEST_F(AnnualReport, WithABatteryFromTheRibbonItsTableIsTheGoldenOneAndItsPdfShowsIt)
{
    TKVMain& alt = StartWithPlantAndBattery();
    const TReportClipBoardData table = Open(alt, "bbtEnergyAnnual", 200);
    EXPECT_FALSE(alt.CalcDataChanged());
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    TAXPreviewForm* p = previews.front();
    EXPECT_TRUE(p->windowTitle().startsWith(QStringLiteral("Energy conversion, annual"))) << p->windowTitle().toStdString();

    // The copy-as-data table, from the report's own lines on, against the golden file.
    QByteArray copied;
    bool in = false;
    for (const QString& l : table.Lines()) {
        in = in || l.startsWith(QStringLiteral("Calculated period"));
        if (in) copied += l.toUtf8() + "\r\n";
    }
    QFile golden(test::DataFile(QStringLiteral("reports/annual_report.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied, golden.readAll()) << test::KeepReportTable(QStringLiteral("annual_report.txt"), copied);
    const QList<QStringList> rows = ReportRows(table);
    EXPECT_EQ(CheckShares(rows), 5);  // heat, electricity both ways, gas
    EXPECT_GE(RowAt(rows, QStringLiteral("Battery [MWh]")), 0);

    // The battery keeps the power in the site's balance; the CHP unit still runs and the
    // market takes what it sells. By hand: the CHP unit makes 0.9 MWh power and burns
    // (1 + 0.9) / 0.88 MWh gas per MWh heat; the market gets the CHP's power less the
    // battery's charging plus its discharge; the battery gives back at most 95 % x 95 %
    // of what it took, give or take its 2 MWh content.
    const qsizetype heat = RowAt(rows, QStringLiteral("Heat")), elec = RowAt(rows, QStringLiteral("Electricity"));
    const qsizetype gas = RowAt(rows, QStringLiteral("Gas"));
    ASSERT_TRUE(heat >= 0 && elec > heat && gas > elec);
    auto value = [&](const QString& Name, qsizetype From) {
        const qsizetype at = RowAt(rows, Name, From);
        return at < 0 ? -1.0 : Number(rows[at].value(1));
    };
    const qsizetype heatSupply = RowAt(rows, QStringLiteral("Production transmission and import"), heat);
    const qsizetype elecSupply = RowAt(rows, QStringLiteral("Production transmission and import"), elec);
    const double chpHeat = value(examples::dh::Chp, heatSupply), chpPower = value(examples::dh::Chp, elecSupply);
    const double sold = value(QStringLiteral("Spot market Export"), elec);
    // No payment prices the battery's trade (the plant's payments price the CHP's power):
    // it gives back its start content and charges nothing, a row the table leaves out.
    const double charged = std::max(value(QStringLiteral("Charging, Battery"), elec), 0.0);
    const double discharged = value(QStringLiteral("Discharge, Battery"), elecSupply);
    EXPECT_GT(chpHeat, 0.25 * examples::dh::AnnualHeat);
    EXPECT_NEAR(chpPower, examples::dh::ChpPowerToHeat * chpHeat, 0.1);
    EXPECT_NEAR(value(examples::dh::Chp, gas), chpHeat * (1 + examples::dh::ChpPowerToHeat) / examples::dh::ChpTotalEfficiency,
                0.1);
    EXPECT_NEAR(sold, chpPower - charged + discharged, 0.15);
    EXPECT_GE(charged, 0);
    EXPECT_LE(discharged, charged * 0.95 * 0.95 + 2 + 0.1);
    EXPECT_NEAR(value(QStringLiteral("Spot market [MWh]"), RowAt(rows, QStringLiteral("Market Exchange:"))), sold, 0.051);

    // The PDF from the preview, read back by poppler; page 1 rendered.
    const QString pdf = FDir + QStringLiteral("/annual.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    p->actnFile_Save->trigger();
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const char* expected :
         {"Energy conversion, annual", "Calculated period: 01/2025 - 12/2025", "Demand loss consumption transmission and export",
          "Production transmission and import", "Quantity MWh", "Share %", "Market Exchange:", "Spot market [MWh]",
          "Storages", "Battery [MWh]", "Key figures", "Various key figures:"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Every unit's key-figure row, and the tables' totals with their shares.
    for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
        const QRegularExpression keyRow(QStringLiteral("\\n\\s*") + unit +
                                        QStringLiteral("(\\s+[0-9,]+\\.[0-9]{2}){5}\\s*\\n"));
        EXPECT_TRUE(text.contains(keyRow)) << unit.toStdString();
    }
    static const QRegularExpression totalRow(QStringLiteral("Total\\s+[-0-9,.]+\\s+100\\.00"));
    EXPECT_EQ(int(text.count(totalRow)), 5) << text.toStdString();
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), pdf, FDir + QStringLiteral("/annual")});
    const QString png = FDir + QStringLiteral("/annual-1.png");
    EXPECT_GT(QFileInfo(png).size(), 1000);
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        for (const QString& f : {QStringLiteral("/annual-1.png"), QStringLiteral("/annual.pdf")}) {
            QFile::remove(keep + f);
            QFile::copy(FDir + f, keep + f);
        }
    }
}

// The shipped two-site example with its heat line, whose heat tables hold the line's rows
// (a loss row has no peak); the PDF and the recorded pages of its report.
TEST_F(AnnualReport, OfTheTwoSiteExampleEveryKeyFigurePageHasTheHeadAndNoCellLiesPastTheTable)
{
    const examples::TExample* example = examples::FindExample(QStringLiteral("TwoSiteHeatLine.kxpx"));
    ASSERT_NE(example, nullptr);
    TKVMain& alt = StartWith(example->Build);
    Open(alt, "bbtEnergyAnnual", 200);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const TReportDocument* doc = previews.front()->Document();
    ASSERT_NE(doc, nullptr);
    const QString pdf = FDir + QStringLiteral("/twosite.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/twosite.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/twosite.pdf"));
    }
    QStringList pages =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    ASSERT_EQ(pages.size(), qsizetype(doc->Pages.size()));
    // Every page with a unit's key-figure row has the table's column names above it.
    int keyPages = 0;
    for (const QString& page : pages) {
        bool unitRow = false;
        for (int u = 0; u < examples::tsp::UnitCount; ++u)
            unitRow = unitRow || page.contains(QRegularExpression(QStringLiteral("\\n\\s*") + examples::tsp::UnitName(u) +
                                                                 QStringLiteral("(\\s+[0-9,]+\\.[0-9]{2}){5}\\s*\\n")));
        if (!unitRow) continue;
        ++keyPages;
        for (const char* head : {"Turn ons", "Utilization", "Various key figures:"})
            EXPECT_TRUE(page.contains(QLatin1String(head))) << head << "\n" << page.toStdString();
        EXPECT_LT(page.indexOf(QStringLiteral("Various key figures:")), page.lastIndexOf(examples::tsp::UnitName(examples::tsp::uElBoiler)));
    }
    EXPECT_GE(keyPages, 1);
    // On the recorded pages no shaded cell of a row reaches past the rightmost one of
    // its table's head row ("Peak  MW").
    int lossRows = 0;
    for (const TReportPage& page : doc->Pages) {
        double peakRight = -1, lossTop = -1, lossRight = 0;
        for (const TReportOp& op : page.Ops)
            if (const auto* t = std::get_if<TReportTextOp>(&op)) {
                if (t->Text.startsWith(QStringLiteral("Peak"))) peakRight = t->X + t->Width;
                if (t->Text.startsWith(QStringLiteral("Loss on transmission")) && lossTop < 0) lossTop = t->Y;
            }
        if (lossTop < 0 || peakRight < 0) continue;
        ++lossRows;
        for (const TReportOp& op : page.Ops)
            if (const auto* r = std::get_if<TReportRectOp>(&op);
                r && r->Filled && r->Rect.top() < lossTop && r->Rect.bottom() > lossTop)
                lossRight = std::max(lossRight, r->Rect.right());
        EXPECT_GT(lossRight, 0);
        EXPECT_LT(lossRight, peakRight + 5) << "a shaded cell past the table's peak column";
    }
    EXPECT_GE(lossRows, 1);
}

}  // namespace
}  // namespace kx
