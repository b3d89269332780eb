// The whole catalogue of technical assumptions as the started program shows it: the
// district-heating plant with an electricity demand, a tariff market beside its spot
// market, a CO2 emission and a time-series function; opened from the ribbon, saved as
// PDF from the preview and read back by poppler (demand totals, tariff periods, market
// connections, the strategy, the formula appendix on a page of its own), its
// copy-as-data CSV read by Python's csv module, one page rendered.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/CycleGeneratorData.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace kx {
namespace {

using examples::FirstSiteId;
using examples::NewItem;
using examples::Node;

// The demands, tariff periods and formulas entered here are what the test reads back from the PDF
// and the CSV. The grid is created before Works is connected to it, because the demand refers to
// the market by ID.
void BuildWholeProject(TKVMain& Alt)
{
    examples::BuildDistrictHeatingPlant(Alt, {});
    const uint32_t site = FirstSiteId(Alt);
    auto& offices = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kElectricityFuelID), "TDemandData",
                                         QStringLiteral("Offices"));
    offices.SetSiteID(site);
    // With the 800 of Works this makes the 2,000 that the PDF rows, the printed total and the
    // Python sums must each give.
    offices.SetDemand(1200);
    auto& works = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kElectricityFuelID), "TDemandData",
                                       QStringLiteral("Works"));
    works.SetSiteID(site);
    works.SetDemand(800);

    auto& grid = NewItem<TPriorityPeriods>(Alt, Node(Alt, ridPriorityPeriodsCalc), 103, "TPriorityPeriods", QStringLiteral("Grid"));
    grid.SetMainMarketType(mmtWholesale);
    grid.SetMarketType(mtFixedTariffsUserDef);
    // Only Peak gets periods below; the name left over returns in the PDF as "The rest is:
    // Off-peak hours".
    grid.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Off-peak")});
    TPrioTypeColl periods;
    // Each tuple holds the start hour, end hour, first day, last day and holiday rule. Days count
    // from Monday as 0, so the first one is printed as Peak, 07:00 to 20:00, Monday to Friday,
    // Excluding, and the second as 09:00 to 13:00, Saturday to Sunday, Including.
    for (auto [from, to, dayFrom, dayTo, holidays] :
         {std::tuple{7, 20, 0, 4, hdsHDExcl}, std::tuple{9, 13, 5, 6, hdsHDIncl}}) {
        TPrioType& p = periods.Add();
        p.SetName(QStringLiteral("Peak"));
        p.SetTimeStart(EncodeTime(from, 0, 0, 0));
        p.SetTimeEnd(EncodeTime(to, 0, 0, 0));
        p.SetDayStart(dayFrom);
        p.SetDayEnd(dayTo);
        p.SetHolyDaysStatus(holidays);
    }
    // The collection is filled locally and handed over as a whole, so this has to follow the loop.
    grid.SetPeriods(periods);
    // Offices gets no market ID here, yet the CSV check below counts both demands among the
    // connections.
    works.SetMarketID(grid.UniqueID());

    auto& co2 = NewItem<TEnvironmentdata>(Alt, Node(Alt, 750), 0, "TEnvironmentdata", QStringLiteral("CO2"));
    co2.SetPaymentType(ptEnvironment);
    // The test looks for the Input(CHP;Gas) part of this formula on the appendix page.
    co2.SetPaymentSelectFormular(QStringLiteral("Input(CHP;Gas)*0.2"));
    co2.SetAmount(0.2f);

    auto& price = NewItem<TExtCondWeather>(Alt, examples::ExtCondGroup(Alt, "TExtCondSubDataTimeSeriesFunctions"),
                                           kFunctionSeriesSubDataType, "TExtCondWeather", QStringLiteral("Heat price"));
    // The tab stands where the report prints the decimal point: 0, tab, 8 appears in the PDF as
    // 0.8, in "SPOT(_)*0.8+12".
    price.SetFuncFormular(QStringLiteral("SPOT(_)*0\t8+12"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

class AssumptionsWholeApp : public test::TStartedPlantTest {
protected:
    AssumptionsWholeApp() : TStartedPlantTest(QStringLiteral("assumptions_whole")) {}
};

// One opened report is checked by two routes: the PDF saved from the preview, and the copy-as-data
// table written out as CSV. Both have to give the same demand total.
TEST_F(AssumptionsWholeApp, TheWholeReportInThePdfAndItsCsvReadByPython)
{
    TKVMain& alt = StartWith(BuildWholeProject);
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtReportTechnical"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    TKVBaseReportForm* report = alt.ReportFormByID(12000);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->ClipBoardData(), nullptr);
    const TReportClipBoardData table = *report->ClipBoardData();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);

    const QString pdf = FDir + QStringLiteral("/whole.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    // The -layout option keeps a row's cells on one text line, which the line-by-line patterns
    // below rely on; the final "-" sends the text to standard output.
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString& expected :
         {QStringLiteral("Electricity Demands"), QStringLiteral("Offices:"), QStringLiteral("Grid"), QStringLiteral("Market connections"),
          QStringLiteral("connected to"), QStringLiteral("Partial load allowed"), QStringLiteral("Operation strategy mode"),
          QStringLiteral("Emissions"), QStringLiteral("Timeseries Functions"), QStringLiteral("SPOT(_)*0.8+12"),
          QStringLiteral("The rest is: Off-peak hours")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The electricity demands' rows add up to their total.
    const QRegularExpression amount(QStringLiteral("^\\s*(Offices|Works):\\s+([\\d,]+)\\s+MWh"));
    // There is no colon after Total, unlike the demand rows, so a total never counts as a demand.
    const QRegularExpression total(QStringLiteral("^\\s*Total\\s+([\\d,]+)\\s+MWh"));
    // -1 marks that no total has been read yet, and differs from any amount the pattern can match.
    double sum = 0, printedTotal = -1;
    bool inElectricity = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Electricity Demands"))) inElectricity = true;
        // Rows and totals before the electricity heading are ignored.
        if (!inElectricity) continue;
        if (auto m = amount.match(line); m.hasMatch()) sum += m.captured(2).remove(',').toDouble();
        // Only the first total after the heading is taken, since later chapters may print their
        // own. The amounts, however, are summed to the end of the text, so each demand row may
        // appear only once.
        if (auto m = total.match(line); m.hasMatch() && printedTotal < 0) printedTotal = m.captured(1).remove(',').toDouble();
    }
    // Whole numbers of this size are exact in a double, so no tolerance is needed.
    EXPECT_EQ(sum, 2000);
    EXPECT_EQ(printedTotal, sum);
    // The tariff periods with their times and days.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Peak\\s+07:00\\s+20:00\\s+Monday\\s+Friday\\s+Excluding"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Peak\\s+09:00\\s+13:00\\s+Saturday\\s+Sunday\\s+Including"))))
        << text.toStdString();
    // The appendix starts a page of its own, with the emission formulas under it.
    const QStringList pages = text.split(QLatin1Char('\f'));
    int32_t appendix = -1;
    for (int32_t i = 0; i < pages.size() && appendix < 0; ++i)
        if (pages[i].contains(QStringLiteral("APPENDIX: Formulas"))) appendix = i;
    // Greater than 0, not just found: an appendix on the very first page would fail too, and the
    // next check reads the page before it.
    ASSERT_GT(appendix, 0) << text.toStdString();
    EXPECT_FALSE(pages[appendix - 1].contains(QStringLiteral("Emission formulas")));
    const QString tail = pages[appendix];
    // If the emission heading were missing, indexOf() would give -1 and the comparison would fail
    // as well.
    EXPECT_LT(tail.indexOf(QStringLiteral("APPENDIX: Formulas")), tail.indexOf(QStringLiteral("Emission formulas")));
    EXPECT_TRUE(tail.contains(QStringLiteral("Input(CHP;Gas)"))) << tail.toStdString();

    // The copy-as-data table as the preview exports it, read by Python's csv module.
    const QString csv = FDir + QStringLiteral("/whole.csv");
    {
        // The surrounding block closes the file, and so writes out its buffer, before Python opens
        // it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : table.Lines()) f.write(l.toUtf8() + "\r\n");
    }
    // Tab-separated; the total's cell holds its own tabs, so it stands under the amounts.
    const QString script = QStringLiteral(
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter='\\t'))\n"
        "at=[i for i,r in enumerate(rows) if r and r[0].endswith(' Electricity Demands')][0]\n"
        "part=[r for r in rows[at:] if len(r)>3]\n"
        "end=[i for i,r in enumerate(part) if r[1]=='Total'][0]\n"
        "num=lambda t: float(t.replace(',',''))\n"
        "print(len(rows))\n"
        "print(sum(1 for r in rows if len(r)>3 and r[2]=='connected to'))\n"
        "print(sum(num(r[2]) for r in part[:end] if r[0]=='' and r[1].endswith(':')))\n"
        "print(num(part[end][2]))\n");
    // The script prints four lines: the number of rows, the rows with "connected to" in their
    // third cell, the sum of the electricity demands up to the first Total, and that total. Its
    // num helper drops the commas, so "1,200" counts as 1200.0. The empty part after the last line
    // break is skipped.
    const QStringList out = QString::fromUtf8(test::RunTool(test::Python3(), {QStringLiteral("-c"), script, csv}))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A script that breaks off prints fewer lines, and the indexing below needs all four.
    ASSERT_EQ(out.size(), 4) << out.join('\n').toStdString();
    // The csv module must find one row per table line; a quote character that joined two lines
    // would change the count.
    EXPECT_EQ(out[0].toInt(), table.Lines().size());
    EXPECT_GE(out[1].toInt(), 3);  // the CHP unit and the two electricity demands
    EXPECT_EQ(out[2].toDouble(), 2000);
    EXPECT_EQ(out[3].toDouble(), 2000);

    const QString png = FDir + QStringLiteral("/whole");
    // The list of pages counts from 0, pdftoppm from 1.
    const QString p = QString::number(appendix + 1);
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                               QStringLiteral("-f"), p, QStringLiteral("-l"), p, pdf, png});
    const QFileInfo rendered(QStringLiteral("%1-%2.png").arg(png).arg(appendix + 1, pages.size() > 9 ? 2 : 1, 10, QLatin1Char('0')));
    EXPECT_TRUE(rendered.exists()) << rendered.filePath().toStdString();
    // The picture is copied for viewing only when a directory is named; the result of the copy is
    // not checked.
    const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (!keep.isEmpty()) QFile::copy(rendered.filePath(), keep + QStringLiteral("/assumptions-appendix.png"));
}

}  // namespace
}  // namespace kx
