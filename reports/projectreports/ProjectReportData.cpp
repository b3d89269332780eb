/*
 * Holds the entries, the list and the data item of a project report, and resolves entries against
 * the current alternative. An entry keeps no pointer to its report: it stores a root id from the
 * form register and a year position, and its window, name and validity are looked up anew on each
 * call, the last two by walking the current report tree. The project report owns its list and
 * marks itself changed through its setters. Free functions collect the project reports below their
 * group node and enter the classes in the stream registry.
 */
#include "reports/projectreports/ProjectReportData.h"

#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <utility>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TSingleReportItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TCombinedReportCollection, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TProjectReportData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TProjectReportBaseData, TKVBaseData)

// --- one entry ------------------------------------------------------------------------------

void TSingleReportItem::DeclareProperties(TPropertyDecl<TSingleReportItem>& p)
{
    using C = TSingleReportItem;
    p.Prop("Enabled", &C::Enabled);
    p.Prop("YearNdx", &C::YearNdx);
    // A date of 0 is the declared default and stays out of the stream.
    p.Prop("ProdGraphStart", &C::ProdGraphStart).Stored(&C::IsProdGraphStartStored);
    p.Prop("ProdGraphDays", &C::ProdGraphDays);
    p.Prop("DurCurveType", &C::DurCurveType);
    p.Prop("EcoReportDesign", &C::EcoReportDesign);
    p.Prop("StrategyMonthNdx", &C::StrategyMonthNdx);
    p.Prop("ReportID", &C::ReportID);
    p.Prop("SiteUID", &C::SiteUID);
    p.Prop("FuelID", &C::FuelID);
}

TSingleReportItem::TSingleReportItem()
{
    // Without a calculation object the start stays 0, the value that is left out of the stream.
    if (TExtCondCalc* ext = GetExtCondCalc()) ProdGraphStart = ext->CalcStartTime();
}

// Copies field by field, so a new field has to be added here as well as in DeclareProperties;
// otherwise the editor, which works on a copy of the list, would lose its value. A destination of
// another class is left to the base method.
void TSingleReportItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TSingleReportItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->Enabled = Enabled;
    d->YearNdx = YearNdx;
    d->ProdGraphStart = ProdGraphStart;
    d->ProdGraphDays = ProdGraphDays;
    d->DurCurveType = DurCurveType;
    d->EcoReportDesign = EcoReportDesign;
    d->StrategyMonthNdx = StrategyMonthNdx;
    d->ReportID = ReportID;
    d->SiteUID = SiteUID;
    d->FuelID = FuelID;
}

int32_t ReportIDOfTreeNode(int32_t RowIndex)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    // Group nodes carry a negative row and so get 0, which is also the ReportID of an entry
    // without a report.
    if (RowIndex < 0 || RowIndex >= reg.Count()) return 0;
    // The id the register gives to the row's window class (its first row).
    return reg.GetRootNodeIDByFormClassName(reg.Entry(RowIndex).FormClassName);
}

TKVBaseReportForm* TSingleReportItem::ReportForm() const
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->ReportFormByID(ReportID) : nullptr;
}

namespace {

// Visits the report tree's nodes, parents before children, that carry a register row
// of the entry's report; Visit(node, level, position among siblings, parent) answers
// true to stop.
template <class F>
bool WalkEntryNodes(const std::vector<TReportTreeNode>& Nodes, int32_t ReportID, int32_t Level,
                    const TReportTreeNode* Parent, const F& Visit)
{
    for (size_t i = 0; i < Nodes.size(); ++i) {
        const TReportTreeNode& n = Nodes[i];
        // The position counts all siblings, matching or not, because callers compare it with
        // YearNdx. A group node with negative data is not visited itself, but its children are
        // still searched.
        if (n.Data >= 0 && ReportIDOfTreeNode(n.Data) == ReportID && Visit(n, Level, int32_t(i), Parent)) return true;
        if (WalkEntryNodes(n.Children, ReportID, Level + 1, &n, Visit)) return true;
    }
    return false;
}

const std::vector<TReportTreeNode>* CurrentReportTree()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? &alt->ReportTV().Nodes : nullptr;
}

}  // namespace

// A match at root level gives the root's text whatever YearNdx holds. Below the root the position
// must equal YearNdx: with YearNdx 2, the third child of "Energy", named "Year 3", gives "Energy -
// Year 3".
QString TSingleReportItem::ReportName() const
{
    const std::vector<TReportTreeNode>* tree = CurrentReportTree();
    if (!tree || ReportID == 0) return {};
    QString name;
    WalkEntryNodes(*tree, ReportID, 0, nullptr,
                   [&](const TReportTreeNode& n, int32_t Level, int32_t Pos, const TReportTreeNode* Parent) {
                       if (Level == 0) {
                           name = n.Text;
                           return true;
                       }
                       if (Pos != YearNdx) return false;
                       name = (Parent ? Parent->Text : QString()) + QStringLiteral(" - ") + n.Text;
                       return true;
                   });
    return name;
}

// Stricter than ReportName: a root node counts only for YearNdx -1, and a year node only directly
// below a root at the position YearNdx. An entry can therefore have a name and still be invalid.
bool TSingleReportItem::IsValid() const
{
    const std::vector<TReportTreeNode>* tree = CurrentReportTree();
    if (!tree || ReportID == 0) return false;
    const bool found = WalkEntryNodes(*tree, ReportID, 0, nullptr,
                                      [&](const TReportTreeNode&, int32_t Level, int32_t Pos, const TReportTreeNode*) {
                                          return (Level == 0 && YearNdx == -1) || (Level == 1 && Pos == YearNdx);
                                      });
    if (!found) return false;
    // A SiteUID of 0 names no single site, so there is nothing to look up.
    if (SiteUID == 0) return true;
    TSitesDataCalc* sites = GetSitesDataCalc();
    return sites && sites->UIDToSiteNdx(SiteUID) >= 0;
}

// --- the list --------------------------------------------------------------------------------

void TCombinedReportCollection::AssignTo(TPersistent& Dest) const
{
    // Another list copies the entries through its own Assign.
    if (dynamic_cast<TCombinedReportCollection*>(&Dest)) return;
    TCollection::AssignTo(Dest);
}

TPersistent& TCombinedReportCollection::AddItem()
{
    TPersistent& item = TCollectionOf<TSingleReportItem>::AddItem();
    // Takes back the start date that the constructor has just set.
    static_cast<TSingleReportItem&>(item).ProdGraphStart = 0;
    return item;
}

TSingleReportItem& TCombinedReportCollection::AddEntry()
{
    // Builds the entry directly instead of through AddItem, which would reset the start date to 0.
    FItems.push_back(std::make_unique<TSingleReportItem>());
    return static_cast<TSingleReportItem&>(*FItems.back());
}

// Swaps the owning pointers, not the contents, so references to the entries stay good. Positions
// outside the list are ignored.
void TCombinedReportCollection::Exchange(int32_t A, int32_t B)
{
    if (A == B || A < 0 || B < 0 || A >= Count() || B >= Count()) return;
    std::swap(FItems[size_t(A)], FItems[size_t(B)]);
}

// --- the project report ----------------------------------------------------------------------

void TProjectReportData::DeclareProperties(TPropertyDecl<TProjectReportData>& p)
{
    using C = TProjectReportData;
    p.Prop("CurrencyIndex", &C::FCurrencyIndex, &C::SetCurrencyIndex);
    p.Prop("ReportCollection", &C::FReportCollection);
}

TProjectReportData::TProjectReportData() : FReportCollection(std::make_unique<TCombinedReportCollection>()) {}
TProjectReportData::~TProjectReportData() = default;

void TProjectReportData::SetCurrencyIndex(int32_t Value)
{
    // Setting the same value again leaves the changed state alone, so storing an untouched form
    // does not mark the report through this setter.
    if (Value == FCurrencyIndex) return;
    FCurrencyIndex = Value;
    SetChanged(true);
}

void TProjectReportData::SetReportCollection(std::unique_ptr<TCombinedReportCollection> Value)
{
    // A null list is replaced by an empty one, because ReportCollection() dereferences the pointer
    // without a test.
    FReportCollection = Value ? std::move(Value) : std::make_unique<TCombinedReportCollection>();
    SetChanged(true);
}

void TProjectReportData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TProjectReportData*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // The report's contents only; the item keeps its own identity.
    d->FCurrencyIndex = FCurrencyIndex;
    // Copies into the list that the destination already owns. Neither this nor the index above
    // goes through the setters, so SetChanged is not called here.
    d->FReportCollection->Assign(*FReportCollection);
}

namespace {
bool OlderMenuInterface()
{
    const TSettings* s = Settings();
    // Without settings the answer is false and both kinds of item stay hidden.
    return s && !s->NewUICMD;
}
}  // namespace

bool TProjectReportData::IsVisible() const { return OlderMenuInterface(); }
bool TProjectReportBaseData::IsVisible() const { return OlderMenuInterface(); }

// --- the project's project reports ------------------------------------------------------------

QList<TProjectReportData*> ProjectReportsOfCurrent()
{
    QList<TProjectReportData*> list;
    TProjectIDCalc* pid = GetProjectIDCalc();
    TKVMain* alt = CurrentKVMain();
    TKVBaseData* group = pid ? pid->GetProjectReports() : nullptr;
    TKVSubData* node = alt && group ? alt->GetSubData(group) : nullptr;
    if (!node) return list;
    for (int32_t i = 0; i < node->SubData().Count(); ++i)
        if (auto* r = dynamic_cast<TProjectReportData*>(node->SubData().GetItems(i).BaseData())) list << r;
    return list;
}

void GetProjectReportNames(QStringList& List)
{
    for (TProjectReportData* r : ProjectReportsOfCurrent()) List << r->GetDataName();
}

void RegisterProjectReportClasses()
{
    for (const TClassInfo* c : {&TSingleReportItem::StaticClassInfo(), &TCombinedReportCollection::StaticClassInfo(),
                                &TProjectReportData::StaticClassInfo(), &TProjectReportBaseData::StaticClassInfo()})
        RegisterClass(*c);
}

void UnregisterProjectReportClasses()
{
    // Takes the classes out in the reverse of the order in which they were registered.
    for (const TClassInfo* c : {&TProjectReportBaseData::StaticClassInfo(), &TProjectReportData::StaticClassInfo(),
                                &TCombinedReportCollection::StaticClassInfo(), &TSingleReportItem::StaticClassInfo()})
        UnRegisterClass(*c);
}

}  // namespace kx
