/*
 * Edits the rejection data of an energy plant: the rejected resource, its capacity and the
 * electricity the rejection consumes, either as a percentage or as a fixed power. The constructor
 * builds the page and wires the signals, GetData fills the controls from the unit, and SetData
 * writes them back through LocSetData. One number field serves both ways of stating the
 * consumption, so the radio buttons decide which quantity it means on load and on store. Both
 * directions do nothing with the rejection data when no unit is bound.
 */
#include "editors/ui/EUBlowOff.h"

#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

QComboBox* BoCombo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

// Shows Text in a unit combo; the first entry when the list lacks it.
void BoShowUnit(QComboBox* Combo, const QString& Text)
{
    // MatchFixedString ignores case, so "mw" finds "MW". An empty combo gets -1, which means no
    // selection.
    const int at = Combo->findText(Text, Qt::MatchFixedString);
    Combo->setCurrentIndex(at >= 0 ? at : (Combo->count() > 0 ? 0 : -1));
}

}  // namespace

TEUBlowOff::TEUBlowOff(QWidget* parent) : TEnergyUnits(parent)
{
    setObjectName(QStringLiteral("EUBlowOff"));
    DefName = QStringLiteral("Heat rejection");
    DefNew = QStringLiteral("New");
    DefSubType = 2;
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUBlowOff");

    auto* g = new QGridLayout(tsTech);
    int row = 0;
    cboEnergyTypes = BoCombo(tsTech, "cboEnergyTypes");
    g->addWidget(new QLabel(QStringLiteral("Resource:"), tsTech), row, 0);
    g->addWidget(cboEnergyTypes, row++, 1, 1, 2);
    laCapacity = new QLabel(QStringLiteral("Heat rejection capacity"), tsTech);
    laCapacity->setObjectName(QStringLiteral("laCapacity"));
    vBlowOffCap = new QDoubleSpinBox(tsTech);
    vBlowOffCap->setObjectName(QStringLiteral("vBlowOffCap"));
    // The spin box rounds to its decimals: 12.347 is shown, and read back, as 12.35.
    vBlowOffCap->setDecimals(2);
    // Without an explicit range Qt would clamp entries at 99.99. The float maximum is the limit
    // because the store narrows the capacity to float.
    vBlowOffCap->setRange(0, std::numeric_limits<float>::max());
    vBlowOffCap->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cboPowerUnit = BoCombo(tsTech, "cboPowerUnit");
    g->addWidget(laCapacity, row, 0);
    g->addWidget(vBlowOffCap, row, 1);
    g->addWidget(cboPowerUnit, row++, 2);

    gbElectricConsumption = new QGroupBox(QStringLiteral("Electricity consumption"), tsTech);
    gbElectricConsumption->setObjectName(QStringLiteral("gbElectricConsumption"));
    auto* eg = new QGridLayout(gbElectricConsumption);
    rgElecConsumption = new QGroupBox(gbElectricConsumption);
    rgElecConsumption->setObjectName(QStringLiteral("rgElecConsumption"));
    auto* rl = new QVBoxLayout(rgElecConsumption);
    rbElecPct = new QRadioButton(QStringLiteral("In percentage of heat rejection"), rgElecConsumption);
    rbElecPct->setObjectName(QStringLiteral("rbElecPct"));
    rbElecFixed = new QRadioButton(QStringLiteral("Fixed value"), rgElecConsumption);
    rbElecFixed->setObjectName(QStringLiteral("rbElecFixed"));
    rl->addWidget(rbElecPct);
    rl->addWidget(rbElecFixed);
    // Checked before the toggled signals are connected below, so the handler does not run during
    // construction; GetData calls it once the values are in.
    rbElecPct->setChecked(true);
    vOwnElecDemand = new QDoubleSpinBox(gbElectricConsumption);
    vOwnElecDemand->setObjectName(QStringLiteral("vOwnElecDemand"));
    vOwnElecDemand->setDecimals(2);
    vOwnElecDemand->setRange(0, std::numeric_limits<float>::max());
    vOwnElecDemand->setButtonSymbols(QAbstractSpinBox::NoButtons);
    laPct = new QLabel(QStringLiteral("%"), gbElectricConsumption);
    laPct->setObjectName(QStringLiteral("laPct"));
    cboElecConsumption = BoCombo(gbElectricConsumption, "cboElecConsumption");
    cboElectricityType = BoCombo(gbElectricConsumption, "cboElectricityType");
    cboElectricityType->setPlaceholderText(QStringLiteral("None selected"));
    eg->addWidget(rgElecConsumption, 0, 0, 2, 1);
    eg->addWidget(vOwnElecDemand, 0, 1);
    eg->addWidget(laPct, 0, 2);
    eg->addWidget(cboElecConsumption, 0, 3);
    eg->addWidget(new QLabel(QStringLiteral("Electricity type"), gbElectricConsumption), 1, 1);
    eg->addWidget(cboElectricityType, 1, 2, 1, 2);
    g->addWidget(gbElectricConsumption, row++, 0, 1, 3);
    g->setRowStretch(row, 1);
    g->setColumnStretch(3, 1);

    // Two selection modules keep the rejected resource and the electricity type apart, each tied
    // to its own type combo and power unit combo. Only the resource has a change callback, since
    // only its name appears in the labels.
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    FEnergyTypeDM->RegisterEnergyTypeCombo(cboEnergyTypes);
    FEnergyTypeDM->LinkPowerCombo(cboPowerUnit);
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t) { UpdateFormLabels(); };
    FElectricityTypeDM = new TEnergyTypeSelectionModule(this);
    FElectricityTypeDM->RegisterEnergyTypeCombo(cboElectricityType);
    FElectricityTypeDM->LinkPowerCombo(cboElecConsumption);
    // A switch toggles both buttons and so runs the handler twice; that does no harm, because it
    // only derives visibility from the current state.
    for (QRadioButton* b : {rbElecPct, rbElecFixed}) connect(b, &QRadioButton::toggled, this, [this] { rgElecConsumptionClick(); });
}

TEUBlowOff::~TEUBlowOff() = default;

int TEUBlowOff::ElecConsumptionIndex() const { return rbElecFixed->isChecked() ? 1 : 0; }

// Any index other than 1 selects the percentage.
void TEUBlowOff::SetElecConsumptionIndex(int Index) { (Index == 1 ? rbElecFixed : rbElecPct)->setChecked(true); }

void TEUBlowOff::GetData()
{
    TEnergyUnits::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    const TRejectionData& r = u->RejectionData();
    // The fuel lists are refreshed before the stored ids are selected in them, and the units are
    // shown last because their combos are linked to the type selection.
    FEnergyTypeDM->RefreshFuels();
    FEnergyTypeDM->SelectEnergyType(r.FuelID());
    FElectricityTypeDM->RefreshFuels();
    FElectricityTypeDM->SelectEnergyType(r.ElecInputID());
    BoShowUnit(cboPowerUnit, r.RejectionPowerUnitStr());
    BoShowUnit(cboElecConsumption, r.ElecConsPowerUnitStr());
    vBlowOffCap->setValue(r.BlowOffCapacity());
    // Only the quantity that belongs to the stored state is loaded; the other one is not shown
    // anywhere.
    if (r.ElecStateType() == estFixed) {
        SetElecConsumptionIndex(1);
        vOwnElecDemand->setValue(r.ElecConsumption());
    } else {
        SetElecConsumptionIndex(0);
        vOwnElecDemand->setValue(r.ElecConsumptionPct());
    }
    // Needed even after setting the index: if that button was already checked, no toggled signal
    // is sent and the visibility would not be updated.
    rgElecConsumptionClick();
    UpdateFormLabels();
}

void TEUBlowOff::SetData()
{
    // Calls the site form's version directly, not that of TEnergyUnits; the unit fields of that
    // class are stored by LocSetData. When _Exit is set after this call, nothing of the unit is
    // written.
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

void TEUBlowOff::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    // Has to come before the base class stores its fields, so that the site noted is the one from
    // before this store; the diagram component is moved at the very end.
    StoreOldSiteID(*u);
    TEnergyUnits::LocSetData();
    TRejectionData& r = u->RejectionData();
    // Cleared here so that the test after the setters sees only changes made by this store.
    r.SetLchanged(false);
    r.SetRejectionPowerUnitStr(cboPowerUnit->currentText());
    r.SetBlowOffCapacity(float(vBlowOffCap->value()));
    r.SetFuelID(FEnergyTypeDM->SelectedFuelId());
    r.SetElecInputID(FElectricityTypeDM->SelectedFuelId());
    // The quantity not in use is zeroed. An entry of 2.5 is stored as percentage 2.5 and
    // consumption 0, or with the fixed value as consumption 2.5 in the chosen unit and percentage
    // 0.
    if (ElecConsumptionIndex() == 0) {
        r.SetElecStateType(estPct);
        r.SetElecConsPowerUnitStr(QStringLiteral("MW"));
        r.SetElecConsumption(0);
        r.SetElecConsumptionPct(vOwnElecDemand->value());
    } else {
        r.SetElecStateType(estFixed);
        r.SetElecConsPowerUnitStr(cboElecConsumption->currentText());
        r.SetElecConsumption(vOwnElecDemand->value());
        r.SetElecConsumptionPct(0);
    }
    // Only ever raises the plant's flag; an unchanged store leaves an earlier mark standing.
    if (r.Lchanged()) u->SetCalcChanged(true);
    MoveDiagramComponentToNewSite(*u);
}

// The number itself is left alone: 5 % becomes 5 in the selected power unit after a switch.
void TEUBlowOff::rgElecConsumptionClick()
{
    const bool pct = ElecConsumptionIndex() == 0;
    laPct->setVisible(pct);
    cboElecConsumption->setVisible(!pct);
}

void TEUBlowOff::UpdateFormLabels()
{
    if (!Unit()) return;
    // The combo position is used as the index into the fuel list, so both must keep the same
    // order. With no selection the index is -1 and the name stays empty.
    const int at = cboEnergyTypes->currentIndex();
    QString name;
    if (TFuelDataCalc* fuels = GetFuelDataCalc())
        if (at >= 0 && at < fuels->FuelCount())
            if (const TFuels* f = fuels->GetData(at)) name = f->GetDataName();
    laCapacity->setText(QStringLiteral("%1 rejection capacity").arg(name));
    rbElecPct->setText(QStringLiteral("In percentage of %1 rejection").arg(name));
}

}  // namespace kx
