// Cost of reading and writing single settings through the settings service.
#include "foundation/QELVerRegDm.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times one read and one write per iteration against a fresh store of 200 integers, filled before
// the timed loop starts.
struct BenchService {
    QTemporaryDir dir;
    // The path comes from dir, so dir must stay declared first.
    kx::TRegistryStore store{dir.path() + "/s.kxreg"};
    kx::TQELVerReg reg;
    BenchService()
    {
        reg.SetStore(&store);
        reg.OverrideExefileVersionFloat(5.1);
        reg.OverrideExefileCompanyName("QEL");
        reg.OverrideExefileProductName("Kalorimax");
        for (int i = 0; i < 200; ++i)
            reg.AXWriteInteger("Section" + QString::number(i % 20), "Value" + QString::number(i), i);
    }
};

void BM_ReadInteger(benchmark::State& state)
{
    BenchService s;
    // The fill wrote Value7 to Section7 (7 % 20 = 7), so this read finds a stored key.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.reg.AXReadInteger("Section7", "Value7", 0, false));
}
BENCHMARK(BM_ReadInteger);

void BM_WriteString(benchmark::State& state)
{
    BenchService s;
    int i = 0;
    for (auto _ : state)
        s.reg.AXWriteString("Section3", "Text", QString::number(++i));
}
BENCHMARK(BM_WriteString);

}  // namespace
