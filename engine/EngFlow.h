// A small maximum-flow network: one network node per engine node plus a source and a
// sink. A node's capacity above 0 makes it a source of that much, below 0 a sink of its
// absolute value; edges are directed and their two directions independent.
//
// The flow is maximal: augmenting paths are searched in the residual graph (Edmonds-
// Karp, breadth first), where an edge u -> v can also take back flow that runs v -> u.
// Flow taken back is taken off the reverse edge first, so at most one direction of a
// pair carries flow.
//
// The capacities and flows sit in a dense matrix (the debug dump and the readers index
// it), but a calculation touches only what the network uses: the searches walk
// adjacency lists of the pairs that were ever given a capacity (made once and kept, as
// a plant's transmissions stay from step to step), and the next calculation resets only
// the flows and the source and sink edges the last one wrote. The searches visit the
// nodes in the order of a scan of the whole matrix, so the paths, and the flows to the
// last bit, are those of the dense search.
#pragma once

#include "engine/EngBase.h"

#include <QtCore/QStringList>

#include <vector>

namespace kx {

struct TeFlowNode {
    double Capacity = 0.0;
    bool Mark = false;
};

struct TeFlowEdge {
    double Capacity = 0.0;
    double Flow = 0.0;
    bool Mark = false;    // flow was pushed along the edge in the last calculation
    bool Listed = false;  // the pair is in the adjacency lists
};

class TeFlowCalc {
public:
    explicit TeFlowCalc(int32_t nodeCount);

    void SetCapacityOnNode(int32_t nodeNdx, double cap) { fNodes[size_t(NetNode(nodeNdx))].Capacity = cap; }
    void SetNameOnNode(int32_t nodeNdx, const QString& name);
    void SetCapacityOnEdge(int32_t startNodeNdx, int32_t endNodeNdx, double cap)
    {
        const int32_t u = NetNode(startNodeNdx);
        const int32_t v = NetNode(endNodeNdx);
        TeFlowEdge& e = Edge(u, v);
        e.Capacity = cap;
        if (!e.Listed) List(u, v);
    }
    // Every edge between caller nodes gets capacity 0.
    void ClearEdgeCapacities() noexcept;
    double GetCapacityOnEdge(int32_t startNodeNdx, int32_t endNodeNdx) const
    {
        return Edge(NetNode(startNodeNdx), NetNode(endNodeNdx)).Capacity;
    }
    double GetFlowOnEdge(int32_t startNodeNdx, int32_t endNodeNdx) const
    {
        return Edge(NetNode(startNodeNdx), NetNode(endNodeNdx)).Flow;
    }
    // After a calculation: the flows into the node from other caller nodes minus the
    // flows out of it to them.
    double GetCapacityOnNode(int32_t nodeNdx) const;
    // Runs the calculation; with debugSL the network is written to it first.
    void DoMaxFlow(QStringList* debugSL = nullptr);
    void DumpDebug(QStringList& SL) const;

    // Caller nodes (the network has two more).
    int32_t NodeCount() const noexcept { return fNodeCount - 2; }
    // The total flow out of the source after the last calculation.
    double FlowValue() const noexcept { return FFlowValue; }

private:
    TeFlowEdge& Edge(int32_t from, int32_t to) { return fEdges[size_t(from) * size_t(fNodeCount) + size_t(to)]; }
    const TeFlowEdge& Edge(int32_t from, int32_t to) const
    {
        return fEdges[size_t(from) * size_t(fNodeCount) + size_t(to)];
    }
    int32_t NetNode(int32_t callerNdx) const
    {
        EngCheckIndex(int64_t(callerNdx) + 1, size_t(fNodeCount));
        return callerNdx + 1;
    }
    double Residual(int32_t u, int32_t v) const;
    void List(int32_t u, int32_t v);
    void BuildAdjacency();
    void ResetFlows() noexcept;

    int32_t fNodeCount;
    std::vector<TeFlowNode> fNodes;
    QStringList fNodeNames;
    std::vector<TeFlowEdge> fEdges;  // row-major: [from][to]
    double FFlowValue = 0.0;
    std::vector<int32_t> FParent;
    std::vector<int32_t> FQueue;
    // The pairs between caller nodes ever given a capacity (u < v, both directions
    // listed) and, made from them when one was added, every node's neighbours in
    // ascending order (FAdjStart[u] .. FAdjStart[u + 1] in FAdj).
    std::vector<std::pair<int32_t, int32_t>> FPairs;
    bool FAdjacencyStale = true;
    std::vector<int32_t> FAdjStart;
    std::vector<int32_t> FAdj;
    // The caller nodes that were sources or sinks, and the edges whose flow was written,
    // in the last calculation: what the next one resets.
    std::vector<int32_t> FTerminals;
    std::vector<int32_t> FTouched;
};

}  // namespace kx
