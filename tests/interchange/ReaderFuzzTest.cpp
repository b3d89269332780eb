// Project files fed mutants of the built example and the corpus's patches
// (tests/data/fuzz/project/) through the started program's main window: its whole load,
// diagram and windows included. Every mutant must end with a result or an error of the
// program's own (an Exception), never a crash, a foreign exception or a hang. The other
// readers, and the core load of the same mutants, are fuzzed on the core libraries alone
// (fuzz/CoreReaderFuzzTest.cpp), which the sanitizer pass can afford.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ZipEntryList.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/interchange/FuzzInputs.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

namespace kx {
namespace {

using namespace test;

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
    for (const QString& patch : FuzzCorpusFiles("project", "*.patch")) {
        entries[tree].second = FuzzPatched(sound, patch);
        WriteArchive(file, entries);
        Load(file, patch.toStdString());
    }
    std::mt19937 rng(FuzzSeed());
    const QStringList patches = FuzzCorpusFiles("project", "*.patch");
    for (int i = 0; i < FuzzCount(90); ++i) {
        const QByteArray seed = i % 3 == 0 ? FuzzPatched(sound, patches[i % patches.size()]) : sound;
        entries[tree].second = FuzzMutate(seed, rng);
        WriteArchive(file, entries);
        Load(file, "tree mutant " + std::to_string(i));
    }
    // The archive's own bytes damaged (directory, headers, checksums).
    entries[tree].second = sound;
    WriteArchive(file, entries);
    const QByteArray archive = FuzzReadBytes(file);
    for (int i = 0; i < FuzzCount(30); ++i) {
        FuzzWriteBytes(file, FuzzMutate(archive, rng));
        Load(file, "archive mutant " + std::to_string(i));
    }
    // The window still opens the sound example afterwards.
    FuzzWriteBytes(file, FuzzReadBytes(Example()));
    TUnattendedDialogsGuard unattended;
    EXPECT_TRUE(FForm->LoadProject(file, false));
}

}  // namespace
}  // namespace kx
