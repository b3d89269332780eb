/*
 * Brings stored plant diagrams of older data up to the current model, one step function for each
 * version threshold. A step checks with the TVersionConversion it is given whether to run, then
 * changes the graphical components of the data in place. The steps depend on each other:
 * IconsFromDataMark sets a global flag that makes RenumberLegacyIcons change nothing, and the fuel
 * rectangles set by WiderButtonRectangles are the bar sizes that BusBarConnectionIndexes reads.
 * Some conversions cannot be repeated, so a step must run only once on the same data.
 */
#include "interchange/DiagramConversion.h"

#include "diagram/KXDataToGraphicalController.h"
#include "document/GraphicalComponent.h"
#include "document/KVBaseData.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "interchange/ConversionSteps.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Together with the factor 8500 / 10000 in StretchedTop, one unit of legacy distance becomes about
// 1.339 units.
constexpr double kOneStep = 1.5757575757575757;
// Lower symbols are raised to this height, through the legacy bounds for a whole alternative and
// through SetHeight for a single node.
constexpr int32_t kMinHeight = 20;

// The items below a category node, at any depth, that are of class T.
template <class T>
std::vector<T*> ItemsBelow(TKVMain& Alt, int32_t BaseId)
{
    // The category node itself is not tested, only what lies below it. A missing category gives an
    // empty list. The pointers are gathered beforehand, so callers can change links while they go
    // through the result.
    std::vector<T*> items;
    TKVSubData* category = CategoryNode(Alt, BaseId);
    if (!category) return items;
    for (int32_t i = 0; i < category->SubData().Count(); ++i)
        ForEachNodePreOrder(category->SubData().Items(i), [&items](TKVSubData& n) {
            if (auto* t = dynamic_cast<T*>(n.BaseData())) items.push_back(t);
        });
    return items;
}

std::vector<TPriorityPeriods*> MarketsOfType(TKVMain& Alt, TMainMarketType Type)
{
    std::vector<TPriorityPeriods*> markets;
    for (TPriorityPeriods* m : ItemsBelow<TPriorityPeriods>(Alt, 690))
        if (m->MainMarketType() == Type) markets.push_back(m);
    return markets;
}

// A demand carries the ID of one fuel, so a loop over fuels with distinct IDs reaches it at most
// once. A demand whose ID belongs to no fuel is not reached by such a loop.
std::vector<TDemandData*> DemandsOfFuel(TKVMain& Alt, uint32_t FuelId)
{
    std::vector<TDemandData*> demands;
    for (TDemandData* d : ItemsBelow<TDemandData>(Alt, 500))
        if (d->FuelId() == FuelId) demands.push_back(d);
    return demands;
}

// The market types that the rectangle, link and bus-bar steps go through. A market of another type
// can get a rectangle only through the name lookup in ButtonRectangles.
const TMainMarketType kMainMarketTypes[] = {mmtWholesale, mmtPowerOptionUp, mmtRegPowerUp, mmtRegPowerDown};

// The legacy colour of a built-in carrier's demand type, on the active palette.
int32_t DefaultDemandTypeColor(TDemandType Dt)
{
    int32_t legacy = 0x0000ff;
    switch (Dt) {
    case dtElectricity: legacy = 0x000000; break;
    case dtCooling: legacy = 0xff0000; break;
    case dtProcHeat: legacy = 0x000080; break;
    case dtHeat:
    default: break;
    }
    IKXV5GraphicData* g = KXV5GraphicData();
    // The legacy colour is exchanged for a palette index and the index for the active colour.
    // Without graphic data the legacy value is returned as it is.
    return g ? g->GetColor(g->ExchangeColorToDefaultIndex(legacy)) : legacy;
}

// The icon the data of a component stand for, from a mapping made for the purpose.
TPictureDetails IconFromData(const TGraphicalComponent& Component)
{
    TKXDataToGraphicalController mapping;
    return mapping.ComponentToIconDetails(Component);
}

void SetButtonDataOfEach(const std::vector<TKVBaseData*>& Items, int32_t Px, int32_t Py, int32_t A)
{
    for (TKVBaseData* d : Items) SetButtonDataFromLegacyBounds(d->GetPrimaryGraphComponents(), Px, Py, A);
}

// A vector of derived pointers does not convert to a vector of base pointers, so the pointers are
// copied into a new list; the items stay the same objects.
template <class T>
std::vector<TKVBaseData*> AsItems(const std::vector<T*>& List)
{
    return std::vector<TKVBaseData*>(List.begin(), List.end());
}

// The items whose grab buttons both rectangle steps set, except the fuels: the sites,
// units, storages, the markets of each main type and the demands of each fuel.
std::vector<TKVBaseData*> ButtonItems(TKVMain& Alt)
{
    std::vector<TKVBaseData*> items = AsItems(ItemsBelow<TSitedata>(Alt, 350));
    for (TKVBaseData* u : AsItems(ItemsBelow<TEnergyPlant>(Alt, 600))) items.push_back(u);
    ForEachItem(CategoryNode(Alt, 650), [&items](TKVBaseData& s) { items.push_back(&s); });
    for (TMainMarketType t : kMainMarketTypes)
        for (TPriorityPeriods* m : MarketsOfType(Alt, t)) items.push_back(m);
    // The demands are not in this list: both callers go through them afterwards, fuel by fuel.
    return items;
}

void DeleteAllLinks(TKVGraphComponentCollection& Links)
{
    // Going backwards keeps the indexes of the links still to be deleted valid.
    for (int32_t i = Links.Count() - 1; i >= 0; --i) Links.Delete(i);
}

// The older bars numbered their points along one long side and then along the other.
int32_t BusBarIndex(TKVMain& Alt, int32_t A, uint32_t FuelId, uint32_t SiteId)
{
    // A lookup that fails returns A unchanged: an unknown fuel, no link of the fuel on this site,
    // or a component that is missing or not drawn as a connection bus.
    TFuels* fuel = nullptr;
    for (TFuels* f : ItemsBelow<TFuels>(Alt, 400))
        if (f->UniqueID() == FuelId) {
            fuel = f;
            break;
        }
    if (!fuel) return A;
    TKVGraphComponent* link = fuel->GetPrimaryGraphComponents().GetItemBySiteId(SiteId);
    if (!link) return A;
    const TGraphicalComponent* bar = link->GraphicalComponent();
    if (!bar || bar->Shape() != gsConnectionBus) return A;
    // A site that is not found, or one with a zoom below 1, counts as 100 percent, so the older
    // point count does not come from a zero or negative zoom.
    int32_t zoom = 100;
    for (TSitedata* s : ItemsBelow<TSitedata>(Alt, 350))
        if (s->UniqueID() == SiteId) {
            zoom = s->ZoomFactor() < 1 ? 100 : s->ZoomFactor();
            break;
        }
    // The larger side is the length of the bar whichever way it lies.
    return BusBarIndexFromOlder(A, std::max(bar->ButtonData().Width(), bar->ButtonData().Height()), zoom);
}

void ConvertBusBarIndexes(TKVMain& Alt, TKVBaseData& Item)
{
    TKVConnectionCollection& list = Item.Connections();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVConnection& k = list.Items(i);
        TGraphicalConnection* g = k.GraphicalConnection();
        if (!g) continue;
        // Only an end at a fuel (category 400) can lie on a bar, and each end is tested by itself.
        // A second run would renumber again: on a bar of 50 at 100 percent, index 10 becomes 82,
        // and 82 would become 261.
        if (k.StartBaseId == 400)
            g->SetUserStartConnectionIndex(BusBarIndex(Alt, g->UserStartConnectionIndex(), k.StartID, k.SiteID));
        if (k.EndBaseId == 400)
            g->SetUserEndConnectionIndex(BusBarIndex(Alt, g->UserEndConnectionIndex(), k.EndID, k.SiteID));
    }
}

}  // namespace

// --- icon renumbering ---------------------------------------------------------------------

std::vector<TIconConversion>& IconConversionTable()
{
    static std::vector<TIconConversion> table;
    return table;
}

void AddIconConversion(TIconCatagory OldGroup, int32_t OldIndex, TIconCatagory NewGroup, int32_t NewIndex)
{
    IconConversionTable().push_back({{OldGroup, OldIndex, QString()}, {NewGroup, NewIndex, QString()}});
}

void ApplyIconConversion(TPictureDetails& Details)
{
    const std::vector<TIconConversion>& table = IconConversionTable();
    // The first row with a matching old place decides. Such an icon is finished here and must not
    // take part in the shifting below as well.
    for (const TIconConversion& row : table)
        if (row.Old.Group == Details.Group && row.Old.ImageIndex == Details.ImageIndex) {
            Details.Fill(row.New.Group, row.New.ImageIndex, QString());
            return;
        }
    // Not moved itself: every icon moved out of the group before it closes the gap, every
    // icon moved in before it (or onto its place from behind it) pushes it on.
    const TIconCatagory g = Details.Group;
    // The comparisons use the index on entry, not the one being changed, so the order of the rows
    // does not affect the shift. With the table of ConvertLegacyIcon, fuel icon 12 goes down twice
    // for the moves out of 2 and 10 and up once for the move into 3, which gives 11.
    const int32_t i = Details.ImageIndex;
    for (const TIconConversion& row : table) {
        if (row.Old.Group == g && row.Old.ImageIndex < i) --Details.ImageIndex;
        if (row.New.Group == g) {
            if (row.New.ImageIndex < i)
                ++Details.ImageIndex;
            else if (row.New.ImageIndex == i && (row.Old.Group != g || row.Old.ImageIndex > i))
                ++Details.ImageIndex;
        }
    }
}

void ConvertLegacyIcon(TPictureDetails& Details)
{
    if (IconsConvertedFromData()) return;
    // Without clearing, the rows would pile up and unmoved icons would shift once per copy: on a
    // second call fuel icon 12 would end at 10 instead of 11.
    IconConversionTable().clear();
    AddIconConversion(icatFuel, 2, icatChemicals, 10);
    AddIconConversion(icatFuel, 10, icatFuel, 3);
    AddIconConversion(icatFuel, 13, icatChemicals, 11);
    AddIconConversion(icatFuel, 14, icatChemicals, 12);
    AddIconConversion(icatFuel, 15, icatChemicals, 13);
    AddIconConversion(icatFuel, 16, icatChemicals, 14);
    AddIconConversion(icatFuel, 17, icatChemicals, 15);
    AddIconConversion(icatOther, 0, icatChemicals, 16);
    ApplyIconConversion(Details);
}

// --- numbers ----------------------------------------------------------------------------------

int32_t StretchedTop(int32_t Top, int32_t MinTop)
{
    // In double and in this order: the stored diagrams were converted with exactly these
    // operations, so rearranging them could move a symbol by one unit.
    const double v = (double(Top - MinTop) * kOneStep * 8500 + double(MinTop) * 10000) / 10000;
    // The topmost symbol keeps its place and the others move away from it: with MinTop 20, a Top
    // of 100 gives 20 + 80 * 1.339 = 127.15, so 127. Unlike a plain cast, floor also takes
    // negative results downwards.
    return int32_t(std::floor(v));
}

// The older index runs along one side and then along the other. The new one alternates, even on
// the first side and odd on the second, with four positions per unit of Extent. An Extent of 50 at
// 100 percent has 50 older and 200 new positions a side, so 0 becomes 0, 49 becomes 398, 50
// becomes 1 and 99 becomes 399.
int32_t BusBarIndexFromOlder(int32_t A, int32_t Extent, int32_t Zoom)
{
    const int32_t b = Extent;
    if (b <= 0) return A;
    const int64_t old = std::max<int64_t>(Round(double(b) * Zoom / 100), 1);
    const int64_t now = 4 * int64_t(b);
    // With a single older point per side the divisor old - 1 below would be zero, so such a bar
    // keeps A, as does a negative index.
    if (A < 0 || old < 2 || now <= 1) return A;
    // An index beyond both sides is held on the second one; the remainder below still gives it a
    // position within that side.
    const int64_t side = std::min<int64_t>(A / old, 1);
    const int64_t pos = Round(double(A % old) / double(old - 1) * double(now - 1));
    return int32_t(side + 2 * pos);
}

void SetButtonDataFromLegacyBounds(TKVGraphComponentCollection& Links, int32_t Px, int32_t Py, int32_t A)
{
    for (int32_t i = 0; i < Links.Count(); ++i) {
        TGraphicalComponent* c = Links.Items(i).GraphicalComponent();
        if (!c) continue;
        TComponentButtonData b;
        b.TopLeft = QPoint(c->LegacyLeft(), c->LegacyTop());
        // Taken from the legacy bounds, not from the rectangle already set, so a later step
        // replaces an earlier result instead of adding to it. Px and Py of 2 take 8 units off the
        // right and bottom, 7 take 28. The values 38, 7, 7 for fuels take 152 off the right and 28
        // - 14 = 14 off the bottom.
        b.BottomRight = QPoint(c->LegacyRight() - 4 * Px, c->LegacyBottom() + 2 * A - 4 * Py);
        c->SetButtonData(b);
    }
}

// --- the steps ------------------------------------------------------------------------------------

void IconsFromDataMark(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.0.112")), false)) return;
    // The flag is shared by all conversions: while it is set, ConvertLegacyIcon returns without
    // touching an icon.
    IconsConvertedFromData() = true;
}

void VectorDiagramComponents(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.0.182")), false) || !C.Alt) return;
    QList<TGraphicalComponent*> list;
    C.Alt->GetAllGraphicalComponents(list);
    // Data of these versions keep the place of a symbol in the keys of older versions.
    int32_t minTop = 1000;
    // Every new top is measured from the smallest one, so that has to be known before the second
    // loop moves anything. When all tops are above 1000, the starting value of 1000 is the
    // reference.
    for (TGraphicalComponent* c : list) {
        c->SetShape(gsKXV5Default);
        const int32_t height = c->LegacyBottom() - c->LegacyTop();
        if (height < kMinHeight) c->SetLegacyBounds(c->LegacyLeft(), c->LegacyTop(), c->LegacyRight(),
                                                    c->LegacyTop() + kMinHeight);
        if (c->UnitType() == gutSite) c->SetShapeSettingsBasedOnUnitType(true, false);
        c->SetIconDetails(IconFromData(*c));
        minTop = std::min(minTop, c->LegacyTop());
    }
    for (TGraphicalComponent* c : list) {
        const int32_t top = StretchedTop(c->LegacyTop(), minTop);
        // The arguments are worked out before the call, so the height still comes from the old
        // bounds and only the place changes.
        c->SetLegacyBounds(c->LegacyLeft(), top, c->LegacyRight(), top + c->LegacyBottom() - c->LegacyTop());
    }
    IKXV5GraphicData* g = KXV5GraphicData();
    for (int32_t baseId : C.Alt->GetCurrentBaseIDs())
        ForEachItem(CategoryNode(*C.Alt, baseId), [g](TKVBaseData& d) {
            // Every item loses its own colour index, also one without a symbol. Only the component
            // of the first link gets an index from its legacy colour, or -1 when there is no
            // graphic data.
            d.SetColorIndex(-1);
            TKVGraphComponentCollection& links = d.GetPrimaryGraphComponents();
            if (links.Count() == 0) return;
            if (TGraphicalComponent* c = links.Items(0).GraphicalComponent())
                c->SetLegacyColorIndex(g ? g->ExchangeColorToDefaultIndex(c->LegacyColor()) : -1);
        });
}

void RenumberLegacyIcons(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.0.332")), false) || !C.Alt) return;
    QList<TGraphicalComponent*> list;
    C.Alt->GetAllGraphicalComponents(list);
    for (TGraphicalComponent* c : list) {
        TPictureDetails d = c->IconDetails();
        ConvertLegacyIcon(d);
        c->SetIconDetails(d);
    }
}

void ColoursTransmissionsAndFuels(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.081")), false) || !C.Alt) return;
    TKVMain& alt = *C.Alt;
    for (int32_t baseId : alt.GetCurrentBaseIDs())
        ForEachItem(CategoryNode(alt, baseId), [](TKVBaseData& d) {
            // This must come before the link deletions below, because an item's colour is taken
            // from its components, and fuels and transmissions are about to lose theirs.
            if (d.GetPrimaryGraphComponents().Count() == 0)
                d.SetColorIndex(-1);
            else
                d.SetColorFromComponentLegacyColors(d);
        });
    // The carriers are drawn as lines and bars now, not as symbols of their own.
    const std::vector<TFuels*> fuels = ItemsBelow<TFuels>(alt, 400);
    for (TFuels* f : fuels) DeleteAllLinks(f->GetPrimaryGraphComponents());
    for (TFuels* f : fuels) {
        TDemandType dt = dtHeat;
        // A built-in carrier with a demand type gets that type's default colour in place of the
        // one just taken over. Other fuels keep what the loop above gave them.
        if (IsBuiltInFuelID(f->UniqueID()) && FuelIdToDemandType(f->UniqueID(), dt))
            f->SetColor(DefaultDemandTypeColor(dt));
    }
    // A transmission's icon on one site's diagram becomes the symbol of the site at its
    // other end, standing where the icon stood.
    const std::vector<TSitedata*> sites = ItemsBelow<TSitedata>(alt, 350);
    const auto siteOf = [&sites](uint32_t Id) -> TSitedata* {
        for (TSitedata* s : sites)
            if (s->UniqueID() == Id) return s;
        // With no site of that ID, standIn adds no symbol.
        return nullptr;
    };
    for (TTransmissionData* t : ItemsBelow<TTransmissionData>(alt, 375)) {
        TKVGraphComponentCollection& links = t->GetPrimaryGraphComponents();
        if (links.Count() == 0) continue;
        const auto standIn = [&links](TSitedata* Site, uint32_t OnSite) {
            TKVGraphComponent* icon = links.GetItemBySiteId(OnSite);
            if (!Site || !icon || !icon->GraphicalComponent()) return;
            auto& link = static_cast<TKVGraphComponent&>(Site->GetPrimaryGraphComponents().AddItem());
            link.SiteID = OnSite;
            TGraphicalComponent* c = link.GraphicalComponent();
            // The copy comes first, since it would otherwise overwrite the link's own unit type,
            // picture and icon set below.
            c->SetPublishedProperties(*icon->GraphicalComponent());
            // It stands for the site now, whatever the icon was stored as, and shows the
            // site's picture, not the transmission's.
            c->SetUnitType(gutSite);
            IKXV5GraphicData* g = KXV5GraphicData();
            if (const QString picture = g ? g->DefaultPictureOfUnitType(gutSite) : QString(); !picture.isEmpty())
                c->SetFileName(picture);
            // Set last, because the icon is worked out from the component with its new unit type
            // and picture.
            c->SetIconDetails(IconFromData(*c));
        };
        // Site A appears on the diagram of site B and the other way round. Both calls read the
        // transmission's links, so these are deleted only afterwards, even when no symbol could be
        // added.
        standIn(siteOf(t->SiteA()), t->SiteB());
        standIn(siteOf(t->SiteB()), t->SiteA());
        DeleteAllLinks(links);
    }
}

void ButtonRectangles(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.082")), false) || !C.Alt) return;
    TKVMain& alt = *C.Alt;
    SetButtonDataOfEach(ButtonItems(alt), 2, 2, 0);
    const std::vector<TFuels*> fuels = ItemsBelow<TFuels>(alt, 400);
    // The markets are looked up by name in the first entry of the main list, so the list must not
    // be empty. Case is ignored and the first match ends the search: a fuel "Gas" looks for "Gas
    // Market".
    if (KVMainList().Count() > 0)
        for (TFuels* f : fuels) {
            const QString name = f->GetDataName() + QStringLiteral(" Market");
            for (TPriorityPeriods* m : ItemsBelow<TPriorityPeriods>(*KVMainList().Items(0), 690))
                if (m->GetDataName().compare(name, Qt::CaseInsensitive) == 0) {
                    SetButtonDataFromLegacyBounds(m->GetPrimaryGraphComponents(), 2, 2, 0);
                    break;
                }
        }
    for (TFuels* f : fuels) SetButtonDataOfEach(AsItems(DemandsOfFuel(alt, f->UniqueID())), 2, 2, 0);
}

void WiderButtonRectangles(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.262")), false) || !C.Alt) return;
    TKVMain& alt = *C.Alt;
    SetButtonDataOfEach(ButtonItems(alt), 7, 7, 0);
    const std::vector<TFuels*> fuels = ItemsBelow<TFuels>(alt, 400);
    for (TFuels* f : fuels) SetButtonDataOfEach(AsItems(DemandsOfFuel(alt, f->UniqueID())), 7, 7, 0);
    // Fuels get values of their own. The size set here later serves BusBarIndex as the length of
    // the bar.
    SetButtonDataOfEach(AsItems(fuels), 38, 7, 7);
}

void MarketsOfDeletedSites(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.211")), false) || !C.Alt) return;
    QList<uint32_t> siteIds;
    for (TSitedata* s : ItemsBelow<TSitedata>(*C.Alt, 350)) siteIds << s->UniqueID();
    for (TMainMarketType t : kMainMarketTypes)
        for (TPriorityPeriods* m : MarketsOfType(*C.Alt, t)) {
            TKVGraphComponentCollection& links = m->GetPrimaryGraphComponents();
            // Backwards, as deleting shifts the links behind. In an alternative without sites the
            // ID list is empty, and these markets lose all their links.
            for (int32_t i = links.Count() - 1; i >= 0; --i)
                if (!siteIds.contains(links.Items(i).SiteID)) links.Delete(i);
        }
}

void SingleItemComponent(TVersionConversion& C)
{
    if (!C.Node || C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.252")), true)) return;
    QList<TGraphicalComponent*> list;
    C.Node->GetAllGraphicalComponents(list);
    if (list.isEmpty()) return;
    // Only the first component of the node is converted, and its place is not stretched as in
    // VectorDiagramComponents.
    TGraphicalComponent* c = list.front();
    c->SetShape(gsKXV5Default);
    if (c->Height() < kMinHeight) c->SetHeight(kMinHeight);
    if (c->UnitType() == gutSite) c->SetShapeSettingsBasedOnUnitType(true, false);
    c->SetIconDetails(IconFromData(*c));
}

void BusBarConnectionIndexes(TVersionConversion& C)
{
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.297")), false) || !C.Alt) return;
    TKVMain& alt = *C.Alt;
    // Each item may come up only once in this step, as a second pass would renumber its bar ends
    // again.
    for (TSitedata* s : ItemsBelow<TSitedata>(alt, 350)) ConvertBusBarIndexes(alt, *s);
    for (TEnergyPlant* u : ItemsBelow<TEnergyPlant>(alt, 600)) ConvertBusBarIndexes(alt, *u);
    ForEachItem(CategoryNode(alt, 650), [&alt](TKVBaseData& s) { ConvertBusBarIndexes(alt, s); });
    for (TMainMarketType t : kMainMarketTypes)
        for (TPriorityPeriods* m : MarketsOfType(alt, t)) ConvertBusBarIndexes(alt, *m);
    const std::vector<TFuels*> fuels = ItemsBelow<TFuels>(alt, 400);
    for (TFuels* f : fuels)
        for (TDemandData* d : DemandsOfFuel(alt, f->UniqueID())) ConvertBusBarIndexes(alt, *d);
    for (TFuels* f : fuels) ConvertBusBarIndexes(alt, *f);
}

}  // namespace kx
