// The comparison reports of several alternatives: the payment trees (or environment
// methods) of every alternative merged into one tree, each item once and placed after
// its upper sibling, and printed with one value column per alternative, group headings
// and group totals. Every operation that visits the alternatives makes each one current
// in turn and restores the one that was current, also when an error passes. Main thread
// only.
#pragma once

#include "economy/EcoDataCalc.h"
#include "economy/EcoReportRows.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TEconomyData;
class TEnvirMethodsData;

// A node of the merged tree: one data item of some alternative (none at the root) and
// its children in order. Owns its children only.
class TEcoMergedNode {
public:
    explicit TEcoMergedNode(TKVBaseData* Data = nullptr) : FData(Data) {}
    TKVBaseData* Data() const { return FData; }
    int32_t Count() const { return int32_t(FChildren.size()); }
    TEcoMergedNode& Child(int32_t i) const { return *FChildren.at(size_t(i)); }
    TEcoMergedNode& Add(TKVBaseData* Data);
    void Exchange(int32_t i, int32_t j) { std::swap(FChildren.at(size_t(i)), FChildren.at(size_t(j))); }
    void Clear() { FChildren.clear(); }
    // Depth first, each node before its children; Visit(node, depth), children of the
    // root at depth 1. The root itself is not visited.
    template <class F>
    void Walk(F&& Visit, int32_t Depth = 1) const
    {
        for (const auto& c : FChildren) {
            Visit(*c, Depth);
            c->Walk(Visit, Depth + 1);
        }
    }

private:
    TKVBaseData* FData;
    std::vector<std::unique_ptr<TEcoMergedNode>> FChildren;
};

// The item with that id from the first alternative (in list order) that has one.
TEconomyData* FindEconomyDataByUID(uint32_t UID);
TEnvirMethodsData* FindEnvirMethodsByUID(uint32_t UID);

// The comparison row of a payment, group or environment item: its label, then per
// alternative the sum over report year YearNdx (income in kind 15, cash in 16, emissions
// in their unit in 17) formatted with NumFmt, or "0" where the alternative lacks the
// item or holds it under another parent. Empty when no alternative has the item.
QString GetPaymentsAsStringCompare(uint32_t UID, int32_t YearNdx, const QString& NumFmt);
// The comparison row of an environment method: its annual value of report year YearNdx
// per alternative ("0" where missing); NumFmt becomes "%.0n" (CO2) or "%.2n" (PEF).
QString GetEnvirMethodsAsString(uint32_t UID, int32_t YearNdx, QString& NumFmt);

class TEcoMergedTree {
public:
    TEcoMergedNode& Root() { return FRoot; }
    const TEcoMergedNode& Root() const { return FRoot; }
    void Clear() { FRoot.Clear(); }
    // Merges the chosen payment tree of every alternative (only adds: a second merge
    // without Clear adds the new items of the next tree).
    void MergeTrees(TEcoMergeType Type);
    // One node of an alternative's tree: ignored when its item is merged already; else
    // under the merged node of its parent's item (directly after the item UpperSiblingID
    // when that is one of its siblings), or at the root when no merged node holds the parent.
    void MergeNode(const TEcoPaymentTreeNode& Node, uint32_t UpperSiblingID);
    // The rows of the merged tree with group headings and totals. Groups may nest to any
    // depth.
    void PrintTree(TEcoReportList& List, TEcoMergeType Type, int32_t YearNdx, const QString& NumFmt) const;
    // One row per environment method of the merged tree.
    void PrintTreeEnvirMethod(TEcoReportList& List, int32_t YearNdx, QString& NumFmt) const;
    // The ids met more than once (the window shows "duplicate merged payment" for each).
    std::vector<uint32_t> DuplicateEntries() const;

private:
    TEcoMergedNode* FindNode(uint32_t UID);
    TEcoMergedNode FRoot;
};

}  // namespace kx
