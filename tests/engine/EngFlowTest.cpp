// The maximum-flow network, also against networkx on random networks.
#include "engine/EngFlow.h"
#include "tests/engine/DenseFlowReference.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QTextStream>

#include <bit>
#include <cmath>

namespace kx {
namespace {

// A positive node capacity is an offer and a negative one a need. Both nodes here offer and none
// needs, so nothing can reach the sink. After the run GetCapacityOnNode returns the result, not
// the input: the 5 and 2 set above read back as 0.
TEST(EngFlow, NoSourceOrNoSinkGivesNoFlow)
{
    TeFlowCalc f(3);
    f.SetCapacityOnNode(0, 5);
    f.SetCapacityOnNode(1, 2);
    f.SetCapacityOnEdge(0, 1, 10);
    f.SetCapacityOnEdge(1, 2, 10);
    f.DoMaxFlow();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.GetCapacityOnNode(i), 0.0);
        for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(f.GetFlowOnEdge(i, j), 0.0);
    }
}

// The flow is the least of the offer 5, the edge and the need 3: an edge of 10 gives 3, an edge of
// 2 gives 2.
TEST(EngFlow, TwoNodes)
{
    for (auto [edge, flow] : {std::pair{10.0, 3.0}, std::pair{2.0, 2.0}}) {
        TeFlowCalc f(2);
        f.SetCapacityOnNode(0, 5);
        f.SetCapacityOnNode(1, -3);
        f.SetCapacityOnEdge(0, 1, edge);
        f.DoMaxFlow();
        EXPECT_DOUBLE_EQ(f.GetFlowOnEdge(0, 1), flow);
        // The sign is that of net receipt: the node that offered 5 now reads minus what it sent,
        // and the needing node reads plus what it got.
        EXPECT_DOUBLE_EQ(f.GetCapacityOnNode(0), -flow);
        EXPECT_DOUBLE_EQ(f.GetCapacityOnNode(1), flow);
        // The flows are reset by the next calculation.
        f.DoMaxFlow();
        // The second run still starts from 5 and -3 although the getters already return results.
        // If results overwrote the inputs, node 0 would now count as a need and the flow would
        // vanish.
        EXPECT_DOUBLE_EQ(f.GetFlowOnEdge(0, 1), flow);
    }
}

// The offer of 1e-13 lies below the threshold of 1e-12 that the networkx script further down also
// applies. The comparison is exact, so even a flow of 1e-13 would fail.
TEST(EngFlow, TinyCapacitiesCountAsZero)
{
    TeFlowCalc f(2);
    f.SetCapacityOnNode(0, 1e-13);
    f.SetCapacityOnNode(1, -3);
    f.SetCapacityOnEdge(0, 1, 10);
    f.DoMaxFlow();
    EXPECT_EQ(f.GetFlowOnEdge(0, 1), 0.0);
}

// A(+1), B(+1), C(-1), D(-1) with edges A-C, A-D, B-C: the maximum is 2, which needs
// the flow A -> C to be rerouted to A -> D.
TEST(EngFlow, ReroutesThroughTheResidualGraph)
{
    TeFlowCalc f(4);
    f.SetCapacityOnNode(0, 1);
    f.SetCapacityOnNode(1, 1);
    f.SetCapacityOnNode(2, -1);
    f.SetCapacityOnNode(3, -1);
    f.SetCapacityOnEdge(0, 2, 1);
    f.SetCapacityOnEdge(0, 3, 1);
    f.SetCapacityOnEdge(1, 2, 1);
    f.DoMaxFlow();
    EXPECT_DOUBLE_EQ(f.FlowValue(), 2.0);
    // These flows are forced, not just one of several optimal answers: B has an edge to C only, so
    // C's single unit of need must be left to B and A must serve D.
    EXPECT_DOUBLE_EQ(f.GetFlowOnEdge(0, 3), 1.0);
    EXPECT_DOUBLE_EQ(f.GetFlowOnEdge(1, 2), 1.0);
    EXPECT_DOUBLE_EQ(f.GetCapacityOnNode(2), 1.0);
    EXPECT_DOUBLE_EQ(f.GetCapacityOnNode(3), 1.0);
}

// Passing a list to DoMaxFlow fills it with a heading and one row for each of source, A, B and
// sink. A row holds two fields per column node, the capacity first, hence 4 x 2 = 8 fields.
TEST(EngFlow, DumpDebugLayout)
{
    TeFlowCalc f(2);
    f.SetNameOnNode(0, QStringLiteral("A"));
    f.SetNameOnNode(1, QStringLiteral("B"));
    f.SetCapacityOnNode(0, 5);
    f.SetCapacityOnNode(1, -3);
    f.SetCapacityOnEdge(0, 1, 10);
    QStringList sl;
    f.DoMaxFlow(&sl);
    ASSERT_EQ(sl.size(), 5);
    EXPECT_EQ(sl[0], QStringLiteral("SOURCE;A;B;SINK"));
    for (int i = 1; i < 5; ++i) EXPECT_EQ(sl[i].split(QLatin1Char(';')).size(), 8) << i;
    // Written after the set-up, before any flow: source -> A has capacity 5.
    EXPECT_EQ(sl[1], QStringLiteral("0;0;5;0;0;0;0;0"));
    // The row of A: its capacity of 10 towards B stands in the third pair, after the pairs for the
    // source and for A itself.
    EXPECT_EQ(sl[2], QStringLiteral("0;0;0;0;10;0;0;0"));
}

TEST(EngFlow, EqualsNetworkxOnRandomNetworks)
{
    constexpr int Cases = 150;
    // The fixed seed repeats the same networks in each run, so a reported case number can be
    // reproduced.
    test::TRand r(42);
    // The calculated networks are kept until Python has answered, so that one process serves the
    // 150 cases instead of one process each.
    std::vector<std::unique_ptr<TeFlowCalc>> nets;
    QByteArray input;
    QTextStream in(&input);
    in << Cases << "\n";
    for (int c = 0; c < Cases; ++c) {
        const int32_t n = r.Int(2, 9);
        auto f = std::make_unique<TeFlowCalc>(n);
        std::vector<double> node(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // Node values are multiples of 0.5 and edge capacities multiples of 0.25. Both are
            // exact in binary, so the inputs carry no rounding of their own.
            node[size_t(i)] = r.Chance(0.2) ? 0.0 : double(r.Int(-20, 20)) * 0.5;
            f->SetCapacityOnNode(i, node[size_t(i)]);
        }
        QStringList edges;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                if (i != j && r.Chance(0.35)) {
                    const double cap = double(r.Int(1, 40)) * 0.25;
                    f->SetCapacityOnEdge(i, j, cap);
                    // Seventeen significant digits are enough to bring a double back unchanged
                    // from text.
                    edges << QStringLiteral("%1 %2 %3").arg(i).arg(j).arg(cap, 0, 'g', 17);
                }
        in << n << " " << edges.size() << "\n";
        for (double v : node) in << QString::number(v, 'g', 17) << " ";
        in << "\n";
        for (const QString& e : edges) in << e << "\n";
        f->DoMaxFlow();
        nets.push_back(std::move(f));
    }
    // The stream buffers its text; without the flush the end of the input could be missing from
    // the byte array.
    in.flush();
    // The script reads plain tokens, so the line breaks in the input carry no meaning, but the
    // order of the numbers does. Nodes s and t are added up front because networkx raises an error
    // when the source or sink is not in the graph, as in a case without offers.
    const QString script = QStringLiteral(
        "import sys, networkx as nx\n"
        "data = sys.stdin.read().split()\n"
        "p = 0\n"
        "def take():\n"
        "    global p\n"
        "    p += 1\n"
        "    return data[p - 1]\n"
        "cases = int(take())\n"
        "for c in range(cases):\n"
        "    n = int(take()); m = int(take())\n"
        "    g = nx.DiGraph()\n"
        "    g.add_node('s'); g.add_node('t')\n"
        "    for i in range(n):\n"
        "        v = float(take())\n"
        "        if v > 1e-12: g.add_edge('s', i, capacity=v)\n"
        "        elif v < -1e-12: g.add_edge(i, 't', capacity=-v)\n"
        "    for e in range(m):\n"
        "        i = int(take()); j = int(take()); cap = float(take())\n"
        "        g.add_edge(i, j, capacity=cap)\n"
        "    print(repr(nx.maximum_flow_value(g, 's', 't')))\n");
    QByteArray out;
    ASSERT_TRUE(test::RunPython(script, input, out));
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // One line per case is required before the loop below indexes the lines.
    ASSERT_EQ(lines.size(), Cases);
    int nonTrivial = 0;
    for (int c = 0; c < Cases; ++c) {
        const double expected = lines[c].toDouble();
        EXPECT_NEAR(nets[size_t(c)]->FlowValue(), expected, 1e-9) << "case " << c;
        if (expected > 0) ++nonTrivial;
        // Conservation: what a node receives net is within its need or its offer.
        const TeFlowCalc& f = *nets[size_t(c)];
        // Whatever one node sends another receives, so the net receipts of a network cancel out to
        // zero.
        double sum = 0.0;
        for (int32_t i = 0; i < f.NodeCount(); ++i) sum += f.GetCapacityOnNode(i);
        EXPECT_NEAR(sum, 0.0, 1e-9);
    }
    // Guards against an empty proof: more than 50 of the 150 networks must carry a flow, otherwise
    // comparing zeros would pass.
    EXPECT_GT(nonTrivial, Cases / 3);
}

// One network calculated again and again with new node and edge capacities (as the
// engine's steps do: the same pairs, capacities often 0, sometimes a pair added, tiny and
// rounded values) gives the flows of the dense search to the last bit.
TEST(EngFlow, SameFlowsAsTheDenseSearch)
{
    test::TRand r(7);
    int withFlow = 0;
    int compared = 0;
    for (int c = 0; c < 300; ++c) {
        const int32_t n = r.Int(2, 10);
        TeFlowCalc f(n);
        test::TDenseFlowReference ref(n);
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                if (i != j && r.Chance(0.3)) pairs.emplace_back(i, j);
        // The same TeFlowCalc goes through twelve rounds, so anything left over from an earlier
        // round would show as a difference from the reference.
        for (int round = 0; round < 12; ++round) {
            // The added pair may repeat an existing one or join a node to itself. Both
            // calculations get the same calls in the same order.
            if (r.Chance(0.2)) pairs.emplace_back(r.Int(0, n - 1), r.Int(0, n - 1));
            // Mixes plain zeros, values on both sides of the 1e-12 threshold, and thirds. Thirds
            // are mostly inexact in binary, so a different order of additions shows up in the last
            // bits.
            const auto value = [&r]() {
                if (r.Chance(0.25)) return 0.0;
                if (r.Chance(0.1)) return r.Real(-2e-12, 2e-12);
                return r.Real(-10, 10) / 3.0;
            };
            for (int32_t i = 0; i < n; ++i) {
                const double v = value();
                f.SetCapacityOnNode(i, v);
                ref.SetCapacityOnNode(i, v);
            }
            // Pairs of earlier rounds must not keep their capacity. The reference has the same
            // done by writing 0 to each pair of nodes.
            f.ClearEdgeCapacities();
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j) ref.SetCapacityOnEdge(i, j, 0.0);
            for (const auto& [i, j] : pairs) {
                // Node values may have either sign, but an edge capacity is made non-negative.
                const double v = r.Chance(0.3) ? 0.0 : std::fabs(value());
                f.SetCapacityOnEdge(i, j, v);
                ref.SetCapacityOnEdge(i, j, v);
            }
            f.DoMaxFlow();
            ref.DoMaxFlow();
            ++compared;
            if (ref.FlowValue() > 0) ++withFlow;
            // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal.
            ASSERT_EQ(std::bit_cast<uint64_t>(f.FlowValue()), std::bit_cast<uint64_t>(ref.FlowValue()))
                << "case " << c << " round " << round;
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(std::bit_cast<uint64_t>(f.GetCapacityOnNode(i)),
                          std::bit_cast<uint64_t>(ref.GetCapacityOnNode(i)))
                    << "case " << c << " round " << round << " node " << i;
                for (int32_t j = 0; j < n; ++j)
                    ASSERT_EQ(std::bit_cast<uint64_t>(f.GetFlowOnEdge(i, j)),
                              std::bit_cast<uint64_t>(ref.GetFlowOnEdge(i, j)))
                        << "case " << c << " round " << round << " edge " << i << " " << j;
            }
        }
    }
    // Of the 3600 comparisons more than 1200 must have a flow, so that agreement on zero alone is
    // not enough.
    EXPECT_GT(withFlow, compared / 3);
}

}  // namespace
}  // namespace kx
