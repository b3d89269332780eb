// The readers of outside files, fed mutants of the seed corpus (tests/data/fuzz/) on the
// program's core start-up without windows, as a headless job reads them: project files
// (each stream with sound checksums, then the archive's own bytes), command files
// (head, outputs, the input applied to the open project), JSON files of series and of
// items, and text series files. Every mutant must end with a result or an error of the
// program's own (an Exception), never a crash, a foreign exception or a hang. The
// mutations come from a fixed seed, so a failure repeats; an input found crashing goes
// into the corpus.
#include "app/Startup.h"
#include "diagram/DiagramRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ZipEntryList.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXJson.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "interchange/DataJson.h"
#include "interchange/VersionConversion.h"
#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"
#include "interchange/XmlCommandFileSeries.h"
#include "interchange/XmlCommandOutputs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "timeseries/ExtCondWeather.h"
#include "tests/interchange/FuzzInputs.h"
#include "trading/TradingRegister.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>

#include <map>
#include <memory>

namespace kx {
namespace {

using namespace test;

class CoreReaderFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = NewTempFolder("corefuzz");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        SetCommandLine(QStringList{"prog"});
        FStartup = std::make_unique<TStartup>([](const QString&) {});
        // What a project may hold beside the lower folders' items: the trading set-up.
        FStartup->UpperCoreUnits = [](TUnitList& Units) {
            RegisterTradingUnits();
            Units.Add(QStringLiteral("Trading"), [] { FinalizeTradingUnits(); });
        };
        FStartup->InitUnits();
        RegisterDiagram(FStartup->UnitList());
        RegisterVersionConversion();
        FStartup->UnitList().Add(QStringLiteral("VersionConversion"), [] { UnregisterVersionConversion(); });
        ASSERT_EQ(FStartup->Run(), 0);
    }
    void TearDown() override
    {
        THeadlessDialogs::Clear();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FStartup.reset();
        KXAppContext().Reset();
        SetSettings(nullptr);
        TRegistryStore::SetDefaultFileName(QString());
    }
    static QString Seed() { return DataFile("fuzz/seed/DistrictHeating.kxpx"); }
    // A headless job's load of File: a result either way, in time.
    static bool Load(const QString& File, const std::string& What)
    {
        TUnattendedDialogsGuard unattended;
        QElapsedTimer took;
        took.start();
        bool loaded = false;
        // As a job finds the program before its load: one empty alternative.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        SetCurrentKVMain(&KVMainList().Add());
        try {
            loaded = KVMainList().Load(File, [](bool, int32_t) { return &KVMainList().Add(); }, nullptr, true);
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs) << What;
        return loaded;
    }
    // The seed's archive entries, every one as it is read.
    static std::vector<std::pair<QString, QByteArray>> SeedEntries()
    {
        std::vector<std::pair<QString, QByteArray>> entries;
        TZipFile zip;
        zip.Open(Seed(), zmRead);
        const QStringList names = zip.FileNames();
        for (int i = 0; i < names.size(); ++i) {
            QByteArray bytes;
            zip.Read(i, bytes);
            entries.emplace_back(names[i], bytes);
        }
        zip.Close();
        return entries;
    }
    // An archive whose entries are sound (their checksums made anew): its damage lies in
    // the bytes of the tree.
    static void WriteArchive(const QString& File, const std::vector<std::pair<QString, QByteArray>>& Entries)
    {
        QFile out(File);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TZipEntryList list;
        for (const auto& [name, bytes] : Entries) list.Add(bytes, name, zcStored);
        TZipFile zip;
        zip.Open(&out, zmWrite);
        list.WriteTo(zip);
        zip.Close();
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
};

TEST_F(CoreReaderFuzz, ProjectFilesLoadOrFailWithTheirReason)
{
    std::vector<std::pair<QString, QByteArray>> entries = SeedEntries();
    size_t tree = 0;
    while (tree < entries.size() && !entries[tree].first.startsWith("KVMains")) ++tree;
    ASSERT_LT(tree, entries.size());
    const QByteArray sound = entries[tree].second;
    const QString file = FDir + "/fuzzed.kxpx";
    ASSERT_TRUE(Load(Seed(), "the seed")) << "the seed is a sound project";
    // The corpus's inputs first, each as it is.
    const QStringList patches = FuzzCorpusFiles("project", "*.patch");
    for (const QString& patch : patches) {
        entries[tree].second = FuzzPatched(sound, patch);
        WriteArchive(file, entries);
        Load(file, patch.toStdString());
    }
    std::mt19937 rng(FuzzSeed());
    for (int i = 0; i < FuzzCount(90); ++i) {
        const QByteArray seed = i % 3 == 0 ? FuzzPatched(sound, patches[i % patches.size()]) : sound;
        entries[tree].second = FuzzMutate(seed, rng);
        WriteArchive(file, entries);
        Load(file, "tree mutant " + std::to_string(i));
    }
    // Each other stream of the archive (settings, meta information, site pictures) damaged
    // under its sound checksum.
    for (size_t e = 0; e < entries.size(); ++e) {
        if (e == tree) continue;
        const QByteArray bytes = entries[e].second;
        for (int i = 0; i < FuzzCount(20); ++i) {
            entries[e].second = FuzzMutate(bytes, rng);
            WriteArchive(file, entries);
            Load(file, entries[e].first.toStdString() + " mutant " + std::to_string(i));
        }
        entries[e].second = bytes;
    }
    // The archive's own bytes damaged (directory, headers, checksums).
    entries[tree].second = sound;
    WriteArchive(file, entries);
    const QByteArray archive = FuzzReadBytes(file);
    for (int i = 0; i < FuzzCount(30); ++i) {
        FuzzWriteBytes(file, FuzzMutate(archive, rng));
        Load(file, "archive mutant " + std::to_string(i));
    }
    // The sound project still loads afterwards.
    EXPECT_TRUE(Load(Seed(), "the seed again"));
}

TEST_F(CoreReaderFuzz, CommandFilesAreReadAndAppliedOrRefused)
{
    const QString project = FDir + "/plant.kxpx";
    ASSERT_TRUE(QFile::copy(Seed(), project));
    ASSERT_TRUE(Load(project, "the job's project"));
    FuzzWriteBytes(FDir + "/town.csv", FuzzReadBytes(DataFile("fuzz/series/town.csv")));
    const QString job = FDir + "/job.xml";
    std::mt19937 rng(FuzzSeed());
    int applied = 0;
    const QStringList seeds = FuzzCorpusFiles("command");
    for (int i = 0; i < FuzzCount(1000); ++i) {
        FuzzWriteBytes(job, FuzzMutate(FuzzReadBytes(seeds[i % seeds.size()]), rng));
        SCOPED_TRACE(i);
        QElapsedTimer took;
        took.start();
        TUnattendedDialogsGuard unattended;
        try {
            const QDomDocument doc = LoadCommandDocument(job);
            ReadCommandHead(doc, job);
            HasOutputDataElements(doc);
            CheckOutputDataElements(job, {{project, QStringLiteral("the job's project")}});
            ApplyConvertAndSaveXml(doc, job, [](const QString&, TEventType) {});
            ++applied;
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs);
    }
    EXPECT_GT(applied, 0) << "some mutants are still command files";
}

TEST_F(CoreReaderFuzz, JsonFilesMakeAnItemOrNone)
{
    // Items are made into the open project.
    ASSERT_TRUE(Load(Seed(), "the seed"));
    // The corpus's series files, and the JSON of one item of each kind the example holds,
    // as "Save as JSON" writes it.
    std::vector<std::pair<QString, QByteArray>> seeds;
    for (const QString& f : FuzzCorpusFiles("json")) seeds.emplace_back(QFileInfo(f).suffix(), FuzzReadBytes(f));
    QStringList kinds;
    for (int32_t i = 0; i < CurrentKVMain()->Root().Count(); ++i)
        ForEachNodePreOrder(CurrentKVMain()->Root().Items(i), [&](TKVSubData& Node) {
            TKVBaseData* item = Node.BaseData();
            if (!item || kinds.contains(item->ClassName())) return;
            QString text;
            const QString ext = SaveDataAsJsonText(*item, text);
            if (ext.isEmpty()) return;
            kinds << item->ClassName();
            seeds.emplace_back(ext, text.toUtf8());
        });
    EXPECT_GE(kinds.size(), 5) << kinds.join(", ").toStdString();
    // Warnings (a newer version, a key not found) would be boxes.
    const auto savedSink = JsonMessageSink();
    JsonMessageSink() = [](const QString&) {};
    struct TSinkBack {
        std::function<void(const QString&)> Saved;
        ~TSinkBack() { JsonMessageSink() = Saved; }
    } back{savedSink};
    TUnattendedDialogsGuard unattended;
    std::mt19937 rng(FuzzSeed());
    std::map<QString, int> made;
    for (int i = 0; i < FuzzCount(3000); ++i) {
        const auto& [ext, bytes] = seeds[size_t(i) % seeds.size()];
        const QByteArray text = FuzzMutate(bytes, rng);
        SCOPED_TRACE(i);
        try {
            TKxJsonValue::Parse(QString::fromUtf8(text));
        } catch (const Exception&) {
        }
        const QString file = FDir + "/fuzzed." + ext;
        FuzzWriteBytes(file, text);
        try {
            // What enters the project's tree is the project's; anything else the caller's.
            TPersistent* item = LoadDataFromJsonFile(file);
            auto* data = dynamic_cast<TKVBaseData*>(item);
            if (!data || !CurrentKVMain()->GetSubData(data)) delete item;
            if (item) ++made[ext];
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(made["kxwj"], 0) << "some mutants are still series files";
    EXPECT_GT(made["KXJSON"], 0) << "some mutants are still item files";
}

TEST_F(CoreReaderFuzz, TextSeriesFilesGivePointsOrAnError)
{
    TDemandData demand;
    TUnattendedDialogsGuard unattended;
    const QString file = FDir + "/series.csv";
    std::mt19937 rng(FuzzSeed());
    int read = 0;
    const QStringList seeds = FuzzCorpusFiles("series", "*.csv");
    for (int i = 0; i < FuzzCount(5000); ++i) {
        const QByteArray text = FuzzMutate(FuzzReadBytes(seeds[i % seeds.size()]), rng);
        SCOPED_TRACE(i);
        TSeriesPoints points;
        try {
            if (ReadTextSeriesPoints(QString::fromLatin1(text).split('\n'), QLatin1Char(';'), file, FormatSettings(),
                                     [](const QString&, TEventType) {}, points))
                ++read;
        } catch (const Exception&) {
        }
        FuzzWriteBytes(file, text);
        try {
            ReadDemandTimeCycleFile(demand, file, QLatin1Char(';'), [](const QString&, TEventType) {});
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(read, 0) << "some mutants are still series files";
}

// The series files a job reads into an item, in each of their formats: the item file
// (".kxw", as the window saves an item), the XML series file and the text series file,
// into the example's outdoor temperature (a time series) and its town's demand. A file
// that is not stored leaves the series as it was.
TEST_F(CoreReaderFuzz, SeriesFilesFillTheItemsSeriesOrLeaveIt)
{
    ASSERT_TRUE(Load(Seed(), "the seed"));
    TKVMain& alt = *CurrentKVMain();
    TExtCondWeather* outdoor = nullptr;
    TDemandData* town = nullptr;
    for (int32_t i = 0; i < alt.Root().Count(); ++i)
        ForEachNodePreOrder(alt.Root().Items(i), [&](TKVSubData& Node) {
            if (auto* w = dynamic_cast<TExtCondWeather*>(Node.BaseData()); w && w->GetDataName() == "Outdoor temperature")
                outdoor = w;
            if (auto* d = dynamic_cast<TDemandData*>(Node.BaseData()); d && d->GetDataName() == "Town") town = d;
        });
    ASSERT_TRUE(outdoor && town);
    const QString kxw = FDir + "/outdoor.kxw";
    alt.SaveData(alt.GetSubData(outdoor), kxw);
    enum TFormat { fmKxw, fmXml, fmText };
    std::vector<std::pair<TFormat, QByteArray>> seeds{{fmKxw, FuzzReadBytes(kxw)}};
    for (const QString& f : FuzzCorpusFiles("series", "*.xml")) seeds.emplace_back(fmXml, FuzzReadBytes(f));
    for (const QString& f : FuzzCorpusFiles("series", "*.csv")) seeds.emplace_back(fmText, FuzzReadBytes(f));
    // What a series holds: its points' count and a hash of their bits (a damaged item file
    // may hold a value that is no number, which compares unequal to itself).
    auto print = [](const TTimeValue& S) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int32_t i = 0; i < S.Count(); ++i) {
            const double point[2] = {S.At(i).Time, S.At(i).Value};
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(point), sizeof point));
        }
        return std::pair(S.Count(), hash.result());
    };
    TUnattendedDialogsGuard unattended;
    std::mt19937 rng(FuzzSeed());
    std::map<TFormat, int> stored;
    const TXmlJobReport report = [](const QString&, TEventType) {};
    for (int i = 0; i < FuzzCount(1500); ++i) {
        const auto& [format, bytes] = seeds[size_t(i) % seeds.size()];
        SCOPED_TRACE(i);
        const QString file = FDir + (format == fmKxw ? "/fuzzed.kxw" : format == fmXml ? "/fuzzed.xml" : "/fuzzed.csv");
        FuzzWriteBytes(file, FuzzMutate(bytes, rng));
        const bool intoTown = format == fmText && i % 2;
        TKVBaseData& item = intoTown ? static_cast<TKVBaseData&>(*town) : *outdoor;
        const TTimeValue& series = intoTown ? town->Demands() : outdoor->WeatherData();
        const auto before = print(series);
        bool ok = false;
        QElapsedTimer took;
        took.start();
        try {
            const int32_t baseId = intoTown ? 500 : 205;
            ok = format == fmKxw   ? ReadSingleItemTimeSeriesFile(item, baseId, file)
                 : format == fmXml ? ReadXmlTimeSeriesFile(item, baseId, file, report)
                                   : ReadTextTimeSeriesFile(item, baseId, file, QLatin1Char(';'), report);
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs);
        if (ok) {
            ++stored[format];
        } else {
            EXPECT_EQ(print(series), before) << "a file not stored changed the series";
        }
    }
    for (const TFormat f : {fmKxw, fmXml, fmText}) EXPECT_GT(stored[f], 0) << "some mutants of format " << int(f) << " are still series files";
}

}  // namespace
}  // namespace kx
