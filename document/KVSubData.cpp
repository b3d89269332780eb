/*
 * Implements the nodes of an alternative's data tree: a node can own one data item, created from a
 * class name, and owns a collection of child nodes that leads back to it as their owner. Setting
 * the class name creates the item and enters it in a process-wide index, which finds the node of
 * an item without a search. Names are kept in the item where there is one. A rename in the first
 * alternative, the reference, is repeated in the others by switching the current alternative, so
 * naming depends on which one is current. The remaining methods mostly walk the subtree, parent
 * before children, to find or collect items.
 */
#include "document/KVSubData.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "foundation/axsDialogs.h"
#include "platform/stream/Filer.h"

#include <QtCore/QSet>

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace kx {

// ---- node ---------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVSubData, TPersistent)

void TKVSubData::DeclareProperties(TPropertyDecl<TKVSubData>& p)
{
    // DataClassName comes before BaseData: reading it creates the item the keys go into.
    p.Prop("DataType", &TKVSubData::FDataType, &TKVSubData::SetDataType).Stored(false);
    p.Prop("DataClassName", &TKVSubData::FDataClassName, &TKVSubData::SetDataClassName);
    p.Prop("FormClassName", &TKVSubData::FormClassName);
    p.Prop("BaseID", &TKVSubData::FBaseID, &TKVSubData::SetBaseID);
    p.Object("BaseData", [](TKVSubData& n) { return n.FBaseData.get(); });
    p.Object("SubData", [](TKVSubData& n) { return n.FSubData.get(); });
    p.Prop("Name", &TKVSubData::GetName, &TKVSubData::SetName).Stored(&TKVSubData::IsNameStored);
    p.Prop("SaveVersionData", &TKVSubData::SaveVersionData);
}

namespace {

// Every node's item -> the node. The calculation asks for items' nodes in every hour's
// formulas, from the periods' threads; the tree is edited on the main thread.
struct TItemNodeIndex {
    // Lookups take the lock shared, entering and removing take it exclusively. It covers the map
    // alone: a node handed out by NodeOfItem is used after the lock is released.
    std::shared_mutex Lock;
    std::unordered_map<const TKVBaseData*, TKVSubData*> Nodes;
};
TItemNodeIndex& ItemNodeIndex()
{
    static auto* index = new TItemNodeIndex;  // never freed: nodes may outlive static data
    return *index;
}

}  // namespace

// The item serves as a key and is not dereferenced; null or an unknown address gives null.
TKVSubData* TKVSubData::NodeOfItem(const TKVBaseData* BD)
{
    if (!BD) return nullptr;
    TItemNodeIndex& index = ItemNodeIndex();
    std::shared_lock lock(index.Lock);
    const auto it = index.Nodes.find(BD);
    return it == index.Nodes.end() ? nullptr : it->second;
}

// The index entry goes before the item is freed, or a new item at the same address could be traced
// to this node. The lock is released before the reset, so the item's destructor does not run under
// it.
void TKVSubData::DropBaseData()
{
    if (!FBaseData) return;
    {
        TItemNodeIndex& index = ItemNodeIndex();
        std::unique_lock lock(index.Lock);
        index.Nodes.erase(FBaseData.get());
    }
    FBaseData.reset();
}

TKVSubData::TKVSubData() : FSubData(std::make_unique<TKVSubDataColl>(this)) {}

TKVSubData::~TKVSubData()
{
    // Done by hand because the member's own destruction would free the item and leave its index
    // entry behind.
    DropBaseData();
    // The alternatives' pointers at a node must not outlive it, whoever frees it.
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        TKVMain* m = KVMainList().Items(i);
        if (m->LastShownDiagramNode == this) m->LastShownDiagramNode = nullptr;
        if (m->SelectedAfterDelete == this) m->SelectedAfterDelete = nullptr;
    }
}

// Null for a node in no collection or in one without an owning node; the methods here take such a
// node for a root.
TKVSubData* TKVSubData::GetOwner() const { return FCollection ? FCollection->GetOwner() : nullptr; }

// Copies the content and does not take over the pointer. Without an item of its own the node
// ignores a non-null Value, so SetDataClassName has to come first, as in AssignTo.
void TKVSubData::SetBaseData(const TKVBaseData* Value)
{
    if (!Value) {
        DropBaseData();
        return;
    }
    if (FBaseData) FBaseData->Assign(*Value);
}

void TKVSubData::SetSubData(const TKVSubDataColl& Value) { FSubData->Assign(Value); }

// Setting the same name again keeps the item and its data; a different name discards them. An
// unknown class leaves the node without an item but with the name kept.
void TKVSubData::SetDataClassName(const QString& Value)
{
    // A class this version does not know is passed over with its keys (a newer version's
    // item); a text that is no class name at all is a damaged file, whose item would be
    // lost the same way.
    if (!Value.isEmpty() && !IsStreamName(Value))
        throw EStreamCorrupt(QStringLiteral("The object stream is damaged: a node's item class \"%1\" is no class name")
                                 .arg(ShownStreamName(Value)));
    if (Value != FDataClassName) {
        FDataClassName = Value;
        DropBaseData();
    }
    if (FBaseData) return;
    try {
        const TClassInfo* c = GetClass(FDataClassName);
        // The cast below relies on this test: a registered class that is no TKVBaseData gives no
        // item.
        if (c && c->InheritsFrom(TKVBaseData::StaticClassInfo())) {
            std::unique_ptr<TKVBaseData> item(static_cast<TKVBaseData*>(c->CreateInstance()));
            if (item) {
                TItemNodeIndex& index = ItemNodeIndex();
                std::unique_lock lock(index.Lock);
                // Entered while the local pointer still owns the item, so it is freed if the
                // insertion throws.
                index.Nodes[item.get()] = this;
            }
            FBaseData = std::move(item);
        }
    } catch (const std::exception&) {
        // A failed creation is not passed on: the node stays usable without an item, and its
        // methods test FBaseData for that. The exception for a damaged name is thrown before the
        // try and does reach the caller.
        DropBaseData();
    }
}

namespace {
struct TRegisterEntry {
    QString FormClass, DataClass;
    int32_t BaseID;
};
// The form/data register's answers by data type; the item classes of the kinds serve
// while no data form of the kind is registered.
TRegisterEntry RegisterFor(TKVDataType t)
{
    // Either a base ID or a form class is enough for the register to count as knowing the kind.
    const TFormDataRegister& reg = FormDataRegister();
    if (reg.GetBaseIDByDataType(t) != -1 || !reg.GetFormClassNameByDataType(t).isEmpty())
        return {reg.GetFormClassNameByDataType(t), reg.GetDataClassNameByDataType(t), reg.GetBaseIDByDataType(t)};
    // Indexed by the enum value, so the order must follow TKVDataType. There is no element for
    // kdNone, which SetDataType turns away before calling.
    static const char* const dataClasses[] = {"TProjectIDData", "TExtCond", "TPriorityPeriods", "TFuels",
                                              "THeatDemand",    "TElecDemand", "TEnergyPlant", "TControlData",
                                              "TEconomyData"};
    return {QString(), QString::fromLatin1(dataClasses[t]), 0};
}
}  // namespace

// Starts from the register's answer and lets the switch override parts of it. A root gets the
// kind's own negative ID, while a child of the kinds that make the distinction gets -1: a fuel
// node is -50 as a root and -1 below one.
void TKVSubData::SetDataType(TKVDataType Value)
{
    if (Value == kdNone || Value < 0 || Value > kdNone) return;
    // The node must already be in its collection, or a child would be set up as a root.
    const bool root = GetOwner() == nullptr;
    const TRegisterEntry reg = RegisterFor(Value);
    QString form = reg.FormClass, data = reg.DataClass;
    int32_t id = reg.BaseID;
    switch (Value) {
    case kdExtCond: id = -25; break;
    case kdFuel:
        if (root) form = QStringLiteral("TFuelBase");
        id = root ? -50 : -1;
        break;
    case kdHeatDemand:
        if (root) form = QStringLiteral("TDemandBaseForm");
        data = QStringLiteral("THeatDemand");
        id = root ? -100 : -1;
        break;
    case kdElecDemand:
        if (root) form = QStringLiteral("TDemandBaseForm");
        data = QStringLiteral("TElecDemand");
        id = root ? -200 : -1;
        break;
    case kdEnergyPlant:
        if (root) form = QStringLiteral("TEnergyUnitBase");
        data = QStringLiteral("TEnergyPlant");
        id = root ? -300 : -1;
        break;
    case kdEconomy:
        // Economy nodes take nothing from the register; form, class and ID are all set here.
        form = root ? QStringLiteral("TEconomyBase") : QStringLiteral("TEconomy");
        data = QStringLiteral("TEconomyData");
        id = root ? -400 : -1;
        break;
    default: break;
    }
    FormClassName = form;
    SetDataClassName(data);
    FBaseID = id;
}

// The node's own name shows through when there is no item or the item has no name.
QString TKVSubData::GetName() const
{
    if (FBaseData && !FBaseData->GetDataName().isEmpty()) return FBaseData->GetDataName();
    return FName;
}

// Gives the places that refer to items of this class by name, in the order SetName notifies them.
// An empty list means no one is told.
QList<TDataNameChangeHook> DataNameChangeHooks(const QString& DataClassName, const TKVBaseData* Item)
{
    using H = TDataNameChangeHook;
    if (DataClassName == QLatin1String("TEnergyPlant")) return {H::EconomyECU, H::EnergyPlantECU};
    if (DataClassName == QLatin1String("TFuels")) return {H::EconomyFuel, H::EnergyPlantECU, H::EnergyPlantFuel};
    if (DataClassName == QLatin1String("TExtCondWeather")) return {H::EconomyWeather, H::ExtCondWeatherTSF};
    if (DataClassName == QLatin1String("TPriorityPeriods")) return {H::EconomyElecMarket};
    if (DataClassName == QLatin1String("TDemandData")) return {H::EconomyDemand, H::EnergyPlantECU};
    if (DataClassName == QLatin1String("TIndexData")) return {H::EconomyIndex};
    // Storage items are recognised by ancestry, so classes derived from TStStorageBaseData count
    // too; the classes above must match exactly.
    if (Item)
        for (const TClassInfo* c = &Item->ClassType(); c; c = c->Parent)
            if (qstrcmp(c->Name, "TStStorageBaseData") == 0) return {H::EconomyStorage};
    return {};
}

// Stores the name, tells the observers, then carries it from the reference to the other
// alternatives. A node without an item just stores the text.
void TKVSubData::SetName(const QString& Value)
{
    TKVMainList& list = KVMainList();
    TKVMainWindowState& state = MainWindowState();
    TKVMain* reference = list.Count() > 0 ? list.Items(0) : nullptr;
    // A rename begun in the reference starts with the flag cleared. The nested calls below run
    // with another alternative current and so leave it set.
    if (CurrentKVMain() && CurrentKVMain() == reference) state.PropagatedRename = false;
    // Asked before anything is written, since the check may also change the item's unique ID.
    if (!RenameAllowed()) {
        axsShowMessage(QStringLiteral("Renaming not possible in alternative"));
        return;
    }
    if (FBaseData) {
        const QString old = FBaseData->GetDataName().trimmed();
        FBaseData->SetDataName(Value.trimmed());
        FName = Value;
        TDataTreeObservers& obs = DataTreeObservers();
        if (obs.SetNodeText) obs.SetNodeText(this, Value);
        // Dependents are told of real renames only: not while loading, not for a first name, and
        // not when a copy gets its suffix, as in "Boiler" to "Boiler_Copy".
        if (!state.LoadDataObjectInProgress && old != Value && Value != old + QStringLiteral("_Copy") &&
            !old.isEmpty()) {
            TKVMain* cur = CurrentKVMain();
            const QList<TDataNameChangeHook> hooks = DataNameChangeHooks(FDataClassName, FBaseData.get());
            if (cur && !hooks.isEmpty()) {
                // The flag is up just during the notifications and is taken down on the exception
                // path as well.
                cur->DataNameChangeInProgress = true;
                try {
                    for (TDataNameChangeHook h : hooks)
                        if (obs.DataNameChange) obs.DataNameChange(h, old, Value);
                } catch (...) {
                    cur->DataNameChangeInProgress = false;
                    throw;
                }
                cur->DataNameChangeInProgress = false;
            }
        }
        // The nested SetName calls see a current alternative other than the reference, so they do
        // not enter this branch and the rename cannot spread in circles.
        if (CurrentKVMain() && CurrentKVMain() == reference && list.Count() > 1 && !state.LoadDataObjectInProgress) {
            TCurrentKVMainGuard guard;
            // Declared after the guard and so destroyed before it, also when a nested rename
            // throws.
            struct TFlagReset {
                ~TFlagReset() { MainWindowState().PropagatedRename = false; }
            } reset;
            for (int32_t i = 1; i < list.Count(); ++i) {
                // Lets the nested call pass RenameAllowed, which would otherwise refuse an item
                // that the reference holds too.
                state.PropagatedRename = true;
                SetCurrentKVMain(list.Items(i));
                // Alternatives without the item are passed over.
                if (TKVSubData* counterpart = list.Items(i)->GetSubDataByIdAndBaseData(FBaseData.get())) {
                    counterpart->SetName(Value);
                    if (obs.StartEdit) obs.StartEdit(counterpart);
                }
            }
        }
        // The symbols' labels show the new name.
        if (FBaseData->GetPrimaryGraphComponents().Count() > 0) FBaseData->GetPrimaryGraphComponents().Redraw(true);
    } else {
        FName = Value;
    }
}

// Bypasses the item, the permission check and the observers.
void TKVSubData::SetNameField(const QString& Value) { FName = Value; }

// Not a pure query: in an alternative it can give the item a new identity. Renaming is free in the
// reference, for categories with a positive ID and during the bulk operations flagged below.
bool TKVSubData::RenameAllowed()
{
    TKVMainList& list = KVMainList();
    const TKVMainWindowState& s = MainWindowState();
    TKVMain* cur = CurrentKVMain();
    if (list.Count() <= 1 || s.DuringReadProject || !cur || cur == list.Items(0) || FBaseID >= 1 ||
        s.PropagatedRename || s.CloneDataInProgess || s.LoadDataObjectInProgress || s.CopyDataInProgess ||
        s.SyncronizeInProgess || !FBaseData)
        return true;
    auto holds = [](TKVMain* m, uint32_t id) {
        QList<uint32_t> ids;
        m->GetUniqueIDList(ids, false);
        return ids.contains(id);
    };
    TCurrentKVMainGuard guard;
    const uint32_t u = FBaseData->UniqueID();
    // An item shared with the reference can be renamed from there only.
    if (holds(list.Items(0), u)) return false;
    // Copies in other alternatives do not stop the rename here, as the item is detached from them.
    // The ID is read again in each pass because an earlier detach may have altered it.
    if (cur->GetAltName() != QLatin1String(ReferenceAlternativeName)) {
        for (int32_t i = 1; i < list.Count(); ++i) {
            TKVMain* m = list.Items(i);
            if (m->GetAltName() == cur->GetAltName()) continue;
            // Detach the item from its copies elsewhere.
            if (holds(m, FBaseData->UniqueID())) FBaseData->SetUniqueID(0);
        }
        return true;
    }
    // Reached when the current alternative bears the reference's name without being first in the
    // list; here any other holder prevents the rename.
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->GetAltName() == cur->GetAltName()) continue;
        if (holds(m, u)) return false;
    }
    return true;
}

// Adds a child and names it so that it does not clash with items anywhere under the same root, not
// just among its siblings. AUID 0 leaves the item's ID as it is, and AddNew puts DefNew in front
// of the first name tried.
TKVSubData* TKVSubData::New(int32_t DType, const QString& DefNew, const QString& DefName,
                            const QString& lDataClassName, const QString& lFormClassName, bool AddNew, uint32_t AUID)
{
    auto& node = static_cast<TKVSubData&>(FSubData->AddItem());
    node.FormClassName = lFormClassName;
    // Creates the item that Initialize, SetUniqueID and SetName then work on.
    node.SetDataClassName(lDataClassName);
    if (node.FBaseData) node.FBaseData->Initialize(DType);
    QString candidate = DefName;
    if (AUID != 0 && node.FBaseData) node.FBaseData->SetUniqueID(AUID);
    if (AddNew) candidate = (DefNew + QLatin1Char(' ') + candidate).trimmed();

    TKVSubData* top = this;
    while (top->GetOwner()) top = top->GetOwner();
    const uint32_t selfId = FBaseData ? FBaseData->UniqueID() : 0;
    {
        TCurrentKVMainGuard guard;
        TKVMainList& list = KVMainList();
        int32_t n = 0;
        // With no alternatives listed, one pass still checks this tree.
        const int32_t passes = list.Count() > 0 ? list.Count() : 1;
        for (int32_t a = 0; a < passes; ++a) {
            TKVMain* alt = list.Count() > 0 ? list.Items(a) : nullptr;
            if (alt) SetCurrentKVMain(alt);
            QList<TKVBaseData*> items;
            top->GetBDList(items);
            QList<const TKVBaseData*> listed;
            for (TKVBaseData* bd : items) {
                TKVSubData* there = alt ? alt->GetSubData(bd) : GetItemByBaseData(bd);
                // Headings do not reserve a name.
                if (there && there->HasBoldData()) continue;
                listed << bd;
            }
            bool matched = true;
            while (matched) {
                matched = false;
                for (const TKVBaseData* bd : listed) {
                    // The new item must not clash with itself, and this node may share its name
                    // with the child.
                    if (bd == node.FBaseData.get() || (FBaseData && bd->UniqueID() == selfId)) continue;
                    if (bd->GetDataName() == candidate) {
                        ++n;
                        // Each hit restarts the scan, as the new candidate may equal a name
                        // already passed. With an empty DefNew and "Boiler" and "Boiler_1"
                        // present, n goes to 1, then 2, and "Boiler_2" remains. The counter runs
                        // on through the alternatives.
                        candidate = (DefNew + QStringLiteral("%1_%2").arg(DefName).arg(n)).trimmed();
                        matched = true;
                        break;
                    }
                }
            }
        }
    }
    // Done outside the guarded block, because SetName acts on the current alternative.
    node.SetName(candidate);
    return &node;
}

// Compares with the siblings under the same parent in every alternative. A root, or a node whose
// parent has no item, keeps its name, as there is no ID to find the parent by.
QString TKVSubData::MakeNameUnique()
{
    const QString start = GetName();
    TKVSubData* parent = GetOwner();
    if (!parent || !parent->FBaseData) return start;
    const uint32_t p = parent->FBaseData->UniqueID();
    const uint32_t mine = FBaseData ? FBaseData->UniqueID() : 0;
    int32_t n = 0;
    QString candidate = start;
    {
        TCurrentKVMainGuard guard;
        TKVMainList& list = KVMainList();
        // Each sibling list is compared with the candidate again until nothing
        // matches, so "A", "A", "A_1" cannot end with two "A_1".
        auto siblingsOf = [&](TKVMain* alt) -> TKVSubData* {
            if (!alt) return parent;
            return alt->GetSubDataById(p);
        };
        const int32_t passes = list.Count() > 0 ? list.Count() : 1;
        for (int32_t a = 0; a < passes; ++a) {
            TKVMain* alt = list.Count() > 0 ? list.Items(a) : nullptr;
            if (alt) SetCurrentKVMain(alt);
            TKVSubData* par = siblingsOf(alt);
            // An alternative that lacks the parent cannot hold a clash.
            if (!par) continue;
            bool matched = true;
            while (matched) {
                matched = false;
                TKVSubDataColl& kids = par->SubData();
                for (int32_t i = 0; i < kids.Count(); ++i) {
                    TKVSubData& k = kids.Items(i);
                    // Siblings with this item's ID are its copies in other alternatives and may
                    // share the name.
                    if (&k == this || !k.FBaseData || k.FBaseData->UniqueID() == mine) continue;
                    if (k.GetName() == candidate) {
                        ++n;
                        // The number is added to the starting name, so a second clash gives "A_2"
                        // and not "A_1_1".
                        candidate = start + QStringLiteral("_%1").arg(n);
                        matched = true;
                        break;
                    }
                }
            }
        }
    }
    if (candidate != start) SetName(candidate);
    // Read back, since SetName may refuse the name or trim it.
    return GetName();
}

TKVSubData* TKVSubData::GetItemByBaseData(const TKVBaseData* BD)
{
    // An item has one owning node: it lies below this node when this node is among that
    // node's ancestors (a walk up the tree in place of a search through it).
    TKVSubData* node = NodeOfItem(BD);
    for (const TKVSubData* n = node; n; n = n->GetOwner())
        if (n == this) return node;
    return nullptr;
}

// Depth first, with this node's own item tested before its children; null when the ID is not in
// the subtree.
TKVBaseData* TKVSubData::GetItemByID(uint32_t lID)
{
    if (FBaseData && FBaseData->UniqueID() == lID) return FBaseData.get();
    for (int32_t i = 0; i < FSubData->Count(); ++i)
        if (TKVBaseData* hit = FSubData->Items(i).GetItemByID(lID)) return hit;
    return nullptr;
}

// Names are compared without regard to case. With AParent given, a hit counts only inside the
// payment group of that name. GroupName is passed by value, so a group found in one branch does
// not leak into the next.
TKVBaseData* TKVSubData::GetItemByDataName(const QString& ADataName, const QString& AParent, QString GroupName)
{
    if (!AParent.isEmpty() && FBaseData && FBaseData->ClassName() == QLatin1String("TEconomyData")) {
        const TPropInfo* pt = FBaseData->ClassType().Properties().Find(QStringLiteral("PaymentType"));
        if (pt && pt->Enum && pt->Enum->Name(int32_t(pt->GetOrd(*FBaseData))) == QLatin1String("ptPaymentGroup"))
            GroupName = FBaseData->GetDataName();
    }
    const bool groupMatches =
        !AParent.isEmpty() && FBaseData && GroupName.compare(AParent, Qt::CaseInsensitive) == 0;
    // A matching name in the wrong group ends the search of this branch, and the caller goes on
    // with the next sibling.
    if (FBaseData && FBaseData->GetDataName().toLower() == ADataName.toLower())
        return AParent.isEmpty() || groupMatches ? FBaseData.get() : nullptr;
    for (int32_t i = 0; i < FSubData->Count(); ++i)
        if (TKVBaseData* hit = FSubData->Items(i).GetItemByDataName(ADataName, AParent, GroupName)) return hit;
    return nullptr;
}

// Level0 leaves out the node the call starts from; the recursion passes false, so every node below
// is tested.
void TKVSubData::DataList(int32_t SubDataType, QList<std::pair<QString, uint32_t>>& SL, bool Level0)
{
    if (!Level0 && FBaseData && FBaseData->GetSubDataType() == SubDataType) {
        const QString name = FBaseData->GetDataName().isEmpty() ? GetName() : FBaseData->GetDataName();
        SL.append({name, FBaseData->UniqueID()});
    }
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).DataList(SubDataType, SL, false);
}

void TKVSubData::GetAllGraphicalComponents(QList<TGraphicalComponent*>& ReturnList)
{
    ForEachNodePreOrder(*this, [&ReturnList](TKVSubData& SD) {
        if (!SD.FBaseData) return;
        TKVGraphComponentCollection& links = SD.FBaseData->GetPrimaryGraphComponents();
        // Links that have no component at present are skipped.
        for (int32_t i = 0; i < links.Count(); ++i)
            if (TGraphicalComponent* c = links.Items(i).GraphicalComponent()) ReturnList << c;
    });
}

// The pointers stay owned by their nodes and are valid only until an item is dropped.
void TKVSubData::GetBDList(QList<TKVBaseData*>& ABDList)
{
    if (FBaseData) ABDList << FBaseData.get();
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).GetBDList(ABDList);
}

void TKVSubData::GetUniqueIDList(QList<uint32_t>& AUidList)
{
    if (FBaseData) AUidList << FBaseData->UniqueID();
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).GetUniqueIDList(AUidList);
}

// Upper case, so the entries suit comparisons that ignore case.
void TKVSubData::GetDataNameList(QStringList& ADataNameList)
{
    if (FBaseData) ADataNameList << FBaseData->GetDataName().toUpper();
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).GetDataNameList(ADataNameList);
}

void TKVSubData::GetDataSymbolList(QStringList& ADataSymbolList)
{
    if (FBaseData && IsSymbolDataClass(FDataClassName)) ADataSymbolList << GetItemSymbol(*FBaseData).toUpper();
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).GetDataSymbolList(ADataSymbolList);
}

namespace {
// The payment type identifier of an economy item ("" for other items).
QString PaymentTypeOf(const TKVBaseData* bd)
{
    if (!bd) return QString();
    // Read through the published properties, so the economy item's class need not be known here.
    const TPropInfo* p = bd->ClassType().Properties().Find(QStringLiteral("PaymentType"));
    if (!p || !p->Enum) return QString();
    return p->Enum->Name(int32_t(p->GetOrd(*bd)));
}
bool IsGroupPayment(const TKVBaseData* bd)
{
    const QString t = PaymentTypeOf(bd);
    return t == QLatin1String("ptPaymentGroup") || t == QLatin1String("ptEnvironmentGroup");
}
}  // namespace

// Tells headings from ordinary entries, which New uses to decide whose names count. The negative
// IDs set by SetDataType do not make a node bold.
bool TKVSubData::HasBoldData() const
{
    if (FBaseID > 0 || FDataClassName == QLatin1String("TKVDataGroup")) return true;
    const TKVSubData* parent = GetOwner();
    if (!parent) return false;
    if (FormClassName == QLatin1String("TEconomy") && IsGroupPayment(FBaseData.get())) return true;
    // Anything directly below these categories is a heading as well.
    switch (parent->FBaseID) {
    case 800:
    case 100:
    case 200:
    case 750:
    case 720: return true;
    default: return false;
    }
}

// Not const, because one form class name is replaced on the way. The checks return at the first
// refusal, and what passes them all is editable.
bool TKVSubData::HasEditableData()
{
    if (FBaseData && FBaseData->ClassName() == QLatin1String("TKVDataGroup")) return false;
    const TKVSubData* parent = GetOwner();
    if (!parent) {
        switch (FBaseID) {
        case 350: case 375: case 400: case 500: case 600: case 650: case 690: case 750: case 760: return false;
        default: return true;
        }
    }
    if (FormClassName == QLatin1String("TEconomy") && IsGroupPayment(FBaseData.get())) return false;
    const int32_t p = parent->FBaseID;
    // Below 200, only nodes with the data provider form get past this line.
    if (p == 200 && FormClassName != QLatin1String("TDataProviderBaseForm")) return false;
    if (p == 720 || p == 695 || p == 100) return false;
    if (p == 350 && (FormClassName.compare(QLatin1String("TSitesBaseForm"), Qt::CaseInsensitive) == 0 ||
                     FormClassName.compare(QLatin1String("TSitesfrm"), Qt::CaseInsensitive) == 0))
        return false;
    if (p == 800 && (FormClassName == QLatin1String("TEcoRevenuesBaseForm") ||
                     FormClassName == QLatin1String("TEcoInvestBaseForm") ||
                     FormClassName == QLatin1String("TecoTaxationBaseForm") ||
                     FormClassName == QLatin1String("TEcoOperExpBaseForm")))
        return false;
    // Happens only when no check above has returned, and the new name stays on the node after the
    // call.
    if (FormClassName == QLatin1String("TSiteDataEditForm")) FormClassName = QStringLiteral("TSitesfrm");
    return !(p == 750 && FormClassName == QLatin1String("TEnvironMethodsBaseForm"));
}

// True for a root as well; false just for children of a node whose ID is 0.
bool TKVSubData::NotLevel0() const
{
    const TKVSubData* parent = GetOwner();
    return !parent || parent->ID() != 0;
}

// The legacy keys of a subtree. The tolerant reader asks for them at every key it
// cannot place, so the walk stays linear in the items: the keys are those of the
// item classes, each class is asked once, and each key is listed once.
struct TKVSubData::TLegacyKeyWalk {
    QStringList& SL;
    QSet<QString> Listed;
    QSet<const TClassInfo*> Classes;
    // Seeded with the keys already in the caller's list, so these are not added twice.
    explicit TLegacyKeyWalk(QStringList& sl) : SL(sl), Listed(sl.cbegin(), sl.cend()) {}
    void Add(const QString& Key)
    {
        if (Listed.contains(Key)) return;
        Listed.insert(Key);
        SL << Key;
    }
};

void TKVSubData::WalkLegacyKeys(TLegacyKeyWalk& Walk) const
{
    // The first item met of a class answers for all of its class, but the children are walked even
    // when the class is already known.
    if (FBaseData && !Walk.Classes.contains(&FBaseData->ClassType())) {
        Walk.Classes.insert(&FBaseData->ClassType());
        QStringList own;
        FBaseData->GetDeprecatedDataPropertyNames(own);
        for (const QString& n : own) Walk.Add(QStringLiteral("TKVSubData.BaseData.") + n);
    }
    for (int32_t i = 0; i < FSubData->Count(); ++i) FSubData->Items(i).WalkLegacyKeys(Walk);
}

void TKVSubData::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    TLegacyKeyWalk walk(SL);
    WalkLegacyKeys(walk);
}

// The class name goes first so that the target has an item to copy into, and the name goes last
// because it is written into that item. Children are copied by the collection's own Assign.
void TKVSubData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKVSubData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->SetDataClassName(FDataClassName);
    d->FDataType = FDataType;
    d->DataChanged = DataChanged;
    d->FormClassName = FormClassName;
    d->FBaseID = FBaseID;
    if (FBaseData) d->SetBaseData(FBaseData.get());
    d->SetSubData(*FSubData);
    d->SetName(GetName());
    d->SaveVersionData = SaveVersionData;
}

// ---- collection ---------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVSubDataColl, TCollection)

void TKVSubDataColl::DeclareProperties(TPropertyDecl<TKVSubDataColl>& p)
{
    p.Prop("AlternativeName", &TKVSubDataColl::AlternativeName);
}

// The back pointer is what GetOwner, and so every walk up the tree, depends on. The ID counts
// additions and stays with the node, so it is no index once nodes are moved.
TPersistent& TKVSubDataColl::AddItem()
{
    auto& node = static_cast<TKVSubData&>(TCollectionOf<TKVSubData>::AddItem());
    node.FCollection = this;
    node.FID = FNextID++;
    return node;
}

int32_t TKVSubDataColl::IndexOf(const TKVSubData* Node) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (&Items(i) == Node) return i;
    return -1;
}

// NewIndex is the place in the finished list: Move(3, 1) turns A, B, C, D into A, D, B, C. Indexes
// out of range or equal change nothing, which InsertRootData relies on when the new root belongs
// at the end.
void TKVSubDataColl::Move(int32_t CurIndex, int32_t NewIndex)
{
    const int32_t n = Count();
    if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n || CurIndex == NewIndex) return;
    auto item = std::move(FItems[size_t(CurIndex)]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(item));
}

void TKVSubDataColl::Assign(const TPersistent& Source)
{
    // The base class handles the items; AssignTo below then adds the one field that belongs to
    // this collection.
    TCollection::Assign(Source);
    if (auto* s = dynamic_cast<const TKVSubDataColl*>(&Source)) s->AssignTo(*this);
}

void TKVSubDataColl::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKVSubDataColl*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->AlternativeName = AlternativeName;
}

void TKVSubDataColl::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    // One walk serves all the items, so a class found under several of them is still asked once.
    TKVSubData::TLegacyKeyWalk walk(SL);
    for (int32_t i = 0; i < Count(); ++i) Items(i).WalkLegacyKeys(walk);
}

// Has to run before trees are built or read, since SetDataClassName leaves a node without an item
// when GetClass does not know the class.
void RegisterSubDataClasses()
{
    RegisterBaseDataClasses();
    RegisterClass(TKVSubData::StaticClassInfo());
    RegisterClass(TKVSubDataColl::StaticClassInfo());
}

}  // namespace kx
