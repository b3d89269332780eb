// What leaves "Production, graphic" on a calculated two-site plant: the copy menu of
// visible and hidden graphs, a graph copied as SVG (read by xmllint), the CSV dump of
// the shown days (read by Python's csv module), the key figures of the operation-income
// line and the printed page (read back by pdftotext).
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/RatioType.h"
#include "examples/TwoSitePlant.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/NumFormat.h"
#include "reports/ui/AXPreviewForm.h"
#include "results/ui/TimeSeriesResult.h"
#include "tests/app/ReportSaving.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <cmath>

namespace kx {
namespace {

using namespace kx::examples;

class ResultChartOutput : public test::StartedChartWindows {
protected:
    // The plant is built after the base set-up, which has to succeed first because Alt is used
    // here.
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        BuildTwoSitePlant(*Alt, TTwoSiteOptions{});
    }
    TTimeSeriesResultForm* Open()
    {
        QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        // ASSERT macros cannot be used in a function that returns a value, so a missing button is
        // reported with EXPECT and then left by hand with null.
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        button->trigger();
        return dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
    }
    // The ratio is added as shown on the production graphics. The reference returned lets a caller
    // change that in the same statement, as the "Hidden" ratio does.
    static TRatioType& AddRatio(const QString& Name, const QString& Formula, TShowtype ShownAs, const QString& Unit)
    {
        TRatioType& r = GetEconomyDataCalc()->GetEconomyBase()->Ratios().Add();
        r.SetName(Name);
        r.SetFormula(Formula);
        r.SetShownAs(ShownAs);
        r.SetFormulaUnit(Unit);
        r.SetShowOnProdGraphics(true);
        return r;
    }
};

QString Num(const QString& Digits)
{
    // "12,345.6" in the program's separators.
    QString s = Digits;
    // The comma is parked on a control character first; otherwise a decimal comma written by the
    // next step would be taken for a thousands mark. With a decimal comma and a thousands dot,
    // "12,345.6" becomes "12.345,6".
    s.replace(QLatin1Char(','), QChar(0x1));
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    s.replace(QChar(0x1), FormatSettings().ThousandSeparator);
    return s;
}

// A percentage is multiplied by 100, shown with one decimal and followed by a percent sign,
// whatever unit is passed. A number keeps one decimal up to a magnitude of 100 and has none above
// it, so -150.4 gives -150 and 99.94 gives 99.9. NaN, infinity and -987654321 all give a bare
// "NA", without the leading tab or a unit.
TEST(KeyFigureValue, PercentagesNumbersAndRatiosThatCannotBeCalculated)
{
    struct TCase {
        TShowtype ShownAs;
        double Value;
        QString Want;
    } cases[] = {
        {TShowtype::Percentage, 0.1234, "\t" + Num("12.3") + " %"},
        {TShowtype::Percentage, -0.05, "\t" + Num("-5.0") + " %"},
        {TShowtype::Number, 12345.6, "\t" + Num("12,346") + " EUR"},
        {TShowtype::Number, -150.4, "\t" + Num("-150") + " EUR"},
        {TShowtype::Number, 99.94, "\t" + Num("99.9") + " EUR"},
        {TShowtype::Number, 100, "\t" + Num("100.0") + " EUR"},  // not above 100: one decimal
        {TShowtype::Number, -987654321, "NA"},
        {TShowtype::Percentage, std::nan(""), "NA"},
        {TShowtype::Number, INFINITY, "NA"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(KeyFigureValueText(c.ShownAs, c.Value, QStringLiteral("EUR")), c.Want) << c.Value;
}

TEST_F(ResultChartOutput, CopyMenuListsVisibleGraphsAndFoldsLongHiddenGroups)
{
    TTimeSeriesResultForm w;
    // A window of its own catalogue: two header groups of hidden graphs and one shown.
    w.GAr.clear();
    w.HeaderControl1->Clear();
    const int32_t a = w.HeaderControl1->Add(QStringLiteral("Group A"));
    const int32_t b = w.HeaderControl1->Add(QStringLiteral("Group B"));
    // The position in GAr is the graph's number, which the menu entries carry as their data. The
    // order of the calls below therefore matters: "shown" is 0, a1 to a20 are 1 to 20, and b1 to
    // b3 are 21 to 23.
    const auto add = [&](const QString& Name, int32_t Section) {
        TGraphArSpec e;
        e.NameForSelector = Name;
        e.HeaderSection = Section;
        w.GAr.push_back(e);
    };
    add(QStringLiteral("shown"), a);
    for (int i = 1; i <= 20; ++i) add(QStringLiteral("a%1").arg(i), a);
    for (int i = 1; i <= 3; ++i) add(QStringLiteral("b%1").arg(i), b);
    // ChartCount and the visibility row must match the replaced catalogue before the menu is
    // built, since both are indexed by graph number.
    w.ChartCount = int32_t(w.GAr.size());
    w.GraphIsVisible.assign(1, std::vector<bool>(w.GAr.size(), false));
    w.GraphIsVisible[0][0] = true;
    w.RebuildCopyMenu();

    const QList<QAction*> top = w.popupBarExport->actions();
    // The four entries are the command for the whole window, the separator, the one visible graph
    // and the sub-menu of hidden ones.
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0], w.bbtBitmapExportAll);
    EXPECT_TRUE(top[1]->isSeparator());
    EXPECT_EQ(top[1]->text(), QStringLiteral("Visible graphs"));
    EXPECT_EQ(top[2]->text(), QStringLiteral("shown"));
    EXPECT_EQ(top[2]->data().toInt(), 0);
    ASSERT_NE(top[3]->menu(), nullptr);
    EXPECT_EQ(top[3]->text(), QStringLiteral("Hidden graphs"));
    // The later group above the earlier; the short group newest first; the long group
    // folded into a sub-menu of its caption holding all twenty in order.
    const QList<QAction*> hidden = top[3]->menu()->actions();
    QStringList texts;
    // Separators get a leading bar, so the caption "Group A" can be told from the sub-menu of the
    // same name that follows it.
    for (QAction* x : hidden) texts << (x->isSeparator() ? "|" + x->text() : x->text());
    EXPECT_EQ(texts, (QStringList{"|Group B", "b3", "b2", "b1", "|Group A", "Group A"}));
    ASSERT_NE(hidden.back()->menu(), nullptr);
    QStringList nested;
    for (QAction* x : hidden.back()->menu()->actions()) nested << x->text();
    QStringList want;
    for (int i = 1; i <= 20; ++i) want << QStringLiteral("a%1").arg(i);
    EXPECT_EQ(nested, want);
    // The last nested entry still carries its catalogue number, 20, so folding has not renumbered
    // the graphs.
    EXPECT_EQ(hidden.back()->menu()->actions().back()->data().toInt(), 20);

    // Built again: the same menu, not a second copy.
    w.RebuildCopyMenu();
    EXPECT_EQ(w.popupBarExport->actions().size(), 4);
    EXPECT_EQ(w.popupBarExport->actions()[3]->menu()->actions().size(), 6);

    // With fifteen in a group they stay directly after its separator.
    for (int i = 16; i <= 20; ++i) w.GraphIsVisible[0][size_t(i)] = true;
    w.RebuildCopyMenu();
    const QList<QAction*> fifteen = w.popupBarExport->actions().back()->menu()->actions();
    // Group B takes four entries, its separator and three graphs; then come the separator of Group
    // A and its fifteen graphs. Index 4 is that separator, so index 5 is the newest hidden graph,
    // a15, and the last is a1.
    EXPECT_EQ(fifteen.size(), 4 + 1 + 15);
    EXPECT_EQ(fifteen[5]->text(), QStringLiteral("a15"));
    EXPECT_EQ(fifteen.back()->text(), QStringLiteral("a1"));
}

TEST_F(ResultChartOutput, AGraphGoesToTheClipboardAsSvgAndABadTagChangesNothing)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->ChartCount, 0);
    // Every graph of the catalogue is in the copy menu, shown or hidden.
    int32_t buttons = 0;
    // A std::function is used so that the lambda can call itself for sub-menus. Separators and the
    // whole-window command are not graphs and are left out of the count.
    std::function<void(QMenu*)> count = [&](QMenu* m) {
        for (QAction* a : m->actions())
            if (a->menu()) count(a->menu());
            else if (!a->isSeparator() && a != w->bbtBitmapExportAll) ++buttons;
    };
    count(w->popupBarExport);
    EXPECT_EQ(buttons, w->ChartCount);

    // A known text is put on the clipboard first. ChartCount is one past the last valid graph
    // number, so the call must leave that text in place.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w->CopyGraphToClipboardClick(w->ChartCount);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    w->CopyGraphToClipboardClick(0);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The clipboard offers the graph in two forms at once, as an image and as SVG data, so a
    // receiving program can take either.
    EXPECT_TRUE(mime->hasImage());
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    ASSERT_FALSE(svg.isEmpty());
    const QString file = FDir + "/graph.svg";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
    // The file is closed before the tool runs, so that buffered bytes are on disk when it is read.
    f.close();
    // Well-formed for an outside reader, with the graph's name as its title.
    const QString title = QString::fromUtf8(test::RunTool(
        QStringLiteral("xmllint"), {"--xpath", "string(//*[local-name()='title'])", file}));
    // The path in the query uses local-name() because SVG elements live in an XML namespace, where
    // a plain "title" would match nothing. The output ends in a line break, hence the trimming.
    EXPECT_EQ(title.trimmed(), w->GAr[0].NameForSelector);

    // The whole window as an image.
    w->bbtBitmapExportAll->trigger();
    EXPECT_FALSE(QGuiApplication::clipboard()->pixmap().isNull());
}

TEST_F(ResultChartOutput, CsvDumpWritesHourlyRowsOfTheShownDaysOnlyWithTheOperationModule)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    const QString file = FDir + "/dump.csv";
    // The path and the enabling flag are set while the operation module is off, so the module is
    // the one thing that holds the dump back in the first run.
    pid->SetCSVDumpPath(file);
    pid->SetCsvDumpEnabled(true);
    pid->SetOperationModuleSelected(false);
    w->CsvDump->trigger();
    EXPECT_FALSE(QFile::exists(file)) << "the dump is an operation-module command";

    pid->SetOperationModuleSelected(true);
    w->daysInWindowSpinEdit->setValue(2);
    w->ScrollBar1->setValue(10);
    QCoreApplication::processEvents();
    // Read from the chart after scrolling; the first row of the file must carry this time.
    const TDateTime first = w->GetChart(0)->BottomMin();
    // The user is told where the file went.
    QString told;
    // The handler is registered before the command is triggered, because the message box holds up
    // the trigger call until it is closed. The text is gathered while the box is open and checked
    // afterwards.
    test::DriveModal([&told](QWidget* Box) {
        for (QLabel* l : Box->findChildren<QLabel*>()) told += l->text();
        test::ClickButton(Box, QStringLiteral("OK"));
    });
    w->CsvDump->trigger();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file))) << told.toStdString();
    // Python reads the rows: every row after the heading has one date-time per hour.
    const QString script = QStringLiteral(
        "import csv,sys,datetime\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
        "data=[r for r in rows if len(r)>2 and r[0][:1].isdigit()]\n"
        "t=[datetime.datetime.strptime(r[0],'%d %b %Y %H:%M:%S') for r in data]\n"
        "print(len(data)); print(t[0].isoformat()); print(len(set(len(r) for r in data)));\n"
        "print(all((b-a).total_seconds()==3600 for a,b in zip(t,t[1:])))\n");
    // The script reads semicolon-separated fields in code page 1252 and keeps rows with more than
    // two fields that start with a digit, which drops the headings. It prints four lines: the row
    // count, the first time, the number of different row lengths, and whether neighbouring rows
    // are 3600 seconds apart.
    const QStringList out = QString::fromUtf8(test::RunTool(QStringLiteral("python3"), {"-c", script, file}))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 4) << out.join("\n").toStdString();
    // Two days of 24 hours give 48 rows.
    EXPECT_EQ(out[0], QStringLiteral("48"));
    // The pattern reproduces Python's isoformat: "nn" stands for minutes, since "mm" is the month,
    // and the T is quoted to be taken literally.
    EXPECT_EQ(out[1], FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), first));
    EXPECT_EQ(out[2], QStringLiteral("1")) << "every row has the same columns";
    EXPECT_EQ(out[3], QStringLiteral("True")) << "one row an hour";
    pid->SetOperationModuleSelected(false);
}

TEST_F(ResultChartOutput, TheExportButtonsOpenTheMainWindowsExportSetUp)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bbuExport1->toolTip(), QStringLiteral("Export energy conversion"));
    EXPECT_EQ(w->bbuExport2->toolTip(), QStringLiteral("Export economy"));
    // The energy conversion through the started program: its export set-up asks first.
    QString shown;
    // Set up before the trigger, as the export dialog blocks it. The handler notes the dialog's
    // class name and closes it, so no export is carried out.
    test::DriveModal([&](QWidget* m) {
        shown = QString::fromLatin1(m->metaObject()->className());
        m->close();
    });
    w->bbuExport1->trigger();
    EXPECT_EQ(shown, QStringLiteral("kx::TExportForm"));
    // Which report each button exports (the economy's monthly cash flow has no window in
    // this build yet, so its export ends before any set-up).
    const auto kept = ResultChartHooks().ExportReport;
    std::vector<int32_t> ids;
    ResultChartHooks().ExportReport = [&](int32_t Id) { ids.push_back(Id); };
    w->bbuExport1->trigger();
    w->bbuExport2->trigger();
    ResultChartHooks().ExportReport = kept;
    // The order follows the clicks: 300 for the energy conversion, then 10000 for the economy.
    EXPECT_EQ(ids, (std::vector<int32_t>{300, 10000}));
}

TEST_F(ResultChartOutput, OperationIncomeLineAndPrintedPageCarryTheKeyFigures)
{
    // The four ratios cover a percentage, a number above 100, a formula that breaks off after the
    // division sign, and one that is not to be shown. They are added before the window opens, so
    // its income line is built with them.
    AddRatio(QStringLiteral("Share"), QStringLiteral("0.25"), TShowtype::Percentage, QStringLiteral("%"));
    AddRatio(QStringLiteral("Big"), QStringLiteral("12345.6"), TShowtype::Number, QStringLiteral("EUR/a"));
    AddRatio(QStringLiteral("Broken"), QStringLiteral("1/"), TShowtype::Number, QStringLiteral("x"));
    AddRatio(QStringLiteral("Hidden"), QStringLiteral("1"), TShowtype::Number, QStringLiteral("x"))
        .SetShowOnProdGraphics(false);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetOperationModuleSelected(true);
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const QString label = w->laOperationIncome->text();
    // The label must start with the income calculated here again, written without decimals and
    // with thousands separators.
    EXPECT_TRUE(label.startsWith(QStringLiteral("Operation income: ") + Format("%.0n", {CalcOperationIncome(-1)})))
        << label.toStdString();
    EXPECT_TRUE(label.contains(QStringLiteral("    Share: \t") + Num("25.0") + " %")) << label.toStdString();
    EXPECT_TRUE(label.contains(QStringLiteral("    Big: \t") + Num("12,346") + " EUR/a")) << label.toStdString();
    // A formula that cannot be calculated still gets its entry, with "NA" directly after the name,
    // so the other figures stay in the line.
    EXPECT_TRUE(label.contains(QStringLiteral("    Broken: NA"))) << label.toStdString();
    EXPECT_FALSE(label.contains(QStringLiteral("Hidden")));
    EXPECT_FALSE(w->paOperationIncome->isHidden());

    // The time series shown beside what the window shows already: each visible graph
    // is on the page with its axis caption and legend.
    // (Three graphs to a page, so that each has room for its caption.)
    w->SetGraphVisible(0, true);
    QStringList graphs;
    for (int32_t i = 0; i < w->ChartCount; ++i)
        if (w->GraphShown(i)) {
            // The first three visible graphs are kept and noted by their axis caption; any further
            // ones are hidden before printing.
            if (graphs.size() < 3) graphs << w->GAr[size_t(i)].Name;
            else w->SetGraphVisible(i, false);
        }
    ASSERT_GE(graphs.size(), 2);
    // Earlier previews are closed so that the last one in the list is the one PrintReport opens.
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    w->PrintReport();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_FALSE(previews.empty());
    const QString pdf = FDir + "/graphic.pdf";
    // Two dialogs are expected in turn: the save dialog, answered with the file path, and then a
    // box closed with Ok. Both answers must be lined up before the save action starts.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* d) { test::ClickButton(d, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // When KX_TEST_ACTUAL_DIR is set, the page is kept there for looking at. The old copy is
    // removed first, since QFile::copy does not overwrite an existing file.
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + "/graphic.pdf");
        QFile::copy(pdf, keep + "/graphic.pdf");
    }
    // Checks the title, the income heading, both a good and a failed key figure, and the name of
    // graph 0. The whole text is printed on a failure, because the layout of the extracted page is
    // hard to guess.
    for (const QString& want :
         {w->PrintTitle(), QStringLiteral("Operation income in whole operation period:"), QStringLiteral("Share:"),
          QStringLiteral("Broken: NA"), w->GAr[0].NameForSelector})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    for (const QString& g : graphs) EXPECT_TRUE(text.contains(g)) << g.toStdString();
    const TDateTime start = IncMonth(TTimeSeriesForm::CalcStart(), 0);
    // The second year is that of the last day of the twelve months. A start on 1 July 2024 ends on
    // 30 June 2025 and gives "2024/2025", while a start on 1 January 2024 gives "2024/2024";
    // without the -1 it would name the following year.
    EXPECT_EQ(w->PrintTitle(), QStringLiteral("Production, graphic ") + FormatDateTime(QStringLiteral("yyyy"), start) +
                                   "/" + FormatDateTime(QStringLiteral("yyyy"), IncMonth(start, 12) - 1));
    pid->SetOperationModuleSelected(false);
}

}  // namespace
}  // namespace kx
