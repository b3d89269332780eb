/*
 * Merges the payment or environment method trees of all loaded alternatives into one tree and
 * prints it as tab-separated rows with one value column per alternative. MergeTrees makes each
 * alternative current, rebuilds its tree and passes the nodes to MergeNode, which adds items not
 * yet present. The print methods walk the merged tree and look each item up again by its unique
 * id, because a node points to the item of just one alternative. Merging must come before
 * printing, as it also writes the MyParentID that the comparison rows check. Values depend on the
 * current alternative and on the report kind in EcoReportState().
 */
#include "economy/EcoMergedTree.h"

#include "document/KVMain.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "economy/EnvironmentMethods.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kx {

namespace {
QString MergeTr(const char* Text) { return QCoreApplication::translate("EcoMergedTree", Text); }

bool MergeIsGroup(TPaymentType T) { return T == ptPaymentGroup || T == ptEnvironmentGroup; }

// The month's value of an item in the comparison of kind 15 (income), 16 (cash) or 17
// (emissions); a group sums its members in the current alternative's tree (the
// calculation writes the results of the payments only).
double MergeMonthValue(const TEconomyData& Item, int32_t Month, uint8_t Kind)
{
    // The recursion handles groups inside groups. Members come from the current alternative, so
    // the caller must first make the one that owns Item current; members that are not TEconomyData
    // add nothing.
    if (MergeIsGroup(Item.PaymentType())) {
        double s = 0;
        TKVMain* main = CurrentKVMain();
        const int32_t n = main ? main->GetDataCount(&Item) : 0;
        for (int32_t i = 0; i < n; ++i)
            if (const auto* c = dynamic_cast<const TEconomyData*>(main->GetData(&Item, i)))
                s += MergeMonthValue(*c, Month, Kind);
        return s;
    }
    // The const is cast away to call the month accessors; the values are only read here.
    auto& d = const_cast<TEconomyData&>(Item);
    switch (Kind) {
    case 15: return d.MIncome().GetItem(Month);
    case 16: return d.MCash().GetItem(Month);
    case 17: return d.MEnviron().GetItem(Month);
    default: return 0;
    }
}

void MergeAddRow(TEcoReportList& List, const QString& Text, bool Bold, int32_t Indent)
{
    List.AddObject(Text, std::make_unique<TStrFormatItem>(Bold, -1, Indent, btNone, ttRepDef));
}
}  // namespace

TEcoMergedNode& TEcoMergedNode::Add(TKVBaseData* Data)
{
    // Nodes are held by pointer, so the returned reference stays valid when more children are
    // added or their order changes.
    FChildren.push_back(std::make_unique<TEcoMergedNode>(Data));
    return *FChildren.back();
}

TEconomyData* FindEconomyDataByUID(uint32_t UID)
{
    // The guard puts the previous alternative back on return, so the item found may belong to an
    // alternative that is not current afterwards.
    TCurrentKVMainGuard guard;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
            if (TEconomyData* d = eco->GetEconomyData(UID)) return d;
    }
    return nullptr;
}

TEnvirMethodsData* FindEnvirMethodsByUID(uint32_t UID)
{
    TCurrentKVMainGuard guard;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
            if (TEnvirMethodsData* m = eco->GetEnvirMethodsData(UID)) return m;
    }
    return nullptr;
}

QString GetPaymentsAsStringCompare(uint32_t UID, int32_t YearNdx, const QString& NumFmt)
{
    TCurrentKVMainGuard guard;
    const TEconomyData* found = FindEconomyDataByUID(UID);
    if (!found) return QString();
    QString row;
    const TPaymentType type = found->PaymentType();
    if (MergeIsGroup(type)) {
        QString label = found->GetDataName();
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) {
            // The three root groups are recognised by id and get a fixed translated title instead
            // of their data name.
            auto is = [UID](const TKVBaseData* Root) { return Root && Root->UniqueID() == UID; };
            if (is(eco->RevenuesRoot()))
                label = MergeTr("Revenues");
            else if (is(eco->OperationRoot()))
                label = MergeTr("Operation expenditures");
            else if (is(eco->EnvironmentRoot()))
                label = MergeTr("Environment");
        }
        row = QStringLiteral("\t") + label + QLatin1Char(' ') + MergeTr("Total");
    } else if (type != ptEconomyBase) {
        row = QStringLiteral("\t") + found->GetDataName();
    }
    // The parent in the first alternative that has the item is the reference. An alternative
    // holding the item under a different parent shows 0, so a row compares only items in the same
    // place.
    const uint32_t parent = found->MyParentID;
    const uint8_t kind = EcoReportState().ReportKind;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        TEconomyData* d = eco ? eco->GetEconomyData(UID) : nullptr;
        if (!d || d->MyParentID != parent) {
            row += QStringLiteral("\t0");
            continue;
        }
        // Months count from 0 and the last year may be cut short. With YearNdx 1 and 18 months in
        // the calculation, from is 12 and to is min(24, 18) = 18, so six months are summed. A year
        // past the end sums nothing and gives 0.
        const int32_t from = 12 * YearNdx;
        const int32_t to = std::min(from + 12, EcoMonthsInCalculation());
        double sum = 0;
        for (int32_t m = std::max(from, 0); m < to; ++m) sum += MergeMonthValue(*d, m, kind);
        // Scaling comes after the summing: income and cash take the report's common value factor,
        // emissions the factor of the item itself.
        if (kind == 15 || kind == 16)
            sum *= EcoReportState().ValueFactor;
        else if (kind == 17)
            sum *= d->EmisFactor();
        row += QStringLiteral("\t") + Format(NumFmt, {sum});
    }
    return row;
}

QString GetEnvirMethodsAsString(uint32_t UID, int32_t YearNdx, QString& NumFmt)
{
    TCurrentKVMainGuard guard;
    const TEnvirMethodsData* found = FindEnvirMethodsByUID(UID);
    if (!found) return QString();
    QString row = QStringLiteral("\t") + found->GetDataName();
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        const TEnvirMethodsData* m = eco ? eco->GetEnvirMethodsData(UID) : nullptr;
        if (!m) {
            row += QStringLiteral("\t0");
            continue;
        }
        // The format is chosen anew for each alternative that has the method, so on return NumFmt
        // holds the one used last. It stays unchanged only when no alternative has the method.
        const TEnvirMethods k = m->EnvirMethod();
        NumFmt = (k == enmCO2Carnot || k == enmCO2reference || k == enmCo2Credit) ? QStringLiteral("%.0n")
                                                                                 : QStringLiteral("%.2n");
        // A negative year reads the first one, and a NaN or infinite key value is printed as 0.
        double v = m->AKeyValue().GetItem(std::max(YearNdx, 0));
        if (!std::isfinite(v)) v = 0;
        row += QStringLiteral("\t") + Format(NumFmt, {v});
    }
    return row;
}

TEcoMergedNode* TEcoMergedTree::FindNode(uint32_t UID)
{
    TEcoMergedNode* hit = nullptr;
    // Searches depth first and stops at the first match; testing hit in the loop condition also
    // ends the outer levels once an inner one has found the item. The root itself is not tested,
    // and the pointer stays valid while nodes are added.
    std::function<void(TEcoMergedNode&)> search = [&](TEcoMergedNode& n) {
        for (int32_t i = 0; i < n.Count() && !hit; ++i) {
            TEcoMergedNode& c = n.Child(i);
            if (c.Data() && c.Data()->UniqueID() == UID) {
                hit = &c;
                return;
            }
            search(c);
        }
    };
    search(FRoot);
    return hit;
}

void TEcoMergedTree::MergeTrees(TEcoMergeType Type)
{
    uint32_t upper = 0;
    TCurrentKVMainGuard guard;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        SetCurrentKVMain(KVMainList().Items(a));
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        if (!eco) continue;
        // The tree is built for the requested type before a reference to it is taken below.
        eco->InitPaymentTree(Type);
        const TEcoPaymentTreeNode* tree = nullptr;
        switch (Type) {
        case metRevenues: tree = &eco->RevTree(); break;
        case metOperExp: tree = &eco->OperTree(); break;
        case metEnvironment: tree = &eco->EnvirTree(); break;
        case metEnvironmentMethod: tree = &eco->EnvirMethodTree(); break;
        }
        tree->VisitDescendants([&](const TEcoPaymentTreeNode& n) {
            if (!n.Data()) return;
            // The parent is written to each alternative's own item, even when MergeNode then
            // ignores that item as already merged, because the comparison row reads MyParentID in
            // every alternative.
            if (const TEcoPaymentTreeNode* p = n.Parent(); p && p->Data()) {
                n.Data()->MyParent = p->Data()->GetDataName();
                n.Data()->MyParentID = p->Data()->UniqueID();
            }
            MergeNode(n, upper);
            // Remembers the item visited just before, at whatever depth. If it turns out not to be
            // a sibling of the next one, MergeNode leaves the new item at the end.
            upper = n.Data()->UniqueID();
        });
    }
}

void TEcoMergedTree::MergeNode(const TEcoPaymentTreeNode& Node, uint32_t UpperSiblingID)
{
    TKVBaseData* item = Node.Data();
    // The first alternative to bring an item decides its place; later ones neither move it nor
    // replace its data pointer.
    if (!item || FindNode(item->UniqueID())) return;
    const TEcoPaymentTreeNode* parent = Node.Parent();
    // The parent has to be merged before its children, otherwise they are added at the root.
    TEcoMergedNode* parentNode = parent && parent->Data() ? FindNode(parent->Data()->UniqueID()) : nullptr;
    if (!parentNode) {
        FRoot.Add(item);
        return;
    }
    parentNode->Add(item);
    int32_t a = -1;
    for (int32_t i = 0; i < parentNode->Count(); ++i) {
        const TKVBaseData* d = parentNode->Child(i).Data();
        if (d && d->UniqueID() == UpperSiblingID) {
            a = i;
            break;
        }
    }
    if (a < 0) return;
    // Directly after its upper sibling, whatever the first alternative put after that.
    for (int32_t i = parentNode->Count() - 1; i > a + 1; --i) parentNode->Exchange(i, i - 1);
}

void TEcoMergedTree::PrintTree(TEcoReportList& List, TEcoMergeType Type, int32_t YearNdx,
                               const QString& NumFmt) const
{
    TCurrentKVMainGuard guard;
    const int32_t alternatives = KVMainList().Count();
    // The groups whose heading is printed and whose total is still due, outermost first.
    struct TOpenGroup {
        int32_t Depth;
        uint32_t UID;
    };
    // Depths rise strictly from bottom to top, because closeFrom(Depth) removes every entry at
    // that depth or deeper before a group is pushed.
    std::vector<TOpenGroup> open;
    // Declared outside the walk because the type of the last item visited decides after it whether
    // the top group gets a total.
    TPaymentType type = ptPayment;
    auto closeFrom = [&](int32_t Depth) {
        while (!open.empty() && open.back().Depth >= Depth) {
            // Copied, since pop_back destroys the entry. Totals come out innermost first, each
            // indented like its heading.
            const TOpenGroup g = open.back();
            open.pop_back();
            MergeAddRow(List, GetPaymentsAsStringCompare(g.UID, YearNdx, NumFmt), true, g.Depth);
        }
    };
    FRoot.Walk([&](const TEcoMergedNode& Node, int32_t Depth) {
        const TEconomyData* data = Node.Data() ? FindEconomyDataByUID(Node.Data()->UniqueID()) : nullptr;
        if (!data) return;
        type = data->PaymentType();
        const bool group = MergeIsGroup(type);
        // Every group the walk has left is totalled before the next row, also when a
        // payment follows the children of a deeper group.
        const bool closing = !open.empty() && open.back().Depth >= Depth;
        closeFrom(Depth);
        if (closing && type == ptEnvironmentGroup) List.Add(QStringLiteral(" "));
        QString str;
        switch (type) {
        case ptPayment:
        case ptEnvironment:
            str = GetPaymentsAsStringCompare(data->UniqueID(), YearNdx, NumFmt);
            break;
        case ptPaymentGroup:
            if (Depth == 1) {
                switch (Type) {
                case metRevenues: str = QStringLiteral("\t") + MergeTr("Revenues"); break;
                case metOperExp: str = QStringLiteral("\t") + MergeTr("Operating Expenditures"); break;
                case metEnvironment: str = QStringLiteral("\t") + MergeTr("Environment, summary"); break;
                case metEnvironmentMethod: break;
                }
            } else {
                str = QStringLiteral("\t") + data->GetDataName();
            }
            // One empty cell per alternative keeps the heading as wide as the value rows; with
            // three alternatives the label is followed by three tabs.
            str += QString(alternatives, QLatin1Char('\t'));
            break;
        case ptEnvironmentGroup:
            if (Depth == 1 && Type == metEnvironment) {
                str = QStringLiteral("\t") + MergeTr("Environment, summary") + QString(alternatives, QLatin1Char('\t'));
            } else if (Depth >= 2) {
                // Below the top level an environment group shows its emission unit in each
                // alternative's column, where a payment group leaves the cells empty.
                str = QStringLiteral("\t") + data->GetDataName();
                for (int32_t a = 0; a < alternatives; ++a)
                    str += QStringLiteral("\t[") + data->EmisUnitStr() + QStringLiteral("]");
            }
            break;
        case ptEconomyBase:
            break;
        }
        if (type == ptPayment || type == ptEnvironment) {
            MergeAddRow(List, str, false, Depth);
        } else if (group) {
            MergeAddRow(List, str, true, Depth);
            // Pushed after its heading is written, so the total follows once the walk leaves the
            // group or ends.
            open.push_back({Depth, data->UniqueID()});
        }
    });
    // No later row triggers the totals of groups still open at the end. Depth 2 and deeper are
    // closed first, then the top group, unless the last item was an environment one.
    closeFrom(2);
    // The environment summary has no total of its top group.
    if (type != ptEnvironment && type != ptEnvironmentGroup) closeFrom(1);
}

void TEcoMergedTree::PrintTreeEnvirMethod(TEcoReportList& List, int32_t YearNdx, QString& NumFmt) const
{
    TCurrentKVMainGuard guard;
    // The depth is ignored, so the rows form a flat list with the same indent. Nodes whose id
    // belongs to no environment method give no row.
    FRoot.Walk([&](const TEcoMergedNode& Node, int32_t) {
        if (!Node.Data() || !FindEnvirMethodsByUID(Node.Data()->UniqueID())) return;
        MergeAddRow(List, GetEnvirMethodsAsString(Node.Data()->UniqueID(), YearNdx, NumFmt), false, 1);
    });
}

std::vector<uint32_t> TEcoMergedTree::DuplicateEntries() const
{
    std::vector<uint32_t> dups;
    QSet<uint32_t> seen;
    FRoot.Walk([&](const TEcoMergedNode& Node, int32_t) {
        if (!Node.Data()) return;
        const uint32_t id = Node.Data()->UniqueID();
        // An id is listed once for each repeat, in walk order: met three times, it appears twice
        // in the result.
        if (seen.contains(id))
            dups.push_back(id);
        else
            seen.insert(id);
    });
    return dups;
}

}  // namespace kx
