/*
 * Edits the electrolyser part of a unit and keeps an efficiency chart in step with the entries.
 * GetData loads the controls from the unit and then makes a private copy with unique id 1. Changes
 * to the connected controls lead to UpdateElectrolyzerChart, which stores the controls into that
 * copy through StoreElectrolyzer, evaluates its first state and draws the curve. LocSetData sends
 * the same controls through the same StoreElectrolyzer into the unit itself. EntryProblem guards
 * both paths, and GetdataInProgress keeps the chart still while the controls are being loaded.
 */
#include "editors/ui/EUElectrolyzerFrm.h"

#include "foundation/axsDialogs.h"
#include "overviews/ui/TableGraphicFrm.h"
#include "results/ui/GraphicResultFrm.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"

#include <QtCharts/QChartView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace kx {

namespace {

// The parent owns the combo box, so the form keeps a plain pointer and does not delete it. The
// object name repeats the member's name, which lets findChild locate the control.
QComboBox* Combo(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    return c;
}

QLineEdit* Text(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

// Takes the text as typed, untrimmed, so the user recognises the entry: 12a gives '12a' is not a
// valid floating point value.
QString NotANumber(const QString& Text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(Text);
}

}  // namespace

// The copy exists from the start, so the null test in UpdateElectrolyzerChart passes even before
// GetData has run. The signals are connected last, because their handlers reach across several
// controls that must all have been created by then.
TEUElectrolyzerForm::TEUElectrolyzerForm(QWidget* parent) : TProdUnitGenForm(parent), FMyLocData(std::make_unique<TEnergyPlant>())
{
    setObjectName(QStringLiteral("EUElectrolyzerForm"));
    DefName = QStringLiteral("Electrolyzer");
    DefNew = QStringLiteral("New");
    DefSubType = 0;
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUElectrolyzerForm");
    ShowAsGraphicsEnabled = true;

    auto* tech = new QGridLayout(tsTech);
    // This inner grid has no parent until tech->addLayout takes it over further down.
    auto* g = new QGridLayout();
    int row = 0;
    cbElectrolyzerType = Combo(tsTech, "cbElectrolyzerType");
    // The order is fixed: GetData and StoreElectrolyzer translate index 0 to alkaline and index 1
    // to polymer by number, not by text.
    cbElectrolyzerType->addItems({QStringLiteral("Alkaline"), QStringLiteral("Polymer Electrolyte Membrane")});
    cbElectrolyzerType->setPlaceholderText(QStringLiteral("(select)"));
    g->addWidget(new QLabel(QStringLiteral("Electrolyzer type"), tsTech), row, 0);
    // Each grid line advances row in its last addWidget call, so a control added to a line must go
    // before the call that holds row++.
    g->addWidget(cbElectrolyzerType, row++, 1, 1, 2);
    cbElectricityInput = Combo(tsTech, "cbElectricityInput");
    teElectricCapacity = Text(tsTech, "teElectricCapacity");
    cbELecCapUnit = Combo(tsTech, "cbELecCapUnit");
    g->addWidget(new QLabel(QStringLiteral("Electric capacity"), tsTech), row, 0);
    g->addWidget(teElectricCapacity, row, 1);
    g->addWidget(cbELecCapUnit, row, 2);
    g->addWidget(cbElectricityInput, row++, 3);
    teElecToHydrogenEfficiency = Text(tsTech, "teElecToHydrogenEfficiency");
    g->addWidget(new QLabel(QStringLiteral("Electricity to hydrogen efficiency"), tsTech), row, 0);
    g->addWidget(teElecToHydrogenEfficiency, row, 1);
    g->addWidget(new QLabel(QStringLiteral("%"), tsTech), row++, 2);
    cbHydrogen = Combo(tsTech, "cbHydrogen");
    g->addWidget(new QLabel(QStringLiteral("Hydrogen output"), tsTech), row, 0);
    g->addWidget(cbHydrogen, row++, 1, 1, 2);
    cbxMininalLoad = new QCheckBox(QStringLiteral("Minimal load"), tsTech);
    cbxMininalLoad->setObjectName(QStringLiteral("cbxMininalLoad"));
    teMinimalLoad = Text(tsTech, "teMinimalLoad");
    cxLabel2 = new QLabel(tsTech);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    g->addWidget(cbxMininalLoad, row, 0);
    g->addWidget(teMinimalLoad, row, 1);
    g->addWidget(cxLabel2, row++, 2);
    chkbxHeatOutput = new QCheckBox(QStringLiteral("Heat output"), tsTech);
    chkbxHeatOutput->setObjectName(QStringLiteral("chkbxHeatOutput"));
    cbHeatOutput = Combo(tsTech, "cbHeatOutput");
    teHeatOutput = Text(tsTech, "teHeatOutput");
    cbHeatOutputCapUnit = Combo(tsTech, "cbHeatOutputCapUnit");
    g->addWidget(chkbxHeatOutput, row, 0);
    g->addWidget(teHeatOutput, row, 1);
    g->addWidget(cbHeatOutputCapUnit, row, 2);
    g->addWidget(cbHeatOutput, row++, 3);
    // Builds a display-only field for a computed ratio. The range has to be widened because a
    // QDoubleSpinBox stops at 99.99 by default: 123.456 would appear as 99.99 instead of 123.46.
    auto ratio = [this](const char* Name) {
        auto* e = new QDoubleSpinBox(tsTech);
        e->setObjectName(QLatin1String(Name));
        e->setDecimals(2);
        e->setRange(0, std::numeric_limits<double>::max());
        e->setEnabled(false);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return e;
    };
    chkbxWaterInput = new QCheckBox(QStringLiteral("Water input"), tsTech);
    chkbxWaterInput->setObjectName(QStringLiteral("chkbxWaterInput"));
    cbWaterInput = Combo(tsTech, "cbWaterInput");
    ceWaterIn = ratio("ceWaterIn");
    laUnitWater = new QLabel(tsTech);
    laUnitWater->setObjectName(QStringLiteral("laUnitWater"));
    g->addWidget(chkbxWaterInput, row, 0);
    g->addWidget(cbWaterInput, row, 1);
    g->addWidget(ceWaterIn, row, 2);
    g->addWidget(laUnitWater, row++, 3);
    chkbxOxygenOutput = new QCheckBox(QStringLiteral("Oxygen output"), tsTech);
    chkbxOxygenOutput->setObjectName(QStringLiteral("chkbxOxygenOutput"));
    cbOxygenOutput = Combo(tsTech, "cbOxygenOutput");
    ceOxygenOut = ratio("ceOxygenOut");
    laUnitOxygen = new QLabel(tsTech);
    laUnitOxygen->setObjectName(QStringLiteral("laUnitOxygen"));
    g->addWidget(chkbxOxygenOutput, row, 0);
    g->addWidget(cbOxygenOutput, row, 1);
    g->addWidget(ceOxygenOut, row, 2);
    g->addWidget(laUnitOxygen, row++, 3);
    laStatus = new QLabel(tsTech);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laStatus->setWordWrap(true);
    g->addWidget(laStatus, row++, 0, 1, 4);
    // row now points at the first empty line, which takes the spare height and keeps the entries
    // together at the top.
    g->setRowStretch(row, 1);
    tech->addLayout(g, 0, 0);
    gbChart = new QGroupBox(tsTech);
    gbChart->setObjectName(QStringLiteral("gbChart"));
    auto* cl = new QVBoxLayout(gbChart);
    cl->setContentsMargins(0, 0, 0, 0);
    PowercurvesGraph = new TGraphicResultForm(gbChart);
    PowercurvesGraph->setObjectName(QStringLiteral("PowercurvesGraph"));
    PowercurvesGraph->setMinimumSize(320, 240);
    cl->addWidget(PowercurvesGraph);
    tech->addWidget(gbChart, 0, 1);
    tech->setColumnStretch(1, 1);

    // Qt also emits these signals when code sets the index or the text, so loading a unit runs the
    // handlers too. That is why the chart update tests GetdataInProgress.
    connect(cbElectrolyzerType, &QComboBox::currentIndexChanged, this, [this] { UpdateElectrolyzerChart(); });
    connect(cbHydrogen, &QComboBox::currentIndexChanged, this, [this] { cbHydrogenChanged(); });
    // A carrier chosen for a checked water input or oxygen output also renews the chart and
    // its status, which would otherwise still report the missing carrier.
    connect(cbWaterInput, &QComboBox::currentIndexChanged, this, [this] {
        UpdateRatioUnitLabels();
        UpdateElectrolyzerChart();
    });
    connect(cbOxygenOutput, &QComboBox::currentIndexChanged, this, [this] {
        UpdateRatioUnitLabels();
        UpdateElectrolyzerChart();
    });
    connect(chkbxWaterInput, &QCheckBox::toggled, this, [this] { chkbxWaterInputChanged(); });
    connect(chkbxOxygenOutput, &QCheckBox::toggled, this, [this] { chkbxOxygenOutputChanged(); });
    connect(chkbxHeatOutput, &QCheckBox::toggled, this, [this] { chkbxHeatOutputChanged(); });
    connect(cbxMininalLoad, &QCheckBox::toggled, this, [this] { cbxMininalLoadChanged(); });
    connect(teMinimalLoad, &QLineEdit::textChanged, this, [this] { UpdateElectrolyzerChart(); });
    connect(teElectricCapacity, &QLineEdit::textChanged, this, [this] { UpdateElectrolyzerChart(); });
    connect(teElecToHydrogenEfficiency, &QLineEdit::textChanged, this, [this] { UpdateElectrolyzerChart(); });
    // The minimal load has no unit of its own: it is entered in the unit of the electric capacity,
    // and this label repeats that choice.
    connect(cbELecCapUnit, &QComboBox::currentIndexChanged, this, [this] { cxLabel2->setText(cbELecCapUnit->currentText()); });
}

// Defined here, where TEnergyPlant is a complete type, as the deleter of the unique_ptr member
// requires.
TEUElectrolyzerForm::~TEUElectrolyzerForm() = default;

// Gives the unit of a carrier per unit of hydrogen: with the unit names kg and Nm3 the text is
// "kg/Nm3 hydrogen". It is empty when the fuel data is absent or either carrier cannot be found.
QString TEUElectrolyzerForm::RatioText(const QComboBox* Carrier) const
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* c = fuels ? fuels->GetDataUID(SelectedCarrier(Carrier, FCarriers)) : nullptr;
    const TFuels* h = fuels ? fuels->GetDataUID(SelectedCarrier(cbHydrogen, FCarriers)) : nullptr;
    if (!c || !h) return QString();
    return c->GetUnitName() + QLatin1Char('/') + h->GetUnitName() + QLatin1Char(' ') + QStringLiteral("Hydrogen").toLower();
}

void TEUElectrolyzerForm::GetData()
{
    TProdUnitGenForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    // Set before the first control is touched. Without it each signal would store half-loaded
    // controls into the previous copy and redraw the chart from them.
    GetdataInProgress = true;
    TElectrolyzerData& e = u->Electrolyzer();
    // Must precede the combo boxes: they are filled from this list, and SelectedCarrier later
    // resolves their selection against the same list.
    FCarriers = CarrierList();
    // A type other than polymer is shown as alkaline.
    cbElectrolyzerType->setCurrentIndex(e.ElectrolyzerType() == eltPolymer ? 1 : 0);
    FillCarrierCombo(cbElectricityInput, FCarriers, e.ElectricityInputID());
    FillCarrierCombo(cbHeatOutput, FCarriers, e.HeatOutputID());
    FillCarrierCombo(cbHydrogen, FCarriers, e.HydrogenOutputUID());
    FillCarrierCombo(cbWaterInput, FCarriers, e.WaterInputID());
    FillCarrierCombo(cbOxygenOutput, FCarriers, e.OxygenOutputID());
    chkbxWaterInput->setChecked(e.WaterInputChecked());
    // Visibility is set here as well as in the toggled handler, because setChecked emits nothing
    // when the box already has the wanted state.
    for (QWidget* w : std::initializer_list<QWidget*>{cbWaterInput, laUnitWater, ceWaterIn}) w->setVisible(e.WaterInputChecked());
    ceWaterIn->setValue(TElectrolyzerData::CalcWaterIn());
    chkbxOxygenOutput->setChecked(e.OxygenOutputChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{cbOxygenOutput, laUnitOxygen, ceOxygenOut})
        w->setVisible(e.OxygenOutputChecked());
    ceOxygenOut->setValue(TElectrolyzerData::CalcO2Out());
    // Both labels need the hydrogen carrier as the denominator, so they are written after the
    // carrier combos have been filled.
    laUnitWater->setText(RatioText(cbWaterInput));
    laUnitOxygen->setText(RatioText(cbOxygenOutput));
    FillPowerUnitCombo(cbELecCapUnit, e.ElecCapUnitStr());
    // Capacity and heat output can hold formulas and pass through FormulaShown here and
    // FormulaStored on the way back. Efficiency and minimal load are plain numbers.
    teElectricCapacity->setText(FormulaShown(e.ElectricCapacity()));
    teElecToHydrogenEfficiency->setText(FloatToStr(e.ElecToHydrogenEff()));
    FillPowerUnitCombo(cbHeatOutputCapUnit, e.HeatCapUnitStr());
    chkbxHeatOutput->setChecked(e.HeatOutputChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{cbHeatOutput, teHeatOutput, cbHeatOutputCapUnit})
        w->setVisible(e.HeatOutputChecked());
    teHeatOutput->setText(FormulaShown(e.HeatOutPutStr()));
    cbxMininalLoad->setChecked(e.MinimalElecLoadChecked());
    teMinimalLoad->setVisible(e.MinimalElecLoadChecked());
    cxLabel2->setVisible(e.MinimalElecLoadChecked());
    teMinimalLoad->setText(FloatToStr(e.MinimalElecLoad()));
    cxLabel2->setText(cbELecCapUnit->currentText());
    // Has to be cleared before the closing UpdateElectrolyzerChart call, which would otherwise
    // return at once and leave the old chart.
    GetdataInProgress = false;
    // Opening changes nothing: the standard curve is regenerated on the copy the chart
    // shows; the item gets it when it is stored.
    FMyLocData = std::make_unique<TEnergyPlant>();
    u->CloneBaseData(*FMyLocData);
    // Unique id 1 marks the preview copy. StoreElectrolyzer tests for it to regenerate the curve
    // directly and skip the change marking.
    FMyLocData->SetUniqueID(1);
    UpdateElectrolyzerChart();
}

// Only a checked minimal load can block storing; the text of an unchecked one is ignored. A bad
// efficiency is not reported here, since StoreElectrolyzer turns it into 0.
QString TEUElectrolyzerForm::EntryProblem() const
{
    if (!cbxMininalLoad->isChecked()) return QString();
    double v = 0;
    return TryStrToFloat(teMinimalLoad->text().trimmed(), v) ? QString() : NotANumber(teMinimalLoad->text());
}

// Serves both the preview copy and the real unit. The minimal load is parsed before the first
// write, so a false result leaves even the list of states as it was.
bool TEUElectrolyzerForm::StoreElectrolyzer(TEnergyPlant& U)
{
    double minimal = 0;
    if (cbxMininalLoad->isChecked() && !TryStrToFloat(teMinimalLoad->text().trimmed(), minimal)) return false;
    // GenerateStdCurve dereferences the first state without a test, so a unit without states gets
    // one here.
    if (!U.State0()) U.OperState().Add();
    TElectrolyzerData& e = U.Electrolyzer();
    // Reset before the setters, so that the flag read further down speaks for this store alone.
    e.SetLchanged(false);
    // With no selection (index -1) neither line applies and the unit keeps its type.
    if (cbElectrolyzerType->currentIndex() == 0) e.SetElectrolyzerType(eltAlkaline);
    if (cbElectrolyzerType->currentIndex() == 1) e.SetElectrolyzerType(eltPolymer);
    e.SetHydrogenOutputUID(SelectedCarrier(cbHydrogen, FCarriers));
    const bool water = chkbxWaterInput->isChecked(), oxygen = chkbxOxygenOutput->isChecked();
    // An unchecked input or output is stored with carrier id 0, whatever the combo box still
    // holds.
    e.SetWaterInputID(water ? SelectedCarrier(cbWaterInput, FCarriers) : 0);
    e.SetWaterInputChecked(water);
    e.SetOxygenOutputID(oxygen ? SelectedCarrier(cbOxygenOutput, FCarriers) : 0);
    e.SetOxygenOutputChecked(oxygen);
    e.SetElectricCapacity(FormulaStored(teElectricCapacity->text()));
    e.SetElecCapUnitStr(cbELecCapUnit->currentText());
    e.SetElectricityInputID(SelectedCarrier(cbElectricityInput, FCarriers));
    double eff = 0;
    // Text that is no number, such as abc, is stored as efficiency 0 rather than refused.
    if (!TryStrToFloat(teElecToHydrogenEfficiency->text().trimmed(), eff)) eff = 0;
    e.SetElecToHydrogenEff(eff);
    if (chkbxHeatOutput->isChecked()) {
        e.SetHeatOutputChecked(true);
        e.SetHeatOutputID(SelectedCarrier(cbHeatOutput, FCarriers));
        e.SetHeatOutPutStr(FormulaStored(teHeatOutput->text()));
        e.SetHeatCapUnitStr(cbHeatOutputCapUnit->currentText());
    } else {
        // Switching heat off clears the flag, the carrier and the amount, while the stored heat
        // unit stays.
        e.SetHeatOutputChecked(false);
        e.SetHeatOutputID(0);
        e.SetHeatOutPutStr(QString());
    }
    e.SetMinimalElecLoadChecked(cbxMininalLoad->isChecked());
    e.SetMinimalElecLoad(cbxMininalLoad->isChecked() ? minimal : 0);
    // The copy the chart shows is regenerated as it is; the item first on a probe, so
    // that an unchanged curve leaves it unmarked.
    if (U.UniqueID() == 1) {
        // The preview ends here: it is regenerated each time and never marked as changed.
        GenerateStdCurve(U);
        return true;
    }
    // The clone is taken after the setters, so the probe generates its curve from the new entries
    // while U still holds the old curve to compare with.
    TEnergyPlant probe;
    U.CloneBaseData(probe);
    probe.SetUniqueID(1);
    GenerateStdCurve(probe);
    const bool curveDiffers = FirstStateSignature(probe) != FirstStateSignature(U);
    // Read before the curve of U is regenerated, so it covers the entries only. A changed entry
    // marks the unit even if the curve comes out the same.
    const bool changed = e.Lchanged();
    if (curveDiffers) GenerateStdCurve(U);
    if (changed || curveDiffers) U.SetCalcChanged(true);
    return true;
}

// Expects U to have a first state. The units are set after the generation, as they belong to
// columns of the first generated row; with no rows there is nothing to label.
void TEUElectrolyzerForm::GenerateStdCurve(TEnergyPlant& U)
{
    TOperState& s = *U.State0();
    s.SetEnableFormulars(true);
    TElectrolyzerData& e = U.Electrolyzer();
    e.GenerateStdPowerCurve();
    if (s.PowerCurve().Count() > 0) {
        s.PowerCurve().Items(0).SetColumnUnit(pvElCon, e.ElecCapUnitStr());
        // The heat column gets its unit only while heat output is switched on.
        if (e.HeatOutputChecked()) s.PowerCurve().Items(0).SetColumnUnit(pvHeatProd, e.HeatCapUnitStr());
    }
}

// Refreshes copy, chart and status in one go. While an entry is invalid, the copy and the drawn
// chart stay as they were and only the message changes.
void TEUElectrolyzerForm::UpdateElectrolyzerChart()
{
    if (GetdataInProgress || !FMyLocData) return;
    FStatus.clear();
    // Emptied first, so the status shows messages of this run and none left from an earlier one.
    FMyLocData->ErrorList().clear();
    if (const QString p = EntryProblem(); !p.isEmpty()) {
        FStatus << p;
    } else {
        StoreElectrolyzer(*FMyLocData);
        FStatus = FMyLocData->ErrorList();
        // Starts from empty graph data, so that series of the previous drawing do not remain
        // beside the new ones.
        FGraphData = TGraphResultDefine();
        try {
            TExtCondCalc* ext = GetExtCondCalc();
            // The cells are evaluated at the start of the calculation period, or at time 0 when no
            // external conditions exist.
            EvaluateFirstStateCells(*FMyLocData, ext ? ext->CalcStartTime() : 0);
            FMyLocData->Electrolyzer().PopulatePowercurvesGraphData(FGraphData);
            PowercurvesGraph->ShowLineSeriesGraphicResult(&FGraphData, gbChart);
            MakeChartBackTransparent(PowercurvesGraph->Chart1->chart());
        } catch (const std::exception&) {
            // A chart that cannot be drawn leaves the last one.
        }
    }
    // Also runs with an empty list, which wipes the message once the entry has been corrected.
    laStatus->setText(FStatus.join(QLatin1Char('\n')));
}

void TEUElectrolyzerForm::UpdateRatioUnitLabels()
{
    // Without a hydrogen carrier the ratio has no denominator, so the labels keep their last text.
    if (cbHydrogen->currentIndex() < 0) return;
    if (chkbxWaterInput->isChecked()) {
        if (cbWaterInput->currentIndex() < 0) return;
        laUnitWater->setText(RatioText(cbWaterInput));
    }
    if (chkbxOxygenOutput->isChecked() && cbOxygenOutput->currentIndex() >= 0)
        laUnitOxygen->setText(RatioText(cbOxygenOutput));
}

void TEUElectrolyzerForm::cbHydrogenChanged()
{
    if (cbHydrogen->currentIndex() < 0) return;
    // A checked water input or oxygen output without its carrier stops here.
    if (chkbxWaterInput->isChecked() && cbWaterInput->currentIndex() < 0) return;
    if (chkbxOxygenOutput->isChecked() && cbOxygenOutput->currentIndex() < 0) return;
    // During loading this may run with combos that are only partly filled; GetData writes the
    // labels again once they are complete.
    UpdateRatioUnitLabels();
    UpdateElectrolyzerChart();
}

void TEUElectrolyzerForm::chkbxWaterInputChanged()
{
    const bool on = chkbxWaterInput->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbWaterInput, laUnitWater, ceWaterIn}) w->setVisible(on);
    // Clearing a selected carrier fires its own handler, which already redraws. The box is
    // unchecked by then, so that redraw stores carrier 0. The explicit update below still covers
    // checking the box and unchecking it with no carrier selected.
    if (!on) cbWaterInput->setCurrentIndex(-1);
    ceWaterIn->setValue(TElectrolyzerData::CalcWaterIn());
    if (!GetdataInProgress) UpdateElectrolyzerChart();
    UpdateRatioUnitLabels();
}

// Follows the same sequence as the water input: show or hide, drop the carrier when off, then
// refresh ratio, chart and unit label.
void TEUElectrolyzerForm::chkbxOxygenOutputChanged()
{
    const bool on = chkbxOxygenOutput->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbOxygenOutput, laUnitOxygen, ceOxygenOut}) w->setVisible(on);
    if (!on) cbOxygenOutput->setCurrentIndex(-1);
    ceOxygenOut->setValue(TElectrolyzerData::CalcO2Out());
    if (!GetdataInProgress) UpdateElectrolyzerChart();
    UpdateRatioUnitLabels();
}

// Unlike water and oxygen, the hidden heat controls keep their contents, so checking the box again
// brings back the earlier carrier and amount.
void TEUElectrolyzerForm::chkbxHeatOutputChanged()
{
    const bool on = chkbxHeatOutput->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbHeatOutput, cbHeatOutputCapUnit, teHeatOutput}) w->setVisible(on);
    if (!GetdataInProgress) UpdateElectrolyzerChart();
}

// Unchecking also lifts an entry problem: with abc in the hidden field the message disappears and
// the curve is drawn with a minimal load of 0.
void TEUElectrolyzerForm::cbxMininalLoadChanged()
{
    const bool on = cbxMininalLoad->isChecked();
    teMinimalLoad->setVisible(on);
    cxLabel2->setVisible(on);
    if (!GetdataInProgress) UpdateElectrolyzerChart();
}

// Returning false keeps the form open. The base class checks first, and without a unit there is
// nothing further to verify.
bool TEUElectrolyzerForm::CheckDataBeforeClose()
{
    if (!TProdUnitGenForm::CheckDataBeforeClose()) return false;
    if (!Unit()) return true;
    const QString p = EntryProblem();
    if (p.isEmpty()) return true;
    axsMessageDlg(p, mtError, {mbOK}, 0);
    return false;
}

void TEUElectrolyzerForm::SetData()
{
    // All or nothing: a minimal load that is no number stores none of the entries.
    if (Unit() && !EntryProblem().isEmpty()) {
        axsMessageDlg(EntryProblem(), mtError, {mbOK}, 0);
        return;
    }
    // Calls TKVBaseSiteForm directly; the TProdUnitGenForm part follows inside LocSetData, and
    // only if _Exit is not set.
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

// Returns silently on an invalid entry, because ShowAsGraphics calls it too; the message belongs
// to SetData and CheckDataBeforeClose. The old site is noted before the base class stores its
// entries, and the diagram component is moved once the unit holds the new ones.
void TEUElectrolyzerForm::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u || !EntryProblem().isEmpty()) return;
    StoreOldSiteID(*u);
    TProdUnitGenForm::LocSetData();
    StoreElectrolyzer(*u);
    MoveDiagramComponentToNewSite(*u);
}

// Stores into the unit first, so the graph shows the current entries. If an entry is invalid
// nothing is stored, and the graph shows the unit as last stored.
void TEUElectrolyzerForm::ShowAsGraphics()
{
    LocSetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    TExtCondCalc* ext = GetExtCondCalc();
    if (BaseFormHooks().ShowTimeSeriesGraph)
        BaseFormHooks().ShowTimeSeriesGraph(u, nullptr, ext ? ext->CalcStartTime() : 0, ext ? ext->CalcEndTime() : 0,
                                            ctLines, true);
}

}  // namespace kx
