// The readers of outside files, fed mutants of the seed corpus (tests/data/fuzz/) on the
// program's core start-up without windows, as a headless job reads them: project files
// (each stream with sound checksums, then the archive's own bytes), command files
// (head, outputs, the input applied to the open project), JSON files of series and of
// items, and text series files. Every mutant must end with a result or an error of the
// program's own (an Exception), never a crash, a foreign exception or a hang. The
// mutations come from a fixed seed, so a failure repeats; an input found crashing goes
// into the corpus.
#include "foundation/KXJson.h"
#include "interchange/DataJson.h"
#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"
#include "interchange/XmlCommandFileSeries.h"
#include "interchange/XmlCommandOutputs.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "tests/interchange/ReadCensus.h"
#include "tests/interchange/fuzz/CoreReaders.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>

#include <map>
#include <memory>

namespace kx {
namespace {

using namespace test;

class CoreReaderFuzz : public TCoreReaderTest {};

TEST_F(CoreReaderFuzz, ProjectFilesLoadOrFailWithTheirReason)
{
    std::vector<std::pair<QString, QByteArray>> entries = SeedEntries();
    size_t tree = 0;
    while (tree < entries.size() && !entries[tree].first.startsWith("KVMains")) ++tree;
    ASSERT_LT(tree, entries.size());
    const QByteArray sound = entries[tree].second;
    const QString file = FDir + "/fuzzed.kxpx";
    ASSERT_TRUE(Load(Seed(), "the seed")) << "the seed is a sound project";
    // A mutant that loads without a word of keys passed over or values refused gives back
    // every node, point and item of the sound project.
    const QStringList census = CensusOfProject();
    auto loadWhole = [&](const std::string& What) {
        if (!Load(file, What) || LoadToldOfPassedOverData()) return;
        const QString loss = CensusLoss(census, CensusOfProject());
        EXPECT_TRUE(loss.isEmpty()) << What << " loads without a word but lost: " << loss.toStdString();
    };
    // The corpus's inputs first, each as it is.
    const QStringList patches = FuzzCorpusFiles("project", "*.patch");
    for (const QString& patch : patches) {
        entries[tree].second = FuzzPatched(sound, patch);
        WriteArchive(file, entries);
        loadWhole(patch.toStdString());
    }
    std::mt19937 rng(FuzzSeed());
    for (int i = 0; i < FuzzCount(90); ++i) {
        const QByteArray seed = i % 3 == 0 ? FuzzPatched(sound, patches[i % patches.size()]) : sound;
        entries[tree].second = FuzzMutate(seed, rng);
        WriteArchive(file, entries);
        loadWhole("tree mutant " + std::to_string(i));
    }
    // Each other stream of the archive (settings, meta information, site pictures) damaged
    // under its sound checksum.
    for (size_t e = 0; e < entries.size(); ++e) {
        if (e == tree) continue;
        const QByteArray bytes = entries[e].second;
        for (int i = 0; i < FuzzCount(20); ++i) {
            entries[e].second = FuzzMutate(bytes, rng);
            WriteArchive(file, entries);
            loadWhole(entries[e].first.toStdString() + " mutant " + std::to_string(i));
        }
        entries[e].second = bytes;
    }
    // The archive's own bytes damaged (directory, headers, checksums).
    entries[tree].second = sound;
    WriteArchive(file, entries);
    const QByteArray archive = FuzzReadBytes(file);
    for (int i = 0; i < FuzzCount(30); ++i) {
        FuzzWriteBytes(file, FuzzMutate(archive, rng));
        loadWhole("archive mutant " + std::to_string(i));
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
    // What a job makes of a file: its elements applied, and whether it told of anything.
    auto apply = [&](int& Applied, bool& Told) {
        const QDomDocument doc = LoadCommandDocument(job);
        ReadCommandHead(doc, job);
        HasOutputDataElements(doc);
        CheckOutputDataElements(job, {{project, QStringLiteral("the job's project")}});
        TXmlInputOutcome outcome;
        Told = false;
        ApplyConvertAndSaveXml(
            doc, job, [&Told](const QString&, TEventType Kind) { Told |= Kind == etError || Kind == etWarning; }, &outcome);
        Applied = outcome.Applied;
    };
    std::vector<int> soundApplied;
    for (const QString& seed : seeds) {
        FuzzWriteBytes(job, FuzzReadBytes(seed));
        TUnattendedDialogsGuard unattended;
        int n = 0;
        bool told = false;
        apply(n, told);
        EXPECT_FALSE(told) << seed.toStdString() << " is a sound command file";
        soundApplied.push_back(n);
    }
    for (int i = 0; i < FuzzCount(1000); ++i) {
        FuzzWriteBytes(job, FuzzMutate(FuzzReadBytes(seeds[i % seeds.size()]), rng));
        SCOPED_TRACE(i);
        QElapsedTimer took;
        took.start();
        TUnattendedDialogsGuard unattended;
        try {
            int n = 0;
            bool told = false;
            apply(n, told);
            ++applied;
            // Without a word, every element of the sound file is applied.
            if (!told) {
                EXPECT_GE(n, soundApplied[size_t(i) % seeds.size()]) << "elements applied without a word:\n"
                                                                     << FuzzReadBytes(job).toStdString();
            }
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
    // Warnings (a newer version, a key not found) would be boxes: they name what the read
    // did not take.
    bool told = false;
    const TJsonMessagesTo messages([&told](const QString&) { told = true; });
    TUnattendedDialogsGuard unattended;
    // The census of the item a file makes (empty when it makes none).
    auto make = [&](const QString& File) {
        // What enters the project's tree is the project's; anything else the caller's.
        TPersistent* item = LoadDataFromJsonFile(File);
        QStringList census;
        if (item) CensusOfObject(*item, QStringLiteral("item"), census);
        auto* data = dynamic_cast<TKVBaseData*>(item);
        if (!data || !CurrentKVMain()->GetSubData(data)) delete item;
        return census;
    };
    std::vector<QStringList> sound;
    for (const auto& [ext, bytes] : seeds) {
        FuzzWriteBytes(FDir + "/sound." + ext, bytes);
        sound.push_back(make(FDir + "/sound." + ext));
    }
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
            told = false;
            const QStringList census = make(file);
            if (!census.isEmpty()) ++made[ext];
            if (!census.isEmpty() && !told) {
                const QString loss = CensusLoss(sound[size_t(i) % seeds.size()], census);
                EXPECT_TRUE(loss.isEmpty()) << "made without a word but lost: " << loss.toStdString();
            }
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
    auto points = [&](const QByteArray& Text, TSeriesPoints& Points) {
        return ReadTextSeriesPoints(QString::fromLatin1(Text).split('\n'), QLatin1Char(';'), file, FormatSettings(),
                                    [](const QString&, TEventType) {}, Points);
    };
    std::vector<size_t> sound;
    for (const QString& seed : seeds) {
        TSeriesPoints p;
        points(FuzzReadBytes(seed), p);
        sound.push_back(p.size());
    }
    for (int i = 0; i < FuzzCount(5000); ++i) {
        const QByteArray seed = FuzzReadBytes(seeds[i % seeds.size()]);
        const QByteArray text = FuzzMutate(seed, rng);
        SCOPED_TRACE(i);
        TSeriesPoints got;
        try {
            if (points(text, got)) {
                ++read;
                // A mutant that lost or gained whole lines holds other points; any other gives
                // every point of its seed or none.
                if (FuzzSameLines(seed, text)) {
                    EXPECT_GE(got.size(), sound[size_t(i) % seeds.size()]) << "fewer points without a word:\n" << text.toStdString();
                }
            }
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
    bool told = false;
    const TXmlJobReport report = [&told](const QString&, TEventType Kind) { told |= Kind == etError || Kind == etWarning; };
    auto read = [&](TFormat Format, const QString& File, bool IntoTown) {
        TKVBaseData& item = IntoTown ? static_cast<TKVBaseData&>(*town) : *outdoor;
        const int32_t baseId = IntoTown ? 500 : 205;
        told = false;
        return Format == fmKxw   ? ReadSingleItemTimeSeriesFile(item, baseId, File, report)
               : Format == fmXml ? ReadXmlTimeSeriesFile(item, baseId, File, report)
                                 : ReadTextTimeSeriesFile(item, baseId, File, QLatin1Char(';'), report);
    };
    // The points each sound file gives, into each of its series (none: the corpus's time
    // cycle, which is no series file).
    std::vector<std::pair<int32_t, int32_t>> sound;
    for (const auto& [format, bytes] : seeds) {
        FuzzWriteBytes(FDir + "/sound", bytes);
        const int32_t intoOutdoor = read(format, FDir + "/sound", false) ? outdoor->WeatherData().Count() : -1;
        const int32_t intoTown = format == fmText && read(format, FDir + "/sound", true) ? town->Demands().Count() : -1;
        sound.emplace_back(intoOutdoor, intoTown);
    }
    for (int i = 0; i < FuzzCount(1500); ++i) {
        const auto& [format, bytes] = seeds[size_t(i) % seeds.size()];
        SCOPED_TRACE(i);
        const QString file = FDir + (format == fmKxw ? "/fuzzed.kxw" : format == fmXml ? "/fuzzed.xml" : "/fuzzed.csv");
        const QByteArray mutant = FuzzMutate(bytes, rng);
        FuzzWriteBytes(file, mutant);
        const bool intoTown = format == fmText && i % 2;
        const TTimeValue& series = intoTown ? town->Demands() : outdoor->WeatherData();
        const auto before = print(series);
        bool ok = false;
        QElapsedTimer took;
        took.start();
        try {
            ok = read(format, file, intoTown);
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs);
        if (ok) {
            ++stored[format];
            // Without a word, every point of the sound file (a text file that lost lines holds fewer).
            const auto& [intoOutdoor, intoTownCount] = sound[size_t(i) % seeds.size()];
            if (!told && (format != fmText || FuzzSameLines(bytes, mutant))) {
                EXPECT_GE(series.Count(), intoTown ? intoTownCount : intoOutdoor) << "fewer points without a word:\n"
                                                                                   << mutant.left(2000).toStdString();
            }
        } else {
            EXPECT_EQ(print(series), before) << "a file not stored changed the series";
        }
    }
    for (const TFormat f : {fmKxw, fmXml, fmText}) EXPECT_GT(stored[f], 0) << "some mutants of format " << int(f) << " are still series files";
}

}  // namespace
}  // namespace kx

