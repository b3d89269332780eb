/*
 * Groups the vertices of a directed graph into strongly connected components with one depth-first
 * walk. AddEdge fills the adjacency lists, SCC walks them and stores a component number per
 * vertex, and GetResultNdx reads that number back. Edges therefore have to be in place before SCC
 * runs, and until then each vertex reads as component 0.
 */
#include "sites/Tarjan.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/SysUtils.h"

namespace kx {

TTarjan::TTarjan(int32_t numberOfVertices)
    : V(std::max<int32_t>(0, numberOfVertices)), adj(size_t(V)), FResult(size_t(V), 0)
{
}

void TTarjan::AddEdge(int32_t AV, int32_t AW)
{
    if (AV < 0 || AV >= V || AW < 0 || AW >= V)
        throw ERangeError(QStringLiteral("Edge %1 -> %2 outside the graph of %3 vertices").arg(AV).arg(AW).arg(V));
    adj[size_t(AV)].push_back(AW);
}

int32_t TTarjan::GetResultNdx(int32_t verticeIndex) const
{
    if (verticeIndex < 0 || verticeIndex >= V) throw ERangeError(QStringLiteral("Range check error"));
    return FResult[size_t(verticeIndex)];
}

void TTarjan::SCC()
{
    FCurIndex = 0;
    const size_t n = size_t(V);
    std::vector<int32_t> disc(n, -1), low(n, -1);
    std::vector<char> onStack(n, 0);
    std::vector<int32_t> stack;
    // The explicit call stack of the recursive formulation: vertex and next edge.
    std::vector<std::pair<int32_t, size_t>> calls;
    auto enter = [&](int32_t u) {
        disc[size_t(u)] = low[size_t(u)] = Time++;
        onStack[size_t(u)] = 1;
        stack.push_back(u);
        calls.emplace_back(u, 0);
    };
    for (int32_t root = 0; root < V; ++root) {
        if (disc[size_t(root)] != -1) continue;
        enter(root);
        while (!calls.empty()) {
            auto& [u, next] = calls.back();
            const std::vector<int32_t>& targets = adj[size_t(u)];
            if (next < targets.size()) {
                // next refers into calls, which enter may reallocate, so it is advanced before
                // enter(v) and not touched again in this pass.
                const int32_t v = targets[next++];
                if (disc[size_t(v)] == -1)
                    enter(v);  // low[u] is updated when v returns
                else if (onStack[size_t(v)])
                    low[size_t(u)] = std::min(low[size_t(u)], disc[size_t(v)]);
                continue;
            }
            const int32_t done = u;
            calls.pop_back();
            // The vertex reaches nothing older that is still open, so it and all above it on the
            // stack form one component. With edges 0->1, 1->0 and 1->2, vertex 2 closes first as
            // component 0, then 1 and 0 are popped together as component 1.
            if (low[size_t(done)] == disc[size_t(done)]) {
                int32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[size_t(w)] = 0;
                    FResult[size_t(w)] = FCurIndex;
                } while (w != done);
                ++FCurIndex;
            }
            if (!calls.empty()) {
                const int32_t parent = calls.back().first;
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(done)]);
            }
        }
    }
}

}  // namespace kx
