#include "engine/EngFlow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {
constexpr double FlowTolerance = 1e-12;
}

TeFlowCalc::TeFlowCalc(int32_t nodeCount)
    : fNodeCount(std::max(nodeCount, 0) + 2), fNodes(size_t(fNodeCount)),
      fEdges(size_t(fNodeCount) * size_t(fNodeCount))
{
    for (int32_t i = 0; i < fNodeCount; ++i) fNodeNames.append(QString());
}

void TeFlowCalc::SetNameOnNode(int32_t nodeNdx, const QString& name)
{
    fNodeNames[NetNode(nodeNdx)] = name;
}

void TeFlowCalc::ClearEdgeCapacities() noexcept
{
    for (int32_t i = 1; i < fNodeCount - 1; ++i) {
        TeFlowEdge* row = &fEdges[size_t(i) * size_t(fNodeCount)];
        for (int32_t j = 1; j < fNodeCount - 1; ++j) row[j].Capacity = 0.0;
    }
}

double TeFlowCalc::GetCapacityOnNode(int32_t nodeNdx) const
{
    const int32_t v = NetNode(nodeNdx);
    double in = 0.0;
    double out = 0.0;
    for (int32_t u = 1; u < fNodeCount - 1; ++u) {
        in += Edge(u, v).Flow;
        out += Edge(v, u).Flow;
    }
    return in - out;
}

double TeFlowCalc::Residual(int32_t u, int32_t v) const
{
    const TeFlowEdge& e = Edge(u, v);
    return e.Capacity - e.Flow + Edge(v, u).Flow;
}

void TeFlowCalc::DoMaxFlow(QStringList* debugSL)
{
    const int32_t source = 0;
    const int32_t sink = fNodeCount - 1;
    for (int32_t l = 0; l < fNodeCount; ++l) {
        Edge(source, l).Capacity = 0.0;
        Edge(l, sink).Capacity = 0.0;
    }
    int32_t sources = 0;
    int32_t sinks = 0;
    for (int32_t l = 0; l < fNodeCount; ++l) {
        TeFlowNode& node = fNodes[size_t(l)];
        node.Mark = false;
        const int c = EngCompareValue(node.Capacity, 0.0, FlowTolerance);
        if (c > 0) {
            Edge(source, l).Capacity = node.Capacity;
            ++sources;
        } else if (c < 0) {
            Edge(l, sink).Capacity = -node.Capacity;
            ++sinks;
        }
        for (int32_t j = 0; j < fNodeCount; ++j) {
            Edge(l, j).Flow = 0.0;
            Edge(l, j).Mark = false;
        }
    }
    FFlowValue = 0.0;
    if (debugSL) DumpDebug(*debugSL);
    if (sources == 0 || sinks == 0) return;

    FParent.assign(size_t(fNodeCount), -1);
    FQueue.resize(size_t(fNodeCount));
    for (;;) {
        // Shortest augmenting path in the residual graph.
        std::fill(FParent.begin(), FParent.end(), -1);
        FParent[size_t(source)] = source;
        size_t head = 0;
        size_t tail = 0;
        FQueue[tail++] = source;
        while (head < tail && FParent[size_t(sink)] < 0) {
            const int32_t u = FQueue[head++];
            for (int32_t v = 0; v < fNodeCount; ++v) {
                if (FParent[size_t(v)] >= 0) continue;
                if (Residual(u, v) > FlowTolerance) {
                    FParent[size_t(v)] = u;
                    FQueue[tail++] = v;
                }
            }
        }
        if (FParent[size_t(sink)] < 0) break;
        double push = std::numeric_limits<double>::max();
        for (int32_t v = sink; v != source; v = FParent[size_t(v)]) push = std::min(push, Residual(FParent[size_t(v)], v));
        if (push <= FlowTolerance) break;
        for (int32_t v = sink; v != source; v = FParent[size_t(v)]) {
            const int32_t u = FParent[size_t(v)];
            TeFlowEdge& back = Edge(v, u);
            const double cancel = std::min(push, back.Flow);
            back.Flow -= cancel;
            TeFlowEdge& fwd = Edge(u, v);
            fwd.Flow += push - cancel;
            fwd.Mark = true;
        }
        FFlowValue += push;
    }
}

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
