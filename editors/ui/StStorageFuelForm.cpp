/*
 * Builds and runs the editor pages for a storage: a base form with the entries that storages
 * share, and a fuel form that adds carrier, capacity, charging and loss. The constructors create
 * the widgets and connect the signals, GetData copies the item into the edits, and SetStorageData
 * writes them back, the fuel form calling the base version first. In between, small change
 * handlers keep visibility, default formulas and the shown radius in step with the entries. The
 * capacity frame holds the current capacity type, which the handlers read from there, so it has to
 * be updated before they run. While GetData fills the page, FGetDataInProgress holds back the
 * radius calculation.
 */
#include "editors/ui/StStorageFuelForm.h"

#include "document/ConversionUnits.h"
#include "document/KVConnection.h"
#include "document/NeighbourServices.h"
#include "document/ui/kALODataModule.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "formula/FunctionList.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QColor>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

const TUnitSelectionList& SfUnitList(const char* Name)
{
    // The static empty list lets the function return a reference even when the module has no list
    // of that name, so callers need no null check.
    static const TUnitSelectionList none;
    const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(Name));
    return l ? *l : none;
}

// The number of an edit; a non-number gives the minimum, a number out of range the
// nearest bound (the shared rule of the number edits).
double SfNumber(const QLineEdit* E, double Min = -1e300, double Max = 1e300)
{
    double v = 0;
    // Without an explicit minimum a non-number gives 0, not the huge negative default. With bounds
    // 0 and 100, "abc" gives 0 and "120" gives 100.
    if (!TryStrToFloat(E->text().trimmed(), v, FormatSettings())) return Min > -1e300 ? Min : 0.0;
    return std::clamp(v, Min, Max);
}

QString SfFixed(const char* Format, double V)
{
    return FormatFloat(QLatin1String(Format), V, FormatSettings());
}

// Formula texts are stored with a tab for the decimal mark.
QString SfFormulaToEdit(const QString& Stored)
{
    return QString(Stored).replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of SfFormulaToEdit. Both must swap the same two characters, or a formula would
// change a little with each load and save.
QString SfFormulaFromEdit(const QString& Shown)
{
    return QString(Shown).replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

QLineEdit* SfEdit(QWidget* Parent, const char* Name, const QString& Text = QString())
{
    auto* e = new QLineEdit(Text, Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

QLabel* SfLabel(QWidget* Parent, const QString& Text, const char* Name = nullptr)
{
    auto* l = new QLabel(Text, Parent);
    if (Name) l->setObjectName(QLatin1String(Name));
    return l;
}

QComboBox* SfCombo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

void SfAppendSymbol(QLabel* L, const char* Symbol)
{
    // The symbol is added to whatever text the label has, so a second call on the same label would
    // add a second one. "Storage Height" with "h" becomes "Storage Height [h]".
    L->setText(QStringLiteral("%1 [%2]").arg(L->text(), QLatin1String(Symbol)));
}

double SfConvert(double Value, const QString& From, const QString& To)
{
    // Equal unit names, whatever their case, return the value untouched, which avoids rounding and
    // needs no lookup of the names as conversion types.
    if (From.compare(To, Qt::CaseInsensitive) == 0) return Value;
    return ConvertOrDefault(Value, KXConvType(From), KXConvType(To), 0);
}

QColor SfColorOf(int32_t C)
{
    // Red sits in the lowest byte and blue in the third, the reverse of the usual RGB hex
    // notation. 0xFF8000 gives red 0, green 128 and blue 255; higher bits are ignored.
    return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

QString SfPeriodText(TDateTime T)
{
    const TFormatSettings& fs = FormatSettings();
    // The short date and the time separator come from the user's format settings; hours and
    // minutes follow the date after a blank.
    return FormatDateTime(fs.ShortDateFormat + QStringLiteral(" hh") + fs.TimeSeparator + QStringLiteral("mm"), T, fs);
}

}  // namespace

// --- what every storage has ---------------------------------------------------------------------------

TStStorageBaseDataForm::TStStorageBaseDataForm(QWidget* parent) : TStStorageBaseForm(parent)
{
    setObjectName(QStringLiteral("StStorageBaseDataForm"));
    paTopPanel->show();
    FNewLevel = false;

    paBody = new QWidget(gboxBase);
    paBody->setObjectName(QStringLiteral("paBody"));
    auto* body = new QVBoxLayout(paBody);
    body->setContentsMargins(0, 0, 0, 0);
    // The cast is unchecked, so the group box of the parent form must have a QVBoxLayout. The
    // stretch of 1 gives the body the spare height.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(paBody, 1);

    auto* content = new QGroupBox(paBody);
    content->setObjectName(QStringLiteral("gbContent"));
    auto* cl = new QGridLayout(content);
    laPrimoContent = SfLabel(content, QStringLiteral("Storage content per %s"), "laPrimoContent");
    laPrimoContentNotOperation =
        SfLabel(content, QStringLiteral("Storage content at start and end of calculation"), "laPrimoContentNotOperation");
    edPrimoStorage = SfEdit(content, "edPrimoStorage", QStringLiteral("0.0"));
    laEU_1 = SfLabel(content, QStringLiteral("MWh"), "laEU_1");
    laUltimoContent = SfLabel(content, QStringLiteral("Wanted storage content per %s"), "laUltimoContent");
    edUltimoStorage = SfEdit(content, "edUltimoStorage", QStringLiteral("0.0"));
    laEU_2 = SfLabel(content, QStringLiteral("MWh"), "laEU_2");
    // The tag marks both edits as formula fields: their text is kept as a formula and not parsed
    // as a number in this form.
    edPrimoStorage->setProperty("tag", FormulaFieldTag);
    edUltimoStorage->setProperty("tag", FormulaFieldTag);
    // Both captions share the same grid cell. GetData shows exactly one of them, depending on
    // whether the operation module is selected.
    cl->addWidget(laPrimoContent, 0, 0);
    cl->addWidget(laPrimoContentNotOperation, 0, 0);
    cl->addWidget(edPrimoStorage, 0, 1);
    cl->addWidget(laEU_1, 0, 2);
    cl->addWidget(laUltimoContent, 1, 0);
    cl->addWidget(edUltimoStorage, 1, 1);
    cl->addWidget(laEU_2, 1, 2);
    // The captions with their "%s" are kept as templates. GetData fills the period into a copy, so
    // loading a second item still finds the placeholder.
    laPrimoContentSave = laPrimoContent->text();
    laUltimoContentSave = laUltimoContent->text();
    body->addWidget(content);

    auto* lower = new QHBoxLayout();
    NonAvailPanel = new QWidget(paBody);
    NonAvailPanel->setObjectName(QStringLiteral("NonAvailPanel"));
    NonAvailPanel->setMaximumWidth(320);
    // Only the group box of this form is shown. Adding it to the layout of NonAvailPanel moves it
    // there, while the form itself stays hidden and goes on loading and storing the periods
    // through its GetData and SetData.
    FAnnualNonAvailFrm = new TAnnualNonAvailForm(NonAvailPanel);
    FAnnualNonAvailFrm->hide();
    auto* np = new QVBoxLayout(NonAvailPanel);
    np->setContentsMargins(0, 0, 0, 0);
    np->addWidget(FAnnualNonAvailFrm->cxGroupBox1);
    np->addStretch(1);
    lower->addWidget(NonAvailPanel);
    // The panel gets an empty layout here and is handed out by
    // GetOperationRestrictionControlParent as the parent for the controls of the operation
    // restriction.
    OperationFromToPanel = new QWidget(paBody);
    OperationFromToPanel->setObjectName(QStringLiteral("OperationFromToPanel"));
    OperationFromToPanel->setMaximumHeight(70);
    (new QVBoxLayout(OperationFromToPanel))->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(OperationFromToPanel, 1, Qt::AlignTop);
    body->addLayout(lower);
}

TStStorageBaseData* TStStorageBaseDataForm::StorageItem() const
{
    // Gives null when the form has no data or data of another class, so callers test the result
    // before they use it.
    return dynamic_cast<TStStorageBaseData*>(Data());
}

QWidget* TStStorageBaseDataForm::GetOperationRestrictionControlParent()
{
    return OperationFromToPanel;
}

void TStStorageBaseDataForm::SetUpMenuLocal()
{
    // The call names TKVBaseSiteForm directly and so passes over any version in the direct base
    // class TStStorageBaseForm.
    TKVBaseSiteForm::SetUpMenuLocal();
    SetAddEntriesVisible(false);
    // With an empty DefName the three entries below keep the visibility they have; otherwise they
    // are hidden, and a name that the menu lacks is skipped.
    if (DefName.isEmpty()) return;
    for (const char* name : {"AddItem", "LoadItem", "meOverview"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

void TStStorageBaseDataForm::GetData()
{
    TStStorageBaseForm::GetData();
    TStStorageBaseData* item = StorageItem();
    if (!item) return;
    OperationFromToPanel->setVisible(StorageOperationalPeriodCounts());
    TExtCondCalc* ext = GetExtCondCalc();
    // Without a calculation object both times are 0. They serve as the period for the
    // non-availability list and as the dates in the two captions.
    const TDateTime t0 = ext ? ext->CalcStartTime() : 0, t1 = ext ? ext->CalcEndTime() : 0;
    FAnnualNonAvailFrm->GetData(item->NonAvailableTimes(), t0, t1);
    edPrimoStorage->setText(SfFormulaToEdit(item->PrimoStorageEx()));
    edUltimoStorage->setText(SfFormulaToEdit(item->UltimoStorageEx()));
    const bool operation = StorageOperationModuleSelected();
    // The replacement works on a copy of the saved template, never on the label's present text,
    // which has no placeholder left after the first load.
    laPrimoContent->setText(QString(laPrimoContentSave).replace(QStringLiteral("%s"), SfPeriodText(t0)));
    laUltimoContent->setText(QString(laUltimoContentSave).replace(QStringLiteral("%s"), SfPeriodText(t1)));
    // Without the operation module a single content is asked for, valid for start and end, so the
    // whole second row disappears. SetStorageData then stores the first entry for both.
    laPrimoContent->setVisible(operation);
    laPrimoContentNotOperation->setVisible(!operation);
    laUltimoContent->setVisible(operation);
    edUltimoStorage->setVisible(operation);
    laEU_2->setVisible(operation);
}

void TStStorageBaseDataForm::SetData()
{
    // The site entries are written first. If that step sets _Exit, the storage values are not
    // written at all.
    TKVBaseSiteForm::SetData();
    if (_Exit || !StorageItem()) return;
    SetStorageData();
}

void TStStorageBaseDataForm::SetStorageData()
{
    TStStorageBaseData* item = StorageItem();
    if (!item) return;
    // The stored site, also one the project lost: the diagram symbol still names it.
    FoldSiteId = item->StoredSiteID();
    // The start text is converted once and kept, because it may be needed a second time as the end
    // content.
    const QString primo = SfFormulaFromEdit(edPrimoStorage->text());
    item->SetPrimoStorageEx(primo);
    // Without the operation module the end is not asked for: it equals the start.
    item->SetUltimoStorageEx(StorageOperationModuleSelected() ? SfFormulaFromEdit(edUltimoStorage->text()) : primo);
    FAnnualNonAvailFrm->SetData(item->NonAvailableTimes());
    // The calculation is marked as changed only when the non-availability list reports a change
    // after taking over the entries; otherwise the flag is left as it is.
    if (item->NonAvailableTimes().NonAvailChanged) item->SetCalcChanged(true);
    // Without a selected site the item keeps its stored one. When the site does change, the
    // diagram symbol is looked up by the old id, which is why FoldSiteId has to be read before
    // this line.
    if (cboSites->currentIndex() >= 0) item->SetSiteID(SetSiteID());
    if (FoldSiteId != item->StoredSiteID())
        if (TKVGraphComponent* link = item->GetPrimaryGraphComponents().GetItemBySiteId(FoldSiteId))
            link->SiteID = item->StoredSiteID();
}

// --- the general storage --------------------------------------------------------------------------------------

TStStorageFuelForm::TStStorageFuelForm(QWidget* parent) : TStStorageBaseDataForm(parent)
{
    setObjectName(QStringLiteral("StStorageFuelForm"));
    // This is the layout made by the base constructor, which has already put the content box and
    // the lower row into it.
    auto* body = static_cast<QVBoxLayout*>(paBody->layout());
    int at = 0;
    // The running index puts the new rows above those of the base form, in the order of the calls:
    // carrier, capacity, charging, loss, and then the storage content.
    const auto insert = [&](QWidget* W) { body->insertWidget(at++, W); };

    auto* resource = new QWidget(paBody);
    auto* rl = new QHBoxLayout(resource);
    rl->setContentsMargins(0, 0, 0, 0);
    lbEnergyType = SfLabel(resource, QStringLiteral("Resource:"), "lbEnergyType");
    cboEnergyTypes = SfCombo(resource, "cboEnergyTypes");
    cboEnergyTypes->setPlaceholderText(QStringLiteral("None Selected"));
    rl->addWidget(lbEnergyType);
    rl->addWidget(cboEnergyTypes, 1);
    insert(resource);

    paUpperBody = new QWidget(paBody);
    paUpperBody->setObjectName(QStringLiteral("paUpperBody"));
    auto* ul = new QVBoxLayout(paUpperBody);
    ul->setContentsMargins(0, 0, 0, 0);
    gbCapacity = new QGroupBox(QStringLiteral("Capacity"), paUpperBody);
    gbCapacity->setObjectName(QStringLiteral("gbCapacity"));
    auto* gl = new QVBoxLayout(gbCapacity);
    cbCapacityType = SfCombo(gbCapacity, "cbCapacityType");
    // The type is stored as item data, so selection goes by value and not by row. The first
    // addItem already moves the current index from -1 to 0, which is harmless as the change
    // handler is connected only at the end of the constructor.
    for (int32_t t = ctSimple; t <= ctHydro; ++t) cbCapacityType->addItem(CapacityTypeToText(t), t);
    gl->addWidget(cbCapacityType, 0, Qt::AlignRight);
    fCapacityControls = new TStStorageFuelCapacityForm(gbCapacity);
    gl->addWidget(fCapacityControls);
    ul->addWidget(gbCapacity);
    insert(paUpperBody);

    // Charging and discharging.
    chbCharging = new QCheckBox(QStringLiteral("Charging / Discharging"), paBody);
    chbCharging->setObjectName(QStringLiteral("chbCharging"));
    insert(chbCharging);
    paCharging = new QWidget(paBody);
    paCharging->setObjectName(QStringLiteral("paCharging"));
    auto* ch = new QGridLayout(paCharging);
    teChargeCapacityEx = SfEdit(paCharging, "teChargeCapacityEx", QStringLiteral("0"));
    teChargeCapacityEx->setToolTip(QStringLiteral("0"));
    laMW1 = SfLabel(paCharging, QStringLiteral("MW"), "laMW1");
    edChargeEfficiency = SfEdit(paCharging, "edChargeEfficiency", QStringLiteral("95.0"));
    laPercentage2 = SfLabel(paCharging, QStringLiteral("%"), "laPercentage2");
    teDischargeCapacityEx = SfEdit(paCharging, "teDischargeCapacityEx", QStringLiteral("0"));
    teDischargeCapacityEx->setToolTip(QStringLiteral("0"));
    laMW2 = SfLabel(paCharging, QStringLiteral("MW"), "laMW2");
    edDischargeEfficiency = SfEdit(paCharging, "edDischargeEfficiency", QStringLiteral("95.0"));
    laPercentage3 = SfLabel(paCharging, QStringLiteral("%"), "laPercentage3");
    ch->addWidget(SfLabel(paCharging, QStringLiteral("Capacity")), 0, 1);
    ch->addWidget(SfLabel(paCharging, QStringLiteral("Efficiency")), 0, 3);
    ch->addWidget(SfLabel(paCharging, QStringLiteral("Charging Power")), 1, 0);
    ch->addWidget(teChargeCapacityEx, 1, 1);
    ch->addWidget(laMW1, 1, 2);
    ch->addWidget(edChargeEfficiency, 1, 3);
    ch->addWidget(laPercentage2, 1, 4);
    ch->addWidget(SfLabel(paCharging, QStringLiteral("Discharging Power")), 2, 0);
    ch->addWidget(teDischargeCapacityEx, 2, 1);
    ch->addWidget(laMW2, 2, 2);
    ch->addWidget(edDischargeEfficiency, 2, 3);
    ch->addWidget(laPercentage3, 2, 4);
    chargeRestrictRadioGroup =
        new QGroupBox(QStringLiteral("Restrictions on availability for charging and discharging"), paCharging);
    chargeRestrictRadioGroup->setObjectName(QStringLiteral("chargeRestrictRadioGroup"));
    auto* rg = new QGridLayout(chargeRestrictRadioGroup);
    // The button group makes the three choices exclusive and gives them ids; the group box is only
    // their frame.
    chargeRestrictButtons = new QButtonGroup(chargeRestrictRadioGroup);
    const char* const captions[] = {
        "On/Off, when the driving demand is zero, the EVs are available for charging/discharging",
        "Depending on driving demand. High driving demand, low charging/discharging capacity, low driving demand, "
        "high charging/discharging capacity",
        "Depending on time series: "};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QLatin1String(captions[i]), chargeRestrictRadioGroup);
        r->setObjectName(QStringLiteral("rbRestrict%1").arg(i + 1));
        // The ids start at 1 because they are used directly as TChargingRestrictions values in
        // GetData and SetStorageData. An id of 0 or less is read as no restriction.
        chargeRestrictButtons->addButton(r, i + 1);
        rg->addWidget(r, i, 0);
    }
    cbRestrictTimeSeries = SfCombo(chargeRestrictRadioGroup, "cbRestrictTimeSeries");
    // The list becomes usable when the third choice is selected; see
    // chargeRestrictRadioGroupChange.
    cbRestrictTimeSeries->setEnabled(false);
    rg->addWidget(cbRestrictTimeSeries, 2, 1);
    chargeRestrictRadioGroup->hide();
    ch->addWidget(chargeRestrictRadioGroup, 3, 0, 1, 5);
    paCharging->hide();
    insert(paCharging);

    // The loss.
    chbStorageLoss = new QCheckBox(QStringLiteral("Storage loss"), paBody);
    chbStorageLoss->setObjectName(QStringLiteral("chbStorageLoss"));
    insert(chbStorageLoss);
    paLoss = new QWidget(paBody);
    paLoss->setObjectName(QStringLiteral("paLoss"));
    auto* ll = new QGridLayout(paLoss);
    formulaFullStorageTextEdit = SfEdit(paLoss, "formulaFullStorageTextEdit", QStringLiteral("0"));
    lbStoreLossFullUnit = SfLabel(paLoss, QStringLiteral("M/W"), "lbStoreLossFullUnit");
    formulaEmptyStorageTextEdit = SfEdit(paLoss, "formulaEmptyStorageTextEdit", QStringLiteral("0"));
    lbStoreLossEmptyUnit = SfLabel(paLoss, QStringLiteral("M/W"), "lbStoreLossEmptyUnit");
    ll->addWidget(SfLabel(paLoss, QStringLiteral("Formula for loss at full store")), 0, 0);
    ll->addWidget(formulaFullStorageTextEdit, 0, 1);
    ll->addWidget(lbStoreLossFullUnit, 0, 2);
    ll->addWidget(SfLabel(paLoss, QStringLiteral("Formula for loss at empty store")), 1, 0);
    ll->addWidget(formulaEmptyStorageTextEdit, 1, 1);
    ll->addWidget(lbStoreLossEmptyUnit, 1, 2);
    gbLossStd = new QGroupBox(QStringLiteral("Volume based variables for loss"), paLoss);
    gbLossStd->setObjectName(QStringLiteral("gbLossStd"));
    auto* sl = new QGridLayout(gbLossStd);
    laHeight = SfLabel(gbLossStd, QStringLiteral("Storage Height"), "laHeight");
    edHeight = SfEdit(gbLossStd, "edHeight", QStringLiteral("1.00"));
    cboStorageHeightUnit = SfCombo(gbLossStd, "cboStorageHeightUnit");
    laRadius = SfLabel(gbLossStd, QStringLiteral("Storage radius"), "laRadius");
    edRadius = SfEdit(gbLossStd, "edRadius");
    // The radius is a result, worked out by UpdateRadius from volume and height, and is never read
    // back from this edit.
    edRadius->setReadOnly(true);
    edRadius->setEnabled(false);
    laInsulation = SfLabel(gbLossStd, QStringLiteral("Insulation Thickness"), "laInsulation");
    isoThickMaskEdit = SfEdit(gbLossStd, "isoThickMaskEdit", QStringLiteral("1.00"));
    cboStorageInsulThickness = SfCombo(gbLossStd, "cboStorageInsulThickness");
    laConductivity = SfLabel(gbLossStd, QStringLiteral("Thermal Conductivity"), "laConductivity");
    heatConMaskEdit = SfEdit(gbLossStd, "heatConMaskEdit", QStringLiteral("0.0000"));
    cbConductivityUnit = SfCombo(gbLossStd, "cbConductivityUnit");
    laAmbientTemp = SfLabel(gbLossStd, QStringLiteral("Ambient Temperature"), "laAmbientTemp");
    cbAmbientTemp = SfCombo(gbLossStd, "cbAmbientTemp");
    ceAmbientTempConst = SfEdit(gbLossStd, "ceAmbientTempConst", QStringLiteral("0.00"));
    lbAmbientTempUnit = SfLabel(gbLossStd, QStringLiteral("C"), "lbAmbientTempUnit");
    sl->addWidget(laHeight, 0, 0);
    sl->addWidget(edHeight, 0, 1);
    sl->addWidget(cboStorageHeightUnit, 0, 2);
    sl->addWidget(laRadius, 1, 0);
    sl->addWidget(edRadius, 1, 1);
    sl->addWidget(laInsulation, 2, 0);
    sl->addWidget(isoThickMaskEdit, 2, 1);
    sl->addWidget(cboStorageInsulThickness, 2, 2);
    sl->addWidget(laConductivity, 3, 0);
    sl->addWidget(heatConMaskEdit, 3, 1);
    sl->addWidget(cbConductivityUnit, 3, 2);
    sl->addWidget(laAmbientTemp, 4, 0);
    sl->addWidget(cbAmbientTemp, 4, 1);
    sl->addWidget(ceAmbientTempConst, 5, 1);
    sl->addWidget(lbAmbientTempUnit, 5, 2);
    ll->addWidget(gbLossStd, 2, 0, 1, 3);
    paLoss->hide();
    insert(paLoss);

    ShowFunctionListEnabled = true;
    // The flags run parallel to the labels: true for charging, discharging and loss, false for the
    // two storage contents. A label added to one list needs its flag at the same place in the
    // other.
    AddPowerUnitLabels(PowerUnitLabels, {laMW1, laMW2, laEU_1, laEU_2, lbStoreLossFullUnit, lbStoreLossEmptyUnit},
                       {true, true, false, false, true, true});
    // The labels of the capacity frame join the same list, so a single call on a change of the
    // capacity unit reaches the labels of the page and of the frame.
    for (const TPowerUnitLabel& l : fCapacityControls->PowerUnitLabels()) PowerUnitLabels.push_back(l);
    // Each edit is paired with the function list that suits its kind of formula. The pairs of the
    // capacity frame are added below, before all are registered together.
    std::vector<TFunctionEdit> edits = {TFunctionEdit::Create(flStorageContent, edUltimoStorage),
                                        TFunctionEdit::Create(flStorageContent, edPrimoStorage),
                                        TFunctionEdit::Create(flInletOutlet, teChargeCapacityEx),
                                        TFunctionEdit::Create(flInletOutlet, teDischargeCapacityEx),
                                        TFunctionEdit::Create(FlStorageLoss, formulaFullStorageTextEdit),
                                        TFunctionEdit::Create(FlStorageLoss, formulaEmptyStorageTextEdit)};
    for (const TFunctionEdit& e : fCapacityControls->FunctionEdits()) edits.push_back(e);
    AddFunctionEdits(edits);

    // The names under which the loss formulas refer to the values.
    SfAppendSymbol(fCapacityControls->laVolVolume, "V");
    SfAppendSymbol(fCapacityControls->laVolTempTop, "Tt");
    SfAppendSymbol(fCapacityControls->laVolTempBottom, "Tb");
    SfAppendSymbol(laHeight, "h");
    SfAppendSymbol(laInsulation, "s");
    SfAppendSymbol(laConductivity, "Lambda");
    SfAppendSymbol(laAmbientTemp, "Ta");
    SfAppendSymbol(laRadius, "Radius");

    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    // The callback is set before the combo is registered, so a selection made from then on finds a
    // handler.
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t Id) { EnergyTypeChanged(Id); };
    FEnergyTypeDM->RegisterEnergyTypeCombo(cboEnergyTypes);
    TStStorageFuelCapacityForm* f = fCapacityControls;
    // The unit combos of the four capacity layouts are linked to the carrier, so that the units on
    // offer fit the selected fuel.
    FEnergyTypeDM->LinkEnergyCombo(
        std::vector<QComboBox*>{f->cbSimCapacityUnit, f->cbVolCapacityUnit, f->cbDDmCapacityUnit, f->cbHyCapacityUnit});

    f->OnTemperatureUnitChanged = [this] { lbAmbientTempUnit->setText(fCapacityControls->cbVolTemperatureUnit->currentText()); };
    // The labels take the new unit first, then the capacity is recalculated.
    // SetPowerUnitLabelsUnit works on the joined list, including the labels of the frame.
    f->OnCapacityUnitChanged = [this](const QString& Unit) {
        SetPowerUnitLabelsUnit(PowerUnitLabels, Unit);
        fCapacityControls->CalculateCapacity();
    };
    f->OnVolumeChange = [this](QObject*) { UpdateRadius(); };

    // The signals are connected last, when the widgets that the handlers touch all exist and the
    // initial filling is done.
    connect(cbCapacityType, &QComboBox::currentIndexChanged, this, [this] { cbCapacityTypeChange(); });
    connect(chbCharging, &QCheckBox::toggled, this, [this] { chbChargingChange(); });
    // A change of choice emits idToggled twice, once for the button going off and once for the one
    // going on. Only the second is used, when checkedId already names the new choice.
    connect(chargeRestrictButtons, &QButtonGroup::idToggled, this, [this](int, bool On) {
        if (On) chargeRestrictRadioGroupChange();
    });
    connect(chbStorageLoss, &QCheckBox::toggled, this, [this] { chbStorageLossChange(); });
    // The defaults are applied when editing ends and not on each key, so a user can empty the
    // field and type a new formula. A field left blank gets the default back.
    for (QLineEdit* e : {formulaFullStorageTextEdit, formulaEmptyStorageTextEdit})
        connect(e, &QLineEdit::editingFinished, this, [this] { ApplyDefaultLossFormulas(); });
    connect(edHeight, &QLineEdit::textChanged, this, [this] { UpdateRadius(); });
    connect(cboStorageHeightUnit, &QComboBox::currentIndexChanged, this, [this] { UpdateRadius(); });
    connect(cbAmbientTemp, &QComboBox::currentIndexChanged, this, [this] { cbAmbientTempChange(); });
}

TStStorageFuelData* TStStorageFuelForm::FuelItem() const
{
    return dynamic_cast<TStStorageFuelData*>(Data());
}

TCapacityType TStStorageFuelForm::SelectedCapacityType() const
{
    // Without a selection currentData is invalid and toInt gives 0; the clamp turns this, like any
    // other stray value, into a valid capacity type.
    return TCapacityType(std::clamp(cbCapacityType->currentData().toInt(), int(ctSimple), int(ctHydro)));
}

void TStStorageFuelForm::SelectCapacityType(TCapacityType Type)
{
    cbCapacityType->setCurrentIndex(cbCapacityType->findData(int(Type)));
}

void TStStorageFuelForm::GetData()
{
    TStStorageBaseDataForm::GetData();
    TStStorageFuelData* item = FuelItem();
    if (!item) return;
    // Set after the early return, so the flag cannot stay on when there is no item. It is cleared
    // again before the final UpdateRadius.
    FGetDataInProgress = true;
    {
        // Blocked because cbCapacityTypeChange would pass the new item's type to the frame while
        // that is still bound to the previous item.
        const QSignalBlocker block(cbCapacityType);
        SelectCapacityType(item->CapacityType());
    }
    // The frame lets go of the previous item first: refilling the unit lists below
    // recalculates the frame.
    fCapacityControls->BindData(item);
    FEnergyTypeDM->RefreshFuels();
    FEnergyTypeDM->SelectEnergyType(item->FuelId());
    // The unit lists now follow the carrier: show the item's unit in them.
    fCapacityControls->SetCapacityUnitStr(FEnergyTypeDM->ResolveEnergyUnitStr(item->FuelId(), item->CapacityUnitStr()));
    // Must come after BindData, as it reads the capacity type from the frame, and before the next
    // step, as it decides whether chbCharging is enabled.
    ApplyCapacityTypeLayout();

    // A disabled box means that the capacity type requires charging, so it is ticked whatever the
    // item has stored.
    chbCharging->setChecked(item->UseCharging() || !chbCharging->isEnabled());
    // Called directly because toggled is not emitted when the box already had this state, and the
    // panel would then keep the visibility left by the previous item.
    chbChargingChange();
    teChargeCapacityEx->setText(item->GetInletCapacityEx());
    teDischargeCapacityEx->setText(item->GetOutletCapacityEx());
    edChargeEfficiency->setText(SfFixed("0.0", item->GetInletEfficiency()));
    edDischargeEfficiency->setText(SfFixed("0.0", item->GetOutletEfficiency()));

    formulaFullStorageTextEdit->setText(SfFormulaToEdit(item->FormularFullStorage()));
    formulaEmptyStorageTextEdit->setText(SfFormulaToEdit(item->FormularEmptyStorage()));
    {
        // Blocked because chbStorageLossChange would propose a new height and could replace
        // formulas just loaded from the item. The panel's visibility, which that handler also
        // sets, is therefore set by hand below.
        const QSignalBlocker block(chbStorageLoss);
        chbStorageLoss->setChecked(item->IncludeLoss());
    }
    paLoss->setVisible(item->IncludeLoss());

    heatConMaskEdit->setText(SfFixed("0.0000", item->ThermalConductivity()));
    {
        const QSignalBlocker b1(edHeight);
        edHeight->setText(SfFixed("0.00", item->StorageHeight()));
    }
    isoThickMaskEdit->setText(SfFixed("0.00", item->InsulationThichness()));
    {
        const QSignalBlocker b1(cboStorageHeightUnit);
        const QSignalBlocker b2(cboStorageInsulThickness);
        const QSignalBlocker b3(cbConductivityUnit);
        // The lists are emptied before each is filled again for this item. The blockers spare the
        // handlers the passing states with no selection.
        for (QComboBox* c : {cboStorageHeightUnit, cboStorageInsulThickness, cbConductivityUnit}) c->clear();
        InitUnitComboBox(cboStorageHeightUnit, SfUnitList("cboDistanceRep"), item->HeightUnitStr());
        InitUnitComboBox(cboStorageInsulThickness, SfUnitList("cboinsulationThicknessRep"),
                         item->InsulationThichnessUnitStr());
        InitUnitComboBox(cbConductivityUnit, SfUnitList("cboConductivityRep"), item->ConductivityUnitStr());
    }
    // "<Constant>" is the first entry, so a current index above 0 means a time series. An item
    // that does not use a series passes 0 here, even if it still has one stored.
    FillSeriesCombo(cbAmbientTemp, QStringLiteral("<Constant>"),
                    item->UseAmbientTemperatureWeather() ? item->AmbientTemperatureWeather() : 0);
    ceAmbientTempConst->setText(SfFixed("0.00", item->AmbientTemperature()));
    cbAmbientTempChange();
    FillSeriesCombo(cbRestrictTimeSeries, QStringLiteral("None"), item->StoredRestrictionTimeSeries());
    // button() gives null for a value that has no button, such as that of no restriction; the
    // first choice is then ticked instead.
    QAbstractButton* restriction = chargeRestrictButtons->button(int(item->StoredChargingRestrictions()));
    (restriction ? restriction : chargeRestrictButtons->button(1))->setChecked(true);
    chargeRestrictRadioGroupChange();
    // The flag has suppressed the radius updates so far. With volume, height and units in place,
    // one calculation now does for all.
    FGetDataInProgress = false;
    UpdateRadius();
}

void TStStorageFuelForm::SetStorageData()
{
    TStStorageBaseDataForm::SetStorageData();
    TStStorageFuelData* item = FuelItem();
    if (!item) return;
    fCapacityControls->SetData(*item);
    // The old carrier is read before it is overwritten. A selection of 0 means no carrier and
    // leaves the item's own; an unchanged one skips the notifications to the other units.
    const uint32_t oldFuel = item->FuelId();
    const uint32_t fuel = FEnergyTypeDM->SelectedFuelId();
    if (fuel != 0 && fuel != oldFuel) {
        item->SetFuelId(fuel);
        // The units may put their output into a store of the new carrier only, and into
        // one of the old carrier only while another store keeps it.
        TNeighbourServices& ns = NeighbourServices();
        if (ns.OnAfterStorageDelete) ns.OnAfterStorageDelete();
        if (ns.OnAfterStorageAdd) ns.OnAfterStorageAdd(fuel);
    }
    item->SetUseCharging(chbCharging->isChecked());
    item->SetInletCapacityEx(teChargeCapacityEx->text());
    item->SetOutletCapacityEx(teDischargeCapacityEx->text());
    // Efficiencies are percentages held within 0 to 100: "120" is stored as 100, and text that is
    // no number as 0.
    item->SetInletEfficiency(SfNumber(edChargeEfficiency, 0, 100));
    item->SetOutletEfficiency(SfNumber(edDischargeEfficiency, 0, 100));
    item->SetFormularFullStorage(SfFormulaFromEdit(formulaFullStorageTextEdit->text()));
    item->SetFormularEmptyStorage(SfFormulaFromEdit(formulaEmptyStorageTextEdit->text()));
    item->SetIncludeLoss(chbStorageLoss->isChecked());
    // Turns the shown unit text into the key that the item stores. An empty key is not written, so
    // the item then keeps its former unit.
    const auto key = [](QComboBox* C) { return SetConvAbbrev(C, C->currentText()); };
    if (const QString k = key(cboStorageHeightUnit); !k.isEmpty()) item->SetHeightUnitStr(k);
    if (const QString k = key(cboStorageInsulThickness); !k.isEmpty()) item->SetInsulationThichnessUnitStr(k);
    if (const QString k = key(cbConductivityUnit); !k.isEmpty()) item->SetConductivityUnitStr(k);
    item->SetThermalConductivity(float(SfNumber(heatConMaskEdit, 0)));
    item->SetStorageHeight(float(SfNumber(edHeight, 0)));
    item->SetInsulationThichness(float(SfNumber(isoThickMaskEdit, 0)));
    item->SetAmbientTemperatureWeather(SeriesComboUid(cbAmbientTemp));
    item->SetUseAmbientTemperatureWeather(cbAmbientTemp->currentIndex() > 0);
    // No minimum is given, as temperatures may be negative; text that is no number gives 0.
    item->SetAmbientTemperature(float(SfNumber(ceAmbientTempConst)));
    item->SetRestrictionTimeSeries(SeriesComboUid(cbRestrictTimeSeries));
    // Only an electric-car fleet with charging offers the restriction; any other storage
    // keeps what it has.
    if (!chargeRestrictRadioGroup->isHidden()) {
        // checkedId is -1 when no button is ticked, which is stored as crNone.
        const int id = chargeRestrictButtons->checkedId();
        item->SetChargingRestrictions(id > 0 ? TChargingRestrictions(id) : crNone);
    }
    // The radius and the conversion ids of the calculation follow the new entries.
    item->InitConversionTypes();
}

void TStStorageFuelForm::ApplyCapacityTypeLayout()
{
    // The type comes from the frame and not from the combo, so callers must have updated the frame
    // first.
    const TCapacityType t = fCapacityControls->CapacityType();
    chargeRestrictRadioGroup->setVisible(chbCharging->isChecked() && t == ctDemand);
    if (!chargeRestrictRadioGroup->isHidden()) LayoutRestrictionPanel();
    gbLossStd->setVisible(t == ctVolume);
    const bool free = t == ctSimple || t == ctVolume;
    chbCharging->setEnabled(free);
    // Types other than simple and volume need charging, so the box is locked in the ticked state.
    // If it was not ticked, this runs chbChargingChange, which shows the charging panel and
    // corrects the restriction group that was set above from the old state.
    if (!free) chbCharging->setChecked(true);
    // A minimum set here overrides the layout's own: it covers the page's rows, else they
    // were squeezed to slivers as soon as the loss rows took their room.
    paUpperBody->setMinimumHeight(std::max(175, fCapacityControls->GetActiveControlHeight() + 64));
}

void TStStorageFuelForm::LayoutRestrictionPanel()
{
    // 33 pixels per choice plus 27 for the frame and its title: three buttons give 126.
    chargeRestrictRadioGroup->setMinimumHeight(33 * int(chargeRestrictButtons->buttons().size()) + 27);
}

void TStStorageFuelForm::cbCapacityTypeChange()
{
    // The frame has to know the new type first, because both calls below ask it for the type.
    fCapacityControls->SetCapacityType(SelectedCapacityType());
    ApplyCapacityTypeLayout();
    ApplyDefaultLossFormulas();
}

void TStStorageFuelForm::chbChargingChange()
{
    const bool on = chbCharging->isChecked();
    paCharging->setVisible(on);
    const bool wasHidden = chargeRestrictRadioGroup->isHidden();
    // The same condition as in ApplyCapacityTypeLayout: the restriction is offered for ctDemand
    // with charging on. The two places must stay in step, since SetStorageData relies on the
    // group's hidden state.
    chargeRestrictRadioGroup->setVisible(on && fCapacityControls->CapacityType() == ctDemand);
    if (wasHidden && !chargeRestrictRadioGroup->isHidden()) LayoutRestrictionPanel();
}

void TStStorageFuelForm::chargeRestrictRadioGroupChange()
{
    cbRestrictTimeSeries->setEnabled(chargeRestrictButtons->checkedId() == crTimeSeries);
}

void TStStorageFuelForm::chbStorageLossChange()
{
    paLoss->setVisible(chbStorageLoss->isChecked());
    ProposeHeight();
    ApplyDefaultLossFormulas();
    UpdateRadius();
}

void TStStorageFuelForm::ApplyDefaultLossFormulas()
{
    // Without loss the formulas are left alone; they get their defaults once the box is ticked.
    if (!chbStorageLoss->isChecked()) return;
    const TCapacityType t = fCapacityControls->CapacityType();
    const auto apply = [t](QLineEdit* E, bool Full) {
        const QString text = E->text();
        // There are two sets of defaults, one for the volume type and one for the rest. Going from
        // simple to volume, a text equal to the simple default is replaced by the volume default,
        // while a formula the user wrote matches neither test and stays.
        const QString other = TStStorageFuelData::GetDefaultFormularForLoss(Full, t == ctVolume ? ctSimple : ctVolume);
        if (text.trimmed().isEmpty() || text == other) E->setText(TStStorageFuelData::GetDefaultFormularForLoss(Full, t));
    };
    apply(formulaFullStorageTextEdit, true);
    apply(formulaEmptyStorageTextEdit, false);
}

void TStStorageFuelForm::ProposeHeight()
{
    double v = 0;
    TryStrToFloat(fCapacityControls->edVolVolume->text().trimmed(), v, FormatSettings());
    // A cylinder three times as high as its radius (9.42 for 3 pi).
    const double h = std::round(3 * std::cbrt(std::max(v, 1.0) / 9.42) * 10) / 10;
    edHeight->setText(SfFixed("0.00", h));
}

void TStStorageFuelForm::UpdateRadius()
{
    // Nothing can be worked out while the page is loading, without an item, or while a unit list
    // has no selection, as it has before the first load.
    if (FGetDataInProgress || !FuelItem() || fCapacityControls->cbVolVolumeUnit->currentIndex() < 0 ||
        cboStorageHeightUnit->currentIndex() < 0)
        return;
    const QString unit = SetConvAbbrev(cboStorageHeightUnit, cboStorageHeightUnit->currentText());
    const double h = SfConvert(SfNumber(edHeight), unit, QStringLiteral("Meters"));
    // A tank without height has no radius to show (not an infinite one).
    if (!(h > 0)) {
        edRadius->clear();
        return;
    }
    // The calculation runs in metres and cubic metres; the result is then turned back into the
    // unit chosen for the height, so both edits read in the same unit.
    const double r = CylinderRadius(fCapacityControls->VolumeInCubicMetres(), h);
    edRadius->setText(SfFixed("0.00", SfConvert(r, QStringLiteral("Meters"), unit)));
}

void TStStorageFuelForm::cbAmbientTempChange()
{
    // An index of 0 is the constant and -1 an empty list; in both cases the fixed temperature is
    // asked for.
    ceAmbientTempConst->setVisible(cbAmbientTemp->currentIndex() <= 0);
}

void TStStorageFuelForm::EnergyTypeChanged(uint32_t FuelId)
{
    const TStStorageFuelData* item = FuelItem();
    // Selecting the carrier the item already has, as GetData does, ends here, so loading a storage
    // does not replace its colour with that of the fuel.
    if (!item || FuelId == item->FuelId()) return;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* fuel = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    if (!fuel) return;
    const QColor c = SfColorOf(fuel->Color());
    // The combo moves only if it lists this exact colour. The panel takes the fuel's colour in
    // either case.
    const int at = ccbColor->findData(QVariant::fromValue(c));
    if (at >= 0) ccbColor->setCurrentIndex(at);
    SetPanelColor(c);
}

}  // namespace kx
