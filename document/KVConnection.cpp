/*
 * Ties a data item's connections and site entries to the objects that draw them in the diagram,
 * and keeps ownership straight when either side goes away. A connection holds its diagram line by
 * raw pointer and listens to the line's OnDestroy handler, while a component entry holds its
 * diagram component by unique_ptr. The collections search by linear scan and answer the first
 * match, or nullptr. Component entries ask for the current graphical controller both when they are
 * made and when they are destroyed, so a controller has to be set beforehand for them to be linked
 * to the diagram.
 */
#include "document/KVConnection.h"

#include "platform/stream/Filer.h"

namespace kx {

namespace {
// Not owned here; it answers only while no lookup function is installed.
IGraphicalController* currentController = nullptr;

// Many old identifiers fold into one present value: both "ctFuelToStore" and
// "ctHeatProdToHeatStorage" become ctFuelOutputToStore. The table therefore serves reading and
// cannot be turned round to recover the old identifier.
constexpr TOrdTypePair kConnectionTypes[] = {
    {ctNone, "ctNotSet"},
    {ctFuelOutputToStore, "ctFuelToStore"},
    {ctFuelOutputToStore, "ctHeatProdToHeatStorage"},
    {ctFuelOutputToStore, "ctProcHeatProdToProcHeatStorage"},
    {ctFuelOutputToStore, "ctHeatTransToHeatStorage"},
    {ctFuelOutputToStore, "ctProcHeatTransToProcHeatStorage"},
    {ctFuelOutputToStore, "ctCoolProdToCoolStorage"},
    {ctFuelOutputToStore, "ctCoolTransToCoolStorage"},
    {ctFuelOutputToFuelConsumer, "ctFuelToEnergyUnit"},
    {ctFuelOutputToFuelConsumer, "ctOutputFuelToFuel"},
    {ctFuelOutputToFuelConsumer, "ctHeatProdToHeatCon"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatProdToCon"},
    {ctFuelOutputToFuelConsumer, "ctHeatProdToBlowoff"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatProdToProcHeatDemand"},
    {ctFuelOutputToFuelConsumer, "ctCoolProdToDemand"},
    {ctFuelOutputToFuelConsumer, "ctElProdToDemand"},
    {ctFuelOutputToFuelConsumer, "ctElProdToElectricityMarket"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatToDemand"},
    {ctFuelOutputToFuelConsumer, "ctElMarketToElDemand"},
    {ctFuelOutputToFuelConsumer, "ctElMarketToElCon"},
    {ctFuelOutputToFuelConsumer, "ctHeatProdToHeatTrans"},
    {ctFuelOutputToFuelConsumer, "ctHeatTransToHeatCons"},
    {ctFuelOutputToFuelConsumer, "ctHeatTransToHeatDemand"},
    {ctFuelOutputToFuelConsumer, "ctHeatTransToBlowOff"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatProdToProcHeatTrans"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatTransToProcHeatCons"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatTransToProcHeatDemand"},
    {ctFuelOutputToFuelConsumer, "ctCoolProdToCoolTrans"},
    {ctFuelOutputToFuelConsumer, "ctCoolTransToCoolCons"},
    {ctFuelOutputToFuelConsumer, "ctCoolTransToCoolDemand"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatProdToBlowOff"},
    {ctFuelOutputToFuelConsumer, "ctProcHeatTransToBlowOff"},
    {ctFuelOutputToFuelConsumer, "ctCoolingProdToBlowOff"},
    {ctFuelOutputToFuelConsumer, "ctCoolingTransToBlowOff"},
    {ctFuelOutputToFuelConsumer, "ctElProdToElCon"},
    {ctFuelOutputToFuelConsumer, "ctHeatProdToHeatDemand"},
    {ctStoreToFuelConsumer, "ctHeatStorageToHeatDemand"},
    {ctStoreToFuelConsumer, "ctHeatStorageToHeatCon"},
    {ctStoreToFuelConsumer, "ctProcHeatStorageToProcHeatCon"},
    {ctStoreToFuelConsumer, "ctHeatStorageToHeatTrans"},
    {ctStoreToFuelConsumer, "ctProcHeatStorageToProcHeatTrans"},
    {ctStoreToFuelConsumer, "ctCoolStorageToCoolTrans"},
    {ctStoreToFuelConsumer, "ctCoolStorageToCoolDemand"},
    {ctStoreToFuelConsumer, "ctProcHeatStorageToProcHeatDemand"},
};
// One row for ctNone, 7 to a store, 28 to a consumer and 8 out of a store make 44. Adding or
// dropping a row stops the build until this number is changed too.
static_assert(std::size(kConnectionTypes) == 44);

// Appends in the order of names and skips what SL already holds, so a repeated call adds nothing.
// With the prefix "A.B." the name "X" becomes "A.B.X".
void AddPrefixed(QStringList& SL, const QString& prefix, const QStringList& names)
{
    for (const QString& n : names)
        if (!SL.contains(prefix + n)) SL << prefix + n;
}
}  // namespace

// The span views a static array, so callers may keep it for the life of the program.
std::span<const TOrdTypePair> LegacyConnectionTypes() { return kConnectionTypes; }

namespace {
std::function<IGraphicalController*()>& ControllerLookup()
{
    // Built on first use, so a lookup can be installed from another file's static initialisation
    // without depending on the order of it.
    static std::function<IGraphicalController*()> lookup;
    return lookup;
}
}  // namespace
IGraphicalController* CurrentGraphicalController()
{
    // An installed lookup decides alone: when it answers nullptr, that is the result, and
    // currentController is not tried. Installing an empty function brings currentController back.
    return ControllerLookup() ? ControllerLookup()() : currentController;
}
void SetGraphicalControllerLookup(std::function<IGraphicalController*()> Lookup) { ControllerLookup() = std::move(Lookup); }
void SetCurrentGraphicalController(IGraphicalController* Value) { currentController = Value; }

// ---- connection ---------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVConnection, TPersistent)

void TKVConnection::DeclareProperties(TPropertyDecl<TKVConnection>& p)
{
    // ConType is absent from this list because its stored form needs the old identifiers;
    // DefineProperties reads and writes it.
    p.Prop("EndID", &TKVConnection::EndID);
    p.Prop("EndBaseId", &TKVConnection::EndBaseId);
    p.Prop("StartID", &TKVConnection::StartID);
    p.Prop("StartBaseId", &TKVConnection::StartBaseId);
    p.Object("GraphicalConnection", [](TKVConnection& c) { return c.FGraphicalConnection; });
    p.Prop("SiteID", &TKVConnection::SiteID);
}

void TKVConnection::AssignTo(TPersistent& Dest) const
{
    TPersistent::AssignTo(Dest);
    // ConType is no declared property, so it is carried over by hand. A destination of another
    // class fails the cast and is left without it.
    if (auto* d = dynamic_cast<TKVConnection*>(&Dest)) d->ConType = ConType;
}

// Starts with a default line, so GraphicalConnection() is non-null until NilGraphicalConnection is
// called.
TKVConnection::TKVConnection() { Observe(new TGraphicalConnection); }

TKVConnection::~TKVConnection()
{
    if (FGraphicalConnection) {
        // The handler must go before the delete. Otherwise it would run during destruction and
        // hang a fresh line on this dying object, which nobody would free.
        FGraphicalConnection->OnDestroy = nullptr;
        delete FGraphicalConnection;
    }
}

// Takes ownership of c and installs a handler that captures this. Whoever lets c go must first
// clear that handler, or it would later run on an object that may no longer exist.
void TKVConnection::Observe(TGraphicalConnection* c)
{
    FGraphicalConnection = c;
    if (!c) return;
    // Destroyed by another party: keep owning one, a fresh default connection.
    c->OnDestroy = [this](TGraphicalConnection* gone) {
        // The comparison ignores a line that has been replaced meanwhile. The replacement gets its
        // own handler through the nested call, so it is watched in the same way.
        if (FGraphicalConnection == gone) Observe(new TGraphicalConnection);
    };
}

void TKVConnection::SetGraphicalConnection(TGraphicalConnection* Value)
{
    // Without this check, setting the line already held would delete it and then keep the dangling
    // pointer.
    if (Value == FGraphicalConnection) return;
    TGraphicalConnection* old = FGraphicalConnection;
    // Cleared before the delete, so code reached from the old line's destruction finds no line
    // here instead of a half-destroyed one.
    FGraphicalConnection = nullptr;
    if (old) {
        old->OnDestroy = nullptr;
        delete old;
    }
    // nullptr means a fresh default line, not none; NilGraphicalConnection is the way to hold
    // none.
    Observe(Value ? Value : new TGraphicalConnection);
}

void TKVConnection::NilGraphicalConnection()
{
    // Detaching the handler lets the line outlive this object. Afterwards the destructor finds
    // nullptr and frees nothing.
    if (FGraphicalConnection) FGraphicalConnection->OnDestroy = nullptr;
    FGraphicalConnection = nullptr;
}

void TKVConnection::DefineProperties(TFiler& Filer)
{
    // Reading goes through the table of old identifiers, while writing uses the present name of
    // the value. An item stored as "ctHeatProdToHeatStorage" is thus read as ctFuelOutputToStore
    // and saved under that value's own name.
    Filer.DefineProperty(
        QStringLiteral("ConType"),
        [this](TReader& r) {
            ConType = TConnectionType(ReadLegacyEnumIdent(r, EnumInfo<TConnectionType>(), LegacyConnectionTypes(),
                                                          QStringLiteral("TKVConnection"), QStringLiteral("ConType"),
                                                          ctNone, QStringLiteral("TConnectionType")));
        },
        [this](TWriter& w) { w.WriteIdent(EnumInfo<TConnectionType>().Name(ConType)); }, true);
}

void TKVConnection::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    if (!SL.contains(QStringLiteral("Fuelid"))) SL << QStringLiteral("Fuelid");
    // Collected apart from SL, so that the prefix goes on the line's own names and not on names
    // the caller had already gathered.
    QStringList own;
    TGraphicalConnection::GetDeprecatedDataPropertyNames(own);
    AddPrefixed(SL, QStringLiteral("TKVConnection.GraphicalConnection."), own);
}

// ---- connection collection ----------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVConnectionCollection, TCollection)

TKVConnection* TKVConnectionCollection::GetItemByGraphicalConnection(const TGraphicalConnection* Value)
{
    // Compares addresses, not contents. A null Value matches the first item that has let its line
    // go.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).GraphicalConnection() == Value) return &Items(i);
    return nullptr;
}

// Several connections may join the same two items, differing in fuel or site; this answers the
// first of them. Start and end are not interchangeable: a connection from 5 to 8 is not found by
// asking for 8 to 5.
TKVConnection* TKVConnectionCollection::GetItemByStartAndEndData(uint32_t startData, uint32_t endData)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).StartID == startData && Items(i).EndID == endData) return &Items(i);
    return nullptr;
}

TKVConnection* TKVConnectionCollection::GetItemByStartAndEndDataAndFuelID(uint32_t startData, uint32_t endData,
                                                                          uint32_t aFuelID)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TKVConnection& c = Items(i);
        // The fuel id is compared with the line's ColorUID, since the connection itself stores no
        // fuel. An item without a line cannot match and must be skipped before the call.
        if (c.StartID == startData && c.EndID == endData && c.GraphicalConnection() &&
            c.GraphicalConnection()->ColorUID() == aFuelID)
            return &c;
    }
    return nullptr;
}

TKVConnection* TKVConnectionCollection::GetItemByStartAndEndDataAndFuelIDAndCanvasID(uint32_t startData,
                                                                                     uint32_t endData,
                                                                                     uint32_t aFuelID,
                                                                                     uint32_t CanvasID)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TKVConnection& c = Items(i);
        // CanvasID is compared with SiteID, which tells apart the same connection drawn on several
        // sites.
        if (c.StartID == startData && c.EndID == endData && c.GraphicalConnection() &&
            c.GraphicalConnection()->ColorUID() == aFuelID && c.SiteID == CanvasID)
            return &c;
    }
    return nullptr;
}

void TKVConnectionCollection::RemoveConnection(TGraphicalConnection* Connection)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).GraphicalConnection() == Connection) {
            // Must come before Delete, whose destruction of the item would otherwise free the line
            // that the caller still holds.
            Items(i).NilGraphicalConnection();
            Delete(i);
            // Stopping here also avoids going on with an index that the deletion has shifted.
            return;
        }
}

// ---- diagram component link ---------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVGraphComponent, TPersistent)

void TKVGraphComponent::DeclareProperties(TPropertyDecl<TKVGraphComponent>& p)
{
    p.Prop("SiteID", &TKVGraphComponent::SiteID);
    p.Prop("GraphicalComponent", &TKVGraphComponent::FGraphicalComponent);
}

TKVGraphComponent::TKVGraphComponent() : FGraphicalComponent(std::make_unique<TGraphicalComponent>())
{
    // Without a controller the component stays without its data interface; nothing here supplies
    // it later.
    if (IGraphicalController* gc = CurrentGraphicalController())
        FGraphicalComponent->SetDataGraphicalInterface(gc->DataToGraphicalInterface());
}

TKVGraphComponent::~TKVGraphComponent()
{
    // Runs in the destructor body, while the component still exists, because the controller needs
    // it to find the connections. The unique_ptr frees it after the body ends.
    if (FGraphicalComponent)
        if (IGraphicalController* gc = CurrentGraphicalController())
            gc->DeleteComponentConnections(FGraphicalComponent.get());
}

void TKVGraphComponent::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    QStringList own;
    TGraphicalComponent::GetDeprecatedDataPropertyNames(own);
    AddPrefixed(SL, QStringLiteral("TKVGraphComponent.GraphicalComponent."), own);
}

void TKVGraphComponent::SetGraphicalComponent(std::unique_ptr<TGraphicalComponent> Value)
{
    // nullptr is replaced by an empty component, which lets the other methods use the pointer
    // unchecked. The newcomer does not know the item yet, so the data link is set again below.
    FGraphicalComponent = Value ? std::move(Value) : std::make_unique<TGraphicalComponent>();
    FGraphicalComponent->SetData(FMyData);
}

void TKVGraphComponent::SetMyData(TKVBaseData* Value)
{
    // The item pointer is kept here as well as in the component, so that SetGraphicalComponent can
    // hand it to a replacement.
    FMyData = Value;
    FGraphicalComponent->SetData(Value);
}

void TKVGraphComponent::SetPosition(QPoint PositionPoint)
{
    FGraphicalComponent->SetLeft(PositionPoint.x());
    FGraphicalComponent->SetTop(PositionPoint.y());
    // With the fuel bus in use, moving a component changes where its lines attach, so their points
    // are reset after both coordinates are set.
    if (KXV5GraphicData() && KXV5GraphicData()->UseFuelBusInCurrentProject())
        for (TGraphicalConnection* c : FGraphicalComponent->Connections()) c->ResetConnectionPoints();
}

// ---- component collection -----------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TKVGraphComponentCollection, TCollection)

TPersistent& TKVGraphComponentCollection::AddItem()
{
    // The qualified call makes the item in the base class; calling AddItem plainly would recurse.
    // Items added this way get the collection's data item, which may be nullptr.
    auto& item = static_cast<TKVGraphComponent&>(TCollectionOf<TKVGraphComponent>::AddItem());
    item.SetMyData(fMyData);
    return item;
}

TKVGraphComponent* TKVGraphComponentCollection::GetItemBySiteId(uint32_t SiteId)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).SiteID == SiteId) return &Items(i);
    return nullptr;
}

int32_t TKVGraphComponentCollection::GetComponentCountOnSite(uint32_t aSiteID) const
{
    int32_t n = 0;
    // The comparison adds 1 or 0: sites 3, 5, 3 give 2 for site 3.
    for (int32_t i = 0; i < Count(); ++i) n += Items(i).SiteID == aSiteID;
    return n;
}

void TKVGraphComponentCollection::Redraw(bool FullRedraw)
{
    for (int32_t i = 0; i < Count(); ++i) Items(i).GraphicalComponent()->RedrawObject(FullRedraw);
}

void TKVGraphComponentCollection::SetPositions(QPoint PositionPoint)
{
    // Puts the components of all sites at the same point, not just those of one site.
    for (int32_t i = 0; i < Count(); ++i) Items(i).SetPosition(PositionPoint);
}

void TKVGraphComponentCollection::DeleteByComponent(const TKVGraphComponent* Component)
{
    // Finds the entry by address and destroys it, so the caller's pointer is dangling after a
    // match. An unknown pointer changes nothing.
    for (int32_t i = 0; i < Count(); ++i)
        if (&Items(i) == Component) {
            Delete(i);
            return;
        }
}

void TKVGraphComponentCollection::DeleteBySiteID(uint32_t aSiteID)
{
    // Removes the first entry of the site; when GetComponentCountOnSite answered 2, one remains.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).SiteID == aSiteID) {
            Delete(i);
            return;
        }
}

int32_t TKVGraphComponentCollection::GetColor() const
{
    if (Count() == 0) return 0xFFFFFF;
    return Items(0).GraphicalComponent()->Color();
}

TKVGraphComponent& TKVGraphComponentCollection::AddComponentFromSource(const TKVGraphComponent& SourceComponent)
{
    // Goes through AddItem, so the copy belongs to this collection's data item and not to that of
    // the source.
    auto& item = static_cast<TKVGraphComponent&>(AddItem());
    item.SiteID = SourceComponent.SiteID;
    TGraphicalComponent& dst = *item.GraphicalComponent();
    const TGraphicalComponent& src = *SourceComponent.GraphicalComponent();
    dst.SetPublishedProperties(src);
    dst.SetUnitType(src.UnitType());
    dst.SetIconFilename(src.IconFilename());
    dst.SetIconGroup(src.IconGroup());
    dst.SetIconImageIndex(src.IconImageIndex());
    dst.SetLegacyColorIndex(src.LegacyColorIndex());
    dst.SetLegacyColor(src.LegacyColor());
    // An empty bitmap means the source has no picture of its own, and the icon settings copied
    // above stand.
    if (!src.BitmapData().isEmpty()) dst.TransferUserPicture(src);
    return item;
}

void RegisterConnectionClasses()
{
    // The two classes below stream diagram objects inside them, so the diagram classes are
    // registered along with them.
    RegisterGraphicalClasses();
    RegisterClass(TKVConnection::StaticClassInfo());
    RegisterClass(TKVGraphComponent::StaticClassInfo());
}

}  // namespace kx
