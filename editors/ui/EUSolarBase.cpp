/*
 * Builds the input page that solar unit editors share and moves its values between the widgets and
 * the solar data of the edited TEnergyPlant. GetData fills the widgets, LocSetData writes them
 * back, and both make sure the plant has a first operating state before they use it. Series
 * choices travel as numeric IDs kept in the combo items, with 0 for no series. Formula fields are
 * registered in FExpressionFields, and LastFocussedTextEdit tells the function list and the
 * formula test which of them is meant. A graph stores the form first and then plots a copy of the
 * plant. WriteSolarOutput stands apart from the form and puts a formula into the first power-curve
 * line as the output of one carrier.
 */
#include "editors/ui/EUSolarBase.h"

#include "document/ui/kALODataModule.h"
#include "editors/ui/UnitEditorParts.h"
#include "platform/rtl/NumFormat.h"
#include "formula/FunctionList.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Signals stay blocked during the fill, so no change handler runs for a value that is only being
// loaded. A list name that is not found leaves the combo as it was.
void SbFillUnitCombo(QComboBox* Combo, const char* List, const QString& Stored)
{
    const QSignalBlocker block(Combo);
    if (const TUnitSelectionList* t = kAloDM().UnitItem(QLatin1String(List))) InitUnitComboBox(Combo, *t, Stored);
}

// Counterpart of SbFillUnitCombo: the shown text goes through the same selection list to get the
// text to store. List must therefore be the name the combo was filled with; if it is not found,
// the shown text is returned as it stands.
QString SbStoredUnit(const QComboBox* Combo, const char* List)
{
    const TUnitSelectionList* t = kAloDM().UnitItem(QLatin1String(List));
    return t ? SetConvAbbrev(*t, Combo->currentText()) : Combo->currentText();
}

}  // namespace

TSolarNumberEdit::TSolarNumberEdit(QWidget* Parent, const char* Name, int Decimals, double Min, double Max,
                                   double Value)
    : QDoubleSpinBox(Parent)
{
    setObjectName(QLatin1String(Name));
    // Decimals come first because the spin box rounds its range and value to them, and the range
    // comes before the value because setValue clamps to the range in force. With Qt's default
    // range of 0 to 99.99 still active, a larger or negative start value would be cut.
    setDecimals(Decimals);
    setRange(Min, Max);
    setValue(Value);
    // Without keyboard tracking, valueChanged is not sent for each typed digit but once the entry
    // is finished.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// Strips the prefix and suffix, then tries the widget's locale and after that TryStrToFloat, so a
// number that one reading refuses may still pass by the other. On false the content of Value has
// no meaning; both callers then use the minimum.
bool TSolarNumberEdit::Parse(const QString& Text, double& Value) const
{
    QString t = Text.trimmed();
    if (!prefix().isEmpty() && t.startsWith(prefix())) t = t.mid(prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
    t = t.trimmed();
    bool ok = false;
    Value = locale().toDouble(t, &ok);
    return ok || TryStrToFloat(t, Value);
}

// Turning Invalid into Intermediate lets the user type any text, where the stock spin box would
// swallow the key. The entry is put right by fixup when editing ends, so the two overrides depend
// on each other.
QValidator::State TSolarNumberEdit::validate(QString& Input, int& Pos) const
{
    const QValidator::State s = QDoubleSpinBox::validate(Input, Pos);
    return s == QValidator::Invalid ? QValidator::Intermediate : s;
}

// Brings a finished entry into range. In the row count field, with range 1 to 100, "250" becomes
// 100, "0" becomes 1 and "abc" also becomes 1, since unreadable text gives the minimum.
void TSolarNumberEdit::fixup(QString& Input) const
{
    double v = 0;
    v = Parse(Input, v) ? std::clamp(v, minimum(), maximum()) : minimum();
    Input = textFromValue(v);
}

double TSolarNumberEdit::valueFromText(const QString& Text) const
{
    double v = 0;
    return Parse(Text, v) ? v : minimum();
}

// Creates and wires the widgets only; the series and unit combos stay empty until GetData runs.
// panTopRight is laid out but gets no content here.
TEUSolarBaseForm::TEUSolarBaseForm(QWidget* parent) : TProdUnitGenForm(parent)
{
    DefDataClassName = QStringLiteral("TEnergyPlant");
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = true;
    ShowFunctionListEnabled = true;

    auto* top = new QHBoxLayout(tsTech);
    panTopLeft = new QVBoxLayout();
    panTopRight = new QVBoxLayout();
    top->addLayout(panTopLeft, 1);
    top->addLayout(panTopRight, 1);

    gbInput = new QGroupBox(QStringLiteral("Size and Position"), tsTech);
    gbInput->setObjectName(QStringLiteral("gbInput"));
    auto* input = new QGridLayout(gbInput);
    laInclination = new QLabel(gbInput);
    laInclination->setObjectName(QStringLiteral("laInclination"));
    edInclinationEx = new QLineEdit(gbInput);
    edInclinationEx->setObjectName(QStringLiteral("edInclinationEx"));
    laOrientationOfSurface = new QLabel(gbInput);
    laOrientationOfSurface->setObjectName(QStringLiteral("laOrientationOfSurface"));
    edOrientationEx = new QLineEdit(gbInput);
    edOrientationEx->setObjectName(QStringLiteral("edOrientationEx"));
    laDeviationFromSouth = new QLabel(QStringLiteral("(Deviation from south)"), gbInput);
    laDeviationFromSouth->setObjectName(QStringLiteral("laDeviationFromSouth"));
    input->addWidget(laInclination, 0, 0);
    input->addWidget(edInclinationEx, 0, 1);
    input->addWidget(new QLabel(QStringLiteral("degree"), gbInput), 0, 2);
    input->addWidget(laOrientationOfSurface, 1, 0);
    input->addWidget(edOrientationEx, 1, 1);
    input->addWidget(new QLabel(QStringLiteral("degree"), gbInput), 1, 2);
    input->addWidget(laDeviationFromSouth, 1, 3);
    panTopLeft->addWidget(gbInput);

    gbSelectTimeSeriesBase = new QGroupBox(QStringLiteral("Select Input Time Series"), tsTech);
    gbSelectTimeSeriesBase->setObjectName(QStringLiteral("gbSelectTimeSeriesBase"));
    auto* series = new QGridLayout(gbSelectTimeSeriesBase);
    cbTemperatures = new QComboBox(gbSelectTimeSeriesBase);
    cbTemperatures->setObjectName(QStringLiteral("cbTemperatures"));
    cboAmbientUnit = new QComboBox(gbSelectTimeSeriesBase);
    cboAmbientUnit->setObjectName(QStringLiteral("cboAmbientUnit"));
    series->addWidget(new QLabel(QStringLiteral("Ambient temperatures"), gbSelectTimeSeriesBase), 0, 0);
    series->addWidget(cbTemperatures, 0, 1);
    series->addWidget(cboAmbientUnit, 0, 2);
    gbSelectRadiationTS = new QGroupBox(QStringLiteral("Radiation on horizontal plane"), gbSelectTimeSeriesBase);
    gbSelectRadiationTS->setObjectName(QStringLiteral("gbSelectRadiationTS"));
    auto* rad = new QGridLayout(gbSelectRadiationTS);
    rbAggregatedRadiation = new QRadioButton(QStringLiteral("Aggregated Radiation"), gbSelectRadiationTS);
    rbAggregatedRadiation->setObjectName(QStringLiteral("rbAggregatedRadiation"));
    rbDirectandDiffuse = new QRadioButton(QStringLiteral("Direct and Diffuse Radiation"), gbSelectRadiationTS);
    rbDirectandDiffuse->setObjectName(QStringLiteral("rbDirectandDiffuse"));
    // The two radio buttons exclude each other because they share a parent. This default is set
    // before the signals are connected, so no handler runs on the unfinished form.
    rbDirectandDiffuse->setChecked(true);
    laSymbol2 = new QLabel(QStringLiteral("Direct radiation"), gbSelectRadiationTS);
    laSymbol2->setObjectName(QStringLiteral("laSymbol2"));
    cbDirectOrAggregatedRad = new QComboBox(gbSelectRadiationTS);
    cbDirectOrAggregatedRad->setObjectName(QStringLiteral("cbDirectOrAggregatedRad"));
    laDiffuseRadiation = new QLabel(QStringLiteral("Diffuse radiation"), gbSelectRadiationTS);
    laDiffuseRadiation->setObjectName(QStringLiteral("laDiffuseRadiation"));
    cbDiffuseRadiation = new QComboBox(gbSelectRadiationTS);
    cbDiffuseRadiation->setObjectName(QStringLiteral("cbDiffuseRadiation"));
    rad->addWidget(rbAggregatedRadiation, 0, 0);
    rad->addWidget(rbDirectandDiffuse, 0, 1);
    rad->addWidget(laSymbol2, 1, 0);
    rad->addWidget(cbDirectOrAggregatedRad, 1, 1);
    rad->addWidget(laDiffuseRadiation, 2, 0);
    rad->addWidget(cbDiffuseRadiation, 2, 1);
    series->addWidget(gbSelectRadiationTS, 1, 0, 1, 3);
    panTopLeft->addWidget(gbSelectTimeSeriesBase);

    panShading = new QWidget(tsTech);
    panShading->setObjectName(QStringLiteral("panShading"));
    auto* shading = new QVBoxLayout(panShading);
    shading->setContentsMargins(0, 0, 0, 0);
    cbArrayShading = new QCheckBox(QStringLiteral("Include effects of array shading"), panShading);
    cbArrayShading->setObjectName(QStringLiteral("cbArrayShading"));
    shading->addWidget(cbArrayShading);
    gbArrayShading = new QGroupBox(panShading);
    gbArrayShading->setObjectName(QStringLiteral("gbArrayShading"));
    auto* geo = new QGridLayout(gbArrayShading);
    // The designed values stand until a unit with shading is loaded.
    edInclGround = new TSolarNumberEdit(gbArrayShading, "edInclGround", 0, 0, 90);
    edUnitHeight = new TSolarNumberEdit(gbArrayShading, "edUnitHeight", 2, 0, 500);
    cboArrayHeight = new QComboBox(gbArrayShading);
    cboArrayHeight->setObjectName(QStringLiteral("cboArrayHeight"));
    edOrientationGround = new TSolarNumberEdit(gbArrayShading, "edOrientationGround", 0, -180, 180);
    edNumberOfRows = new TSolarNumberEdit(gbArrayShading, "edNumberOfRows", 0, 1, 100, 1);
    edDistBetweenRows = new TSolarNumberEdit(gbArrayShading, "edDistBetweenRows", 2, 1, 500, 1);
    cboArrayDistance = new QComboBox(gbArrayShading);
    cboArrayDistance->setObjectName(QStringLiteral("cboArrayDistance"));
    // The last widget of each grid line carries the row++, so a widget added to a line must go
    // before that one or it lands a line too low.
    int row = 0;
    geo->addWidget(new QLabel(QStringLiteral("Inclination, ground"), gbArrayShading), row, 0);
    geo->addWidget(edInclGround, row, 1);
    geo->addWidget(new QLabel(QStringLiteral("degree"), gbArrayShading), row++, 2);
    geo->addWidget(new QLabel(QStringLiteral("Height, units"), gbArrayShading), row, 0);
    geo->addWidget(edUnitHeight, row, 1);
    geo->addWidget(cboArrayHeight, row++, 2);
    geo->addWidget(new QLabel(QStringLiteral("Orientation of ground"), gbArrayShading), row, 0);
    geo->addWidget(edOrientationGround, row, 1);
    geo->addWidget(new QLabel(QStringLiteral("degree (Deviation from south)"), gbArrayShading), row++, 2);
    geo->addWidget(new QLabel(QStringLiteral("Number of rows"), gbArrayShading), row, 0);
    geo->addWidget(edNumberOfRows, row++, 1);
    geo->addWidget(new QLabel(QStringLiteral("Distance between rows"), gbArrayShading), row, 0);
    geo->addWidget(edDistBetweenRows, row, 1);
    geo->addWidget(cboArrayDistance, row++, 2);
    shading->addWidget(gbArrayShading);
    gbArrayShading->setVisible(false);
    panTopLeft->addWidget(panShading);
    capAsGraphicsButton = new QPushButton(QStringLiteral("Graph"), tsTech);
    capAsGraphicsButton->setObjectName(QStringLiteral("capAsGraphicsButton"));
    panTopLeft->addWidget(capAsGraphicsButton);
    panTopLeft->addStretch();

    AddExpressionField(edInclinationEx, flSolar);
    AddExpressionField(edOrientationEx, flSolar);

    // One connection covers both directions: the buttons are exclusive, so rbAggregatedRadiation
    // toggles on every switch. Qt has already updated the other button by then, which is why the
    // handler can read rbDirectandDiffuse.
    connect(rbAggregatedRadiation, &QRadioButton::toggled, this, &TEUSolarBaseForm::rbAggregatedRadiationClick);
    connect(cbDirectOrAggregatedRad, &QComboBox::currentIndexChanged, this,
            &TEUSolarBaseForm::cbDirectOrAggregatedRadPropertiesChange);
    connect(cbArrayShading, &QCheckBox::toggled, this, &TEUSolarBaseForm::cbArrayShadingClick);
    connect(vOperationDep, &QCheckBox::toggled, this, [this](bool On) { PCDepGroupBox->setVisible(On); });
    connect(capAsGraphicsButton, &QPushButton::clicked, this, &TEUSolarBaseForm::ShowAsGraphics);
}

TEUSolarBaseForm::~TEUSolarBaseForm() = default;

// Makes a line edit a formula field: the event filter tracks its focus, and the map keeps the
// context its function list and test need. ListWithItem decides whether the function list also
// receives the edited item. Registering the same edit again replaces its entry.
void TEUSolarBaseForm::AddExpressionField(QLineEdit* Edit, int32_t Context, bool ListWithItem)
{
    Edit->setProperty("tag", FormulaFieldTag);
    Edit->installEventFilter(this);
    FExpressionFields[Edit] = {Context, ListWithItem};
}

// Only registered edits are treated here, and the event is still passed on, so the edit keeps its
// normal focus and double-click behaviour.
bool TEUSolarBaseForm::eventFilter(QObject* Watched, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(Watched);
    if (edit && FExpressionFields.count(edit)) {
        if (e->type() == QEvent::FocusIn) LastFocussedTextEdit = edit;
        if (e->type() == QEvent::MouseButtonDblClick) {
            // Must be set before ShowFunctionList, which finds the field and its context through
            // this pointer.
            LastFocussedTextEdit = edit;
            ShowFunctionList();
        }
    }
    return TProdUnitGenForm::eventFilter(Watched, e);
}

// Refills the three series combos with the same names, each item carrying its series ID. Clearing
// drops the old selection, so SelectSeries has to come afterwards.
void TEUSolarBaseForm::InitComponents()
{
    TObjectStringList names;
    if (TExtCondCalc* ext = GetExtCondCalc()) ext->WeatherNames(names);
    if (names.Count() == 0) names.Add(QStringLiteral("(No time series attached)"));
    for (QComboBox* c : {cbTemperatures, cbDirectOrAggregatedRad, cbDiffuseRadiation}) {
        const QSignalBlocker block(c);
        c->clear();
        for (int32_t i = 0; i < names.Count(); ++i)
            c->addItem(names.Strings[i], QVariant::fromValue(uint32_t(names.Objects[i])));
        // Qt selects the first item added to an empty combo; resetting to -1 keeps that series
        // from looking like the user's choice.
        c->setCurrentIndex(-1);
    }
}

uint32_t TEUSolarBaseForm::SelectedSeries(const QComboBox* Combo)
{
    return Combo->currentIndex() < 0 ? 0 : Combo->currentData().toUInt();
}

// Selects the first item with this ID, or nothing if there is none. With items 3 and 5 and a
// stored ID of 7 the combo goes blank, and the next LocSetData stores 0. Signals are blocked, so a
// caller must refresh dependent widgets itself.
void TEUSolarBaseForm::SelectSeries(QComboBox* Combo, uint32_t Id)
{
    const QSignalBlocker block(Combo);
    int at = -1;
    for (int i = 0; i < Combo->count() && at < 0; ++i)
        if (Combo->itemData(i).toUInt() == Id) at = i;
    Combo->setCurrentIndex(at);
}

void TEUSolarBaseForm::GetData()
{
    TProdUnitGenForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    // The state is dereferenced further down without another check, so one is added if the plant
    // has none.
    if (!u->State0()) u->OperState().Add();
    TSolarUnitData& s = u->SolarUnit();
    capAsGraphicsButton->hide();
    // With no field remembered, the function list and formula test of this class do nothing until
    // a formula field gets the focus.
    LastFocussedTextEdit = nullptr;
    InitComponents();
    edInclinationEx->setText(FormulaShown(s.InclinationEx()));
    edOrientationEx->setText(FormulaShown(s.OrientationEx()));
    {
        // Both buttons are blocked because checking one also unchecks the other. The handler is
        // called by hand below, once the series are selected.
        const QSignalBlocker a(rbAggregatedRadiation), b(rbDirectandDiffuse);
        (s.AggregatedRadFlag() ? rbAggregatedRadiation : rbDirectandDiffuse)->setChecked(true);
    }
    SelectSeries(cbTemperatures, uint32_t(s.AmbientWeatherTSID()));
    SelectSeries(cbDirectOrAggregatedRad, uint32_t(s.DirectOrAggregatedRadTSID()));
    if (rbDirectandDiffuse->isChecked()) SelectSeries(cbDiffuseRadiation, uint32_t(s.DiffuseRadTSID()));
    // The loading above ran with signals blocked, so labels, visibility and the deviation text are
    // brought into line here. This must follow the selection, because the deviation text depends
    // on the chosen radiation series.
    rbAggregatedRadiationClick();
    cbDirectOrAggregatedRadPropertiesChange();

    TOperState& st = *u->State0();
    // Working copies of the flags and priorities; LocSetData assigns them back to the state.
    FLocPPDepControlFlags.Assign(st.PPDepControlFlags());
    FLocPriorities.Assign(st.PrioritiesNew());

    SbFillUnitCombo(cboArrayHeight, "cboDistanceRep", s.ArrayShadingHeightUnitStr());
    SbFillUnitCombo(cboArrayDistance, "cboDistanceRep", s.ArrayShadingDistanceUnitStr());
    SbFillUnitCombo(cboAmbientUnit, "cboTemperatureRep", s.AmbientTempUnitStr());
    {
        const QSignalBlocker block(cbArrayShading);
        cbArrayShading->setChecked(s.IncludeArrayShading());
    }
    gbArrayShading->setVisible(s.IncludeArrayShading());
    // The height is shown as at least 1 even when shading is off, matching the lower limit
    // LocSetData applies: a stored 0 appears as 1, although the field itself accepts 0.
    edUnitHeight->setValue(std::max(s.UnitHeight(), 1.0));
    if (s.IncludeArrayShading()) {
        edInclGround->setValue(s.InclinationGround());
        edOrientationGround->setValue(s.OrientationGround());
        edNumberOfRows->setValue(s.NumberOfRows());
        edDistBetweenRows->setValue(s.DistanceBetweenRows());
    }
}

// Calls TKVBaseSiteForm directly and passes over TProdUnitGenForm::SetData; the part of
// TProdUnitGenForm comes in through LocSetData. If _Exit is set after the base call, LocSetData is
// not run.
void TEUSolarBaseForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

// Runs from SetData and also from ShowGraph, so it must work while the form stays open, and
// repeatedly.
void TEUSolarBaseForm::LocSetData()
{
    TProdUnitGenForm::LocSetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    if (!u->State0()) u->OperState().Add();
    TSolarUnitData& s = u->SolarUnit();
    // Cleared before the setters below, so that MarkCalcChangedIf, which reads this flag, does not
    // see a change left over from an earlier store.
    s.SetLChanged(false);
    s.SetInclinationEx(FormulaStored(edInclinationEx->text()));
    s.SetOrientationEx(FormulaStored(edOrientationEx->text()));
    s.SetAmbientWeatherTSID(int32_t(SelectedSeries(cbTemperatures)));
    s.SetAggregatedRadFlag(rbAggregatedRadiation->isChecked());
    s.SetDirectOrAggregatedRadTSID(int32_t(SelectedSeries(cbDirectOrAggregatedRad)));
    // In aggregated mode there is no separate diffuse series, so 0 is stored whatever the combo
    // holds.
    s.SetDiffuseRadTSID(rbAggregatedRadiation->isChecked() ? 0 : int32_t(SelectedSeries(cbDiffuseRadiation)));

    TOperState& st = *u->State0();
    // Ensures a first power-curve line exists, the one WriteSolarOutput fills with the output
    // formula.
    if (st.PowerCurve().Count() == 0) st.PowerCurve().Add();
    st.SetEnableFormulars(true);
    st.PPDepControlFlags().Assign(FLocPPDepControlFlags);
    st.PrioritiesNew().Assign(FLocPriorities);

    s.SetAmbientTempUnitStr(SbStoredUnit(cboAmbientUnit, "cboTemperatureRep"));
    s.SetIncludeArrayShading(cbArrayShading->isChecked());
    // With shading off the stored geometry stays as it was.
    if (cbArrayShading->isChecked()) {
        s.SetInclinationGround(edInclGround->value());
        s.SetUnitHeight(edUnitHeight->value() < 1 ? 1.0 : edUnitHeight->value());
        s.SetOrientationGround(edOrientationGround->value());
        // Rounds to a whole number of rows and keeps at least one.
        s.SetNumberOfRows(std::max(int32_t(std::lround(edNumberOfRows->value())), 1));
        s.SetDistanceBetweenRows(edDistBetweenRows->value());
        s.SetArrayShadingHeightUnitStr(SbStoredUnit(cboArrayHeight, "cboDistanceRep"));
        s.SetArrayShadingDistanceUnitStr(SbStoredUnit(cboArrayDistance, "cboDistanceRep"));
    }
}

// Choosing aggregated radiation also clears the diffuse selection, so after switching back the
// user has to pick that series again.
void TEUSolarBaseForm::rbAggregatedRadiationClick()
{
    const bool both = rbDirectandDiffuse->isChecked();
    laSymbol2->setText(both ? QStringLiteral("Direct radiation") : QStringLiteral("Aggregated radiation"));
    laDiffuseRadiation->setVisible(both);
    cbDiffuseRadiation->setVisible(both);
    if (!both) {
        const QSignalBlocker block(cbDiffuseRadiation);
        cbDiffuseRadiation->setCurrentIndex(-1);
    }
}

// Chooses the label from the hemisphere of the selected radiation series. Latitude stays 0 without
// a calculator, a series or a defined location, and 0 counts as south: 52 gives "(Deviation from
// South)", -33 gives "(Deviation from North)". Only the label changes; the entered orientation is
// not converted.
void TEUSolarBaseForm::cbDirectOrAggregatedRadPropertiesChange()
{
    double latitude = 0;
    if (TExtCondCalc* ext = GetExtCondCalc())
        if (const uint32_t id = SelectedSeries(cbDirectOrAggregatedRad))
            if (const TExtCondWeather* w = ext->GetWeatherUID(id))
                if (w->LocationDefined()) latitude = w->Latitude();
    laDeviationFromSouth->setText(latitude >= 0 ? QStringLiteral("(Deviation from South)")
                                                : QStringLiteral("(Deviation from North)"));
}

void TEUSolarBaseForm::cbArrayShadingClick()
{
    gbArrayShading->setVisible(cbArrayShading->isChecked());
}

// When no registered field has been focused, the lookup fails and only the base part runs. The
// hook is optional, so it is tested before the call.
void TEUSolarBaseForm::ShowFunctionList()
{
    TProdUnitGenForm::ShowFunctionList();
    const auto f = FExpressionFields.find(LastFocussedTextEdit);
    if (f == FExpressionFields.end() || !BaseFormHooks().ShowFunctionList) return;
    BaseFormHooks().ShowFunctionList(LastFocussedTextEdit, f->second.Context, f->second.ListWithItem ? Data() : nullptr);
}

void TEUSolarBaseForm::CheckFormula()
{
    TProdUnitGenForm::CheckFormula();
    const auto f = FExpressionFields.find(LastFocussedTextEdit);
    if (f == FExpressionFields.end() || !BaseFormHooks().TestFormula) return;
    // Tests the text as displayed, which may not be stored yet; it is not passed through
    // FormulaStored as in LocSetData.
    BaseFormHooks().TestFormula(LastFocussedTextEdit->text(), f->second.Context, nullptr);
}

// Before must be the FirstStateSignature taken ahead of the store, otherwise there is nothing to
// compare. The calculation flag is only ever set here, so a mark from an earlier change survives.
void TEUSolarBaseForm::MarkCalcChangedIf(TEnergyPlant& U, const QString& Before)
{
    if (U.SolarUnit().LChanged() || FirstStateSignature(U) != Before) U.SetCalcChanged(true);
}

void TEUSolarBaseForm::ShowGraph(int32_t Kind)
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    // Stores the widgets first so the graph shows the current entries. The edited item is
    // therefore changed by showing a graph, even though the form stays open.
    LocSetData();
    // The window keeps a copy of its own: the item changes with the next store.
    auto copy = std::make_unique<TEnergyPlant>();
    u->CloneBaseData(*copy);
    copy->SetUniqueID(1);
    TExtCondCalc* ext = GetExtCondCalc();
    // Ownership of the copy passes to the window. Without an external-conditions calculator both
    // times are 0; Kind 1 gives the duration curve and any other value the line chart.
    ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent>(copy.release()), ext ? ext->CalcStartTime() : 0,
                                  ext ? ext->CalcEndTime() : 0, Kind == 1 ? ctDurationCurve : ctLines, true);
}

void TEUSolarBaseForm::ShowAsGraphics()
{
    ShowGraph(0);
}

void TEUSolarBaseForm::ShowAsDurationCurve()
{
    ShowGraph(1);
}

// Replaces all energy types of the first power-curve line by one output: Carrier, with Symbol as
// its formula and Unit as its power unit. Without a state or with carrier 0 nothing is touched. If
// no data name is found for the carrier, its ID is set but the line is left without energy types.
void WriteSolarOutput(TEnergyPlant& U, uint32_t Carrier, const QString& Symbol, const QString& Unit)
{
    TOperState* st = U.State0();
    if (!st || Carrier == 0) return;
    if (st->PowerCurve().Count() == 0) st->PowerCurve().Add();
    TPowerCurve& pc = st->PowerCurve().Items(0);
    TEnergyTypesColl& types = pc.energyTypes();
    // Deletes from the end so the remaining indexes stay valid while the collection shrinks.
    for (int32_t i = types.Count() - 1; i >= 0; --i) types.Delete(i);
    // The list is only extended when empty; output IDs after the first keep their values.
    if (st->FuelOutputIDs().Count() < 1) st->FuelOutputIDs().SetCount(1);
    st->FuelOutputIDs().SetItem(0, Carrier);
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const QString name = fuels ? fuels->UidToDataName(Carrier) : QString();
    if (name.isEmpty()) return;
    TenergyType& t = types.Add();
    t.SeteName(name);
    t.SetLChanged(false);
    t.SeteType(kEnergyTypeFuel);
    TPowerCurveElement& out = t.Output();
    out.SetLChanged(false);
    // The number is set to 0 and UseEX switched on, so the formula in ValueEx is marked as the
    // source of the output.
    out.SetValue(0);
    out.SetValueEx(Symbol);
    out.SetUseEX(true);
    out.SetpuAsString(Unit);
    // Comes last, when the new entry has its name, type and output.
    U.UpdateEnergyTypeFuelDic(false);
}

}  // namespace kx
