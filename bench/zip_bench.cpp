// Cost of archives of many small entries: writing them to a file, and reading each
// back by its name.
#include "foundation/QELZip.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// More than 65,535, the highest entry count that a zip archive's 16-bit fields can hold without
// Zip64.
constexpr int kEntries = 70000;

void BM_AddManySmallEntries(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.zip"));
    const auto method = uint16_t(state.range(0));
    for (auto _ : state) {
        kx::TZipFile z;
        z.Open(path, kx::zmWrite);
        for (int i = 0; i < kEntries; ++i)
            z.Add(QByteArray::number(i), QStringLiteral("f%1").arg(i), method);
        // Inside the timed loop, so what closing the archive costs counts as well as the adding.
        z.Close();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_AddManySmallEntries)->Arg(kx::zcStored)->Arg(kx::zcDeflate)->Unit(benchmark::kMillisecond);

void BM_ReadEveryEntryByName(benchmark::State& state)
{
    // Filled once before the timed loop, so the writing is not measured; stored entries keep
    // decompression out of the reading.
    QByteArray archive;
    {
        QBuffer buf(&archive);
        buf.open(QIODevice::ReadWrite);
        kx::TZipFile z;
        z.Open(&buf, kx::zmWrite);
        for (int i = 0; i < kEntries; ++i)
            z.Add(QByteArray::number(i), QStringLiteral("f%1").arg(i), kx::zcStored);
        z.Close();
    }
    for (auto _ : state) {
        QBuffer buf(&archive);
        buf.open(QIODevice::ReadOnly);
        kx::TZipFile z;
        z.Open(&buf, kx::zmRead);
        QByteArray b;
        // The names asked for differ in case from those written: entry 7 goes in as f7 and is read
        // as F7, so finding it depends on a lookup that ignores case.
        for (int i = 0; i < kEntries; ++i)
            z.Read(QStringLiteral("F%1").arg(i), b);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadEveryEntryByName)->Unit(benchmark::kMillisecond);

}  // namespace
