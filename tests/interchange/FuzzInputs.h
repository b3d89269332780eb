// The mutations of the reader fuzz tests over the seed corpus of tests/data/fuzz/, shared
// by the test program of the started program (the window's whole load) and the one on
// the core libraries alone that the sanitizer pass builds.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <random>

namespace kx::test {

// A generous bound for one mutant (the CI machine may be loaded, a sanitizer slows every
// read several times); a reader that takes longer is a hang found.
constexpr qint64 FuzzMutantLimitMs = 20000;

// The run's seed and the factor of its mutant counts: 212 and 1 (what CI runs), or
// KX_FUZZ_SEED and KX_FUZZ_SCALE for a longer search by hand (docs/testing.md).
inline uint32_t FuzzSeed()
{
    bool ok = false;
    const uint32_t seed = qEnvironmentVariable("KX_FUZZ_SEED").toUInt(&ok);
    return ok ? seed : 212u;
}
inline int FuzzCount(int Mutants)
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("KX_FUZZ_SCALE", &ok);
    return ok && scale > 0 ? Mutants * scale : Mutants;
}

inline QByteArray FuzzReadBytes(const QString& File)
{
    QFile f(File);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << File.toStdString();
    return f.readAll();
}

inline void FuzzWriteBytes(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << File.toStdString();
    f.write(Bytes);
}

// The corpus's files of a folder whose names match Filter, in name order.
inline QStringList FuzzCorpusFiles(const QString& Folder, const QString& Filter = QStringLiteral("*"))
{
    const QDir dir(DataFile("fuzz/" + Folder));
    QStringList files;
    for (const QString& name : dir.entryList({Filter}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    EXPECT_FALSE(files.isEmpty()) << Folder.toStdString();
    return files;
}

// One to four changes of the kinds that damage files: a bit flipped, a byte set to a
// value readers treat specially, a run deleted or repeated, the end cut, bytes put in.
inline QByteArray FuzzMutate(QByteArray B, std::mt19937& Rng)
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

// Whether a mutant of a text series holds the lines of its seed, each damaged or whole: its
// bytes changed in place (none deleted, repeated, cut off or put in, which makes other lines),
// as many line breaks, the first line unchanged (a first line damaged into words reads as the
// file's column titles).
inline bool FuzzSameLines(const QByteArray& Seed, const QByteArray& Mutant)
{
    const qsizetype end = Seed.indexOf('\n');
    return Seed.size() == Mutant.size() && Seed.count('\n') == Mutant.count('\n') &&
           (end < 0 || Seed.left(end) == Mutant.left(end));
}

// A patch of the corpus: pairs of hex byte strings, the first occurrence of each
// replaced by its second.
inline QByteArray FuzzPatched(QByteArray Tree, const QString& PatchFile)
{
    for (const QString& line : QString::fromUtf8(FuzzReadBytes(PatchFile)).split('\n')) {
        const QStringList parts = line.trimmed().split(' ', Qt::SkipEmptyParts);
        if (parts.size() != 2 || line.trimmed().startsWith('#')) continue;
        const QByteArray from = QByteArray::fromHex(parts[0].toLatin1()), to = QByteArray::fromHex(parts[1].toLatin1());
        const qsizetype at = Tree.indexOf(from);
        EXPECT_GE(at, 0) << PatchFile.toStdString() << ": the tree no longer holds " << parts[0].toStdString();
        if (at >= 0) Tree.replace(at, from.size(), to);
    }
    return Tree;
}

}  // namespace kx::test
