/*
 * Exercises a table of delimited report lines, its clipboard and file output, and the event log
 * that stamps messages into such lines. The fixture routes dialogs to a headless recorder, so a
 * test reads back as text what a user would have seen. ReportEventMessage works on one shared log,
 * while AddLineStamped is also tried on local logs; both take the file name and logging type from
 * KXAppContext. Format settings, context, shared log and recorded dialogs outlive a single test,
 * so the fixture resets them before and after each one.
 */
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace kx {
namespace {

// A settings service and the headless dialog service, da-DK number and date
// conventions ("," decimal, "." thousands), and a fresh application context.
class ReportTableTest : public test::SettingsFixture {
protected:
    // The base set-up must run first, because Reg is handed on in the next step. The format
    // settings are saved before da-DK replaces them, so that TearDown can put the old ones back.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        FSavedFormat = FormatSettings();
        SetFormatSettings(TFormatSettings::DaDK());
        KXAppContext().Reset();
        KXEventMessagelog().Clear();
    }
    void TearDown() override
    {
        KXEventMessagelog().Clear();
        KXAppContext().Reset();
        SetFormatSettings(FSavedFormat);
        THeadlessDialogs::Clear();
        UnregisterQELDialogsImpl();
        SetQELVerReg(nullptr);
    }
    // Gives each recorded dialog as "Operation:text", in the order shown, for example
    // "ShowMessage:File path is empty". Requests pile up until THeadlessDialogs::Clear, so a test
    // clears them between its stages.
    static QStringList Messages()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests())
            out << r.Operation + ":" + r.Msg;
        return out;
    }
    // Reads raw bytes without text translation, so "\r\n" stays visible to the checks. A file that
    // can't be opened gives the same empty result as an empty file.
    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A folder path that cannot be created: it lies below a plain file.
    QString Unwritable()
    {
        // Opening for writing creates the plain file that blocks the folder. The returned path
        // keeps its final slash, since the expected messages quote it that way.
        QFile f(Folder + "/plain");
        f.open(QIODevice::WriteOnly);
        return Folder + "/plain/sub/";
    }
    TFormatSettings FSavedFormat;
};

TEST_F(ReportTableTest, CellsLinesAndClone)
{
    TReportClipBoardData t;
    t.delim = ';';
    // Each added cell is followed by the delimiter, so "a", 2.5 and one empty cell make "a;2,5;;".
    // Numbers take the decimal comma from the format settings.
    t.AddCell(QString("a"));
    t.AddCell(2.5);
    t.AddEmptyCells(1);
    t.CommitLine();
    t.AddCell(1e-5);
    // Shown with 15 significant digits: 1.23456789012345678 is rounded to 1,23456789012346,
    // followed by E17.
    t.AddCell(123456789012345678.0);
    t.CommitLine();
    t.AddTabsToCurrentLine(2);
    t.AddToCurrentLine("x");
    t.AddLine("whole");  // drops the cells not committed
    // Turns the tab into the delimiter and stores "x;y" as a line, but unlike CommitLine keeps it
    // as the current line too. The next cell therefore continues it to "x;yz;".
    t.CommitStrToCells("x\ty");
    t.AddCell(QString("z"));
    EXPECT_EQ(t.Lines(), (QStringList{"a;2,5;;", "1E-5;1,23456789012346E17;", "whole", "x;y"}));
    EXPECT_EQ(t.CurrentLine(), "x;yz;");

    // The copy includes the uncommitted line and the delimiter. It is independent: clearing t
    // below empties its lines but not its current line, and the copy keeps all four lines.
    std::unique_ptr<TReportClipBoardData> copy = t.Clone();
    EXPECT_EQ(copy->Lines(), t.Lines());
    EXPECT_EQ(copy->CurrentLine(), "x;yz;");
    EXPECT_EQ(copy->delim, QChar(';'));
    t.Clear();
    EXPECT_EQ(t.LinesCount(), 0);
    EXPECT_EQ(t.CurrentLine(), "x;yz;");
    EXPECT_EQ(copy->LinesCount(), 4);

    TReportClipBoardData indent;
    // Indentation is written as two spaces per tab, so two tabs give four spaces.
    indent.AddTabsToCurrentLine(2);
    EXPECT_EQ(indent.CurrentLine(), "    ");
}

TEST_F(ReportTableTest, ThousandSeparatorsLeaveOnlyGroupedNumbers)
{
    // Only a cell that is a grouped number loses its separators: dates,
    // decimals written with the separator character and texts stay.
    const std::pair<const char*, const char*> daDK[] = {
        {"1.234", "1234"},          {"-1.234.567,89", "-1234567,89"}, {"1.234,", "1234,"},
        {"+12.345", "+12345"},      {"1.5", "1.5"},                   {"01.05.2024", "01.05.2024"},
        {"12.34", "12.34"},         {"1.2345", "1.2345"},             {"1234", "1234"},
        {"2,5", "2,5"},             {"Total 1.234", "Total 1.234"},   {"1.234.56", "1.234.56"},
        {"", ""},                   {".234", ".234"}};
    // A group needs exactly three digits after each separator and a digit before the first. So
    // "1.234.56" stays because its last group has two digits, "1.2345" because it has four, and
    // ".234" because nothing precedes the separator.
    for (const auto& [in, out] : daDK)
        EXPECT_EQ(TReportClipBoardData::RemoveThousandSeparatorsFromCell(in), out) << in;

    // The separators are read from the current format settings at the time of the call. Now ","
    // groups, yet "1,5" stays because only one digit follows it.
    SetFormatSettings(TFormatSettings::EnUS());
    const std::pair<const char*, const char*> enUS[] = {
        {"1,234.5", "1234.5"}, {"1,5", "1,5"}, {"2.5", "2.5"}, {"12,345,678", "12345678"}, {"5/1/2024", "5/1/2024"}};
    for (const auto& [in, out] : enUS)
        EXPECT_EQ(TReportClipBoardData::RemoveThousandSeparatorsFromCell(in), out) << in;
}

TEST_F(ReportTableTest, ClipboardGetsTheLinesWithoutSeparators)
{
    TReportClipBoardData t;
    t.delim = '\t';
    t.AddCell(QString("1.234"));
    t.AddCell(QString("Total"));
    t.CommitLine();
    t.AddCell(QString("01.05.2024"));
    t.AddCell(QString("1.5"));
    t.CommitLine();
    t.AddLine("");
    // Copying strips the separators cell by cell in the stored lines themselves, then ends every
    // line with "\r\n", so the empty line becomes a lone line break.
    t.CopyToClipBoard();
    EXPECT_EQ(HeadlessClipboardText(), "1234\tTotal\t\r\n01.05.2024\t1.5\t\r\n\r\n");
    EXPECT_EQ(t.Lines()[0], "1234\tTotal\t");  // the lines stay changed

    QString hooked;
    SetClipboardTextHook([&](const QString& text) { hooked = text; });
    t.CopyToClipBoard();
    // The hook holds a reference to the local string, so it is removed before that string goes out
    // of scope.
    SetClipboardTextHook({});
    EXPECT_EQ(hooked, "1234\tTotal\t\r\n01.05.2024\t1.5\t\r\n\r\n");
}

TEST_F(ReportTableTest, TextFileAndItsProblems)
{
    TReportClipBoardData t;
    t.delim = ';';
    t.AddLine("a\tb\t1.234");
    t.AddLine("W\u00e4rme");
    const QString file = Folder + "/new/sub/report.csv";
    // Creates the missing folders, turns tabs into the delimiter before looking at the cells (so
    // 1.234 is found and becomes 1234), and writes UTF-8 without a byte order mark.
    t.CopytoTextFile(file);
    EXPECT_EQ(ReadFile(file), QByteArray("a;b;1234\r\nW\xc3\xa4rme\r\n"));
    EXPECT_TRUE(Messages().isEmpty());

    // A bare file name has no folder part and is refused, rather than written to the working
    // directory.
    t.CopytoTextFile("report.csv");
    EXPECT_FALSE(QFileInfo::exists("report.csv"));
    const QString bad = Unwritable();
    t.CopytoTextFile(bad + "report.csv");
    EXPECT_EQ(Messages(), (QStringList{"ShowMessage:File path is empty", "ShowMessage:File path is invalid: " + bad}));

    // A file that cannot be written (a folder of that name).
    THeadlessDialogs::Clear();
    QDir().mkpath(Folder + "/dir.csv");
    t.CopytoTextFile(Folder + "/dir.csv");
    EXPECT_EQ(Messages(), (QStringList{"ShowMessage:Not able to save file: " + Folder + "/dir.csv (It is a folder)"}));

    // Unattended, the facade refuses the box; nothing reaches the caller.
    THeadlessDialogs::Clear();
    Reg->AXWriteInteger("", "DialogsUI_Type", 1);
    EXPECT_NO_THROW(t.CopytoTextFile("report.csv"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ReportTableTest, EventTextsStayOnOneLineAndInOneField)
{
    // A "\r\n" or "\n\r" pair counts as one break and becomes one space, whereas "\n\n" is two
    // breaks and gives two. A text holding the delimiter or a quote is wrapped in quotes, with
    // inner quotes doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"a\n\rb", "a b"},           {"a\r\nb", "a b"},
        {"a\rb", "a b"},             {"a\nb", "a b"},
        {"a\n\nb", "a  b"},          {"a\r\n\r\nb", "a  b"},
        {"a\tb", "a b"},             {"plain", "plain"},
        {"x;y", "\"x;y\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TKXEventMessagelog::EventText(in), out) << in;
}

TEST_F(ReportTableTest, StampedLines)
{
    TKXEventMessagelog log;
    const TDateTime before = Now();
    log.AddLineStamped("Calculation done", etWarning);
    log.AddLineStamped("quiet", etInfoSilent);
    log.AddLineStamped("bad", etError);
    // A type without a word of its own leaves the middle field empty, and the line is still kept.
    log.AddLineStamped("odd", static_cast<TEventType>(7));
    const TDateTime after = Now();
    ASSERT_EQ(log.LinesCount(), 4);
    EXPECT_EQ(log.delim, QChar(';'));
    const QStringList f = log.Lines()[0].split(';');
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[1], "Warning");
    EXPECT_EQ(f[2], "Calculation done");
    // The global short date and long time format (da-DK: "dd-MM-yyyy HH:mm:ss").
    TDateTime stamp = 0;
    ASSERT_TRUE(TryStrToDateTime(f[0], stamp)) << f[0].toStdString();
    // Stamped between the two readings of the clock, to the second.
    constexpr double second = 1.0 / 86400, ms = second / 1000;
    // The text drops fractions of a second, so a stamp can read up to one second before the first
    // clock reading. It can't run ahead, so the upper bound allows only a millisecond for
    // rounding. A TDateTime counts days, hence 1/86400 for a second.
    EXPECT_GE(stamp, before - second - ms);
    EXPECT_LE(stamp, after + ms);
    EXPECT_TRUE(log.Lines()[1].endsWith(";Info;quiet"));
    EXPECT_TRUE(log.Lines()[2].endsWith(";Error;bad"));
    EXPECT_TRUE(log.Lines()[3].endsWith(";;odd"));
    EXPECT_TRUE(Messages().isEmpty());  // no logging type: kept in memory only
}

TEST_F(ReportTableTest, ReportEventMessageFollowsTheLoggingType)
{
    const QString file = Folder + "/logs/log_20240501120000_plant.csv";
    KXAppContext().SetLogFileName(file);
    TKXEventMessagelog& log = KXEventMessagelog();

    ReportEventMessage("silent", etInfoSilent);  // ltNologging: nothing at all
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(log.LinesCount(), 0);

    // Without a logging type the message goes to a box only: neither the log nor the file receives
    // it.
    ReportEventMessage("shown", etWarning);
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AType, mtWarning);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AButtons, (TMsgDlgButtons{mbOK}));
    EXPECT_EQ(log.LinesCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));

    THeadlessDialogs::Clear();
    KXAppContext().SetXMLLoggingType(ltLoggingAndOnScreenMessages);
    ReportEventMessage("both", etError);
    // The silent type suppresses the box but not the logging, so there are two lines and one
    // dialog.
    ReportEventMessage("both silent", etInfoSilent);
    EXPECT_EQ(Messages(), (QStringList{"MessageDlg:both"}));
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AType, mtError);
    EXPECT_EQ(log.LinesCount(), 2);

    THeadlessDialogs::Clear();
    KXAppContext().SetXMLLoggingType(ltOnlyLogging);
    ReportEventMessage("only logged", etInfo);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(log.LinesCount(), 3);
    // The file always holds every line of the run.
    const QList<QByteArray> lines = ReadFile(file).split('\n');
    // Three lines each ending in "\r\n" split at "\n" into four pieces, the last one empty. The
    // "\r" remains at the end of the others.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(";Error;both\r"));
    EXPECT_TRUE(lines[1].endsWith(";Info;both silent\r"));
    EXPECT_TRUE(lines[2].endsWith(";Info;only logged\r"));
}

TEST_F(ReportTableTest, UnwritableLogShowsNoBoxInAnUnattendedJob)
{
    const QString bad = Unwritable();
    KXAppContext().SetLogFileName(bad + "log.csv");
    TKXEventMessagelog log;

    KXAppContext().SetXMLLoggingType(ltOnlyLogging);
    // Each added line triggers a save. When that fails, the line stays in memory and the reason is
    // kept in LastSaveProblem.
    log.AddLineStamped("one", etInfo);
    log.AddLineStamped("two", etInfo);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(log.LastSaveProblem(), "File path is invalid: " + bad);
    EXPECT_EQ(log.LinesCount(), 2);

    // A job that shows its messages shows the problem too, unless no user
    // interface may be shown at all.
    KXAppContext().SetXMLLoggingType(ltLoggingAndOnScreenMessages);
    log.AddLineStamped("three", etInfo);
    EXPECT_EQ(Messages(), (QStringList{"ShowMessage:File path is invalid: " + bad}));
    THeadlessDialogs::Clear();
    Reg->AXWriteInteger("", "DialogsUI_Type", 1);
    EXPECT_NO_THROW(log.AddLineStamped("four", etInfo));
    EXPECT_TRUE(Messages().isEmpty());

    // A good file name again: the problem is gone and the file has every line.
    KXAppContext().SetLogFileName(Folder + "/ok.csv");
    log.AddLineStamped("five", etInfo);
    EXPECT_EQ(log.LastSaveProblem(), "");
    // Five lines, because the four added while saving failed were kept and are written along with
    // the new one.
    EXPECT_EQ(ReadFile(Folder + "/ok.csv").count('\n'), 5);
}

// The log file as an outside reader sees it: Python's csv module with ";".
TEST_F(ReportTableTest, LogFileIsReadableByPythonCsv)
{
    const QString file = Folder + "/log.csv";
    KXAppContext().SetLogFileName(file);
    KXAppContext().SetXMLLoggingType(ltOnlyLogging);
    const QStringList messages{"Calculation done",
                               "two\r\nlines and\n\rmore\rbreaks\n",
                               "price 1.234,5 EUR; 01.05.2024",
                               "a \"quoted\" word",
                               "\"starts quoted\"",
                               "W\u00e4rme\tund K\u00e4lte"};
    const TEventType types[] = {etInfo, etWarning, etError, etInfoSilent, etInfo, etWarning};
    for (int i = 0; i < messages.size(); ++i)
        ReportEventMessage(messages[i], types[i]);

    QProcess py;
    // Opening with newline='' passes the line ends unchanged to the csv module, which then splits
    // the rows itself. JSON carries the parsed fields back without a second round of delimiter
    // handling.
    py.start(test::Python3(), {"-c",
                         "import csv, json, sys\n"
                         "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                         "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                         file});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    const QStringList words{"Info", "Warning", "Error", "Info", "Info", "Warning"};
    // The texts return without their quoting but with breaks and tabs as spaces; the final "\n" of
    // the second message leaves a trailing space.
    const QStringList texts{"Calculation done",
                            "two lines and more breaks ",
                            "price 1.234,5 EUR; 01.05.2024",
                            "a \"quoted\" word",
                            "\"starts quoted\"",
                            "W\u00e4rme und K\u00e4lte"};
    // One row per message shows that no break inside a text split a row. It also keeps the indexes
    // into words and texts within range.
    ASSERT_EQ(rows.size(), messages.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        // Three fields even for the message containing ";", which its quotes hold together.
        ASSERT_EQ(row.size(), 3) << i;
        TDateTime stamp = 0;
        EXPECT_TRUE(TryStrToDateTime(row[0].toString(), stamp)) << row[0].toString().toStdString();
        EXPECT_EQ(row[1].toString(), words[i]);
        EXPECT_EQ(row[2].toString(), texts[i]);
    }
}

}  // namespace
}  // namespace kx
