// Stored and outside files damaged byte by byte and read as a headless job reads them: each
// read gives back every point and item of the sound file, or fails naming the file and the
// place; none ends in success with fewer. The files are the seed project's items saved as
// the windows save them, the corpus's series files and its command file.
#include "foundation/KXJson.h"
#include "interchange/DataJson.h"
#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"
#include "interchange/XmlCommandFileSeries.h"
#include "document/ObjectStreaming.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"
#include "tests/interchange/ReadCensus.h"
#include "tests/interchange/fuzz/CoreReaders.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QFileInfo>

namespace kx {
namespace {

using namespace test;

class DamagedFiles : public TCoreReaderTest {
protected:
    // The node of the seed's item of that name.
    static TKVSubData* Node(const QString& Name)
    {
        TKVSubData* found = nullptr;
        TKVMain& alt = *CurrentKVMain();
        for (int32_t i = 0; i < alt.Root().Count(); ++i)
            ForEachNodePreOrder(alt.Root().Items(i), [&](TKVSubData& N) {
                if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = &N;
            });
        return found;
    }
    // The positions a file is damaged at: every byte of its first part (the keys, the
    // header, the first points), then a spread over the rest, and the places given.
    static std::vector<qsizetype> Positions(qsizetype Size, qsizetype Whole, int Spread, std::vector<qsizetype> Also = {})
    {
        std::vector<qsizetype> at;
        for (qsizetype i = 0; i < std::min(Size, Whole); ++i) at.push_back(i);
        for (int k = 0; Size > Whole && k < Spread; ++k) at.push_back(Whole + (Size - Whole) * k / Spread);
        for (const qsizetype a : Also)
            if (a >= 0 && a < Size) at.push_back(a);
        return at;
    }
    static QString LastMessage()
    {
        const auto requests = THeadlessDialogs::Requests();
        return requests.empty() ? QString() : requests.back().Msg;
    }
};

// The bytes the report names: the town's point 4,000 (its running index 4,000 as 03 a0 0f,
// then its time's tag) with the index's tag made 0, which the series' reader once took for
// the end of its points (the town kept 4,000 of 8,761). A project and an item file with that
// byte fail naming the point; the project keeps nothing of the file, the series what it had.
TEST_F(DamagedFiles, APointsTagMadeZeroFailsNamingThePoint)
{
    std::vector<std::pair<QString, QByteArray>> entries = SeedEntries();
    size_t tree = 0;
    while (!entries[tree].first.startsWith("KVMains")) ++tree;
    const QByteArray point = QByteArray::fromHex("03a00f05");
    QByteArray& bytes = entries[tree].second;
    const qsizetype town = bytes.indexOf(point, bytes.indexOf("BaseData.Demands.TTimeValue"));
    ASSERT_GT(town, 0);
    bytes[town] = '\0';
    const QString file = FDir + "/cut.kxpx";
    WriteArchive(file, entries);
    {
        TUnattendedDialogsGuard unattended;
        EXPECT_FALSE(Load(file, "the cut project"));
        EXPECT_TRUE(LastMessage().contains("Town: BaseData.Demands.TTimeValue: the stored list breaks off after 4000 points"))
            << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().contains("The project file \"" + file + "\" is damaged")) << LastMessage().toStdString();
    }

    ASSERT_TRUE(Load(Seed(), "the seed"));
    TKVSubData* outdoor = Node("Outdoor temperature");
    ASSERT_TRUE(outdoor);
    const QString kxw = FDir + "/outdoor.kxw";
    CurrentKVMain()->SaveData(outdoor, kxw);
    QByteArray item = FuzzReadBytes(kxw);
    const qsizetype at = item.indexOf(point);
    ASSERT_GT(at, 0);
    item[at] = '\0';
    FuzzWriteBytes(kxw, item);
    auto& series = static_cast<TExtCondWeather*>(outdoor->BaseData())->WeatherData();
    const int32_t before = series.Count();
    try {
        ReadSingleItemTimeSeriesFile(*outdoor->BaseData(), 205, kxw, [](const QString&, TEventType) {});
        ADD_FAILURE() << "the cut item file was read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("the stored list breaks off after 4000 points")) << e.Message().toStdString();
    }
    EXPECT_EQ(series.Count(), before);
}

// One item of each kind the seed holds, saved as its item file, each byte damaged (made 0,
// one bit flipped) and read back: the same counts of nodes, points, items and lines, or an
// error, or a read that names what it passed over.
TEST_F(DamagedFiles, EveryDamagedByteOfAnItemFileGivesItsPointsOrAnError)
{
    ASSERT_TRUE(Load(Seed(), "the seed"));
    QStringList classes;
    std::vector<TKVSubData*> nodes;
    TKVMain& alt = *CurrentKVMain();
    for (int32_t i = 0; i < alt.Root().Count(); ++i)
        ForEachNodePreOrder(alt.Root().Items(i), [&](TKVSubData& N) {
            if (!N.BaseData() || classes.contains(N.BaseData()->ClassName())) return;
            classes << N.BaseData()->ClassName();
            nodes.push_back(&N);
        });
    EXPECT_GE(classes.size(), 8) << classes.join(", ").toStdString();
    TUnattendedDialogsGuard unattended;
    const QString file = FDir + "/item.file";
    // As the item file's reader reads its bytes (ReadObjectFromFile), from memory.
    auto read = [&](const QByteArray& Bytes, QStringList& Census) {
        TKVSubData node;
        TMemoryStream data(Bytes);
        ReadObjectFromStream(data, node, true);
        Census = CensusOfTree(node);
        return UnknownDataFields().isEmpty() && RejectedValuesRead().isEmpty();
    };
    int damaged = 0, loaded = 0;
    for (TKVSubData* n : nodes) {
        SCOPED_TRACE(n->BaseData()->ClassName().toStdString());
        alt.SaveData(n, file);
        const QByteArray sound = FuzzReadBytes(file);
        QStringList census;
        ASSERT_TRUE(read(sound, census));
        // A series' point in the middle: its index's tag.
        const qsizetype middle = sound.indexOf(QByteArray::fromHex("03a00f05"));
        for (const qsizetype at : Positions(sound.size(), 800, 150, {middle, middle + 3})) {
            for (const bool zero : {true, false}) {
                QByteArray b = sound;
                b[at] = zero ? '\0' : char(b[at] ^ char(1u << (at % 8)));
                if (b[at] == sound[at]) continue;
                ++damaged;
                QStringList got;
                try {
                    if (!read(b, got)) continue;
                } catch (const Exception&) {
                    continue;
                }
                ++loaded;
                const QString loss = CensusLoss(census, got);
                EXPECT_TRUE(loss.isEmpty()) << "byte " << at << (zero ? " made 0" : " flipped") << ": " << loss.toStdString();
            }
        }
    }
    EXPECT_GT(loaded, damaged / 10) << "most damaged values still load";
}

// The corpus's series files (text, XML and JSON) and its command file, each byte set to
// the characters these formats give a meaning (a line break, the field delimiter, a decimal
// mark, a digit, a quote or a bracket) or flipped: read as a job reads them, every point or
// element of the sound file, or an error or warning.
TEST_F(DamagedFiles, EveryDamagedByteOfASeriesOrCommandFileGivesItsPointsOrAnError)
{
    ASSERT_TRUE(Load(Seed(), "the seed"));
    auto* outdoor = static_cast<TExtCondWeather*>(Node("Outdoor temperature")->BaseData());
    auto* town = static_cast<TDemandData*>(Node("Town")->BaseData());
    FuzzWriteBytes(FDir + "/town.csv", FuzzReadBytes(DataFile("fuzz/series/town.csv")));
    TUnattendedDialogsGuard unattended;
    bool told = false;
    const TXmlJobReport report = [&told](const QString&, TEventType Kind) { told |= Kind == etError || Kind == etWarning; };
    const TJsonMessagesTo messages([&told](const QString&) { told = true; });
    // What a file gives, read as its kind: the points it stores, the elements a job applies.
    enum TKind { kText, kXml, kJson, kCommand };
    auto give = [&](TKind Kind, const QString& File) -> int {
        told = false;
        switch (Kind) {
        case kText: return ReadTextTimeSeriesFile(*town, 500, File, ';', report) ? town->Demands().Count() : -1;
        case kXml: return ReadXmlTimeSeriesFile(*outdoor, 205, File, report) ? outdoor->WeatherData().Count() : -1;
        case kJson: {
            // What enters the project's tree is the project's; anything else is freed here.
            TPersistent* item = LoadDataFromJsonFile(File);
            auto* w = dynamic_cast<TExtCondWeather*>(item);
            const int n = w ? w->WeatherData().Count() : -1;
            if (!w || !CurrentKVMain()->GetSubData(w)) delete item;
            return n;
        }
        case kCommand: {
            TXmlInputOutcome outcome;
            ApplyConvertAndSaveXml(LoadCommandDocument(File), File, report, &outcome);
            return outcome.Applied;
        }
        }
        return -1;
    };
    // A JSON series and a command file are applied as a job applies them (the series
    // collated, the job's closing pass run), which costs: their bytes are spread over.
    const struct {
        const char* Seed;
        TKind Kind;
        const char* Ext;
        int Spread;  // 0: every byte
        const char* Values;
    } files[] = {{"fuzz/series/town.csv", kText, "csv", 0, "\n;,.9:- "},
                 {"fuzz/series/iso.csv", kText, "csv", 0, "\n;,.9:-T "},
                 {"fuzz/series/outdoor.xml", kXml, "xml", 0, "\n.9:-\"<>/ "},
                 {"fuzz/json/series.kxwj", kJson, "kxwj", 100, "\n,9:\"}]"},
                 {"fuzz/command/job.xml", kCommand, "xml", 100, ".9<>/ "}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.Seed);
        const QByteArray sound = FuzzReadBytes(DataFile(QString::fromLatin1(f.Seed)));
        const QString file = FDir + "/damaged." + QLatin1String(f.Ext);
        FuzzWriteBytes(file, sound);
        const int whole = give(f.Kind, file);
        ASSERT_GT(whole, 0);
        ASSERT_FALSE(told);
        for (const qsizetype at : Positions(sound.size(), f.Spread ? 0 : sound.size(), f.Spread)) {
            QByteArray values(f.Values);
            values += char(sound[at] ^ char(1u << (at % 8)));
            for (const char v : values) {
                if (v == sound[at]) continue;
                QByteArray b = sound;
                b[at] = v;
                FuzzWriteBytes(file, b);
                int got = -1;
                try {
                    got = give(f.Kind, file);
                } catch (const Exception&) {
                    continue;
                }
                if (got < 0 || told) continue;
                EXPECT_GE(got, whole) << "byte " << at << " made '" << v << "' gives fewer without a word:\n"
                                      << b.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace kx
