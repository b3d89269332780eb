// The dense maximum flow the engine had before its network kept adjacency lists: every
// calculation resets the whole matrix and each breadth-first search scans every pair.
// Kept only to check that the sparse form finds the same augmenting paths, so the same
// flows to the last bit.
#pragma once

#include "engine/EngBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace kx::test {

// Set the capacities, call DoMaxFlow, then read the flows. Callers count nodes from 0; inside they
// are shifted by one, with the source at 0 and the sink at the last index.
class TDenseFlowReference {
public:
    // Three nodes give fNodeCount 5 and matrices of 25 entries. A negative count is taken as 0,
    // leaving source and sink alone.
    explicit TDenseFlowReference(int32_t nodeCount)
        : fNodeCount(std::max(nodeCount, 0) + 2), fCap(size_t(fNodeCount), 0.0),
          fEdgeCap(size_t(fNodeCount) * size_t(fNodeCount), 0.0), fFlow(fEdgeCap.size(), 0.0)
    {
    }
    // A positive capacity is a supply, a negative one a demand. The index is not checked.
    void SetCapacityOnNode(int32_t i, double cap) { fCap[size_t(i + 1)] = cap; }
    void SetCapacityOnEdge(int32_t i, int32_t j, double cap) { Cap(i + 1, j + 1) = cap; }
    double GetFlowOnEdge(int32_t i, int32_t j) const { return Flow(i + 1, j + 1); }
    // Returns what the node gained from the other nodes in the last run, not the capacity set. A
    // supply that sends out 5 gives -5, a served demand of 5 gives 5.
    double GetCapacityOnNode(int32_t i) const
    {
        const int32_t v = i + 1;
        double in = 0.0;
        double out = 0.0;
        for (int32_t u = 1; u < fNodeCount - 1; ++u) {
            in += Flow(u, v);
            out += Flow(v, u);
        }
        return in - out;
    }
    double FlowValue() const { return fValue; }

    // Pushes flow along a shortest path until none is left. Flows are cleared first while edge
    // capacities stay, so it can run again after changes.
    void DoMaxFlow()
    {
        constexpr double tol = 1e-12;
        const int32_t source = 0;
        const int32_t sink = fNodeCount - 1;
        // Removes the source and sink edges of an earlier run, which would otherwise remain for
        // nodes whose capacity is now 0.
        for (int32_t l = 0; l < fNodeCount; ++l) {
            Cap(source, l) = 0.0;
            Cap(l, sink) = 0.0;
        }
        int32_t sources = 0;
        int32_t sinks = 0;
        for (int32_t l = 0; l < fNodeCount; ++l) {
            const double c = fCap[size_t(l)];
            const int cmp = EngCompareValue(c, 0.0, tol);
            if (cmp > 0) {
                Cap(source, l) = c;
                ++sources;
            } else if (cmp < 0) {
                Cap(l, sink) = -c;
                ++sinks;
            }
            for (int32_t j = 0; j < fNodeCount; ++j) Flow(l, j) = 0.0;
        }
        fValue = 0.0;
        if (sources == 0 || sinks == 0) return;
        std::vector<int32_t> parent(static_cast<size_t>(fNodeCount));
        std::vector<int32_t> queue(static_cast<size_t>(fNodeCount));
        for (;;) {
            // -1 marks a node not yet reached. The source is its own parent, so no path leads back
            // into it.
            std::fill(parent.begin(), parent.end(), -1);
            parent[size_t(source)] = source;
            size_t head = 0;
            size_t tail = 0;
            queue[tail++] = source;
            while (head < tail && parent[size_t(sink)] < 0) {
                const int32_t u = queue[head++];
                // The ascending order decides which of several equally short paths is found;
                // another order could change the flows.
                for (int32_t v = 0; v < fNodeCount; ++v) {
                    if (parent[size_t(v)] >= 0) continue;
                    if (Residual(u, v) > tol) {
                        parent[size_t(v)] = u;
                        queue[tail++] = v;
                    }
                }
            }
            if (parent[size_t(sink)] < 0) break;
            double push = std::numeric_limits<double>::max();
            for (int32_t v = sink; v != source; v = parent[size_t(v)])
                push = std::min(push, Residual(parent[size_t(v)], v));
            if (push <= tol) break;
            for (int32_t v = sink; v != source; v = parent[size_t(v)]) {
                const int32_t u = parent[size_t(v)];
                // Opposite flow is cancelled first: with 3 on v to u, a push of 5 clears it and
                // puts 2 on u to v.
                const double cancel = std::min(push, Flow(v, u));
                Flow(v, u) -= cancel;
                Flow(u, v) += push - cancel;
            }
            fValue += push;
        }
    }

private:
    double& Cap(int32_t i, int32_t j) { return fEdgeCap[size_t(i) * size_t(fNodeCount) + size_t(j)]; }
    double& Flow(int32_t i, int32_t j) { return fFlow[size_t(i) * size_t(fNodeCount) + size_t(j)]; }
    double Flow(int32_t i, int32_t j) const { return fFlow[size_t(i) * size_t(fNodeCount) + size_t(j)]; }
    // Free capacity plus the opposite flow that can be taken back: capacity 10, flow 4 and 1
    // against it leave 7.
    double Residual(int32_t u, int32_t v) { return Cap(u, v) - Flow(u, v) + Flow(v, u); }

    // Must stay declared before the vectors, whose sizes are initialised from it.
    int32_t fNodeCount;
    std::vector<double> fCap;
    std::vector<double> fEdgeCap;
    std::vector<double> fFlow;
    double fValue = 0.0;
};

}  // namespace kx::test
