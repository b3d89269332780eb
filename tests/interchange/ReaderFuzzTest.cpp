// The readers of outside files, fed mutants of a seed corpus (tests/data/fuzz/) in the
// started program: project files (the archive and its tree stream, the window's whole
// load), command files (head, outputs, the input applied to the open project), JSON
// series files and text series files. Every mutant must end with a result or an error
// of the program's own (an Exception), never a crash, a foreign exception or a hang.
// The mutations come from a fixed seed, so a failure repeats; an input found crashing
// goes into the corpus.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ZipEntryList.h"
#include "foundation/KXJson.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "interchange/DataJson.h"
#include "interchange/XmlCommandFile.h"
#include "interchange/XmlCommandFileInput.h"
#include "interchange/XmlCommandFileSeries.h"
#include "interchange/XmlCommandOutputs.h"
#include "sites/DemandData.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <random>

namespace kx {
namespace {

// A generous bound for one mutant (the CI machine may be loaded); a reader that takes
// longer is a hang found.
constexpr qint64 FuzzMutantLimitMs = 20000;

QByteArray FuzzReadBytes(const QString& File)
{
    QFile f(File);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << File.toStdString();
    return f.readAll();
}

void FuzzWriteBytes(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << File.toStdString();
    f.write(Bytes);
}

QStringList FuzzCorpusFiles(const QString& Folder)
{
    const QDir dir(test::DataFile("fuzz/" + Folder));
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
    EXPECT_FALSE(files.isEmpty()) << Folder.toStdString();
    return files;
}

// One to four changes of the kinds that damage files: a bit flipped, a byte set to a
// value readers treat specially, a run deleted or repeated, the end cut, bytes put in.
QByteArray FuzzMutate(QByteArray B, std::mt19937& Rng)
{
    static const char special[] = {'\0', '\xFF', '\x7F', '\x80', '9', '-', ';', ',', '.', '<', '>', '"', 'e', ':', '\n'};
    const int changes = 1 + int(Rng() % 4);
    for (int c = 0; c < changes && !B.isEmpty(); ++c) {
        const qsizetype at = qsizetype(Rng() % uint32_t(B.size()));
        switch (Rng() % 6) {
        case 0: B[at] = char(B[at] ^ char(1u << (Rng() % 8))); break;
        case 1: B[at] = special[Rng() % sizeof special]; break;
        case 2: B.remove(at, qsizetype(1 + Rng() % 16)); break;
        case 3: B.insert(at, B.mid(at, qsizetype(1 + Rng() % 64))); break;
        case 4: B.truncate(at); break;
        default:
            for (uint32_t k = 1 + Rng() % 8; k > 0; --k) B.insert(at, char(Rng() % 256));
            break;
        }
    }
    return B;
}

// A patch of the corpus: pairs of hex byte strings, the first occurrence of each
// replaced by its second.
QByteArray FuzzPatched(QByteArray Tree, const QString& PatchFile)
{
    for (const QString& line : QString::fromUtf8(FuzzReadBytes(PatchFile)).split('\n')) {
        const QStringList parts = line.trimmed().split(' ', Qt::SkipEmptyParts);
        if (parts.size() != 2 || line.trimmed().startsWith('#')) continue;
        const QByteArray from = QByteArray::fromHex(parts[0].toLatin1()), to = QByteArray::fromHex(parts[1].toLatin1());
        const qsizetype at = Tree.indexOf(from);
        EXPECT_GE(at, 0) << PatchFile.toStdString() << ": the example no longer holds " << parts[0].toStdString();
        if (at >= 0) Tree.replace(at, from.size(), to);
    }
    return Tree;
}

class ReaderFuzz : public MainWindowFiles {
protected:
    QString Example() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx");
    }
    // The example's archive entries, every one stored as it is read.
    void ReadEntries(std::vector<std::pair<QString, QByteArray>>& Entries)
    {
        TZipFile zip;
        zip.Open(Example(), zmRead);
        const QStringList names = zip.FileNames();
        for (int i = 0; i < names.size(); ++i) {
            QByteArray bytes;
            zip.Read(i, bytes);
            Entries.emplace_back(names[i], bytes);
        }
        zip.Close();
    }
    // An archive whose entries are sound (their checksums made anew): its damage lies
    // in the bytes of the tree.
    void WriteArchive(const QString& File, const std::vector<std::pair<QString, QByteArray>>& Entries)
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
    // The window's load of File: a result either way, in time.
    void Load(const QString& File, const std::string& What)
    {
        TUnattendedDialogsGuard unattended;
        QElapsedTimer took;
        took.start();
        try {
            FForm->LoadProject(File, false);
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs) << What;
    }
};

TEST_F(ReaderFuzz, ProjectFilesLoadOrFailWithTheirReason)
{
    ASSERT_TRUE(QFileInfo(Example()).isFile()) << "the build makes it (kx_example_projects)";
    std::vector<std::pair<QString, QByteArray>> entries;
    ReadEntries(entries);
    size_t tree = 0;
    while (tree < entries.size() && !entries[tree].first.startsWith("KVMains")) ++tree;
    ASSERT_LT(tree, entries.size());
    const QByteArray sound = entries[tree].second;
    const QString file = FDir + "/fuzzed.kxpx";
    // The corpus's inputs first, each as it is.
    for (const QString& patch : FuzzCorpusFiles("project")) {
        entries[tree].second = FuzzPatched(sound, patch);
        WriteArchive(file, entries);
        Load(file, patch.toStdString());
    }
    std::mt19937 rng(212);
    const QStringList patches = FuzzCorpusFiles("project");
    for (int i = 0; i < 90; ++i) {
        const QByteArray seed = i % 3 == 0 ? FuzzPatched(sound, patches[i % patches.size()]) : sound;
        entries[tree].second = FuzzMutate(seed, rng);
        WriteArchive(file, entries);
        Load(file, "tree mutant " + std::to_string(i));
    }
    // The archive's own bytes damaged (directory, headers, checksums).
    entries[tree].second = sound;
    WriteArchive(file, entries);
    const QByteArray archive = FuzzReadBytes(file);
    for (int i = 0; i < 30; ++i) {
        FuzzWriteBytes(file, FuzzMutate(archive, rng));
        Load(file, "archive mutant " + std::to_string(i));
    }
    // The window still opens the sound example afterwards.
    FuzzWriteBytes(file, FuzzReadBytes(Example()));
    TUnattendedDialogsGuard unattended;
    EXPECT_TRUE(FForm->LoadProject(file, false));
}

TEST_F(ReaderFuzz, CommandFilesAreReadAndAppliedOrRefused)
{
    const QString project = FDir + "/plant.kxpx";
    ASSERT_TRUE(QFile::copy(Example(), project));
    {
        TUnattendedDialogsGuard unattended;
        ASSERT_TRUE(FForm->LoadProject(project, false));
    }
    FuzzWriteBytes(FDir + "/town.csv", FuzzReadBytes(test::DataFile("fuzz/series/town.csv")));
    const QString job = FDir + "/job.xml";
    std::mt19937 rng(212);
    int applied = 0;
    const QStringList seeds = FuzzCorpusFiles("command");
    for (int i = 0; i < 1000; ++i) {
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

TEST_F(ReaderFuzz, JsonSeriesFilesMakeAnItemOrNone)
{
    const QString file = FDir + "/series.kxwj";
    // Warnings (a newer version, a key not found) would be boxes.
    const auto savedSink = JsonMessageSink();
    JsonMessageSink() = [](const QString&) {};
    struct TSinkBack {
        std::function<void(const QString&)> Saved;
        ~TSinkBack() { JsonMessageSink() = Saved; }
    } back{savedSink};
    TUnattendedDialogsGuard unattended;
    std::mt19937 rng(212);
    int made = 0;
    const QStringList seeds = FuzzCorpusFiles("json");
    for (int i = 0; i < 1000; ++i) {
        const QByteArray text = FuzzMutate(FuzzReadBytes(seeds[i % seeds.size()]), rng);
        SCOPED_TRACE(i);
        try {
            TKxJsonValue::Parse(QString::fromUtf8(text));
        } catch (const Exception&) {
        }
        FuzzWriteBytes(file, text);
        try {
            if (LoadDataFromJsonFile(file)) ++made;
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(made, 0) << "some mutants are still series files";
}

TEST_F(ReaderFuzz, TextSeriesFilesGivePointsOrAnError)
{
    TDemandData demand;
    TUnattendedDialogsGuard unattended;
    const QString file = FDir + "/series.csv";
    std::mt19937 rng(212);
    int read = 0;
    const QStringList seeds = FuzzCorpusFiles("series");
    for (int i = 0; i < 5000; ++i) {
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

}  // namespace
}  // namespace kx
