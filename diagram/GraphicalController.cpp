/*
 * Keeps the diagrams of one alternative in step with its data tree. Each node's item gets a symbol
 * for each site it belongs on, held by the item and shown by that site's presenter; site 0 is the
 * overview. Lines are then worked out from who produces and who consumes a carrier on the site,
 * directly or through a bus bar. A line needs the symbols at both ends, so symbols come first and
 * a pass over the connections follows. Presenters report back to the controller, which stores view
 * settings and refreshes the toolbar and miniatures.
 */
#include "diagram/GraphicalController.h"

#include "diagram/KXV5GraphicData.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <map>

namespace kx {

namespace {

// Ids of the category root nodes. An item's kind is read from the id of its direct parent, for
// example 600 for a unit, and decides which symbols it gets.
constexpr int32_t kSites = 350, kTransmissions = 375, kFuels = 400, kDemands = 500, kUnits = 600, kStorages = 650,
                  kMarkets = 690;

// Kept inside a function so that it exists at the first call, whatever the start order of the
// program's other statics. While it is empty, MakePresenter creates the plain presenter.
TPresenterFactory& Factory()
{
    static TPresenterFactory f;
    return f;
}

// Gives 0 at the root of the tree, which matches no category.
int32_t ParentBase(const TKVSubData& SD)
{
    const TKVSubData* p = SD.GetOwner();
    return p ? p->BaseID() : 0;
}

int32_t CategoryOf(const TKVBaseData* Item) { return TKXDataToGraphicalController::Category(Item); }

// The base id of the node's parent, or of the node itself at the root.
int32_t BaseIdOf(const TKVBaseData* Item)
{
    const TKVSubData* node = Item ? TKVSubData::NodeOfItem(Item) : nullptr;
    if (!node) return 0;
    const TKVSubData* p = node->GetOwner();
    return p ? p->BaseID() : node->BaseID();
}

// Gives 0 both for an item that knows no site and for one with no site chosen. Callers treat the
// two alike.
uint32_t SiteOf(const TKVBaseData* Item)
{
    const auto* s = dynamic_cast<const ISiteBasedData*>(Item);
    return s ? s->GetSiteID() : 0;
}

void SetItemSiteID(TKVBaseData* Item, uint32_t SiteId)
{
    const int32_t c = CategoryOf(Item);
    // Only demands, units and storages take their site from the diagram they are added on. Markets
    // also have a site, but AddMarketComponents sets it under rules of its own.
    if (c != kDemands && c != kUnits && c != kStorages) return;
    if (auto* s = dynamic_cast<ISiteBasedData*>(Item)) s->SetSiteID(SiteId);
}

// Every item below a category's root node, in tree order.
std::vector<TKVBaseData*> ItemsOf(TKVMain& Main, int32_t BaseId)
{
    std::vector<TKVBaseData*> out;
    TKVSubData* root = Main.SubDataById(BaseId);
    if (!root) return out;
    // Starts at the root's children, so an item held by the category node itself is not listed.
    // This matters for sites, where that item holds the settings of the overview and is not a
    // site.
    for (int32_t i = 0; i < root->SubData().Count(); ++i)
        ForEachNodePreOrder(root->SubData().Items(i), [&](TKVSubData& n) {
            if (n.BaseData()) out.push_back(n.BaseData());
        });
    return out;
}

// Gives null when the item is null, has no link for the site, or has a link without a component.
// Much of the code below uses it to ask whether an item is shown on a diagram.
TGraphicalComponent* ComponentOn(TKVBaseData* Item, uint32_t SiteId)
{
    TKVGraphComponent* link = Item ? Item->GetPrimaryGraphComponents().GetItemBySiteId(SiteId) : nullptr;
    return link ? link->GraphicalComponent() : nullptr;
}

bool Contains(const std::vector<TFuelColorPair>& L, uint32_t Id)
{
    return std::any_of(L.begin(), L.end(), [Id](const TFuelColorPair& p) { return p.FuelID == Id; });
}

bool IsBus(const TGraphicalComponent* C) { return C && C->Shape() == gsConnectionBus; }

// Without graphic data there is no bus mode, and lines run directly between the items.
bool FuelBusMode() { return KXV5GraphicData() && KXV5GraphicData()->UseFuelBusInCurrentProject(); }

// The carrier of an item bound to one (markets, transmissions, demands, storages).
uint32_t CarrierOf(const TKVBaseData* Item)
{
    if (const auto* e = dynamic_cast<const TEnergyTypeUnitData*>(Item)) return e->FuelId();
    return FuelIdOfItem(Item);
}

// The transmission's carriers as the site at one of its ends takes and gives them.
void SiteFuels(TKVMain& Main, TSitedata& Site, uint32_t OnSite, std::vector<TFuelColorPair>& In,
               std::vector<TFuelColorPair>& Out)
{
    const uint32_t id = Site.UniqueID();
    for (TKVBaseData* d : ItemsOf(Main, kTransmissions)) {
        auto* t = dynamic_cast<TTransmissionData*>(d);
        if (!t || (t->SiteA() != id && t->SiteB() != id)) continue;
        // With OnSite 0 the site's transmissions to all other sites count. Otherwise only those to
        // that one site do, as its diagram shows no others.
        if (OnSite != 0 && !t->IsTransmissionBetween(id, OnSite)) continue;
        // The direction turns round here: what the transmission gives out at this site is what the
        // site takes in. Two transmissions of the same carrier put it into the list twice.
        for (const TFuelColorPair& p : t->GetOutputFuels(id)) In.push_back(p);
        for (const TFuelColorPair& p : t->GetInputFuels(id)) Out.push_back(p);
    }
}

// Owns the controllers, found by the address of their alternative. A controller keeps a reference
// to its alternative, so it has to be removed before the alternative is destroyed.
std::map<TKVMain*, std::unique_ptr<TGraphicalController>>& Registry()
{
    static std::map<TKVMain*, std::unique_ptr<TGraphicalController>> r;
    return r;
}

}  // namespace

// Affects only presenters made afterwards; existing ones stay as they are.
void SetPresenterFactory(TPresenterFactory F) { Factory() = std::move(F); }

// Transmissions have no case here because they are drawn as lines and not as symbols, so they give
// gutNone.
TGraphicalUnitType SubDataToGraphicalUnitType(const TKVSubData& SD)
{
    switch (ParentBase(SD)) {
    case kSites: return gutSite;
    case kFuels: return gutFuelBus;
    case kDemands: return gutDemand;
    case kStorages: return gutStore;
    case kMarkets: return gutMarket;
    case kUnits: {
        const auto* u = dynamic_cast<const TEnergyPlant*>(SD.BaseData());
        // Rejection units are kept in the same category as production units, so only the plant
        // type tells them apart. A unit without such data counts as a production unit.
        if (u && (u->EnergyPlantType() == eptRejection || u->EnergyPlantType() == eptHeatBlowOff))
            return gutRejectionUnit;
        return gutECU;
    }
    default: return gutNone;
    }
}

// ==== presenter ==========================================================================

TGraphicalPresenter::TGraphicalPresenter(IGraphicalListener* Listener, uint32_t SiteId, bool ShowCompLabels,
                                         bool ShowConLabels, int32_t StartZoom)
    : fListener(Listener), fSiteId(SiteId), fCurZoomInPercent(std::clamp(StartZoom, 40, 400)),
      fGridSize(int32_t(Round(fCurZoomInPercent / 100.0 * 12))), fShowConnectionLabels(ShowConLabels),
      fShowComponentLabels(ShowCompLabels)
{
    // The picture is put straight into the field, because SetBackgroundImage would send it back to
    // the listener it came from. The start zoom has been limited to 40 to 400 by now, and the grid
    // spacing follows it: 12 at 100 %, 18 at 150 %.
    if (fListener) fBackgroundImage = fListener->GetBackgroundImage(fSiteId);
}

// The components and lines belong to the data items and outlive the presenter, so they are let go
// and not deleted.
TGraphicalPresenter::~TGraphicalPresenter() { DetachAll(); }

void TGraphicalPresenter::DetachAll()
{
    // Taken off the lists first: the registrators' callbacks find nothing to remove.
    const QList<TGraphicalConnection*> cons = fConnectionList;
    const QList<TGraphicalComponent*> comps = fComponentList;
    fConnectionList.clear();
    fComponentList.clear();
    for (TGraphicalConnection* c : cons)
        if (c->Registrator() == this) c->SetRegistrator(nullptr);
    // A component that has moved to another presenter in the meantime is left alone.
    for (TGraphicalComponent* c : comps)
        if (c->Registrator() == this) {
            EraseComponent(c);
            c->SetRegistrator(nullptr);
        }
}

// Puts a component on this diagram. Canvas id and label setting are given before it is drawn, so
// the first drawing is already right. Adding it twice does no harm to the list.
void TGraphicalPresenter::AddComponent(TGraphicalComponent* Component, bool)
{
    if (!Component) return;
    ClearAllObjectFocuses();
    if (!fComponentList.contains(Component)) fComponentList.append(Component);
    Component->SetCanvasID(fSiteId);
    Component->SetAttributeStringVisible(fShowComponentLabels);
    if (Component->Registrator() != this) {
        // A component can be shown by only one presenter. The old one is told that it is being
        // deleted, because only then does it take the component off its list.
        if (Component->Registrator()) Component->Registrator()->UnRegisterComponent(Component, true);
        Component->SetRegistrator(this);
        RegisterComponent(Component);
    }
    if (fListener) fListener->ContentChanged(fSiteId);
}

// A line this presenter already shows is only redrawn, so the call can be repeated after each
// update of the connections.
void TGraphicalPresenter::AddConnection(TGraphicalConnection* Connection, bool)
{
    if (!Connection) return;
    if (!fConnectionList.contains(Connection)) fConnectionList.append(Connection);
    if (Connection->Registrator() == this)
        RedrawConnection(Connection);
    else
        Connection->SetRegistrator(this);
    if (fListener) fListener->ContentChanged(fSiteId);
}

// Takes the component off the diagram without destroying it, as when its item moves to another
// site. A component shown by another presenter is ignored.
void TGraphicalPresenter::RemoveComponent(TGraphicalComponent* Component)
{
    if (!Component || Component->Registrator() != this) return;
    UnRegisterComponent(Component, true);
    Component->SetRegistrator(nullptr);
}

void TGraphicalPresenter::RedrawComponents(bool FullRedraw)
{
    // Works on a copy of the list, so a redraw that changes the list does not disturb the loop.
    for (TGraphicalComponent* c : QList<TGraphicalComponent*>(fComponentList)) RedrawComponent(c, FullRedraw);
    // Runs backwards and checks the index again on each step, since updating a line may shorten
    // the list.
    for (qsizetype i = fConnectionList.size() - 1; i >= 0; --i)
        if (i < fConnectionList.size()) fConnectionList[i]->UpdateObject();
}

TGraphicalComponent* TGraphicalPresenter::GetComponentWithData(const TKVBaseData* Data) const
{
    for (TGraphicalComponent* c : fComponentList)
        if (c->Data() == Data) return c;
    return nullptr;
}

// Refuses a value outside 40 to 400 and then changes nothing. The listener stores the accepted
// zoom with the site's settings.
bool TGraphicalPresenter::SetZoom(int32_t Percent)
{
    if (Percent < 40 || Percent > 400) return false;
    ClearAllObjectFocuses();
    // The spacing is scaled step by step and not from 100 %, so the way taken can show: from 100
    // to 130 % it goes from 12 to 16, and then at 200 % to 25, while a direct change to 200 %
    // gives 24.
    const double ratio = double(Percent) / fCurZoomInPercent;
    // From the previous, already rounded, spacing.
    fGridSize = int32_t(Round(fGridSize * ratio));
    fCurZoomInPercent = Percent;
    if (fListener) fListener->ZoomChanged(fSiteId, Percent);
    return true;
}

void TGraphicalPresenter::SetShowConnectionLabels(bool Value)
{
    fShowConnectionLabels = Value;
    LabelsChanged();
    if (fListener) fListener->ShowConnectionLabelsChanged(fSiteId, Value);
}

// The flag is also passed to the components already shown; later ones get it in AddComponent. The
// listener is told last, when the drawing is already up to date.
void TGraphicalPresenter::SetShowComponentLabels(bool Value)
{
    fShowComponentLabels = Value;
    for (TGraphicalComponent* c : fComponentList) {
        c->SetAttributeStringVisible(Value);
        RedrawComponent(c, true);
    }
    LabelsChanged();
    if (fListener) fListener->ShowComponentLabelsChanged(fSiteId, Value);
}

void TGraphicalPresenter::SetShowLabels(bool Value)
{
    SetShowConnectionLabels(Value);
    SetShowComponentLabels(Value);
}

// The field is set first, so that the redraw shows the new picture. The listener then stores it
// with the site.
void TGraphicalPresenter::SetBackgroundImage(const QImage& Value)
{
    fBackgroundImage = Value;
    BackgroundImageChanged();
    if (fListener) fListener->SetBackgroundImage(fSiteId, Value);
}

// Takes over into the components and lines what was changed on the drawing. It has to run before
// their stored positions are used, as before a save or an arrangement.
void TGraphicalPresenter::ReadBackAll()
{
    for (TGraphicalComponent* c : fComponentList) ReadBackComponent(c);
    for (TGraphicalConnection* c : fConnectionList) ReadBackConnection(c);
}

void TGraphicalPresenter::RegisterComponent(TGraphicalComponent* Component) { DrawComponent(Component); }

// Without BeingDeleted only the drawing goes and the component stays on the list. The listener
// hears of it only if the component was still listed, so DetachAll, which empties the lists first,
// causes no reports.
void TGraphicalPresenter::UnRegisterComponent(TGraphicalComponent* Component, bool BeingDeleted)
{
    EraseComponent(Component);
    if (BeingDeleted && fComponentList.removeAll(Component) > 0 && fListener) fListener->ContentChanged(fSiteId);
}

void TGraphicalPresenter::RedrawComponent(TGraphicalComponent* Component, bool FullRedraw)
{
    RedrawDrawnComponent(Component, FullRedraw);
}

void TGraphicalPresenter::ReadBackComponent(TGraphicalComponent* Component) { ReadBackDrawnComponent(Component); }

void TGraphicalPresenter::RegisterConnection(TGraphicalConnection* Connection) { DrawConnection(Connection); }

void TGraphicalPresenter::UnRegisterConnection(TGraphicalConnection* Connection, bool BeingDeleted)
{
    EraseConnection(Connection);
    // A destroyed line leaves the list itself, so no stale entry is ever visited.
    if (BeingDeleted && fConnectionList.removeAll(Connection) > 0 && fListener) fListener->ContentChanged(fSiteId);
}

void TGraphicalPresenter::RedrawConnection(TGraphicalConnection* Connection) { RedrawDrawnConnection(Connection); }

void TGraphicalPresenter::ReadBackConnection(TGraphicalConnection* Connection)
{
    ReadBackDrawnConnection(Connection);
}

// ==== arrangement ==========================================================================

namespace {
// The arrangement works in the diagram's pixels at its zoom; the components keep their
// positions at 100 %.
void Place(const TGraphicalPresenter& Form, TGraphicalComponent* C, const TArrangementParams& P,
           std::array<int32_t, 5>& Heights)
{
    const int32_t Zoom = Form.ZoomInPercent();
    const int32_t col = P.CatagoryNumber[size_t(C->UnitType())];
    // Heights has five entries, one for each column, so a column number outside 0 to 4 is stopped
    // before it is used as an index.
    if (col < 0 || col > 4) throw ERangeError(QStringLiteral("Column out of range"));
    // A pixel position of 300 in a diagram at 200 % is stored as 150.
    const auto toStored = [Zoom](int32_t Px) { return int32_t(Round(Px * 100.0 / Zoom)); };
    C->SetLeft(toStored(P.ColumnWidth * col + P.MargX));
    C->SetTop(toStored(P.MargY + Heights[size_t(col)]));
    // The column grows by the drawn height, in pixels like the rest of the sum. The stored height
    // would let symbols overlap above 100 % and leave gaps below it.
    Heights[size_t(col)] += Form.DrawnHeight(*C) + P.PaddingY;
}
// Different start heights for the five columns, in pixels, so that the first symbols of
// neighbouring columns do not stand in one row.
constexpr std::array<int32_t, 5> kStartHeights{0, 20, 10, 30, 50};
}  // namespace

// Turns a stored height into pixels: 60 at 150 % gives 90.
int32_t TGraphicalPresenter::DrawnHeight(const TGraphicalComponent& Component) const
{
    return int32_t(Round(Component.Height() * ZoomInPercent() / 100.0));
}

// The simple types stack the components in their columns in list order. The carrier types build
// one band for each carrier, one below the other, so that items sharing a carrier stand close
// together. Bus bars follow at the end by their own rule, and the redraw comes last, when the
// positions are final.
void ArrangeComponents(TGraphicalPresenter& Form, TArrangementType Type, const TArrangementParams& Params)
{
    // Sizes changed on the drawing have to be known first, because a symbol's height decides where
    // the next one goes.
    Form.ReadBackAll();
    const QList<TGraphicalComponent*> comps = Form.Components();
    if (Type == atSimple || Type == atCustom) {
        std::array<int32_t, 5> heights = kStartHeights;
        for (TGraphicalComponent* c : comps) Place(Form, c, Params, heights);
    } else {
        const bool inputsFirst = Type == atByFuelInput;
        // A component without an interface or without data has no carriers and so joins no band.
        auto colours = [&](TGraphicalComponent* c, bool Inputs) {
            IDataToGraphicalInterface* g = c->DataGraphicalInterface();
            if (!g || !c->Data()) return std::vector<TFuelColorPair>{};
            return Inputs ? g->GetFuelInputColors(c->Data(), Form.SiteID()) : g->GetFuelOutColors(c->Data(), Form.SiteID());
        };
        // Each carrier is kept once, in the order first met, and this order becomes the order of
        // the bands from top to bottom.
        std::vector<uint32_t> keys;
        for (TGraphicalComponent* c : comps)
            for (bool in : {true, false})
                for (const TFuelColorPair& p : colours(c, in))
                    if (std::find(keys.begin(), keys.end(), p.FuelID) == keys.end()) keys.push_back(p.FuelID);
        QList<TGraphicalComponent*> remaining;
        for (TGraphicalComponent* c : comps)
            if (c->UnitType() != gutFuelBus) remaining.append(c);
        // The lowest point reached so far in a column, in pixels. The next carrier's band starts
        // below it. If a symbol 60 high goes into column 1 of the first band, that column ends at
        // 20 + 60 + PaddingY, and column 0 of the next band starts there.
        int32_t bottom = 0;
        for (uint32_t key : keys) {
            std::array<int32_t, 5> heights;
            for (size_t k = 0; k < 5; ++k) heights[k] = bottom + kStartHeights[k];
            // The first pass takes the items that match on the preferred side, inputs or outputs;
            // the second takes those that have the carrier only on the other side.
            for (bool primary : {true, false})
                for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
                    TGraphicalComponent* c = remaining[i];
                    if (!Contains(colours(c, primary ? inputsFirst : !inputsFirst), key)) continue;
                    Place(Form, c, Params, heights);
                    bottom = std::max(bottom, heights[size_t(Params.CatagoryNumber[size_t(c->UnitType())])]);
                    // An item is placed once, in the band of the first carrier it matches. Since
                    // the loop runs backwards, removing it does not shift the entries still to
                    // come.
                    remaining.removeAt(i);
                }
        }
    }
    if (FuelBusMode())
        for (TGraphicalComponent* c : comps) {
            if (c->UnitType() != gutFuelBus || !c->DataGraphicalInterface()) continue;
            const uint32_t uid = c->Data() ? c->Data()->UniqueID() : 0;
            const TxyzPoint p = c->DataGraphicalInterface()->CalcConnectionBusPosition(Form, uid);
            // The point carries three values: X and Y are the upper left corner and Z is the
            // bottom edge. The bar is 75 wide.
            TComponentButtonData bd;
            bd.TopLeft = QPoint(p.X, p.Y);
            bd.BottomRight = QPoint(p.X + 75, p.Z);
            c->SetButtonData(bd);
        }
    for (TGraphicalComponent* c : comps) c->RedrawObject(false);
}

// Finds a place for a new symbol in the column of its unit type, below the lowest symbol already
// standing there. The result is in stored coordinates, that is at 100 %. Gaps higher up in the
// column are not filled.
QPoint FreePlace(const TGraphicalPresenter& Form, const TGraphicalComponent& Component)
{
    const TArrangementParams p;
    const size_t type = size_t(Component.UnitType());
    // A unit type beyond the table goes into the last column instead of reading past the end.
    const int32_t col = type < p.CatagoryNumber.size() ? p.CatagoryNumber[type] : 4;
    const double zoom = Form.ZoomInPercent() > 0 ? Form.ZoomInPercent() : 100;
    const auto toStored = [zoom](int32_t Px) { return int32_t(Round(Px * 100.0 / zoom)); };
    const int32_t left = toStored(p.ColumnWidth * col + p.MargX);
    // At least 1 wide, so that a symbol without a width yet still covers some ground in the
    // overlap test below.
    const int32_t right = left + std::max(Component.Width(), 1);
    int32_t top = toStored(p.MargY + kStartHeights[size_t(col)]);
    for (const TGraphicalComponent* c : Form.Components()) {
        // Bus bars stand between the columns, placed by their own rule.
        if (c == &Component || c->UnitType() == gutFuelBus || c->Left() >= right || c->Left() + c->Width() <= left)
            continue;
        // At 100 %, a symbol at 100 with a height of 60 moves the place down to 160 plus the
        // padding. A symbol that ends higher than the present place changes nothing.
        top = std::max(top, c->Top() + toStored(Form.DrawnHeight(*c) + p.PaddingY));
    }
    return QPoint(left, top);
}

// The first loop finds the common edge and the second moves the components to it, so no move can
// influence the edge. With right edges at 120 and 200, the edge is 200, and a component 80 wide
// gets its left side at 120.
void AlignComponents(const QList<TGraphicalComponent*>& Components, TAlignSide Side)
{
    // For left and top the search starts above the coordinates in use, so that the first component
    // lowers it; for right and bottom it starts at 0. An empty list moves nothing.
    int32_t edge = (Side == alLeftSide || Side == alTopSide) ? 100000 : 0;
    for (const TGraphicalComponent* c : Components) switch (Side) {
        case alLeftSide: edge = std::min(edge, c->Left()); break;
        case alTopSide: edge = std::min(edge, c->Top()); break;
        case alRightSide: edge = std::max(edge, c->Left() + c->Width()); break;
        case alBottomSide: edge = std::max(edge, c->Top() + c->Height()); break;
        }
    for (TGraphicalComponent* c : Components) switch (Side) {
        case alLeftSide: c->SetLeft(edge); break;
        case alTopSide: c->SetTop(edge); break;
        case alRightSide: c->SetLeft(edge - c->Width()); break;
        case alBottomSide: c->SetTop(edge - c->Height()); break;
        }
}

// ==== controller =============================================================================

TGraphicalController::TGraphicalController(TKVMain& Main) : fKVMain(Main)
{
    // The data interface asks back here for the items at the other end of a carrier. The functions
    // hold this controller's address, so the controller must not be copied or moved; the registry
    // keeps it behind a pointer for as long as it lives.
    fKXDataToGraphical.FindProducingData = [this](uint32_t Fuel, uint32_t Site, bool IgnoreBus) {
        return CollectProducers(Fuel, Site, IgnoreBus);
    };
    fKXDataToGraphical.FindConsumingData = [this](uint32_t Fuel, uint32_t Site, bool IgnoreBus) {
        return CollectConsumers(Fuel, Site, IgnoreBus);
    };
}

// The presenters go first, while the rest of the controller, which is their listener, is still
// whole.
TGraphicalController::~TGraphicalController() { fGraphicalFormsList.clear(); }

// Built anew from the tree at each call, in tree order. The first entry also serves as the default
// site for a market that has none.
std::vector<TSitedata*> TGraphicalController::Sites() const
{
    std::vector<TSitedata*> out;
    for (TKVBaseData* d : ItemsOf(fKVMain, kSites))
        if (auto* s = dynamic_cast<TSitedata*>(d)) out.push_back(s);
    return out;
}

TSitedata* TGraphicalController::SiteByUid(uint32_t Uid) const
{
    for (TSitedata* s : Sites())
        if (s->UniqueID() == Uid) return s;
    return nullptr;
}

// Gives null while no presenter has been made for the site. EnsurePresenterForm makes one.
TGraphicalPresenter* TGraphicalController::GetPresenterFormBySiteId(uint32_t SiteId) const
{
    for (const TFormEntry& e : fGraphicalFormsList)
        if (e.SiteId == SiteId) return e.Form.get();
    return nullptr;
}

// Zoom and label settings come from the site's item, so a diagram opens as it was left. Without
// such an item the labels are shown and the zoom is 100 %.
std::unique_ptr<TGraphicalPresenter> TGraphicalController::MakePresenter(uint32_t SiteId, const TKVBaseData* SiteItem)
{
    const auto* s = dynamic_cast<const TSitedata*>(SiteItem);
    const bool comp = s ? s->ShowCompLabels() : true, con = s ? s->ShowConLabels() : true;
    const int32_t zoom = s ? s->ZoomFactor() : 100;
    if (Factory()) return Factory()(*this, SiteId, comp, con, zoom);
    return std::make_unique<TGraphicalPresenter>(this, SiteId, comp, con, zoom);
}

// Can be called before every use of a site's diagram, since an existing presenter is kept. For
// site 0 the settings come from the item of the sites category.
void TGraphicalController::EnsurePresenterForm(uint32_t SiteId, const TKVBaseData* SiteItem)
{
    if (GetPresenterFormBySiteId(SiteId)) return;
    if (!SiteItem) SiteItem = ViewSettingsItem(SiteId);
    fGraphicalFormsList.push_back({MakePresenter(SiteId, SiteItem), SiteId});
    // The presenter is held by pointer, so this address stays good when further entries are added
    // to the list.
    TGraphicalPresenter* f = fGraphicalFormsList.back().Form.get();
    if (SiteId == 0)
        f->PresenterFormName = QStringLiteral("Site overview");
    else if (SiteItem)
        f->PresenterFormName = SiteItem->GetDataName();
}

void TGraphicalController::UpdatePicConsumers()
{
    for (const TFormEntry& e : fGraphicalFormsList) e.Form->UpdatePicConsumers();
}

// Drops the old diagrams and sets the loading flag. Until AfterLoad clears it, changes do not mark
// items as changed and the overview's miniatures are not updated. Each call therefore needs its
// AfterLoad.
void TGraphicalController::BeforeLoad()
{
    fGraphicalFormsList.clear();
    fLoadingProject = true;
    fMadeSinceLoad = fLoadedSinceLoad = 0;
}

void TGraphicalController::AfterLoad()
{
    // Cleared before the presenters finish, so that what they report from here on counts as an
    // ordinary change.
    fLoadingProject = false;
    for (const TFormEntry& e : fGraphicalFormsList) {
        e.Form->ClearAllObjectFocuses();
        e.Form->AfterLoad();
    }
}

void TGraphicalController::BeforeSave()
{
    for (const TFormEntry& e : fGraphicalFormsList) {
        e.Form->BeforeSave();
        // The saved positions are those of the components, so what was moved on the drawing has to
        // be read back before the items are written.
        e.Form->ReadBackAll();
    }
}

void TGraphicalController::AfterSave()
{
    for (const TFormEntry& e : fGraphicalFormsList) e.Form->AfterSave();
}

// Makes the symbols with connection updates blocked and then runs one pass for the lines. Updating
// the lines after each symbol would work on a half-built diagram, where many other ends are not
// there yet.
void TGraphicalController::CreateDiagram()
{
    for (int32_t i = 0; i < fKVMain.Root().Count(); ++i)
        CreateAndAddGraphicalComponentsTree(&fKVMain.Root().Items(i), true);
    UpdateGraphicalConnections();
}

// Builds the diagrams afresh from the data; positions and looks chosen by the user are lost. The
// old components are cleared before the presenters go, and the arrangement comes last because it
// needs the full set of symbols.
void TGraphicalController::ResetGraphical()
{
    for (int32_t i = 0; i < fKVMain.Root().Count(); ++i) fKVMain.Root().Items(i).ClearGraphical();
    BeforeLoad();
    for (int32_t i = 0; i < fKVMain.Root().Count(); ++i)
        CreateAndAddGraphicalComponentsTree(&fKVMain.Root().Items(i), false);
    UpdateGraphicalConnections();
    AfterLoad();
    AutoArrangeAllForms();
}

void TGraphicalController::CreateAndAddGraphicalComponentsTree(TKVSubData* SD, bool Block)
{
    if (!SD) return;
    // Goes from parent to child, so an item is handled before the ones below it.
    ForEachNodePreOrder(*SD, [&](TKVSubData& n) { CreateAndAddGraphicalComponents(&n, Block); });
}

// The diagram has to exist already, otherwise an exception is thrown. The result belongs to the
// caller, and AddComponentForData hands it on to the item's link.
TGraphicalComponent* TGraphicalController::CreateGraphicalComponent(uint32_t SiteId, TGraphicalUnitType UnitType)
{
    TGraphicalPresenter* form = GetPresenterFormBySiteId(SiteId);
    if (!form) throw Exception(QStringLiteral("Trying to load project with components that have invalid SiteIds"));
    auto* c = new TGraphicalComponent;
    c->SetUnitType(UnitType);
    c->SetDataGraphicalInterface(&fKXDataToGraphical);
    c->SetCanvasID(SiteId);
    // The unit type's default shape, picture and size.
    const TUnitTypeDefaultShapeSettings d = TGraphicalGlobalDefaultSettings::GetShapeSettings(UnitType);
    c->SetIconFilename(QString());
    if (!d.picFilename.isEmpty()) c->SetFileName(d.picFilename);
    c->SetShape(UnitType == gutFuelBus ? gsConnectionBus : gsKXV5Default);
    // A bus bar keeps its own size at first; its corners are set by the bus rule once it is on the
    // diagram.
    if (UnitType != gutFuelBus) {
        c->SetWidth(d.width);
        c->SetHeight(d.height);
    }
    return c;
}

void TGraphicalController::AddComponentForData(TKVBaseData* Item, uint32_t SiteId, TGraphicalUnitType UnitType,
                                               bool Block)
{
    TKVGraphComponentCollection& links = Item->GetPrimaryGraphComponents();
    // An item gets at most one symbol for each site here, so the call can be repeated. An existing
    // symbol only has its lines updated, unless this is blocked.
    if (!links.GetItemBySiteId(SiteId)) {
        auto& link = static_cast<TKVGraphComponent&>(links.AddItem());
        link.SiteID = SiteId;
        // Has to come before the component is made, because CreateGraphicalComponent throws when
        // the site has no diagram.
        EnsurePresenterForm(SiteId, SiteId ? SiteByUid(SiteId) : nullptr);
        std::unique_ptr<TGraphicalComponent> c(CreateGraphicalComponent(SiteId, UnitType));
        // The link takes over the ownership in the next step, so a plain pointer is kept for the
        // work that follows.
        TGraphicalComponent* raw = c.get();
        link.SetGraphicalComponent(std::move(c));
        raw->SetIconDetails(fKXDataToGraphical.ComponentToIconDetails(*raw));
        TGraphicalPresenter* form = GetPresenterFormBySiteId(SiteId);
        form->AddComponent(raw, true);
        // A bus bar is placed by its own rule once it is made.
        const bool free = !fPlaceAtInitialPosition && UnitType != gutFuelBus;
        // A place chosen by the user wins. Otherwise a free one is searched, and a bus bar starts
        // at the initial coordinates until UpdateFuelBuses sets its corners.
        link.SetPosition(free ? FreePlace(*form, *raw) : fInitialPositionCoords);
        // Tells CreateAndAddGraphicalComponents that the number of producers or consumers may have
        // changed, so the bus bars have to be looked at again.
        fNewComponentAdded = true;
        ++fMadeSinceLoad;
    }
    if (!Block)
        if (TGraphicalComponent* c = ComponentOn(Item, SiteId)) UpdateComponentConnections(SiteId, c);
}

// Brings one node onto the diagrams in two steps. Components the item already has, after a load or
// a copy, are registered with the presenters of their sites; then the rule of its category adds
// the ones still needed. A node without data is skipped.
void TGraphicalController::CreateAndAddGraphicalComponents(TKVSubData* SD, bool Block)
{
    if (!SD || !SD->BaseData()) return;
    TKVBaseData* item = SD->BaseData();
    const int32_t pb = ParentBase(*SD);
    // The function calls itself through the resource nodes. The flag is saved and cleared so that
    // this call sees only its own additions, and it is joined with the outer value at the end.
    const bool outerNew = fNewComponentAdded;
    fNewComponentAdded = false;
    TKVGraphComponentCollection& links = item->GetPrimaryGraphComponents();
    if (links.Count() > 0) {
        // A site seen for the first time needs the overview, its own diagram and the diagrams its
        // symbols stand on before these symbols can be registered below.
        if (pb == kSites && !GetPresenterFormBySiteId(item->UniqueID())) {
            EnsurePresenterForm(0, nullptr);
            EnsurePresenterForm(item->UniqueID(), item);
            for (int32_t i = 0; i < links.Count(); ++i)
                if (links.Items(i).SiteID == 0 || SiteByUid(links.Items(i).SiteID))
                    EnsurePresenterForm(links.Items(i).SiteID, nullptr);
        }
        for (int32_t i = 0; i < links.Count(); ++i) {
            TKVGraphComponent& link = links.Items(i);
            TGraphicalComponent* c = link.GraphicalComponent();
            // A component with a registrator is already on a diagram, which makes a second call
            // for the same node harmless.
            if (!c || c->Registrator()) continue;
            // If the wanted site has no diagram, the active site is used instead.
            if (!GetPresenterFormBySiteId(fSiteIdToUseOnNextAdd)) {
                const TSitesDataCalc* calc = GetSitesDataCalc();
                fSiteIdToUseOnNextAdd = calc ? calc->GetActiveSiteID() : 0;
            }
            // Link and item have to name the same site. A unit copied on site 7 thus gets 7 in
            // both, whatever its original had; RemoveSurplusComponents would otherwise delete the
            // symbol later.
            if (fSiteIdToUseOnNextAdd != 0 && (pb == kDemands || pb == kUnits || pb == kStorages)) {
                link.SiteID = fSiteIdToUseOnNextAdd;
                SetItemSiteID(item, fSiteIdToUseOnNextAdd);
            }
            if (!c->DataGraphicalInterface()) c->SetDataGraphicalInterface(&fKXDataToGraphical);
            if (TGraphicalPresenter* f = GetPresenterFormBySiteId(link.SiteID)) {
                f->AddComponent(c, false);
                ++fLoadedSinceLoad;
            } else {
                const TSitedata* s = SiteByUid(link.SiteID);
                // The component stays unregistered and the user gets a warning with the item, so
                // one bad site id does not stop the load.
                item->WarninglistAddWithTime(
                    QStringLiteral("Skipped adding component for %1 due to missing form for %2, please check component "
                                   "was added later")
                        .arg(item->GetDataName(), s ? s->GetDataName() : QStringLiteral("Unknown site or site overview")));
            }
        }
    }
    switch (pb) {
    case kSites: AddSiteComponents(*SD, Block); break;
    case kTransmissions: AddTransmissionComponents(*SD, Block); break;
    case kFuels: UpdateFuelBuses(*SD, Block); break;
    case kDemands:
    case kUnits:
    case kStorages: AddSitedItemComponent(*SD, 0, Block); break;
    case kMarkets: AddMarketComponents(*SD, Block); break;
    default: break;
    }
    const bool added = fNewComponentAdded;
    fNewComponentAdded = outerNew || added;
    // A new symbol can make a bus bar necessary, so the resources are gone through again. For the
    // resources themselves this is left out, as the calls would otherwise go round in circles.
    if (added && pb != kFuels) CreateAndAddGraphicalComponentsTree(fKVMain.SubDataById(kFuels), Block);
}

void TGraphicalController::AddSitedItemComponent(TKVSubData& SD, uint32_t SiteId, bool Block)
{
    TKVBaseData* item = SD.BaseData();
    const int32_t pb = ParentBase(SD);
    const bool sited = pb == kDemands || pb == kUnits || pb == kStorages;
    // The item's site is set before it is read in the next step, so the symbol lands on the
    // diagram the user was working on.
    if (fSiteIdToUseOnNextAdd != 0 && sited) SetItemSiteID(item, fSiteIdToUseOnNextAdd);
    const uint32_t site = sited ? SiteOf(item) : SiteId;
    // An item of no site, or of a site that does not exist, has no diagram to go on.
    if (site == 0 || !SiteByUid(site)) return;
    AddComponentForData(item, site, SubDataToGraphicalUnitType(SD), Block);
}

void TGraphicalController::AddComponentsOnAllSites(TKVSubData& SD, TGraphicalUnitType UnitType, bool Block)
{
    for (TSitedata* s : Sites()) {
        // Id 0 stands for the overview and is not a site's own diagram.
        if (s->UniqueID() == 0) continue;
        EnsurePresenterForm(s->UniqueID(), s);
        AddComponentForData(SD.BaseData(), s->UniqueID(), UnitType, Block);
    }
}

// A market of a carrier with restricted transmission is shown on one site only, provided there are
// several. Other markets are shown on every site, since their carrier can be traded anywhere.
void TGraphicalController::AddMarketComponents(TKVSubData& SD, bool Block)
{
    auto* m = dynamic_cast<TPriorityPeriods*>(SD.BaseData());
    if (!m) return;
    const std::vector<TSitedata*> sites = Sites();
    if (sites.empty()) return;
    uint32_t site = m->GetSiteID();
    // A market added in a site's diagram belongs to that site.
    if (site == 0 && fSiteIdToUseOnNextAdd != 0 && SiteByUid(fSiteIdToUseOnNextAdd)) {
        site = fSiteIdToUseOnNextAdd;
        m->SetSiteID(site);
    }
    // Without a site of its own the market is drawn on the first site. This is only used for the
    // drawing and not stored in the market here.
    if (site == 0) site = sites.front()->UniqueID();
    // Stays null if the carrier is not among the resources; the market is then treated as
    // unrestricted.
    const TFuels* fuel = nullptr;
    for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
        if (d->UniqueID() == m->FuelId()) fuel = dynamic_cast<TFuels*>(d);
    if (fuel && fuel->RestrictedTransmission() && sites.size() > 1) {
        EnsurePresenterForm(site, SiteByUid(site));
        AddComponentForData(m, site, gutMarket, Block);
    } else {
        AddComponentsOnAllSites(SD, gutMarket, Block);
    }
}

void TGraphicalController::AddSiteComponents(TKVSubData& SD, bool Block)
{
    TKVBaseData* site = SD.BaseData();
    EnsurePresenterForm(0, SD.GetOwner() ? SD.GetOwner()->BaseData() : nullptr);
    EnsurePresenterForm(site->UniqueID(), site);
    // A first symbol goes on the overview. The symbols on other sites' diagrams depend on
    // transmissions and come from AddTransmissionComponents.
    if (site->GetPrimaryGraphComponents().Count() == 0) AddComponentForData(site, 0, gutSite, Block);
    const std::vector<TSitedata*> sites = Sites();
    TKVSubData* markets = fKVMain.SubDataById(kMarkets);
    if (!markets) return;
    // A new site also needs the markets that are shown everywhere, so they are gone through again
    // here. Symbols already present are kept by AddComponentForData.
    for (int32_t i = 0; i < markets->SubData().Count(); ++i)
        ForEachNodePreOrder(markets->SubData().Items(i), [&](TKVSubData& n) {
            auto* m = dynamic_cast<TPriorityPeriods*>(n.BaseData());
            if (!m || m->FuelId() == 0) return;
            const TFuels* fuel = nullptr;
            for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
                if (d->UniqueID() == m->FuelId()) fuel = dynamic_cast<TFuels*>(d);
            if (!fuel) return;
            if (fuel->RestrictedTransmission()) {
                // Here the first site is stored in the market, which then belongs to it from now
                // on.
                if (m->GetSiteID() == 0 && !sites.empty()) m->SetSiteID(sites.front()->UniqueID());
                if (GetPresenterFormBySiteId(m->GetSiteID()) || SiteByUid(m->GetSiteID())) {
                    EnsurePresenterForm(m->GetSiteID(), nullptr);
                    AddComponentForData(m, m->GetSiteID(), gutMarket, Block);
                }
            } else {
                AddComponentsOnAllSites(n, gutMarket, Block);
            }
        });
}

// A transmission has no symbol. It puts the symbol of each end's site on the diagram of the other,
// and the lines between them follow from the connection update. For a transmission from A to B,
// A's diagram shows B and B's diagram shows A.
void TGraphicalController::AddTransmissionComponents(TKVSubData& SD, bool Block)
{
    auto* t = dynamic_cast<TTransmissionData*>(SD.BaseData());
    if (!t) return;
    TSitedata* a = SiteByUid(t->SiteA());
    TSitedata* b = SiteByUid(t->SiteB());
    if (!a || !b) {
        // A new transmission has no sites chosen yet: nothing is missing then.
        if (t->SiteA() != 0 || t->SiteB() != 0)
            axsShowMessage(QStringLiteral("Missing start or end site on transmission: ") + t->GetDataName());
        return;
    }
    // With updates blocked only the check for the two sites is made, and no symbols or lines are
    // added.
    if (Block) return;
    EnsurePresenterForm(a->UniqueID(), a);
    EnsurePresenterForm(b->UniqueID(), b);
    if (a != b) {
        if (!ComponentOn(b, a->UniqueID())) AddComponentForData(b, a->UniqueID(), gutSite, Block);
        if (!ComponentOn(a, b->UniqueID())) AddComponentForData(a, b->UniqueID(), gutSite, Block);
    }
    UpdateComponentConnections(a->GetPrimaryGraphComponents());
    UpdateComponentConnections(b->GetPrimaryGraphComponents());
}

// Decides for each site whether the resource needs a bus bar: several producers or several
// consumers, and more than two different items in all. Two units feeding one demand give a bar.
// One unit and one store do not: the store counts on both sides, but there are only two items, and
// a plain line is enough.
void TGraphicalController::UpdateFuelBuses(TKVSubData& SD, bool Block)
{
    TKVBaseData* fuel = SD.BaseData();
    for (TSitedata* s : Sites()) {
        const uint32_t site = s->UniqueID();
        // The bus is ignored while counting; otherwise an existing bar would be found as the only
        // producer and would remove itself.
        const std::vector<TKVBaseData*> prod = CollectProducers(fuel->UniqueID(), site, true);
        const std::vector<TKVBaseData*> cons = CollectConsumers(fuel->UniqueID(), site, true);
        std::vector<TKVBaseData*> distinct;
        for (const auto* l : {&prod, &cons})
            for (TKVBaseData* d : *l)
                if (std::find(distinct.begin(), distinct.end(), d) == distinct.end()) distinct.push_back(d);
        if (FuelBusMode() && (prod.size() > 1 || cons.size() > 1) && distinct.size() > 2) {
            // Only a new bar is given a position, so one that the user has moved stays where it
            // is.
            const bool had = ComponentOn(fuel, site) != nullptr;
            EnsurePresenterForm(site, s);
            AddComponentForData(fuel, site, gutFuelBus, Block);
            if (!had)
                if (TGraphicalComponent* c = ComponentOn(fuel, site)) {
                    const TxyzPoint p = fKXDataToGraphical.CalcConnectionBusPosition(*GetPresenterFormBySiteId(site),
                                                                                     fuel->UniqueID());
                    TComponentButtonData bd;
                    bd.TopLeft = QPoint(p.X, p.Y);
                    bd.BottomRight = QPoint(p.X + 75, p.Z);
                    c->SetButtonData(bd);
                    c->RedrawObject(true);
                    if (!Block) UpdateGraphicalConnections();
                }
        } else if (ComponentOn(fuel, site)) {
            // The bar is no longer needed. Once it is gone, the connection update joins the items
            // directly again.
            fuel->GetPrimaryGraphComponents().DeleteBySiteID(site);
            if (!Block) UpdateGraphicalConnections();
        }
    }
}

// Has to be called while the site's item is still there, since its id is read from it. The id
// finds the symbols that other sites have on the vanishing diagram, and then the diagram itself.
void TGraphicalController::DeleteGraphicalComponents(TKVSubData* SD)
{
    if (!SD || !SD->BaseData() || ParentBase(*SD) != kSites) return;
    const uint32_t gone = SD->BaseData()->UniqueID();
    for (TSitedata* s : Sites()) {
        TKVGraphComponentCollection& links = s->GetPrimaryGraphComponents();
        // Backwards, so that a deletion does not shift the links still to be checked.
        for (int32_t i = links.Count() - 1; i >= 0; --i)
            if (links.Items(i).SiteID == gone) links.Delete(i);
    }
    // The deleted site's own diagram goes with it.
    for (auto it = fGraphicalFormsList.begin(); it != fGraphicalFormsList.end(); ++it)
        if (it->SiteId == gone && gone != 0) {
            fGraphicalFormsList.erase(it);
            // The iterator is no longer valid after the erase, and a site has only one diagram, so
            // the loop ends here.
            break;
        }
}

// Moves a component to another diagram after its link has got a new site. The lines go first, as
// they belong to the old diagram and its items. If the new site does not exist, the component ends
// up on no diagram.
void TGraphicalController::ComponentSiteChanged(TKVGraphComponent& Link, uint32_t OldSite, uint32_t NewSite)
{
    TGraphicalComponent* c = Link.GraphicalComponent();
    if (!c) return;
    DeleteComponentConnections(c);
    if (TGraphicalPresenter* f = GetPresenterFormBySiteId(OldSite)) f->RemoveComponent(c);
    if (NewSite == 0 || SiteByUid(NewSite)) {
        EnsurePresenterForm(NewSite, nullptr);
        TGraphicalPresenter* form = GetPresenterFormBySiteId(NewSite);
        form->AddComponent(c, true);
        // Its place was one on the other site's diagram: on this one it gets a free one,
        // as a new item does, instead of lying over what stands there.
        if (c->UnitType() != gutFuelBus) Link.SetPosition(FreePlace(*form, *c));
    }
    // Units connect to the stores of their site.
    if (!FuelBusMode() && dynamic_cast<TStStorageFuelData*>(Link.MyData()))
        if (TKVSubData* units = fKVMain.SubDataById(kUnits))
            ForEachNodePreOrder(*units, [&](TKVSubData& n) { UpdateNodeConnections(n); });
}

void TGraphicalController::RedrawGraphicalComponents(bool)
{
    // Always from the items' current names, labels and colours (a rename redraws too).
    for (const TFormEntry& e : fGraphicalFormsList) e.Form->RedrawComponents(true);
}

void TGraphicalController::AutoArrangeAllForms()
{
    for (const TFormEntry& e : fGraphicalFormsList) ArrangeComponents(*e.Form, atSimple, TArrangementParams());
}

// ---- connections ---------------------------------------------------------------------------

bool TGraphicalController::HasBusOnSite(uint32_t Carrier, uint32_t SiteId) const
{
    // The bar is the resource's own component on the site. UpdateFuelBuses adds and deletes it, so
    // its presence is the whole answer.
    for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
        if (d->UniqueID() == Carrier) return ComponentOn(d, SiteId) != nullptr;
    return false;
}

// Only fuel stores count here; UnitLineForbidden uses the answer to send a unit's output through
// the store.
bool TGraphicalController::SiteHasStore(uint32_t SiteId, uint32_t Carrier) const
{
    for (TKVBaseData* d : ItemsOf(fKVMain, kStorages))
        if (dynamic_cast<TStStorageFuelData*>(d) && SiteOf(d) == SiteId && CarrierOf(d) == Carrier) return true;
    return false;
}

// With Consumers set, it finds the sites that SiteId sends the carrier to, otherwise those it
// receives from. If a transmission runs only from A to B, then B is a consumer seen from A, and A
// is a producer seen from B.
std::vector<TKVBaseData*> TGraphicalController::CollectTransmissionSites(uint32_t Carrier, uint32_t SiteId,
                                                                          bool Consumers) const
{
    std::vector<TKVBaseData*> out;
    const std::vector<TKVBaseData*> trans = ItemsOf(fKVMain, kTransmissions);
    for (TSitedata* other : Sites()) {
        const uint32_t o = other->UniqueID();
        if (o == SiteId) continue;
        for (TKVBaseData* d : trans) {
            auto* t = dynamic_cast<TTransmissionData*>(d);
            if (!t || t->FuelId() != Carrier) continue;
            if (!((t->SiteA() == SiteId && t->SiteB() == o) || (t->SiteA() == o && t->SiteB() == SiteId))) continue;
            if (t->GetIsTransmittingFrom(Consumers ? SiteId : o)) {
                out.push_back(other);
                // One transmission in the right direction is enough, so the other site is listed
                // once however many there are.
                break;
            }
        }
    }
    return out;
}

// Lists the items a consumer on this site can get the carrier from. With a bus bar on the site the
// resource alone is returned, and so every line ends at the bar; IgnoreBus gives the real items
// behind it.
std::vector<TKVBaseData*> TGraphicalController::CollectProducers(uint32_t Carrier, uint32_t SiteId, bool IgnoreBus)
{
    std::vector<TKVBaseData*> out;
    if (FuelBusMode() && !IgnoreBus && HasBusOnSite(Carrier, SiteId)) {
        for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
            if (d->UniqueID() == Carrier) out.push_back(d);
        return out;
    }
    // Markets are taken whatever their site is. When lines are drawn, one without a symbol on the
    // diagram is passed over.
    for (TKVBaseData* d : ItemsOf(fKVMain, kMarkets))
        if (CarrierOf(d) == Carrier) out.push_back(d);
    for (TKVBaseData* d : ItemsOf(fKVMain, kUnits)) {
        if (!dynamic_cast<TEnergyPlant*>(d) || SiteOf(d) != SiteId) continue;
        // A unit that has the carrier in two outputs is listed twice; the connection update finds
        // the line already there the second time.
        for (const TFuelColorPair& p : d->GetOutputFuels())
            if (p.FuelID == Carrier) out.push_back(d);
    }
    for (TKVBaseData* s : CollectTransmissionSites(Carrier, SiteId, false)) out.push_back(s);
    // A store both gives and takes its carrier, so it is found here and among the consumers.
    for (TKVBaseData* d : ItemsOf(fKVMain, kStorages))
        if (SiteOf(d) == SiteId && CarrierOf(d) == Carrier) out.push_back(d);
    return out;
}

// The counterpart of CollectProducers: demands are added, and units are matched by their inputs.
// The bus bar stands in for the items in the same way.
std::vector<TKVBaseData*> TGraphicalController::CollectConsumers(uint32_t Carrier, uint32_t SiteId, bool IgnoreBus)
{
    std::vector<TKVBaseData*> out;
    if (FuelBusMode() && !IgnoreBus && HasBusOnSite(Carrier, SiteId)) {
        for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
            if (d->UniqueID() == Carrier) out.push_back(d);
        return out;
    }
    for (TKVBaseData* d : ItemsOf(fKVMain, kDemands))
        if (SiteOf(d) == SiteId && CarrierOf(d) == Carrier) out.push_back(d);
    for (TKVBaseData* d : ItemsOf(fKVMain, kMarkets))
        if (CarrierOf(d) == Carrier) out.push_back(d);
    for (TKVBaseData* d : ItemsOf(fKVMain, kUnits)) {
        if (!dynamic_cast<TEnergyPlant*>(d) || SiteOf(d) != SiteId) continue;
        for (const TFuelColorPair& p : d->GetInputFuels())
            if (p.FuelID == Carrier) out.push_back(d);
    }
    for (TKVBaseData* s : CollectTransmissionSites(Carrier, SiteId, true)) out.push_back(s);
    for (TKVBaseData* d : ItemsOf(fKVMain, kStorages))
        if (SiteOf(d) == SiteId && CarrierOf(d) == Carrier) out.push_back(d);
    return out;
}

// Every removal of a line in the connection update goes through here. The line must not be used
// after the call.
void TGraphicalController::FreeLine(TGraphicalConnection* Line)
{
    if (!Line) return;
    // The stored connection that keeps the line goes with it; a line left without one
    // would come back as an empty connection in the next save.
    for (TGraphicalComponent* end : {Line->StartComponent(), Line->EndComponent()}) {
        TKVBaseData* item = end ? end->Data() : nullptr;
        if (!item) continue;
        TKVConnectionCollection& list = item->Connections();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Items(i).GraphicalConnection() == Line) {
                list.Delete(i);
                // Leaves at once, since the line was deleted with its connection and its ends can
                // no longer be asked.
                return;
            }
    }
    delete Line;
}

// Looks only at lines that start at a unit and only without bus bars. If the unit may store the
// carrier and the site has a store for it, just lines to storages are allowed, so a direct line to
// a demand is refused. If it may not store, a simple store is refused. A line to another site also
// needs the permission to transmit.
bool TGraphicalController::UnitLineForbidden(TKVBaseData* Unit, TKVBaseData* End, uint32_t Carrier, uint32_t SiteId)
{
    auto* u = dynamic_cast<TEnergyPlant*>(Unit);
    if (!u || FuelBusMode()) return false;
    if (u->GetAllowedStorage(Carrier)) {
        if (SiteHasStore(SiteId, Carrier) && !dynamic_cast<TStStorageBaseData*>(End)) return true;
    } else if (TStorageDataCalc::IsSimpleStore(End)) {
        return true;
    }
    return dynamic_cast<TSitedata*>(End) && !u->GetAllowedTransmit(Carrier);
}

void TGraphicalController::RemoveDisallowedConnections(uint32_t SiteId, TGraphicalComponent* Component, bool Inputs)
{
    // A copy is needed, because FreeLine changes the component's own list.
    const QList<TGraphicalConnection*> lines = Inputs ? Component->InputConnections() : Component->OutputConnections();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        TGraphicalConnection* l = lines[i];
        // With a bar on the site, a direct line between two ordinary items is left over from the
        // time before it. Lines that start or end at the bar stay.
        if (HasBusOnSite(l->ColorUID(), SiteId) && !IsBus(l->StartComponent()) && !IsBus(l->EndComponent())) {
            FreeLine(l);
            continue;
        }
        TKVBaseData* start = l->StartComponent() ? l->StartComponent()->Data() : nullptr;
        TKVBaseData* end = l->EndComponent() ? l->EndComponent()->Data() : nullptr;
        if (start && end && UnitLineForbidden(start, end, l->ColorUID(), SiteId)) {
            FreeLine(l);
            continue;
        }
        // A remaining line starts without an arrow at its beginning; the later steps for bus
        // carriers and sites set it again where the flow goes both ways.
        l->SetStartArrow(false);
    }
}

// Returns the stored connection between two items for one carrier and site, reusing one if it
// exists. A new one is kept by Owner. The result is null without a diagram for the site or when
// both ends are the same item.
TKVConnection* TGraphicalController::CreateOrAttachConnection(uint32_t SiteId, TKVBaseData* Owner,
                                                              TKVBaseData* StartItem, TKVBaseData* EndItem,
                                                              uint32_t Carrier)
{
    TGraphicalPresenter* form = GetPresenterFormBySiteId(SiteId);
    if (!form) return nullptr;
    TGraphicalComponent* sc = ComponentOn(StartItem, SiteId);
    TGraphicalComponent* ec = ComponentOn(EndItem, SiteId);
    // No line runs from an item to itself (a market both buys and sells its carrier).
    if (StartItem == EndItem || (sc && sc == ec)) return nullptr;
    TKVConnectionCollection& list = Owner->Connections();
    TKVConnection* k = list.GetItemByStartAndEndDataAndFuelIDAndCanvasID(StartItem->UniqueID(), EndItem->UniqueID(),
                                                                        Carrier, SiteId);
    // The line may be kept by the item at its other end (the nodes are updated in
    // another order after a load than when the line was drawn): its stored shape is used.
    TKVBaseData* holder = Owner;
    for (TKVBaseData* other : {StartItem, EndItem})
        if (!k && other != Owner) {
            k = other->Connections().GetItemByStartAndEndDataAndFuelIDAndCanvasID(StartItem->UniqueID(),
                                                                                 EndItem->UniqueID(), Carrier, SiteId);
            if (k) holder = other;
        }
    // The line was loaded or drawn earlier. Its ends, carrier and interface are set again and its
    // shape is kept, so a user's route survives the update.
    if (k && k->GraphicalConnection()) {
        TGraphicalConnection* line = k->GraphicalConnection();
        line->SetDataGraphicalInterface(&fKXDataToGraphical);
        line->SetColorUID(Carrier);
        line->SetData(holder);
        line->SetStartComponent(sc);
        line->SetEndComponent(ec);
        form->AddConnection(line, !fLoadingProject);
        return k;
    }
    k = &static_cast<TKVConnection&>(list.AddItem());
    k->SiteID = SiteId;
    const bool sites = dynamic_cast<TSitedata*>(StartItem) && dynamic_cast<TSitedata*>(EndItem);
    // The order of the tests matters: a line from one store to another counts as going into a
    // store.
    if (sites)
        k->ConType = ctSiteToSite;
    else if (dynamic_cast<TStStorageFuelData*>(EndItem))
        k->ConType = ctFuelOutputToStore;
    else if (dynamic_cast<TStStorageFuelData*>(StartItem))
        k->ConType = ctStoreToFuelConsumer;
    else
        k->ConType = ctFuelOutputToFuelConsumer;
    // The items are stored by id, so the connection can be found again by its ends after a load.
    k->StartID = StartItem->UniqueID();
    k->StartBaseId = BaseIdOf(StartItem);
    k->EndID = EndItem->UniqueID();
    k->EndBaseId = BaseIdOf(EndItem);
    TGraphicalConnection* line = k->GraphicalConnection();
    // Only lines between sites on the overview are straight; the rest turn corners, also lines
    // between sites on a site's own diagram.
    line->SetConnectionType(SiteId == 0 && sites ? gctStraightLine : gctKXV5CornerLine);
    line->SetColorUID(Carrier);
    line->SetDataGraphicalInterface(&fKXDataToGraphical);
    line->SetData(Owner);
    if (StartItem != EndItem) {
        line->SetStartConnectionIndex(-1);
        line->SetEndConnectionIndex(-1);
    }
    line->SetStartComponent(sc);
    line->SetEndComponent(ec);
    // Lines to a bus and between sites take the nearest points (chosen when drawn).
    if (IsBus(sc) || IsBus(ec) || sites) line->ResetConnectionPoints();
    form->AddConnection(line, !fLoadingProject);
    return k;
}

void TGraphicalController::UpdateComponentConnections(TKVGraphComponentCollection& Components)
{
    for (int32_t i = 0; i < Components.Count(); ++i)
        UpdateComponentConnections(Components.Items(i).SiteID, Components.Items(i).GraphicalComponent());
}

// Compares the lines a component has with the ones its carriers call for, removes those that are
// wrong and adds those it lacks. The order counts: old lines have to go before the search for
// existing ones decides what to add. Bus bars are skipped, as their lines are made by the items at
// the other end.
void TGraphicalController::UpdateComponentConnections(uint32_t SiteId, TGraphicalComponent* Component)
{
    if (!Component || !Component->Data() || Component->UnitType() == gutFuelBus || IsBus(Component)) return;
    // On the overview lines follow the transmissions and not the carriers of single items.
    if (SiteId == 0) {
        UpdateSiteOverviewConnections(SiteId, Component);
        return;
    }
    TKVBaseData* D = Component->Data();
    const bool fb = FuelBusMode();
    // 1. carriers
    std::vector<TFuelColorPair> I, O, B;
    if (auto* site = dynamic_cast<TSitedata*>(D))
        SiteFuels(fKVMain, *site, Component->CanvasID(), I, O);
    else {
        I = D->GetInputFuels();
        O = D->GetOutputFuels();
    }
    // 2. carriers both taken and given through an active bus
    if (fb)
        for (auto o = O.rbegin(); o != O.rend(); ++o)
            for (int32_t i = int32_t(I.size()) - 1; i >= 0; --i)
                if (I[size_t(i)].FuelID == o->FuelID && HasBusOnSite(o->FuelID, SiteId)) {
                    B.push_back(I[size_t(i)]);
                    I.erase(I.begin() + i);
                }
    // 3. stale lines (also those whose other end has gone)
    {
        const QList<TGraphicalConnection*> in = Component->InputConnections();
        // Goes through a copy from the end, since FreeLine takes the line off the component.
        for (qsizetype i = in.size() - 1; i >= 0; --i)
            if (!Contains(I, in[i]->ColorUID()) || !in[i]->StartComponent()) FreeLine(in[i]);
        const QList<TGraphicalConnection*> out = Component->OutputConnections();
        for (qsizetype i = out.size() - 1; i >= 0; --i)
            if (!Contains(O, out[i]->ColorUID()) || !out[i]->EndComponent()) FreeLine(out[i]);
    }
    // 4. forbidden lines
    RemoveDisallowedConnections(SiteId, Component, true);
    RemoveDisallowedConnections(SiteId, Component, false);
    // 5. bus carriers
    if (fb) {
        const QList<TGraphicalConnection*> in = Component->InputConnections();
        for (qsizetype i = in.size() - 1; i >= 0; --i)
            if (Contains(B, in[i]->ColorUID())) FreeLine(in[i]);
        for (TGraphicalConnection* l : Component->OutputConnections())
            if (Contains(B, l->ColorUID())) {
                l->SetStartArrow(true);
                l->SetEndArrow(true);
                l->UpdateObject();
            }
    }
    // 6. incoming lines
    for (const TFuelColorPair& c : I)
        for (TKVBaseData* P : CollectProducers(c.FuelID, SiteId, false)) {
            TGraphicalComponent* pc = ComponentOn(P, SiteId);
            // The other item is not shown on this diagram, or it is the item itself, as with a
            // store that is both producer and consumer.
            if (!pc || P == D) continue;
            bool have = false;
            for (TGraphicalConnection* l : Component->InputConnections())
                if (l->ColorUID() == c.FuelID && l->StartComponent() == pc) have = true;
            if (have || UnitLineForbidden(P, D, c.FuelID, SiteId)) continue;
            CreateOrAttachConnection(SiteId, D, P, D, c.FuelID);
        }
    // 7. outgoing lines
    for (const TFuelColorPair& c : O)
        for (TKVBaseData* C : CollectConsumers(c.FuelID, SiteId, false)) {
            TGraphicalComponent* cc = ComponentOn(C, SiteId);
            if (!cc) continue;
            TGraphicalConnection* existing = nullptr;
            for (TGraphicalConnection* l : Component->OutputConnections())
                if (l->ColorUID() == c.FuelID && l->EndComponent() == cc) existing = l;
            TGraphicalConnection* line = nullptr;
            if (existing) {
                // An existing direct line needs nothing more. One to a bus bar goes on, because
                // its arrows were reset in step 4.
                if (!fb || !HasBusOnSite(c.FuelID, SiteId)) continue;
                line = existing;
            } else {
                if (UnitLineForbidden(D, C, c.FuelID, SiteId) || C == D) continue;
                TKVConnection* k = CreateOrAttachConnection(SiteId, D, D, C, c.FuelID);
                // Null here means that the site has no diagram, so the remaining lines could not
                // be made either.
                if (!k) return;
                line = k->GraphicalConnection();
            }
            if (fb && line) {
                if (Contains(B, c.FuelID) || Component->UnitType() == gutSite) {
                    line->SetStartArrow(true);
                    line->SetEndArrow(true);
                }
                line->UpdateObject();
            }
        }
}

// Draws one line for each carrier between two sites, whichever of them it starts at, and lets the
// transmissions decide about the arrows. Lines whose carrier is no longer transmitted by this
// site, or that have lost an end, are removed first.
void TGraphicalController::UpdateSiteOverviewConnections(uint32_t, TGraphicalComponent* Component)
{
    auto* S = dynamic_cast<TSitedata*>(Component ? Component->Data() : nullptr);
    if (!S) return;
    const uint32_t sid = S->UniqueID();
    std::vector<TTransmissionData*> trans;
    for (TKVBaseData* d : ItemsOf(fKVMain, kTransmissions))
        if (auto* t = dynamic_cast<TTransmissionData*>(d); t && (t->SiteA() == sid || t->SiteB() == sid))
            trans.push_back(t);
    auto carried = [&](uint32_t carrier) {
        return std::any_of(trans.begin(), trans.end(), [carrier](TTransmissionData* t) { return t->FuelId() == carrier; });
    };
    for (bool outputs : {true, false}) {
        const QList<TGraphicalConnection*> lines = outputs ? Component->OutputConnections() : Component->InputConnections();
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (!carried(lines[i]->ColorUID()) || !lines[i]->StartComponent() || !lines[i]->EndComponent())
                FreeLine(lines[i]);
    }
    for (TTransmissionData* t : trans) {
        TSitedata* O = SiteByUid(t->SiteA() == sid ? t->SiteB() : t->SiteA());
        if (!O || O == S) continue;
        const uint32_t carrier = t->FuelId();
        TGraphicalComponent* oc = ComponentOn(O, 0);
        // The other site's symbol comes with its own update.
        if (!oc) continue;
        auto find = [carrier](TGraphicalComponent* Of, TGraphicalComponent* From) -> TGraphicalConnection* {
            if (!Of) return nullptr;
            for (TGraphicalConnection* l : Of->InputConnections())
                if (l->ColorUID() == carrier && l->StartComponent() == From) return l;
            return nullptr;
        };
        // The line may have been made by the other site's update and then runs the other way, so
        // both directions are searched before a new one is made.
        TGraphicalConnection* line = find(oc, Component);
        if (!line) line = find(Component, oc);
        if (!line) {
            TKVConnection* held = O->Connections().GetItemByStartAndEndDataAndFuelID(sid, O->UniqueID(), carrier);
            if (held && held->GraphicalConnection()) return;
            TKVConnection* k = CreateOrAttachConnection(0, S, S, O, carrier);
            line = k ? k->GraphicalConnection() : nullptr;
        }
        if (!line) continue;
        const TKVBaseData* atStart = line->StartComponent() ? line->StartComponent()->Data() : nullptr;
        const TKVBaseData* atEnd = line->EndComponent() ? line->EndComponent()->Data() : nullptr;
        // The arrows depend on how the line was drawn. For a line from A to B with a transmission
        // only from B, the arrow is at the start, at A. With flow both ways both ends get one.
        line->SetStartArrow(atEnd && t->GetIsTransmittingFrom(atEnd->UniqueID()));
        line->SetEndArrow(atStart && t->GetIsTransmittingFrom(atStart->UniqueID()));
        line->UpdateObject();
    }
}

void TGraphicalController::UpdateNodeConnections(TKVSubData& SD)
{
    if (SD.BaseData()) UpdateComponentConnections(SD.BaseData()->GetPrimaryGraphComponents());
}

void TGraphicalController::UpdateGraphicalConnections()
{
    for (int32_t i = 0; i < fKVMain.Root().Count(); ++i)
        ForEachNodePreOrder(fKVMain.Root().Items(i), [&](TKVSubData& n) { UpdateNodeConnections(n); });
}

// Removes the stored connections of a component's item before it leaves its diagram. A line may be
// kept by either of its ends, so the items at the other ends are searched as well as its own.
void TGraphicalController::DeleteComponentConnections(TGraphicalComponent* Component)
{
    TKVBaseData* D = Component ? Component->Data() : nullptr;
    if (!D) return;
    // Collected before anything is deleted, because the component's list of lines shrinks during
    // the work.
    std::vector<TKVBaseData*> items;
    for (TGraphicalConnection* l : Component->Connections()) {
        TGraphicalComponent* other = l->StartComponent() == Component ? l->EndComponent() : l->StartComponent();
        if (other && other->Data()) items.push_back(other->Data());
    }
    items.push_back(D);
    const uint32_t uid = D->UniqueID();
    for (TKVBaseData* X : items) {
        TKVConnectionCollection& list = X->Connections();
        for (int32_t i = list.Count() - 1; i >= 0; --i) {
            if (i >= list.Count()) continue;
            TKVConnection& k = list.Items(i);
            if (k.EndID != uid && k.StartID != uid) continue;
            if (X != D && k.GraphicalConnection())
                for (int32_t j = D->Connections().Count() - 1; j >= 0; --j)
                    if (D->Connections().Items(j).GraphicalConnection() == k.GraphicalConnection()) {
                        // Both ends hold the same line here. This entry gives it up before it is
                        // deleted, so the line is destroyed only once, with the other item's
                        // entry.
                        D->Connections().Items(j).NilGraphicalConnection();
                        D->Connections().Delete(j);
                    }
            list.Delete(i);
        }
    }
}

// ---- validation ----------------------------------------------------------------------------

void TGraphicalController::KeepComponentInBounds(TKVBaseData* Item, TKVGraphComponent& Link)
{
    TGraphicalComponent* c = Link.GraphicalComponent();
    if (!c) return;
    // The stored position may be older than the drawing, so the current one is fetched before it
    // is checked.
    if (c->Registrator()) c->Registrator()->ReadBackComponent(c);
    c->SetShape(c->Shape());
    // Negative positions are set to 0 without a warning; only a position beyond the upper limit is
    // reported below.
    if (c->Top() < 0) c->SetTop(0);
    if (c->Left() < 0) c->SetLeft(0);
    // Without graphic data the limit is 3000.
    const int32_t max = GraphicData() ? GraphicData()->MaxCanvasSize() : 3000;
    if (c->Top() <= max && c->Left() <= max) return;
    const TSitedata* s = SiteByUid(Link.SiteID);
    Item->WarninglistAddWithTime(QStringLiteral("Component for %1 was moved to within recommended bounds on site %2")
                                     .arg(Item->GetDataName(), Link.SiteID == 0 || !s ? QStringLiteral("Site overview")
                                                                                      : s->GetDataName()));
    // With a limit of 3000, a component at top 3200 and left 500 moves to 3000 and 500; the side
    // that was within the limit is kept.
    c->SetTop(std::min(c->Top(), max));
    c->SetLeft(std::min(c->Left(), max));
}

void TGraphicalController::FixComponentCanvases(TKVBaseData* Item)
{
    TKVGraphComponentCollection& links = Item->GetPrimaryGraphComponents();
    for (int32_t i = 0; i < links.Count(); ++i) {
        TKVGraphComponent& l = links.Items(i);
        // The link's site is the one that counts; the canvas id tells where the component is shown
        // now. If they differ, the component is moved.
        if (l.GraphicalComponent() && l.SiteID != l.GraphicalComponent()->CanvasID())
            ComponentSiteChanged(l, l.GraphicalComponent()->CanvasID(), l.SiteID);
    }
}

// A site's symbol on another site's diagram is justified only by a transmission between the two,
// in whichever direction it is entered. Its symbol on the overview always stays.
void TGraphicalController::RemoveStaleSiteComponents(TSitedata* Site)
{
    TKVGraphComponentCollection& links = Site->GetPrimaryGraphComponents();
    const std::vector<TKVBaseData*> trans = ItemsOf(fKVMain, kTransmissions);
    for (int32_t i = links.Count() - 1; i >= 0; --i) {
        const uint32_t T = links.Items(i).SiteID;
        if (T == 0) continue;
        const bool joined = std::any_of(trans.begin(), trans.end(), [&](TKVBaseData* d) {
            auto* t = dynamic_cast<TTransmissionData*>(d);
            return t && ((t->SiteA() == T && t->SiteB() == Site->UniqueID()) ||
                         (t->SiteB() == T && t->SiteA() == Site->UniqueID()));
        });
        if (!joined) links.Delete(i);
    }
}

void TGraphicalController::ValidateMarketComponents(TKVSubData& SD)
{
    auto* m = dynamic_cast<TPriorityPeriods*>(SD.BaseData());
    if (!m) return;
    TKVGraphComponentCollection& links = m->GetPrimaryGraphComponents();
    // Symbols on sites that no longer exist go first, so they are not taken for the one to keep
    // below.
    for (int32_t i = links.Count() - 1; i >= 0; --i)
        if (!SiteByUid(links.Items(i).SiteID)) links.Delete(i);
    if (m->FuelId() == 0) return;
    const TFuels* fuel = nullptr;
    for (TKVBaseData* d : ItemsOf(fKVMain, kFuels))
        if (d->UniqueID() == m->FuelId()) fuel = dynamic_cast<TFuels*>(d);
    // A restricted market with a site of its own may have one symbol only. The first link is kept
    // and the later ones are deleted; with none left, a new symbol is made at the end.
    if (fuel && fuel->RestrictedTransmission() && Sites().size() > 1 && m->GetSiteID() != 0) {
        while (links.Count() > 1) links.Delete(links.Count() - 1);
        if (links.Count() == 1) return;
    }
    CreateAndAddGraphicalComponents(&SD, false);
}

void TGraphicalController::RemoveSurplusComponents(TKVBaseData* Item)
{
    TKVGraphComponentCollection& links = Item->GetPrimaryGraphComponents();
    // Leaves at most one symbol of the item on each site.
    for (TSitedata* s : Sites())
        while (links.GetComponentCountOnSite(s->UniqueID()) > 1) links.DeleteBySiteID(s->UniqueID());
    const int32_t c = CategoryOf(Item);
    // These items stand on the diagram of their own site only. It is the item's site that decides,
    // so links to other sites are deleted.
    if (c == kDemands || c == kUnits || c == kStorages)
        for (int32_t i = links.Count() - 1; i >= 0; --i)
            if (links.Items(i).SiteID != SiteOf(Item)) links.Delete(i);
}

// Repairs the symbols of one node: positions first, then what its category requires, then surplus
// symbols, and the bus bars last. Nodes outside the seven categories are left alone, as is a node
// without data or owner.
void TGraphicalController::ValidateGraphicalComponents(TKVSubData* SD)
{
    if (!SD || !SD->BaseData() || !SD->GetOwner()) return;
    const int32_t pb = ParentBase(*SD);
    if (pb != kSites && pb != kTransmissions && pb != kFuels && pb != kDemands && pb != kUnits && pb != kStorages &&
        pb != kMarkets)
        return;
    TKVBaseData* I = SD->BaseData();
    TKVGraphComponentCollection& links = I->GetPrimaryGraphComponents();
    for (TSitedata* s : Sites())
        if (TKVGraphComponent* l = links.GetItemBySiteId(s->UniqueID())) KeepComponentInBounds(I, *l);
    if (TKVGraphComponent* l = links.GetItemBySiteId(0)) KeepComponentInBounds(I, *l);
    AddToGraphicalLog(QStringLiteral("Validating component ") + I->GetDataName());
    // A change in sites or transmissions can affect the lines of other sites, so the whole sites
    // category is updated and not just this node.
    auto updateSites = [&] {
        if (TKVSubData* sites = fKVMain.SubDataById(kSites))
            ForEachNodePreOrder(*sites, [&](TKVSubData& n) { UpdateNodeConnections(n); });
    };
    switch (pb) {
    case kSites:
        // The cast is not checked: a node directly below the sites category has to hold a site.
        RemoveStaleSiteComponents(static_cast<TSitedata*>(I));
        FixComponentCanvases(I);
        updateSites();
        break;
    case kTransmissions:
        for (TSitedata* s : Sites()) RemoveStaleSiteComponents(s);
        FixComponentCanvases(I);
        updateSites();
        break;
    case kFuels:
        // Whether a market is shown once or everywhere depends on its resource, so a change of the
        // resource means checking the markets that trade it.
        if (TKVSubData* markets = fKVMain.SubDataById(kMarkets))
            for (int32_t i = 0; i < markets->SubData().Count(); ++i)
                ForEachNodePreOrder(markets->SubData().Items(i), [&](TKVSubData& n) {
                    if (CarrierOf(n.BaseData()) == I->UniqueID()) ValidateMarketComponents(n);
                });
        FixComponentCanvases(I);
        break;
    case kUnits:
        FixComponentCanvases(I);
        // Comes after the canvases are put right, as lines are made only between symbols on the
        // same diagram. Nodes below the unit are included.
        ForEachNodePreOrder(*SD, [&](TKVSubData& n) { UpdateNodeConnections(n); });
        break;
    case kMarkets:
        ValidateMarketComponents(*SD);
        FixComponentCanvases(I);
        break;
    default: FixComponentCanvases(I); break;
    }
    RemoveSurplusComponents(I);
    // The steps above may have added or removed symbols, so only now is it certain which bus bars
    // are needed.
    CreateAndAddGraphicalComponentsTree(fKVMain.SubDataById(kFuels), false);
}

void TGraphicalController::ValidateAll()
{
    for (int32_t i = 0; i < fKVMain.Root().Count(); ++i)
        ForEachNodePreOrder(fKVMain.Root().Items(i), [&](TKVSubData& n) { ValidateGraphicalComponents(&n); });
}

void TGraphicalController::AddToGraphicalLog(const QString& Text)
{
    // Costs nothing while logging is off; the time is added only to entries that are kept.
    if (!GraphicData() || !GraphicData()->DoGraphicalLogging()) return;
    fGraphicalLog << QStringLiteral("[%1] %2\n").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), Text);
}

// ---- listener -------------------------------------------------------------------------------

TSitedata* TGraphicalController::ViewSettingsItem(uint32_t SiteId) const
{
    // The overview has no site of its own, so its view settings are kept with the item of the
    // sites category. The result can be null, and the listener functions below then store nothing.
    if (SiteId != 0) return SiteByUid(SiteId);
    TKVSubData* sites = fKVMain.SubDataById(kSites);
    return sites ? dynamic_cast<TSitedata*>(sites->BaseData()) : nullptr;
}

void TGraphicalController::ZoomChanged(uint32_t SiteId, int32_t Percent)
{
    // Stored with the site, where MakePresenter reads it when the diagram is made again.
    if (TSitedata* s = ViewSettingsItem(SiteId)) s->SetZoomFactor(Percent);
    if (DiagramCommandHooks().RefreshToolbar) DiagramCommandHooks().RefreshToolbar(fKVMain, SiteId);
}
void TGraphicalController::ShowConnectionLabelsChanged(uint32_t SiteId, bool Value)
{
    if (TSitedata* s = ViewSettingsItem(SiteId)) s->SetShowConLabels(Value);
    if (DiagramCommandHooks().RefreshToolbar) DiagramCommandHooks().RefreshToolbar(fKVMain, SiteId);
}
void TGraphicalController::ShowComponentLabelsChanged(uint32_t SiteId, bool Value)
{
    if (TSitedata* s = ViewSettingsItem(SiteId)) s->SetShowCompLabels(Value);
    if (DiagramCommandHooks().RefreshToolbar) DiagramCommandHooks().RefreshToolbar(fKVMain, SiteId);
}
void TGraphicalController::BackgroundColorChanged(uint32_t SiteId, int32_t Color)
{
    if (TSitedata* s = ViewSettingsItem(SiteId)) s->SetBackgroundColor(Color);
}
QImage TGraphicalController::GetBackgroundImage(uint32_t SiteId)
{
    const TSitedata* s = ViewSettingsItem(SiteId);
    return s ? s->BackgroundImage() : QImage();
}
void TGraphicalController::SetBackgroundImage(uint32_t SiteId, const QImage& Picture)
{
    if (TSitedata* s = ViewSettingsItem(SiteId)) s->SetBackgroundImage(Picture);
}
void TGraphicalController::ContentChanged(uint32_t SiteId)
{
    // The overview's miniature of this site is out of date.
    if (SiteId != 0 && !fLoadingProject)
        if (TGraphicalPresenter* overview = GetPresenterFormBySiteId(0)) overview->UpdatePicConsumers();
    if (DiagramCommandHooks().RefreshToolbar) DiagramCommandHooks().RefreshToolbar(fKVMain, SiteId);
}
// Supplies the miniature of a site for the overview. The overview itself and a site without a
// diagram give an empty picture; no diagram is made just for this.
QImage TGraphicalController::SitePicture(uint32_t SiteId)
{
    TGraphicalPresenter* f = SiteId != 0 ? GetPresenterFormBySiteId(SiteId) : nullptr;
    return f ? f->GetAsBitmap() : QImage();
}

// ---- registry ---------------------------------------------------------------------------------

TGraphicalController& AddGraphicalController(TKVMain& Main)
{
    // A second call for the same alternative returns the controller it already has, with its
    // diagrams.
    auto& slot = Registry()[&Main];
    if (!slot) slot = std::make_unique<TGraphicalController>(Main);
    return *slot;
}

// Destroys the controller together with its presenters, so pointers from GetGraphicalController
// for this alternative must not be used afterwards.
void RemoveGraphicalController(TKVMain& Main) { Registry().erase(&Main); }

// Null stands for the current alternative. It never makes a controller: the result is null until
// AddGraphicalController has been called for that alternative.
TGraphicalController* GetGraphicalController(TKVMain* Main)
{
    if (!Main) Main = CurrentKVMain();
    const auto it = Registry().find(Main);
    return it == Registry().end() ? nullptr : it->second.get();
}

void ClearGraphicalControllers() { Registry().clear(); }

}  // namespace kx
