/*
 * Edits the heat pump part of a unit and previews its design efficiency. GetData loads the
 * controls and makes a working copy with unique id 1; LocLocSetData writes the controls into
 * whichever plant it is given, rebuilding its power-curve rows as formula cells.
 * UpdateHeatPumpEfficiency applies it to the copy after an edit, compiles the temperature formulas
 * and shows the efficiency, while LocSetData applies it to the unit itself. Both carrier combos
 * hold positions in FEnergyTypeList, so list and combos have to be renewed together.
 * GetdataInProgress holds the preview back during loading.
 */
#include "editors/ui/EUHeatPumpfrm.h"

#include "document/ui/kALODataModule.h"
#include "foundation/axsDialogs.h"
#include "formula/FunctionList.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/UnitFormulaRefresh.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

// Keyboard tracking is off, so valueChanged comes once the entry is finished: typing 350 triggers
// one recalculation, not one each for 3, 35 and 350. The default range starts at 0; fields that
// take negative values pass their own minimum.
QDoubleSpinBox* NumberEdit(QWidget* Parent, const char* Name, int Decimals, double Min = 0,
                           double Max = std::numeric_limits<double>::max())
{
    auto* e = new QDoubleSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setDecimals(Decimals);
    e->setRange(Min, Max);
    e->setGroupSeparatorShown(true);
    e->setKeyboardTracking(false);
    return e;
}

// The unit text the first power-curve row holds for a carrier's input or output cell;
// the carrier's own power unit when the row has none.
QString CurveUnitText(TEnergyPlant& U, const QString& Carrier, bool Input)
{
    TOperState* s = U.State0();
    if (s && s->PowerCurve().Count() > 0)
        if (TenergyType* t = s->PowerCurve().Items(0).energyTypes().getItemByTypeName(Carrier)) {
            // An existing cell with an empty unit does not count and falls through to the
            // carrier's own unit.
            const TPowerCurveElement& e = Input ? t->Input() : t->Output();
            if (!e.puAsString().isEmpty()) return e.puAsString();
        }
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // The row is searched by carrier name but the fuel data by id, hence the conversion. An
    // unknown carrier or absent fuel data gives an empty text.
    TFuels* f = fuels ? fuels->GetDataUID(fuels->DataNameToUid(Carrier)) : nullptr;
    return f ? f->puFuelEnergyStr() : QString();
}

// Turns a cell into a formula cell: the fixed value is zeroed and the formula switched on. The
// change flag is cleared last, after the setters, since the rows are rebuilt on each store and
// changes are found by comparing signatures instead.
TPowerCurveElement& FormulaCell(TPowerCurveElement& E, const QString& Formula, const QString& Unit)
{
    E.SetValue(0);
    E.SetValueEx(Formula);
    E.SetUseEX(true);
    E.SetpuAsString(Unit);
    E.SetLChanged(false);
    return E;
}

}  // namespace

TEUHeatPumpForm::TEUHeatPumpForm(QWidget* parent) : TProdUnitGenForm(parent), FMyLocData(std::make_unique<TEnergyPlant>())
{
    setObjectName(QStringLiteral("EUHeatPumpForm"));
    DefName = QStringLiteral("Heat pump");
    DefNew = QStringLiteral("New");
    DefSubType = 0;
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUHeatPumpForm");
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = true;
    ShowFunctionListEnabled = true;

    auto* tech = new QGridLayout(tsTech);
    gbHeatPumpSpecification = new QGroupBox(QStringLiteral("Heat pump data"), tsTech);
    gbHeatPumpSpecification->setObjectName(QStringLiteral("gbHeatPumpSpecification"));
    auto* spec = new QGridLayout(gbHeatPumpSpecification);
    // Collects each temperature label it creates, so UpdateTemperatureUnitLabels can change all of
    // them together. The T is a placeholder until a unit is loaded.
    auto tempLabel = [this](QWidget* P) {
        auto* l = new QLabel(QStringLiteral("T"), P);
        TempSymbolLabels.push_back(l);
        return l;
    };
    int row = 0;
    edElectricalCapacity = NumberEdit(gbHeatPumpSpecification, "edElectricalCapacity", 2);
    vPowerUnitElec = new QComboBox(gbHeatPumpSpecification);
    vPowerUnitElec->setObjectName(QStringLiteral("vPowerUnitElec"));
    cbElectricityInput = new QComboBox(gbHeatPumpSpecification);
    cbElectricityInput->setObjectName(QStringLiteral("cbElectricityInput"));
    // Filled when a unit is loaded, after the first showing: as wide as its carriers.
    cbElectricityInput->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    spec->addWidget(new QLabel(QStringLiteral("Electrical Capacity"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edElectricalCapacity, row, 1);
    spec->addWidget(vPowerUnitElec, row, 2);
    spec->addWidget(cbElectricityInput, row++, 3);
    edMinElecCapacity = NumberEdit(gbHeatPumpSpecification, "edMinElecCapacity", 2);
    laMinElecUnit = new QLabel(gbHeatPumpSpecification);
    laMinElecUnit->setObjectName(QStringLiteral("laMinElecUnit"));
    spec->addWidget(new QLabel(QStringLiteral("Min. electrical load"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edMinElecCapacity, row, 1);
    spec->addWidget(laMinElecUnit, row++, 2);
    edHeatPumpCOP = NumberEdit(gbHeatPumpSpecification, "edHeatPumpCOP", 2);
    spec->addWidget(new QLabel(QStringLiteral("Heat pump COP"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edHeatPumpCOP, row++, 1);
    spec->addWidget(new QLabel(QStringLiteral("COP based on the following temperature conditions:"),
                               gbHeatPumpSpecification),
                    row++, 0, 1, 4);
    // Temperatures need a minimum below the default 0; otherwise an entry of -5 would be raised to
    // 0.
    const double lowest = -273.15;
    edHeatedFrom = NumberEdit(gbHeatPumpSpecification, "edHeatedFrom", 1, lowest);
    edHeatedTo = NumberEdit(gbHeatPumpSpecification, "edHeatedTo", 1, lowest);
    edCooledFrom = NumberEdit(gbHeatPumpSpecification, "edCooledFrom", 1, lowest);
    edCooledDownTo = NumberEdit(gbHeatPumpSpecification, "edCooledDownTo", 1, lowest);
    cboTemperatureUnit = new QComboBox(gbHeatPumpSpecification);
    cboTemperatureUnit->setObjectName(QStringLiteral("cboTemperatureUnit"));
    spec->addWidget(new QLabel(QStringLiteral("Heated from"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edHeatedFrom, row, 1);
    spec->addWidget(tempLabel(gbHeatPumpSpecification), row, 2);
    spec->addWidget(cboTemperatureUnit, row++, 3);
    spec->addWidget(new QLabel(QStringLiteral("Heated to"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edHeatedTo, row, 1);
    spec->addWidget(tempLabel(gbHeatPumpSpecification), row++, 2);
    spec->addWidget(new QLabel(QStringLiteral("Heat Source"), gbHeatPumpSpecification), row++, 0);
    spec->addWidget(new QLabel(QStringLiteral("Cooled from"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edCooledFrom, row, 1);
    spec->addWidget(tempLabel(gbHeatPumpSpecification), row++, 2);
    spec->addWidget(new QLabel(QStringLiteral("Cooled down to"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edCooledDownTo, row, 1);
    spec->addWidget(tempLabel(gbHeatPumpSpecification), row++, 2);
    edMaxHeatCapacity = NumberEdit(gbHeatPumpSpecification, "edMaxHeatCapacity", 2);
    vPowerUnitHeat = new QComboBox(gbHeatPumpSpecification);
    vPowerUnitHeat->setObjectName(QStringLiteral("vPowerUnitHeat"));
    spec->addWidget(new QLabel(QStringLiteral("Heat output restricted to"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edMaxHeatCapacity, row, 1);
    spec->addWidget(vPowerUnitHeat, row++, 2);
    // An output field: it is disabled and filled by UpdateHeatPumpEfficiency. Its range is open
    // downwards so that a negative result is shown as it is and not as 0.
    edHPEfficiency = NumberEdit(gbHeatPumpSpecification, "edHPEfficiency", 1, -std::numeric_limits<double>::max());
    edHPEfficiency->setSuffix(QStringLiteral(" %"));
    edHPEfficiency->setEnabled(false);
    edHPEfficiency->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spec->addWidget(new QLabel(QStringLiteral("Heat pump efficiency"), gbHeatPumpSpecification), row, 0);
    spec->addWidget(edHPEfficiency, row++, 1);
    tech->addWidget(gbHeatPumpSpecification, 0, 0);

    auto* right = new QVBoxLayout();
    gbActualTemperatures = new QGroupBox(QStringLiteral("Actual temperatures"), tsTech);
    gbActualTemperatures->setObjectName(QStringLiteral("gbActualTemperatures"));
    auto* act = new QGridLayout(gbActualTemperatures);
    // The tag marks the field as a formula field, and the event filter lets the form remember
    // which of the four had the focus last.
    auto formula = [this](const char* Name) {
        auto* e = new QLineEdit(gbActualTemperatures);
        e->setObjectName(QLatin1String(Name));
        e->setProperty("tag", FormulaFieldTag);
        e->installEventFilter(this);
        return e;
    };
    HeatedFromTextEdit = formula("HeatedFromTextEdit");
    HeatedToTextEdit = formula("HeatedToTextEdit");
    CooledFromTextEdit = formula("CooledFromTextEdit");
    CooledDowntoTextEdit = formula("CooledDowntoTextEdit");
    act->addWidget(new QLabel(QStringLiteral("Delivered hot water from heat pump"), gbActualTemperatures), 0, 0, 1, 3);
    act->addWidget(new QLabel(QStringLiteral("Heated from"), gbActualTemperatures), 1, 0);
    act->addWidget(HeatedFromTextEdit, 1, 1);
    act->addWidget(tempLabel(gbActualTemperatures), 1, 2);
    act->addWidget(new QLabel(QStringLiteral("Heated to"), gbActualTemperatures), 2, 0);
    act->addWidget(HeatedToTextEdit, 2, 1);
    act->addWidget(tempLabel(gbActualTemperatures), 2, 2);
    act->addWidget(new QLabel(QStringLiteral("Heat Source"), gbActualTemperatures), 3, 0, 1, 3);
    act->addWidget(new QLabel(QStringLiteral("Cooled from"), gbActualTemperatures), 4, 0);
    act->addWidget(CooledFromTextEdit, 4, 1);
    act->addWidget(tempLabel(gbActualTemperatures), 4, 2);
    act->addWidget(new QLabel(QStringLiteral("Cooled down to"), gbActualTemperatures), 5, 0);
    act->addWidget(CooledDowntoTextEdit, 5, 1);
    act->addWidget(tempLabel(gbActualTemperatures), 5, 2);
    edCutOffWhenCooled = NumberEdit(gbActualTemperatures, "edCutOffWhenCooled", 1, lowest);
    act->addWidget(new QLabel(QStringLiteral("Cut off when Cooled from is below"), gbActualTemperatures), 6, 0);
    act->addWidget(edCutOffWhenCooled, 6, 1);
    act->addWidget(tempLabel(gbActualTemperatures), 6, 2);
    right->addWidget(gbActualTemperatures);
    auto* out = new QFormLayout();
    cbOutputEnergyType = new QComboBox(tsTech);
    cbOutputEnergyType->setObjectName(QStringLiteral("cbOutputEnergyType"));
    out->addRow(QStringLiteral("Output energy type"), cbOutputEnergyType);
    right->addLayout(out);
    capAsGraphicsButton = new QPushButton(QStringLiteral("Graph"), tsTech);
    capAsGraphicsButton->setObjectName(QStringLiteral("capAsGraphicsButton"));
    right->addWidget(capAsGraphicsButton);
    right->addStretch();
    tech->addLayout(right, 0, 1);
    tech->setRowStretch(1, 1);

    // Registers the four fields with FlHeatPump, the same function list that ShowFunctionList and
    // CheckFormula pass on.
    AddFunctionEdits({TFunctionEdit::Create(FlHeatPump, HeatedFromTextEdit),
                      TFunctionEdit::Create(FlHeatPump, HeatedToTextEdit),
                      TFunctionEdit::Create(FlHeatPump, CooledFromTextEdit),
                      TFunctionEdit::Create(FlHeatPump, CooledDowntoTextEdit)});

    // These numbers refresh the preview. Electrical capacity, minimum load and the cut-off
    // temperature are not among them; they reach the working copy with the next LocLocSetData.
    for (QDoubleSpinBox* e : {edHeatPumpCOP, edHeatedFrom, edHeatedTo, edCooledFrom, edCooledDownTo, edMaxHeatCapacity})
        connect(e, &QDoubleSpinBox::valueChanged, this, &TEUHeatPumpForm::UpdateHeatPumpEfficiency);
    // The preview waits for formulas that compile; a corrected formula shows it at once.
    for (QLineEdit* e : {HeatedFromTextEdit, HeatedToTextEdit, CooledFromTextEdit, CooledDowntoTextEdit})
        connect(e, &QLineEdit::editingFinished, this, &TEUHeatPumpForm::UpdateHeatPumpEfficiency);
    // Bound to the end of editing, so the warning does not appear while a number is still being
    // typed.
    connect(edElectricalCapacity, &QDoubleSpinBox::editingFinished, this,
            &TEUHeatPumpForm::edElectricalCapacityValidate);
    connect(edMinElecCapacity, &QDoubleSpinBox::editingFinished, this, &TEUHeatPumpForm::edMinElecCapacityValidate);
    connect(cboTemperatureUnit, &QComboBox::currentIndexChanged, this, [this] {
        UpdateTemperatureUnitLabels();
        UpdateHeatPumpEfficiency();
    });
    connect(vPowerUnitElec, &QComboBox::currentIndexChanged, this, [this] {
        UpdateHeatPumpEfficiency();
        laMinElecUnit->setText(vPowerUnitElec->currentText());
    });
    connect(vPowerUnitHeat, &QComboBox::currentIndexChanged, this, &TEUHeatPumpForm::UpdateHeatPumpEfficiency);
    connect(vOperationDep, &QCheckBox::toggled, this, [this](bool On) { PCDepGroupBox->setVisible(On); });
    // This button stores into the unit and graphs that, whereas ShowAsGraphics uses the working
    // copy and leaves the unit alone.
    connect(capAsGraphicsButton, &QPushButton::clicked, this, [this] {
        LocSetData();
        ShowGraph(Unit(), ctLines);
    });
}

TEUHeatPumpForm::~TEUHeatPumpForm() = default;

// Accepts null and answers false, which eventFilter relies on when the watched object is no line
// edit, and ShowFunctionList before a formula field has had the focus.
bool TEUHeatPumpForm::IsFormulaEdit(const QLineEdit* E) const
{
    return E && (E == HeatedFromTextEdit || E == HeatedToTextEdit || E == CooledFromTextEdit ||
                 E == CooledDowntoTextEdit);
}

bool TEUHeatPumpForm::eventFilter(QObject* Watched, QEvent* e)
{
    // Only gaining the focus is recorded. The field is thus still known after the focus has moved
    // to a menu or button that opens the function list.
    if (e->type() == QEvent::FocusIn && IsFormulaEdit(qobject_cast<QLineEdit*>(Watched)))
        LastFocussedTextEdit = static_cast<QLineEdit*>(Watched);
    // The event is not consumed here; the base class decides about it.
    return TProdUnitGenForm::eventFilter(Watched, e);
}

// Replacing the list invalidates the positions stored in both carrier combos, so GetData refills
// them right after this call.
void TEUHeatPumpForm::FillOutputEnergyTypes()
{
    FEnergyTypeList = CarrierList();
}

void TEUHeatPumpForm::UpdateTemperatureUnitLabels()
{
    for (QLabel* l : TempSymbolLabels) l->setText(cboTemperatureUnit->currentText());
}

// Also runs without a unit: the controls are then left alone, and the preview works on a fresh,
// empty plant.
void TEUHeatPumpForm::GetData()
{
    GetdataInProgress = true;
    TEnergyPlant* u = Unit();
    if (u) {
        FillOutputEnergyTypes();
        TProdUnitGenForm::GetData();
        // The references taken next need a first state, so a unit without one receives it here.
        if (!u->State0()) u->OperState().Add();
        TOperState& s = *u->State0();
        THeatPumpData& hp = u->HeatPump();
        if (const TUnitSelectionList* t = kAloDM().UnitItem(QStringLiteral("cboTemperatureRep"))) {
            // Keeps the unit handler from firing while the combo box is filled; the labels are
            // updated explicitly afterwards.
            const QSignalBlocker block(cboTemperatureUnit);
            InitUnitComboBox(cboTemperatureUnit, *t, hp.TemperatureUnitStr());
        }
        UpdateTemperatureUnitLabels();
        capAsGraphicsButton->hide();
        // A field focused while an earlier unit was shown no longer counts: the function list and
        // the formula test wait until a formula field is entered again.
        LastFocussedTextEdit = nullptr;

        // The editor works with one input and one output carrier, the first of each list. An empty
        // list gives id 0.
        const uint32_t in = s.FuelInputIDs().Count() > 0 ? s.FuelInputIDs().GetItem(0) : 0;
        const uint32_t outId = s.FuelOutputIDs().Count() > 0 ? s.FuelOutputIDs().GetItem(0) : 0;
        FillCarrierCombo(cbElectricityInput, FEnergyTypeList, in);
        // Its column is squeezed first in a narrow window: never below its longest carrier.
        cbElectricityInput->setMinimumWidth(0);
        cbElectricityInput->setMinimumWidth(cbElectricityInput->sizeHint().width());
        TFuelDataCalc* fuels = GetFuelDataCalc();
        // CurveUnitText looks up curve entries by carrier name, so the ids are translated first.
        const QString inName = fuels ? fuels->UidToDataName(in) : QString();
        const QString outName = fuels ? fuels->UidToDataName(outId) : QString();
        FillPowerUnitCombo(vPowerUnitElec, CurveUnitText(*u, inName, true));
        laMinElecUnit->setText(vPowerUnitElec->currentText());
        FillPowerUnitCombo(vPowerUnitHeat, CurveUnitText(*u, outName, false));
        // Set explicitly, since toggled is not emitted when loading leaves the check box in the
        // state it already had.
        PCDepGroupBox->setVisible(vOperationDep->isChecked());

        const std::pair<QDoubleSpinBox*, double> numbers[] = {
            {edElectricalCapacity, hp.ElectricalCapacity()}, {edMinElecCapacity, hp.MinElecCapacity()},
            {edHeatPumpCOP, hp.COP()},                       {edHeatedFrom, hp.HeatedFrom()},
            {edHeatedTo, hp.HeatedTo()},                     {edCooledFrom, hp.CooledFrom()},
            {edCooledDownTo, hp.CooledTo()},                 {edMaxHeatCapacity, hp.MaxHeatCapacity()},
            {edCutOffWhenCooled, hp.CutOffWhenCooled()}};
        for (const auto& [edit, value] : numbers) {
            // The blocker lasts for one pass of the loop, so each field is filled silently and can
            // signal again right after.
            const QSignalBlocker block(edit);
            edit->setValue(value);
        }
        HeatedFromTextEdit->setText(hp.HeatedFromExprStr());
        HeatedToTextEdit->setText(hp.HeatedToExprStr());
        CooledFromTextEdit->setText(hp.CooledFromExprStr());
        CooledDowntoTextEdit->setText(hp.CooledToExprStr());

        // This blocker lives to the end of the enclosing block and covers clearing, filling and
        // selecting.
        const QSignalBlocker block(cbOutputEnergyType);
        cbOutputEnergyType->clear();
        // Position 0 is the fallback: an output id that is not in the list selects the first
        // carrier.
        int at = 0;
        for (size_t i = 0; i < FEnergyTypeList.size(); ++i) {
            // The item carries its position, not the carrier id. With ids 7, 12 and 15 and output
            // id 12, the second item has data 1 and becomes the selected one.
            cbOutputEnergyType->addItem(FEnergyTypeList[i].Key, int(i));
            if (FEnergyTypeList[i].Value == outId) at = int(i);
        }
        cbOutputEnergyType->setCurrentIndex(FEnergyTypeList.empty() ? -1 : at);
    }
    FMyLocData = std::make_unique<TEnergyPlant>();
    if (u) u->CloneBaseData(*FMyLocData);
    // Unique id 1 tells LocLocSetData that this plant is the preview, which it does not mark as
    // changed.
    FMyLocData->SetUniqueID(1);
    // Must come before the last call, because UpdateHeatPumpEfficiency returns immediately while
    // the flag is set.
    GetdataInProgress = false;
    LocLocSetData(*FMyLocData);
    CompileHeatPumpFormulas(*FMyLocData);
    UpdateHeatPumpEfficiency();
}

void TEUHeatPumpForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // An aborted store, signalled by _Exit, leaves the heat pump entries unwritten.
    if (!_Exit) LocSetData();
}

void TEUHeatPumpForm::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    // Noted before the base class and LocLocSetData write their entries; the diagram component is
    // moved last, when the unit already holds its new data.
    StoreOldSiteID(*u);
    TProdUnitGenForm::LocSetData();
    LocLocSetData(*u);
    MoveDiagramComponentToNewSite(*u);
}

// Writes the controls into U and rebuilds the contents of its curve rows. It runs on the unit and
// on the working copy alike, so the preview is built exactly as the stored unit would be.
void TEUHeatPumpForm::LocLocSetData(TEnergyPlant& U)
{
    if (!U.State0()) U.OperState().Add();
    // Taken before the rows are emptied, as it is the reference for deciding at the end whether
    // the rebuilt first state really differs.
    const QString before = FirstStateSignature(U);
    TOperState& s = *U.State0();
    // Removes the carrier entries but keeps the rows themselves.
    for (int32_t r = 0; r < s.PowerCurve().Count(); ++r) s.PowerCurve().Items(r).energyTypes().Clear();
    s.FuelInputIDs().SetCount(1);
    // Id 0 stands until the loop below finds the selected electricity carrier; without a selection
    // it remains.
    s.FuelInputIDs().SetItem(0, 0);
    s.SetPowerCurveType(pctLinear);
    s.SetEnableFormulars(true);
    s.SetProductionUnitType(puElHeatPump);
    uint32_t outId = 0;
    if (const int i = cbOutputEnergyType->currentIndex(); i >= 0) {
        // The item data is a position in FEnergyTypeList and is range-checked before use. If it
        // does not fit, the output id stays 0.
        const int pos = cbOutputEnergyType->itemData(i).toInt();
        if (pos >= 0 && size_t(pos) < FEnergyTypeList.size()) outId = FEnergyTypeList[size_t(pos)].Value;
    }
    // Guarantees one slot without shortening a longer list; only the first output is overwritten.
    if (s.FuelOutputIDs().Count() < 1) s.FuelOutputIDs().SetCount(1);
    s.FuelOutputIDs().SetItem(0, outId);
    const int elecPos = cbElectricityInput->currentIndex() >= 0 ? cbElectricityInput->currentData().toInt() : -1;

    if (s.PowerCurve().Count() == 0) s.PowerCurve().Add();
    // Partial load needs at least two rows, otherwise exactly one is kept. Surplus rows go from
    // the end, so three rows lose index 2 and then index 1, and the first row survives.
    if (s.ControlFlags() & kCtrlPartialLoad) {
        if (s.PowerCurve().Count() == 1) s.PowerCurve().Add();
    } else {
        while (s.PowerCurve().Count() > 1) s.PowerCurve().Delete(s.PowerCurve().Count() - 1);
    }
    const QString heatUnit = vPowerUnitHeat->currentText(), elecUnit = vPowerUnitElec->currentText();
    for (int32_t r = 0; r < s.PowerCurve().Count(); ++r) {
        TPowerCurve& row = s.PowerCurve().Items(r);
        // The argument tells the formula which row it serves: the first row gets
        // xyzelheatpumpprod(0), and later rows get xyzelheatpumpprod(1).
        const QString suffix = r == 0 ? QStringLiteral("0)") : QStringLiteral("1)");
        for (size_t i = 0; i < FEnergyTypeList.size(); ++i) {
            const TStringKVPair& c = FEnergyTypeList[i];
            TenergyType* t = nullptr;
            // Matches the output by carrier id, whereas the input below is matched by list
            // position.
            if (c.Value == outId) {
                t = &row.energyTypes().Add();
                t->SeteName(c.Key);
                t->SeteType(kEnergyTypeFuel);
                t->SetLChanged(false);
                FormulaCell(t->Output(), QStringLiteral("xyzelheatpumpprod(") + suffix, heatUnit);
            }
            if (int(i) == elecPos) {
                // When the same carrier is both output and input, the entry made above is reused,
                // so the row holds one entry with both cells filled instead of two with the same
                // name.
                if (!t) {
                    t = &row.energyTypes().Add();
                    t->SeteName(c.Key);
                    t->SeteType(kEnergyTypeFuel);
                    t->SetLChanged(false);
                }
                FormulaCell(t->Input(), QStringLiteral("xyzelheatpumpcon(") + suffix, elecUnit);
                // Repeated for each row with the same id, so the input list agrees with the cells
                // just written.
                s.FuelInputIDs().SetItem(0, c.Value);
            }
        }
    }

    THeatPumpData& hp = U.HeatPump();
    // Cleared before the setters, so that the test at the end sees only changes made by this
    // store.
    hp.SetLchanged(false);
    hp.SetElectricalCapacity(edElectricalCapacity->value());
    // The shown text is converted through the units table before it is stored. If the table is
    // unavailable, the stored temperature unit stays unchanged.
    if (const TUnitSelectionList* t = kAloDM().UnitItem(QStringLiteral("cboTemperatureRep")))
        hp.SetTemperatureUnitStr(SetConvAbbrev(*t, cboTemperatureUnit->currentText()));
    hp.SetMinElecCapacity(edMinElecCapacity->value());
    hp.SetMaxHeatCapacity(edMaxHeatCapacity->value());
    hp.SetCOP(edHeatPumpCOP->value());
    hp.SetHeatedFrom(edHeatedFrom->value());
    hp.SetHeatedTo(edHeatedTo->value());
    hp.SetCooledFrom(edCooledFrom->value());
    hp.SetCooledTo(edCooledDownTo->value());
    hp.SetHeatedFromExprStr(HeatedFromTextEdit->text());
    hp.SetHeatedToExprStr(HeatedToTextEdit->text());
    hp.SetCooledFromExprStr(CooledFromTextEdit->text());
    hp.SetCooledToExprStr(CooledDowntoTextEdit->text());
    hp.SetCutOffWhenCooled(edCutOffWhenCooled->value());
    // Follows the rebuild, since the carriers of the rows and the id lists are final only now.
    U.UpdateEnergyTypeFuelDic(false);
    // Rebuilding the rows from scratch is no change unless their content differs; the
    // preview's copy (unique id 1) is never marked.
    if (U.UniqueID() != 1 && (hp.Lchanged() || FirstStateSignature(U) != before)) U.SetCalcChanged(true);
}

// Brings the working copy up to date and shows its design efficiency. It does nothing during
// loading, when the controls belong partly to the old unit and partly to the new one.
void TEUHeatPumpForm::UpdateHeatPumpEfficiency()
{
    if (GetdataInProgress || !FMyLocData) return;
    LocLocSetData(*FMyLocData);
    THeatPumpData& hp = FMyLocData->HeatPump();
    if (hp.GetStatus() == 1) return;  // the preview keeps its last value
    try {
        // The store above has just rewritten the formula texts, so they are compiled again before
        // the calculation uses them.
        CompileHeatPumpFormulas(*FMyLocData);
        hp.CalcValues(0, 0, false);
    } catch (const std::exception&) {
        // The design efficiency is computed before the formulas are evaluated.
    }
    // The field is written without signals. The efficiency is a fraction and is shown in percent
    // with one decimal: 0.455 appears as 45.5 %.
    const QSignalBlocker block(edHPEfficiency);
    edHPEfficiency->setValue(100 * hp.HPEffDesign());
}

// Only warns and corrects nothing: capacity 40 with a minimum of 50 brings the message, and both
// values stay. Equal values pass.
void TEUHeatPumpForm::edElectricalCapacityValidate()
{
    if (edElectricalCapacity->value() < edMinElecCapacity->value())
        axsMessageDlg(QStringLiteral("Minimum electric capacity is higher than electric capacity"), mtWarning, {mbOK}, 0);
}

// The same rule tested from the other field, so the warning comes whichever of the two was edited
// last.
void TEUHeatPumpForm::edMinElecCapacityValidate()
{
    if (edMinElecCapacity->value() > edElectricalCapacity->value())
        axsMessageDlg(QStringLiteral("Minimum electric capacity is higher than electric capacity"), mtWarning, {mbOK}, 0);
}

// Does nothing until a formula field has had the focus, or when no hook is installed.
void TEUHeatPumpForm::ShowFunctionList()
{
    if (IsFormulaEdit(LastFocussedTextEdit) && BaseFormHooks().ShowFunctionList)
        BaseFormHooks().ShowFunctionList(LastFocussedTextEdit, FlHeatPump, nullptr);
}

void TEUHeatPumpForm::CheckFormula()
{
    TProdUnitGenForm::CheckFormula();
    // Tests the text as it stands in the field, so a formula can be tried before it is stored.
    if (IsFormulaEdit(LastFocussedTextEdit) && BaseFormHooks().TestFormula)
        BaseFormHooks().TestFormula(LastFocussedTextEdit->text(), FlHeatPump, Data());
}

// A null plant shows nothing. Kind 1 selects the duration curve, and other values give lines.
void TEUHeatPumpForm::ShowGraph(TEnergyPlant* U, int32_t Kind)
{
    if (!U) return;
    // The window keeps a copy of its own: the working copy changes with every edit.
    auto copy = std::make_unique<TEnergyPlant>();
    U->CloneBaseData(*copy);
    // The window's copy gets the preview id as well, whichever plant it was cloned from.
    copy->SetUniqueID(1);
    TExtCondCalc* ext = GetExtCondCalc();
    // Ownership of the copy passes to the window, and the local pointer is empty afterwards.
    // Without external conditions the period runs from 0 to 0.
    ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent>(copy.release()), ext ? ext->CalcStartTime() : 0,
                                  ext ? ext->CalcEndTime() : 0, Kind == 1 ? ctDurationCurve : ctLines, true);
}

void TEUHeatPumpForm::ShowAsGraphics()
{
    // The working copy may lag behind, as some controls do not trigger the preview. Storing the
    // controls again first makes the graph match the window, without touching the unit.
    LocLocSetData(*FMyLocData);
    ShowGraph(FMyLocData.get(), ctLines);
}

void TEUHeatPumpForm::ShowAsDurationCurve()
{
    // Refreshes the working copy for the same reason as ShowAsGraphics; only the kind of chart
    // differs.
    LocLocSetData(*FMyLocData);
    ShowGraph(FMyLocData.get(), ctDurationCurve);
}

}  // namespace kx
