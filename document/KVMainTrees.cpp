// The category nodes of an alternative's data tree and its report tree, both made
// from the process-wide registers.
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "formula/KVCUtils.h"

namespace kx {

namespace {
// The range test comes before the narrowing cast: without it the -1 that stands for no selected
// module would wrap to 255 and could match an entry.
bool Holds(const TByteSet& set, int32_t value) { return value >= 0 && value <= 255 && set.count(uint8_t(value)) > 0; }

// An empty set on either side gives false, so an entry with a SubIncludeIn list is left out while
// no sub-module is selected.
bool Shares(const TByteSet& a, const TByteSet& b)
{
    for (uint8_t v : a)
        if (b.count(v)) return true;
    return false;
}
}  // namespace

// With Check false the tree is built from nothing; with Check true existing nodes stay, missing
// ones are added and those whose entry no longer applies are removed. The visit order has to bring
// a parent before its children, since InsertRootData drops a child whose parent it cannot find.
void TKVMain::InitializeDataTree(bool Check)
{
    if (!Check) FRoot.Clear();
    const TKVMainHooks& h = KVMainHooks();
    // Hooks that are not set give no market, module -1 and no sub-modules, which leaves just the
    // entries without restrictions.
    const bool market = h.MarketModuleSelected ? h.MarketModuleSelected() : false;
    const int32_t module = h.GetSelectedModule ? h.GetSelectedModule() : -1;
    const TByteSet subs = h.GetSelectedSubModules ? h.GetSelectedSubModules() : TByteSet{};
    const TFormDataRegister& reg = FormDataRegister();
    for (int32_t ndx : reg.VisitOrder()) {
        const TFormDataRegisterData& e = reg.Entry(ndx);
        // All three conditions must hold, and an empty set restricts nothing: with module 3
        // selected, IncludeIn {1, 3} and an empty SubIncludeIn pass, while IncludeIn {1} fails.
        const bool taken = (!e.ExcludeIn.count(kExcludeMarketOnly) || market) &&
                           (e.IncludeIn.empty() || Holds(e.IncludeIn, module)) &&
                           (e.SubIncludeIn.empty() || Shares(e.SubIncludeIn, subs));
        if (taken)
            InsertRootData(e.RootNodeText, e.RootBaseID, e.DataClassName, e.FormClassName, e.ParentFormClassName,
                           Check);
        else
            RemoveRootData(e.FormClassName, e.ParentFormClassName);
    }
    // The categories made here must be the counterparts of the reference's.
    SyncMainNodesToReference();
}

namespace {
// A category's item carries the category's name, as the items of the sub-categories do:
// the node's own name is not stored, and the data windows show the item's name.
void NameCategory(TKVSubData& Node, const QString& Name)
{
    if (TKVBaseData* item = Node.BaseData()) {
        // A name the item already has, such as one read from a file, is kept.
        if (item->GetDataName().isEmpty()) item->SetDataName(Name);
    } else if (Node.GetName().isEmpty()) {
        Node.SetName(Name);
    }
}
}  // namespace

// Null does not prove that nothing was added: it is returned for a missing parent and for a node
// already there, but also for a new node whose data class yields no item.
TKVBaseData* TKVMain::InsertRootData(const QString& lRootName, int32_t lRootID, const QString& lDataClassName,
                                     const QString& lFormClassName, const QString& ParentFormClassName, bool Update)
{
    if (!ParentFormClassName.isEmpty()) {
        TKVSubData* parent = nullptr;
        for (int32_t i = 0; i < FRoot.Count() && !parent; ++i)
            if (FRoot.Items(i).FormClassName == ParentFormClassName) parent = &FRoot.Items(i);
        if (!parent) return nullptr;
        // Children are told apart by form class, roots further down by base ID.
        if (Update)
            for (int32_t i = 0; i < parent->SubData().Count(); ++i)
                if (parent->SubData().Items(i).FormClassName == lFormClassName) return nullptr;
        TKVSubData* child = parent->New(-1, QString(), lRootName, lDataClassName, lFormClassName, false, 0);
        child->SaveName = false;
        return child->BaseData();
    }
    int32_t pos = FRoot.Count();
    if (Update) {
        // The new root goes behind the last one with a smaller ID. With roots 100, 200, 400 and a
        // new 300, pos ends at 2; the node is appended at index 3 and then moved to 2.
        pos = 0;
        for (int32_t i = 0; i < FRoot.Count(); ++i) {
            if (FRoot.Items(i).BaseID() == lRootID) {
                // Read from a file that kept neither name.
                NameCategory(FRoot.Items(i), lRootName);
                return nullptr;
            }
            if (FRoot.Items(i).BaseID() < lRootID) pos = i + 1;
        }
    }
    auto& node = static_cast<TKVSubData&>(FRoot.AddItem());
    node.SetBaseID(lRootID);
    // There is no item yet, so this fills the node's own name without any renaming elsewhere.
    // SetDataClassName then makes the item, and NameCategory has to follow it to give the item the
    // name.
    node.SetName(lRootName);
    node.FormClassName = lFormClassName;
    node.SetDataClassName(lDataClassName);
    NameCategory(node, lRootName);
    node.SaveName = false;
    FRoot.Move(FRoot.Count() - 1, pos);
    return FRoot.Items(pos).BaseData();
}

// Every node of the form class goes, at root level or, when a parent class is given, directly
// below each matching parent.
void TKVMain::RemoveRootData(const QString& lFormClassName, const QString& ParentFormClassName)
{
    // Both loops run backwards because a deletion shifts the later indexes.
    for (int32_t i = FRoot.Count() - 1; i >= 0; --i) {
        TKVSubData& root = FRoot.Items(i);
        if (!ParentFormClassName.isEmpty()) {
            if (root.FormClassName != ParentFormClassName) continue;
            for (int32_t j = root.SubData().Count() - 1; j >= 0; --j)
                if (root.SubData().Items(j).FormClassName == lFormClassName) root.SubData().Delete(j);
        } else if (root.FormClassName == lFormClassName) {
            // The node's destructor clears this pointer just for the alternatives in KVMainList;
            // here it is cleared for this one, listed or not.
            if (LastShownDiagramNode == &root) LastShownDiagramNode = nullptr;
            FRoot.Delete(i);
        }
    }
}

void TKVMain::InitializeReportTree()
{
    FReport.clear();
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t ndx : reg.VisitOrder()) {
        const TRepFormDataRegisterData& e = reg.Entry(ndx);
        InsertRootReport(e.RootNodeText, ndx, e.ExpandType, e.PrePeriodText, e.RootBaseID);
    }
}

// The register index is kept with the report, so UpdateReportTree can return to the entry's
// callbacks. Reports are later shown in the order they are appended.
void TKVMain::InsertRootReport(const QString& lRootName, int32_t lFormNdx, TExpandType lExpandType,
                               const QString& lPrePeriodText, int32_t lBaseID)
{
    TKVReport r;
    r.FName = lRootName;
    r.FBaseReportNdx = lFormNdx;
    r.FExpandType = lExpandType;
    r.FPrePeriodText = lPrePeriodText;
    r.FBaseID = lBaseID;
    FReport.push_back(std::move(r));
}

// The result is an index into the register, not a position in FReport; the first match wins and -1
// means none.
int32_t TKVMain::GetReportNdxById(int32_t ID) const
{
    for (const TKVReport& r : FReport)
        if (r.FBaseID == ID) return r.FBaseReportNdx;
    return -1;
}

int32_t TKVMain::ReportNdxByName(const QString& Text) const
{
    for (const TKVReport& r : FReport)
        if (r.FName == Text) return r.FBaseReportNdx;
    return -1;
}

// The nodes are built aside and moved in at the end, so the view's list is replaced in one step.
void TKVMain::UpdateReportTree(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // Tag 1 holds back the rebuild and the notification as well.
    if (FReportTV.Tag == 1) return;
    // Exactly twelve months still count as a single year.
    const bool multiYear = CalcEnd > IncMonth(CalcBegin, 12);
    const TRepFormDataRegister& reg = RepFormDataRegister();
    std::vector<TReportTreeNode> nodes;
    for (const TKVReport& r : FReport) {
        if (r.FBaseReportNdx < 0 || r.FBaseReportNdx >= reg.Count()) continue;
        const TRepFormDataRegisterData& e = reg.Entry(r.FBaseReportNdx);
        if (e.IsVisibleCb && !e.IsVisibleCb()) continue;
        if (r.FBaseID >= kHiddenReportBaseID) continue;
        TReportTreeNode top;
        top.Text = r.FName;
        // Children of an etGetList report carry the parent's own index; those of etCompList are
        // looked up by name and get -1 when no report has it.
        if (r.FExpandType == etGetList || r.FExpandType == etCompList) {
            top.Data = r.FBaseReportNdx;
            QStringList children;
            if (e.ChildRepCb) e.ChildRepCb(children);
            for (const QString& line : children)
                top.Children.push_back(
                    {line, r.FExpandType == etGetList ? r.FBaseReportNdx : ReportNdxByName(line), {}});
        } else if (!r.FPrePeriodText.isEmpty() || (r.FExpandType != etNone && multiYear)) {
            // The top line opens no report itself, as the index moves to its children.
            top.Data = -1;
            if (!r.FPrePeriodText.isEmpty()) top.Children.push_back({r.FPrePeriodText, r.FBaseReportNdx, {}});
            // One child for each twelve months begun: January 2020 to July 2022 gives three,
            // starting in 2020, 2021 and 2022.
            for (TDateTime start = CalcBegin; CalcEnd > start; start = IncMonth(start, 12))
                top.Children.push_back({YearOrFiscalYearText(start), r.FBaseReportNdx, {}});
        } else {
            top.Data = r.FBaseReportNdx;
        }
        nodes.push_back(std::move(top));
    }
    FReportTV.Nodes = std::move(nodes);
    if (onReportsUpdated) onReportsUpdated();
}

}  // namespace kx
