// The timing logs: the switch and its default in the settings, one JSON file per
// controller below "Timer Logging/<project>", checked with python3 -m json.tool and
// the sum of the times, weather entries with their series' facts, and the reference
// walk that must end on a cycle of function series.
#include "calcrun/RunTimingLoggers.h"
#include "document/ReferenceRegistry.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/SystemPython.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

namespace kx {
namespace {

// A function series whose references the test sets.
class TimingFnSeries : public TExtCondWeather {
public:
    explicit TimingFnSeries(const QString& Name)
    {
        SetDataName(Name);
        // The type marks this as a function series. A plain series like the one in
        // OneFilePerControllerBelowTheProjectFolder gets no ContainsModifiedChildren in its
        // entries.
        SetWeatherDataType(wdtTSFunctions);
    }
    // Hands out the list as the test set it, with no formula to parse, so a test can build
    // reference graphs of any shape, cycles included.
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override { return Refs; }
    // Raw pointers that are not owned: the series put in here must outlive the walk over them.
    QList<TKVBaseData*> Refs;
};

// A measured item without waiting: stops that add given times.
class TimingFixedItem : public TSerialTimedItem {
public:
    // Passes the time straight to AddEntry, so no clock is involved and the totals can be compared
    // with exact figures.
    void Add(double Ms) { AddEntry(Ms); }
};

// Gives each test a settings registry, timing logs that were finalized beforehand, and a check of
// the written files by a JSON reader other than Qt's. The switch and the timer holder are reached
// through free functions and outlive a test, so both SetUp and TearDown deal with them.
class TimingLogFixture : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        FinalizeTimingLogs();
    }
    void TearDown() override
    {
        FinalizeTimingLogs();
        SetTimingLogsEnabled(false);
        // The global pointer was taken from this fixture's Reg, so it is cleared before the
        // fixture goes away.
        SetQELVerReg(nullptr);
    }
    // python3 -m json.tool accepts the file, and each item's total is the sum of its
    // entries' times; prints "name:count:total" per item.
    static QString CheckWithPython(const QString& File)
    {
        QProcess Tool;
        Tool.start(test::Python3(), {"-m", "json.tool", File});
        EXPECT_TRUE(Tool.waitForFinished(test::WaitLimitMs));
        EXPECT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
        QProcess P;
        // The script compares the total with the sum exactly, without a tolerance. A failed assert
        // ends python with a non-zero exit code, which the check below reports together with the
        // error text.
        P.start(test::Python3(),
                {"-c",
                 "import json, sys\n"
                 "items = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                 "for i in items:\n"
                 "    times = [e['Time'] for e in i['UpdateEntries']]\n"
                 "    assert i['TotalLoadingTime'] == sum(times), i\n"
                 "    print('%s:%d:%g' % (i['DataName'], len(times), i['TotalLoadingTime']))\n",
                 File});
        EXPECT_TRUE(P.waitForFinished(test::WaitLimitMs));
        EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
        // Trimming drops the line end after the last item, so a caller that splits at '\n' gets
        // one element per item and no empty one at the end.
        return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
    }
};

TEST_F(TimingLogFixture, SwitchDefaultIsWrittenAndOffMeansNothing)
{
    EXPECT_FALSE(Raw("Experimental", "OutputTimingLogFiles"));
    RegisterTimingLogs();
    const auto Stored = Raw("Experimental", "OutputTimingLogFiles");
    ASSERT_TRUE(Stored);
    EXPECT_EQ(Stored->Number, 0);
    EXPECT_FALSE(TimingLogsEnabled());
    // The hook is installed although the switch is off; whether anything is recorded is decided
    // when it is called.
    EXPECT_TRUE(bool(ExtCondServices().TimingLog));

    ExtCondServices().TimingLog("ProjectLoadTime", "Full project load time", true);
    ExtCondServices().TimingLog("ProjectLoadTime", "Full project load time", false);
    EXPECT_EQ(GetTimerHolder().Items.count("ProjectLoadTime"), 0u);
    const QString Root = Folder + "/work";
    WriteEntryJSONs(Root, "/x/Plant.kxpx");
    // With the switch off not even the root folder is created.
    EXPECT_FALSE(QDir(Root).exists());

    // A stored value wins over the default: registering again reads the 1 and turns the switch on.
    PutRaw("Experimental", TRegValue::FromInteger("OutputTimingLogFiles", 1));
    RegisterTimingLogs();
    EXPECT_TRUE(TimingLogsEnabled());
}

TEST_F(TimingLogFixture, OneFilePerControllerBelowTheProjectFolder)
{
    SetTimingLogsEnabled(true);
    TExtCondWeather Series;
    Series.SetDataName("Outdoor temp");
    Series.SetModifiedInAlternative(true);
    // Three alternatives load one after the other; a series updates twice.
    TimingStartItemEntry("ProjectLoadTime", "Full project load time");
    // Starts and stops under one name add entries to one item: three rounds give a single item
    // with the count 3, while the timer of the full load keeps running around them.
    for (int Alt = 0; Alt < 3; ++Alt) {
        TimingStartItemEntry("ProjectLoadTime", "Version conversion and data loading");
        TimingStopItemEntry("ProjectLoadTime", "Version conversion and data loading");
    }
    for (int I = 0; I < 2; ++I) {
        TimingStartItemEntry("WeatherTimeseries", "Outdoor temp", &Series);
        TimingStopItemEntry("WeatherTimeseries", "Outdoor temp", &Series);
    }
    TimingStopItemEntry("ProjectLoadTime", "Never started");  // ignored
    TimingStopItemEntry("ProjectLoadTime", "Full project load time");

    const QString Root = Folder + "/work";
    // The folder is named after the project file without its path and extension:
    // "/projects/Plant.kxpx" gives "Plant".
    WriteEntryJSONs(Root, "/projects/Plant.kxpx");
    const QString Dir = Root + "/Timer Logging/Plant";
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files, QDir::Name),
              (QStringList{"Timings_ProjectLoadTime.JSON", "Timings_WeatherTimeseries.JSON"}));

    const QStringList Load = CheckWithPython(Dir + "/Timings_ProjectLoadTime.JSON").split('\n');
    // Two items, not three: the stop without a start left none behind.
    ASSERT_EQ(Load.size(), 2);
    EXPECT_TRUE(Load[0].startsWith("Full project load time:1:"));
    EXPECT_TRUE(Load[1].startsWith("Version conversion and data loading:3:"));
    EXPECT_TRUE(CheckWithPython(Dir + "/Timings_WeatherTimeseries.JSON").startsWith("Outdoor temp:2:"));

    QFile F(Dir + "/Timings_WeatherTimeseries.JSON");
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QJsonObject Item = QJsonDocument::fromJson(F.readAll()).array()[0].toObject();
    // QJsonObject returns its keys sorted, so this checks which members exist, not the order they
    // were written in. FuncFormular is there for a plain series too.
    EXPECT_EQ(Item.keys(), (QStringList{"DataName", "FuncFormular", "TotalLoadingTime", "UpdateEntries"}));
    const QJsonObject Entry = Item["UpdateEntries"].toArray()[0].toObject();
    EXPECT_EQ(Entry["ModifiedInAlternative"], true);
    EXPECT_FALSE(Entry.contains("ContainsModifiedChildren"));  // not a function series

    // The holder starts afresh: the next load writes an empty weather controller.
    EXPECT_EQ(GetTimerHolder().Items.size(), 1u);
    WriteEntryJSONs(Root, "/projects/Plant.kxpx");
    QFile Empty(Dir + "/Timings_WeatherTimeseries.JSON");
    ASSERT_TRUE(Empty.open(QIODevice::ReadOnly));
    // The second write goes to the same path, so the exact text also shows that the earlier
    // content is replaced, not appended to.
    EXPECT_EQ(Empty.readAll(), "[]\n");
}

TEST_F(TimingLogFixture, ItemObjectLayout)
{
    TimingFixedItem Item;
    Item.DataName = "Full \"project\" load time";
    Item.Add(5310);
    Item.Add(0.5);
    TTimingJsonWriter W;
    W.BeginArray();
    Item.addItemToWriter(W);
    W.EndArray();
    // Whole times have no decimals, quotes in the name are escaped, and the total is 5310 + 0.5 =
    // 5310.5. The writer's text has no line end after the closing bracket.
    EXPECT_EQ(W.Text(), "[\n"
                        "  {\n"
                        "    \"DataName\": \"Full \\\"project\\\" load time\",\n"
                        "    \"TotalLoadingTime\": 5310.5,\n"
                        "    \"UpdateEntries\": [\n"
                        "      {\"Time\":5310},\n"
                        "      {\"Time\":0.5}\n"
                        "    ]\n"
                        "  }\n"
                        "]");

    // Through a controller's file: json.tool reads it and the total is the sum.
    TTimedItemController Controller;
    auto Owned = std::make_unique<TimingFixedItem>();
    Owned->DataName = "Initial data loading";
    Owned->Add(120);
    Owned->Add(35.25);
    Owned->Add(7);
    // The key is copied from a name inside the heap object. Moving the pointer changes only the
    // owner, so the name can still be read whichever argument is used first.
    Controller.Items.emplace(Owned->DataName, std::move(Owned));
    const QString File = Folder + "/Timings_ProjectLoadTime.JSON";
    Controller.WriteEntryJSON(File);
    // 120 + 35.25 + 7 = 162.25 in three entries.
    EXPECT_EQ(CheckWithPython(File), "Initial data loading:3:162.25");
}

TEST_F(TimingLogFixture, UnwritableFolderRaisesAndStillDiscards)
{
    SetTimingLogsEnabled(true);
    TimingStartItemEntry("ProjectLoadTime", "Ribbon and UI loading");
    TimingStopItemEntry("ProjectLoadTime", "Ribbon and UI loading");
    const QString Blocker = Folder + "/file";
    QFile F(Blocker);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    // The root is an ordinary file here, so no "Timer Logging" folder can be made below it.
    EXPECT_THROW(WriteEntryJSONs(Blocker, "Plant.kxpx"), EInOutError);
    // The entries are gone although nothing was written, so a failed write does not carry its
    // times into the next one.
    EXPECT_EQ(GetTimerHolder().Items.count("ProjectLoadTime"), 0u);
}

TEST_F(TimingLogFixture, ModifiedChildWalkEndsOnCycles)
{
    TimingFnSeries A("A"), B("B"), C("C");
    TExtCondWeather Leaf;
    A.Refs = {&B};
    B.Refs = {&A, &C};  // A -> B -> A is a cycle
    C.Refs = {&Leaf};
    TReferenceRegistry Refs;
    Refs.AddReference(&A);
    Refs.AddReference(&B);
    Refs.AddReference(&C);
    // Nothing is modified yet, so the walk finds no early hit and has to get past the way back
    // from B to A before it can answer.
    EXPECT_FALSE(TimingSeriesContainsModifiedChildren(A, Refs));
    Leaf.SetModifiedInAlternative(true);
    // Leaf is three steps away (A -> B -> C -> Leaf), so indirect references count as well.
    EXPECT_TRUE(TimingSeriesContainsModifiedChildren(A, Refs));
    // The series itself does not count, only what it refers to.
    Leaf.SetModifiedInAlternative(false);
    C.SetModifiedInAlternative(true);
    // C refers only to Leaf, which is unmodified again, and no reference leads back to C.
    EXPECT_FALSE(TimingSeriesContainsModifiedChildren(C, Refs));
}

}  // namespace
}  // namespace kx
