// The catalogue of technical assumptions as the started program shows it: the
// district-heating plant with its weather series, a cost index, entered holidays, a
// second site with a heat line, and gas offered in restricted monthly amounts; opened
// from the ribbon, its copy-as-data table against a golden file, its weather averages
// against the series' own hours, saved as PDF from the preview and read back by poppler.
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "examples/PlantBuilding.h"
#include "reports/ui/AXPreviewForm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace kx {
namespace {

using examples::FirstSiteId;
using examples::Node;
using examples::NewItem;

// Handed to StartWith, so the project is filled before the ribbon opens the report. Values entered
// here come back as expected strings in the test, such as 4 MW and 50 kW for the heat line, so a
// change here also has to be made there and in the golden table.
void BuildAssumptionsProject(TKVMain& Alt)
{
    examples::BuildDistrictHeatingPlant(Alt, {});
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
    ext->SetHolyDaysType(hdtInput);
    // The tuples read name, day, month: 24, 6 is the 24th of June.
    for (auto [name, day, month] : {std::tuple{"New Year", 1, 1}, std::tuple{"Midsummer", 24, 6}}) {
        THolyDay& h = ext->HolyDays().Add();
        h.SetName(QString::fromLatin1(name));
        h.SetDay(day);
        h.SetMonth(month);
    }
    auto& index = NewItem<TIndexData>(Alt, examples::ExtCondGroup(Alt, "TExtCondSubDataIndexes"), 20, "TIndexData",
                                      QStringLiteral("Steel"));
    index.SetSymbol(QStringLiteral("STEEL"));
    index.SetIndexType(itConstAnnualIncrease);
    // Cleared first, so that the series holds just the value inserted next, whatever a new item
    // starts with.
    index.Indexvalues().Clear();
    index.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 2.5);
    auto& east = NewItem<TSitedata>(Alt, Node(Alt, ridSitesDataCalc), 0, "TSitedata", QStringLiteral("East"));
    auto& line = NewItem<TTransmissionData>(Alt, Node(Alt, ridTransmissionCalc), int32_t(kHeatFuelID),
                                            "TTransmissionData", QStringLiteral("Heat line"));
    line.SetSiteA(FirstSiteId(Alt));
    // The line refers to the site by ID, so East has to be created before it.
    line.SetSiteB(east.UniqueID());
    line.SetCapPowerUnitStr(QStringLiteral("MW"));
    line.SetCapacity(4);
    line.SetLossPowerUnitStr(QStringLiteral("kW"));
    line.SetLoss(50);
    for (int32_t i = 0; i < Node(Alt, ridFuelDataCalc).SubData().Count(); ++i)
        if (auto* f = dynamic_cast<TFuels*>(Node(Alt, ridFuelDataCalc).SubData().Items(i).BaseData());
            f && f->GetDataName() == examples::dh::Gas) {
            // Reached only for the fuel named as the plant's gas; an item of another type gives a
            // null cast and is passed over.
            f->SetAdvanced(true);
            f->SetFuelInputType(fitMonthly);
            // January gets 2,100 and December 3,200; the year adds up to 12 × 2000 + 100 × 78 =
            // 31,800, the offered fuel expected in the PDF.
            for (int32_t m = 1; m <= 12; ++m) f->SetMonthlyFuelAmount(m, 2000 + 100 * m);
        }
    // Comes last, when the new items and the IDs they refer to are all in place.
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

class AssumptionsReportApp : public test::TStartedPlantTest {
protected:
    AssumptionsReportApp() : TStartedPlantTest(QStringLiteral("assumptions")) {}
};

TEST_F(AssumptionsReportApp, FromTheRibbonItsTableIsTheGoldenOneAndItsPdfShowsTheInputs)
{
    TKVMain& alt = StartWith(BuildAssumptionsProject);
    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtReportTechnical"));
    ASSERT_NE(button, nullptr);
    // A disabled QAction ignores trigger(), so without this check the failure would only surface
    // later, as a missing report.
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    TKVBaseReportForm* report = alt.ReportFormByID(12000);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->ClipBoardData(), nullptr);
    const TReportClipBoardData table = *report->ClipBoardData();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews.front()->windowTitle().startsWith(QStringLiteral("Catalogue of technical assumptions")));

    // The table from the report's first chapter on (the head lines carry the time of day).
    QByteArray copied;
    QList<QStringList> rows;
    bool in = false;
    // Once the chapter line is met the flag stays true, so that line and everything after it is
    // kept.
    for (const QString& l : table.Lines()) {
        in = in || l.startsWith(QStringLiteral("1 Project Description"));
        if (!in) continue;
        // Lines end in CR LF and the golden file is read without text translation, so it must hold
        // the same line ends byte for byte.
        copied += l.toUtf8() + "\r\n";
        // Empty cells are kept by the split, so a column keeps its index in the weather check
        // below.
        rows << l.split(table.delim);
    }
    QFile golden(test::DataFile(QStringLiteral("reports/technical_assumptions.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The streamed part is evaluated only on a mismatch, so KeepReportTable is not called when the
    // tables agree.
    EXPECT_EQ(copied, golden.readAll()) << test::KeepReportTable(QStringLiteral("technical_assumptions.txt"), copied);

    // The outdoor temperature's January average and extremes are those of its 744 hours.
    const examples::TPlantYear year = examples::PlantYear(examples::dh::Year);
    // The start values lie beyond any temperature, so the first hour replaces both lo and hi.
    double sum = 0, lo = 1e9, hi = -1e9;
    // January has 31 × 24 = 744 hours, and they are the first entries of the year's series.
    for (int h = 0; h < 744; ++h) {
        sum += year.Outdoor[size_t(h)];
        lo = std::min(lo, year.Outdoor[size_t(h)]);
        hi = std::max(hi, year.Outdoor[size_t(h)]);
    }
    const QString january = QStringLiteral("January, %1").arg(examples::dh::Year);
    qsizetype at = -1;
    // Stops at the first row with the label; at stays -1 if there is none, which the assertion
    // below catches before rows is indexed.
    for (qsizetype i = 0; i < rows.size() && at < 0; ++i)
        if (rows[i].value(0) == january) at = i;
    ASSERT_GE(at, 0);
    EXPECT_NEAR(rows[at].value(1).remove(',').toDouble(), sum / 744, 0.002);
    // Rounding to three decimals shifts a value by at most 0.0005, which this tolerance just
    // covers.
    EXPECT_NEAR(rows[at].value(2).remove(',').toDouble(), lo, 0.0006);
    EXPECT_NEAR(rows[at].value(3).remove(',').toDouble(), hi, 0.0006);

    // The PDF from the preview, read back by poppler; its first page rendered.
    const QString pdf = FDir + QStringLiteral("/assumptions.pdf");
    // Set up before the trigger, because a modal dialog holds up trigger() until it is closed:
    // first the file name is answered, then Ok is clicked in the dialog that follows.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // "2.50%" does not contain "2.5%", so the index value has to appear in both spellings.
    for (const QString& expected :
         {QStringLiteral("2 External Conditions"), january, QStringLiteral("All Period"), QStringLiteral("Midsummer"),
          QStringLiteral("Annual increase"), QStringLiteral("2.50%"), QStringLiteral("2.5%"),
          QStringLiteral("Heat line:"), QStringLiteral("Capacity: 4 MW (4.000 MW)"), QStringLiteral("Loss: 50 kW"),
          QStringLiteral("3 Transmissions"), QStringLiteral("4 Resources"), QStringLiteral("Offered fuel: 31,800.00 MWh"),
          QStringLiteral("December")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The dates beside their label, not printed over it.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Planning period: +\\d\\d/\\d{4} - \\d\\d/\\d{4}"))))
        << text.toStdString();
    // Only page 2 is rendered, and pdftoppm adds the page number and extension to this name.
    const QString png = FDir + QStringLiteral("/assumptions");
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                               QStringLiteral("2"), pdf, png});
    // With the variable unset or empty nothing is copied; the picture has no influence on the
    // test's result.
    const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR");
    if (!keep.isEmpty()) QFile::copy(png + QStringLiteral("-2.png"), keep + QStringLiteral("/assumptions-2.png"));
}

}  // namespace
}  // namespace kx
