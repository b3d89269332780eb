/*
 * Edits one wind farm unit: wind speed series and heights, power curve with optional scaling, or a
 * fixed annual production from which a wind speed factor is worked out. GetData copies the unit
 * into the widgets and the curve table, and LocSetData writes them back and marks the unit for
 * recalculation where something changed. In between, edits pass through UpdatePowerCurve, which
 * refills the modified column, the chart and the maximum fields from ScaleFactor. FLoading is the
 * shared guard that keeps the table's change signal from starting that refresh while code, not the
 * user, fills the table.
 */
#include "editors/ui/EUWindFarm.h"

#include "editors/WindCurvePaste.h"
#include "formula/ui/ChartUtils.h"
#include "overviews/ui/TableGraphicFrm.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"

#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kx {

namespace {

// The range must be set before a value is loaded: a QSpinBox clamps setValue to its range, which
// by default ends at 99, so a hub height of 120 would turn into 99.
QSpinBox* WholeEdit(QWidget* Parent, const char* Name, int Min = 0, int Max = std::numeric_limits<int>::max())
{
    auto* e = new QSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setRange(Min, Max);
    // Without keyboard tracking valueChanged comes when typing is finished, so entering 120 does
    // not rescale the curve for 1 and 12 on the way.
    e->setKeyboardTracking(false);
    return e;
}

// A disabled field made here is for display: the user cannot type in it, its arrows are removed,
// and code fills it through setValue. The wide range is there because the default upper limit of
// 99.99 would clamp powers and annual productions; callers narrow it where a field has real
// limits.
QDoubleSpinBox* ShownNumber(QWidget* Parent, const char* Name, int Decimals, bool Enabled)
{
    auto* e = new QDoubleSpinBox(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setDecimals(Decimals);
    e->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    e->setGroupSeparatorShown(true);
    e->setKeyboardTracking(false);
    e->setEnabled(Enabled);
    if (!Enabled) e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return e;
}

}  // namespace

// Builds the technical page and sets the starting choices before any signal is connected, so no
// handler runs on a half-built form. For that reason the visibility has to be applied by hand at
// the end.
TEUWindfarmfrm::TEUWindfarmfrm(QWidget* parent) : TProdUnitGenForm(parent)
{
    setObjectName(QStringLiteral("EUWindfarmfrm"));
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUWindfarmfrm");
    DefName = QStringLiteral("Wind farm");
    DefNew = QStringLiteral("New");
    DefSubType = 0;
    ShowAsGraphicsEnabled = true;

    auto* tech = new QGridLayout(tsTech);
    auto* left = new QVBoxLayout();
    gbWindSpeedSpec = new QGroupBox(QStringLiteral("Wind speed data"), tsTech);
    gbWindSpeedSpec->setObjectName(QStringLiteral("gbWindSpeedSpec"));
    auto* ws = new QGridLayout(gbWindSpeedSpec);
    cboWindSpeedTS = new QComboBox(gbWindSpeedSpec);
    cboWindSpeedTS->setObjectName(QStringLiteral("cboWindSpeedTS"));
    cboWindSpeedTS->setPlaceholderText(QStringLiteral("(select)"));
    edMeasureHeight = WholeEdit(gbWindSpeedSpec, "edMeasureHeight");
    edHubHeigth = WholeEdit(gbWindSpeedSpec, "edHubHeigth");
    edHellMann = ShownNumber(gbWindSpeedSpec, "edHellMann", 2, true);
    edHellMann->setRange(0, 10);
    edHellMann->setSingleStep(0.01);
    ws->addWidget(new QLabel(QStringLiteral("Time series"), gbWindSpeedSpec), 0, 0);
    ws->addWidget(cboWindSpeedTS, 0, 1, 1, 2);
    ws->addWidget(new QLabel(QStringLiteral("Measure height"), gbWindSpeedSpec), 1, 0);
    ws->addWidget(edMeasureHeight, 1, 1);
    ws->addWidget(new QLabel(QStringLiteral("m"), gbWindSpeedSpec), 1, 2);
    ws->addWidget(new QLabel(QStringLiteral("Hub height"), gbWindSpeedSpec), 2, 0);
    ws->addWidget(edHubHeigth, 2, 1);
    ws->addWidget(new QLabel(QStringLiteral("m"), gbWindSpeedSpec), 2, 2);
    ws->addWidget(new QLabel(QStringLiteral("Hellmann exponent"), gbWindSpeedSpec), 3, 0);
    ws->addWidget(edHellMann, 3, 1);
    left->addWidget(gbWindSpeedSpec);

    rgCalcType = new QGroupBox(QStringLiteral("Calculation type"), tsTech);
    rgCalcType->setObjectName(QStringLiteral("rgCalcType"));
    auto* ct = new QVBoxLayout(rgCalcType);
    // Qt makes radio buttons exclusive among those with the same parent. This pair and the
    // percentage/absolute pair stay independent because each sits in its own group box.
    rbProdCalc = new QRadioButton(QStringLiteral("Annual production calculated"), rgCalcType);
    rbProdFixed = new QRadioButton(QStringLiteral("Fixed annual production"), rgCalcType);
    rbProdCalc->setChecked(true);
    ct->addWidget(rbProdCalc);
    ct->addWidget(rbProdFixed);
    left->addWidget(rgCalcType);

    auto* outRow = new QHBoxLayout();
    cbOutputEnergyType = new QComboBox(tsTech);
    cbOutputEnergyType->setObjectName(QStringLiteral("cbOutputEnergyType"));
    outRow->addWidget(new QLabel(QStringLiteral("Output energy type"), tsTech));
    outRow->addWidget(cbOutputEnergyType, 1);
    left->addLayout(outRow);

    cbAdvanced = new QCheckBox(QStringLiteral("Advanced (scale power curve)"), tsTech);
    cbAdvanced->setObjectName(QStringLiteral("cbAdvanced"));
    left->addWidget(cbAdvanced);
    gbPowerCurveScaling = new QGroupBox(tsTech);
    gbPowerCurveScaling->setObjectName(QStringLiteral("gbPowerCurveScaling"));
    auto* sc = new QGridLayout(gbPowerCurveScaling);
    rbPercentage = new QRadioButton(QStringLiteral("Percentage"), gbPowerCurveScaling);
    rbAbsoluteMax = new QRadioButton(QStringLiteral("Absolute (Max)"), gbPowerCurveScaling);
    rbPercentage->setChecked(true);
    sc->addWidget(rbPercentage, 0, 0);
    sc->addWidget(rbAbsoluteMax, 0, 1);
    // The percentage and absolute widgets share the same grid cells in row 1, so one set must be
    // hidden at any time; ShowScaleMode does the switching.
    laScalePCto = new QLabel(QStringLiteral("Scale power curve to"), gbPowerCurveScaling);
    edScalePct = WholeEdit(gbPowerCurveScaling, "edScalePct");
    laScaleUnit = new QLabel(QStringLiteral("%"), gbPowerCurveScaling);
    laScaleUnit->setObjectName(QStringLiteral("laScaleUnit"));
    laMaxpowerPart1 = new QLabel(QStringLiteral("Max. power in "), gbPowerCurveScaling);
    laMaxPowerPart2 = new QLabel(QStringLiteral("modified power curve"), gbPowerCurveScaling);
    edScaleMW = WholeEdit(gbPowerCurveScaling, "edScaleMW");
    sc->addWidget(laScalePCto, 1, 0);
    sc->addWidget(laMaxpowerPart1, 1, 0);
    sc->addWidget(laMaxPowerPart2, 2, 0);
    sc->addWidget(edScalePct, 1, 1);
    sc->addWidget(edScaleMW, 1, 1);
    sc->addWidget(laScaleUnit, 1, 2);
    edMaxPowerInPC2 = ShownNumber(gbPowerCurveScaling, "edMaxPowerInPC2", 0, false);
    sc->addWidget(new QLabel(QStringLiteral("Max. power in original power curve"), gbPowerCurveScaling), 3, 0);
    sc->addWidget(edMaxPowerInPC2, 3, 1);
    sc->addWidget(new QLabel(QStringLiteral("kW"), gbPowerCurveScaling), 3, 2);
    laScaleNote = new QLabel(gbPowerCurveScaling);
    laScaleNote->setObjectName(QStringLiteral("laScaleNote"));
    laScaleNote->setWordWrap(true);
    // Stays hidden until UpdatePowerCurve finds a curve that cannot be scaled to a maximum.
    laScaleNote->hide();
    sc->addWidget(laScaleNote, 4, 0, 1, 3);
    left->addWidget(gbPowerCurveScaling);

    gbProductionModification = new QGroupBox(QStringLiteral("Wind speed modification"), tsTech);
    gbProductionModification->setObjectName(QStringLiteral("gbProductionModification"));
    auto* pm = new QGridLayout(gbProductionModification);
    edAnnualProduction = ShownNumber(gbProductionModification, "edAnnualProduction", 0, true);
    edAnnualProduction->setRange(0, 1e12);
    edWidspeedModFactor = ShownNumber(gbProductionModification, "edWidspeedModFactor", 2, false);
    edMaxPowerInPC1 = ShownNumber(gbProductionModification, "edMaxPowerInPC1", 0, false);
    pm->addWidget(new QLabel(QStringLiteral("Annual production"), gbProductionModification), 0, 0);
    pm->addWidget(edAnnualProduction, 0, 1);
    pm->addWidget(new QLabel(QStringLiteral("MWh"), gbProductionModification), 0, 2);
    pm->addWidget(new QLabel(QStringLiteral("Wind speed modification factor"), gbProductionModification), 1, 0);
    pm->addWidget(edWidspeedModFactor, 1, 1);
    pm->addWidget(new QLabel(QStringLiteral("(Calculated)"), gbProductionModification), 1, 2);
    pm->addWidget(new QLabel(QStringLiteral("Max. power in power curve"), gbProductionModification), 2, 0);
    pm->addWidget(edMaxPowerInPC1, 2, 1);
    pm->addWidget(new QLabel(QStringLiteral("kW"), gbProductionModification), 2, 2);
    left->addWidget(gbProductionModification);
    capAsGraphicsButton = new QPushButton(QStringLiteral("Graph"), tsTech);
    capAsGraphicsButton->setObjectName(QStringLiteral("capAsGraphicsButton"));
    left->addWidget(capAsGraphicsButton);
    left->addStretch();
    tech->addLayout(left, 0, 0);

    Panel1 = new QWidget(tsTech);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    FTableGraphicFrm = new TTableGraphicFrm(Panel1);
    p1->addWidget(FTableGraphicFrm);
    // The chart has to be created before ApplyVisibility and GetData look for its second series,
    // the modified curve.
    FTableGraphicFrm->ChartCreate();
    FTableGraphicFrm->cxPageControl1->setCurrentWidget(FTableGraphicFrm->tsLinear);
    FTableGraphicFrm->popConversion->addAction(QStringLiteral("Copy via clipboard from AeroLux"), this,
                                               [this] { CopyfromclipboardAeroLux1Click(); });
    tech->addWidget(Panel1, 0, 1);
    tech->setColumnStretch(1, 1);

    // Listening to one button of the pair is enough: it toggles both when it is chosen and when
    // the other one is.
    connect(rbProdCalc, &QRadioButton::toggled, this, [this] { rgCalcTypeClick(); });
    connect(cbAdvanced, &QCheckBox::toggled, this, [this] { cbAdvancedClick(); });
    // The fields are switched before the curve is refreshed. The refresh itself picks the scale
    // from the buttons, which have already changed when this signal arrives.
    connect(rbPercentage, &QRadioButton::toggled, this, [this](bool On) {
        ShowScaleMode(On);
        UpdatePowerCurve();
    });
    connect(edScalePct, &QSpinBox::valueChanged, this, [this] { UpdatePowerCurve(); });
    connect(edScaleMW, &QSpinBox::valueChanged, this, [this] { UpdatePowerCurve(); });
    connect(edAnnualProduction, &QDoubleSpinBox::valueChanged, this, [this] { edAnnualProductionChanged(); });
    connect(vOperationDep, &QCheckBox::toggled, this, [this](bool On) { PCDepGroupBox->setVisible(On); });
    // UpdatePowerCurve writes into this same model, so without the FLoading test it would be
    // called again by its own writes.
    connect(FTableGraphicFrm->ConversionTable(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!FLoading) UpdatePowerCurve();
    });
    connect(capAsGraphicsButton, &QPushButton::clicked, this, [this] { ShowAsGraphics(); });
    ApplyVisibility();
    ShowScaleMode(true);
}

TEUWindfarmfrm::~TEUWindfarmfrm() = default;

// Index 0 is the calculated production and 1 the fixed one. ScaleFactor, ApplyVisibility and
// LocSetData all decide by this number.
int TEUWindfarmfrm::CalcTypeIndex() const
{
    return rbProdFixed->isChecked() ? 1 : 0;
}

// An index other than 1 selects the calculated production. Checking a button emits toggled, so
// GetData blocks both buttons around this call.
void TEUWindfarmfrm::SetCalcTypeIndex(int Index)
{
    (Index == 1 ? rbProdFixed : rbProdCalc)->setChecked(true);
}

void TEUWindfarmfrm::FillOutputEnergyTypes()
{
    // The output combo box stores positions in this list as item data, so a refill must be
    // followed by a rebuild of the combo box, as GetData does.
    FEnergyTypeList = CarrierList();
}

// Scaling counts only when the production is calculated and Advanced is ticked. With a fixed
// production a ticked Advanced box is hidden together with its group, the modified column and the
// second chart series, and ScaleFactor tests the same two conditions.
void TEUWindfarmfrm::ApplyVisibility()
{
    const bool calc = CalcTypeIndex() == 0;
    const bool scaled = calc && cbAdvanced->isChecked();
    cbAdvanced->setVisible(calc);
    gbPowerCurveScaling->setVisible(scaled);
    FTableGraphicFrm->convGrid->setColumnHidden(TTableGraphicFrm::TableOutModified, !scaled);
    // The chart may be absent or hold just the entered curve, so the second series is touched only
    // when it exists.
    if (FTableGraphicFrm->chart1 && FTableGraphicFrm->chart1->series().size() > 1)
        FTableGraphicFrm->chart1->series()[1]->setVisible(scaled);
    gbProductionModification->setVisible(!calc);
}

void TEUWindfarmfrm::rgCalcTypeClick()
{
    ApplyVisibility();
}

void TEUWindfarmfrm::cbAdvancedClick()
{
    // ApplyVisibility shows or hides the group as a whole; the mode is then set again inside it
    // before the modified column is recalculated.
    ApplyVisibility();
    ShowScaleMode(rbPercentage->isChecked());
    UpdatePowerCurve();
}

void TEUWindfarmfrm::ShowScaleMode(bool Percentage)
{
    edScalePct->setVisible(Percentage);
    laScalePCto->setVisible(Percentage);
    laMaxpowerPart1->setVisible(!Percentage);
    laMaxPowerPart2->setVisible(!Percentage);
    edScaleMW->setVisible(!Percentage);
    // The absolute maximum is entered in kW, the unit of the table's power column.
    laScaleUnit->setText(Percentage ? QStringLiteral("%") : QStringLiteral("kW"));
}

// Gives the number by which each entered power is multiplied. At 80 percent it is 0.8, so 2000 kW
// becomes 1600 kW. With an absolute maximum of 1500 kW on a curve that peaks at 3000 kW it is 0.5.
// Without active scaling it is 1, and the modified column repeats the entered one.
double TEUWindfarmfrm::ScaleFactor() const
{
    if (CalcTypeIndex() != 0 || !cbAdvanced->isChecked()) return 1;
    if (rbPercentage->isChecked()) return edScalePct->value() / 100.0;
    const double max = FTableGraphicFrm->MaxOut();
    // A curve without any power has no maximum to scale to: it stays as entered.
    return max > 0 ? edScaleMW->value() / max : 1;
}

// Recalculates the modified column from the entered one and then refreshes everything that depends
// on it. The entered powers are never changed here, so repeated calls do not compound the scale:
// at 50 percent, 1000 kW gives 500 kW however often this runs.
void TEUWindfarmfrm::UpdatePowerCurve()
{
    TNullableTableModel* m = FTableGraphicFrm->ConversionTable();
    if (FTableGraphicFrm->convGrid->currentIndex().isValid())
        FTableGraphicFrm->convGrid->closePersistentEditor(FTableGraphicFrm->convGrid->currentIndex());
    const double f = ScaleFactor();
    // The flag is saved and restored rather than simply cleared, so a caller that is itself
    // loading keeps its guard.
    const bool wasLoading = FLoading;
    FLoading = true;
    for (int r = 0; r < m->rowCount(); ++r) {
        const TNullableDouble speed = m->Value(r, TTableGraphicFrm::TableInput);
        const TNullableDouble power = m->Value(r, TTableGraphicFrm::TableOutput);
        // A row lacking its speed or its power gets an empty modified cell instead of 0, which
        // would look like a real point.
        m->SetValue(r, TTableGraphicFrm::TableOutModified,
                    speed && power ? TNullableDouble(*power * f) : TNullableDouble());
    }
    FLoading = wasLoading;
    // This is the case in which ScaleFactor falls back to 1, and the note tells the user why the
    // curve did not move.
    const bool unscalable = CalcTypeIndex() == 0 && cbAdvanced->isChecked() && !rbPercentage->isChecked() &&
                            FTableGraphicFrm->MaxOut() <= 0;
    laScaleNote->setText(unscalable ? QStringLiteral("The power curve has no power above 0, so it cannot be scaled "
                                                     "to a maximum; it is shown unscaled.")
                                    : QString());
    laScaleNote->setVisible(unscalable);
    FTableGraphicFrm->DrawConversionGraph();
    // Both fields show the maximum of the curve as entered, not of the scaled one.
    edMaxPowerInPC1->setValue(FTableGraphicFrm->MaxOut());
    edMaxPowerInPC2->setValue(FTableGraphicFrm->MaxOut());
    TEnergyPlant* u = Unit();
    if (u && u->WindFarm().WindFarmCalcType() == wProdFixed) {
        try {
            edWidspeedModFactor->setValue(u->CalcWindFarmModifier(edAnnualProduction->value()));
        } catch (const std::exception&) {
            // The field keeps its value.
        }
    }
}

// Hands the production to the unit and shows the wind speed factor it returns. That field is for
// display only; LocSetData stores the production, not the factor.
void TEUWindfarmfrm::edAnnualProductionChanged()
{
    if (FLoading) return;
    if (TEnergyPlant* u = Unit()) edWidspeedModFactor->setValue(u->CalcWindFarmModifier(edAnnualProduction->value()));
}

// Fills the form in a fixed order: base class, calculation type and scale, table, wind data,
// working copies, chart and combo boxes. The curve is refreshed last, since it needs both the
// scale settings and the rows.
void TEUWindfarmfrm::GetData()
{
    FLoading = true;
    TProdUnitGenForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) {
        // Each way out has to lower the flag, or later table edits would be ignored.
        FLoading = false;
        return;
    }
    if (!u->State0()) u->OperState().Add();
    TOperState& s = *u->State0();
    const TWindFarmData& w = u->WindFarm();
    FillOutputEnergyTypes();
    capAsGraphicsButton->hide();
    // The toggled signal comes only when the box changes, so the panel is set here for a box that
    // already had its loaded state.
    PCDepGroupBox->setVisible(vOperationDep->isChecked());
    {
        // With these signals blocked, the handlers do not recalculate the curve from the rows of
        // the previously shown unit.
        const QSignalBlocker b1(rbProdCalc), b2(rbProdFixed), b3(cbAdvanced), b4(rbPercentage), b5(rbAbsoluteMax),
            b6(edScalePct), b7(edScaleMW), b8(edAnnualProduction);
        SetCalcTypeIndex(w.WindFarmCalcType() == wProdFixed ? 1 : 0);
        cbAdvanced->setChecked(w.Advanced());
        const bool pct = w.ScaleType() == scPCT;
        (pct ? rbPercentage : rbAbsoluteMax)->setChecked(true);
        // Only the field that matches the stored scale type gets the value, the other shows 0;
        // with Advanced off both show 0.
        edScalePct->setValue(w.Advanced() && pct ? int(w.ScaleValue()) : 0);
        edScaleMW->setValue(w.Advanced() && !pct ? int(w.ScaleValue()) : 0);
        ShowScaleMode(pct);
        edAnnualProduction->setValue(w.WindFarmCalcType() == wProdFixed ? w.AnnualProduction() : 0);
    }
    std::vector<TNullableTableModel::TRecord> records;
    const TConversionColl& rows = w.Conversiontable().TableElements();
    // The third cell is left empty because UpdatePowerCurve computes it at the end.
    for (int32_t i = 0; i < rows.Count(); ++i)
        records.push_back({rows.Items(i).ConvInput(), rows.Items(i).ConvOutput(), TNullableDouble()});
    TNullableTableModel* m = FTableGraphicFrm->ConversionTable();
    m->SetColumns({QStringLiteral("Wind speed [m/s]"), QStringLiteral("Power [kW]"), QStringLiteral("Power Modified [kW]")});
    m->Nullable[TTableGraphicFrm::TableInput] = false;
    m->SetRecords(std::move(records));
    {
        const QSignalBlocker b1(edMeasureHeight), b2(edHubHeigth), b3(edHellMann);
        edMeasureHeight->setValue(w.MeasureHeight());
        edHubHeigth->setValue(w.HubHeight());
        edHellMann->setValue(w.HellmannExp());
    }
    // Working copies of the control flags and priorities; the unit's own lists stay as they are
    // until LocSetData writes these back.
    LocPPDepControlFlags.clear();
    for (int32_t i = 0; i < s.PPDepControlFlags().Count(); ++i) LocPPDepControlFlags.push_back(s.PPDepControlFlags()[i]);
    LocPriorities.clear();
    for (int32_t i = 0; i < s.PrioritiesNew().Count(); ++i) LocPriorities.push_back(s.PrioritiesNew()[i]);

    if (QChart* c = FTableGraphicFrm->chart1) {
        c->setTitle(QStringLiteral("Power curve"));
        // value(0) yields null when the chart has no such axis, so the title is then skipped.
        if (auto* x = c->axes(Qt::Horizontal).value(0)) x->setTitleText(QStringLiteral("Wind speed [m/s]"));
        if (auto* y = c->axes(Qt::Vertical).value(0)) y->setTitleText(QStringLiteral("Power [kW]"));
        c->series()[0]->setName(QStringLiteral("Power [kW]"));
        c->series()[1]->setName(QStringLiteral("Power Modified [kW]"));
        ApplySkinColorsToChart(c);
        MakeChartBackTransparent(c);
    }

    {
        const QSignalBlocker block(cboWindSpeedTS);
        cboWindSpeedTS->clear();
        int at = -1;
        if (TExtCondCalc* ext = GetExtCondCalc())
            for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
                const TExtCondWeather* ws = ext->GetWeather(i);
                if (!ws) continue;
                cboWindSpeedTS->addItem(ext->WeatherName(i), QVariant::fromValue(uint32_t(ws->UniqueID())));
                // The position is taken from the combo box, not from i, because missing series are
                // skipped: if the second of three is missing, the third stands at index 1.
                if (ws->UniqueID() == w.WindTSID()) at = cboWindSpeedTS->count() - 1;
            }
        // A series deleted from the project shows as none; the next store drops it.
        cboWindSpeedTS->setCurrentIndex(at);
    }
    {
        const QSignalBlocker block(cbOutputEnergyType);
        cbOutputEnergyType->clear();
        int at = -1;
        const uint32_t out = s.FuelOutputIDs().Count() > 0 ? s.FuelOutputIDs().GetItem(0) : 0;
        for (size_t i = 0; i < FEnergyTypeList.size(); ++i) {
            // Every carrier is added in list order, so here the list position and the combo box
            // index are the same.
            cbOutputEnergyType->addItem(FEnergyTypeList[i].Key, int(i));
            if (FEnergyTypeList[i].Value == out) at = int(i);
        }
        cbOutputEnergyType->setCurrentIndex(at);
    }
    ApplyVisibility();
    FLoading = false;
    UpdatePowerCurve();
}

// Calls the TKVBaseSiteForm step directly and stores the unit's data only if _Exit is not set
// afterwards.
void TEUWindfarmfrm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (!_Exit) LocSetData();
}

// Writes the form into the unit and raises its calculation flag only for real changes. Three
// checks work side by side: the wind data's own changed flag, a row-by-row comparison of the
// curve, and a signature of the first state taken before and after.
void TEUWindfarmfrm::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    // The old site is noted before the base class stores its fields, and the diagram component is
    // moved at the very end.
    StoreOldSiteID(*u);
    TProdUnitGenForm::LocSetData();
    if (!u->State0()) {
        u->OperState().Add();
        u->SetCalcChanged(true);
    }
    TWindFarmData& w = u->WindFarm();
    TOperState& s = *u->State0();
    // Lowered here and read after the curve is stored, so a new wind farm setter that should count
    // as a change belongs between the two.
    w.SetLchanged(false);
    if (CalcTypeIndex() == 0) {
        w.SetWindFarmCalcType(wProdCalc);
        w.SetAdvanced(cbAdvanced->isChecked());
        // With Advanced off, the stored scale type and value are left untouched.
        if (cbAdvanced->isChecked()) {
            if (rbAbsoluteMax->isChecked()) {
                w.SetScaleType(scMW);
                w.SetScaleValue(edScaleMW->value());
            } else {
                w.SetScaleType(scPCT);
                w.SetScaleValue(edScalePct->value());
            }
        }
    } else {
        w.SetWindFarmCalcType(wProdFixed);
    }
    // The ID 0 stands for no wind series chosen.
    w.SetWindTSID(cboWindSpeedTS->currentIndex() >= 0 ? cboWindSpeedTS->currentData().value<uint32_t>() : 0);
    w.SetMeasureHeight(edMeasureHeight->value());
    w.SetHubHeight(edHubHeigth->value());
    w.SetHellmannExp(edHellMann->value());
    // A calculated production stores 0, so a fixed value entered earlier is not kept once the unit
    // is stored in that mode.
    w.SetAnnualProduction(CalcTypeIndex() == 1 ? std::max(0.0, edAnnualProduction->value()) : 0);

    const std::vector<TNullableTableModel::TRecord> rows = FTableGraphicFrm->DisplayedRows();
    TConversionColl& table = w.Conversiontable().TableElements();
    // A different number of rows is a change in itself and rebuilds the table: going from 25 to 26
    // points clears it and adds 26 blank items for the loop below to fill.
    if (table.Count() != int32_t(rows.size())) {
        table.Clear();
        for (size_t i = 0; i < rows.size(); ++i) table.Add();
        u->SetCalcChanged(true);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        TConversionItem& item = table.Items(int32_t(i));
        const double speed = rows[i][TTableGraphicFrm::TableInput].value_or(0);
        const double power = rows[i][TTableGraphicFrm::TableOutput].value_or(0);
        // The comparison has to come before the two setters, which overwrite the old values. An
        // empty cell counts as 0.
        if (item.ConvInput() != speed || item.ConvOutput() != power) u->SetCalcChanged(true);
        item.SetConvInput(speed);
        item.SetConvOutput(power);
    }
    if (w.Lchanged()) u->SetCalcChanged(true);

    // Stays 0 when nothing is selected; the state then gets no output entry below.
    uint32_t outId = 0;
    if (const int i = cbOutputEnergyType->currentIndex(); i >= 0) {
        const int pos = cbOutputEnergyType->itemData(i).toInt();
        if (pos >= 0 && size_t(pos) < FEnergyTypeList.size()) outId = FEnergyTypeList[size_t(pos)].Value;
    }
    // The part's energy type is a demand type: a built-in carrier gives its own, another
    // carrier has none and leaves the stored one.
    for (TDemandType d : {dtHeat, dtElectricity, dtCooling, dtProcHeat})
        if (outId != 0 && DemandTypeFuelID(d) == outId && w.EnergyType() != d) {
            w.SetEnergyType(d);
            u->SetCalcChanged(true);
        }

    // Must be taken before the state is touched. The output entry is cleared and rebuilt on every
    // store, and comparing signatures keeps an unchanged form from asking for a new calculation.
    const QString before = FirstStateSignature(*u);
    s.SetProductionUnitType(puWindfarm);
    s.SetEnableFormulars(true);
    // The list keeps at least one element even when the working copy is empty; the loop then
    // writes nothing into it. The priorities follow the same rule.
    s.PPDepControlFlags().SetCount(std::max<int32_t>(1, int32_t(LocPPDepControlFlags.size())));
    for (size_t i = 0; i < LocPPDepControlFlags.size(); ++i) s.PPDepControlFlags().SetItem(int32_t(i), LocPPDepControlFlags[i]);
    s.PrioritiesNew().SetCount(std::max<int32_t>(1, int32_t(LocPriorities.size())));
    for (size_t i = 0; i < LocPriorities.size(); ++i) s.PrioritiesNew().SetItem(int32_t(i), LocPriorities[i]);
    // Brings the power curve of the state to exactly one row, adding one if there is none and
    // deleting surplus rows from the end. The reference to the row is taken only after that.
    if (s.PowerCurve().Count() == 0) s.PowerCurve().Add();
    while (s.PowerCurve().Count() > 1) s.PowerCurve().Delete(s.PowerCurve().Count() - 1);
    TPowerCurve& row = s.PowerCurve().Items(0);
    row.energyTypes().Clear();
    // Only an empty list is resized, so output IDs after the first remain.
    if (s.FuelOutputIDs().Count() < 1) s.FuelOutputIDs().SetCount(1);
    s.FuelOutputIDs().SetItem(0, outId);
    for (const TStringKVPair& c : FEnergyTypeList)
        if (c.Value == outId && outId != 0) {
            TenergyType& t = row.energyTypes().Add();
            t.SeteName(c.Key);
            t.SeteType(kEnergyTypeFuel);
            t.Output().SetValue(0);
            // The output is given as a symbol, with the plain value at 0 and UseEX switched on, so
            // the power comes from the expression rather than from a fixed number.
            t.Output().SetValueEx(QStringLiteral("xyzWindPowerProdNow"));
            t.Output().SetUseEX(true);
            t.Output().SetpuAsString(QStringLiteral("kW"));
            break;
        }
    s.FuelInputIDs().SetCount(1);
    s.FuelInputIDs().SetItem(0, 0);
    u->UpdateEnergyTypeFuelDic(false);
    if (FirstStateSignature(*u) != before) u->SetCalcChanged(true);
    MoveDiagramComponentToNewSite(*u);
}

void TEUWindfarmfrm::CopyfromclipboardAeroLux1Click()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    PastePowerCurve(text);
}

// Replaces the whole curve with the parsed points; rows are not merged with the existing ones. The
// unit itself changes only when LocSetData runs.
void TEUWindfarmfrm::PastePowerCurve(const QString& Text)
{
    std::vector<TNullableTableModel::TRecord> records;
    for (const TWindCurvePoint& p : ParseWindCurvePaste(Text))
        records.push_back({p.WindSpeed, p.Power, TNullableDouble()});
    // Holds back the table's change signal, so the curve is refreshed once, after all rows are in
    // place.
    FLoading = true;
    FTableGraphicFrm->ConversionTable()->SetRecords(std::move(records));
    FTableGraphicFrm->cChanged = true;
    FLoading = false;
    UpdatePowerCurve();
}

void TEUWindfarmfrm::ShowAsGraphics()
{
    // Stores the form first, because the graph is given the unit and would otherwise show it
    // without the latest edits.
    LocSetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    TExtCondCalc* ext = GetExtCondCalc();
    // The hook is optional, and without external conditions both ends of the period are passed as
    // 0.
    if (BaseFormHooks().ShowTimeSeriesGraph)
        BaseFormHooks().ShowTimeSeriesGraph(u, nullptr, ext ? ext->CalcStartTime() : 0, ext ? ext->CalcEndTime() : 0,
                                            ctLines, true);
}

}  // namespace kx
