// Cost of reading object streams whose keys the program does not know: many distinct
// keys on one object, and many items with a new unknown key each.
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"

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

}  // namespace
