/*
 * Solves the flow over a matrix in which index 0 is the source, the last index the sink and caller
 * node n sits at n + 1. DoMaxFlow clears what the previous run wrote, turns node capacities into
 * source and sink edges, rebuilds the neighbour lists if a pair was added, and then pushes flow
 * along one path after another. The results stay in the edges for the readers until the next run.
 * FParent and FQueue are scratch space shared by the runs, so one object can serve one calculation
 * at a time.
 */
#include "engine/EngFlow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {
// Capacity left at or below this counts as none; without it rounding residue could keep the search
// finding paths that carry next to nothing.
constexpr double FlowTolerance = 1e-12;
}

// A negative count becomes 0, so source and sink exist in every network: 3 caller nodes give 5
// network nodes, 25 edges and the sink at index 4. fNodeCount must stay declared before the
// vectors, because their sizes are computed from it.
TeFlowCalc::TeFlowCalc(int32_t nodeCount)
    : fNodeCount(std::max(nodeCount, 0) + 2), fNodes(size_t(fNodeCount)),
      fEdges(size_t(fNodeCount) * size_t(fNodeCount)), FParent(size_t(fNodeCount), -1),
      FQueue(size_t(fNodeCount))
{
    for (int32_t i = 0; i < fNodeCount; ++i) fNodeNames.append(QString());
}

void TeFlowCalc::SetNameOnNode(int32_t nodeNdx, const QString& name)
{
    fNodeNames[NetNode(nodeNdx)] = name;
}

// Both directions are flagged, so a capacity set later from v to u adds no second pair. A
// self-edge is flagged but gets no pair, which keeps it out of the searches.
void TeFlowCalc::List(int32_t u, int32_t v)
{
    Edge(u, v).Listed = true;
    Edge(v, u).Listed = true;
    if (u != v) FPairs.emplace_back(std::min(u, v), std::max(u, v));
    FAdjacencyStale = true;
}

void TeFlowCalc::BuildAdjacency()
{
    FAdjacencyStale = false;
    FAdjStart.assign(size_t(fNodeCount) + 1, 0);
    for (const auto& [u, v] : FPairs) {
        ++FAdjStart[size_t(u) + 1];
        ++FAdjStart[size_t(v) + 1];
    }
    // Counts become start offsets. With 5 network nodes and the pairs (1,2) and (1,3) the counts 0
    // 0 2 1 1 0 turn into 0 0 2 3 4 4: node 1 owns entries 0 and 1, node 2 entry 2, node 3 entry
    // 3.
    for (size_t i = 1; i < FAdjStart.size(); ++i) FAdjStart[i] += FAdjStart[i - 1];
    FAdj.assign(size_t(FAdjStart.back()), 0);
    std::vector<int32_t> fill(FAdjStart.begin(), FAdjStart.end() - 1);
    for (const auto& [u, v] : FPairs) {
        FAdj[size_t(fill[size_t(u)]++)] = v;
        FAdj[size_t(fill[size_t(v)]++)] = u;
    }
    // Ascending, as a scan of the matrix meets them (each pair is listed once).
    for (int32_t u = 0; u < fNodeCount; ++u)
        std::sort(FAdj.begin() + FAdjStart[size_t(u)], FAdj.begin() + FAdjStart[size_t(u) + 1]);
}

void TeFlowCalc::ClearEdgeCapacities() noexcept
{
    // Only listed pairs can hold a capacity.
    for (const auto& [u, v] : FPairs) {
        Edge(u, v).Capacity = 0.0;
        Edge(v, u).Capacity = 0.0;
    }
    // Self-edges have no entry in FPairs, see List.
    for (int32_t i = 1; i < fNodeCount - 1; ++i) Edge(i, i).Capacity = 0.0;
}

double TeFlowCalc::GetCapacityOnNode(int32_t nodeNdx) const
{
    const int32_t v = NetNode(nodeNdx);
    double in = 0.0;
    double out = 0.0;
    // A pair added since the last run is not in the lists yet, and before the first run there may
    // be no lists, so the matrix is read.
    if (FAdjacencyStale) {
        for (int32_t u = 1; u < fNodeCount - 1; ++u) {
            in += Edge(u, v).Flow;
            out += Edge(v, u).Flow;
        }
        return in - out;
    }
    // Flows are +0 or above, so leaving out the pairs without flow changes no sum.
    for (int32_t a = FAdjStart[size_t(v)]; a < FAdjStart[size_t(v) + 1]; ++a) {
        const int32_t u = FAdj[size_t(a)];
        in += Edge(u, v).Flow;
        out += Edge(v, u).Flow;
    }
    return in - out;
}

// Room for more flow from u to v: capacity 5 with flow 2, and 1 running back, leaves 5 - 2 + 1 =
// 4.
double TeFlowCalc::Residual(int32_t u, int32_t v) const
{
    const TeFlowEdge& e = Edge(u, v);
    return e.Capacity - e.Flow + Edge(v, u).Flow;
}

void TeFlowCalc::ResetFlows() noexcept
{
    for (const int32_t i : FTouched) {
        fEdges[size_t(i)].Flow = 0.0;
        fEdges[size_t(i)].Mark = false;
    }
    FTouched.clear();
    const int32_t sink = fNodeCount - 1;
    for (const int32_t l : FTerminals) {
        Edge(0, l).Capacity = 0.0;
        Edge(l, sink).Capacity = 0.0;
    }
    FTerminals.clear();
}

void TeFlowCalc::DoMaxFlow(QStringList* debugSL)
{
    const int32_t source = 0;
    const int32_t sink = fNodeCount - 1;
    ResetFlows();
    int32_t sources = 0;
    int32_t sinks = 0;
    for (int32_t l = 0; l < fNodeCount; ++l) {
        TeFlowNode& node = fNodes[size_t(l)];
        node.Mark = false;
        const int c = EngCompareValue(node.Capacity, 0.0, FlowTolerance);
        if (c > 0) {
            Edge(source, l).Capacity = node.Capacity;
            ++sources;
            FTerminals.push_back(l);
        } else if (c < 0) {
            Edge(l, sink).Capacity = -node.Capacity;
            ++sinks;
            FTerminals.push_back(l);
        }
    }
    FFlowValue = 0.0;
    if (debugSL) DumpDebug(*debugSL);
    if (sources == 0 || sinks == 0) return;
    if (FAdjacencyStale) BuildAdjacency();

    const auto toEdge = [this](int32_t u, int32_t v) { return u * fNodeCount + v; };
    for (;;) {
        // Shortest augmenting path in the residual graph, the nodes met in the order of
        // a scan of every pair: from the source its sources (no other edge out of it
        // has a residual), from a caller node its neighbours (the source is reached
        // already) and then the sink.
        std::fill(FParent.begin(), FParent.end(), -1);
        FParent[size_t(source)] = source;
        size_t head = 0;
        size_t tail = 0;
        FQueue[tail++] = source;
        while (head < tail && FParent[size_t(sink)] < 0) {
            const int32_t u = FQueue[head++];
            if (u == source) {
                // FTerminals also holds the sink nodes; their capacity from the source is 0, so
                // the residual test drops them.
                for (const int32_t v : FTerminals)
                    if (Residual(u, v) > FlowTolerance) {
                        FParent[size_t(v)] = u;
                        FQueue[tail++] = v;
                    }
                continue;
            }
            for (int32_t a = FAdjStart[size_t(u)]; a < FAdjStart[size_t(u) + 1]; ++a) {
                const int32_t v = FAdj[size_t(a)];
                if (FParent[size_t(v)] >= 0) continue;
                if (Residual(u, v) > FlowTolerance) {
                    FParent[size_t(v)] = u;
                    FQueue[tail++] = v;
                }
            }
            if (Residual(u, sink) > FlowTolerance) {
                FParent[size_t(sink)] = u;
                FQueue[tail++] = sink;
            }
        }
        if (FParent[size_t(sink)] < 0) break;
        double push = std::numeric_limits<double>::max();
        for (int32_t v = sink; v != source; v = FParent[size_t(v)]) push = std::min(push, Residual(FParent[size_t(v)], v));
        if (push <= FlowTolerance) break;
        for (int32_t v = sink; v != source; v = FParent[size_t(v)]) {
            const int32_t u = FParent[size_t(v)];
            TeFlowEdge& back = Edge(v, u);
            // Push 5 against a reverse flow of 3: the reverse edge drops to 0 and the forward edge
            // gains 2.
            const double cancel = std::min(push, back.Flow);
            if (cancel != 0.0) {
                back.Flow -= cancel;
                FTouched.push_back(toEdge(v, u));
            }
            TeFlowEdge& fwd = Edge(u, v);
            fwd.Flow += push - cancel;
            fwd.Mark = true;
            FTouched.push_back(toEdge(u, v));
        }
        FFlowValue += push;
    }
}

// The header has one name per network node but each row two fields per node, capacity and flow, so
// with 5 nodes a row has 10 fields under 5 names.
void TeFlowCalc::DumpDebug(QStringList& SL) const
{
    QStringList header;
    header.append(QStringLiteral("SOURCE"));
    for (int32_t i = 1; i < fNodeCount - 1; ++i) header.append(fNodeNames[i]);
    header.append(QStringLiteral("SINK"));
    SL.append(header.join(QLatin1Char(';')));
    for (int32_t i = 0; i < fNodeCount; ++i) {
        QStringList fields;
        for (int32_t j = 0; j < fNodeCount; ++j) {
            fields.append(EngFloatToStr(Edge(i, j).Capacity));
            fields.append(EngFloatToStr(Edge(i, j).Flow));
        }
        SL.append(fields.join(QLatin1Char(';')));
    }
}

}  // namespace kx
