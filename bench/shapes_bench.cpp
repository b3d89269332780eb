// The polygon query of the map layer (which polygon covers a point) over a generated
// set of 5,000 polygons, walked in full and through the set's grid index; the ratio
// of the two is measured in one run, since absolute times vary by machine.
#include "online/shapes/ShapeFileContainer.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kQueries = 2000;

// 100 x 50 twelve-sided rings on a unit grid, slightly irregular, like countries on a map.
std::unique_ptr<kx::TShapeFileContainer> MakeSet(bool withIndex, QTemporaryDir& dir)
{
    auto c = std::make_unique<kx::TShapeFileContainer>();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0.85, 1.0);
    for (int r = 0; r < kRows; ++r)
        for (int col = 0; col < kColumns; ++col) {
            auto p = std::make_unique<kx::TShapePolygonShape>();
            for (int k = 12; k >= 0; --k) {  // clockwise, closed
                const double a = 2 * M_PI * (k % 12) / 12;
                const double radius = 0.5 * (k == 0 ? 1.0 : jitter(random));
                p->addPoint(0, col + 0.5 + radius * std::cos(a), r + 0.5 + radius * std::sin(a));
            }
            c->add(std::move(p));
        }
    c->UpdateBoundaryBox();
    if (withIndex) c->writeShapeFileIndex(dir.filePath(QStringLiteral("set.shapeIndex")));
    return c;
}

std::vector<std::pair<double, double>> Queries()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, kColumns), y(0, kRows);
    std::vector<std::pair<double, double>> q;
    for (int i = 0; i < kQueries; ++i) q.emplace_back(x(random), y(random));
    return q;
}

size_t RunQueries(const kx::TShapeFileContainer& c, const std::vector<std::pair<double, double>>& queries)
{
    size_t found = 0;
    std::vector<kx::TShapePolygonShape*> hits;
    for (const auto& [x, y] : queries) {
        hits.clear();
        c.PointInPolygons(x, y, hits);
        found += hits.size();
    }
    return found;
}

void BM_PointInPolygons(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto set = MakeSet(state.range(0) != 0, dir);
    const auto queries = Queries();
    for (auto _ : state) benchmark::DoNotOptimize(RunQueries(*set, queries));
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.SetLabel(state.range(0) ? "grid index" : "every polygon");
}
BENCHMARK(BM_PointInPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both walks in each iteration; the counter is how many times faster the index is.
void BM_IndexSpeedup(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto plain = MakeSet(false, dir);
    const auto indexed = MakeSet(true, dir);
    const auto queries = Queries();
    using Clock = std::chrono::steady_clock;
    Clock::duration plainTime{}, indexedTime{};
    size_t plainFound = 0, indexedFound = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plainFound = RunQueries(*plain, queries);
        const auto t1 = Clock::now();
        indexedFound = RunQueries(*indexed, queries);
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        indexedTime += t2 - t1;
    }
    if (plainFound != indexedFound) state.SkipWithError("the index found other polygons than the full walk");
    state.counters["plain_over_indexed"] =
        double(plainTime.count()) / double(std::max<Clock::rep>(indexedTime.count(), 1));
    state.counters["cells"] = double(indexed->ShapeIndex() ? indexed->ShapeIndex()->Count() : 0);
}
BENCHMARK(BM_IndexSpeedup)->Unit(benchmark::kMillisecond);

}  // namespace
