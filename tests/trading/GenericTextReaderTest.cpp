#include "trading/providers/GenericTextReader.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include "tests/foundation/SettingsFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cmath>

namespace kx {
namespace {

struct Got {
    QString name;
    int ndx;
    TDateTime dt;
    double val;
};

void WriteFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Regional separators "-" and ":" for the compact rule.
// Settings of its own: a download reads its limits there.
class GenericTextReader : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        FPreviousReg = QELVerRegOrNil();
        SetQELVerReg(Reg.get());
        FSaved = FormatSettings();
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.DateSeparator = u'-';
        fs.TimeSeparator = u':';
        SetFormatSettings(fs);
        dir = test::NewTempFolder(QStringLiteral("gtr"));
        r.DataCB = [this](const QString& n, int k, TDateTime dt, double v) { got.push_back({n, k, dt, v}); };
    }
    void TearDown() override
    {
        SetFormatSettings(FSaved);
        SetQELVerReg(FPreviousReg);
    }
    void Read(TDateTime s, TDateTime e) { r.ReadData(s, e); }
    void File(const QString& name, const QString& text) { WriteFile(dir + u'/' + name, text); }

    TFormatSettings FSaved;
    TQELVerReg* FPreviousReg = nullptr;
    QString dir;
    TGenericTextReader r;
    std::vector<Got> got;
};

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

TEST_F(GenericTextReader, SeparatedFormatsDeliverTheWantedColumnUnderItsHeaderName)
{
    File("a.csv", "Time;A;B\n2024-03-05 14:30;1.5;2\n");
    r.Filename = dir + "/a.csv";
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.ColsToFetch() = {"b"};
    Read(At(2024, 3, 5), At(2024, 3, 6));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "B");
    EXPECT_EQ(got[0].ndx, 0);
    EXPECT_NEAR(got[0].dt, At(2024, 3, 5, 14, 30), 1e-9);
    EXPECT_EQ(got[0].val, 2);
    EXPECT_EQ(r.AvailCols, QStringList({"A", "B"}));
}

// One file, read over one day, with per-case settings: what is delivered from column B.
struct LineCase {
    const char* what;
    const char* body;  // after the header line Time;A;B
    std::function<void(TGenericTextReader&)> set;
    std::vector<std::pair<TDateTime, double>> want;
};

TEST_F(GenericTextReader, LinesTable)
{
    auto seps = [](TGenericTextReader& x) {
        x.DateSeparator = "-";
        x.TimeSeparator = ":";
    };
    const std::vector<LineCase> cases = {
        {"compact rule cuts 'yyyy-MM-dd hh:mm' after 10 and 5 characters: skipped", "2024-03-05 14:30;1;2\n",
         [](TGenericTextReader&) {}, {}},
        {"compact yyyyMMdd hhmm reads twelve digits", "202403051430;1;2\n",
         [](TGenericTextReader& x) {
             x.ShortDateFormat = "yyyyMMdd";
             x.ShortTimeFormat = "hhmm";
         },
         {{At(2024, 3, 5, 14, 30), 2}}},
        {"comment line and NAN and empty cells deliver nothing",
         "#2024-03-05 10:00;1;2\n2024-03-05 11:00;1;NAN\n2024-03-05 12:00;1;\n2024-03-05 13:00;1;x\n", seps, {}},
        {"period: end skipped, a second before end kept, a second before start kept",
         "2024-03-06 00:00;1;1\n2024-03-05 23:59:59;1;2\n2024-03-04 23:59:59;1;3\n2024-03-04 23:59:58;1;4\n",
         [](TGenericTextReader& x) {
             x.DateSeparator = "-";
             x.TimeSeparator = ":";
             x.ShortTimeFormat = "hh:mm:ss";
         },
         {{At(2024, 3, 5, 23, 59, 59), 2}, {At(2024, 3, 4, 23, 59, 59), 3}}},
        {"ReadAllData keeps lines outside the period", "2024-01-01 00:00;1;7\n",
         [seps](TGenericTextReader& x) {
             seps(x);
             x.ReadAllData = true;
         },
         {{At(2024, 1, 1), 7}}},
        {"time offset -1 moves 05:00 to 04:00 before the period test", "2024-03-06 00:30;1;5\n2024-03-05 05:00;1;6\n",
         [seps](TGenericTextReader& x) {
             seps(x);
             x.LocTimeOffset = -1;
         },
         {{At(2024, 3, 5, 23, 30), 5}, {At(2024, 3, 5, 4, 0), 6}}},
        {"separate date and time columns", "2024-03-05;08:15;9\n",
         [seps](TGenericTextReader& x) {
             seps(x);
             x.DateTimeInSeparateCols = true;
             x.ColWithTime = 1;
             x.ColWithFirstData = 2;  // header Time;A;B: only B is a value column
         },
         {{At(2024, 3, 5, 8, 15), 9}}},
        {"decimal comma and a quoted cell holding the separator", "2024-03-05 01:00;\"x;y\";\"3,25\"\n",
         [seps](TGenericTextReader& x) {
             seps(x);
             x.DecimalSeparator = u',';
         },
         {{At(2024, 3, 5, 1), 3.25}}},
        {"unparsable date-time skips the line, the next line is read", "yesterday;1;1\n2024-03-05 02:00;1;8\n", seps,
         {{At(2024, 3, 5, 2), 8}}},
        {"empty lines are no lines", "\n2024-03-05 02:00;1;8\n\n", seps, {{At(2024, 3, 5, 2), 8}}},
        {"a time with an offset or Z stands at its instant (no project: the grid is UTC)",
         "2024-03-05T14:30:00+01:00;1;5\n2024-03-05T16:00Z;1;6\n", seps,
         {{At(2024, 3, 5, 13, 30), 5}, {At(2024, 3, 5, 16), 6}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        File("l.csv", QStringLiteral("Time;A;B\n") + c.body);
        TGenericTextReader x;
        x.Filename = dir + "/l.csv";
        c.set(x);
        x.ColsToFetch() = {"B"};
        std::vector<std::pair<TDateTime, double>> seen;
        x.DataCB = [&](const QString&, int, TDateTime dt, double v) { seen.push_back({dt, v}); };
        x.ReadData(At(2024, 3, 5), At(2024, 3, 6));
        ASSERT_EQ(seen.size(), c.want.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_NEAR(seen[i].first, c.want[i].first, 1e-8) << i;
            EXPECT_EQ(seen[i].second, c.want[i].second) << i;
        }
    }
}

TEST_F(GenericTextReader, EmptyDateCellOrUnnamedValueCellEndsTheReadingWithAnError)
{
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.Filename = dir + "/e.csv";
    r.ColsToFetch() = {"A"};
    File("e.csv", "Time;A\n;1\n");
    EXPECT_THROW(Read(At(2024, 3, 5), At(2024, 3, 6)), EGenericTextReader);
    File("e.csv", "Time;A\n2024-03-05 01:00;1;2\n");
    EXPECT_THROW(Read(At(2024, 3, 5), At(2024, 3, 6)), EGenericTextReader);
    EXPECT_EQ(got.size(), 1u);  // the named cell before the extra one was delivered
}

TEST_F(GenericTextReader, WithoutHeaderTheColumnsAreNumberedFromTheFirstDataLine)
{
    File("n.csv", "2024-03-05 01:00;1;2;3\n2024-03-05 02:00;4;5;6\n");
    r.Filename = dir + "/n.csv";
    r.LineWithHeader = -1;
    r.LineWithFirstData = 0;
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.ColsToFetch() = {"2", "0"};
    Read(At(2024, 3, 5), At(2024, 3, 6));
    EXPECT_EQ(r.AvailCols, QStringList({"0", "1", "2"}));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].name, "0");
    EXPECT_EQ(got[0].ndx, 1);
    EXPECT_EQ(got[1].name, "2");
    EXPECT_EQ(got[1].ndx, 0);
    EXPECT_EQ(got[3].val, 6);
}

TEST_F(GenericTextReader, DatedNamesWildcardsAndTheHeaderOnlyCall)
{
    File("data_20240305_1.csv", "Time;A\n2024-03-05 01:00;1\n");
    File("data_20240305_2.csv", "Time;B\n2024-03-05 02:00;2\n");
    File("data_20240306_1.csv", "Time;A\n2024-03-06 03:00;3\n");
    r.Filename = dir + "/data_%date%_*.csv";
    r.FnDateFormat = "yyyymmdd";
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.ColsToFetch() = {"A", "B"};

    Read(At(2024, 3, 5), At(2024, 3, 6));  // one day: only the newest file of 5 March
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "B");

    got.clear();
    r.MoreFilesPerDay = true;
    Read(At(2024, 3, 5), At(2024, 3, 6, 6));  // 5 and 6 March, every file, in name order
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].val, 1);
    EXPECT_EQ(got[1].val, 2);
    EXPECT_EQ(got[2].val, 3);

    got.clear();
    r.MoreFilesPerDay = false;
    Read(0, 0);  // header only, of the greatest name
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(r.AvailCols, QStringList({"A"}));
    r.MoreFilesPerDay = true;
    Read(0, 0);
    EXPECT_EQ(r.AvailCols, QStringList({"A"}));  // the last of the three

    // Without a header line the same call reads every line, with no period filter.
    r.LineWithHeader = -1;
    r.LineWithFirstData = 0;
    r.ColsToFetch() = {"0"};
    r.MoreFilesPerDay = false;
    got.clear();
    File("data_20240306_1.csv", "2023-01-01 03:00;3\n2025-01-01 03:00;4\n");
    Read(0, 0);
    EXPECT_EQ(got.size(), 2u);

    // A day with no file, and a missing plain file, deliver nothing and raise nothing.
    got.clear();
    Read(At(2024, 4, 1), At(2024, 4, 2));
    r.Filename = dir + "/none.csv";
    Read(At(2024, 4, 1), At(2024, 4, 2));
    EXPECT_TRUE(got.empty());
}

TEST_F(GenericTextReader, FileNameGetsVariablesAndTheOffsetDay)
{
    File("p_20240304.csv", "Time;A\n2024-03-05 01:00;1\n");
    r.Filename = "%DIR%/p_%DATE%.csv";
    r.ModifyStrCb = [this](const QString& s) { return QString(s).replace("%DIR%", dir); };
    r.FnDateFormat = "yyyymmdd";
    r.FnDateOffset = -1;
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.ColsToFetch() = {"A"};
    Read(At(2024, 3, 5), At(2024, 3, 6));
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(GenericTextReader, CopyKeepsEverySetting)
{
    r.Filename = "x";
    r.Source = gtrsHttp;
    r.Seperator = u'\t';
    r.LineWithHeader = -1;
    r.DecimalSeparator = u',';
    r.AvailCols = {"A", "B"};
    TGenericTextReader c;
    c.Assign(r);
    EXPECT_EQ(c.Source, gtrsHttp);
    EXPECT_EQ(c.Seperator, u'\t');
    EXPECT_EQ(c.LineWithHeader, -1);
    EXPECT_EQ(c.DecimalSeparator, u',');
    EXPECT_EQ(c.AvailCols, r.AvailCols);
}

// The HTTP source against Python's own server: a found file is read from a copy that does
// not outlive the read; a 404 or a closed port raises the transfer's message, reads
// nothing and leaves no copy. The address takes the day as a file's name does.
TEST_F(GenericTextReader, HttpSourceReadsTheDownloadAndAFailureRaisesLeavingNoFile)
{
    File("web_20240305.csv", "Time;A\n2024-03-05 01:00;4.5\n");
    QProcess server;
    server.setWorkingDirectory(dir);
    server.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1"});
    ASSERT_TRUE(server.waitForStarted());
    QString banner;
    while (!banner.contains("port ") && server.waitForReadyRead(test::WaitLimitMs)) banner += server.readAllStandardOutput();
    const QString port = banner.section("port ", 1).section(' ', 0, 0);
    ASSERT_FALSE(port.isEmpty()) << banner.toStdString();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const auto copies = [] { return QDir(QDir::tempPath()).entryList({"kmarkt*"}, QDir::Files); };
    const QStringList before = copies();
    r.Source = gtrsHttp;
    r.DateSeparator = "-";
    r.TimeSeparator = ":";
    r.ColsToFetch() = {"A"};
    r.Filename = base + "web_%DATE%.csv";
    r.FnDateFormat = "yyyymmdd";
    Read(At(2024, 3, 5), At(2024, 3, 6));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].val, 4.5);
    EXPECT_EQ(copies(), before);

    for (const QString& address : {base + "missing_%DATE%.csv", QStringLiteral("http://127.0.0.1:1/web_%DATE%.csv")}) {
        SCOPED_TRACE(address.toStdString());
        got.clear();
        r.Filename = address;
        try {
            Read(At(2024, 3, 5), At(2024, 3, 6));
            ADD_FAILURE() << "a failed download read as a file";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(address.contains(":1/") ? "Failed to connect" : "404"))
                << e.Message().toStdString();
        }
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(copies(), before);
    }
    server.kill();
    server.waitForFinished();
}

}  // namespace
}  // namespace kx
