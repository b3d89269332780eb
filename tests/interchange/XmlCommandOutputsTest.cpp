// The output section of command files: the names and fields it is read into, which
// alternatives it makes the job calculate, and the files it writes in the started
// program on the calculated district-heating plant, read back by Python's csv module,
// pdftotext and QImage.
#include "diagram/GraphicalController.h"
#include "document/KVBaseData.h"
#include "examples/DistrictHeatingPlant.h"
#include "interchange/XmlCommandOutputs.h"
#include "tests/interchange/StartedMainWindow.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Outputs is pasted into the section as raw XML, so callers write special characters as references
// themselves, a tab for example as &#9;. An empty string gives a job with an empty output section.
QString CommandFile(const QString& Outputs)
{
    return QStringLiteral("<Job><Head><KalorimaxDataFile>p.kxpx</KalorimaxDataFile></Head><InputDataElements/>"
                          "<OutputDataElements>%1</OutputDataElements></Job>")
        .arg(Outputs);
}

QString Output(const QString& Elements) { return QStringLiteral("<Output>") + Elements + QStringLiteral("</Output>"); }

// Returns nothing because ASSERT_TRUE needs a void function. A failed open leaves only this
// helper; the calling test goes on. The QFile closes when it goes out of scope, so the text is on
// disk before the caller hands the path to the code under test.
void WriteCommandText(const QString& File, const QString& Text)
{
    QFile f(File);
    // Truncate matters where one test writes job.xml several times: a shorter job must not keep
    // the tail of a longer one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text.toUtf8());
}

// Gives back standard output alone; standard error goes into the failure message. It has a return
// value, so it uses EXPECT, and after a failure the caller still gets whatever was printed,
// possibly nothing.
QByteArray RunTool(const QString& Program, const QStringList& Args)
{
    QProcess p;
    p.start(Program, Args);
    // False both when the program cannot be started and when the time limit runs out.
    EXPECT_TRUE(p.waitForFinished(test::WaitLimitMs)) << Program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << Program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(XmlCommandOutputs, ReportNamesGiveTheirIdsAndKinds)
{
    struct TCase {
        const char* Name;
        int32_t ID;
    };
    // Case and surrounding blanks do not count, but the whole name must match: a trailing X or an
    // empty name gives -1. Since 0 is a real ID, "not found" has to be tested as -1, not as zero.
    for (const TCase& c : {TCase{"ToolsCopyEnergyConversion", 0}, TCase{"  energyconversionMONTHLY ", 300},
                           TCase{"ProductionGraphic", 100}, TCase{"CompareCashFlow", 22000},
                           TCase{"CompareKeyFiguresIRR", 10222030}, TCase{"CalculationLog", 20500},
                           TCase{"EnergyConversionMonthlyX", -1}, TCase{"", -1}})
        EXPECT_EQ(ReportNameToBaseID(QLatin1String(c.Name)), c.ID) << c.Name;
    EXPECT_EQ(XmlOutputKindOfID(100), TXmlOutputKind::Picture);
    EXPECT_EQ(XmlOutputKindOfID(10222020), TXmlOutputKind::Picture);
    EXPECT_EQ(XmlOutputKindOfID(176), TXmlOutputKind::DataExport);
    EXPECT_EQ(XmlOutputKindOfID(300), TXmlOutputKind::Report);
}

TEST(XmlCommandOutputs, FieldsAreReadAsTheSectionGivesThem)
{
    const QString folder = test::NewTempFolder("xmlread");
    // The first output names its report in ReportBaseID, the second gives a number in ReportID;
    // both end up in RepBaseID. The folder passed last is the base for relative file names.
    const TOutputDataElements o = ReadOutputDataElementsFromText(
        CommandFile(Output("<AltName>Alt 2</AltName><ReportBaseID>EnergyConversionMonthly</ReportBaseID>"
                           "<ReportFileName>m.csv</ReportFileName><ReportFileType>CSV</ReportFileType>"
                           "<ReportDelimiter>&#9;</ReportDelimiter><ReportYear>2</ReportYear>"
                           "<ReportDecimalSeparator>,</ReportDecimalSeparator>") +
                    Output("<ReportID>0</ReportID><ReportFileName>/abs/h.csv</ReportFileName>"
                           "<ReportResolution>QuarterHour</ReportResolution><ReportDataUnit>power</ReportDataUnit>"
                           "<ReportStartDate>2025-03-03T06:00:00</ReportStartDate>")),
        folder);
    ASSERT_TRUE(o.Ok) << o.Error.toStdString();
    // Has to stop the test on a mismatch, since both records are indexed below.
    ASSERT_EQ(o.Records.size(), 2u);
    const TRepDefRec& m = o.Records[0];
    EXPECT_EQ(m.RepBaseID, 300);
    EXPECT_EQ(m.RepAltName, "Alt 2");
    EXPECT_EQ(m.RepFileName, QDir(folder).absoluteFilePath("m.csv"));
    // The type is stored in lower case: "CSV" in the job becomes "csv".
    EXPECT_EQ(m.RepFileType, "csv");
    // A tab is itself white space, so a reader that trimmed this field would lose the delimiter.
    EXPECT_EQ(m.RepDelim, QChar('\t'));
    // The job counts years from 1 and the record from 0, so 2 is stored as 1.
    EXPECT_EQ(m.RepYearNdx, 1);
    EXPECT_EQ(m.RepDecimalSeparator, QChar(','));
    EXPECT_EQ(m.Position, 1);
    const TRepDefRec& h = o.Records[1];
    EXPECT_EQ(h.RepBaseID, 0);
    EXPECT_EQ(h.RepFileName, "/abs/h.csv");
    EXPECT_EQ(h.RepResolution, rQuarter);
    EXPECT_EQ(h.RepDataUnit, dPower);
    // Dates are days with a fraction: 06:00 is 6/24, hence 0.25 added to the date.
    EXPECT_DOUBLE_EQ(h.RepStart, EncodeDate(2025, 3, 3) + 0.25);
    EXPECT_FALSE(o.NeedsAllAlternatives);
}

TEST(XmlCommandOutputs, AnUnknownNameStopsTheSectionWithItsNameAndPosition)
{
    const QString folder = test::NewTempFolder("xmlunknown");
    const QString file = folder + "/job.xml";
    WriteCommandText(file, CommandFile(Output("<ReportBaseID>EnergyConversionAnnual</ReportBaseID>"
                                       "<ReportFileName>a.csv</ReportFileName>") +
                                Output("<ReportBaseID>EnergyConversionYearly</ReportBaseID>"
                                       "<ReportFileName>b.csv</ReportFileName>")));
    // The first output is valid and the second is not, so the message must point at number 2,
    // counted from 1.
    const QString error = CheckOutputDataElements(file);
    EXPECT_TRUE(error.contains("BASEID reportName not found: EnergyConversionYearly")) << error.toStdString();
    EXPECT_TRUE(error.contains("output 2")) << error.toStdString();
    // Nothing at all is written, not even the outputs before it.
    QStringList log;
    // The result is the number of files written. Of the three callbacks only the log is given; the
    // other two stay empty.
    EXPECT_EQ(GenerateOutputFilesXMLMod(file, {[&](const QString& T, TXmlOutputEvent) { log << T; }, {}, {}}), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.csv"));
    EXPECT_EQ(log.size(), 1);
    // value(0) gives an empty string for an empty list, so a missing log entry fails the check
    // instead of reading out of range.
    EXPECT_TRUE(log.value(0).contains("EnergyConversionYearly"));
}

// --- the started program ------------------------------------------------------------------

class XmlCommandOutputsInProgram : public test::TStartedMainWindow {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: alternative 0 is dereferenced right after it.
        TStartedMainWindow::SetUp();
        TKVMain& alt = *KVMainList().Items(0);
        // Fills the alternative that is already there. Nothing is calculated here; tests that need
        // results call Calculate.
        examples::BuildDistrictHeatingPlant(alt, examples::TDistrictHeatingOptions{});
        // The two units drawn on the site, as their windows leave them.
        QList<TKVBaseData*> items;
        alt.GetBDList(items, false);
        // The list may hold null entries, so the pointer is tested before its name is read.
        for (TKVBaseData* d : items)
            if (d && (d->GetDataName() == examples::dh::Boiler || d->GetDataName() == examples::dh::Chp))
                KVMainHooks().ValidateNodeGraphicalComponents(alt.GetSubData(d));
        // Arranged only after the two units have their graphical components. Without a controller
        // the step is skipped.
        if (TGraphicalController* gc = GetGraphicalController(&alt)) gc->AutoArrangeAllForms();
        SetCurrentKVMain(&alt);
    }
    // Makes Alt the current alternative and leaves it so. A failed calculation is reported with
    // the alternative's error list, but the assertion returns only from this helper.
    void Calculate(TKVMain& Alt)
    {
        test::TNoModalGuard unattended;
        SetCurrentKVMain(&Alt);
        ASSERT_TRUE(Alt.CalculateQorn()) << Alt.ErrorList().join('\n').toStdString();
    }
    // Runs one job from FDir, so relative file names in it land there, and returns the number of
    // files written. An exception passes through to the test, with the entries logged until then
    // still in FLog.
    int32_t Generate(const QString& Outputs)
    {
        const QString file = FDir + "/job.xml";
        WriteCommandText(file, CommandFile(Outputs));
        // Cleared per job, so counts of matching entries refer to the latest call only.
        FLog.clear();
        test::TNoModalGuard unattended;
        return GenerateOutputFilesXMLMod(file, {[this](const QString& T, TXmlOutputEvent K) {
                                                    // The event's number goes in front of the text, as
                                                    // in "2:Alt 3 not found", so one pattern can check
                                                    // kind and wording together. The tests below expect
                                                    // 1 for a warning and 2 for an error.
                                                    FLog << QString::number(int(K)) + ":" + T;
                                                },
                                                {},
                                                {}});
    }
    // With -c the script's own arguments start at sys.argv[1]. Trimming removes the line end that
    // print adds, so results can be compared with plain strings.
    QString Python(const QString& Script, const QStringList& Args)
    {
        return QString::fromUtf8(RunTool(test::Python3(), QStringList{"-c", Script} + Args)).trimmed();
    }
    // Log of the latest Generate call, each entry as kind, colon and text.
    QStringList FLog;
};

TEST_F(XmlCommandOutputsInProgram, ReportsTablesPicturesAndExportsAreWritten)
{
    Calculate(*KVMainList().Items(0));
    const int32_t written = Generate(
        Output("<ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m.csv</ReportFileName>"
               "<ReportFileType>csv</ReportFileType><ReportDelimiter>&#9;</ReportDelimiter>") +
        Output("<ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m.txt</ReportFileName>"
               "<ReportFileType>txt</ReportFileType>") +
        Output("<ReportBaseID>EnergyConversionAnnual</ReportBaseID><ReportFileName>a.pdf</ReportFileName>"
               "<ReportFileType>pdf</ReportFileType>") +
        Output("<ReportBaseID>ProductionGraphic</ReportBaseID><ReportFileName>week.jpg</ReportFileName>"
               "<ReportFileType>jpg</ReportFileType><ReportStartDate>2025-03-03T00:00:00</ReportStartDate>"
               "<ReportEndDate>2025-03-10T00:00:00</ReportEndDate>") +
        Output("<ReportBaseID>ProductionGraphic</ReportBaseID><ReportFileName>week.pdf</ReportFileName>"
               "<ReportFileType>pdf</ReportFileType>") +
        Output("<ReportBaseID>ToolsCopyEnergyConversion</ReportBaseID><ReportFileName>hourly.csv</ReportFileName>"
               "<ReportResolution>Hour</ReportResolution><ReportDelimiter>;</ReportDelimiter>") +
        Output("<ReportBaseID>CashFlowGraphic</ReportBaseID><ReportFileName>cash.jpg</ReportFileName>"
               "<ReportFileType>jpg</ReportFileType>") +
        Output("<ReportBaseID>GraphicalLayout</ReportBaseID><ReportFileName>layout.bmp</ReportFileName>"
               "<ReportFileType>BMP</ReportFileType>") +
        Output("<ReportBaseID>424242</ReportBaseID><ReportFileName>tech.txt</ReportFileName>") +
        Output("<ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>m-bar.csv</ReportFileName>"
               "<ReportFileType>csv</ReportFileType><ReportDelimiter>|</ReportDelimiter>"));
    // Ten outputs are asked for and two give no file: number 5, the production graphic as "pdf",
    // and number 9, the unknown report 424242. That leaves 8.
    EXPECT_EQ(written, 8) << FLog.join('\n').toStdString();
    // The layout: the first site's diagram as a bitmap.
    QFile bmp(FDir + "/layout.bmp");
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // The signature is read directly because QImage recognises formats by content and would also
    // load another picture type under this name.
    EXPECT_TRUE(bmp.read(2) == "BM");
    EXPECT_GT(QImage(FDir + "/layout.bmp").width(), 100);
    // The cash-flow chart's picture; a report this program does not know is an error of
    // its own, and the others are written.
    EXPECT_EQ(QImage(FDir + "/cash.jpg").size(), QSize(1000, 800));
    EXPECT_FALSE(QFileInfo::exists(FDir + "/tech.txt"));
    EXPECT_EQ(FLog.filter(QRegularExpression("^2:Output 9: report 424242 is not available")).size(), 1)
        << FLog.join('\n').toStdString();

    // The monthly table: ";" between the columns of a "csv" with a tab delimiter, tabs in
    // the "txt"; the month columns of each row as Python's csv reads them.
    const char* widest = "import csv,sys\n"
                         "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=sys.argv[2]))\n"
                         "print(max(len(r) for r in rows), sum(1 for r in rows if len(r)>=13))";
    // The script prints two numbers: the cells in the widest row, and how many rows have at least
    // 13 cells, enough for a label and twelve months.
    const QString csvShape = Python(widest, {FDir + "/m.csv", ";"});
    const QString txtShape = Python(widest, {FDir + "/m.txt", "\t"});
    EXPECT_EQ(csvShape, txtShape);
    // A "csv" with a delimiter of its own has that one between its columns.
    EXPECT_EQ(Python(widest, {FDir + "/m-bar.csv", "|"}), txtShape);
    // Two empty results would also compare equal above, so the numbers themselves are checked: an
    // empty string converts to 0 and fails here.
    EXPECT_GE(csvShape.section(' ', 0, 0).toInt(), 13) << csvShape.toStdString();
    EXPECT_GE(csvShape.section(' ', 1, 1).toInt(), 3) << csvShape.toStdString();
    QFile csv(FDir + "/m.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_FALSE(csv.readAll().contains('\t'));

    // The annual report as a PDF.
    const QString text = QString::fromUtf8(RunTool("pdftotext", {"-layout", FDir + "/a.pdf", "-"}));
    EXPECT_TRUE(text.contains("Energy conversion")) << text.left(400).toStdString();

    // One week of the production graphic, 1000 by 800; as "pdf" nothing, with a warning.
    const QImage week(FDir + "/week.jpg");
    EXPECT_EQ(week.size(), QSize(1000, 800));
    // Keeps a copy of the picture for viewing when the variable names a folder; the checks do not
    // depend on it.
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        week.save(keep + "/production_week.png");
    }
    EXPECT_FALSE(QFileInfo::exists(FDir + "/week.pdf"));
    EXPECT_TRUE(FLog.filter(QRegularExpression("^1:Output 5: .*\"pdf\"")).size() == 1) << FLog.join('\n').toStdString();

    // The conversion export, hourly: 8760 intervals of one hour each, whose boiler heat
    // adds up to the example's 20,098.9 MWh.
    const QString hours = Python("import csv,sys\nfrom datetime import datetime as D\n"
                                 "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
                                 "data=[r for r in rows[7:] if len(r)>1 and r[0] and r[1]]\n"
                                 "p=lambda s:D.strptime(s,'%d %b %Y %H:%M:%S')\n"
                                 "print(len(data), len({(p(r[1])-p(r[0])).total_seconds() for r in data}),"
                                 " round(sum(float(r[2]) for r in data),1), rows[4][2], rows[6][2])",
                                 {FDir + "/hourly.csv"});
    // Opened only so that a failure can show the start of the export.
    QFile hourly(FDir + "/hourly.csv");
    ASSERT_TRUE(hourly.open(QIODevice::ReadOnly));
    // The "1" is the number of different interval lengths, not a length in hours. 8760 is 365
    // times 24, the sum is taken over the third column, and the last words come from that column's
    // cells in rows 5 and 7, above the data.
    EXPECT_EQ(hours, "8760 1 20098.9 Boiler Heat") << hourly.read(1500).toStdString();
}

TEST_F(XmlCommandOutputsInProgram, OutputsOfOneAlternativeCalculateOnlyIt)
{
    FForm->btCreateAlternativeClick();
    // Stops here if the second alternative is missing, because Items(1) is used next.
    ASSERT_EQ(KVMainList().Count(), 2);
    KVMainList().Items(1)->SetAltName("Alt 2");
    const QString file = FDir + "/job.xml";
    struct TCase {
        const char* Outputs;
        bool Reference, Second;
    };
    // Without AltName the output belongs to alternative 0, and "alt 2" finds "Alt 2" regardless of
    // case. A comparison needs both alternatives only when ReportBaseID gives it by name; as the
    // number 22000, or by name in ReportID, it needs just the one named.
    for (const TCase& c : {
             TCase{"<Output><AltName>alt 2</AltName><ReportBaseID>EnergyConversionAnnual</ReportBaseID></Output>", false,
                   true},
             TCase{"<Output><ReportBaseID>EnergyConversionAnnual</ReportBaseID></Output>", true, false},
             TCase{"<Output><AltName>Referenz</AltName><ReportBaseID>300</ReportBaseID></Output>", true, false},
             TCase{"<Output><AltName>Alt 2</AltName><ReportBaseID>CompareCashFlow</ReportBaseID></Output>", true, true},
             TCase{"<Output><AltName>Alt 2</AltName><ReportBaseID>22000</ReportBaseID></Output>", false, true},
             TCase{"<Output><AltName>Alt 2</AltName><ReportID>CompareCashFlow</ReportID></Output>", false, true},
         }) {
        WriteCommandText(file, CommandFile(QLatin1String(c.Outputs)));
        EXPECT_EQ(AlternativeNeedsCalculation(file, 0), c.Reference) << c.Outputs;
        EXPECT_EQ(AlternativeNeedsCalculation(file, 1), c.Second) << c.Outputs;
    }
    // The output of "Alt 2" is written from that alternative's results.
    Calculate(*KVMainList().Items(1));
    EXPECT_EQ(Generate(Output("<AltName>Alt 2</AltName><ReportBaseID>EnergyConversionAnnual</ReportBaseID>"
                              "<ReportFileName>alt2.txt</ReportFileName>")),
              1)
        << FLog.join('\n').toStdString();
    QFile f(FDir + "/alt2.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Alt 2"));
    // An alternative nobody has ends the job.
    EXPECT_THROW(Generate(Output("<AltName>Alt 3</AltName><ReportBaseID>300</ReportBaseID>"
                                 "<ReportFileName>x.txt</ReportFileName>")),
                 Exception);
    // The error is logged before the exception leaves, so it can still be read here. On a string
    // list, contains compares whole entries.
    EXPECT_TRUE(FLog.contains("2:Alt 3 not found")) << FLog.join('\n').toStdString();
}

TEST_F(XmlCommandOutputsInProgram, AFileThatCannotBeWrittenEndsTheJobAndLeavesNoPiece)
{
    Calculate(*KVMainList().Items(0));
    // The target is a folder: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(FDir + "/taken.pdf"));
    // Unlike an unknown report, which is logged while the other outputs go on, a failed save
    // throws.
    EXPECT_THROW(Generate(Output("<ReportBaseID>EnergyConversionAnnual</ReportBaseID>"
                                 "<ReportFileName>taken.pdf</ReportFileName><ReportFileType>pdf</ReportFileType>")),
                 Exception);
    EXPECT_TRUE(QFileInfo(FDir + "/taken.pdf").isDir());
    EXPECT_TRUE(FLog.filter("2:Not able to save file").size() == 1) << FLog.join('\n').toStdString();
    // No leftover beside it, and the program's flags are as before.
    EXPECT_EQ(QDir(FDir).entryList({"*.pdf*"}, QDir::Files).size(), 0);
    // Both flags must be reset on the exception path too, or later work in the same process would
    // still run as if inside a command job.
    EXPECT_FALSE(Settings()->XMLModReport);
    EXPECT_FALSE(KXAppContext().XMLModCMD());
}

}  // namespace
}  // namespace kx
