// The commands a diagram window reports to its controller: add, delete, open, copy,
// save, load, rename, synchronise, the look of an item and its economy menus. They act
// on the data items of the controller's alternative; the windows they need (data forms,
// the main window, the unit editors) are reached through DiagramCommandHooks().
#include "diagram/GraphicalController.h"

#include "diagram/KXV5GraphicData.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "sites/ECUsDatatypes.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/StStorageFuelData.h"

namespace kx {

namespace {

// Ids of the category root nodes. AddNewData looks a new item's parent up by them, and
// CmdParentBaseOf gives them back to tell what kind an existing item is. They have to stay equal
// to the constants of the same purpose in GraphicalController.cpp, or an item would be added under
// one category and drawn as another.
constexpr int32_t CmdKSites = 350, CmdKTransmissions = 375, CmdKFuels = 400, CmdKDemands = 500, CmdKUnits = 600, CmdKStorages = 650,
                  CmdKMarkets = 690;

// Looks one level up only. It gives 0 for a null node and for a node with no owner, and 0 matches
// none of the ids above, so callers can compare the result without a check of their own.
int32_t CmdParentBaseOf(const TKVSubData* SD)
{
    const TKVSubData* p = SD ? SD->GetOwner() : nullptr;
    return p ? p->BaseID() : 0;
}

// A bus bar is known by its shape, not by its unit type. Null counts as no bus.
bool CmdIsBus(const TGraphicalComponent* C) { return C && C->Shape() == gsConnectionBus; }

// What the new-data callbacks are given.
struct CmdTNewItemContext {
    // The meaning depends on the unit type being added: a storage kind, a production unit type or
    // a market kind from 1 to 5.
    int32_t DataType = 0;
    // Stays 0 where the user is not asked for a carrier. The whole context is a local of
    // AddNewData, so a callback may use the pointer only while NewData runs.
    uint32_t Carrier = 0;
};

// Does nothing while the hook is not set, so the commands also work without edit forms.
void CmdStopEdit(TKVMain& Alt)
{
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(Alt);
}
void CmdStartEditNode(TKVSubData* SD)
{
    if (SD && KVMainHooks().EditNodeInForm) KVMainHooks().EditNodeInForm(SD);
}

// The new-data callbacks of the add commands (the item, its node, a CmdTNewItemContext).
void CmdSetStoreCarrier(TKVBaseData* Item, TKVSubData*, void* Data)
{
    // A store needs its carrier set here because the type number given to NewData holds the
    // storage kind. Markets and demands pass the carrier itself as that number. An item that is
    // not a fuel store is left as it is.
    if (auto* s = dynamic_cast<TStStorageFuelData*>(Item)) s->SetFuelId(static_cast<CmdTNewItemContext*>(Data)->Carrier);
}
// Hands the unit type chosen by the user to the hook. Without a hook the unit stays as NewData
// made it.
void CmdSetUpProductionUnit(TKVBaseData* Item, TKVSubData* Node, void* Data)
{
    if (const auto& setup = DiagramCommandHooks().SetupNewProductionUnit)
        setup(Item, Node, static_cast<CmdTNewItemContext*>(Data)->DataType);
}
void CmdScaleNewItem(TKVBaseData* Item, TKVSubData*, void*) { TGraphicalController::ScaleNewComponentsToZoom(Item); }
// Turns the market kind of the add command into two settings, the market type and the main market
// type. The strategy decides between the automatic and the user-defined variant, but only for
// kinds 1 and 2. For example, kind 2 under a user-defined strategy gives mtSpotMarketUserDef with
// mmtWholesale, while kind 3 gives mtNone with mmtRegPowerUp whatever the strategy is.
void CmdSetUpMarket(TKVBaseData* Item, TKVSubData*, void* Data)
{
    auto* m = dynamic_cast<TPriorityPeriods*>(Item);
    if (!m) return;
    const int32_t kind = static_cast<CmdTNewItemContext*>(Data)->DataType;
    const TStrategyDataCalc* strategy = GetStrategyDataCalc();
    // The cast is needed to call GetData on the const pointer. With no strategy calculation or no
    // strategy data, userDefined below becomes false and the automatic variants are used.
    const TStrategyData* sd = strategy ? const_cast<TStrategyDataCalc*>(strategy)->GetData() : nullptr;
    const bool userDefined = sd && sd->StrategyMode() == smUserDefined;
    TKVMain* alt = CurrentKVMain();
    if ((kind == 1 || kind == 5) && alt) CmdStopEdit(*alt);
    switch (kind) {
    case 1:
        m->SetMarketType(userDefined ? mtFixedTariffsUserDef : mtFixedTariffsAuto);
        m->SetMainMarketType(mmtWholesale);
        break;
    case 2:
        m->SetMarketType(userDefined ? mtSpotMarketUserDef : mtSpotMarketAuto);
        m->SetMainMarketType(mmtWholesale);
        break;
    case 3:
        m->SetMarketType(mtNone);
        m->SetMainMarketType(mmtRegPowerUp);
        break;
    case 4:
        m->SetMarketType(mtNone);
        m->SetMainMarketType(mmtRegPowerDown);
        break;
    // Kind 5, the resource market, ends up here: AddNewData turns away numbers outside 1 to 5
    // before it makes an item.
    default:
        m->SetMarketType(mtFuelMarket);
        m->SetMainMarketType(mmtWholesale);
        break;
    }
    TGraphicalController::ScaleNewComponentsToZoom(Item);
}

// Uses the same kinds as CmdSetUpMarket, so a new kind has to be added in both and in the range
// check of AddNewData. An unknown kind gives an empty name.
QString CmdMarketName(int32_t Kind)
{
    switch (Kind) {
    case 1: return QStringLiteral("Fixed tariff market");
    case 2: return QStringLiteral("Day ahead market");
    case 3: return QStringLiteral("Upward Regulation");
    case 4: return QStringLiteral("Downward Regulation");
    case 5: return QStringLiteral("Resource market");
    default: return QString();
    }
}

// AddNewData uses the answer to decide whether a new market belongs to the site it was added on.
// Without fuel data the answer is no.
bool CmdCarrierHasRestrictedTransmission(uint32_t Carrier)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return false;
    TObjectStringList sl;
    fuels->FuelWithTransRestrictionNames(sl);
    // The list keeps the carrier ids in Objects beside the names, stored as quintptr, hence the
    // cast before the search.
    return sl.Objects.contains(quintptr(Carrier));
}

// Adds related payments of Root below Owner (or in a group of Root's name); true when
// at least one payment was added.
bool CmdAddRelatedPayments(bool AsGroup, std::vector<TEcoMenuEntry>& Owner, const TKVBaseData* Root,
                        const TKVBaseData& Item)
{
    // Walks the economy tree from Root downwards. A payment or environment entry is a leaf that is
    // tested against the item; another kind of entry is taken as a group and searched in turn, as
    // a submenu of its own.
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco || !Root) return false;
    TEcoMenuEntry group;
    group.Hint = Root->GetDataName();
    // In group mode the entries are gathered in the local group first. Owner gets it at the end
    // only if something was found, so no empty submenu appears. For example, a root holding one
    // group with one related payment gives Owner a single entry: root, then group, then payment.
    std::vector<TEcoMenuEntry>& into = AsGroup ? group.Children : Owner;
    bool any = false;
    const int32_t n = eco->GetOperReveCount(Root);
    for (int32_t i = 0; i < n; ++i) {
        const TEconomyData* child = eco->GetOperReve(Root, i);
        if (!child) continue;
        if (child->PaymentType() == ptPayment || child->PaymentType() == ptEnvironment) {
            if (child->IsPaymentRelatedTo(Item)) {
                // The unique id is what ShowEcoData needs to find the item again. The empty list
                // marks an entry without a submenu.
                into.push_back({child->GetDataName(), child->UniqueID(), {}});
                any = true;
            }
        } else if (CmdAddRelatedPayments(true, into, child, Item))
            any = true;
    }
    if (AsGroup && !group.Children.empty()) Owner.push_back(std::move(group));
    return any;
}

}  // namespace

// One set of hooks for the whole program, made on the first call. A hook may be unset, and the
// commands test it before calling, so code that adds a hook call has to do the same.
TDiagramCommandHooks& DiagramCommandHooks()
{
    static TDiagramCommandHooks h;
    return h;
}

// Returns the carrier's name, or an empty string when there is no fuel data, nothing to choose
// from, or no listed carrier chosen. The callers test the name to see a cancel. CarrierId may be
// null.
QString AskForCarrier(bool RestrictedOnly, uint32_t* CarrierId)
{
    // Cleared before the first way out, so a cancelled question leaves 0 and not the caller's old
    // value.
    if (CarrierId) *CarrierId = 0;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return QString();
    TObjectStringList sl;
    QString hint;
    if (RestrictedOnly) {
        fuels->FuelWithTransRestrictionNames(sl);
        hint = QStringLiteral("(Only resources with restricted transmission appear on this list. Change the setting on "
                              "the resource if it does not appear in the dropdown)");
    } else
        fuels->FuelNames(sl);
    // With nothing to choose from, the dialog is not shown at all.
    if (sl.Count() == 0) return QString();
    const QString chosen = axsSelectFromListDialog(QStringLiteral("Please select a resource:"), sl.Strings, hint);
    if (chosen.isEmpty()) return QString();
    // The choice must be one of the listed carriers (the list may take typed text).
    const int32_t at = int32_t(sl.Strings.indexOf(chosen));
    if (at < 0) return QString();
    // Names and ids share their index, so the position of the name gives the id.
    if (CarrierId) *CarrierId = uint32_t(sl.Objects[at]);
    return sl.Strings[at];
}

void TGraphicalController::ScaleNewComponentsToZoom(TKVBaseData* Item)
{
    // Stored positions are at 100 %: the scene draws each component at its diagram's
    // zoom, so only the drawing is brought up to date here.
    if (!Item) return;
    TKVGraphComponentCollection& links = Item->GetPrimaryGraphComponents();
    for (int32_t i = 0; i < links.Count(); ++i)
        if (TGraphicalComponent* c = links.Items(i).GraphicalComponent()) c->RedrawObject(true);
}

// Each case only collects the parent category, class names, item name, type number and callback;
// the item is made by one NewData call after the switch. The target site and the place are handed
// to the component code through fields of the controller, so they have to be set before that call.
// Leaving a carrier question empty ends the command with nothing made.
void TGraphicalController::AddNewData(TGraphicalUnitType UnitType, uint32_t SiteId, QPoint& Position,
                                      int32_t DataType)
{
    KVMainList().StopEditFormsAll();
    // The click is in the diagram's pixels at its zoom; stored positions are at 100 %.
    const TGraphicalPresenter* form = GetPresenterFormBySiteId(SiteId);
    // Without a diagram for the site, 100 % is used. A click at x = 300 in a diagram shown at 150
    // % is kept as 300 * 100 / 150 = 200.
    const int32_t zoom = form ? form->ZoomInPercent() : 100;
    // The toolbar's and the ribbon's "Add" come without a place (0, 0): the new symbol
    // takes a free one.
    if (!Position.isNull())
        SetInitialPositionCoords(
            QPoint(int32_t(Round(Position.x() * 100.0 / zoom)), int32_t(Round(Position.y() * 100.0 / zoom))));
    // The destructor clears the three fields on every way out: a cancelled carrier question, an
    // unknown market kind, a node that is not found, or an exception. Without it the next item
    // added would take over this site and this place.
    struct TReset {
        TGraphicalController& C;
        ~TReset()
        {
            C.fSiteIdToUseOnNextAdd = 0;
            C.fInitialPositionCoords = QPoint(0, 0);
            C.fPlaceAtInitialPosition = false;
        }
    } reset{*this};

    CmdTNewItemContext ctx;
    ctx.DataType = DataType;
    int32_t group = 0, dtype = 0;
    QString dataClass, formClass, name, defNew;
    TKVMain::TAfterNewDataCB cb = nullptr;
    bool silent = false;
    switch (UnitType) {
    case gutStore: {
        fSiteIdToUseOnNextAdd = SiteId;
        // Kind 0 is the store for a carrier of the user's choice and takes its name from that
        // carrier. The other kinds have fixed names and ask nothing.
        if (DataType == 0) {
            const QString carrier = AskForCarrier(false, &ctx.Carrier);
            if (carrier.isEmpty()) return;
            name = carrier + QStringLiteral(" Storage");
            cb = &CmdSetStoreCarrier;
        } else
            name = StorageKindToText(DataType);
        group = CmdKStorages;
        dataClass = QStringLiteral("TStStorageFuelData");
        formClass = QStringLiteral("TStStorageFuelForm");
        dtype = DataType;
        break;
    }
    case gutECU:
        fSiteIdToUseOnNextAdd = SiteId;
        group = CmdKUnits;
        dataClass = QStringLiteral("TEnergyPlant");
        // The form's class depends on the unit type and is supplied by a hook; without the hook
        // the class name is empty.
        formClass = DiagramCommandHooks().UnitTypeToFormClassName ? DiagramCommandHooks().UnitTypeToFormClassName(DataType)
                                                                  : QString();
        name = ProductionUnitTypeName(DataType);
        dtype = ProductionUnitTypeFormID(DataType);
        cb = &CmdSetUpProductionUnit;
        silent = true;
        break;
    case gutRejectionUnit:
        fSiteIdToUseOnNextAdd = SiteId;
        group = CmdKUnits;
        dataClass = QStringLiteral("TEnergyPlant");
        formClass = QStringLiteral("TEUBlowOff");
        name = RejectionTypeName(DataType);
        dtype = RejectionTypeFormID(DataType);
        silent = true;
        break;
    case gutMarket: {
        // Checked before the carrier question, so that an unknown kind does not bother the user
        // with a dialog.
        if (DataType < 1 || DataType > 5) return;
        const QString carrier = AskForCarrier(false, &ctx.Carrier);
        if (carrier.isEmpty()) return;
        // A carrier with restricted transmission ties its market to the site of the click. For
        // another carrier the site is 0, and AddMarketComponents then shows the market on every
        // site's diagram.
        fSiteIdToUseOnNextAdd = CmdCarrierHasRestrictedTransmission(ctx.Carrier) ? SiteId : 0;
        group = CmdKMarkets;
        dataClass = QStringLiteral("TPriorityPeriods");
        formClass = QStringLiteral("TPrio");
        name = CmdMarketName(DataType);
        defNew = QStringLiteral("New");
        // For markets and demands the type number given to NewData is the carrier's id. The market
        // kind travels in ctx instead, where CmdSetUpMarket reads it.
        dtype = int32_t(ctx.Carrier);
        cb = &CmdSetUpMarket;
        break;
    }
    case gutDemand: {
        fSiteIdToUseOnNextAdd = SiteId;
        const QString carrier = AskForCarrier(false, &ctx.Carrier);
        if (carrier.isEmpty()) return;
        group = CmdKDemands;
        dataClass = QStringLiteral("TDemandData");
        formClass = QStringLiteral("TDemandForm");
        name = carrier + QStringLiteral(" demand");
        defNew = QStringLiteral("New");
        dtype = int32_t(ctx.Carrier);
        cb = &CmdScaleNewItem;
        silent = true;
        break;
    }
    case gutSite:
        group = CmdKSites;
        dataClass = QStringLiteral("TSitedata");
        formClass = QStringLiteral("TSitesfrm");
        name = QStringLiteral("Site");
        defNew = QStringLiteral("New");
        break;
    case gutFuelBus:
        group = CmdKFuels;
        dataClass = QStringLiteral("TFuels");
        formClass = QStringLiteral("TFuelsForm");
        name = QStringLiteral("Resource");
        defNew = QStringLiteral("New");
        break;
    default:
        // Reached, for instance, with gutNone. The reset object still clears the fields while the
        // exception leaves.
        throw Exception(QStringLiteral("Unit Type \"%1\" not implemented").arg(EnumInfo<TGraphicalUnitType>().Name(UnitType)));
    }
    TKVSubData* parent = fKVMain.SubDataById(group);
    if (!parent) return;
    TKVBaseData* made = silent
                            ? fKVMain.NewData(parent, dtype, true, defNew, name, dataClass, formClass, cb, &ctx, true,
                                              true, false, true, 0, QString(), QString())
                            : fKVMain.NewData(parent, dtype, true, defNew, name, dataClass, formClass, cb, &ctx);
    // Cleared here already and not only by the reset object: the editor opened below runs before
    // the function ends, and something added meanwhile must not inherit this site.
    fSiteIdToUseOnNextAdd = 0;
    if (!made) return;
    TKVSubData* node = fKVMain.GetSubData(made);
    if (!node) return;
    fKVMain.SetName(node, made->GetDataName(), true, true, false);
    // The exact type is compared, so a class derived from TEnergyPlant is left out, which a
    // dynamic_cast would let in.
    if (typeid(*made) == typeid(TEnergyPlant)) made->SetColor(made->GetPrimaryGraphComponents().GetColor());
    CmdStartEditNode(node);
    fKVMain.StartEditInDlg(node);
    // Only a new resource leads to the question about a market for it, and only after its editor
    // has been called.
    if (dynamic_cast<TFuels*>(made)) AskAddMatchingMarket(made);
}

// False tells the caller that its component is still there. After true the component may have been
// destroyed together with its item, so the pointer must not be used again.
bool TGraphicalController::DeleteComponent(TGraphicalComponent* Component)
{
    // An overview grid that keeps its edits keeps the diagram as it is, too: deleting
    // here would leave the caller with a freed component.
    if (DiagramCommandHooks().TryToCloseOverview && !DiagramCommandHooks().TryToCloseOverview()) return false;
    // A bus bar is not the user's to delete: UpdateFuelBuses makes and removes it according to the
    // number of producers and consumers.
    if (!Component || CmdIsBus(Component)) return false;
    TKVBaseData* item = Component->Data();
    bool result = true;
    // This is a site's symbol on another site's diagram. It stands there because of a
    // transmission, so deleting is refused with a hint to the overview.
    if (Component->UnitType() == gutSite && Component->CanvasID() != 0) {
        axsShowMessage(QStringLiteral("Go to Site Overview in order to delete Sites and Transmissions"));
        result = false;
    } else if (Component->UnitType() == gutSite) {
        // The id is read before the command runs, because the item may be gone afterwards. Looking
        // the site up by this id then shows whether it was really deleted or the user backed out
        // in the form.
        const uint32_t uid = item ? item->UniqueID() : 0;
        TKVSubData* node = item ? fKVMain.GetSubData(item) : nullptr;
        if (node && DiagramCommandHooks().RunDataFormCommand)
            DiagramCommandHooks().RunDataFormCommand(node, node->FormClassName, QStringLiteral("DeleteItem"));
        if (uid != 0 && SiteByUid(uid)) result = false;
    } else {
        // The same question as the data tree's, with the items that use what goes.
        TKVSubData* node = item ? fKVMain.GetSubData(item) : nullptr;
        const QString msg = node ? DeleteQuestion(&fKVMain, *node)
                                 : QStringLiteral("Are you sure you want to delete %1?").arg(Component->Name());
        if (axsMessageDlg(msg, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes) {
            if (node) {
                if (DiagramCommandHooks().DeleteBasedOnData)
                    DiagramCommandHooks().DeleteBasedOnData(fKVMain, node);
                else
                    fKVMain.DelData(node, false);
            }
        } else
            result = false;
    }
    // Runs after a refusal as well. The lines are brought up to date before the redraw, so the
    // redraw shows the final set.
    UpdateGraphicalConnections();
    RedrawGraphicalComponents(false);
    return result;
}

// The work is done by a data form command. Open edits are ended first, then the node is put into
// the form, and only then the command runs. A component without an item or node is ignored.
void TGraphicalController::SyncComponentToReference(TGraphicalComponent* Component)
{
    TKVSubData* node = Component && Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    CmdStopEdit(fKVMain);
    CmdStartEditNode(node);
    // The command is chosen by its text, which the compiler cannot check, so the spelling has to
    // be kept exactly.
    if (DiagramCommandHooks().RunDataFormCommand)
        DiagramCommandHooks().RunDataFormCommand(node, QString(), QStringLiteral("Synchronizetoreference1"));
}

// The same order of steps as in SyncComponentToReference, with the opposite command.
void TGraphicalController::DesyncComponentFromReference(TGraphicalComponent* Component)
{
    TKVSubData* node = Component && Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    CmdStopEdit(fKVMain);
    CmdStartEditNode(node);
    if (DiagramCommandHooks().RunDataFormCommand)
        DiagramCommandHooks().RunDataFormCommand(node, QString(), QStringLiteral("DesynchronizeFromReference"));
}

// Ends open edits, selects the node for the form and then opens its editor. OpenSiteComponentData
// comes here when it has no special window to use.
void TGraphicalController::OpenComponentData(TGraphicalComponent* Component)
{
    TKVSubData* node = Component && Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    CmdStopEdit(fKVMain);
    CmdStartEditNode(node);
    fKVMain.StartEditInDlg(node);
}

void TGraphicalController::OpenSiteComponentData(TGraphicalComponent* Component)
{
    if (!Component || Component->UnitType() != gutSite) return;
    TKVSubData* node = Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    // Stays empty for a site while transmission constraints are not included, which leads to the
    // ordinary editor below. A component that stands for a transmission always asks for the
    // transmission form.
    QString formClass;
    if (dynamic_cast<TTransmissionData*>(Component->Data()))
        formClass = QStringLiteral("TTransmissionForm");
    else if (const TTransmissionCalc* t = GetTransmissionCalc(); t && t->IncludeTransmissionConstraints())
        formClass = QStringLiteral("TSiteDataEditForm");
    // A window that is not there opens the item as any other.
    const auto& has = DiagramCommandHooks().HasDataForm;
    if (formClass.isEmpty() || !has || !has(formClass)) {
        OpenComponentData(Component);
        return;
    }
    CmdStopEdit(fKVMain);
    CmdStartEditNode(node);
    const QString keep = node->FormClassName;
    node->FormClassName = formClass;
    // StartEditInDlg works with the node's own form class, so this is replaced for the one call.
    // The destructor puts the old name back even after an exception; otherwise the special window
    // would stick to the node. The node has to live until the function ends.
    struct TRestore {
        TKVSubData* N;
        QString C;
        ~TRestore() { N->FormClassName = C; }
    } restore{node, keep};
    fKVMain.StartEditInDlg(node);
}

void TGraphicalController::OpenConnectionData(uint32_t SiteId, TGraphicalConnection* Connection)
{
    if (!Connection) return;
    // A line's colour id is the id of its carrier, so by default the resource itself is opened.
    TKVSubData* node = fKVMain.GetSubDataById(Connection->ColorUID());
    // Site 0 is the overview, where a line runs between two sites. If a transmission of this
    // carrier joins them, it is opened in place of the resource; if none is found, the resource
    // stays the target.
    if (SiteId == 0 && Connection->StartComponent() && Connection->EndComponent()) {
        const TKVBaseData* a = Connection->StartComponent()->Data();
        const TKVBaseData* b = Connection->EndComponent()->Data();
        const TTransmissionCalc* trans = GetTransmissionCalc();
        if (a && b && trans)
            if (TTransmissionData* t =
                    trans->GetDataByTypeAndSites(Connection->ColorUID(), a->UniqueID(), b->UniqueID(), nullptr))
                node = fKVMain.GetSubData(t);
    }
    if (!node) return;
    CmdStartEditNode(node);
    fKVMain.StartEditInDlg(node);
}

void TGraphicalController::RedrawComponent(TGraphicalComponent* Component)
{
    if (Component) Component->RedrawObject(false);
}

// Carries the look of Data's first component over to the first component of the node's item.
// Nothing happens if either item has no component. ComponentAppearanceChanged uses this to pass a
// change in the reference on to the alternatives.
void TGraphicalController::UpdateComponentImage(TKVSubData* Node, const TKVBaseData* Data)
{
    TKVBaseData* item = Node ? Node->BaseData() : nullptr;
    if (!item || !Data) return;
    TKVGraphComponentCollection& to = item->GetPrimaryGraphComponents();
    TKVGraphComponentCollection& from = const_cast<TKVBaseData*>(Data)->GetPrimaryGraphComponents();
    if (to.Count() == 0 || from.Count() == 0) return;
    TGraphicalComponent* dst = to.Items(0).GraphicalComponent();
    const TGraphicalComponent* src = from.Items(0).GraphicalComponent();
    if (!dst || !src) return;
    dst->SetPublishedProperties(*src);
    // The stored properties leave the icon out, which is what the user changed: without
    // it the alternative's symbol would keep its old icon.
    dst->SetIconDetails(src->IconDetails());
    // Only a picture that the source itself owns is passed on; a picture known by name has already
    // come with the properties.
    if (src->OwnsPicture()) dst->TransferUserPicture(*src);
    dst->RedrawObject(true);
}

// An item can have a symbol on several diagrams, and these must look alike. The change is
// therefore carried to the item's other components, and from the reference on to the alternatives.
void TGraphicalController::ComponentAppearanceChanged(TGraphicalComponent* Component)
{
    TKVBaseData* item = Component ? Component->Data() : nullptr;
    if (!item) return;
    item->SetGraphicalChanged(true);
    auto carry = [Component](TGraphicalComponent* c) {
        // The changed component is the source and needs no copy, but it is still redrawn below.
        if (c == Component) return;
        c->SetIconDetails(Component->IconDetails());
        c->SetFileName(Component->FileName());
        c->SetShape(Component->Shape());
    };
    TKVGraphComponentCollection& links = item->GetPrimaryGraphComponents();
    for (int32_t i = 0; i < links.Count(); ++i)
        if (TGraphicalComponent* c = links.Items(i).GraphicalComponent()) {
            carry(c);
            c->RedrawObject(true);
        }
    if (fKVMain.IsReference()) {
        // The loop makes one alternative after another the current one, which is why the guard has
        // to enclose it.
        TCurrentKVMainGuard guard;
        for (int32_t a = 1; a < KVMainList().Count(); ++a) {
            TKVMain* alt = KVMainList().Items(a);
            SetCurrentKVMain(alt);
            TKVSubData* there = alt->GetSubDataByIdAndBaseData(item);
            // An alternative that has changed this item keeps its own look; only items still
            // following the reference are updated.
            if (!there || !there->BaseData() || there->BaseData()->ModifiedInAlternative()) continue;
            if (TGraphicalController* gc = GetGraphicalController(alt)) gc->UpdateComponentImage(there, item);
        }
    }
    // A site's symbol appears on other diagrams too, so here the other presenters are redrawn as
    // well.
    if (Component->UnitType() == gutSite && dynamic_cast<TSitedata*>(item)) {
        RedrawGraphicalComponents(false);
        for (int32_t i = 0; i < PresenterCount(); ++i) Presenter(i)->RedrawComponents(false);
    }
}

void TGraphicalController::LoadComponent(TGraphicalUnitType UnitType, uint32_t)
{
    // Loaded items bring their own sites. A value left here from an earlier add would be written
    // into loaded demands, units and storages by CreateAndAddGraphicalComponents.
    fSiteIdToUseOnNextAdd = 0;
    int32_t base = 0;
    switch (UnitType) {
    case gutStore: base = CmdKStorages; break;
    case gutECU: base = CmdKUnits; break;
    case gutMarket: base = CmdKMarkets; break;
    case gutDemand: base = CmdKDemands; break;
    case gutFuelBus: base = CmdKFuels; break;
    // Sites are loaded by a command of their own form and not through the hook used for the other
    // categories.
    case gutSite: {
        TKVSubData* sites = fKVMain.SubDataById(CmdKSites);
        if (sites && DiagramCommandHooks().RunDataFormCommand)
            DiagramCommandHooks().RunDataFormCommand(sites, QStringLiteral("TSitesBaseForm"),
                                                     QStringLiteral("Loadsitesfromprojectfile1"));
        return;
    }
    default: return;
    }
    if (DiagramCommandHooks().LoadBasedOnBaseID) DiagramCommandHooks().LoadBasedOnBaseID(fKVMain, base);
    fSiteIdToUseOnNextAdd = 0;
}

void TGraphicalController::SaveComponent(uint32_t, TGraphicalComponent* Component)
{
    TKVSubData* node = Component && Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    CmdStartEditNode(node);
    if (DiagramCommandHooks().RunDataFormCommand)
        DiagramCommandHooks().RunDataFormCommand(node, QString(), QStringLiteral("SaveItem"));
}

// The copy is meant to land on the diagram it was asked for on, so the site is handed over in
// fSiteIdToUseOnNextAdd. Markets and resources pass 0, as they are not placed by this site. Bus
// bars are not copied.
void TGraphicalController::CopyComponent(uint32_t SiteId, TGraphicalComponent* Component)
{
    if (!Component || CmdIsBus(Component) || !Component->Data()) return;
    TKVSubData* node = fKVMain.GetSubData(Component->Data());
    if (!node || !node->GetOwner()) return;
    const int32_t pb = CmdParentBaseOf(node);
    fSiteIdToUseOnNextAdd = pb == CmdKMarkets || pb == CmdKFuels ? 0 : SiteId;
    // Keeps a reference to the field and sets it to 0 on leaving, also when CopyData throws, so
    // the next add starts without a site.
    struct TReset {
        uint32_t& S;
        ~TReset() { S = 0; }
    } reset{fSiteIdToUseOnNextAdd};
    fKVMain.CopyData(node, false, nullptr, QString(), false);
}

void TGraphicalController::ForwardKeyDown(QObject* Sender, QKeyEvent* Event)
{
    if (DiagramCommandHooks().MainFormKeyDown) DiagramCommandHooks().MainFormKeyDown(Sender, Event);
}

// Sites, markets and items with restricted copying get no copy button. An item changed in its
// alternative can be brought back to the reference; an unchanged one can be cut loose, but not in
// the reference itself. An ordinary unchanged unit in an alternative thus gets copy and
// desynchronise.
TPopupMenuButtons TGraphicalController::GetPopupMenuButtons(TGraphicalComponent* Component)
{
    TPopupMenuButtons out;
    const TKVBaseData* item = Component ? Component->Data() : nullptr;
    if (!item) return out;
    const TKVSubData* node = fKVMain.GetSubData(item);
    const int32_t pb = CmdParentBaseOf(node);
    if (!item->IsCopyRestricted() && !dynamic_cast<const TSitedata*>(item) && pb != CmdKMarkets && pb != CmdKSites)
        out.push_back(pmbCopy);
    if (item->ModifiedInAlternative())
        out.push_back(pmbSyncToRef);
    else if (!fKVMain.IsReference())
        out.push_back(pmbDeSyncFromRef);
    return out;
}

bool TGraphicalController::CanAddNewTransmission()
{
    // The transmission editor is a window of its own: without it there is no command.
    const TDiagramCommandHooks& h = DiagramCommandHooks();
    return h.NewTransmission && h.HasDataForm && h.HasDataForm(QStringLiteral("TTransmissionBaseForm"));
}

void TGraphicalController::AddNewTransmission(uint32_t)
{
    const auto& add = DiagramCommandHooks().NewTransmission;
    // Besides the form, this makes sure that the hook behind add is set before it is called below.
    if (!CanAddNewTransmission()) return;
    uint32_t carrier = 0;
    // Only carriers with restricted transmission are offered. An empty name means that nothing was
    // chosen.
    if (AskForCarrier(true, &carrier).isEmpty()) return;
    if (TKVSubData* node = add(fKVMain, carrier)) fKVMain.StartEditInDlg(node);
}

void TGraphicalController::RenameComponent(TGraphicalComponent* Component, const QString& NewName)
{
    TKVSubData* node = Component && Component->Data() ? fKVMain.GetSubData(Component->Data()) : nullptr;
    if (!node) return;
    // The old value is kept and put back instead of plain false, so a rename inside a longer
    // stretch that already holds the flag does not end it early.
    const bool keep = fKVMain.FTempStopGetStatus;
    fKVMain.FTempStopGetStatus = true;
    struct TRestore {
        TKVMain& M;
        bool K;
        ~TRestore() { M.FTempStopGetStatus = K; }
    } restore{fKVMain, keep};
    fKVMain.SetName(node, NewName, false, true, true);
}

void TGraphicalController::ShowGraphicalPage(bool ForceOverview)
{
    if (KVMainHooks().ShowGraphical) KVMainHooks().ShowGraphical(ForceOverview);
}

// Operation and revenue payments each come as a group named after their root, operation first. A
// root without a payment related to the item leaves no entry.
bool TGraphicalController::FillEconomyMenu(TGraphicalComponent* Component, uint32_t, std::vector<TEcoMenuEntry>& Owner)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco || !Component || !Component->Data()) return false;
    CmdAddRelatedPayments(true, Owner, eco->OperationRoot(), *Component->Data());
    return CmdAddRelatedPayments(true, Owner, eco->RevenuesRoot(), *Component->Data());
}

// Related environment payments are put straight into the menu, without a group for the root;
// groups below the root still become submenus.
bool TGraphicalController::FillEnvironmentMenu(TGraphicalComponent* Component, uint32_t,
                                               std::vector<TEcoMenuEntry>& Owner)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco || !Component || !Component->Data()) return false;
    return CmdAddRelatedPayments(false, Owner, eco->EnvironmentRoot(), *Component->Data());
}

// Takes the id carried by an economy menu entry. Id 0, an unknown id and an item that is not
// economy data are ignored.
void TGraphicalController::ShowEcoData(uint32_t UID)
{
    TKVSubData* node = UID ? fKVMain.GetSubDataById(UID) : nullptr;
    if (!node || !dynamic_cast<TEconomyData*>(node->BaseData())) return;
    CmdStopEdit(fKVMain);
    CmdStartEditNode(node);
    fKVMain.StartEditInDlg(node);
}

// The hook's answer is turned round: true from the hook gives false here. With no hook the result
// is true.
bool TGraphicalController::CloseOverview()
{
    const auto& close = DiagramCommandHooks().CloseShownOverview;
    return !(close && close());
}

// A new selection is reported like new content, because the toolbar has to follow it too.
void TGraphicalController::SelectionChanged(uint32_t SiteId) { ContentChanged(SiteId); }

// While a project is loading, components change merely by being read, and this must not mark the
// items as changed by the user.
void TGraphicalController::ComponentChanged(TGraphicalComponent* Component)
{
    if (!fLoadingProject && Component && Component->Data()) Component->Data()->SetGraphicalChanged(true);
}

// A line has no mark of its own, so the items at both its ends are marked. An end that is not
// attached is skipped.
void TGraphicalController::ConnectionChanged(TGraphicalConnection* Connection)
{
    if (fLoadingProject || !Connection) return;
    for (TGraphicalComponent* c : {Connection->StartComponent(), Connection->EndComponent()})
        if (c && c->Data()) c->Data()->SetGraphicalChanged(true);
}

}  // namespace kx
