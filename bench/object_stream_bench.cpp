// Cost of reading object streams whose keys the program does not know (many distinct
// keys on one object, many items with a new unknown key each), and of hostile input
// that declares gigabytes: an archive entry of about 2 MB that unpacks to 2 GB, and a
// raw-deflate file of 3 GB.
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "foundation/QELZip.h"

#include <QtCore/QBuffer>

#include <zlib.h>

#include <benchmark/benchmark.h>

namespace {

using namespace kx;

QByteArray Envelope(const std::function<void(TWriter&)>& keys)
{
    TMemoryStream s;
    WriteResource(s, QStringLiteral("TEnvelope"), [&](TStream& d) {
        TWriter w(d);
        w.WriteSignature();
        w.WriteStr(QStringLiteral("TEnvelope"));
        w.WriteStr(QString());
        keys(w);
        w.WriteListEnd();
        w.WriteListEnd();
    });
    return s.Bytes();
}

void BM_ReadDistinctUnknownKeys(benchmark::State& state)
{
    RegisterSubDataClasses();
    const int n = int(state.range(0));
    const QByteArray bytes = Envelope([n](TWriter& w) {
        for (int i = 0; i < n; ++i) {
            w.WriteStr(QStringLiteral("Obj.K%1").arg(i));
            w.WriteInteger(i);
        }
    });
    for (auto _ : state) {
        TKVSubDataColl tree;
        TMemoryStream s(bytes);
        ReadObjectFromStream(s, tree, true);
        benchmark::DoNotOptimize(UnknownDataFields().size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadDistinctUnknownKeys)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReadItemsWithANewUnknownKeyEach(benchmark::State& state)
{
    RegisterSubDataClasses();
    const int n = int(state.range(0));
    const QByteArray bytes = Envelope([n](TWriter& w) {
        w.WriteStr(QStringLiteral("Obj"));
        w.WriteValue(vaCollection);
        for (int i = 0; i < n; ++i) {
            w.WriteListBegin();
            w.WriteStr(QStringLiteral("DataClassName"));
            w.WriteString(QStringLiteral("TKVBaseData"));
            w.WriteStr(QStringLiteral("BaseData.Future%1").arg(i));
            w.WriteInteger(i);
            w.WriteListEnd();
        }
        w.WriteListEnd();
    });
    for (auto _ : state) {
        TKVSubDataColl tree;
        TMemoryStream s(bytes);
        ReadObjectFromStream(s, tree, true);
        benchmark::DoNotOptimize(tree.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadItemsWithANewUnknownKeyEach)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- input that declares gigabytes ----------------------------------------------------

// Raw deflate of Plain as a byte-aligned unit with an empty history after it, so that
// units can follow each other in any number.
QByteArray DeflateUnitForBench(const QByteArray& Plain)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(Plain.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Plain.constData()));
    z.avail_in = uInt(Plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// Prefix and then Mebibytes MiB of zeros, raw-deflated (about a KiB per MiB), with the
// size and CRC-32 of the unpacked bytes.
struct TBenchBomb {
    QByteArray Packed;
    int64_t Size = 0;
    uint32_t Crc = 0;
};
TBenchBomb ZeroBombForBench(const QByteArray& Prefix, int Mebibytes)
{
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray unit = DeflateUnitForBench(zeros);
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    TBenchBomb b;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Prefix.constData()), uInt(Prefix.size()));
    if (!Prefix.isEmpty()) b.Packed = DeflateUnitForBench(Prefix);
    for (int i = 0; i < Mebibytes; ++i) {
        b.Packed += unit;
        crc = crc32_combine(crc, zerosCrc, zeros.size());
    }
    b.Packed += QByteArray::fromHex("0300");  // an empty final block
    b.Size = Prefix.size() + (int64_t(Mebibytes) << 20);
    b.Crc = uint32_t(crc);
    return b;
}

void PutLE(QByteArray& b, uint32_t v, int Bytes)
{
    for (int i = 0; i < Bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// A zip archive of one deflated entry.
QByteArray OneEntryZip(const QByteArray& Name, const TBenchBomb& Bomb)
{
    QByteArray zip, dir;
    for (QByteArray* b : {&zip, &dir}) {
        const bool central = b == &dir;
        PutLE(*b, central ? 0x02014B50 : 0x04034B50, 4);
        if (central) PutLE(*b, 20, 2);
        PutLE(*b, 20, 2);
        PutLE(*b, 0x0800, 2);
        PutLE(*b, 8, 2);
        PutLE(*b, 0, 2);
        PutLE(*b, 0x0021, 2);
        PutLE(*b, Bomb.Crc, 4);
        PutLE(*b, uint32_t(Bomb.Packed.size()), 4);
        PutLE(*b, uint32_t(Bomb.Size), 4);
        PutLE(*b, uint32_t(Name.size()), 2);
        PutLE(*b, 0, 2);
        if (central) {
            PutLE(*b, 0, 4);  // comment length, disk
            PutLE(*b, 0, 2);  // internal attributes
            PutLE(*b, 0, 4);  // external attributes
            PutLE(*b, 0, 4);  // local header offset
        }
        b->append(Name);
    }
    zip += Bomb.Packed;
    const uint32_t dirOffset = uint32_t(zip.size());
    zip += dir;
    PutLE(zip, 0x06054B50, 4);
    PutLE(zip, 0, 4);
    PutLE(zip, 1, 2);
    PutLE(zip, 1, 2);
    PutLE(zip, uint32_t(dir.size()), 4);
    PutLE(zip, dirOffset, 4);
    PutLE(zip, 0, 2);
    return zip;
}

// The resource header and component data of an empty envelope claiming DataSize bytes.
QByteArray EmptyEnvelopeForBench(int32_t DataSize)
{
    QByteArray b = QByteArray::fromHex("ff0a00") + "TENVELOPE" + QByteArray::fromHex("003010");
    PutLE(b, uint32_t(DataSize), 4);
    b += "TPF0";
    b += char(9);
    b += "TEnvelope";
    b += QByteArray(3, '\0');
    return b;
}

// Arg 0: 2 GB of zeros, no object stream: fails at its first bytes. Arg 1: a valid
// empty envelope that claims the whole 2 GB, then zeros: loads, and the zeros after it
// are unpacked (not kept) for the entry's CRC check.
void BM_ReadZipEntryDeclaringTwoGigabytes(benchmark::State& state)
{
    RegisterSubDataClasses();
    constexpr int mebibytes = 1907;
    const QByteArray prefix =
        state.range(0) == 0 ? QByteArray() : EmptyEnvelopeForBench(int32_t((int64_t(mebibytes) << 20) - 19));
    const TBenchBomb bomb = ZeroBombForBench(prefix, mebibytes);
    const QByteArray archive = OneEntryZip("KVMains/000.dfm", bomb);
    int64_t failed = 0;
    for (auto _ : state) {
        QBuffer buf(const_cast<QByteArray*>(&archive));
        buf.open(QIODevice::ReadOnly);
        TZipFile z;
        z.Open(&buf, zmRead);
        TKVSubDataColl tree;
        try {
            ReadObjectFromZipEntry(z, 0, tree, true);
        } catch (const Exception&) {
            ++failed;
        }
    }
    state.counters["packed_MB"] = double(archive.size()) / 1e6;
    state.counters["declared_GB"] = double(bomb.Size) / 1e9;
    state.counters["failed"] = benchmark::Counter(double(failed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadZipEntryDeclaringTwoGigabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A single-stream project file of 3 GB zeros in raw deflate: fails at its first bytes.
void BM_ReadRawDeflateOfThreeGigabytes(benchmark::State& state)
{
    RegisterSubDataClasses();
    const TBenchBomb bomb = ZeroBombForBench(QByteArray(), 3072);
    int64_t failed = 0;
    for (auto _ : state) {
        TMemoryStream s(bomb.Packed);
        TKVSubDataColl tree, settings;
        try {
            ReadCompressedObjectsFromStream(s, tree, settings, true);
        } catch (const Exception&) {
            ++failed;
        }
    }
    state.counters["declared_GB"] = double(bomb.Size) / 1e9;
    state.counters["failed"] = benchmark::Counter(double(failed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadRawDeflateOfThreeGigabytes)->Unit(benchmark::kMillisecond);

}  // namespace
