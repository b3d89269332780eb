// Strongly connected components of a small directed graph (vertices 0 .. n - 1) by
// Tarjan's algorithm. The sites object groups sites into temperature zones with it:
// per energy carrier the sites are the vertices and each direction a transmission may
// carry the carrier is an edge.
#pragma once

#include <cstdint>
#include <vector>

namespace kx {

class TTarjan {
public:
    explicit TTarjan(int32_t numberOfVertices);

    int32_t VertexCount() const { return V; }
    // A directed edge V -> W (duplicates and self-loops allowed). Both ends must be
    // vertices (ERangeError otherwise): an unknown end would be read out of range later.
    void AddEdge(int32_t AV, int32_t AW);
    // Numbers the components 0, 1, ... in the order they are completed: a component
    // reachable from another is numbered before it; a vertex without edges is one of
    // its own. The walk keeps its own stack, so long paths need no deep recursion.
    void SCC();
    // The component of a vertex (ERangeError outside 0 .. n - 1).
    int32_t GetResultNdx(int32_t verticeIndex) const;
    int32_t ComponentCount() const { return FCurIndex; }

private:
    int32_t V;
    std::vector<std::vector<int32_t>> adj;
    // Discovery counter; never reset (only differences count).
    int32_t Time = 0;
    std::vector<int32_t> FResult;
    int32_t FCurIndex = 0;
};

}  // namespace kx
