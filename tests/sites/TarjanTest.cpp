// The strongly connected components: the numbering of the small cases, and agreement
// with networkx on random graphs (same partition, and every edge between components
// goes from a higher to a lower number: reachable components are completed first).
#include <QtCore/QStringList>
#include <random>

#include "sites/Tarjan.h"
#include "tests/sites/SitesFixture.h"
#include "tests/support/SystemPython.h"

namespace kx::test {
namespace {

// Returns one component number per vertex, with the vertex as the index. Edges go in first, then
// SCC() runs, and the numbers are read last.
std::vector<int32_t> TarjanComponents(int32_t N, const std::vector<std::pair<int32_t, int32_t>>& Edges)
{
    TTarjan g(N);
    for (auto [v, w] : Edges) g.AddEdge(v, w);
    g.SCC();
    std::vector<int32_t> r;
    for (int32_t i = 0; i < N; ++i) r.push_back(g.GetResultNdx(i));
    return r;
}

TEST(Tarjan, NumbersComponentsInCompletionOrder)
{
    struct TTarjanCase {
        int32_t N;
        std::vector<std::pair<int32_t, int32_t>> Edges;
        std::vector<int32_t> Want;
    };
    // A component gets its number when the search has finished it. With the single edge 0 to 1,
    // vertex 1 is finished first and gets 0, vertex 0 follows with 1, and the isolated vertex 2
    // gets 2. Vertices on a common cycle share a number.
    const TTarjanCase cases[] = {
        {3, {{0, 1}, {1, 0}}, {0, 0, 1}},
        {3, {{0, 1}}, {1, 0, 2}},
        {3, {}, {0, 1, 2}},
        {3, {{0, 1}, {1, 2}, {2, 0}}, {0, 0, 0}},
        {2, {{0, 0}, {0, 1}, {0, 1}}, {1, 0}},  // self-loop and duplicate edge
        {0, {}, {}},
    };
    for (const TTarjanCase& c : cases) EXPECT_EQ(TarjanComponents(c.N, c.Edges), c.Want);
}

TEST(Tarjan, EdgesOutsideTheGraphAndIndexesOutsideRaise)
{
    TTarjan g(2);
    // The valid vertices are 0 and 1. One call breaks the range with the first end and the other
    // with the second, so both ends have to be checked.
    EXPECT_THROW(g.AddEdge(2, 0), ERangeError);
    EXPECT_THROW(g.AddEdge(0, -1), ERangeError);
    g.SCC();
    EXPECT_THROW(g.GetResultNdx(2), ERangeError);
}

TEST(Tarjan, LongChainNeedsNoDeepRecursion)
{
    const int32_t n = 200000;
    TTarjan g(n);
    for (int32_t i = 0; i + 1 < n; ++i) g.AddEdge(i, i + 1);
    // The closing edge turns the chain into one cycle, hence a single component. The search has to
    // follow 200000 vertices in a row before it can finish the first one, which would exhaust the
    // call stack if each vertex cost a nested call.
    g.AddEdge(n - 1, 0);
    g.SCC();
    EXPECT_EQ(g.ComponentCount(), 1);
}

TEST(Tarjan, AgreesWithNetworkxOnRandomGraphs)
{
    if (Python3().isEmpty()) GTEST_SKIP() << "python3 is not installed";
    // The seed is fixed, so every run tests the same graphs and a failing graph number can be
    // reproduced.
    std::mt19937 rng(20261216);
    QStringList graphs;
    std::vector<std::vector<int32_t>> ours;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> edgeSets;
    for (int32_t k = 0; k < 60; ++k) {
        // A graph has 1 to 25 vertices and 0 to 3n edges. Self-loops and duplicate edges can
        // occur, since both ends are drawn independently.
        const int32_t n = 1 + int32_t(rng() % 25);
        const int32_t m = int32_t(rng() % uint32_t(3 * n + 1));
        std::vector<std::pair<int32_t, int32_t>> edges;
        QStringList text{QString::number(n)};
        for (int32_t e = 0; e < m; ++e) {
            edges.emplace_back(int32_t(rng() % uint32_t(n)), int32_t(rng() % uint32_t(n)));
            text << QStringLiteral("%1,%2").arg(edges.back().first).arg(edges.back().second);
        }
        // Each graph becomes one argument: the vertex count, then the edges, as in "3 0,1 1,0".
        graphs << text.join(QLatin1Char(' '));
        ours.push_back(TarjanComponents(n, edges));
        edgeSets.push_back(edges);
    }
    // networkx prints, per graph, each vertex's component as the smallest vertex in it.
    const QString script = QStringLiteral(
        "import sys, networkx as nx\n"
        "for line in sys.argv[1:]:\n"
        "    parts = line.split()\n"
        "    n = int(parts[0])\n"
        "    g = nx.DiGraph()\n"
        "    g.add_nodes_from(range(n))\n"
        "    g.add_edges_from(tuple(map(int, p.split(','))) for p in parts[1:])\n"
        "    rep = {}\n"
        "    for c in nx.strongly_connected_components(g):\n"
        "        for v in c: rep[v] = min(c)\n"
        "    print(' '.join(str(rep[v]) for v in range(n)))\n");
    // Dropping empty parts removes the end of the output but no graph, since each graph has at
    // least one vertex and so prints a non-empty line.
    const QStringList out = RunPythonScript(script, graphs).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), graphs.size());
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QStringList rep = out[k].split(QLatin1Char(' '));
        const std::vector<int32_t>& comp = ours[size_t(k)];
        ASSERT_EQ(rep.size(), qsizetype(comp.size()));
        // The two sides name their components differently, so the numbers cannot be compared
        // directly. What must agree is whether two vertices share a component.
        for (size_t u = 0; u < comp.size(); ++u)
            for (size_t v = 0; v < comp.size(); ++v)
                EXPECT_EQ(comp[u] == comp[v], rep[qsizetype(u)] == rep[qsizetype(v)]) << "graph " << k;
        // Equal numbers are allowed for edges inside a component. Together with the pairwise check
        // above, an edge between two components must go to a strictly lower number.
        for (auto [v, w] : edgeSets[size_t(k)]) EXPECT_GE(comp[size_t(v)], comp[size_t(w)]) << "graph " << k;
        // Numbers run from 0 without gaps.
        const int32_t top = comp.empty() ? -1 : *std::max_element(comp.begin(), comp.end());
        // Numbers 0 and 2 without a 1 would fail here at c = 1.
        for (int32_t c = 0; c <= top; ++c) EXPECT_NE(std::find(comp.begin(), comp.end(), c), comp.end());
    }
}

}  // namespace
}  // namespace kx::test
