/*
 * Creates, edits and previews the lines that carry energy between two sites. The category window
 * finds a pair of sites, has the tree create the line and opens it in the editor. There GetData
 * fills the controls and a working copy, FTempData; StoreControlsInData writes the controls to
 * that copy for preview and graphics, and to the stored line in SetData. SettingFormData silences
 * the handlers during a load, and UniqueID 1 marks copies that the set-data hooks pass over. The
 * calculation lists must be refreshed from the tree before they are queried.
 */
#include "editors/ui/TransmissionForm.h"

#include "document/ConversionUnits.h"
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/KXDataOverviewTransmissionsForm.h"
#include "formula/FunctionList.h"
#include "foundation/DateFormats.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace kx {

namespace {

// Stored formulas hold a tab where the decimal separator belongs, so they do not depend on the
// local format. A stored "1<tab>5" is shown as "1,5" where the separator is a comma and as "1.5"
// where it is a point.
QString TfToEdit(const QString& Stored)
{
    return QString(Stored).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of TfToEdit. It has to run on formula text before a store, or the text would keep
// the separator of the machine it was typed on.
QString TfFromEdit(const QString& Shown)
{
    return QString(Shown).replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

QString TfFixed(double V, int Decimals)
{
    // The format string is put together from the number of decimals: 2 gives "%.2f", 3 gives
    // "%.3f".
    return Format(QStringLiteral("%.") + QString::number(Decimals) + QStringLiteral("f"), {V});
}

// A number typed in the local format; false for anything else.
bool TfNumber(const QString& Text, double& V)
{
    // The finite check turns away texts that parse to infinity or to not-a-number. Callers take
    // false to mean a formula or, in the pipe edits, the minimum.
    return TryStrToFloat(Text.trimmed(), V, FormatSettings()) && std::isfinite(V);
}

// The shared rule of the number edits: a non-number is the minimum, a number below it
// the minimum.
double TfPipeValue(const QLineEdit* E)
{
    // The minimum is 0: "-5" gives 0, "abc" and an empty text give 0, "12" gives 12. No message is
    // shown, so a mistyped pipe value ends up as 0.
    double v = 0;
    if (!TfNumber(E->text(), v)) return 0;
    return std::max(0.0, v);
}

QString TfDate(TDateTime T) { return DateToStr(T, FormatSettings()); }

void TfSetDate(QDateEdit* E, TDateTime T) { E->setDate(DateTimeToQDate(T)); }
TDateTime TfDateOf(const QDateEdit* E)
{
    // The result is a whole day without a time part, which matters when it is compared with a
    // calculation start or end that has one.
    const QDate d = E->date();
    return EncodeDate(d.year(), d.month(), d.day());
}

// The calculation conditions may be absent. The start and end are then 0, which
// ValidateOperationDate reads as "no limit on this side".
TExtCondCalc* Ext() { return GetExtCondCalc(); }
TDateTime CalcStart() { return Ext() ? Ext()->CalcStartTime() : 0; }
TDateTime CalcEnd() { return Ext() ? Ext()->CalcEndTime() : 0; }

TProjectID* Pid()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

// Without a project the answer is false, so the editor falls back to the simple kind of line with
// capacity and loss.
bool ProjectHasConstraints()
{
    const TProjectID* p = Pid();
    return p && p->IncludeTransmissionConstraints();
}

// The operation period is offered if at least one of the investment and budget modules is
// selected.
bool OperationPeriodShown()
{
    const TProjectID* p = Pid();
    return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
}

// Takes a pointer to the settings field, so one function serves the label of every quantity.
// Without settings the label becomes empty.
QString UnitText(QString TSettings::*Field)
{
    const TSettings* s = Settings();
    return s ? UnitDisplayText(s->*Field, QStringLiteral("[")).trimmed() : QString();
}

// The line lists of the calculation side, brought up to date with the tree (an item just
// added or moved is seen at once).
void RefreshLineLists()
{
    // Either calculation object may be missing and is then skipped. Call this before asking these
    // objects about sites or lines, and again after the tree has changed.
    if (TSitesDataCalc* s = GetSitesDataCalc()) s->UpdateInternalData(0, 0);
    if (TTransmissionCalc* t = GetTransmissionCalc()) t->UpdateInternalData(0, 0);
}

// Counts the nodes directly below the sites node of the given alternative, thus the tree itself
// and not the calculation list. A missing alternative or node counts as 0.
int32_t SiteNodeCount(TKVMain* Alt)
{
    TKVSubData* sites = Alt ? Alt->SubDataById(ridSitesDataCalc) : nullptr;
    return sites ? sites->SubData().Count() : 0;
}

void Inform(const char* Text) { axsMessageDlg(QLatin1String(Text), mtInformation, {mbOK}, 0); }
void Refuse(const char* Text) { axsMessageDlg(QLatin1String(Text), mtError, {mbOK}, 0); }

// Handed to NewData by AddNew, together with the address of its TSitePair. The cast from void* is
// unchecked, so Data must point to a TSitePair or be null. With a null pair or another kind of
// item nothing is set.
void InitNewTransmission(TKVBaseData* Item, TKVSubData*, void* Data)
{
    auto* line = dynamic_cast<TTransmissionData*>(Item);
    const auto* pair = static_cast<const TSitePair*>(Data);
    if (!line || !pair) return;
    line->SetSiteA(pair->lSiteA);
    line->SetSiteB(pair->lSiteB);
}

QLineEdit* TfEdit(QWidget* Parent, const char* Name, bool ReadOnly = false)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setReadOnly(ReadOnly);
    return e;
}

QLabel* TfLabel(QWidget* Parent, const QString& Text, const char* Name = nullptr)
{
    auto* l = new QLabel(Text, Parent);
    if (Name) l->setObjectName(QLatin1String(Name));
    return l;
}

QComboBox* TfCombo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

// What the set-data hooks remember of the line before a store.
struct TRemembered {
    // 0 stands for "nothing remembered yet".
    uint32_t UniqueID = 0;
    int32_t Color = 0;
    uint32_t SiteA = 0, SiteB = 0;
};
// One record for the whole program, so just the last line that passed the pre-store hook is known.
// The post-store hook therefore compares the id before it trusts the values.
TRemembered& Remembered()
{
    static TRemembered r;
    return r;
}

}  // namespace

// --- the set-data hooks -------------------------------------------------------------------------------

void InstallTransmissionSetDataHooks()
{
    // Both hooks are set only where none is in place, so a second call changes nothing and a hook
    // installed earlier stays.
    if (!OnTransmissionPreSetData)
        OnTransmissionPreSetData = [](TTransmissionData& Item) {
            // Working copies carry the id 1. Remembering one would overwrite the values of a real
            // line whose store is still under way.
            if (Item.UniqueID() == 1) return;
            Remembered() = {Item.UniqueID(), Item.Color(), Item.SiteA(), Item.SiteB()};
        };
    if (!OnTransmissionPostSetData)
        OnTransmissionPostSetData = [](TTransmissionData& Item) {
            const TRemembered& r = Remembered();
            // If the record belongs to another line, its old colour and sites say nothing about
            // this one, and the hook leaves the line alone.
            if (Item.UniqueID() == 1 || r.UniqueID != Item.UniqueID()) return;
            // A new colour marks the line as changed even if its sites are the same, so this test
            // has to stand before the return below.
            if (r.Color != Item.Color()) Item.SetChanged(true);
            if (r.SiteA == Item.SiteA() && r.SiteB == Item.SiteB()) return;
            // The line's diagram connections follow its new sites.
            TKVMain* alt = CurrentKVMain();
            // The line may have no node in the current alternative, and the diagram hook may not
            // be installed; in both cases there is nothing to update.
            TKVSubData* node = alt ? alt->GetSubData(&Item) : nullptr;
            if (node && KVMainHooks().ValidateNodeGraphicalComponents) KVMainHooks().ValidateNodeGraphicalComponents(node);
        };
}

// --- the category window ------------------------------------------------------------------------------

TTransmissionBaseForm::TTransmissionBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    // Sets the names that AddNew later passes to NewData, turns the edit button into the add
    // button and puts three entries, one per carrier, at the head of the popup menu.
    setObjectName(QStringLiteral("TransmissionBaseForm"));
    DefName = QStringLiteral("Transmission");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TTransmissionForm");
    DefDataClassName = QStringLiteral("TTransmissionData");
    // Passed on to NewData in AddNew; the editor of a single line sets it to false.
    FNewLevel = true;
    FileExt = QStringLiteral("trm");
    EditBtn->setText(QStringLiteral("Add new Transmission"));
    EditBtn->show();
    QMenu* menu = PopupMenu();
    // The action that was first before the new ones came. Each entry is inserted in front of it,
    // so they appear in the order they are made: heat, process heat, cooling. With an empty menu
    // it is null, and Qt then appends.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto entry = [&](const char* Name, const char* Caption, void (TTransmissionBaseForm::*Click)()) {
        auto* a = new QAction(QLatin1String(Caption), menu);
        a->setObjectName(QLatin1String(Name));
        menu->insertAction(before, a);
        connect(a, &QAction::triggered, this, Click);
        return a;
    };
    AddNewHeatItem = entry("AddNewHeatItem", "Add new heat transmission", &TTransmissionBaseForm::AddNewHeatItemClick);
    AddNewProcHeatItem = entry("AddNewProcHeatItem", "Add new process heat transmission",
                               &TTransmissionBaseForm::AddNewProcHeatItemClick);
    AddNewCoolItem = entry("AddNewCoolItem", "Add new cooling transmission", &TTransmissionBaseForm::AddNewCoolItemClick);
}

void TTransmissionBaseForm::SetUpMenuLocal()
{
    // The base class sets up the menu first; the changes below would otherwise be open to being
    // overwritten by it.
    TKVBaseSiteForm::SetUpMenuLocal();
    for (QAction* a : {AddNewHeatItem, AddNewProcHeatItem, AddNewCoolItem}) a->setVisible(true);
    // The general entries give way to those that name a carrier. MenuItem may find no action under
    // a name, which is then skipped.
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// The general way of adding makes a heat line. Site 0 lets AddNew look for a free pair itself, as
// it does for the three menu entries.
TKVBaseData* TTransmissionBaseForm::AddData() { return AddNew(0, 0, kHeatFuelID, true); }

void TTransmissionBaseForm::AddNewHeatItemClick() { AddNew(0, 0, kHeatFuelID, true); }
void TTransmissionBaseForm::AddNewProcHeatItemClick() { AddNew(0, 0, kProcHeatFuelID, true); }
void TTransmissionBaseForm::AddNewCoolItemClick() { AddNew(0, 0, kCoolingFuelID, true); }

// With SiteA given, the pair is taken as it is if the carrier does not yet connect it; with SiteA
// 0 the calculation side proposes the next free pair. Returns null if no line was made. The caller
// gets a pointer to an item made by the alternative and must not delete it.
TTransmissionData* TTransmissionBaseForm::AddNew(uint32_t SiteA, uint32_t SiteB, uint32_t CarrierId, bool OpenIt)
{
    TKVMain* alt = Alternative();
    TKVSubData* root = alt ? alt->SubDataById(ridTransmissionCalc) : nullptr;
    if (!root) return nullptr;
    // With a single site there is no second end for a line, so this gets its own message before
    // the lists are looked at.
    if (SiteNodeCount(alt) == 1) {
        Inform(trm::OnlyOneSite);
        return nullptr;
    }
    // The checks below read the calculation lists. Without the refresh a line added a moment ago
    // could be missing there and its pair be offered again.
    RefreshLineLists();
    TTransmissionCalc* calc = GetTransmissionCalc();
    TSitePair pair;
    // The caller has chosen the sites: refuse the pair if a line of this carrier joins them
    // already, since there may be one line of each carrier between two sites.
    if (SiteA != 0) {
        if (calc && calc->IsDataOfTypeBetweenSites(CarrierId, SiteA, SiteB, nullptr)) {
            Inform(trm::AlreadyConnected);
            return nullptr;
        }
        pair = {SiteA, SiteB};
    } else if (!calc || SiteNodeCount(alt) < 2 || !calc->GetNextPossibleTransmission(CarrierId, pair.lSiteA, pair.lSiteB)) {
        Inform(trm::AllConnected);
        return nullptr;
    }
    // The carrier id goes in as the type of the new item, and InitNewTransmission writes the sites
    // from the local pair. The cast gives null if nothing was made or the item is of another
    // class.
    auto* made = dynamic_cast<TTransmissionData*>(alt->NewData(root, int32_t(CarrierId), FNewLevel, DefNew, DefName,
                                                               DefDataClassName, DefFormClassName,
                                                               &InitNewTransmission, &pair));
    // The new line must be in the lists before the diagram is brought up to date or the editor
    // opens and queries them.
    RefreshLineLists();
    TKVSubData* node = made ? alt->GetSubData(made) : nullptr;
    // Without a node there is nothing to draw or open, so the item is returned as it is.
    if (!node) return made;
    if (KVMainHooks().ValidateNodeGraphicalComponents) KVMainHooks().ValidateNodeGraphicalComponents(node);
    if (!OpenIt) return made;
    // The data window opens the new line as a click on its node would; outside a data
    // window this window's editor shows it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<TKXDataMainForm*>(w)) {
            // Only the nearest data window above this one is asked. If it has selected another
            // node, the loop ends and the editor is opened directly below.
            if (view->SelectedNode() == node) {
                view->TreeView1Click();
                return made;
            }
            break;
        }
    UpdateMenus(node);
    kx::StartEdit(node, true);
    return made;
}

void TTransmissionBaseForm::LoadItemClick()
{
    // A loaded line needs two ends as well, so loading is refused below two sites, before a file
    // is chosen.
    if (SiteNodeCount(Alternative()) < 2) {
        Inform(trm::OnlyOneSite);
        return;
    }
    // The check accepts a node only if both its form class and the type of its data fit. The name
    // alone would let a node through whose data the editor cannot cast.
    LoadCheckedItem(*this, [](const TKVSubData& Node) {
        return Node.FormClassName == QLatin1String("TTransmissionForm") &&
               dynamic_cast<const TTransmissionData*>(Node.BaseData()) != nullptr;
    });
    RefreshLineLists();
}

// --- the editor -----------------------------------------------------------------------------------------

TTransmissionForm::TTransmissionForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    // Builds the editor from top to bottom: sites and carrier, kind of transmission, capacity and
    // loss, pipe data, operation period and non-availability. The signals are connected last, so
    // the building itself starts no handler.
    setObjectName(QStringLiteral("TransmissionForm"));
    paTopPanel->show();
    DefName = QStringLiteral("Transmission");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TTransmissionForm");
    DefDataClassName = QStringLiteral("TTransmissionData");
    FNewLevel = false;
    FileExt = QStringLiteral("trm");
    setMinimumHeight(650);
    paColorBase->show();

    auto* body = new QWidget(gboxBase);
    body->setObjectName(QStringLiteral("paBody"));
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(body, 1);

    typeGroupBox = new QGroupBox(body);
    typeGroupBox->setObjectName(QStringLiteral("typeGroupBox"));
    auto* tl = new QGridLayout(typeGroupBox);
    siteAComboBox = TfCombo(typeGroupBox, "siteAComboBox");
    siteBComboBox = TfCombo(typeGroupBox, "siteBComboBox");
    siteAtoBCheckBox = new QCheckBox(QStringLiteral("Site A can transmit to B"), typeGroupBox);
    siteAtoBCheckBox->setObjectName(QStringLiteral("siteAtoBCheckBox"));
    siteBtoACheckBox = new QCheckBox(QStringLiteral("Site B can transmit to A"), typeGroupBox);
    siteBtoACheckBox->setObjectName(QStringLiteral("siteBtoACheckBox"));
    cboEnergyTypes = TfCombo(typeGroupBox, "cboEnergyTypes");
    tl->addWidget(TfLabel(typeGroupBox, QStringLiteral("Site A:"), "cxLabel2"), 0, 0);
    tl->addWidget(siteAComboBox, 0, 1);
    tl->addWidget(siteAtoBCheckBox, 0, 2);
    tl->addWidget(TfLabel(typeGroupBox, QStringLiteral("Site B:"), "cxLabel3"), 1, 0);
    tl->addWidget(siteBComboBox, 1, 1);
    tl->addWidget(siteBtoACheckBox, 1, 2);
    tl->addWidget(TfLabel(typeGroupBox, QStringLiteral("Resource:"), "cxLabel1"), 2, 0);
    tl->addWidget(cboEnergyTypes, 2, 1);
    bl->addWidget(typeGroupBox);

    gbCalculationType = new QGroupBox(QStringLiteral("Type of Transmission"), body);
    gbCalculationType->setObjectName(QStringLiteral("gbCalculationType"));
    auto* gl = new QHBoxLayout(gbCalculationType);
    rgIsHydraulic = new QButtonGroup(gbCalculationType);
    rbSimple = new QRadioButton(QStringLiteral("Simple (Capacity and loss)"), gbCalculationType);
    rbSimple->setObjectName(QStringLiteral("rbSimple"));
    rbHydraulic = new QRadioButton(QStringLiteral("Hydraulic"), gbCalculationType);
    rbHydraulic->setObjectName(QStringLiteral("rbHydraulic"));
    // The button ids carry meaning: 1 is hydraulic and is compared as such in
    // rgIsHydraulicChanged, StoreControlsInData and PreviewChanged. Change them there too if they
    // change here.
    rgIsHydraulic->addButton(rbSimple, 0);
    rgIsHydraulic->addButton(rbHydraulic, 1);
    rbSimple->setChecked(true);
    gl->addWidget(rbSimple);
    gl->addWidget(rbHydraulic);
    bl->addWidget(gbCalculationType);

    capLossGroupBox = new QGroupBox(body);
    capLossGroupBox->setObjectName(QStringLiteral("capLossGroupBox"));
    auto* cl = new QGridLayout(capLossGroupBox);
    capacityTextEdit = TfEdit(capLossGroupBox, "capacityTextEdit");
    capPowerUnitComboBox = TfCombo(capLossGroupBox, "capPowerUnitComboBox");
    lossTextEdit = TfEdit(capLossGroupBox, "lossTextEdit");
    lossPowerUnitComboBox = TfCombo(capLossGroupBox, "lossPowerUnitComboBox");
    buShowasGraphics = new QPushButton(QStringLiteral("Show as graphics"), capLossGroupBox);
    buShowasGraphics->setObjectName(QStringLiteral("buShowasGraphics"));
    buShowasGraphics->hide();
    cl->addWidget(TfLabel(capLossGroupBox, QStringLiteral("Capacity [Cap]:"), "cxLabel4"), 0, 0);
    cl->addWidget(capacityTextEdit, 0, 1);
    cl->addWidget(capPowerUnitComboBox, 0, 2);
    cl->addWidget(TfLabel(capLossGroupBox, QStringLiteral("Loss:"), "cxLabel5"), 1, 0);
    cl->addWidget(lossTextEdit, 1, 1);
    cl->addWidget(lossPowerUnitComboBox, 1, 2);
    cl->addWidget(buShowasGraphics, 2, 1);
    bl->addWidget(capLossGroupBox);

    transmissionContraintsGroupBox = new QGroupBox(body);
    transmissionContraintsGroupBox->setObjectName(QStringLiteral("transmissionContraintsGroupBox"));
    auto* hl = new QGridLayout(transmissionContraintsGroupBox);
    int row = 0;
    // Adds one row of caption, edit and unit, and stores the edit and unit label in the members
    // passed by reference. The row counter is captured by reference as well, so rows placed by
    // hand in between only have to advance it. The unit given here is a start value; GetData
    // replaces it with the one from the settings.
    auto pipe = [&](const char* Caption, const char* LabelName, QLineEdit*& Edit, const char* EditName, QLabel*& Unit,
                    const char* UnitName, const char* Designed, bool ReadOnly = false) {
        Edit = TfEdit(transmissionContraintsGroupBox, EditName, ReadOnly);
        Unit = TfLabel(transmissionContraintsGroupBox, QLatin1String(Designed), UnitName);
        hl->addWidget(TfLabel(transmissionContraintsGroupBox, QLatin1String(Caption), LabelName), row, 0);
        hl->addWidget(Edit, row, 1);
        hl->addWidget(Unit, row, 2);
        ++row;
    };
    pipe("Length:", "cxLabel6", LengthOfTransmissionEdit, "LengthOfTransmissionEdit", lblPipeLength, "lblPipeLength",
         "[m]");
    pipe("Internal diameter:", "cxLabel9", InternalDiameterEdit, "InternalDiameterEdit", lblPipeInternalDiameter,
         "lblPipeInternalDiameter", "[mm]");
    pipe("Pipe roughness:", "cxLabel7", PipeRoughnessEdit, "PipeRoughnessEdit", lblPipeRoughness, "lblPipeRoughness",
         "[mm]");
    pipe("Specific heat loss:", "cxLabel8", SpecificHeatlossEdit, "SpecificHeatlossEdit", lblPipeSpecHeatLoss,
         "lblPipeSpecHeatLoss", "[kW/°C/m]");
    pipe("Ground temperature :", "cxLabel10", GroundTempEdit, "GroundTempEdit", lblPipeGroundTemp, "lblPipeGroundTemp",
         "[°C]");
    pipe("Max. velocity:", "cxLabel11", MaxVelocityEdit, "MaxVelocityEdit", lblPipeMaxVelocity, "lblPipeMaxVelocity",
         "[m/s]");
    pipe("Max. pressure gradient:", "cxLabel12", MaxPressureGradientEdit, "MaxPressureGradientEdit",
         lblPipeMaxPressureGradient, "lblPipeMaxPressureGradient", "[Pa/m]");
    // Read-only rows are results: UpdateCapacityPreview fills them and StoreControlsInData does
    // not read them.
    pipe("Transmission Capacity:", "cxLabel13", StorageCapicityPreviewEdit, "StorageCapicityPreviewEdit",
         lblStorageCapacityPreviewUnit, "lblStorageCapacityPreviewUnit", "[MWh]", true);
    pipe("Transmission Loss:", "laTransmissionLoss", StorageLossPreviewEdit, "StorageLossPreviewEdit",
         lblStorageLossPreviewUnit, "lblStorageLossPreviewUnit", "[MWh]", true);
    // Spans the edit and unit columns. It stays empty until the first preview and names the moment
    // for which the preview holds.
    lblAsOfDate = TfLabel(transmissionContraintsGroupBox, QString(), "lblAsOfDate");
    hl->addWidget(lblAsOfDate, row++, 1, 1, 2);
    edZoneIndex = TfEdit(transmissionContraintsGroupBox, "edZoneIndex", true);
    hl->addWidget(TfLabel(transmissionContraintsGroupBox, QStringLiteral("Temperature Zone index"), "cxLabel17"), row, 0);
    hl->addWidget(edZoneIndex, row++, 1);
    pipe("Flow", "cxLabel16", edForwardTemp, "edForwardTemp", lbTempForward, "lbTempForward", "[°C]", true);
    pipe("Return ", "cxLabel15", edReturnTemp, "edReturnTemp", lbTempReturn, "lbTempReturn", "[°C]", true);
    // Hidden until rgIsHydraulicChanged finds the hydraulic kind chosen.
    transmissionContraintsGroupBox->hide();
    bl->addWidget(transmissionContraintsGroupBox);

    paOperation = new QWidget(body);
    paOperation->setObjectName(QStringLiteral("paOperation"));
    auto* ol = new QHBoxLayout(paOperation);
    ol->setContentsMargins(0, 0, 0, 0);
    opRestrictedCheckBox = new QCheckBox(QStringLiteral("Operation restricted to period"), paOperation);
    opRestrictedCheckBox->setObjectName(QStringLiteral("opRestrictedCheckBox"));
    const auto dateEdit = [this](const char* Name) {
        auto* e = new QDateEdit(paOperation);
        e->setObjectName(QLatin1String(Name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(DateEditFormat());
        return e;
    };
    opFromDateEdit = dateEdit("opFromDateEdit");
    fromToLabel = TfLabel(paOperation, QStringLiteral("-"), "fromToLabel");
    opToDateEdit = dateEdit("opToDateEdit");
    ol->addWidget(opRestrictedCheckBox);
    ol->addWidget(opFromDateEdit);
    ol->addWidget(fromToLabel);
    ol->addWidget(opToDateEdit);
    ol->addStretch(1);
    bl->addWidget(paOperation);

    NonAvailPanel = new QGroupBox(body);
    NonAvailPanel->setObjectName(QStringLiteral("NonAvailPanel"));
    // The form is used for its logic, while its group box is moved into this window. Adding the
    // box to the layout gives it a new parent, so hiding the form does not hide the box.
    FAnnualNonAvailFrm = new TAnnualNonAvailForm(NonAvailPanel);
    FAnnualNonAvailFrm->hide();
    auto* np = new QVBoxLayout(NonAvailPanel);
    np->setContentsMargins(0, 0, 0, 0);
    np->addWidget(FAnnualNonAvailFrm->cxGroupBox1);
    bl->addWidget(NonAvailPanel, 1);

    // Marks the edits that accept a formula as well as a number. The other pipe edits take numbers
    // only.
    for (QLineEdit* e : {capacityTextEdit, lossTextEdit, GroundTempEdit}) e->setProperty("tag", FormulaFieldTag);
    // Ties each formula edit to its list of functions: capacity and loss share the one for
    // transmission capacity, the ground temperature uses the one for temperatures.
    AddFunctionEdits({TFunctionEdit::Create(FLTransCapacity, capacityTextEdit),
                      TFunctionEdit::Create(FLTransCapacity, lossTextEdit),
                      TFunctionEdit::Create(FlTemperature, GroundTempEdit)});

    // The module fills the carrier combo. Both unit combos are linked to it, so GetData has to
    // select the carrier before it sets the units.
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    FEnergyTypeDM->AllowOnlyRestricted();
    FEnergyTypeDM->RegisterEnergyTypeCombo(cboEnergyTypes);
    FEnergyTypeDM->LinkPowerCombo(std::vector<QComboBox*>{capPowerUnitComboBox, lossPowerUnitComboBox});

    // idClicked comes from a click of the user and not from setChecked, which is why GetData calls
    // rgIsHydraulicChanged itself. The boxes are switched first, then the preview is computed.
    connect(rgIsHydraulic, &QButtonGroup::idClicked, this, [this] {
        rgIsHydraulicChanged();
        PreviewChanged();
    });
    connect(opRestrictedCheckBox, &QCheckBox::toggled, this, [this] { opRestrictedChanged(); });
    // Checked when the edit is left, not at each key, so that a date passing through an early year
    // while being typed is not refused.
    for (QDateEdit* e : {opFromDateEdit, opToDateEdit})
        connect(e, &QDateEdit::editingFinished, this, [this, e] {
            if (!SettingFormData) ValidateOperationDate(e);
        });
    // textChanged also fires when the program sets a text. During a load PreviewChanged returns at
    // once because SettingFormData is set.
    for (QLineEdit* e : {LengthOfTransmissionEdit, InternalDiameterEdit, SpecificHeatlossEdit, PipeRoughnessEdit,
                         GroundTempEdit, MaxVelocityEdit, MaxPressureGradientEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { PreviewChanged(); });
    // activated reports a choice made by the user, so filling or selecting in code starts no
    // preview from the combos.
    connect(cboEnergyTypes, &QComboBox::activated, this, [this] { PreviewChanged(); });
    for (QCheckBox* c : {siteAtoBCheckBox, siteBtoACheckBox}) connect(c, &QCheckBox::toggled, this, [this] { PreviewChanged(); });
    for (QComboBox* c : {siteAComboBox, siteBComboBox}) connect(c, &QComboBox::activated, this, [this] { PreviewChanged(); });
    // Leaving the ground temperature shows a number with two decimals; a formula stays.
    connect(GroundTempEdit, &QLineEdit::editingFinished, this, [this] {
        double v = 0;
        if (!SettingFormData && TfNumber(GroundTempEdit->text(), v)) {
            // Without the blocker the new text would fire textChanged and run the store and the
            // preview once more for a mere change of display.
            QSignalBlocker b(GroundTempEdit);
            GroundTempEdit->setText(TfFixed(v, 2));
        }
    });
    connect(buShowasGraphics, &QPushButton::clicked, this, [this] {
        // The button works on the copy, so what is shown follows the controls without storing the
        // line itself.
        if (!FTempData) return;
        StoreControlsInData(*FTempData);
        if (!ProjectHasConstraints()) ShowAsGraphics();
    });
}

TTransmissionForm::~TTransmissionForm() = default;

// Null if the form holds no data or data of another type; callers have to check it.
TTransmissionData* TTransmissionForm::Item() const { return dynamic_cast<TTransmissionData*>(Data()); }

void TTransmissionForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

void TTransmissionForm::FormShow() { TKVBaseSiteForm::FormShow(); }

// Returns 0 if no carrier is chosen. StoreControlsInData then leaves the carrier of its target
// alone, and CheckDataBeforeClose uses the stored one.
uint32_t TTransmissionForm::ChosenFuelId() const
{
    return cboEnergyTypes->currentIndex() >= 0 ? cboEnergyTypes->currentData().toUInt() : 0;
}

// The preview runs at each key typed in a pipe edit. Without this memory a missing temperature
// would open the same message again with every character. GetData empties the list, so each load
// may tell once more.
void TTransmissionForm::TellOnce(const char* Message)
{
    const QString m = QLatin1String(Message);
    if (FToldSinceLoad.contains(m)) return;
    FToldSinceLoad << m;
    Inform(Message);
}

void TTransmissionForm::GetData()
{
    // Fills the controls from the line, then makes the working copy. Handlers are held back
    // meanwhile, since they would write half-filled controls into the copy of the previous load.
    TKVBaseSiteForm::GetData();
    TTransmissionData* item = Item();
    if (!item) return;
    SettingFormData = true;
    FToldSinceLoad.clear();
    try {
        buShowasGraphics->hide();
        const bool period = OperationPeriodShown();
        TopPanelUpDate(0, false, true);
        // The site combos below are filled from the calculation list, which has to know sites just
        // added or renamed.
        RefreshLineLists();

        // Both combos get the same sites in the same order, each with its id as item data.
        // CheckDataBeforeClose relies on that order when it compares the two indexes.
        for (QComboBox* c : {siteAComboBox, siteBComboBox}) c->clear();
        if (TSitesDataCalc* sites = GetSitesDataCalc())
            for (int32_t i = 0; i < sites->SiteListCount(); ++i)
                if (const TSitedata* s = sites->GetSiteData(i))
                    for (QComboBox* c : {siteAComboBox, siteBComboBox}) c->addItem(s->GetDataName(), s->UniqueID());
        // Looked up by id, not by name. If the site is not in the list, findData gives -1, the
        // combo shows no choice, and CheckDataBeforeClose refuses until a site is picked.
        siteAComboBox->setCurrentIndex(siteAComboBox->findData(item->SiteA()));
        siteBComboBox->setCurrentIndex(siteBComboBox->findData(item->SiteB()));
        siteAtoBCheckBox->setChecked(item->SiteACanTransmitToB());
        siteBtoACheckBox->setChecked(item->SiteBCanTransmitToA());

        // The order matters: carriers first, then the choice of the carrier, then the units, which
        // are resolved for that carrier.
        FEnergyTypeDM->RefreshFuels();
        FEnergyTypeDM->SelectEnergyType(item->FuelId());
        capPowerUnitComboBox->setCurrentText(FEnergyTypeDM->ResolvePowerUnitStr(item->FuelId(), item->CapPowerUnitStr()));
        lossPowerUnitComboBox->setCurrentText(FEnergyTypeDM->ResolvePowerUnitStr(item->FuelId(), item->LossPowerUnitStr()));

        // A line holds either a formula or a number for the capacity. The flag decides which is
        // shown, and only the formula goes through the exchange of tab and separator.
        capacityTextEdit->setText(item->UseCapacityEx() ? TfToEdit(item->CapacityExStored())
                                                        : TfFixed(item->GetCapacity(), 2));
        lossTextEdit->setText(item->UseLossEx() ? TfToEdit(item->GetLossEx()) : TfFixed(item->GetLoss(), 2));

        // A stored 0 means no restriction on this side. The edit then shows the start of the
        // calculation, so ticking the box offers a date that is in range.
        TfSetDate(opFromDateEdit, item->OperationalFrom() != 0 ? item->OperationalFrom() : CalcStart());
        TfSetDate(opToDateEdit, item->OperationalTo() != 0 ? item->OperationalTo() : CalcEnd());
        // The start date alone tells whether the line is restricted: 0 leaves the box unticked.
        opRestrictedCheckBox->setChecked(item->OperationalFrom() != 0);
        paOperation->setVisible(period);
        // Called directly because toggled does not fire if the box already had this state.
        opRestrictedChanged();

        FAnnualNonAvailFrm->GetData(item->NonAvailableTimes(), CalcStart(), CalcEnd());

        // The designed units are replaced by those of the settings, read again at each load so
        // that a change of units is seen.
        lblPipeLength->setText(UnitText(&TSettings::duLargeStr));
        lblPipeInternalDiameter->setText(UnitText(&TSettings::duDiameterStr));
        lblPipeSpecHeatLoss->setText(UnitText(&TSettings::cuSpecificHeatLossStr));
        lblPipeRoughness->setText(UnitText(&TSettings::duSmallStr));
        for (QLabel* l : {lblPipeGroundTemp, lbTempReturn, lbTempForward}) l->setText(UnitText(&TSettings::tuTemperatureStr));
        lblPipeMaxVelocity->setText(UnitText(&TSettings::veuVelocityStr));
        lblPipeMaxPressureGradient->setText(UnitText(&TSettings::prguPressureGradientStr));
        for (QLabel* l : {lblStorageCapacityPreviewUnit, lblStorageLossPreviewUnit})
            l->setText(UnitText(&TSettings::puHeatStr));
        // The pipe values as stored, to their last digit (a rounded text would be stored
        // back rounded).
        LengthOfTransmissionEdit->setText(FloatToStr(item->LengthOfTransmission()));
        InternalDiameterEdit->setText(FloatToStr(item->InternalDiameter()));
        SpecificHeatlossEdit->setText(FloatToStr(item->SpecificHeatloss()));
        PipeRoughnessEdit->setText(FloatToStr(item->PipeRoughness()));
        MaxVelocityEdit->setText(FloatToStr(item->MaxVelocity()));
        MaxPressureGradientEdit->setText(FloatToStr(item->MaxPressureGradient()));
        GroundTempEdit->setText(item->UseGroundTempEx() ? TfToEdit(item->GroundTempEx()) : TfFixed(item->GroundTemp(), 2));

        // Without constraints in the project the choice of kind is hidden and the simple kind is
        // ticked, even for a line stored as hydraulic.
        const bool constraints = ProjectHasConstraints();
        gbCalculationType->setVisible(constraints);
        (constraints && item->TransType() == ttHydraulic ? rbHydraulic : rbSimple)->setChecked(true);
        rgIsHydraulicChanged();

        // Made at the first load and filled again at each later one. Until it exists,
        // PreviewChanged and the graphics do nothing.
        if (!FTempData) FTempData = std::make_unique<TTransmissionData>();
        item->CloneBaseData(*FTempData);
        // Set after the clone, so that nothing the clone writes can replace the mark.
        // StoreControlsInData tells by it that the set-data hooks must not run.
        FTempData->SetUniqueID(1);
        // The controls and the copy now agree, so the handlers may work again before the preview
        // is computed.
        SettingFormData = false;
        if (constraints && item->TransType() == ttHydraulic) UpdateCapacityPreview();
    } catch (const std::exception& e) {
        // Released before the message opens, or the handlers would stay silent while it is shown.
        SettingFormData = false;
        // The window cannot show the line completely: say so rather than show part of it
        // as if it were all.
        axsMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
    }
    SettingFormData = false;
}

void TTransmissionForm::rgIsHydraulicChanged()
{
    // Exactly one of the two boxes is visible. The edits in the hidden one keep their texts, and
    // StoreControlsInData reads them all the same, so switching the kind loses no values.
    const bool hydraulic = rgIsHydraulic->checkedId() == 1;
    capLossGroupBox->setVisible(!hydraulic);
    transmissionContraintsGroupBox->setVisible(hydraulic);
}

void TTransmissionForm::opRestrictedChanged()
{
    // Hides the dates but does not clear them: ticking the box again brings back the period
    // entered before.
    const bool on = opRestrictedCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{opFromDateEdit, opToDateEdit, fromToLabel}) w->setVisible(on);
}

bool TTransmissionForm::ValidateOperationDate(QDateEdit* Edit)
{
    // The edit gives whole days, so the start is cut to its day. With a start of 45000.25, the day
    // 45000 is accepted although it is smaller than the start; 44999 is refused. The end needs no
    // such cut: the day 45010 lies before 45010.5.
    const TDateTime d = TfDateOf(Edit);
    const TDateTime start = CalcStart(), end = CalcEnd();
    if (start > 0 && d < std::floor(start)) {
        Refuse(qPrintable(Format(QStringLiteral("Date has to be later than calculation start time(%s)"), {TfDate(start)})));
        // The edit is set back to the limit that was broken, so it holds a valid date after the
        // message.
        TfSetDate(Edit, start);
        return false;
    }
    if (end > 0 && d > end) {
        Refuse(qPrintable(Format(QStringLiteral("Date has to be before calculation end time(%s)"), {TfDate(end)})));
        TfSetDate(Edit, end);
        return false;
    }
    return true;
}

void TTransmissionForm::StoreControlsInData(TTransmissionData& Target)
{
    // Everything read first: a store that fails half-way would leave the line partly
    // changed.
    TSitesDataCalc* sites = GetSitesDataCalc();
    // Turns the chosen id back into the site object. No choice, an absent site list or an unknown
    // id may give null, which is passed on as "no site".
    const auto siteOf = [&](const QComboBox* C) -> TSitedata* {
        return sites && C->currentIndex() >= 0 ? sites->UidToData(C->currentData().toUInt()) : nullptr;
    };
    TSitedata* a = siteOf(siteAComboBox);
    TSitedata* b = siteOf(siteBComboBox);
    // These stay 0 if the text is a formula; the flags that follow decide whether they are used.
    double capacity = 0, loss = 0, ground = 0;
    const bool capNumber = TfNumber(capacityTextEdit->text(), capacity);
    const bool lossNumber = TfNumber(lossTextEdit->text(), loss);
    // An empty ground temperature counts as the number 0, not as an empty formula. The edit itself
    // is changed, which fires textChanged and can run this method on the working copy once more;
    // that inner pass finds "0" and goes no deeper.
    if (GroundTempEdit->text().trimmed().isEmpty()) GroundTempEdit->setText(QStringLiteral("0"));
    const bool groundNumber = TfNumber(GroundTempEdit->text(), ground);
    TDateTime from = 0, to = 0;
    // 0 for both dates means unrestricted, also when the panel is hidden. isHidden reports what
    // GetData set for the panel; isVisible would also be false while the whole window is not
    // shown.
    if (opRestrictedCheckBox->isChecked() && !paOperation->isHidden()) {
        from = TfDateOf(opFromDateEdit);
        to = TfDateOf(opToDateEdit);
    }
    const uint32_t fuel = ChosenFuelId();

    // Copies skip PreSetData and PostSetData. Both calls frame the changes to a real line, so that
    // a hook can compare its colour and sites before and after.
    const bool copy = Target.UniqueID() == 1;
    if (!copy) Target.PreSetData();
    Target.SetSiteAAsSiteData(a);
    Target.SetSiteBAsSiteData(b);
    Target.SetSiteACanTransmitToB(siteAtoBCheckBox->isChecked());
    Target.SetSiteBCanTransmitToA(siteBtoACheckBox->isChecked());
    Target.SetCapPowerUnitStr(capPowerUnitComboBox->currentText());
    Target.SetLossPowerUnitStr(lossPowerUnitComboBox->currentText());
    // A text that parses as a number is stored as one, and everything else as a formula: "12"
    // becomes the capacity 12, "12*2" is kept as text. The loss follows the same rule.
    if (capNumber)
        Target.SetCapacity(float(capacity));
    else
        Target.SetCapacityEx(TfFromEdit(capacityTextEdit->text()));
    if (lossNumber)
        Target.SetLoss(float(loss));
    else
        Target.SetLossEx(TfFromEdit(lossTextEdit->text()));
    Target.SetOperationalFrom(from);
    Target.SetOperationalTo(to);
    Target.SetLengthOfTransmission(TfPipeValue(LengthOfTransmissionEdit));
    Target.SetInternalDiameter(TfPipeValue(InternalDiameterEdit));
    Target.SetSpecificHeatloss(TfPipeValue(SpecificHeatlossEdit));
    Target.SetPipeRoughness(TfPipeValue(PipeRoughnessEdit));
    // The ground temperature has its own flag, set here in both branches so that the value and the
    // flag cannot disagree.
    if (groundNumber) {
        Target.SetGroundTemp(ground);
        Target.SetUseGroundTempEx(false);
    } else {
        Target.SetGroundTempEx(TfFromEdit(GroundTempEdit->text()));
        Target.SetUseGroundTempEx(true);
    }
    Target.SetMaxVelocity(TfPipeValue(MaxVelocityEdit));
    Target.SetMaxPressureGradient(TfPipeValue(MaxPressureGradientEdit));
    // Stored from the buttons. If the project has no constraints, GetData has ticked the simple
    // kind, so a store writes that.
    Target.SetTransType(rgIsHydraulic->checkedId() == 1 ? ttHydraulic : ttSimple);
    FAnnualNonAvailFrm->SetData(Target.NonAvailableTimes());
    // A change in the non-availability alone must also mark the line for a new calculation.
    if (Target.NonAvailableTimes().NonAvailChanged) Target.SetCalcChanged(true);
    // 0 means that no carrier is chosen; the target then keeps the one it has.
    if (fuel != 0) Target.SetFuelId(fuel);
    if (!copy) Target.PostSetData();
}

void TTransmissionForm::SetData()
{
    // Stores in two passes, first on a copy and then on the line. The base class goes first and
    // may set _Exit, in which case nothing is written.
    TKVBaseSiteForm::SetData();
    TTransmissionData* item = Item();
    if (_Exit || !item) return;
    try {
        // A rehearsal on a copy: whatever cannot be stored is found before the line changes.
        TTransmissionData probe;
        item->CloneBaseData(probe);
        // With the id 1 the rehearsal runs without PreSetData and PostSetData, so it leaves no
        // trace in what the hooks remember.
        probe.SetUniqueID(1);
        StoreControlsInData(probe);
    } catch (const std::exception& e) {
        axsMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
        return;
    }
    try {
        StoreControlsInData(*item);
    } catch (const std::exception& e) {
        axsMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
    }
    // Sites or carrier may have changed, and other windows and checks read them from the lists.
    RefreshLineLists();
}

bool TTransmissionForm::CheckDataBeforeClose()
{
    // The base class checks first; if it refuses, the tests below and their messages are skipped.
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    if (siteAComboBox->currentIndex() < 0) {
        Refuse(trm::SiteANotSelected);
        return false;
    }
    if (siteBComboBox->currentIndex() < 0) {
        Refuse(trm::SiteBNotSelected);
        return false;
    }
    // Equal indexes mean the same site, because GetData fills both combos alike. The tests above
    // have ruled out -1 by now.
    if (siteAComboBox->currentIndex() == siteBComboBox->currentIndex()) {
        Refuse(trm::SameSites);
        return false;
    }
    RefreshLineLists();
    // The carrier as chosen now: two lines of one carrier between two sites must not be
    // stored however the carrier was changed.
    TTransmissionCalc* calc = GetTransmissionCalc();
    // With no carrier chosen, the stored one is tested, since that is the one StoreControlsInData
    // would leave in place.
    const uint32_t fuel = ChosenFuelId() ? ChosenFuelId() : (Item() ? Item()->FuelId() : 0);
    // The edited line is handed over as the last argument, whereas AddNew, which has no line yet,
    // hands over null.
    if (calc && calc->IsDataOfTypeBetweenSites(fuel, siteAComboBox->currentData().toUInt(),
                                               siteBComboBox->currentData().toUInt(), Item())) {
        Refuse(trm::OneOfEachType);
        return false;
    }
    return true;
}

void TTransmissionForm::PreviewChanged()
{
    // Nothing to do during a load, nor before a first load has made the copy.
    if (SettingFormData || !FTempData) return;
    try {
        StoreControlsInData(*FTempData);
    } catch (const std::exception&) {
        // A date half typed: the preview waits for the next change.
        return;
    }
    // The copy is brought up to date for either kind of line, but the costlier computation runs
    // for the hydraulic kind only.
    if (ProjectHasConstraints() && rgIsHydraulic->checkedId() == 1) UpdateCapacityPreview();
}

bool TTransmissionForm::CanShowAsGraphics()
{
    // Without constraints no temperatures are needed, so none of the conditions below apply.
    if (!Pid() || !ProjectHasConstraints()) return true;
    TSitesDataCalc* sites = GetSitesDataCalc();
    TTransmissionCalc* lines = GetTransmissionCalc();
    if (!sites || !lines || !FTempData) return false;
    // Each step below builds on the one before: temperature zones, then supply and return
    // temperatures of the sites, then ground temperatures. Each is first asked whether it is
    // possible and then carried out, and the first that fails ends the check with its own message.
    RefreshLineLists();
    if (!sites->CalcTemperatureZonesPossible() || sites->SiteListCount() < 2) {
        TellOnce(trm::NoZones);
        return false;
    }
    sites->CalcTemperatureZones();
    // Asked for the carrier of the working copy, so a carrier just picked in the combo counts
    // before it is stored.
    if (!sites->PopulateSupplyAndReturnTemperaturesPossible(FTempData->FuelId())) {
        TellOnce(trm::MissingSiteTemperatures);
        return false;
    }
    sites->PopulateSupplyAndReturnTemperatures();
    if (!lines->PopulateAGroundTemperaturesPossible() ||
        (FTempData->UseGroundTempEx() && FTempData->GroundTempEx().trimmed().isEmpty())) {
        TellOnce(trm::MissingGroundTemperature);
        return false;
    }
    // The first call serves the lines of the calculation, the second is given the working copy,
    // which the preview computes with.
    lines->PopulateAGroundTemperatures();
    lines->PopulateAGroundTemperatures(FTempData.get());
    return true;
}

void TTransmissionForm::UpdateCapacityPreview()
{
    // Used for missing conditions and for a failed computation, so that no result of earlier
    // inputs stays beside the new ones.
    const auto notAvailable = [this] {
        StorageCapicityPreviewEdit->setText(QStringLiteral("n/a"));
        StorageLossPreviewEdit->setText(QStringLiteral("n/a"));
        lblAsOfDate->hide();
    };
    if (!FTempData || !CanShowAsGraphics()) {
        notAvailable();
        return;
    }
    TTransmissionCalc* lines = GetTransmissionCalc();
    // The preview holds for one moment, the start of the calculation; the label set below tells
    // the user so.
    const TDateTime t0 = CalcStart();
    try {
        // Both values are computed before either is shown. If the second one fails, the first does
        // not appear alone.
        const double cap = lines->CapacityWithTransmissionConstraints(*FTempData, t0, nullptr, false);
        const double loss = lines->LossWithTransmissionConstraints(*FTempData, t0, nullptr, false, false);
        StorageCapicityPreviewEdit->setText(TfFixed(cap, 2));
        StorageLossPreviewEdit->setText(TfFixed(loss, 3));
    } catch (const std::exception& e) {
        notAvailable();
        axsMessageDlg(QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
        return;
    }
    const TFormatSettings& fs = FormatSettings();
    lblAsOfDate->setText(Format(QStringLiteral("as of %s %s"),
                                {FormatDateTime(fs.ShortDateFormat, t0, fs), FormatDateTime(fs.ShortTimeFormat, t0, fs)}));
    lblAsOfDate->show();
    // The zone of the line as stored (the working copy is in no zone of its own).
    if (TTransmissionData* item = Item()) {
        // The index counts from 0 and is shown from 1: index 0 appears as zone 1.
        edZoneIndex->setText(QString::number(item->hydItemTempZoneNdx() + 1));
        edForwardTemp->setText(FloatToStr(item->hydItemSupplyTempInZoneTV(t0)));
        edReturnTemp->setText(FloatToStr(item->hydItemReturnTempInZoneTV(t0)));
    }
}

void TTransmissionForm::ShowAsGraphics()
{
    if (!FTempData) return;
    // Reads the controls again, so that edits which start no preview, such as capacity and loss,
    // are in the copy too.
    StoreControlsInData(*FTempData);
    if (!CanShowAsGraphics()) return;
    // A second copy, because the window takes ownership of what it is given. Handing over
    // FTempData would leave the editor without its working copy.
    auto copy = std::make_unique<TTransmissionData>();
    FTempData->CloneBaseData(*copy);
    copy->SetUniqueID(1);
    ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent>(copy.release()), CalcStart(), CalcEnd(), ctLines, false);
}

void TTransmissionForm::ShowAsDurationCurve()
{
    // The same path as ShowAsGraphics, with the duration curve as the kind of chart; the window
    // again gets a copy of its own.
    if (!FTempData) return;
    StoreControlsInData(*FTempData);
    if (!CanShowAsGraphics()) return;
    auto copy = std::make_unique<TTransmissionData>();
    FTempData->CloneBaseData(*copy);
    copy->SetUniqueID(1);
    ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent>(copy.release()), CalcStart(), CalcEnd(),
                                  ctDurationCurve, false);
}

void TTransmissionForm::ShowFunctionList() { TKVBaseSiteForm::ShowFunctionList(); }
void TTransmissionForm::CheckFormula() { TKVBaseSiteForm::CheckFormula(); }

void TTransmissionForm::CopyData()
{
    TTransmissionData* item = Item();
    TKVMain* alt = Alternative();
    // FKVSubData is the node that is copied; without it the tree has nothing to work from.
    if (!item || !alt || !FKVSubData) return;
    RefreshLineLists();
    TTransmissionCalc* calc = GetTransmissionCalc();
    uint32_t a = 0, b = 0;
    // The free pair is looked for before the copy is made. If every pair has a line of this
    // carrier, the tree is left untouched.
    if (!calc || !calc->GetNextPossibleTransmission(item->FuelId(), a, b)) {
        Inform(trm::AllConnected);
        return;
    }
    TKVSubData* copy = alt->CopyData(FKVSubData, true, nullptr, QString(), false);
    if (auto* line = copy ? dynamic_cast<TTransmissionData*>(copy->BaseData()) : nullptr) {
        // The copy would otherwise join the same two sites as its model, which breaks the rule of
        // one line per carrier and pair.
        line->SetSiteA(a);
        line->SetSiteB(b);
    }
    RefreshLineLists();
    // Loads the controls anew, which also makes a fresh working copy.
    GetData();
}

// --- registration ---------------------------------------------------------------------------------------

void RegisterTransmissionEditorsUi()
{
    // Registers functions that make the windows by class name, so the tree can open them from the
    // names stored in its nodes. The names must match the DefFormClassName set in the constructors
    // above.
    RegisterDataFormClass(QStringLiteral("TTransmissionBaseForm"), [] { return new TTransmissionBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TTransmissionForm"), [] { return new TTransmissionForm(); });
    TFormDataRegister& reg = FormDataRegister();
    // A negative index means the class is not registered yet. The test keeps a repeated call from
    // adding a second entry.
    if (reg.NdxFromClassName(QStringLiteral("TTransmissionForm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TTransmissionBaseForm"), QStringLiteral("TTransmissionForm"),
                             QStringLiteral("TTransmissionData"), QString(), -1, kdNone);
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewTransmissionsForm"),
                                                     [] { return new TKXDataOverviewTransmissionsForm(); });
    // Without the hooks a change of sites in the editor would not reach the diagram connections.
    InstallTransmissionSetDataHooks();
}

}  // namespace kx
