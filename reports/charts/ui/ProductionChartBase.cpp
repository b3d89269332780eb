/*
 * Runs a form that shows one chart per project alternative, fed by what the user picks in its
 * controls. StoreSettings reads the controls into the chart settings, FillCharts turns energy rows
 * into series for each alternative and period, and UpdateChartDisplay activates one period and
 * renders. A change of input runs the whole path through ChartUpdateEvent; a change of appearance
 * goes through ChartDisplayUpdateEvent, which reuses the series. Charts, DockPanels, Alternatives
 * and SeriesOf share one index, the alternative's position. CurrentlyUpdatingControls makes these
 * steps return at once while code, not the user, changes the controls.
 */
#include "reports/charts/ui/ProductionChartBase.h"

#include "document/GraphicalComponent.h"
#include "document/KVMain.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KVCChartSeries.h"
#include "platform/rtl/NumFormat.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCore/QBuffer>
#include <QtCore/QEvent>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtGui/QTextDocumentFragment>
#include <QtSvg/QSvgGenerator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// The palette while no diagram data is registered (the diagram's default list).
const uint32_t FixedPalette[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
                                 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0x4080FF, 0xFF8040};

QCheckBox* CheckedBox(const QString& Caption, QWidget* Parent)
{
    auto* b = new QCheckBox(Caption, Parent);
    b->setChecked(true);
    return b;
}

QComboBox* LabelledCombo(const QString& ObjectName, const QString& Caption, QVBoxLayout* Into, QWidget* Parent)
{
    auto* label = new QLabel(Caption, Parent);
    auto* c = new QComboBox(Parent);
    c->setObjectName(ObjectName);
    // UpdateSelectionControls finds the label through this link to hide it together with its combo
    // box.
    label->setBuddy(c);
    Into->addWidget(label);
    Into->addWidget(c);
    return c;
}

void SetChecked(QListWidgetItem* Item, bool Checked) { Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked); }
bool IsChecked(const QListWidgetItem* Item) { return Item->checkState() == Qt::Checked; }

// The list owns the item. Its text serves as the key in lookups, so the flags leave out editing.
// Setting the state sends itemChanged, so callers hold CurrentlyUpdatingControls meanwhile.
QListWidgetItem* AddCheckItem(QListWidget* List, const QString& Text, bool Checked)
{
    auto* item = new QListWidgetItem(Text, List);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    SetChecked(item, Checked);
    return item;
}

}  // namespace

// Red sits in the low byte: 0x4080FF becomes red 255, green 128, blue 64.
QColor RowColor(uint32_t Color) { return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)); }

// A row's own colour wins unless it is NoOwnColor or white; next comes the diagram's palette, then
// the fixed one. That wraps around its 16 entries, so position 17 takes entry 1, green, and a
// negative position takes entry 0.
QColor PointColour(int32_t Position, uint32_t Color)
{
    Color &= 0xFFFFFFu;
    if (Color != NoOwnColor && Color != 0xFFFFFFu) return RowColor(Color);
    if (const IKXV5GraphicData* g = KXV5GraphicData()) return RowColor(uint32_t(g->GetColor(Position)));
    const int32_t n = int32_t(std::size(FixedPalette));
    return RowColor(FixedPalette[Position < 0 ? 0 : Position % n]);
}

// Builds and connects the controls only. The combo boxes have no entries and ChartArea has no
// charts until FormCreate has run.
TProductionChartBaseForm::TProductionChartBaseForm(QWidget* Parent) : QWidget(Parent)
{
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    top->addLayout(row);

    auto* input = new QGroupBox(QStringLiteral("Select input"), this);
    auto* in = new QVBoxLayout(input);
    cbChartConcerns = LabelledCombo(QStringLiteral("cbChartConcerns"), QStringLiteral("Chart concerns"), in, input);
    cbResolution = LabelledCombo(QStringLiteral("cbResolution"), QStringLiteral("Select resolution"), in, input);
    cbCategory = LabelledCombo(QStringLiteral("cbCategory"), QStringLiteral("Category"), in, input);
    cbSiteSelector = LabelledCombo(QStringLiteral("cbSiteSelector"), QStringLiteral("Site"), in, input);
    cbElecMarket = LabelledCombo(QStringLiteral("cbElecMarket"), QStringLiteral("Market electricity"), in, input);
    cbQuanConcern = LabelledCombo(QStringLiteral("cbQuanConcern"), QStringLiteral("Quantity concern"), in, input);
    auto* copyRow = new QHBoxLayout();
    bbtCopyImage = new QToolButton(input);
    bbtCopyImage->setText(QStringLiteral("Copy as metafile"));
    bbtCopyBitmap = new QToolButton(input);
    bbtCopyBitmap->setText(QStringLiteral("Copy as bitmap"));
    copyRow->addWidget(bbtCopyImage);
    copyRow->addWidget(bbtCopyBitmap);
    copyRow->addStretch();
    in->addLayout(copyRow);
    row->addWidget(input);

    auto* visual = new QGroupBox(QStringLiteral("Visual Setup"), this);
    auto* vis = new QHBoxLayout(visual);
    auto* left = new QVBoxLayout();
    cbDisplayLegend = CheckedBox(QStringLiteral("Display legend"), visual);
    cbDisplayTitle = CheckedBox(QStringLiteral("Display title"), visual);
    cbDisplayValues = CheckedBox(QStringLiteral("Display values"), visual);
    left->addWidget(cbDisplayLegend);
    left->addWidget(cbDisplayTitle);
    left->addWidget(cbDisplayValues);
    cbTimeSelector = new QComboBox(visual);
    cbTimeSelector->setObjectName(QStringLiteral("cbTimeSelector"));
    left->addWidget(cbTimeSelector);
    cbValueType = new QComboBox(visual);
    cbValueType->setObjectName(QStringLiteral("cbValueType"));
    left->addWidget(cbValueType);
    VisualSetupRow = new QHBoxLayout();
    left->addLayout(VisualSetupRow);
    left->addStretch();
    vis->addLayout(left);
    cbIncludedValues = new QListWidget(visual);
    cbIncludedValues->setObjectName(QStringLiteral("cbIncludedValues"));
    cbIncludedValues->setToolTip(QStringLiteral("No data selected"));
    vis->addWidget(cbIncludedValues, 1);
    cbCheckGraphVisible = new QListWidget(visual);
    cbCheckGraphVisible->setObjectName(QStringLiteral("cbCheckGraphVisible"));
    vis->addWidget(cbCheckGraphVisible);
    row->addWidget(visual, 1);

    ChartArea = new QWidget(this);
    ChartArea->setMinimumSize(600, 380);
    top->addWidget(ChartArea, 1);

    // These choose the data, so each change fetches and charts anew.
    for (QComboBox* c : {cbChartConcerns, cbResolution, cbCategory, cbSiteSelector, cbElecMarket, cbQuanConcern})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ChartUpdateEvent(); });
    connect(cbIncludedValues, &QListWidget::itemChanged, this, [this] { ChartUpdateEvent(); });
    // These, like the time, value type and graph lists below, change only the view, so the stored
    // series are kept.
    for (QCheckBox* b : {cbDisplayLegend, cbDisplayTitle, cbDisplayValues})
        connect(b, &QCheckBox::toggled, this, [this] { ChartDisplayUpdateEvent(); });
    for (QComboBox* c : {cbTimeSelector, cbValueType})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ChartDisplayUpdateEvent(); });
    connect(cbCheckGraphVisible, &QListWidget::itemChanged, this, [this] { ChartDisplayUpdateEvent(); });
    connect(bbtCopyImage, &QToolButton::clicked, this, [this] { btCopyImageClick(); });
    connect(bbtCopyBitmap, &QToolButton::clicked, this, [this] { btCopyBitmapClick(); });
}

TProductionChartBaseForm::~TProductionChartBaseForm() = default;

// The charts come first because InitControls lists their alternatives. While IsLoadingData is set
// FillCharts returns at once, so the charts get no data here; that happens when the form is shown.
void TProductionChartBaseForm::FormCreate()
{
    CreateCharts();
    IsLoadingData = true;
    InitControls();
    SetupCharts();
    ChartUpdateEvent();
    IsLoadingData = false;
}

void TProductionChartBaseForm::CreateCharts()
{
    // A widget takes only one layout, so the old one goes before a new one is made. That frees no
    // widgets; the panels are deleted next, each with the group box and view inside it.
    delete ChartArea->layout();
    for (QFrame* f : DockPanels) delete f;
    Charts.clear();
    DockPanels.clear();
    GroupBoxes.clear();
    Alternatives.clear();
    auto* dock = new QHBoxLayout(ChartArea);
    dock->setContentsMargins(0, 0, 0, 0);
    TKVMainList& list = KVMainList();
    for (int32_t a = 0; a < list.Count(); ++a) {
        auto* panel = new QFrame(ChartArea);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        auto* box = new QGroupBox(panel);
        box->setFlat(true);
        box->setStyleSheet(QStringLiteral("QGroupBox { border: 0; }"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        // The view takes ownership of the chart and the box owns the view, so deleting the panel
        // frees all three.
        auto* view = new QChartView(new QChart(), box);
        view->setRenderHint(QPainter::Antialiasing, true);
        view->chart()->setAnimationOptions(QChart::NoAnimation);
        // Mouse events of a graphics view reach its viewport, so the filter sits there and not on
        // the view.
        view->viewport()->installEventFilter(this);
        boxLayout->addWidget(view);
        panelLayout->addWidget(box);
        dock->addWidget(panel, 1);
        Charts.push_back(view);
        DockPanels.push_back(panel);
        GroupBoxes.push_back(box);
        Alternatives.push_back(list.Items(a));
    }
    SeriesOf.assign(Charts.size(), {});
}

// The editor opens on the release that ends a double click, when the button is up again, and that
// release is then consumed. The flag is cleared even if no editor hook is set or the object is not
// a viewport of Charts, in which case the event goes on to the base class.
bool TProductionChartBaseForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        fDoubleClicked = true;
    } else if (Event->type() == QEvent::MouseButtonRelease && fDoubleClicked) {
        fDoubleClicked = false;
        for (QChartView* v : Charts)
            if (v->viewport() == Watched && ChartUtilityHooks().ShowQChartEditor) {
                ChartUtilityHooks().ShowQChartEditor(v->chart(), this);
                return true;
            }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TProductionChartBaseForm::SetupCharts()
{
    for (QChartView* v : Charts) {
        QChart* c = v->chart();
        QFont f = c->titleFont();
        f.setPointSize(15);
        c->setTitleFont(f);
        c->setTitle(QString());
        c->legend()->setAlignment(Qt::AlignBottom);
        KeepChartTextsWhole(c);
        c->setBackgroundRoundness(0);
        c->setBackgroundVisible(false);
        c->setPlotAreaBackgroundVisible(false);
        v->setStyleSheet(QStringLiteral("background: transparent"));
    }
}

void TProductionChartBaseForm::InitControls()
{
    {
        // Clearing and filling send change signals; the flag keeps them from starting updates on
        // half-filled lists. The scope ends before UpdateSelectionControls and the calls after it,
        // since these return at once while the flag is set.
        TFlagScope busy(CurrentlyUpdatingControls, true);
        cbResolution->clear();
        cbResolution->addItem(QStringLiteral("Yearly"), 0);
        cbResolution->addItem(QStringLiteral("Monthly"), 1);
        cbResolution->setCurrentIndex(0);
        cbSiteSelector->clear();
        // The item data, not the row, is what counts: -1 stands for all sites, otherwise it is the
        // site index.
        cbSiteSelector->addItem(QStringLiteral("All Sites"), -1);
        if (TSitesDataCalc* sites = GetSitesDataCalc())
            for (int32_t s = 0; s < sites->SiteListCount(); ++s) cbSiteSelector->addItem(sites->SiteName(s), s);
        cbSiteSelector->setCurrentIndex(0);
        cbChartConcerns->clear();
        cbChartConcerns->addItem(QStringLiteral("Demands/consumptions"), 0);
        cbChartConcerns->addItem(QStringLiteral("Productions/import"), 1);
        cbChartConcerns->setCurrentIndex(0);
        cbCategory->clear();
        // Each entry keeps the fuel's bare pointer as a number, which SelectedFuel casts back. The
        // fuels must outlive these entries, so the box has to be filled again when they are
        // replaced.
        if (TFuelDataCalc* fuels = GetFuelDataCalc())
            for (int32_t i = 0; i < fuels->FuelCount(); ++i)
                cbCategory->addItem(fuels->FuelName(i), QVariant::fromValue<quintptr>(quintptr(fuels->GetData(i))));
        cbCategory->setCurrentIndex(cbCategory->count() > 0 ? 0 : -1);
        cbValueType->clear();
        // An entry's position becomes ValueType, so this order has to agree with the ms constants
        // in MarkText.
        for (const char* t : {"Absolute values", "Percentage", "Label", "Label percentage", "Label value"})
            cbValueType->addItem(QString::fromLatin1(t), cbValueType->count());
        cbValueType->setCurrentIndex(0);
        cbElecMarket->clear();
        if (IMarketsCalc* markets = GetMarketsCalc())
            for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m)
                if (TPriorityPeriods* market = markets->GetData(mmtWholesale, m))
                    cbElecMarket->addItem(market->GetDataName(), QVariant::fromValue<quintptr>(quintptr(market)));
        cbElecMarket->setCurrentIndex(cbElecMarket->count() > 0 ? 0 : -1);
        cbCheckGraphVisible->clear();
        cbCheckGraphVisible->setVisible(Alternatives.size() > 1);
        // The order follows Alternatives, which lets a row number serve as chart index. Only the
        // current alternative starts ticked, so only its panel is shown at first.
        for (TKVMain* alt : Alternatives) AddCheckItem(cbCheckGraphVisible, alt->GetAltName(), alt == CurrentKVMain());
    }
    UpdateSelectionControls();
    StoreSettings();
    UpdateChartDisplay();
}

TSerializedChartSettings& TProductionChartBaseForm::GetGraphConfig()
{
    if (!FGraphConfig) FGraphConfig = std::make_unique<TSerializedChartSettings>();
    return *FGraphConfig;
}

TResolutionPeriod TProductionChartBaseForm::SelectedResolution() const
{
    return cbResolution->currentData().toInt() == 1 ? rpMonth : rpYear;
}

TFuels* TProductionChartBaseForm::SelectedFuel() const
{
    return reinterpret_cast<TFuels*>(cbCategory->currentData().value<quintptr>());
}

bool TProductionChartBaseForm::ElectricitySelected() const
{
    const TFuels* f = SelectedFuel();
    // The null test matters: with no fuel selected, a null from GetDemandTypeFuel would otherwise
    // compare equal and count as electricity.
    return f && f == GetDemandTypeFuel(dtElectricity);
}

// Counts the periods that begin before the calculation ends, so a started one counts in full. From
// 1 January 2024 to 1 January 2026 gives 2 years or 24 months; an end on 1 March 2025 gives 2
// years. The small margin keeps rounding in the end time from adding a period. The count stops at
// 1201 and is never below 1.
int32_t TProductionChartBaseForm::PeriodCount(TResolutionPeriod Resolution) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 1;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    const int32_t step = Resolution == rpMonth ? 1 : 12;
    int32_t n = 0;
    while (n < 100 * 12 + 1 && IncMonth(start, n * step) < end - 1e-9) ++n;
    return std::max(1, n);
}

// Steps from the calculation start, not from the previous period: period 3 lies 3 months on, or 36
// when yearly. Without external conditions the start is 0.
TDateTime TProductionChartBaseForm::PeriodStart(TResolutionPeriod Resolution, int32_t Period) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    return IncMonth(start, Period * (Resolution == rpMonth ? 1 : 12));
}

// The stored resolution is still the previous one here, because StoreSettings runs later. The cast
// is needed since GetGraphConfig may create the settings.
bool TProductionChartBaseForm::TimeSelectorIsEmptyOrStale(TResolutionPeriod Selected) const
{
    return cbTimeSelector->count() == 0 || Selected != const_cast<TProductionChartBaseForm*>(this)->GetGraphConfig().Resolution;
}

// Callers hold CurrentlyUpdatingControls, as refilling the box sends index changes. The first
// period is selected again, and a box with a single period is hidden.
void TProductionChartBaseForm::RebuildTimeSelector(bool ByYear)
{
    const TResolutionPeriod res = ByYear ? rpYear : SelectedResolution();
    cbTimeSelector->clear();
    const QString format = res == rpMonth ? QStringLiteral("mmm yyyy") : QStringLiteral("yyyy");
    for (int32_t p = 0; p < PeriodCount(res); ++p) {
        const TDateTime t = PeriodStart(res, p);
        cbTimeSelector->addItem(FormatDateTime(format, t), t);
    }
    cbTimeSelector->setCurrentIndex(0);
    cbTimeSelector->setVisible(cbTimeSelector->count() > 1);
}

void TProductionChartBaseForm::UpdateSelectionControls()
{
    if (CurrentlyUpdatingControls) return;
    TFlagScope busy(CurrentlyUpdatingControls, true);
    if (TimeSelectorIsEmptyOrStale(SelectedResolution())) RebuildTimeSelector(false);
    if (cbCategory->count() == 0) return;
    TFuels* fuel = SelectedFuel();
    // The list of units is rebuilt only when it is empty or the fuel differs from the stored one,
    // so a chosen unit survives other changes. This too needs the settings from before
    // StoreSettings.
    if (!(cbQuanConcern->count() > 0 && GetGraphConfig().Fuel == fuel)) {
        QStringList units;
        if (fuel) {
            units << fuel->GetUnitName();
            if (fuel->GetHeatValueChecked() && fuel->euHeatUnitStr() != fuel->GetUnitName()) units << fuel->euHeatUnitStr();
            for (int32_t i = 0; i < fuel->MoreUnits().Count(); ++i) units << fuel->MoreUnits().GetItems(i).NameStr;
        }
        cbQuanConcern->clear();
        // The caption is for show; the bare unit in the item data is what StoreSettings keeps.
        for (const QString& u : units) cbQuanConcern->addItem(QStringLiteral("Quantity") + u, u);
        cbQuanConcern->setEnabled(units.size() > 1);
        cbQuanConcern->setCurrentIndex(units.isEmpty() ? -1 : 0);
    }
    // Electricity is chosen by market and other fuels by site, so one of the two boxes is shown.
    const bool elec = ElectricitySelected();
    cbElecMarket->setVisible(elec);
    cbSiteSelector->setVisible(!elec);
    // Their captions go with them.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == cbElecMarket || l->buddy() == cbSiteSelector) l->setVisible(l->buddy()->isVisibleTo(this));
}

// Copies the controls into the settings that filling and rendering read. It does nothing while the
// flag is set, so a half-changed form is not stored.
void TProductionChartBaseForm::StoreSettings()
{
    if (CurrentlyUpdatingControls) return;
    TSerializedChartSettings& s = GetGraphConfig();
    s.Concerns = cbChartConcerns->currentData().toInt() == 1 ? ccProductions_import : ccDemands_consumptions;
    s.Fuel = SelectedFuel();
    s.QuantityConcern = cbQuanConcern->currentData().toString();
    s.Resolution = SelectedResolution();
    s.ValueType = std::max(0, cbValueType->currentData().toInt());
    s.ElectricMarket = reinterpret_cast<TPriorityPeriods*>(cbElecMarket->currentData().value<quintptr>());
    s.SiteIndex = cbSiteSelector->currentIndex() < 0 ? -1 : cbSiteSelector->currentData().toInt();
    s.DisplayTitle = cbDisplayTitle->isChecked();
    s.DisplayValues = cbDisplayValues->isChecked();
    s.DisplayLegend = cbDisplayLegend->isChecked();
    // This is the last period's index, not the count: 24 months give 23, and FillCharts loops up
    // to and including it.
    s.TimeSeriesSelectionCount = PeriodCount(s.Resolution) - 1;
    s.TimeSelectorIndex = std::max(0, cbTimeSelector->currentIndex());
    s.TimeSelectorTime = cbTimeSelector->currentData().toDouble();
    s.VisibleGraphs.clear();
    for (int i = 0; i < cbCheckGraphVisible->count(); ++i)
        s.VisibleGraphs.push_back({cbCheckGraphVisible->item(i)->text(), IsChecked(cbCheckGraphVisible->item(i))});
    s.VisibleValues.clear();
    for (int i = 0; i < cbIncludedValues->count(); ++i)
        s.VisibleValues.push_back({cbIncludedValues->item(i)->text(), IsChecked(cbIncludedValues->item(i))});
}

QString TProductionChartBaseForm::GetTimeSelectorText(int32_t Period)
{
    const TResolutionPeriod res = GetGraphConfig().Resolution;
    return FormatDateTime(res == rpMonth ? QStringLiteral("mmm yyyy") : QStringLiteral("yyyy"), PeriodStart(res, Period));
}

std::vector<std::pair<QString, uint32_t>> TProductionChartBaseForm::GetNameColourPairs()
{
    std::vector<std::pair<QString, uint32_t>> pairs;
    for (const TEnergyRec& r : AProdConsList) pairs.emplace_back(r.Name, r.Color);
    return pairs;
}

// Collects the names in every alternative for the period in Resol, so that one list serves all
// charts, and skips duplicates. All entries come back ticked.
void TProductionChartBaseForm::RebuildIncludedValues()
{
    TFlagScope busy(CurrentlyUpdatingControls, true);
    QStringList names;
    for (const auto& [name, colour] : GetNameColourPairs())
        if (!names.contains(name)) names << name;
    if (Alternatives.size() > 1) {
        TKVMain* was = CurrentKVMain();
        {
            TCurrentKVMainGuard keep;
            for (TKVMain* alt : Alternatives) {
                SetCurrentKVMain(alt);
                TEnergyRecList other;
                GetEnergyRecList(Resol, other);
                for (const TEnergyRec& r : other)
                    if (!names.contains(r.Name)) names << r.Name;
            }
        }
        // The alternative being charted must be current again before its rows are reloaded for the
        // caller.
        SetCurrentKVMain(was);
        AProdConsList.clear();
        GetEnergyRecList(Resol, AProdConsList);
    }
    cbIncludedValues->clear();
    for (const QString& n : names) AddCheckItem(cbIncludedValues, n, true);
}

// Builds the series for every alternative and every period, so that choosing another time later
// only changes which one is active. Does nothing during loading or without categories.
void TProductionChartBaseForm::FillCharts()
{
    if (CurrentlyUpdatingControls || IsLoadingData || cbCategory->count() == 0) return;
    TSerializedChartSettings& s = GetGraphConfig();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    Resol = TResolutionRec();
    Resol._ResPeriod = s.Resolution;
    Resol._SiteNdx = s.SiteIndex;
    Resol._PrioPerNdx = 0;
    Resol._FuelNdx = 0;
    if (fuels)
        for (int32_t i = 0; i < fuels->FuelCount(); ++i)
            if (fuels->GetData(i) == s.Fuel) Resol._FuelNdx = i;
    Resol._aType = TeType::etFuel;
    // Electricity is looked up by market for all sites together; without a market the id is 0.
    if (s.Fuel && s.Fuel == GetDemandTypeFuel(dtElectricity)) {
        Resol._SiteNdx = -1;
        Resol._MarketID = s.ElectricMarket ? s.ElectricMarket->UniqueID() : 0;
    }
    Resol._Concerns = s.Concerns;
    for (auto& series : SeriesOf) series.clear();
    const double scale = s.Fuel && !s.QuantityConcern.isEmpty() ? s.Fuel->GetEnergyUnitScaleFactor(s.QuantityConcern) : 1;
    for (size_t a = 0; a < Alternatives.size(); ++a) {
        SetCurrentKVMain(Alternatives[a]);
        for (int32_t t = 0; t <= s.TimeSeriesSelectionCount; ++t) {
            Resol._ResPeriodIndex = t;
            AProdConsList.clear();
            GetEnergyRecList(Resol, AProdConsList);
            TChartSeriesModel series = CreateSeries();
            series.Title = GetTimeSelectorText(t);
            series.Start = PeriodStart(s.Resolution, t);
            // A copy, so it survives when RebuildIncludedValues reloads AProdConsList below. The
            // row pointers are taken only after that reload for the same reason.
            const auto pairs = GetNameColourPairs();
            bool missing = AProdConsList.empty();
            for (const TEnergyRec& r : AProdConsList)
                missing = missing || cbIncludedValues->findItems(r.Name, Qt::MatchExactly).isEmpty();
            if (missing) RebuildIncludedValues();
            for (const auto& [name, colour] : pairs) {
                const TEnergyRec* row = nullptr;
                for (const TEnergyRec& r : AProdConsList)
                    if (r.Name == name) {
                        row = &r;
                        break;
                    }
                // The place in the list also picks the palette colour, so unticking one value
                // leaves the colours of the others alone.
                int32_t p = -1;
                for (int i = 0; i < cbIncludedValues->count(); ++i)
                    if (cbIncludedValues->item(i)->text() == name) p = i;
                if (p < 0 || !IsChecked(cbIncludedValues->item(p))) continue;
                // The factor divides: 7200 with a factor of 3.6 gives 2000. A zero factor leaves
                // the value as it is, and a name without a row counts as 0.
                const double value = row ? (scale != 0 ? row->Energy / scale : row->Energy) : 0;
                series.Points.push_back({value, name, PointColour(p, row ? row->Color : colour)});
            }
            series.Active = series.Points.empty();
            SeriesOf[a].push_back(std::move(series));
        }
    }
    for (size_t a = 0; a < Charts.size(); ++a) DecorateChart(int32_t(a));
}

void TProductionChartBaseForm::DecorateChart(int32_t Chart)
{
    QChart* c = Charts[size_t(Chart)]->chart();
    QFont f = c->titleFont();
    f.setPointSize(13);
    c->setTitleFont(f);
    // The chart's title is rich text: lines are broken by <br>, names are escaped.
    QStringList lines = {cbChartConcerns->currentText(), cbCategory->currentText()};
    if (Alternatives.size() > 1) lines << QStringLiteral("(") + Alternatives[size_t(Chart)]->GetAltName() + QLatin1Char(')');
    for (QString& l : lines) l = l.toHtmlEscaped();
    c->setTitle(lines.join(QStringLiteral("<br>")));
    QFont legend = c->legend()->font();
    legend.setBold(false);
    c->legend()->setFont(legend);
}

// Builds both texts and returns what ValueType asks for, the plain value when it is none of the
// cases. With 30 out of a total of 120 the percentage is 25; a total of 0 gives 0 instead of a
// division by zero.
QString TProductionChartBaseForm::MarkText(const TChartPoint& Point, double Total) const
{
    const TSerializedChartSettings& s = const_cast<TProductionChartBaseForm*>(this)->GetGraphConfig();
    const QString value = FormatFloat(QStringLiteral("#,##0.0 "), Point.Value) + s.QuantityConcern;
    const QString percent = FormatFloat(QStringLiteral("##0.0 %"), Total != 0 ? Point.Value / Total * 100 : 0);
    switch (s.ValueType) {
        case msPercent: return percent;
        case msLabel: return Point.Label;
        case msLabelPercent: return Point.Label + QLatin1Char(' ') + percent;
        case msLabelValue: return Point.Label + QLatin1Char(' ') + value;
        default: return value;
    }
}

void TProductionChartBaseForm::UpdateChartDisplay()
{
    if (CurrentlyUpdatingControls) return;
    const TSerializedChartSettings& s = GetGraphConfig();
    for (auto& chart : SeriesOf)
        for (size_t i = 0; i < chart.size(); ++i) chart[i].Active = int32_t(i) == s.TimeSelectorIndex;
    RenderCharts();
    cbValueType->setEnabled(s.DisplayValues);
    for (size_t i = 0; i < DockPanels.size() && i < s.VisibleGraphs.size(); ++i)
        DockPanels[i]->setVisible(s.VisibleGraphs[i].Visible);
    int checked = 0;
    for (const TGraphState& g : s.VisibleGraphs) checked += g.Visible ? 1 : 0;
    // btCopyImageClick copies a single chart, so the button works only while exactly one is
    // ticked.
    bbtCopyImage->setEnabled(checked == 1);
}

void TProductionChartBaseForm::RenderCharts()
{
    const TSerializedChartSettings& s = GetGraphConfig();
    for (size_t a = 0; a < Charts.size(); ++a) {
        RenderChart(int32_t(a));
        QChart* c = Charts[a]->chart();
        if (!s.DisplayTitle) c->setTitle(QString());
        c->legend()->setVisible(s.DisplayLegend);
        ApplySkinColorsToChart(c);
        // Set again after the skin colours, which keeps the chart transparent whatever they
        // changed.
        c->setBackgroundVisible(false);
        FitChartTexts(c);
    }
}

// The order matters: UpdateSelectionControls compares the controls with the old settings,
// StoreSettings replaces these, FillCharts reads the new ones and UpdateChartDisplay shows the
// result.
void TProductionChartBaseForm::ChartUpdateEvent()
{
    UpdateSelectionControls();
    StoreSettings();
    FillCharts();
    UpdateChartDisplay();
}

void TProductionChartBaseForm::ChartDisplayUpdateEvent()
{
    StoreSettings();
    UpdateChartDisplay();
}

// Fills the charts on each showing, also the first, since FormCreate leaves them without data.
void TProductionChartBaseForm::FormShow() { ChartUpdateEvent(); }

void TProductionChartBaseForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

// Takes over the other form's choices, mostly by position, so both forms need the same entries in
// the same order. It ends by storing the settings; the charts are not refilled here.
void TProductionChartBaseForm::AssignValuesFromChart(TProductionChartBaseForm& Other)
{
    try {
        {
            TFlagScope busy(CurrentlyUpdatingControls, true);
            for (auto [mine, theirs] :
                 {std::pair{cbChartConcerns, Other.cbChartConcerns}, std::pair{cbCategory, Other.cbCategory},
                  std::pair{cbResolution, Other.cbResolution}, std::pair{cbValueType, Other.cbValueType},
                  std::pair{cbElecMarket, Other.cbElecMarket}, std::pair{cbSiteSelector, Other.cbSiteSelector}})
                mine->setCurrentIndex(theirs->currentIndex());
            const TSerializedChartSettings& o = Other.GetGraphConfig();
            cbDisplayTitle->setChecked(o.DisplayTitle);
            cbDisplayValues->setChecked(o.DisplayValues);
            cbDisplayLegend->setChecked(o.DisplayLegend);
        }
        // The flag is released for this call, which would otherwise return at once. It rebuilds
        // the units and periods for the new fuel and resolution, and only then can their positions
        // be copied below.
        UpdateSelectionControls();
        TFlagScope busy(CurrentlyUpdatingControls, true);
        const TSerializedChartSettings& o = Other.GetGraphConfig();
        for (int i = 0; i < cbCheckGraphVisible->count() && size_t(i) < o.VisibleGraphs.size(); ++i)
            SetChecked(cbCheckGraphVisible->item(i), o.VisibleGraphs[size_t(i)].Visible);
        bool missing = false;
        for (const TGraphState& v : o.VisibleValues)
            missing = missing || cbIncludedValues->findItems(v.GraphName, Qt::MatchExactly).isEmpty();
        if (missing) {
            cbIncludedValues->clear();
            for (const TGraphState& v : o.VisibleValues) AddCheckItem(cbIncludedValues, v.GraphName, true);
        }
        for (int i = 0; i < cbIncludedValues->count() && size_t(i) < o.VisibleValues.size(); ++i)
            SetChecked(cbIncludedValues->item(i), o.VisibleValues[size_t(i)].Visible);
        cbQuanConcern->setCurrentIndex(Other.cbQuanConcern->currentIndex());
        cbTimeSelector->setCurrentIndex(Other.cbTimeSelector->currentIndex());
        // Released early, since StoreSettings does nothing while the flag is set.
        busy.Restore();
        StoreSettings();
    } catch (...) {
        // A selection the other form has and this one lacks is not taken over.
    }
}

// Draws the chart at its present size on screen. An index out of range throws from at.
QByteArray TProductionChartBaseForm::ChartSvg(int32_t Alternative) const
{
    QChartView* v = Charts.at(size_t(Alternative));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(v->size());
    svg.setViewBox(QRect(QPoint(0, 0), v->size()));
    // The generator writes the title as it stands: plain text, escaped here.
    QString title = QTextDocumentFragment::fromHtml(v->chart()->title()).toPlainText();
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    svg.setTitle(title.toHtmlEscaped());
    QPainter p(&svg);
    v->render(&p);
    // The generator writes the document when painting ends, so this has to come before the buffer
    // is read.
    p.end();
    return buffer.data();
}

// Records the chart as a picture at print size and puts the view's size back afterwards. Rect is
// in millimetres: a width of 127 gives 750 pixels, and a side is never less than 1 pixel.
void TProductionChartBaseForm::PrintChart(TReportCanvas& Canvas, int32_t Alternative, const QRectF& Rect)
{
    QChartView* v = Charts.at(size_t(Alternative));
    const QSize was = v->size();
    // Laid out at 150 pixels an inch: the screen's fonts leave the axis room for its labels.
    const int w = std::max(1, int(std::lround(Rect.width() / 25.4 * 150))), h = std::max(1, int(std::lround(Rect.height() / 25.4 * 150)));
    v->resize(w, h);
    // The chart is resized directly so that its layout does not wait for the view's resize event.
    v->chart()->resize(w, h);
    QPicture picture;
    {
        QPainter p(&picture);
        // The picture's bounds must be the chart's own: a picture that paints outside
        // them is placed by what it painted, not by the rectangle.
        p.setClipRect(QRect(0, 0, w, h));
        // The chart's own background is off, so the picture gets white beneath it.
        p.fillRect(QRect(0, 0, w, h), Qt::white);
        v->chart()->scene()->render(&p, QRectF(0, 0, w, h), QRectF(0, 0, w, h));
    }
    picture.setBoundingRect(QRect(0, 0, w, h));
    Canvas.DrawPicture(Rect, picture);
    v->resize(was);
}

void TProductionChartBaseForm::btCopyImageClick()
{
    for (int i = 0; i < cbCheckGraphVisible->count() && size_t(i) < Charts.size(); ++i) {
        if (!IsChecked(cbCheckGraphVisible->item(i))) continue;
        // The clipboard takes ownership of this object. It carries the drawing as SVG and as an
        // image, for programs that accept only one of them.
        auto* mime = new QMimeData();
        mime->setData(QStringLiteral("image/svg+xml"), ChartSvg(i));
        mime->setImageData(Charts[size_t(i)]->grab().toImage());
        QGuiApplication::clipboard()->setMimeData(mime);
        return;
    }
}

// Grabs the whole chart area, so all panels shown end up in one image.
void TProductionChartBaseForm::btCopyBitmapClick() { QGuiApplication::clipboard()->setImage(ChartArea->grab().toImage()); }

}  // namespace kx
