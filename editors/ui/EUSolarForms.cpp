/*
 * Builds three editors for solar units and moves their values between the controls and the energy
 * plant being edited: a photovoltaic plant, a flat-plate collector field and, derived from that, a
 * tube collector field. GetData loads the carrier list, then the base's fields, then the editor's
 * own. CheckDataBeforeClose refuses to close while no output carrier is chosen. LocSetData takes a
 * signature of the old state, remembers the old site, writes the base's part and its own, flags a
 * recalculation if something differs, and moves the diagram component last. The two collector
 * editors share StoreCollector, and the tube editor adds an angle table in a grid.
 */
#include "editors/ui/EUSolarForms.h"

#include "document/ConversionUnits.h"
#include "document/ui/kALODataModule.h"
#include "foundation/axsDialogs.h"
#include "formula/FunctionList.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/SolarIAMChart.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// Starts at value 0. The widget takes care of the range itself, so callers pass only the bounds
// and need no check of their own when reading the value back.
QDoubleSpinBox* SfNumberEdit(QWidget* Parent, const char* Name, int Decimals, double Min, double Max)
{
    return new TSolarNumberEdit(Parent, Name, Decimals, Min, Max);
}

QLineEdit* SfTextEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

QComboBox* SfCombo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

// Signals are blocked, so filling a combo does not run the handlers meant for a user's choice; a
// caller that depends on such a handler must do its work itself, as GetData does with auAreaIn. If
// the named unit list is not found the combo stays as it is.
void SfFillUnits(QComboBox* C, const char* List, const QString& Stored)
{
    const QSignalBlocker block(C);
    if (const TUnitSelectionList* t = kAloDM().UnitItem(QLatin1String(List))) InitUnitComboBox(C, *t, Stored);
}

// Reverse of SfFillUnits: the text shown in the combo is turned back into the form that is stored.
// Both must be given the same list name. Without that list the shown text itself is returned.
QString SfStoredUnit(const QComboBox* C, const char* List)
{
    const TUnitSelectionList* t = kAloDM().UnitItem(QLatin1String(List));
    return t ? SetConvAbbrev(*t, C->currentText()) : C->currentText();
}

// The first power curve's production unit of electricity (where the capacity is given).
QString SfElProdUnit(TEnergyPlant& U)
{
    // An empty string stands for no state or no power curve. The photovoltaic GetData turns an
    // empty unit into MW before it fills its combo.
    TOperState* s = U.State0();
    return s && s->PowerCurve().Count() > 0 ? s->PowerCurve().Items(0).ColumnUnit(pvElProd) : QString();
}

// True means refused, the opposite of what CheckDataBeforeClose returns, so callers negate it. The
// message appears only on refusal.
bool SfRefuseWithoutCarrier(const QComboBox* C, const std::vector<TStringKVPair>& List)
{
    if (SelectedCarrier(C, List) != 0) return false;
    axsMessageDlg(QString::fromLatin1(NoSolarOutputText), mtInformation, {mbOK}, 0);
    return true;
}

// "<Constant>" and the project's series in series order, the series of Id selected.
void SfFillTemperatureSeries(QComboBox* C, uint32_t Id)
{
    // The collector editor hides or shows the constant fields when these combos change. Blocking
    // keeps that from running on a half-filled list; GetData calls UpdateTemperatureChoices once
    // at the end instead.
    const QSignalBlocker block(C);
    C->clear();
    // Index 0 must remain the constant and carry id 0: UpdateTemperatureChoices and StoreCollector
    // both tell constant from series by the index alone.
    C->addItem(QStringLiteral("<Constant>"), QVariant::fromValue(uint32_t(0)));
    // The id travels as the item's data, so skipping an empty slot does not shift the link between
    // a row and its series.
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (const TExtCondWeather* w = ext->GetWeather(i))
                C->addItem(ext->WeatherName(i), QVariant::fromValue(uint32_t(w->UniqueID())));
    C->setCurrentIndex(0);
    // The search begins behind the constant. An id that is not in the list leaves "<Constant>"
    // selected, and the next save then stores 0 as the series.
    if (Id != 0)
        for (int i = 1; i < C->count(); ++i)
            if (C->itemData(i).toUInt() == Id) {
                C->setCurrentIndex(i);
                break;
            }
}

// Puts the tube flag and the three angle arrays into one text, so that a before and after
// comparison finds a changed, added or removed entry. A tube field with the angles 10 and 50 gives
// for example "1|10,50|1,0.5|1,0.75".
QString SfTableSignature(TSolarUnitData& S)
{
    QStringList t{QString::number(int(S.IsTube()))};
    for (TDoubleAr* a : {&S.IncModDegrees(), &S.IncModKThetaT(), &S.IncModKThetaL()}) {
        QStringList l;
        // 17 significant digits tell any two different doubles apart, so even the smallest edit
        // changes the text.
        for (int32_t i = 0; i < a->Count(); ++i) l << QString::number((*a)[i], 'g', 17);
        t << l.join(QLatin1Char(','));
    }
    return t.join(QLatin1Char('|'));
}

// Half of 50 degrees, the angle of the second modifier field, with a tangent of about 0.4663.
// UpdateIncidence uses it as the base in both directions, so the two fields stay inverse to each
// other.
const double SfTan25 = std::tan(TSolarUnitData::rad(25));

}  // namespace

// --- photovoltaic plant -------------------------------------------------------------------------

TEUSolarVoltaicform::TEUSolarVoltaicform(QWidget* parent) : TEUSolarBaseForm(parent)
{
    setObjectName(QStringLiteral("EUSolarVoltaicform"));
    DefName = QStringLiteral("Photovoltaic");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEUSolarVoltaicform");
    laInclination->setText(QStringLiteral("Inclination of photovoltaic"));
    laOrientationOfSurface->setText(QStringLiteral("Orientation of photovoltaic"));

    // Requires that the base constructor has given gbInput a grid layout; the result of the cast
    // is used without a check. The capacity goes into row 2 of that grid.
    auto* size = qobject_cast<QGridLayout*>(gbInput->layout());
    edInstalledCapacity = SfNumberEdit(gbInput, "edInstalledCapacity", 1, 0, 10000000);
    cbPUnit = SfCombo(gbInput, "cbPUnit");
    cbPUnit->addItems({QStringLiteral("kW"), QStringLiteral("MW")});
    cbPUnit->setCurrentText(QStringLiteral("MW"));
    size->addWidget(new QLabel(QStringLiteral("Installed capacity"), gbInput), 2, 0);
    size->addWidget(edInstalledCapacity, 2, 1);
    size->addWidget(cbPUnit, 2, 2);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), tsTech);
    misc->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* m = new QGridLayout(misc);
    edNumberOfPV = SfNumberEdit(misc, "edNumberOfPV", 0, 0, 1e12);
    // The number of modules is only displayed: edInstalledCapacityExit derives it and LocSetData
    // does not store it.
    edNumberOfPV->setReadOnly(true);
    edNumberOfPV->setButtonSymbols(QAbstractSpinBox::NoButtons);
    teAggregatedLossesEx = SfTextEdit(misc, "teAggregatedLossesEx");
    m->addWidget(new QLabel(QStringLiteral("Number of PV modules"), misc), 0, 0);
    m->addWidget(edNumberOfPV, 0, 1);
    m->addWidget(new QLabel(QStringLiteral("Aggregated Losses"), misc), 1, 0);
    m->addWidget(teAggregatedLossesEx, 1, 1);
    m->addWidget(new QLabel(QStringLiteral("% from module to grid"), misc), 1, 2);
    panTopRight->addWidget(misc);

    auto* tech = new QGroupBox(QStringLiteral("PV module data"), tsTech);
    tech->setObjectName(QStringLiteral("gbTechnialCharacteristics"));
    auto* t = new QGridLayout(tech);
    tePMaxEx = SfTextEdit(tech, "tePMaxEx");
    teTempCoeffPowerEX = SfTextEdit(tech, "teTempCoeffPowerEX");
    teNOCTEx = SfTextEdit(tech, "teNOCTEx");
    t->addWidget(new QLabel(QStringLiteral("Maximum power"), tech), 0, 0);
    t->addWidget(tePMaxEx, 0, 1);
    t->addWidget(new QLabel(QStringLiteral("W"), tech), 0, 2);
    t->addWidget(new QLabel(QStringLiteral("Temperature coefficient of power"), tech), 1, 0);
    t->addWidget(teTempCoeffPowerEX, 1, 1);
    t->addWidget(new QLabel(QStringLiteral("%/°C"), tech), 1, 2);
    t->addWidget(new QLabel(QStringLiteral("NOCT"), tech), 2, 0);
    t->addWidget(teNOCTEx, 2, 1);
    t->addWidget(new QLabel(QStringLiteral("°C"), tech), 2, 2);
    panTopRight->addWidget(tech);

    auto* out = new QFormLayout();
    cbOutputEnergyType = SfCombo(tsTech, "cbOutputEnergyType");
    out->addRow(QStringLiteral("Output energy type"), cbOutputEnergyType);
    panTopRight->addLayout(out);
    panTopRight->addStretch();

    AddExpressionField(tePMaxEx, flSolar);
    AddExpressionField(teTempCoeffPowerEX, flSolar);
    AddExpressionField(teNOCTEx, flSolar);
    AddExpressionField(teAggregatedLossesEx, flPVLosses, true);

    // Two signals are needed: valueChanged follows each new number, while editingFinished also
    // comes when the number stayed the same, so that leaving the field picks up a maximum power
    // formula edited in between.
    connect(edInstalledCapacity, &QDoubleSpinBox::valueChanged, this, &TEUSolarVoltaicform::edInstalledCapacityExit);
    connect(edInstalledCapacity, &QDoubleSpinBox::editingFinished, this,
            &TEUSolarVoltaicform::edInstalledCapacityExit);
}

void TEUSolarVoltaicform::FillOutputEnergyTypes()
{
    // The combo is filled from this list and SelectedCarrier translates the selection back with
    // it, so it must not be refilled without refilling the combo too.
    FEnergyTypeList = CarrierList();
}

void TEUSolarVoltaicform::GetData()
{
    FillOutputEnergyTypes();
    TEUSolarBaseForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    TSolarUnitData& s = u->SolarUnit();
    TOperState& st = *u->State0();
    // The output's unit; a unit without one counts its capacity in the curve's production
    // unit (not in what the previous item showed).
    QString unit = SfElProdUnit(*u);
    // The unit is looked up in three steps: the output of the first energy type wins, then the
    // curve's electricity column, then MW. A curve in kW whose output is in MW is therefore shown
    // as MW.
    if (st.PowerCurve().Count() > 0 && st.PowerCurve().Items(0).energyTypes().Count() > 0)
        unit = st.PowerCurve().Items(0).energyTypes().Items(0).Output().puAsString();
    if (unit.isEmpty()) unit = QStringLiteral("MW");
    FillPowerUnitCombo(cbPUnit, unit);
    {
        // valueChanged would compute the module count with the maximum power text of the
        // previously shown unit. The count is computed by the explicit call below, once tePMaxEx
        // holds the new text.
        const QSignalBlocker block(edInstalledCapacity);
        edInstalledCapacity->setValue(s.InstalledElecCapacity());
    }
    // The maximum power and NOCT texts are shown as stored, the other two pass through
    // FormulaShown. LocSetData mirrors this with FormulaStored on the same two; change both sides
    // together.
    tePMaxEx->setText(s.PMaxEx());
    teNOCTEx->setText(s.NOCTEx());
    teTempCoeffPowerEX->setText(FormulaShown(s.TempCoeffPowerEx()));
    teAggregatedLossesEx->setText(FormulaShown(s.PowerLossesEx()));
    edInstalledCapacityExit();
    // Only the first output carrier is shown, since WriteSolarOutput leaves just one. 0 means none
    // and leads to the refusal on closing unless the user picks one.
    const uint32_t outId = st.FuelOutputIDs().Count() > 0 ? st.FuelOutputIDs().GetItem(0) : 0;
    FillCarrierCombo(cbOutputEnergyType, FEnergyTypeList, outId);
}

// Derives the number of modules as installed watts divided by the maximum power of one module.
// With a stored unit of MW, a capacity of 2 becomes 2000 kW and 2,000,000 W; at 250 W per module
// the field shows 8000.
void TEUSolarVoltaicform::edInstalledCapacityExit()
{
    TEnergyPlant* u = Unit();
    double watts = 0, pmax = 0;
    if (u) {
        watts = ConvertOrDefault(edInstalledCapacity->value(), KXConvType(SfElProdUnit(*u)), KXConvType(QStringLiteral("kW")),
                                 0) *
                1000;
        // The maximum power is a formula and may depend on time series, so one moment has to be
        // picked: the start of the calculation.
        if (TExtCondCalc* ext = GetExtCondCalc())
            pmax = ext->EvaluateFormulaWithExternalTimeSeries(tePMaxEx->text(), ext->CalcStartTime(), nullptr);
    }
    const QSignalBlocker block(edNumberOfPV);
    // Without a unit, or when the formula gives zero, infinity or NaN, the count is 0 rather than
    // the result of an invalid division.
    edNumberOfPV->setValue(pmax != 0 && std::isfinite(pmax) ? watts / pmax : 0);
}

bool TEUSolarVoltaicform::CheckDataBeforeClose()
{
    // The base's check comes first, so a failure there does not bring up the carrier message as
    // well. With no unit loaded there is nothing to write and the carrier is not asked for.
    if (!TEUSolarBaseForm::CheckDataBeforeClose()) return false;
    return !(Unit() && SfRefuseWithoutCarrier(cbOutputEnergyType, FEnergyTypeList));
}

void TEUSolarVoltaicform::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    // The module texts are written without the solar part's change flag: compare them.
    const auto moduleTexts = [u] { return u->SolarUnit().PMaxEx() + u'\n' + u->SolarUnit().TempCoeffPowerEx(); };
    // Must be taken before the base writes anything, otherwise old and new would be equal. The
    // electricity column's unit is appended so that a change from MW to kW counts as a change by
    // itself.
    const QString before = FirstStateSignature(*u) + SfElProdUnit(*u), modules = moduleTexts();
    StoreOldSiteID(*u);
    TEUSolarBaseForm::LocSetData();
    TSolarUnitData& s = u->SolarUnit();
    // The number is stored as typed, without conversion; its unit is written separately to the
    // power curve below.
    s.SetInstalledElecCapacity(edInstalledCapacity->value());
    // The form has no field for this factor, so each save sets it to the same constant. The
    // collector editors do the same.
    s.SetReflectionFactor(0.2);
    s.SetNOCTEx(teNOCTEx->text());
    s.SetTempCoeffPowerEx(FormulaStored(teTempCoeffPowerEX->text()));
    s.SetPowerLossesEx(FormulaStored(teAggregatedLossesEx->text()));
    s.SetPMaxEx(tePMaxEx->text());
    const QString unit = cbPUnit->currentText();
    // Without a chosen carrier the output stays as it was (the close is refused).
    WriteSolarOutput(*u, SelectedCarrier(cbOutputEnergyType, FEnergyTypeList), QStringLiteral("xyzSolarElecProd"),
                     unit);
    // SfElProdUnit reads this column, so it has to get the same unit as the output: the module
    // count and the next change comparison rest on it.
    u->State0()->PowerCurve().Items(0).SetColumnUnit(pvElProd, unit);
    // Three sources are combined because none covers the others: the solar part's own flag, the
    // two module texts written without it, and the state's output with its unit. The flag is only
    // ever raised here, not cleared.
    if (s.LChanged() || moduleTexts() != modules || FirstStateSignature(*u) + SfElProdUnit(*u) != before)
        u->SetCalcChanged(true);
    // Comes after all writes and pairs with StoreOldSiteID above, which had to run before the base
    // could write a new site.
    MoveDiagramComponentToNewSite(*u);
}

// --- flat-plate collector field -------------------------------------------------------------------

TEUSolarHeatCollectorform::TEUSolarHeatCollectorform(QWidget* parent) : TEUSolarBaseForm(parent)
{
    setObjectName(QStringLiteral("EUSolarHeatCollectorform"));
    DefName = QStringLiteral("Solar collector");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEUSolarHeatCollectorform");
    laInclination->setText(QStringLiteral("Inclination of solar collector"));
    laOrientationOfSurface->setText(QStringLiteral("Orientation of solar collector"));

    auto* size = qobject_cast<QGridLayout*>(gbInput->layout());
    edTotalArea = SfNumberEdit(gbInput, "edTotalArea", 0, 0, 10000000);
    cbAreaUnit = SfCombo(gbInput, "cbAreaUnit");
    laAreaInMeter = new QLabel(gbInput);
    laAreaInMeter->setObjectName(QStringLiteral("laAreaInMeter"));
    size->addWidget(new QLabel(QStringLiteral("Total area of collectors"), gbInput), 2, 0);
    size->addWidget(edTotalArea, 2, 1);
    size->addWidget(cbAreaUnit, 2, 2);
    size->addWidget(laAreaInMeter, 2, 3);

    auto* field = new QGroupBox(QStringLiteral("Collector field specifications"), tsTech);
    field->setObjectName(QStringLiteral("cxGroupBox2"));
    auto* f = new QGridLayout(field);
    cobForwardTemp = SfCombo(field, "cobForwardTemp");
    edForwardTemp = SfNumberEdit(field, "edForwardTemp", 2, -273.15, 1000);
    cboFromCollector = SfCombo(field, "cboFromCollector");
    cobReturnTemp = SfCombo(field, "cobReturnTemp");
    edReturnTemp = SfNumberEdit(field, "edReturnTemp", 2, -273.15, 1000);
    cboToCollector = SfCombo(field, "cboToCollector");
    tempSideComboBox = SfCombo(field, "tempSideComboBox");
    dropTempLabel = new QLabel(QStringLiteral("Temperature drop over heat exchanger"), field);
    dropTempLabel->setObjectName(QStringLiteral("dropTempLabel"));
    edDropTemp = SfNumberEdit(field, "edDropTemp", 2, 0, 90);
    cboTempDropOverExchanger = SfCombo(field, "cboTempDropOverExchanger");
    edPipeLoss = SfNumberEdit(field, "edPipeLoss", 0, 0, 100);
    // The row counter is raised by the last widget of each row. A widget added to a row has to go
    // before that call, or it lands one row lower.
    int row = 0;
    f->addWidget(new QLabel(QStringLiteral("From collector"), field), row, 0);
    f->addWidget(cobForwardTemp, row, 1);
    f->addWidget(edForwardTemp, row, 2);
    f->addWidget(cboFromCollector, row++, 3);
    f->addWidget(new QLabel(QStringLiteral("To collector"), field), row, 0);
    f->addWidget(cobReturnTemp, row, 1);
    f->addWidget(edReturnTemp, row, 2);
    f->addWidget(cboToCollector, row++, 3);
    f->addWidget(new QLabel(QStringLiteral("Temperatures on"), field), row, 0);
    f->addWidget(tempSideComboBox, row, 1);
    f->addWidget(new QLabel(QStringLiteral("side of heat exchanger"), field), row++, 2, 1, 2);
    f->addWidget(dropTempLabel, row, 0, 1, 2);
    f->addWidget(edDropTemp, row, 2);
    f->addWidget(cboTempDropOverExchanger, row++, 3);
    f->addWidget(new QLabel(QStringLiteral("Losses in pipes in collector field in percentage of production"), field), row,
                 0, 1, 2);
    f->addWidget(edPipeLoss, row, 2);
    f->addWidget(new QLabel(QStringLiteral("%"), field), row++, 3);
    panTopRight->addWidget(field);

    gbTechnialCharacteristics = new QGroupBox(QStringLiteral("Collector data"), tsTech);
    gbTechnialCharacteristics->setObjectName(QStringLiteral("gbTechnialCharacteristics"));
    auto* t = new QGridLayout(gbTechnialCharacteristics);
    edN0 = SfNumberEdit(gbTechnialCharacteristics, "edN0", 5, 0, 1);
    // The numbering differs between code and screen: edK0 is shown as the coefficient a1 and edK1
    // as a2.
    edK0 = SfNumberEdit(gbTechnialCharacteristics, "edK0", 5, 0, 1000);
    edK1 = SfNumberEdit(gbTechnialCharacteristics, "edK1", 5, 0, 1000);
    laK1 = new QLabel(QStringLiteral("Loss coefficient (a2)"), gbTechnialCharacteristics);
    laK1->setObjectName(QStringLiteral("laK1"));
    Label18 = new QLabel(QStringLiteral("W/(m² °C)²"), gbTechnialCharacteristics);
    Label18->setObjectName(QStringLiteral("Label18"));
    t->addWidget(new QLabel(QStringLiteral("Start efficiency (η0)"), gbTechnialCharacteristics), 0, 0);
    t->addWidget(edN0, 0, 1);
    t->addWidget(new QLabel(QStringLiteral("Loss coefficient (a1)"), gbTechnialCharacteristics), 1, 0);
    t->addWidget(edK0, 1, 1);
    // Label19, Label18, laK1 and the group box are members because the tube editor's constructor
    // hides or moves them afterwards.
    Label19 = new QLabel(QStringLiteral("W/(m² °C)"), gbTechnialCharacteristics);
    Label19->setObjectName(QStringLiteral("Label19"));
    t->addWidget(Label19, 1, 2);
    t->addWidget(laK1, 2, 0);
    t->addWidget(edK1, 2, 1);
    t->addWidget(Label18, 2, 2);
    panTopRight->addWidget(gbTechnialCharacteristics);

    gbIAM = new QGroupBox(QStringLiteral("Incidence angle modifier"), tsTech);
    gbIAM->setObjectName(QStringLiteral("gbIAM"));
    auto* iam = new QGridLayout(gbIAM);
    rbIncidenceAngleCoeff = new QRadioButton(QStringLiteral("Coefficient"), gbIAM);
    rbIncidenceAngleCoeff->setObjectName(QStringLiteral("rbIncidenceAngleCoeff"));
    rbIncidenceAngleCoeff->setChecked(true);
    // The coefficient derived from a modifier of 1 at 50 degrees is 100.
    edIncidenceCoefficient = SfNumberEdit(gbIAM, "edIncidenceCoefficient", 5, 0, 100);
    rbIncidence50 = new QRadioButton(QStringLiteral("Kθ at 50 degree"), gbIAM);
    rbIncidence50->setObjectName(QStringLiteral("rbIncidence50"));
    edIncidence50 = SfNumberEdit(gbIAM, "edIncidence50", 5, 0, 1);
    buAsGraphics = new QPushButton(QStringLiteral("As graphics"), gbIAM);
    buAsGraphics->setObjectName(QStringLiteral("buAsGraphics"));
    iam->addWidget(rbIncidenceAngleCoeff, 0, 0);
    iam->addWidget(edIncidenceCoefficient, 0, 1);
    iam->addWidget(rbIncidence50, 1, 0);
    iam->addWidget(edIncidence50, 1, 1);
    iam->addWidget(buAsGraphics, 0, 2, 2, 1);
    panTopRight->addWidget(gbIAM);

    auto* out = new QFormLayout();
    cbOutputEnergyType = SfCombo(tsTech, "cbOutputEnergyType");
    out->addRow(QStringLiteral("Output energy type"), cbOutputEnergyType);
    panTopRight->addLayout(out);
    panTopRight->addStretch();

    // One connection is enough for both buttons: they exclude each other within the group box, so
    // choosing either one toggles this one.
    connect(rbIncidenceAngleCoeff, &QRadioButton::toggled, this, &TEUSolarHeatCollectorform::UpdateIncidence);
    // editingFinished is not sent when code sets a value, so UpdateIncidence can write the
    // opposite field without calling itself again.
    for (QDoubleSpinBox* e : {edIncidence50, edIncidenceCoefficient, edForwardTemp, edReturnTemp, edDropTemp})
        connect(e, &QDoubleSpinBox::editingFinished, this, &TEUSolarHeatCollectorform::UpdateIncidence);
    connect(buAsGraphics, &QPushButton::clicked, this, &TEUSolarHeatCollectorform::buAsGraphicsClick);
    connect(cbAreaUnit, &QComboBox::currentIndexChanged, this,
            &TEUSolarHeatCollectorform::MycbAreaUnitPropertiesEditValueChanged);
    for (QComboBox* c : {cobForwardTemp, cobReturnTemp, tempSideComboBox, cbOutputEnergyType})
        connect(c, &QComboBox::currentIndexChanged, this, &TEUSolarHeatCollectorform::UpdateTemperatureChoices);
}

void TEUSolarHeatCollectorform::FillOutputEnergyTypes()
{
    FEnergyTypeList = CarrierList();
}

// Shows the area in square metres beside the entered figure, and hides the label when the entry is
// in square metres already. With 0 decimals it shows whole square metres, with any other argument
// one decimal. It relies on auAreaIn matching the combo's unit.
void TEUSolarHeatCollectorform::AreaLabel(int Decimals)
{
    laAreaInMeter->setVisible(cbAreaUnit->currentText().compare(QStringLiteral("m²"), Qt::CaseInsensitive) != 0);
    const double m2 = ConvertOrDefault(edTotalArea->value(), auAreaIn, KXConvType(QStringLiteral("SquareMeters")), 0);
    const QString format = Decimals == 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.0");
    laAreaInMeter->setText(QStringLiteral("(") + FormatFloat(format, m2) + QStringLiteral(" m²)"));
}

void TEUSolarHeatCollectorform::GetData()
{
    FillOutputEnergyTypes();
    TEUSolarBaseForm::GetData();
    TEnergyPlant* u = Unit();
    if (u) {
        TSolarUnitData& s = u->SolarUnit();
        SfFillUnits(cbAreaUnit, "cboAreaRep", s.TotalAreaUnitStr());
        SfFillUnits(cboFromCollector, "cboTemperatureRep", s.ForwardTemperatureUnitStr());
        SfFillUnits(cboToCollector, "cboTemperatureRep", s.ReturnTemperatureUnitStr());
        SfFillUnits(cboTempDropOverExchanger, "cboTemperatureRep", s.TempDropOverExchangerUnitStr());
        edTotalArea->setValue(s.TotalArea());
        // Set by hand because SfFillUnits kept the combo's signal back. AreaLabel needs both this
        // unit and the area value just loaded.
        auAreaIn = KXConvType(s.TotalAreaUnitStr());
        AreaLabel(0);
        edN0->setValue(s.N0());
        edK0->setValue(s.K0());
        edK1->setValue(s.K1());
        {
            // Checking a button would run UpdateIncidence in the middle of loading. Only the value
            // of the saved mode is loaded here; the call at the end of the method derives the
            // other one from it.
            const QSignalBlocker a(rbIncidenceAngleCoeff), b(rbIncidence50);
            if (s.IncidenceAngleModSavedAsCoeff()) {
                edIncidenceCoefficient->setValue(s.IncidenceAngleModCoef());
                rbIncidenceAngleCoeff->setChecked(true);
            } else {
                edIncidence50->setValue(s.IncidenceAngleMod50());
                rbIncidence50->setChecked(true);
            }
        }
        // The constants are loaded even when a series is selected. Their fields are then hidden
        // and reappear with the stored value when the user goes back to "<Constant>".
        edForwardTemp->setValue(s.ForwardTemperature());
        edReturnTemp->setValue(s.ReturnTemperature());
        SfFillTemperatureSeries(cobForwardTemp, s.ForwardTemperatureWeather());
        SfFillTemperatureSeries(cobReturnTemp, s.ReturnTemperatureWeather());
        {
            const QSignalBlocker block(tempSideComboBox);
            tempSideComboBox->clear();
            // The order matters: index 1 is taken as the demand side both in
            // UpdateTemperatureChoices and in StoreCollector.
            tempSideComboBox->addItems({QStringLiteral("collector"), QStringLiteral("demand")});
            tempSideComboBox->setCurrentIndex(s.TempOnDemandSide() ? 1 : 0);
        }
        edDropTemp->setValue(s.TempDropOverExchanger());
        edPipeLoss->setValue(s.PercentLossInPipes());
        const TOperState& st = *u->State0();
        FillCarrierCombo(cbOutputEnergyType, FEnergyTypeList,
                         st.FuelOutputIDs().Count() > 0 ? st.FuelOutputIDs().GetItem(0) : 0);
        UpdateTemperatureChoices();
    }
    // Also runs without a unit, so that exactly the field of the checked mode is enabled.
    UpdateIncidence();
}

void TEUSolarHeatCollectorform::MycbAreaUnitPropertiesEditValueChanged()
{
    // While nothing is selected the last known unit is kept. Choosing another unit does not
    // convert the entered figure: the same number is now read in the new unit and only the label
    // changes.
    if (cbAreaUnit->currentIndex() >= 0) auAreaIn = KXConvType(cbAreaUnit->currentData().toString());
    if (cbAreaUnit->currentText().compare(QStringLiteral("m²"), Qt::CaseInsensitive) == 0)
        laAreaInMeter->setVisible(false);
    else
        AreaLabel(1);
}

void TEUSolarHeatCollectorform::UpdateTemperatureChoices()
{
    // An empty combo has index -1 and is treated like the constant, so the number field stays
    // visible.
    edForwardTemp->setVisible(cobForwardTemp->currentIndex() <= 0);
    edReturnTemp->setVisible(cobReturnTemp->currentIndex() <= 0);
    // The temperature drop over the heat exchanger only counts when the temperatures are given on
    // the demand side; on the collector side its label, value and unit disappear.
    const bool demand = tempSideComboBox->currentIndex() == 1;
    dropTempLabel->setVisible(demand);
    edDropTemp->setVisible(demand);
    cboTempDropOverExchanger->setVisible(demand);
}

// Keeps the two ways of stating the modifier in step, with K at 50 degrees = 1 -
// tan(25°)^coefficient. The checked button decides which field is the source; the other is
// disabled and overwritten.
void TEUSolarHeatCollectorform::UpdateIncidence()
{
    const bool at50 = rbIncidence50->isChecked();
    edIncidenceCoefficient->setEnabled(!at50);
    edIncidence50->setEnabled(at50);
    if (at50) {
        const double k50 = edIncidence50->value();
        // Solves the relation for the coefficient: 0.9 gives ln(0.1) / ln(0.4663), about 3.018. At
        // exactly 1 the logarithm would be infinite, so the upper bound of the field, 100, is
        // used.
        edIncidenceCoefficient->setValue(k50 < 1 ? std::log(1 - k50) / std::log(SfTan25) : 100);
    } else {
        // A coefficient of 3 gives 1 - 0.4663³, about 0.899, and a coefficient of 0 gives 0.
        edIncidence50->setValue(1 - std::pow(SfTan25, edIncidenceCoefficient->value()));
    }
}

// Draws the curve from a temporary solar part, so entries not yet saved are shown and the unit
// stays untouched. The coefficient is enough in both modes because UpdateIncidence keeps it
// current.
void TEUSolarHeatCollectorform::buAsGraphicsClick()
{
    TSolarUnitData probe;
    probe.SetIncidenceAngleModCoef(edIncidenceCoefficient->value());
    std::vector<double> values;
    // The list starts at 1 degree, so the value for an angle stands at index angle - 1 and the 90
    // degree value is the last of 90.
    for (int deg = 1; deg <= 90; ++deg) values.push_back(probe.IncidenceCorrectionFactor(TSolarUnitData::rad(deg)));
    if (SolarGraphHooks().ShowIAMCurve) SolarGraphHooks().ShowIAMCurve(values);
}

bool TEUSolarHeatCollectorform::CheckDataBeforeClose()
{
    if (!TEUSolarBaseForm::CheckDataBeforeClose()) return false;
    return !(Unit() && SfRefuseWithoutCarrier(cbOutputEnergyType, FEnergyTypeList));
}

// The tube editor does not call this method but repeats its steps, because its table and flag have
// to be written between StoreCollector and the move to the new site.
void TEUSolarHeatCollectorform::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    const QString before = FirstStateSignature(*u);
    StoreOldSiteID(*u);
    TEUSolarBaseForm::LocSetData();
    StoreCollector(*u, before);
    MoveDiagramComponentToNewSite(*u);
}

// Writes all collector fields of the form and then decides on the recalculation. Before is the
// caller's signature from the time before the base wrote its part; one taken later would hide
// those changes.
void TEUSolarHeatCollectorform::StoreCollector(TEnergyPlant& U, const QString& Before)
{
    TSolarUnitData& s = U.SolarUnit();
    // Marks a flat-plate field. The tube editor uses this method too and sets the flag to true
    // afterwards.
    s.SetIsTube(false);
    s.SetTotalArea(edTotalArea->value());
    s.SetTotalAreaUnitStr(SfStoredUnit(cbAreaUnit, "cboAreaRep"));
    s.SetReturnTemperatureUnitStr(SfStoredUnit(cboToCollector, "cboTemperatureRep"));
    s.SetForwardTemperatureUnitStr(SfStoredUnit(cboFromCollector, "cboTemperatureRep"));
    s.SetTempDropOverExchangerUnitStr(SfStoredUnit(cboTempDropOverExchanger, "cboTemperatureRep"));
    s.SetN0(edN0->value());
    s.SetK0(edK0->value());
    s.SetK1(edK1->value());
    s.SetIncidenceAngleModSavedAsCoeff(rbIncidenceAngleCoeff->isChecked());
    // The value of the other mode stays as it was.
    if (rbIncidenceAngleCoeff->isChecked())
        s.SetIncidenceAngleModCoef(edIncidenceCoefficient->value());
    else
        s.SetIncidenceAngleMod50(edIncidence50->value());
    // A series keeps the constant stored before it.
    if (cobForwardTemp->currentIndex() > 0) {
        s.SetForwardTemperatureWeather(cobForwardTemp->currentData().toUInt());
    } else {
        // Series id 0 makes the constant valid; without resetting it a formerly chosen series
        // would stay attached.
        s.SetForwardTemperatureWeather(0);
        s.SetForwardTemperature(float(edForwardTemp->value()));
    }
    if (cobReturnTemp->currentIndex() > 0) {
        s.SetReturnTemperatureWeather(cobReturnTemp->currentData().toUInt());
    } else {
        s.SetReturnTemperatureWeather(0);
        s.SetReturnTemperature(float(edReturnTemp->value()));
    }
    const bool demand = tempSideComboBox->currentIndex() == 1;
    s.SetTempOnDemandSide(demand);
    // On the collector side the drop is stored as 0, so a value left in the hidden field does not
    // reach the unit.
    s.SetTempDropOverExchanger(demand ? float(edDropTemp->value()) : 0.0f);
    s.SetPercentLossInPipes(float(edPipeLoss->value()));
    s.SetReflectionFactor(0.2);
    // Unlike the photovoltaic output, the heat output is written in MW throughout; the form offers
    // no choice of unit for it.
    WriteSolarOutput(U, SelectedCarrier(cbOutputEnergyType, FEnergyTypeList), QStringLiteral("xyzSolarHeatProd"),
                     QStringLiteral("MW"));
    // Has to remain the last step, since it compares the state after all writes with Before.
    MarkCalcChangedIf(U, Before);
}

// --- evacuated-tube collector field ---------------------------------------------------------------

TEUSolarHeatTubeCollectorform::TEUSolarHeatTubeCollectorform(QWidget* parent) : TEUSolarHeatCollectorform(parent)
{
    setObjectName(QStringLiteral("EUSolarHeatTubeCollectorform"));
    DefName = QStringLiteral("Tube solar collector");
    DefFormClassName = QStringLiteral("TEUSolarHeatTubeCollectorform");
    // The inherited group is hidden, not deleted: the collector's GetData, UpdateIncidence and
    // StoreCollector go on using its fields.
    gbIAM->hide();
    laK1->hide();
    Label18->hide();
    // Both loss coefficients on one line: (a1), (a2) and their unit.
    if (auto* t = qobject_cast<QGridLayout*>(gbTechnialCharacteristics->layout())) {
        t->removeWidget(Label19);
        t->removeWidget(edK1);
        t->addWidget(new QLabel(QStringLiteral("(a2)"), gbTechnialCharacteristics), 1, 2);
        t->addWidget(edK1, 1, 3);
        t->addWidget(Label19, 1, 4);
    }

    cxGroupBox1 = new QGroupBox(QStringLiteral("Incidence angle modifier"), tsTech);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* g = new QVBoxLayout(cxGroupBox1);
    // Each entry is a column with an angle and its two modifiers; column 0 holds the row names.
    // Entry n of the stored arrays is therefore column n + 1 of the grid, counting entries from 0.
    gridIAM = new QTableWidget(3, 1, cxGroupBox1);
    gridIAM->setObjectName(QStringLiteral("gridIAM"));
    gridIAM->horizontalHeader()->hide();
    gridIAM->verticalHeader()->hide();
    gridIAM->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    gridIAM->setColumnWidth(0, 60);
    gridIAM->horizontalHeader()->setMinimumSectionSize(34);
    const char* names[] = {"Degree", "Kθ(θT)", "Kθ(θL)"};
    for (int r = 0; r < 3; ++r) {
        auto* it = new QTableWidgetItem(QString::fromUtf8(names[r]));
        // Enabled but not editable, so the row names cannot be overwritten.
        it->setFlags(Qt::ItemIsEnabled);
        gridIAM->setItem(r, 0, it);
    }
    gridIAM->setFixedHeight(3 * gridIAM->rowHeight(0) + 2 * gridIAM->frameWidth() + 20);
    g->addWidget(gridIAM);
    auto* buttons = new QHBoxLayout();
    btAddIAMDegree = new QPushButton(QStringLiteral("Add"), cxGroupBox1);
    btAddIAMDegree->setObjectName(QStringLiteral("btAddIAMDegree"));
    btRemoveIAMDegree = new QPushButton(QStringLiteral("Remove"), cxGroupBox1);
    btRemoveIAMDegree->setObjectName(QStringLiteral("btRemoveIAMDegree"));
    btIAMTableAsGraphics = new QPushButton(QStringLiteral("As graphics"), cxGroupBox1);
    btIAMTableAsGraphics->setObjectName(QStringLiteral("btIAMTableAsGraphics"));
    buttons->addWidget(btAddIAMDegree);
    buttons->addWidget(btRemoveIAMDegree);
    buttons->addWidget(btIAMTableAsGraphics);
    buttons->addStretch();
    g->addLayout(buttons);
    // Inserted at the position of the hidden group, which places it above the output energy type.
    // Appending it would put it below the stretch at the bottom.
    panTopRight->insertWidget(panTopRight->indexOf(gbIAM), cxGroupBox1);

    connect(gridIAM, &QTableWidget::currentCellChanged, this,
            [this](int, int Column) { lastFocusedIAMDegreeNdx = Column; });
    // The lambda is needed: clicked carries the button's checked state, and a direct connection
    // would pass that false as UserLimit and switch the limit off.
    connect(btAddIAMDegree, &QPushButton::clicked, this, [this] { btAddIAMDegreeClick(true); });
    connect(btRemoveIAMDegree, &QPushButton::clicked, this, &TEUSolarHeatTubeCollectorform::btRemoveIAMDegreeClick);
    connect(btIAMTableAsGraphics, &QPushButton::clicked, this,
            &TEUSolarHeatTubeCollectorform::btIAMTableAsGraphicsClick);
}

// Inserts a column of zeros in front of the focused one, or as the first entry if none has the
// focus. With column 3 focused the new one becomes 3 and the old one 4. UserLimit applies the
// maximum of 10 entries.
void TEUSolarHeatTubeCollectorform::btAddIAMDegreeClick(bool UserLimit)
{
    // 11 columns are the name column and 10 entries.
    if (UserLimit && gridIAM->columnCount() >= 11) {
        axsMessageDlg(QStringLiteral("Collumn not inserted. There is a maximum of 10 columns"), mtInformation, {mbOK},
                      0);
        return;
    }
    const int focused = FocusedColumn();
    const int at = focused >= 1 && focused < gridIAM->columnCount() ? focused : 1;
    gridIAM->insertColumn(at);
    gridIAM->setColumnWidth(at, 34);
    for (int r = 0; r < 3; ++r) {
        auto* it = new QTableWidgetItem();
        // Stored as a number, not as text, so the cell gets a numeric editor and StoreIAMTable
        // reads it back as a double.
        it->setData(Qt::EditRole, 0.0);
        gridIAM->setItem(r, at, it);
    }
}

void TEUSolarHeatTubeCollectorform::btRemoveIAMDegreeClick()
{
    const int at = FocusedColumn();
    // Nothing happens without a focused entry, and the name column 0 cannot be removed.
    if (at < 1 || at >= gridIAM->columnCount()) return;
    // Two columns are the names and a single entry, which has to stay.
    if (gridIAM->columnCount() < 3) {
        axsMessageDlg(QStringLiteral("Not possible to have 0 entries"), mtInformation, {mbOK}, 0);
        return;
    }
    gridIAM->removeColumn(at);
    // Qt moves the current cell to a neighbour when its column is removed. Clearing it keeps a
    // second press of Remove from deleting a column the user did not click.
    ClearFocusedColumn();
}

// Returns the grid column that Add and Remove act on, or -1 for none. Once cleared, -1 stays until
// the grid reports a new current cell, whatever column the grid itself would name.
int TEUSolarHeatTubeCollectorform::FocusedColumn()
{
    // An inserted column moves the current cell without a signal: follow it.
    if (lastFocusedIAMDegreeNdx >= 0) lastFocusedIAMDegreeNdx = gridIAM->currentColumn();
    return lastFocusedIAMDegreeNdx;
}

void TEUSolarHeatTubeCollectorform::ClearFocusedColumn()
{
    // No current cell either, so that the next click on any column is seen.
    const QSignalBlocker block(gridIAM);
    gridIAM->setCurrentCell(-1, -1);
    lastFocusedIAMDegreeNdx = -1;
}

// Copies the grid into the three arrays of the given solar part and gives all of them the same
// length. It serves the saved unit as well as the temporary one for the graph; a missing cell
// counts as 0.
void TEUSolarHeatTubeCollectorform::StoreIAMTable(TSolarUnitData& Solar) const
{
    const int n = gridIAM->columnCount() - 1;
    TDoubleAr* rows[] = {&Solar.IncModDegrees(), &Solar.IncModKThetaT(), &Solar.IncModKThetaL()};
    for (int r = 0; r < 3; ++r) {
        rows[r]->SetCount(n);
        for (int c = 1; c <= n; ++c) {
            const QTableWidgetItem* it = gridIAM->item(r, c);
            rows[r]->SetItem(c - 1, it ? it->data(Qt::EditRole).toDouble() : 0.0);
        }
    }
}

void TEUSolarHeatTubeCollectorform::btIAMTableAsGraphicsClick()
{
    // Like the collector's curve, this shows the table as it stands in the grid, including changes
    // not yet saved.
    TSolarUnitData probe;
    StoreIAMTable(probe);
    if (SolarGraphHooks().ShowIAMTable) SolarGraphHooks().ShowIAMTable(probe);
}

void TEUSolarHeatTubeCollectorform::GetData()
{
    TEUSolarHeatCollectorform::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    TSolarUnitData& s = u->SolarUnit();
    const QSignalBlocker block(gridIAM);
    // Cutting the grid back to one column drops the entries of the previous unit but keeps the row
    // names, which are created only in the constructor.
    gridIAM->setColumnCount(1);
    gridIAM->setRowCount(3);
    lastFocusedIAMDegreeNdx = -1;
    // The number of angles sets the number of columns. A modifier array that is shorter is filled
    // up with zeros below, and the next save makes all three equally long.
    const int n = s.IncModDegrees().Count();
    gridIAM->setColumnCount(n + 1);
    TDoubleAr* rows[] = {&s.IncModDegrees(), &s.IncModKThetaT(), &s.IncModKThetaL()};
    for (int c = 1; c <= n; ++c) {
        gridIAM->setColumnWidth(c, 34);
        for (int r = 0; r < 3; ++r) {
            auto* it = new QTableWidgetItem();
            it->setData(Qt::EditRole, c - 1 < rows[r]->Count() ? (*rows[r])[c - 1] : 0.0);
            gridIAM->setItem(r, c, it);
        }
    }
    ClearFocusedColumn();
}

void TEUSolarHeatTubeCollectorform::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    const QString before = FirstStateSignature(*u);
    // Taken apart from the state signature because StoreCollector makes its comparison before the
    // table is written and so cannot see a changed angle.
    const QString table = SfTableSignature(u->SolarUnit());
    StoreOldSiteID(*u);
    // Goes past the collector's LocSetData straight to the base, so that the component is moved
    // only once, after the table is stored.
    TEUSolarBaseForm::LocSetData();
    StoreCollector(*u, before);
    StoreIAMTable(u->SolarUnit());
    // Must follow StoreCollector, which has just set the flag to false, and precede the
    // comparison: the signature begins with the flag, so an unchanged tube field would otherwise
    // look changed.
    u->SolarUnit().SetIsTube(true);
    // The angle table is the tube field's modifier: a change of it changes the yield.
    if (SfTableSignature(u->SolarUnit()) != table) u->SetCalcChanged(true);
    MoveDiagramComponentToNewSite(*u);
}

}  // namespace kx
