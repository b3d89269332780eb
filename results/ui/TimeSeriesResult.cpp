/*
 * Builds the production-graphic window: a stack of time-series charts of the calculation's results
 * for the selected site or for all sites together. GetData drives it: it fills the catalogue GAr,
 * makes a panel, a chart and a series list at the same index for each entry, and lets BuildGraph
 * fill the lists by graph number. The series in ChartSeries are the model and RedrawChart copies
 * them to the chart, so a change of visibility or data belongs in the model first. Header sections
 * and popup menus switch panels through GraphIsVisible and store the choice in the project's
 * items. ResultWindowList knows the open windows and passes scroll position and window length
 * between the synchronised ones.
 */
#include "results/ui/TimeSeriesResult.h"

#include "results/FuelImbalance.h"
#include "results/ui/SelectGraphForm.h"
#include "results/ui/UpdatableSeries.h"

#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EcoReportState.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/ConnectedMarket.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "sites/DemandData.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/UnitsServices.h"

#include <QtCharts/QValueAxis>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The graph type ranges: how many items of a kind fit into their range.
constexpr int32_t kMaxExternalConditionGraphs = 202;  // -500 .. -299
// These limits keep the number ranges that BuildGraph dispatches on apart. Payment 499 gets 499 -
// 1000 = -501; a payment 500 would get -500, which already means external condition 0.
constexpr int32_t kMaxPaymentGraphs = 500;            // -1000 .. -501
// Market index 49 gets 49 - 100 = -51. Index 50 would get -50, the number of the balancing
// markets' graph.
constexpr int32_t kMaxSpotMarketGraphs = 50;          // -100 .. -51
constexpr int32_t kMaxProductionCostGraphs = 49;      // 1 .. 49
// An inlet/outlet store uses its index in two of these ranges, so 100 stores fill 600 .. 699 with
// their power graphs and 700 .. 799 with their storage graphs.
constexpr int32_t kMaxItemGraphs = 100;               // 400 .. 499, 500 .. 599, 600 .. 699, 700 .. 799

// The project's colours keep red in the lowest byte and blue in the third, the reverse of Qt's own
// RGB integers, so they must not go to QColor as a plain number. 0xFF8000 becomes red 0, green
// 128, blue 255. A fourth byte is dropped.
QColor ResultColor(uint32_t C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }
bool IsWhite(const QColor& C) { return C.isValid() && C.red() == 255 && C.green() == 255 && C.blue() == 255; }

// May return null when no project calculation exists. Callers test for it and fall back, for
// instance to a calculation step of 60 minutes.
TProjectID* ProjectIDData()
{
    TProjectIDCalc* c = GetProjectIDCalc();
    return c ? c->GetData() : nullptr;
}

QString ProjectFileName()
{
    const TSettings* s = Settings();
    return s ? s->GetProjectFileName() : QString();
}

// The caption of a section of its own: the name up to the first "[" (the blank
// before it included).
QString SectionCaption(const QString& Name)
{
    // "Heat [MW]" has its bracket at 5, gives "Heat " and, after one blank is chopped, "Heat". A
    // name without a bracket passes through whole. SetHeaderVisibility and
    // HeaderControl1SectionClick later compare the caption with item names, so a change here also
    // changes which item a section is matched to.
    const qsizetype at = Name.indexOf(QLatin1Char('['));
    QString c = at < 0 ? Name : Name.left(at);
    if (c.endsWith(QLatin1Char(' '))) c.chop(1);
    return c;
}

// A widget on a tool bar is shown and hidden through its action (the tool bar itself
// hides widgets that do not fit).
void ShowOnToolBar(QToolBar* Bar, QWidget* W, bool Visible)
{
    // The action that insertWidget returned is not kept when the boxes are made, so it is looked
    // up here by its widget.
    for (QAction* a : Bar->actions())
        if (Bar->widgetForAction(a) == W) {
            a->setVisible(Visible);
            return;
        }
    // A widget that does not sit on the bar has no action there and is switched directly.
    W->setVisible(Visible);
}

// Tells whether a result series holds anything worth a graph. A missing or empty series counts as
// nothing; the comparison is exact, so a tiny remainder of the calculation already counts as use.
// FuelInUse relies on it.
bool SeriesHasNonZero(const TTimeValue* TV)
{
    if (!TV) return false;
    for (double v : TV->ValuesArray())
        if (v != 0) return true;
    return false;
}

}  // namespace

// --- header strip -------------------------------------------------------------------------------

TResultHeaderControl::TResultHeaderControl(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("HeaderControl1"));
    setFixedHeight(20);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The stretch stays the last layout item and takes the spare width, so the buttons stay packed
    // at the left at their fixed widths.
    l->addStretch(1);
}

// Appends a section and returns its index. That index is also stored in the button's click
// handler, so sections can be added at the end or cleared together, but removing or inserting one
// in the middle would make later buttons report the wrong section.
int32_t TResultHeaderControl::Add(const QString& Caption)
{
    TSection s;
    s.Text = Caption;
    s.Button = new QToolButton(this);
    s.Button->setText(Caption);
    s.Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    s.Button->setAutoRaise(true);
    s.Button->setFixedHeight(20);
    // The 24 pixels are room around the text. SetHeaderVisibility sets a wider value later for
    // sections that also carry an icon.
    s.Width = TextWidth(Caption) + 24;
    s.Button->setFixedWidth(s.Width);
    const int32_t ndx = int32_t(FSections.size());
    connect(s.Button, &QToolButton::clicked, this, [this, ndx] { emit SectionClick(ndx); });
    auto* l = static_cast<QHBoxLayout*>(layout());
    // count() - 1 is the place just before the stretch: with two buttons and the stretch the count
    // is 3 and the new button goes in at 2.
    l->insertWidget(l->count() - 1, s.Button);
    FSections.push_back(s);
    return ndx;
}

// The image is also the section's state, not just its icon: 0 is a graph shown, 1 a graph hidden,
// 2 a section that opens a menu, and HeaderControl1SectionClick branches on it. Another value is
// stored but gives an empty icon. An index outside the list throws, because at() checks it.
void TResultHeaderControl::SetImageIndex(int32_t Ndx, int32_t Image)
{
    TSection& s = FSections.at(size_t(Ndx));
    s.ImageIndex = Image;
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogYesButton, QStyle::SP_DialogNoButton,
                                            QStyle::SP_ArrowDown};
    s.Button->setIcon(Image >= 0 && Image <= 2 ? style()->standardIcon(icons[Image]) : QIcon());
}

void TResultHeaderControl::SetWidth(int32_t Ndx, int32_t Width)
{
    TSection& s = FSections.at(size_t(Ndx));
    s.Width = Width;
    s.Button->setFixedWidth(Width);
}

// Measures with the strip's own font, so that section widths can be worked out before the strip is
// laid out or shown.
int32_t TResultHeaderControl::TextWidth(const QString& Text) const
{
    return QFontMetrics(font()).horizontalAdvance(Text);
}

void TResultHeaderControl::Clear()
{
    // The buttons are deleted at once and not with deleteLater, so this must not be reached from
    // inside the click of one of them. The layout drops a deleted widget by itself and keeps its
    // stretch, so Add works again straight away.
    for (TSection& s : FSections) delete s.Button;
    FSections.clear();
}

// --- the window list -------------------------------------------------------------------------

TTimeSeriesResultFormList& ResultWindowList()
{
    // One list for the whole program, created at its first use. It holds plain pointers and owns
    // no window; a window takes itself out in its destructor.
    static TTimeSeriesResultFormList list;
    return list;
}

// Compares addresses and does not look into the window, so it may be asked about a window that has
// been destroyed since the pointer was copied. UpdateScroll and UpdateDaysInWindow depend on that.
bool TTimeSeriesResultFormList::Contains(const TTimeSeriesResultForm* Form) const
{
    return std::find(FItems.begin(), FItems.end(), Form) != FItems.end();
}

// The constructor and each show call this, so a window that is already listed is ignored. With a
// single window there is nothing to synchronise with and its button is disabled; the second window
// enables the button on both.
void TTimeSeriesResultFormList::Add(TTimeSeriesResultForm* Form)
{
    if (!Form || Contains(Form)) return;
    FItems.push_back(Form);
    if (FItems.size() == 1)
        Form->bcbSyncronize->setEnabled(false);
    else
        for (TTimeSeriesResultForm* f : FItems) f->bcbSyncronize->setEnabled(true);
}

// Both closing and destroying a window come here, and the second call finds nothing and returns.
// When one window is left and it is the hosted one, its synchronise button is disabled; a free
// window that remains keeps its button as it is.
void TTimeSeriesResultFormList::Remove(TTimeSeriesResultForm* Form)
{
    const auto it = std::find(FItems.begin(), FItems.end(), Form);
    if (it == FItems.end()) return;
    FItems.erase(it);
    if (FItems.size() == 1 && !FItems.front()->InOwnWindow) FItems.front()->bcbSyncronize->setEnabled(false);
}

void TTimeSeriesResultFormList::HandleNewProject()
{
    // The free windows show the project that goes and keep references to its items:
    // they close with it.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        // Counting down keeps the index right when Remove erases the current entry. The check
        // against Count() covers the case that more than one entry has gone in a single round.
        if (i >= Count()) continue;
        TTimeSeriesResultForm* f = FItems[size_t(i)];
        if (!f->InOwnWindow) continue;
        // Taken off the list before it is hidden, so no synchronisation reaches a window on its
        // way out. deleteLater leaves the destruction to the event loop, after the code that is
        // running now.
        Remove(f);
        f->hide();
        f->deleteLater();
    }
}

void TTimeSeriesResultFormList::UpdateScroll(int32_t newValue)
{
    // Works on a copy because setValue runs handlers that can come back here or change the list.
    // Contains then filters out windows that have left in the meantime.
    const std::vector<TTimeSeriesResultForm*> items = FItems;
    for (TTimeSeriesResultForm* f : items) {
        // Skipping a window that already stands at the value ends the chain. If A moves to 45300,
        // B is set, B's own handler calls this method again, and there A and B are both at 45300
        // and nothing more happens to them.
        if (!Contains(f) || !f->bcbSyncronize->isChecked() || f->ScrollBar1->value() == newValue) continue;
        f->ScrollBar1->setValue(newValue);
    }
}

void TTimeSeriesResultFormList::UpdateDaysInWindow(double newValue)
{
    // Setting a spin box runs that window's ResultDaysInWindowChange, which calls this method
    // again when the window is synchronised. The flag turns these inner calls into nothing, so one
    // change makes one pass over the windows.
    if (FUpdatingDaysInWindow) return;
    FUpdatingDaysInWindow = true;
    try {
        const std::vector<TTimeSeriesResultForm*> items = FItems;
        for (TTimeSeriesResultForm* f : items) {
            if (!Contains(f) || !f->bcbSyncronize->isChecked() || f->daysInWindowSpinEdit->value() == newValue)
                continue;
            f->daysInWindowSpinEdit->setValue(newValue);
        }
    } catch (...) {
        // The list lives as long as the program. A flag left set by an exception would switch off
        // the synchronisation of the window length from then on.
        FUpdatingDaysInWindow = false;
        throw;
    }
    FUpdatingDaysInWindow = false;
}

// --- the window ---------------------------------------------------------------------------------

TTimeSeriesResultForm::TTimeSeriesResultForm(QWidget* Parent) : TTimeSeriesForm(Parent)
{
    setObjectName(QStringLiteral("TimeSeriesResultForm"));
    setWindowTitle(QStringLiteral("Production, graphic"));
    // "Reset Axis" is offered on a time-series graph whose left axis has a fixed end.
    MenuResetAxis1 = PopupMenu1->addAction(QStringLiteral("Reset Axis"));
    // Hidden until PopupMenu1Popup finds a fixed left axis on an external-condition graph.
    MenuResetAxis1->setVisible(false);
    connect(MenuResetAxis1, &QAction::triggered, this, [this] { MenuResetAxis1Click(); });
    menuDefaulttodo = PopupMenu1->addAction(QStringLiteral("Check default"));
    connect(menuDefaulttodo, &QAction::triggered, this, [this] { menuDefaulttodoClick(); });
    // The menu is shared by the charts, so the chart under the mouse is looked up just before it
    // opens. The index found serves as chart index and catalogue index alike, which holds because
    // CreateChartPanels makes one chart for each entry of GAr in order.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        for (int32_t i = 0; i < int32_t(GAr.size()); ++i)
            if (TKxChart* c = GetChart(i); c && c->isVisible() && c->rect().contains(c->mapFromGlobal(QCursor::pos()))) {
                PopupMenu1Popup(i);
                return;
            }
    });
    // The operation-income line above the charts.
    paOperationIncome = new QWidget(this);
    paOperationIncome->setFixedHeight(24);
    auto* incomeLayout = new QHBoxLayout(paOperationIncome);
    incomeLayout->setContentsMargins(4, 0, 4, 0);
    laOperationIncome = new QLabel(paOperationIncome);
    laOperationIncome->setObjectName(QStringLiteral("laOperationIncome"));
    incomeLayout->addWidget(laOperationIncome);
    paOperationIncome->hide();
    // The cast is unchecked and relies on the base class having given the window a vertical box
    // layout. Index 1 puts the income line behind the layout's first item.
    auto* root = static_cast<QVBoxLayout*>(layout());
    root->insertWidget(1, paOperationIncome);

    // The option check boxes, on the toolbar before the close group.
    QToolBar* bar = dxBarManager1Bar1;
    // Makes one box and inserts it before the close separator, so the boxes stand on the toolbar
    // in the order of the calls below.
    const auto box = [&](QCheckBox*& Box, const QString& Name, const QString& Caption) {
        Box = new QCheckBox(Caption, bar);
        Box->setObjectName(Name);
        bar->insertWidget(ToolbarCloseSeparator(), Box);
    };
    box(cbCheckBoxesInlegend, QStringLiteral("cbCheckBoxesInlegend"), tr("Checkboxes"));
    box(cbImbalances, QStringLiteral("cbImbalances"), tr("Imbalances"));
    box(cbExportImport, QStringLiteral("cbExportImport"), tr("Export/import"));
    box(cbChargeDischarge, QStringLiteral("cbChargeDischarge"), tr("Charge/Discharge"));
    box(cbGroupDemand, QStringLiteral("cbGroupDemand"), tr("Group demands"));
    box(cbGroupTrans, QStringLiteral("cbGroupTrans"), tr("Group transmissions"));
    box(cbGroupLosses, QStringLiteral("cbGroupLosses"), tr("Group losses"));
    box(cbGroupConsumptions, QStringLiteral("cbGroupConsumptions"), tr("Group consumptions"));
    box(cbSelectVisible, QStringLiteral("cbSelectVisible"), tr("Select visible"));
    ShowOnToolBar(dxBarManager1Bar1, cbSelectVisible, false);

    HeaderControl1 = new TResultHeaderControl(this);
    root->addWidget(HeaderControl1);
    connect(HeaderControl1, &TResultHeaderControl::SectionClick, this,
            [this](int32_t Ndx) { HeaderControl1SectionClick(Ndx); });
    const auto menu = [&](QMenu*& M, const QString& Name) {
        M = new QMenu(this);
        M->setObjectName(Name);
    };
    menu(extCondPopupMenu, QStringLiteral("extCondPopupMenu"));
    menu(paymentPopupMenu, QStringLiteral("paymentPopupMenu"));
    menu(fuelprodConPopupMenu, QStringLiteral("fuelprodConPopupMenu"));
    menu(fuelStoragePopupMenu, QStringLiteral("fuelStoragePopupMenu"));
    menu(InletOutletStoragePopupMenu, QStringLiteral("InletOutletStoragePopupMenu"));
    menu(prodCostPopupMenu, QStringLiteral("prodCostPopupMenu"));
    // The connection is made once to the menu and not to its actions, because SetHeaderVisibility
    // replaces the actions at each build. The handler reads the action's data to learn which item
    // was chosen.
    connect(fuelprodConPopupMenu, &QMenu::triggered, this, [this](QAction* a) { FuelGraphButtonClick(a); });
    connect(fuelStoragePopupMenu, &QMenu::triggered, this, [this](QAction* a) { SimpleStoreGraphButtonClick(a); });
    connect(InletOutletStoragePopupMenu, &QMenu::triggered, this,
            [this](QAction* a) { InletOutletStoreGraphButtonClick(a); });
    connect(prodCostPopupMenu, &QMenu::triggered, this, [this](QAction* a) { ProdCostGraphButtonClick(a); });

    // "Copy as image" on the toolbar, with the drop-down of single graphs.
    popupBarExport = new QMenu(this);
    popupBarExport->setObjectName(QStringLiteral("popupBarExport"));
    bbtBitmapExportAll = new QAction(tr("Currently Visible"), this);
    bbtBitmapExportAll->setObjectName(QStringLiteral("bbtBitmapExportAll"));
    connect(bbtBitmapExportAll, &QAction::triggered, this, [this] { bbtnCopyWindowToClipoardClick(); });
    bbtnCopyWindowToClipoard = new QToolButton(dxBarManager1Bar1);
    bbtnCopyWindowToClipoard->setObjectName(QStringLiteral("bbtnCopyWindowToClipoard"));
    bbtnCopyWindowToClipoard->setText(tr("Copy"));
    bbtnCopyWindowToClipoard->setToolTip(tr("Copy as image"));
    bbtnCopyWindowToClipoard->setPopupMode(QToolButton::MenuButtonPopup);
    bbtnCopyWindowToClipoard->setMenu(popupBarExport);
    // The graphs' menus also show and hide graphs: the list is made again when it opens.
    connect(popupBarExport, &QMenu::aboutToShow, this, [this] { RebuildCopyMenu(); });
    connect(bbtnCopyWindowToClipoard, &QToolButton::clicked, this, [this] { bbtnCopyWindowToClipoardClick(); });
    dxBarManager1Bar1->insertWidget(bbuExport1, bbtnCopyWindowToClipoard);
    connect(bbuExport1, &QAction::triggered, this, [this] { bbuExport1Click(); });
    connect(bbuExport2, &QAction::triggered, this, [this] { bbuExport2Click(); });
    connect(CsvDump, &QAction::triggered, this, [this] { CsvDumpClick(); });
    connect(bbuPrint, &QAction::triggered, this, [this] { PrintReport(); });

    PopupMenu1->addSeparator();
    menuShowInOwnWindow = PopupMenu1->addAction(tr("Show in own window"));
    connect(menuShowInOwnWindow, &QAction::triggered, this, [this] { OpenInOwnWindow(ActiveChartNdx); });

    // The site selector, the clone group and the scroll and days handlers of this window.
    connect(SiteNdxCombo, &QComboBox::currentIndexChanged, this, [this] { SiteNdxComboClick(); });
    connect(bbuNewWindow, &QAction::triggered, this, [this] { OpenInOwnWindow(-1); });
    // Removes whatever was connected to the close command before, so that a click runs this
    // window's own close handler and nothing else.
    disconnect(bbuClose, &QAction::triggered, nullptr, nullptr);
    connect(bbuClose, &QAction::triggered, this, [this] { bbuCloseClickResult(); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { ResultScrollBar1Scroll(v); });
    connect(daysInWindowSpinEdit, &QDoubleSpinBox::valueChanged, this, [this] { ResultDaysInWindowChange(); });
    // The grouping boxes switch between a kind's hidden total and its single lines.
    const auto group = [this](QCheckBox* Box, TDataGroupType Group) {
        // toggled also fires when code changes the box, so clearing a grouping box during a build
        // comes through here too.
        connect(Box, &QCheckBox::toggled, this, [this, Group](bool On) { GroupLines(Group, On); });
    };
    group(cbGroupDemand, dgtDemand);
    group(cbGroupConsumptions, dgtConsumption);
    group(cbGroupTrans, dgtTransmissions);
    group(cbGroupLosses, dgtLosses);
    connect(cbCheckBoxesInlegend, &QCheckBox::toggled, this, [this] { cbCheckBoxesInlegendClick(); });
    connect(cbImbalances, &QCheckBox::toggled, this, [this] { cbImbalancesPropertiesEditValueChanged(); });
    connect(cbExportImport, &QCheckBox::toggled, this, [this] { cbExportImportPropertiesEditValueChanged(); });
    connect(cbChargeDischarge, &QCheckBox::toggled, this, [this] { cbChargeDischargePropertiesEditValueChanged(); });
    connect(extCondPopupMenu, &QMenu::triggered, this, [this](QAction* a) { WeatherGraphButtonClick(a); });
    connect(paymentPopupMenu, &QMenu::triggered, this, [this](QAction* a) { PaymentGraphButtonClick(a); });

    UpdateTimer = new QTimer(this);
    // A new QTimer stands still. EnableUpdateTimerForTrading is called whenever the scroll
    // position or the window length changes, and FreeData stops the timer.
    UpdateTimer->setInterval(1000);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });

    // FormCreate.
    dxBarManager1Bar1->setVisible(false);
    // The list switches bcbSyncronize on and off inside Add, so the window may be registered only
    // once its toolbar controls exist.
    ResultWindowList().Add(this);
    // The three boxes are new and unchecked, so these calls change nothing and emit nothing. The
    // choices stored in the project are therefore not overwritten while the window is being
    // created.
    cbImbalances->setChecked(false);
    cbExportImport->setChecked(false);
    cbChargeDischarge->setChecked(false);
    const TSettings* s = Settings();
    const bool trading = s && s->MainApplication == maKaloriMARKT;
    // In the trading module the close group is hidden and the print command offered; in the main
    // program it is the other way round.
    SetGroupVisible(bgClose, !trading);
    bbuPrint->setVisible(trading);
    SetGroupVisible(bgClone, true);
    SetGroupVisible(bgGraphType, false);
    bcbCloseOnNext->setVisible(false);
    bcbSyncronize->setChecked(false);
}

TTimeSeriesResultForm::~TTimeSeriesResultForm()
{
    // The list holds a plain pointer to this window, so the entry has to go before the object
    // does. The series are freed here as well, while the window that some of them refer to as
    // their Owner is still whole.
    ResultWindowList().Remove(this);
    ChartSeries.clear();
}

void TTimeSeriesResultForm::showEvent(QShowEvent* e)
{
    TTimeSeriesForm::showEvent(e);
    // FormShow; a window shown again takes part in the synchronisation again.
    if (const TSitesDataCalc* sites = GetSitesDataCalc())
        OldChartCount.resize(std::max(OldChartCount.size(), size_t(sites->SiteCount() + 1)), -1);
    ResultWindowList().Add(this);
}

// A closed window may live on hidden. It leaves the list so that it is no longer scrolled along,
// and showEvent enters it again.
void TTimeSeriesResultForm::closeEvent(QCloseEvent* e)
{
    TTimeSeriesForm::closeEvent(e);
    ResultWindowList().Remove(this);
}

// Without settings the answer is the main program, so the trading behaviour needs a positive
// match.
TGraphCalledBy TTimeSeriesResultForm::GraphCalledBy() const
{
    const TSettings* s = Settings();
    return s && s->MainApplication == maKaloriMARKT ? tgcKaloriMARKT : tgcKaloriMax;
}

bool TTimeSeriesResultForm::IsMarketModuleSelected()
{
    const TProjectID* pid = ProjectIDData();
    return pid && pid->MarketModuleSelected();
}

// Returns 0 for "Combined" and also for a project with fewer than two sites. Code that tests for 0
// or for index -1 thus treats a single-site project like the combined view.
int32_t TTimeSeriesResultForm::GetSiteID() const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites || sites->SiteCount() < 2) return 0;
    return SiteNdxCombo->currentData().toInt();
}

// Translates the selected id into an index, with -1 for the combined view. Many calls below pass
// that -1 on as "all sites".
int32_t TTimeSeriesResultForm::GetSiteNdx() const
{
    const int32_t id = GetSiteID();
    if (id == 0) return -1;
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return sites ? sites->UIDToSiteNdx(uint32_t(id)) : -1;
}

// Gives an inclusive range for loops over sites. The combined view of three sites gives 0 .. 2, a
// selected site 1 gives 1 .. 1, and a project that reports no site gives 0 .. -1, which runs no
// loop.
void TTimeSeriesResultForm::GetSiteRange(int32_t& AFirst, int32_t& ALast) const
{
    const int32_t site = GetSiteNdx();
    if (site < 0) {
        const TSitesDataCalc* sites = GetSitesDataCalc();
        AFirst = 0;
        ALast = (sites ? sites->SiteCount() : 1) - 1;
    } else {
        AFirst = ALast = site;
    }
}

// Reckons 130 pixels for a section. A window 1300 pixels wide has room for 10 and one of 1000
// pixels for 8, since 7.69 is rounded. The width at the time of the build decides, so resizing
// later does not regroup the sections.
int32_t TTimeSeriesResultForm::MaxHeaderSections() const
{
    return int32_t(std::lround(double(width()) / 130.0));
}

int32_t TTimeSeriesResultForm::AddHeaderSection(const QString& ACaption)
{
    return HeaderControl1->Add(ACaption);
}

// Looks at the units of the whole project, without regard to the selected site, and matches the
// carrier by its name.
bool TTimeSeriesResultForm::FuelProducedByAnyUnit(int32_t AFuelNdx) const
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TFuels* f = fuels ? fuels->GetData(AFuelNdx) : nullptr;
    if (!f || !plants) return false;
    for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i)
        if (plants->CanUseThisOutputEnergyType(i, f->GetDataName())) return true;
    return false;
}

int32_t TTimeSeriesResultForm::DemandCountOfFuel(uint32_t AFuelId) const
{
    const TDemandCalc* demands = GetDemandCalc();
    if (!demands) return 0;
    const int32_t site = GetSiteNdx();
    return site < 0 ? demands->GetDemandCount(AFuelId) : demands->GetDemandSiteCount(site, AFuelId);
}

// Decides whether a carrier's graph has anything to show. A demand anywhere in the project is
// enough. Otherwise a unit at the shown site must produce or consume the carrier with at least one
// non-zero value in the report year. Both conditions matter: a unit that could use the carrier but
// stood still does not count.
bool TTimeSeriesResultForm::FuelInUse(int32_t AFuelNdx) const
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetData(AFuelNdx) : nullptr;
    if (!f) return false;
    if (const TDemandCalc* demands = GetDemandCalc(); demands && demands->GetDemandCount(f->UniqueID()) > 0)
        return true;
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (!plants) return false;
    for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i) {
        if (UnitProducesCarrier(i, *f) && SeriesHasNonZero(plants->AGetPowerOutputTimeSeries2(i, f->GetDataName(), FYearNdx)))
            return true;
        if (UnitConsumesCarrier(i, *f) && SeriesHasNonZero(plants->AGetPowerInputTimeSeries2(i, f->GetDataName(), FYearNdx)))
            return true;
    }
    return false;
}

// --- the catalogue ------------------------------------------------------------------------------

void TTimeSeriesResultForm::LeaveOut(const QString& What, int32_t Count, int32_t Limit)
{
    if (Count <= Limit) return;
    const QString msg = QStringLiteral("Production, graphic: %1 of %2 %3 are not shown (at most %4 fit).")
                            .arg(Count - Limit)
                            .arg(Count)
                            .arg(What)
                            .arg(Limit);
    CatalogueWarnings << msg;
    KXEventMessagelog().AddLineStamped(msg, etWarning);
}

void TTimeSeriesResultForm::AddEntry(TGraphArSpec Entry)
{
    // The entry belongs to the section added last, so AddHeaderSection has to come before
    // AddEntry. For graphs grouped under one section a single call precedes the whole group.
    Entry.HeaderSection = HeaderControl1->Count() - 1;
    GAr.push_back(std::move(Entry));
}

void TTimeSeriesResultForm::AddExternalConditionGraphs()
{
    // The section is added even when there is no series. It must be section 0, because
    // HeaderControl1SectionClick ties index 0 to the external-condition menu and
    // SetHeaderVisibility gives it the drop-down image.
    AddHeaderSection(QStringLiteral("External conditions"));
    const TExtCondCalc* ext = GetExtCondCalc();
    const int32_t n = ext ? ext->GetWeatherCount() : 0;
    LeaveOut(QStringLiteral("external-condition series"), n, kMaxExternalConditionGraphs);
    for (int32_t i = 0; i < std::min(n, kMaxExternalConditionGraphs); ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        if (!w) continue;
        TGraphArSpec e;
        e.Name = QStringLiteral("[") + w->WeatherUnit() + QStringLiteral("]");
        e.ChartContent = cbtExternalCond;
        e.HeaderSubSectionNdx = uint16_t(i);
        // Series 3 gets -497, and BuildGraph adds 500 to get the index back.
        e.GraphTypeNdx = i - 500;
        e.NameForSelector = w->GetDataName();
        // The graph id is the item's own id. An item's graph list can thus name its own graph as
        // well as others: the own id in the list means that its own graph is shown.
        e.GID = int32_t(w->UniqueID());
        AddEntry(e);
    }
}

void TTimeSeriesResultForm::AddPaymentGraphs()
{
    // Like the first section this one stands even without payments. The payments have to follow
    // the external conditions directly, because PaymentGraphButtonClick works out the graph as the
    // number of external conditions plus the payment's index.
    AddHeaderSection(QStringLiteral("Payments"));
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return;
    // Both trees and then the list are prepared before ListOfPayments is read. The later steps,
    // from SetHeaderVisibility to AddPaymentSeries, index that same list by HeaderSubSectionNdx or
    // by graph number, so it must stay unchanged while the charts exist.
    eco->InitPaymentTree(metRevenues);
    eco->InitPaymentTree(metOperExp);
    eco->GetPaymentList();
    const std::vector<TEconomyData*>& payments = eco->ListOfPayments();
    const int32_t n = int32_t(payments.size());
    LeaveOut(QStringLiteral("payments"), n, kMaxPaymentGraphs);
    const QString currency = eco->GetCurrency();
    for (int32_t i = 0; i < std::min(n, kMaxPaymentGraphs); ++i) {
        const TEconomyData* p = payments[size_t(i)];
        if (!p) continue;
        TGraphArSpec e;
        e.Name = QStringLiteral("[") + currency + QStringLiteral("]");
        e.ChartContent = cbtPayment;
        e.HeaderSubSectionNdx = uint16_t(i);
        e.GraphTypeNdx = i - 1000;
        // The name with its parent tells apart payments of the same name; the plain name serves
        // when there is none.
        e.NameForSelector = p->NameWithParentName.isEmpty() ? p->GetDataName() : p->NameWithParentName;
        e.GID = int32_t(p->UniqueID());
        AddEntry(e);
    }
}

void TTimeSeriesResultForm::AddProductionCostGraphs()
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!plants || !fuels || plants->ProductionUnitCount() == 0) return;
    bool first = true;
    int32_t produced = 0;
    for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
        if (!FuelProducedByAnyUnit(i)) continue;
        // The number comes from the carrier's index and not from a running count, so it is the
        // index that has to fit: carrier 48 gets number 49, the last of the range, and carrier 49
        // is left out.
        if (++produced > kMaxProductionCostGraphs || i + 1 > kMaxProductionCostGraphs) continue;
        // The section appears with the first graph, so a project without a producible carrier in
        // range has no empty "Production costs" section.
        if (first) AddHeaderSection(QStringLiteral("Production costs"));
        first = false;
        TGraphArSpec e;
        e.Name = QStringLiteral("Production costs ") + fuels->FuelName(i);
        e.ChartContent = cbtProdCost;
        e.HeaderSubSectionNdx = uint16_t(i);
        e.GraphTypeNdx = i + 1;
        e.NameForSelector = e.Name;
        e.GID = e.GraphTypeNdx;
        AddEntry(e);
    }
    int32_t beyond = 0;
    for (int32_t i = kMaxProductionCostGraphs; i < fuels->FuelCount(); ++i)
        if (FuelProducedByAnyUnit(i)) ++beyond;
    if (beyond > 0) LeaveOut(QStringLiteral("production-cost graphs"), kMaxProductionCostGraphs + beyond,
                             kMaxProductionCostGraphs);
}

void TTimeSeriesResultForm::AddSpotMarketGraphs()
{
    if (!IsMarketModuleSelected()) return;
    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const QString currency = eco ? eco->GetCurrency() : QString();
    const TSettings* s = Settings();
    const QString elec = s ? s->euElectricityStr : QString();
    const int32_t n = markets->GetMarketCount(mmtWholesale);
    int32_t added = 0, spot = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TPriorityPeriods* m = markets->GetData(mmtWholesale, i);
        if (!m || !IsSpotMarket(m->MarketType())) continue;
        ++spot;
        // The graph number is built from the index among the wholesale markets, including those
        // that are not spot markets, because AddSpotMarketSeries looks the market up by that
        // index. A spot market at index 50 or above is counted but gets no graph.
        if (i >= kMaxSpotMarketGraphs) continue;
        ++added;
        AddHeaderSection(m->GetDataName());
        TGraphArSpec e;
        e.Name = m->GetDataName() + QStringLiteral(" [") + currency + QLatin1Char('/') + elec + QLatin1Char(']');
        e.ChartContent = cbtOther;
        e.HeaderSubSectionNdx = uint16_t(i);
        e.GraphTypeNdx = i - 100;
        e.NameForSelector = m->GetDataName();
        e.GID = int32_t(m->UniqueID());
        AddEntry(e);
    }
    // The number added serves as the limit in the message: 53 spot markets of which 50 were added
    // give "3 of 53".
    if (spot > added) LeaveOut(QStringLiteral("spot markets"), spot, added);
}

void TTimeSeriesResultForm::AddBalancingMarketGraph()
{
    // Only while the trading module is the main application, with all sites shown.
    if (!IsMarketModuleSelected() || GraphCalledBy() != tgcKaloriMARKT || GetSiteNdx() >= 0) return;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TSettings* s = Settings();
    AddHeaderSection(QStringLiteral("Balancing Markets"));
    TGraphArSpec e;
    e.Name = QStringLiteral("Balancing Markets [") + (eco ? eco->GetCurrency() : QString()) + QLatin1Char('/') +
             (s ? s->euElectricityStr : QString()) + QLatin1Char(']');
    // This number lies just above the spot markets' range and matches no branch of its own in
    // BuildGraph, so the graph gets the overlays alone.
    e.GraphTypeNdx = -50;
    e.NameForSelector = QStringLiteral("Balancing Markets");
    e.GID = -50;
    AddEntry(e);
}

void TTimeSeriesResultForm::AddPriorityGraph()
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (!plants) return;
    const int32_t site = GetSiteNdx();
    const int32_t units = site < 0 ? plants->ProductionUnitCount() : plants->ProductionUnitSiteCount(site);
    if (units <= 0) return;
    const TProjectID* pid = ProjectIDData();
    const bool milp = pid && pid->UseMilpSolver();
    if (milp) {
        // With the mixed-integer solver the graph shows costs from the calculation and is offered
        // only when the current alternative reports that it is ready. In the other case the number
        // of units alone decides.
        TKVMain* alt = CurrentKVMain();
        if (!alt || !alt->ReadyForCalculation(false)) return;
    }
    AddHeaderSection(QStringLiteral("Priorities"));
    TGraphArSpec e;
    const bool userDefined = UnitsServices().StrategyUserDefined && UnitsServices().StrategyUserDefined();
    e.Name = milp ? QStringLiteral("Net production costs")
                  : userDefined ? QStringLiteral("Priorities (User def.)") : QStringLiteral("Priorities (NPC)");
    // -9 is a boundary in BuildGraph: from here up the left axis is fitted to the values, and from
    // -100 to here the series keep the order in which they were added.
    e.GraphTypeNdx = -9;
    e.NameForSelector = e.Name;
    e.GID = -9;
    AddEntry(e);
}

void TTimeSeriesResultForm::AddResourceGraphs()
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    const int32_t n = fuels->FuelCount();
    LeaveOut(QStringLiteral("energy carriers"), n, kMaxItemGraphs);
    const int32_t count = std::min(n, kMaxItemGraphs);
    // Starts the count that the two storage methods continue, so this method has to run before
    // them. If the count exceeds the sections that fit, the graphs share one section with a menu.
    // In a window with room for 10, 12 carriers are grouped and 8 get a button each.
    GraphCountToDecideDropdown = count;
    const bool grouped = GraphCountToDecideDropdown > MaxHeaderSections();
    if (grouped) {
        AddHeaderSection(QStringLiteral("Resources"));
        // Taken before the first entry is added, so it is the catalogue index of carrier 0.
        // FuelGraphButtonClick falls back on it.
        fuelprodConsGraphFirstIndex = int32_t(GAr.size());
    }
    for (int32_t i = 0; i < count; ++i) {
        const TFuels* f = fuels->GetData(i);
        // A group takes in unused carriers as well, and SetHeaderVisibility then hides them and
        // gives them no menu button. Without a group an unused carrier gets no entry, as it would
        // otherwise cost a section of its own.
        if (!f || (!grouped && !FuelInUse(i))) continue;
        TGraphArSpec e;
        e.Name = f->GetDataName() + QStringLiteral(" [") + f->GraphPUStr() + QLatin1Char(']');
        e.ChartContent = grouped ? cbtFuel : cbtOther;
        e.HeaderSubSectionNdx = uint16_t(i);
        e.GraphTypeNdx = i + 400;
        e.NameForSelector = e.Name;
        e.GID = e.GraphTypeNdx;
        if (!grouped) AddHeaderSection(SectionCaption(e.Name));
        AddEntry(e);
    }
}

void TTimeSeriesResultForm::AddSimpleStorageGraphs()
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    if (!fuels || !stores) return;
    const int32_t site = GetSiteNdx();
    std::vector<int32_t> withStore;
    // Collects the indices of the carriers that have a simple store at the shown site. The graph
    // is made per carrier and not per store; AddSimpleStorageSeries adds up the stores.
    for (int32_t i = 0; i < fuels->FuelCount(); ++i)
        if (stores->GetNumberOfSimpleStores(fuels->NdxToUid(i), site) > 0) withStore.push_back(i);
    int32_t beyond = 0;
    for (int32_t i : withStore)
        if (i >= kMaxItemGraphs) ++beyond;
    if (beyond > 0)
        LeaveOut(QStringLiteral("simple-store graphs"), int32_t(withStore.size()), int32_t(withStore.size()) - beyond);
    // Continues the count begun by the carriers, so the stores can be grouped although the
    // carriers still had sections of their own. With room for 10, 8 carriers and 4 storage graphs
    // give 12 and the stores are grouped.
    GraphCountToDecideDropdown += int32_t(withStore.size()) - beyond;
    const bool grouped = GraphCountToDecideDropdown > MaxHeaderSections();
    bool first = true;
    uint16_t running = 0;
    for (int32_t i : withStore) {
        if (i >= kMaxItemGraphs) continue;
        const TFuels* f = fuels->GetData(i);
        if (!f) continue;
        if (grouped && first) {
            AddHeaderSection(QStringLiteral("Simple Stores"));
            SimpleStorageFirstIndex = int32_t(GAr.size());
        }
        first = false;
        TGraphArSpec e;
        e.Name = f->GetDataName() + QStringLiteral(" storage [") + f->GetGraphUnitStr() + QLatin1Char(']');
        e.ChartContent = grouped ? cbtFuelStore : cbtOther;
        // Two different numbers: the running place within the group, which the menu handler adds
        // to SimpleStorageFirstIndex, and below it the carrier's index + 500, from which
        // BuildGraph finds the carrier.
        e.HeaderSubSectionNdx = running++;
        e.GraphTypeNdx = i + 500;
        e.NameForSelector = e.Name;
        e.GID = e.GraphTypeNdx;
        if (!grouped) AddHeaderSection(SectionCaption(e.Name));
        AddEntry(e);
    }
}

void TTimeSeriesResultForm::AddInletOutletStorageGraphs()
{
    const TStorageDataCalc* stores = GetStorageDataCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!stores) return;
    const int32_t site = GetSiteNdx();
    const int32_t n = stores->GetNumberOfInletOutletStores(site);
    LeaveOut(QStringLiteral("inlet/outlet stores"), n, kMaxItemGraphs);
    const int32_t count = std::min(n, kMaxItemGraphs);
    GraphCountToDecideDropdown += count;
    const bool grouped = GraphCountToDecideDropdown > MaxHeaderSections();
    if (grouped && count > 0) {
        AddHeaderSection(QStringLiteral("Inlet Outlet Stores"));
        InletOutLetStorageFirstIndex = int32_t(GAr.size());
    }
    for (int32_t k = 0; k < count; ++k) {
        const IStStorageInletOutletData* s = stores->GetInletOutletStore(site, k);
        if (!s) continue;
        const TFuels* f = fuels ? fuels->GetDataUID(s->GetStoreFuelID()) : nullptr;
        const QString unit = f ? f->GetGraphUnitStr() : QString();
        // Each store gets its power graph and then its storage graph. Store 3 has the places 6 and
        // 7 and the numbers 603 and 703. Later code gets the store back with place / 2 and the
        // kind with place % 2, so the two must stay together and in this order.
        for (int32_t part = 0; part < 2; ++part) {
            TGraphArSpec e;
            e.Name = s->GetDataName() + (part == 0 ? QStringLiteral(" Power [") : QStringLiteral(" Storage [")) + unit +
                     QLatin1Char(']');
            e.ChartContent = grouped ? cbtInletOutLet : cbtOther;
            e.HeaderSubSectionNdx = uint16_t(2 * k + part);
            e.GraphTypeNdx = k + (part == 0 ? 600 : 700);
            e.NameForSelector = e.Name;
            e.GID = e.GraphTypeNdx;
            if (!grouped) AddHeaderSection(SectionCaption(e.Name));
            AddEntry(e);
        }
    }
}

// --- gathering the data ------------------------------------------------------------------------

void TTimeSeriesResultForm::GetData(bool FromNode, bool DoPrintNow)
{
    TTimeSeriesForm::GetData(FromNode, DoPrintNow);
    // Keeps SiteNdxComboClick from starting a second build while this one changes the selector.
    FUpdatingSiteNdx = true;
    FMaxOffset = true;
    // The charts of the previous build go (their series with them).
    FreeCharts();
    // The charts go first because their series carry callbacks with plain pointers into
    // ChartSeries. After that the lists and the splitter with its panels can be freed, and the
    // pointer lists that refer to those panels are emptied.
    ChartSeries.clear();
    delete chartVertContainerDockSite;
    chartVertContainerDockSite = nullptr;
    Dockpanels.clear();
    GroupBoxes.clear();
    dxBarManager1Bar1->setVisible(true);
    bbuExport1->setVisible(true);
    bbuExport1->setToolTip(tr("Export energy conversion"));
    bbuExport1->setText(tr("Export energy"));
    bbuExport2->setVisible(true);
    bbuExport2->setToolTip(tr("Export economy"));
    bbuExport2->setText(tr("Export economy"));
    const TProjectID* pid = ProjectIDData();
    // Signals are blocked because the handlers of these boxes write to the project and walk
    // through series that do not exist yet. RunOptionHandlers applies the boxes once the series
    // are there.
    for (QCheckBox* b : {cbImbalances, cbExportImport, cbChargeDischarge, cbCheckBoxesInlegend}) b->blockSignals(true);
    cbImbalances->setChecked(pid && pid->GraphShowImbalances());
    cbExportImport->setChecked(pid && pid->GraphShowImportExport());
    cbChargeDischarge->setChecked(pid && pid->GraphShowChargeDischarge());
    cbCheckBoxesInlegend->setChecked(false);
    for (QCheckBox* b : {cbImbalances, cbExportImport, cbChargeDischarge, cbCheckBoxesInlegend}) b->blockSignals(false);

    // The site selector: "Combined" and every site with its id, or the one site alone.
    const int32_t remembered = SiteNdxCombo->currentIndex();
    SiteNdxCombo->blockSignals(true);
    SiteNdxCombo->clear();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t siteCount = sites ? sites->SiteCount() : 1;
    bool showSelector = false;
    if (siteCount < 2) {
        // A project with one site gets an item with id 0, the same value as "Combined", so
        // GetSiteNdx returns -1 for it.
        SiteNdxCombo->addItem(sites && sites->SiteListCount() > 0 ? sites->SiteName(0) : QString(), 0);
        SiteNdxCombo->setCurrentIndex(0);
    } else {
        SiteNdxCombo->addItem(QStringLiteral("Combined"), 0);
        for (int32_t i = 0; i < siteCount; ++i) SiteNdxCombo->addItem(sites->SiteName(i), int(sites->SiteNdxToUID(i)));
        showSelector = !InOwnWindow;
        SiteNdxCombo->setCurrentIndex(remembered >= 0 && remembered < SiteNdxCombo->count() ? remembered : 0);
    }
    SiteNdxCombo->blockSignals(false);
    // The whole group goes first, and then its first action, the selector, comes back if there is
    // a choice of sites. A free window keeps the site it was opened with and shows no selector.
    SetGroupVisible(bgSite, false);
    bgSite.front()->setVisible(showSelector);

    // If this unchecks a box, GroupLines runs, but ChartSeries is empty by now and nothing is
    // touched. The build thus starts with single lines shown and totals hidden.
    cbGroupDemand->setChecked(false);
    cbGroupLosses->setChecked(false);
    const TStorageDataCalc* stores = GetStorageDataCalc();
    const TTransmissionCalc* lines = GetTransmissionCalc();
    ShowOnToolBar(dxBarManager1Bar1, cbGroupLosses,
                  (stores && stores->AnyStorageWithLoss()) || (lines && lines->AnyTransmissionsWithLoss()));
    cbGroupConsumptions->setChecked(false);
    ShowOnToolBar(dxBarManager1Bar1, cbGroupConsumptions, true);
    cbGroupTrans->setChecked(false);
    ShowOnToolBar(dxBarManager1Bar1, cbGroupTrans, lines && lines->GetDataCount() > 0);
    ShowOnToolBar(dxBarManager1Bar1, cbSelectVisible, false);

    chartVertContainerDockSite = new QSplitter(Qt::Vertical, ChPanel);
    chartVertContainerDockSite->setObjectName(QStringLiteral("chartVertContainerDockSite"));
    chartVertContainerDockSite->setChildrenCollapsible(false);
    ChPanelLayout()->addWidget(chartVertContainerDockSite);
    // The catalogue and the header strip are emptied together, because the entries refer to
    // sections by index.
    GAr.clear();
    HeaderControl1->Clear();
    CatalogueWarnings.clear();

    QString prefix = pid && pid->LastCalculatiedInOptiStr == QLatin1String("OPTIMIZE") ? QStringLiteral("OPTIMIZE: ")
                                                                                           : QString();
    QString income;
    if (pid && pid->OperationModuleSelected()) {
        EcoReportState().ReportKind = 4;
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        const TecoExtCondBaseData* base = eco ? eco->GetEconomyBase() : nullptr;
        if (base && base->ShowOperationIncomeProductionGraphic())
            income = QStringLiteral("Operation income: ") + Format("%.0n", {CalcOperationIncome(-1)}) + QLatin1Char(' ') +
                     base->Currency();
        income += KeyFiguresText();
    }
    // The line takes up room only when it has something to say: without the optimisation prefix,
    // income and key figures it is hidden.
    laOperationIncome->setText(prefix + income);
    paOperationIncome->setVisible(!laOperationIncome->text().isEmpty());
    CsvDump->setVisible(pid && pid->CsvDumpEnabled() && !InOwnWindow);
    Timer2->stop();
    // A position of 0 is moved to 1 where the range allows it, with signals blocked so that
    // nothing scrolls yet. SetScrollRange finds the final position when the charts have data.
    if (ScrollBar1->value() < 1) {
        ScrollBar1->blockSignals(true);
        ScrollBar1->setValue(std::min(1, ScrollBar1->maximum()));
        ScrollBar1->blockSignals(false);
    }
    vStart = CalcStart();
    // The shown period begins at the calculation's start and ends with the report year or with the
    // calculation, whichever is earlier. With a start on 1 January 2024 and year index 0 the year
    // ends on 1 January 2025; a calculation that stops on 1 July 2024 ends the period there. The
    // end is exclusive.
    vEnd = std::min(CalcEnd(), IncMonth(vStart, 12 * (FYearNdx + 1)));
    SetBeginEnd(vStart, vEnd);

    {
        const int32_t items = std::max(1, SiteNdxCombo->count());
        // The rows grow to one per selector item and do not shrink, so a choice made for another
        // site survives a change of site.
        if (int32_t(OldChartCount.size()) < items) OldChartCount.resize(size_t(items), -1);
        if (int32_t(GraphIsVisible.size()) < items) GraphIsVisible.resize(size_t(items));

        // Reset here because the methods below set a first index only when they form a group.
        fuelprodConsGraphFirstIndex = SimpleStorageFirstIndex = InletOutLetStorageFirstIndex = 0;
        GraphCountToDecideDropdown = 0;
        // The order of these calls is part of the design. External conditions come first, so that
        // their index equals the graph index and their section is 0. Payments follow directly.
        // Carriers, simple stores and inlet/outlet stores come in this order because they add to
        // one common count that decides about grouping.
        AddExternalConditionGraphs();
        AddPaymentGraphs();
        AddProductionCostGraphs();
        AddSpotMarketGraphs();
        AddBalancingMarketGraph();
        AddPriorityGraph();
        AddResourceGraphs();
        AddSimpleStorageGraphs();
        AddInletOutletStorageGraphs();
        ChartCount = int32_t(GAr.size());
        ActualGraphList.clear();
        for (const TGraphArSpec& e : GAr) ActualGraphList << e.NameForSelector + QLatin1Char('=') + QString::number(e.GID);

        const int32_t s = std::max(0, SiteNdxCombo->currentIndex());
        const QString file = ProjectFileName();
        // A different number of graphs or another project file makes the remembered flags
        // meaningless, so the row starts with all graphs visible. SetHeaderVisibility then
        // replaces most flags with those stored in the items.
        if (OldChartCount[size_t(s)] != ChartCount || file != OldFileName) {
            GraphIsVisible[size_t(s)].assign(size_t(ChartCount), true);
            OldChartCount[size_t(s)] = ChartCount;
        }
        OldFileName = file;

        // The area stays hidden while the panels are made and filled, so the user does not see
        // them appear one by one. Code that runs in between has to ask isHidden of a panel,
        // because isVisible is false under a hidden parent.
        ChPanel->hide();
        CreateChartPanels(false);
        SetHeaderVisibility();
        UpdateActualVisibleGraphList(-1);
        LayoutPanels();
        // Comes after the panels and the catalogue exist, since BuildGraph writes into the chart
        // and the series list at index i. Hidden graphs are built too, so showing one later needs
        // no calculation.
        for (int32_t i = 0; i < ChartCount; ++i) BuildGraph(GAr[size_t(i)].GraphTypeNdx, i);
        // The defaults are recorded before the option boxes are applied. "Check default" therefore
        // brings back the series as they were built and not as the boxes left them.
        FinishSeriesSetup();
        RunOptionHandlers();
        // Driven by the trading module: the live series draw their first period.
        if (GraphCalledBy() == tgcKaloriMARKT && IsMarketModuleSelected()) {
            const int32_t extend = pid ? pid->ExtendTSDays() : 0;
            // Covers the days before the calculation: from today minus the project's extension to
            // one second before the start, 1/86400 of a day. Series that may also be updated after
            // the start run on to the end of the calculation.
            const TDateTime t0 = Date() - extend, t1 = CalcStart() - 1.0 / 86400.0;
            for (IUpdatableSeries* u : UpdatableSeries()) u->Update(t0, u->AllowUpdateAfterStart() ? CalcEnd() : t1);
            // Update changes the series in the model, so the charts have to be drawn again to show
            // it.
            for (int32_t i = 0; i < ChartCount; ++i) RedrawChart(i);
        }
        ChPanel->show();
        // Needs the drawn charts, because the range is read from them.
        SetScrollRange();

        FUpdatingSiteNdx = false;
        uint16_t y0 = 0, m = 0, d = 0, y1 = 0;
        const TDateTime yearStart = IncMonth(CalcStart(), 12 * FYearNdx);
        DecodeDate(yearStart, y0, m, d);
        // The title names the year of the first and of the last day. A year that starts on 1 April
        // 2024 ends on 31 March 2025 and gives 2024/2025; one that starts on 1 January gives
        // 2024/2024. The day is taken off because the end is exclusive.
        DecodeDate(IncMonth(yearStart, 12) - 1, y1, m, d);
        FReportTitle = QStringLiteral("Production, graphic %1/%2").arg(y0).arg(y1);
        if (siteCount > 1) FReportTitle += QStringLiteral(" - ") + SiteNdxCombo->currentText();
        const TSettings* settings = Settings();
        if (!(settings && settings->XMLModCMD())) SetGotData(true);
        TKVMain* alt = CurrentKVMain();
        FReportTitle = ReportHeader(FReportTitle, alt ? alt->GetAltName() : QString());
        // A free window keeps the caption that OpenInOwnWindow gave it.
        if (!InOwnWindow) setWindowTitle(FReportTitle);
        UpdateSeriesLayOut(int32_t(std::nearbyint(daysInWindowSpinEdit->value())));
        // Called directly, since the spin box may not have changed and would then send no signal.
        // It limits the length to the period and passes it to synchronised windows.
        ResultDaysInWindowChange();
    }
    FUpdatingSiteNdx = false;
    if (FromNode && !InOwnWindow) ShowHosted();
}

void TTimeSeriesResultForm::ShowHosted()
{
    ShowOverMainWindow(this);
}

// Builds the group menus and the visibility row of the selected site from the flags stored in the
// project's items, and sets the image of each section. It needs the catalogue, the header strip
// and the panels of this build, and it is where a section learns which graph or menu belongs to
// it.
void TTimeSeriesResultForm::SetHeaderVisibility()
{
    for (QMenu* m : {extCondPopupMenu, paymentPopupMenu, fuelprodConPopupMenu, fuelStoragePopupMenu,
                     InletOutletStoragePopupMenu, prodCostPopupMenu})
        // A menu button may be the one whose click rebuilds the window: its action goes
        // once that click is over.
        for (QAction* a : m->actions()) {
            m->removeAction(a);
            if (a->parent() == m) a->deleteLater();
        }
    if (HeaderControl1->Count() > 0) {
        HeaderControl1->SetWidth(0, HeaderControl1->TextWidth(HeaderControl1->Section(0).Text) + 50);
        HeaderControl1->SetImageIndex(0, 2);
    }
    // A kind that forms no group in this build keeps this value, so HeaderControl1SectionClick
    // cannot match a section to its menu by a number left over from the build before.
    FuelGroupSectionNdx = PaymentGroupSectionNdx = FuelStorageGroupSectionNdx = InletOutletStorageGroupSectionNdx =
        ProdCostGroupSectionNdx = kNoSection;
    const int32_t s = std::max(0, SiteNdxCombo->currentIndex());
    // A reference into GraphIsVisible, so the rows must not be resized while this loop runs.
    std::vector<bool>& visible = GraphIsVisible[size_t(s)];
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    const TExtCondCalc* ext = GetExtCondCalc();
    const int32_t site = GetSiteNdx();
    // The tag is what the menu's handler reads back. It is the place within the kind for five of
    // the menus, but the catalogue index for the production costs.
    const auto button = [](QMenu* Menu, const QString& Caption, int32_t Tag, bool Down) {
        QAction* a = Menu->addAction(Caption);
        a->setCheckable(true);
        a->setChecked(Down);
        a->setData(Tag);
    };
    for (int32_t i = 0; i < ChartCount; ++i) {
        TGraphArSpec& e = GAr[size_t(i)];
        const int32_t section = e.HeaderSection;
        // The flag from before is read now because the branches below overwrite it. A branch that
        // finds no item leaves it as it is.
        const bool fresh = visible[size_t(i)];
        switch (e.ChartContent) {
        case cbtExternalCond: {
            HeaderControl1->SetImageIndex(section, 2);
            const TExtCondWeather* w = ext ? ext->GetWeather(e.HeaderSubSectionNdx) : nullptr;
            if (!w) break;
            // An external condition's own graph is shown when its list of graphs contains its own
            // id. The check mark in the menu says something else: that the item's list has been
            // set at all, possibly for other graphs.
            bool own = false;
            const TLongintAr& list = w->UsedInProductionGraphicGraphList();
            for (int32_t k = 0; k < list.Count(); ++k)
                if (list[k] == int32_t(w->UniqueID())) own = true;
            visible[size_t(i)] = own;
            button(extCondPopupMenu, w->GetDataName(), e.HeaderSubSectionNdx, w->UsedInProductionGraphicGraphListIsInitialized());
            break;
        }
        case cbtFuel: {
            HeaderControl1->SetImageIndex(section, 2);
            FuelGroupSectionNdx = section;
            const TFuels* f = fuels ? fuels->GetData(e.HeaderSubSectionNdx) : nullptr;
            // A carrier without use is hidden and gets no menu button, so it cannot be switched
            // on. Its catalogue entry stays and keeps the indices of the group in step.
            if (!f || !FuelInUse(e.HeaderSubSectionNdx)) {
                visible[size_t(i)] = false;
                break;
            }
            visible[size_t(i)] = f->VisibleInProductionGraphic();
            button(fuelprodConPopupMenu, f->GetDataName(), e.HeaderSubSectionNdx, f->VisibleInProductionGraphic());
            break;
        }
        case cbtFuelStore: {
            HeaderControl1->SetImageIndex(section, 2);
            FuelStorageGroupSectionNdx = section;
            const TStStorageFuelData* st = stores ? stores->GetSimpleStore(site, e.HeaderSubSectionNdx) : nullptr;
            const bool on = st && st->VisibleInProductionGraphic();
            visible[size_t(i)] = on;
            button(fuelStoragePopupMenu, e.Name, e.HeaderSubSectionNdx, on);
            break;
        }
        case cbtOther: {
            // A section of its own acts directly on one graph, and this is where it gets that
            // graph's index. HeaderControl1SectionClick reads it as DataIndex.
            HeaderControl1->SetDataIndex(section, i);
            HeaderControl1->SetWidth(section, HeaderControl1->TextWidth(HeaderControl1->Section(section).Text) + 50);
            const QString caption = HeaderControl1->Section(section).Text;
            bool found = false;
            // Entries of this kind carry no reference to their item, so the item is found by the
            // section's caption, ignoring case: first the carriers, then the inlet/outlet stores,
            // then the simple stores. The first match wins. HeaderControl1SectionClick stores the
            // user's choice by the same kind of search, so both must be changed together.
            for (int32_t k = 0; fuels && !found && k < fuels->FuelCount(); ++k)
                if (const TFuels* f = fuels->GetData(k);
                    f && f->GetDataName().compare(caption.trimmed(), Qt::CaseInsensitive) == 0) {
                    visible[size_t(i)] = f->VisibleInProductionGraphic();
                    found = true;
                }
            // "Tank Power" loses the word and, trimmed, is compared as "Tank" with the stores'
            // names. The search for the word respects case.
            QString power = caption;
            if (const qsizetype at = power.indexOf(QStringLiteral("Power")); at >= 0) power.remove(at, 5);
            for (int32_t k = 0; stores && !found && k < stores->GetNumberOfInletOutletStores(site); ++k)
                if (const IStStorageInletOutletData* io = stores->GetInletOutletStore(site, k);
                    io && io->GetDataName().compare(power.trimmed(), Qt::CaseInsensitive) == 0) {
                    if (const auto* item = dynamic_cast<const TStStorageBaseData*>(io))
                        visible[size_t(i)] = item->VisibleInProductionGraphic();
                    // Set even when the store is not of the type that holds the flag, so the
                    // search still ends at the matching name.
                    found = true;
                }
            QString storage = caption;
            if (const qsizetype at = storage.indexOf(QStringLiteral("Storage")); at >= 0) storage.remove(at, 7);
            for (int32_t k = 0; stores && !found && k < stores->GetNumberOfSimpleStores(site); ++k)
                if (const TStStorageFuelData* st = stores->GetSimpleStore(site, k);
                    st && st->GetDataName().compare(storage.trimmed(), Qt::CaseInsensitive) == 0) {
                    visible[size_t(i)] = st->VisibleInProductionGraphic();
                    found = true;
                }
            // In the trading module these two graphs have no stored flag of their own and come out
            // hidden from a build.
            if (fresh && GraphCalledBy() == tgcKaloriMARKT &&
                (caption == QLatin1String("Priorities") || caption == QLatin1String("Balancing Markets")))
                visible[size_t(i)] = false;
            HeaderControl1->SetImageIndex(section, visible[size_t(i)] ? 0 : 1);
            break;
        }
        case cbtPayment: {
            HeaderControl1->SetImageIndex(section, 2);
            PaymentGroupSectionNdx = section;
            TEconomyDataCalc* eco = GetEconomyDataCalc();
            // The index is checked against the list because the entry holds a position and not a
            // pointer. An entry without its payment keeps its flag and gets no menu button.
            const TEconomyData* p =
                eco && e.HeaderSubSectionNdx < eco->ListOfPayments().size() ? eco->ListOfPayments()[e.HeaderSubSectionNdx]
                                                                           : nullptr;
            if (!p) break;
            bool own = false;
            const TLongintAr& list = p->UsedInProductionGraphicGraphList();
            for (int32_t k = 0; k < list.Count(); ++k)
                if (list[k] == int32_t(p->UniqueID())) own = true;
            visible[size_t(i)] = own;
            // Count() is tested before element 0 is read. A list that starts with the "not set"
            // value leaves the button unchecked.
            button(paymentPopupMenu, e.NameForSelector, e.HeaderSubSectionNdx,
                   list.Count() > 0 && list[0] != kPaymentGraphListNotSet);
            break;
        }
        case cbtInletOutLet: {
            HeaderControl1->SetImageIndex(section, 2);
            InletOutletStorageGroupSectionNdx = section;
            // Place 7 is store 3 with remainder 1, its storage graph; place 6 is its power graph.
            // The two have separate flags in the item.
            const IStStorageInletOutletData* io =
                stores ? stores->GetInletOutletStore(site, e.HeaderSubSectionNdx / 2) : nullptr;
            const auto* item = dynamic_cast<const TStStorageBaseData*>(io);
            const bool on = item && (e.HeaderSubSectionNdx % 2 ? item->VisibleInProductionGraphic2()
                                                               : item->VisibleInProductionGraphic());
            visible[size_t(i)] = on;
            button(InletOutletStoragePopupMenu, e.Name, e.HeaderSubSectionNdx, on);
            break;
        }
        case cbtProdCost: {
            HeaderControl1->SetImageIndex(section, 2);
            ProdCostGroupSectionNdx = section;
            const TFuels* f = fuels ? fuels->GetData(e.HeaderSubSectionNdx) : nullptr;
            const bool on = f && f->VisibleProductionCostInProductionGraphic();
            visible[size_t(i)] = on;
            // The tag here is the catalogue index i, which ProdCostGraphButtonClick uses directly.
            // Production costs have gaps where a carrier is not produced, so the place within the
            // kind would not lead to the graph by simple addition.
            button(prodCostPopupMenu, f ? f->GetDataName() : QString(), i, on);
            break;
        }
        }
        try {
            if (i < int32_t(Dockpanels.size())) Dockpanels[size_t(i)]->setVisible(visible[size_t(i)]);
        } catch (...) {
            // the panel keeps its state
        }
    }
}

// Sets the scroll bar to whole days from the earliest to the latest point of the charts. Points
// from 45292 to 45657.5 give a range of 45292 .. 45658. Values of 0 or below are not taken as
// dates. Without a usable chart the range is 0 .. 0.
void TTimeSeriesResultForm::SetScrollRange()
{
    double lowest = 1e10, highest = -1e10;
    bool low = false, high = false;
    for (int32_t i = 0; i < ChartCount; ++i) {
        TKxChart* c = GetChart(i);
        double lo, hi;
        if (!c || !c->XRange(lo, hi)) continue;
        if (lo > 0) {
            lowest = std::min(lowest, lo);
            low = true;
        }
        if (hi > 0) {
            highest = std::max(highest, hi);
            high = true;
        }
    }
    ScrollBar1->blockSignals(true);
    if (ChartCount > 0 && low && high) {
        ScrollBar1->setMinimum(0);
        const double days = std::floor(highest - lowest);
        // A page is 8 days, or the data's whole days if they are fewer than 9, but at least 1: 5.6
        // days give a page of 5, half a day a page of 1.
        ScrollBar1->setPageStep(days < 9 ? std::max(1, int(days)) : 8);
        ScrollBar1->setMaximum(int(std::floor(highest)) + 1);
        ScrollBar1->setMinimum(int(std::floor(std::min(lowest, highest))));
    } else {
        ScrollBar1->setRange(0, 0);
    }
    int pos = ScrollBar1->value();
    // The old position is kept where the new range still holds it, so a rebuild does not move the
    // view; otherwise the bar goes to the start.
    if (pos < ScrollBar1->minimum() || pos > ScrollBar1->maximum()) pos = ScrollBar1->minimum();
    ScrollBar1->setValue(pos);
    ScrollBar1->blockSignals(false);
    // The signals were blocked while the range changed, so the charts are moved once here, even if
    // the position stayed the same.
    ScrollBar1Scroll(pos);
}

void TTimeSeriesResultForm::FreeData()
{
    TTimeSeriesForm::FreeData();
    // Stopped before the series go, so that no tick works on a window without data.
    UpdateTimer->stop();
    ChartSeries.clear();
    if (chartVertContainerDockSite) {
        delete chartVertContainerDockSite;
        chartVertContainerDockSite = nullptr;
    }
    // Deleting the splitter has destroyed the panels and boxes that are its children. These lists
    // hold plain pointers to them and must not outlive them.
    Dockpanels.clear();
    GroupBoxes.clear();
}

// Tells whether the results needed for the graphs are absent. A project without units and
// inlet/outlet stores needs no calculation. Production costs that a visible graph asks for but
// that were not kept need one, even if the power series exist. Otherwise one kind of power or
// store series is enough to do without.
bool TTimeSeriesResultForm::NeedCalculationUncond()
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    const int32_t units = plants ? plants->GetDataCount() : 0;
    const int32_t io = stores ? stores->GetNumberOfInletOutletStores(-1) : 0;
    if (units + io == 0) return false;
    if (plants && !plants->AnyProductionCostTimeseriesPresent())
        if (const TFuelDataCalc* fuels = GetFuelDataCalc())
            for (int32_t i = 0; i < fuels->FuelCount(); ++i)
                if (const TFuels* f = fuels->GetData(i);
                    f && f->VisibleProductionCostInProductionGraphic() && FuelProducedByAnyUnit(i))
                    return true;
    if (plants && plants->AnyPowerTimeseriesPresent()) return false;
    return !(plants && plants->AnyInputOutPowerTimeseriesPresent()) &&
           !(stores && stores->AnyInletOutStoreTimeSeriesPresent());
}

// --- chart panels and graph dispatch --------------------------------------------------------------

TKxChart* TTimeSeriesResultForm::CreateChartPanels(bool AWhiteBackground)
{
    Dockpanels.clear();
    GroupBoxes.clear();
    ChartSeries.clear();
    ChartSeries.resize(size_t(ChartCount));
    for (int32_t i = 0; i < ChartCount; ++i) {
        auto* panel = new QWidget(chartVertContainerDockSite);
        panel->setObjectName(QStringLiteral("Dockpanel%1").arg(i));
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        auto* box = new QGroupBox(panel);
        box->setFlat(true);
        box->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
        pl->addWidget(box);
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        chartVertContainerDockSite->addWidget(panel);
        Dockpanels.push_back(panel);
        GroupBoxes.push_back(box);
        TKxChart* chart = AddOwnedChart(box);
        bl->addWidget(chart);
        // The chart carries its graph number. The overlays, the hint, the axis reset and the chart
        // editor's handler recognise the kind of graph by it.
        chart->Tag = GAr[size_t(i)].GraphTypeNdx;
        chart->SetLeftTitle(GAr[size_t(i)].Name);
        chart->SetLeftAutomatic(true);
        chart->SetBottomDateTime(true);
        chart->SetBottomRange(CBegin(), CEnd());
        chart->SetBottomLabelFormat(QStringLiteral("ddd dd/mm"), 1);
        if (AWhiteBackground) chart->chart()->setBackgroundBrush(Qt::white);
        chart->chart()->legend()->setAlignment(Qt::AlignBottom);
        chart->chart()->legend()->setVisible(true);
        ApplySkinColorsToChart(chart->chart());
    }
    const double span = CEnd() - CBegin();
    // For a period shorter than a week the window length is set to the period, rounded up: 2.5
    // days give 3.
    if (span > 0 && span < 7) daysInWindowSpinEdit->setValue(std::ceil(span));
    LayoutPanels();
    return ChartCount > 0 ? GetChart(0) : nullptr;
}

// Creates a series at the end of the list of the chart being built and returns a reference to it.
// FBuildChart must hold a valid index, so the Add... methods may run only inside BuildGraph. The
// list holds pointers to the series, so the reference stays good when more are added.
TResultSeries& TTimeSeriesResultForm::NewSeries(const QString& ClassName, TResultSeriesKind Kind, bool LineSpec)
{
    std::unique_ptr<TResultSeries> s = NewResultSeriesOfClass(ClassName);
    s->ClassName = ClassName;
    s->Kind = Kind;
    s->LineSpec = LineSpec;
    s->EndX = CEnd();
    TResultSeriesList& list = ChartSeries[size_t(FBuildChart)];
    // These classes get to know the window and the chart they belong to; the others need neither.
    if (auto* a = dynamic_cast<TUpdateAreaSeriesWeather*>(s.get())) {
        a->Owner = this;
        a->ChartNdx = FBuildChart;
    } else if (auto* b = dynamic_cast<TUpdateBlockBids*>(s.get())) {
        b->Owner = this;
        b->ChartNdx = FBuildChart;
    }
    // A series not coloured yet has the chart's automatic colour of its position.
    s->Color = ResultColor(DefaultSeriesColor(int32_t(list.size())));
    list.push_back(std::move(s));
    return *list.back();
}

// Copies the steps that fall into the shown period. A value holds until the next time, so a step
// that began earlier but reaches into the period is kept and starts at the period's begin. Times
// 0, 10, 20 and a period 5 .. 15 give steps at 5 and 10 and the end 15. The times must ascend,
// because the loop stops at the first one past the end.
void TTimeSeriesResultForm::DrawInto(const TTimeValue& S, TResultSeries& X, bool ZeroIsGap) const
{
    X.ZeroIsGap = ZeroIsGap;
    X.StepX.clear();
    X.StepY.clear();
    const auto& t = S.Times();
    const auto& v = S.ValuesArray();
    for (size_t k = 0; k < t.size() && k < v.size(); ++k) {
        if (t[k] >= CEnd()) break;
        if (k + 1 < t.size() && t[k + 1] <= CBegin()) continue;
        X.StepX.push_back(std::max(t[k], CBegin()));
        X.StepY.push_back(v[k]);
    }
    X.EndX = CEnd();
}

// Labels a series that NewSeries has already put into the list; despite its name it neither adds
// anything nor touches the chart. RedrawChart brings the result to the screen.
void TTimeSeriesResultForm::AddSeriesToChart(TResultSeries& ASeries, const QString& ATitle, const QColor& AColor,
                                             bool AShowInLegend)
{
    ASeries.Color = AColor;
    ASeries.Title = ATitle;
    ASeries.ShowInLegend = AShowInLegend;
}

// A colour other than white is returned unchanged. White stands for "no colour of its own" and is
// replaced by the first palette colour that no series of the chart has. The series being coloured
// is already in the list with its automatic colour, so that one counts as taken: the first series
// of a chart does not get palette colour 0 this way. With 21 palette colours in use white remains.
QColor TTimeSeriesResultForm::PickFreeSeriesColor(const QColor& AColor) const
{
    if (!IsWhite(AColor)) return AColor;
    if (FBuildChart < 0 || FBuildChart >= int32_t(ChartSeries.size())) return ResultColor(DefaultSeriesColor(0));
    const TResultSeriesList& list = ChartSeries[size_t(FBuildChart)];
    for (int32_t k = 0; k <= 20; ++k) {
        const QColor c = ResultColor(DefaultSeriesColor(k));
        bool inUse = false;
        for (const auto& s : list)
            if (s->Color.rgb() == c.rgb()) inUse = true;
        if (!inUse) return c;
    }
    return QColor(255, 255, 255);
}

// In the combined view each unit belongs. For a selected site the unit's site id is compared with
// that of the site index, and a unit without data is left out.
bool TTimeSeriesResultForm::UnitAtShownSite(int32_t AUnitNdx) const
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (!plants) return false;
    const int32_t site = GetSiteNdx();
    if (site < 0) return true;
    const TEnergyPlantRes* res = plants->GetEnergyPlantRes(AUnitNdx, eptProdUnit);
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return res && res->InData() && sites && res->InData()->GetSiteID() == sites->SiteNdxToUID(site);
}

bool TTimeSeriesResultForm::UnitProducesCarrier(int32_t AUnitNdx, const TFuels& ACarrier) const
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (!plants || !UnitAtShownSite(AUnitNdx)) return false;
    return plants->CanUseThisOutputEnergyType(AUnitNdx, ACarrier.GetDataName());
}

bool TTimeSeriesResultForm::UnitConsumesCarrier(int32_t AUnitNdx, const TFuels& ACarrier) const
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (!plants || !UnitAtShownSite(AUnitNdx)) return false;
    return plants->CanUseThisInputEnergyType(AUnitNdx, ACarrier.GetDataName());
}

// Adds one stacked area for each unit that can produce the carrier at the shown site. The series
// is created before the results are looked up, so a unit without results still has its name in the
// legend and its series of past values.
void TTimeSeriesResultForm::AddProductionSeries(const TFuels& ACarrier)
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TProjectID* pid = ProjectIDData();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    const double scale = ACarrier.GetGraphUnitScaleFactor();
    // Past values are kept under the carrier's id and a suffix: carrier 17 is looked up as
    // "17_Prod" here and as "17_Cons" for consumption.
    const QString key = QString::number(ACarrier.UniqueID()) + QStringLiteral("_Prod");
    for (int32_t i = 0; plants && i < plants->ProductionUnitCount(); ++i) {
        if (!UnitProducesCarrier(i, ACarrier)) continue;
        TResultSeries& s = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
        const TEnergyPlantRes* res = plants->GetEnergyPlantRes(i, eptProdUnit);
        TEnergyPlant* unit = res ? res->InData() : nullptr;
        s.BaseWeather = unit ? unit->HistoryTS(key) : nullptr;
        TTimeValue window;
        if (const TTimeValue* prod = plants->AGetPowerOutputTimeSeries2(i, ACarrier.GetDataName(), FYearNdx)) {
            // Brought to the calculation step over the shown period first and then converted to
            // the carrier's graph unit. The unit's own series is left untouched because the work
            // is done on a copy.
            prod->ResampleInto(window, CBegin(), CEnd(), step);
            window.MulNumberToAll(scale);
            DrawInto(window, s);
        }
        const int32_t color = unit ? unit->GetPrimaryGraphComponents().GetColor() : 0xFFFFFF;
        // A unit without a diagram component has no colour of its own (white): a white
        // area would not show on the chart, so it takes a free palette colour.
        s.Color = PickFreeSeriesColor(ResultColor(uint32_t(color)));
        s.Title = plants->EnergyPlantName(i);
        s.ShowInLegend = true;
        s.Stacked = true;
        s.Tag = i;
    }
}

void TTimeSeriesResultForm::AddConsumptionSeries(const TFuels& ACarrier)
{
    // The list collects the drawn copies for AddConsumptionGroupSeries, which adds them up. It
    // starts empty so that no other carrier's lines enter the total.
    FConsumptionList.clear();
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TProjectID* pid = ProjectIDData();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    const double scale = ACarrier.GetGraphUnitScaleFactor();
    const QString key = QString::number(ACarrier.UniqueID()) + QStringLiteral("_Cons");
    for (int32_t i = 0; plants && i < plants->ProductionUnitCount(); ++i) {
        if (!UnitConsumesCarrier(i, ACarrier)) continue;
        const TTimeValue* cons = plants->AGetPowerInputTimeSeries2(i, ACarrier.GetDataName(), FYearNdx);
        TResultSeries& s = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, true);
        const TEnergyPlantRes* res = plants->GetEnergyPlantRes(i, eptProdUnit);
        TEnergyPlant* unit = res ? res->InData() : nullptr;
        s.BaseWeather = unit ? unit->HistoryTS(key) : nullptr;
        auto copy = std::make_unique<TTimeValue>();
        if (cons) {
            cons->ResampleInto(*copy, CBegin(), CEnd(), step);
            copy->MulNumberToAll(scale);
        }
        DrawInto(*copy, s);
        // DrawInto has copied the values into the series, so the list can take over the copy. A
        // unit without results contributes an empty one.
        FConsumptionList.push_back(std::move(copy));
        const int32_t color = unit ? unit->GetPrimaryGraphComponents().GetColor() : 0xFFFFFF;
        AddSeriesToChart(s, plants->EnergyPlantName(i), PickFreeSeriesColor(ResultColor(uint32_t(color))), true);
        s.Stacked = true;
        s.DataGroupType = dgtConsumption;
        // Marks a single line as opposed to the total. GroupLines shows either the lines marked
        // this way or the one marked glGroup.
        s.GroupLine = glNotGroup;
        s.Tag = 400;
    }
}

void TTimeSeriesResultForm::AddConsumptionGroupSeries()
{
    // Sums the copies collected so far, which include the rejections added by
    // AddRejectionElectricitySeries. They are already in the graph unit, so no factor is applied
    // here.
    if (FConsumptionList.empty()) return;
    const TProjectID* pid = ProjectIDData();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    TResultSeries& s = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    TTimeValue window;
    std::vector<const TTimeValue*> sources;
    for (const auto& c : FConsumptionList) sources.push_back(c.get());
    SumTimeValues(window, sources, CBegin(), CEnd(), step);
    DrawInto(window, s);
    const IKXV5GraphicData* graphics = KXV5GraphicData();
    const QColor color = graphics ? ResultColor(uint32_t(graphics->GetColor(32768))) : ResultColor(DefaultSeriesColor(0));
    AddSeriesToChart(s, QStringLiteral("Consumptions"), color, true);
    s.Stacked = true;
    s.DataGroupType = dgtConsumption;
    s.GroupLine = glGroup;
    // The total starts hidden, since it would stand beside the single lines it adds up. Checking
    // "Group consumptions" exchanges the two.
    s.Active = false;
}

int32_t TTimeSeriesResultForm::CalcStepMinutes() const
{
    const TProjectID* pid = ProjectIDData();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    // A missing project or a step of 0 or less gives 60 minutes. Loops below advance by this value
    // and some divide by it, so it has to be positive.
    return step > 0 ? step : 60;
}

void TTimeSeriesResultForm::AddRejectionElectricitySeries(const TFuels& ACarrier)
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    // Leaves early when the carrier has no index or when no unit at the shown site rejects energy
    // this way.
    if (!plants || !fuels || ACarrier.GetFuelIndex() == -1 || !plants->BlowOffECAtSite(GetSiteNdx())) return;
    int32_t first = 0, last = -1;
    GetSiteRange(first, last);
    const int32_t elec = int32_t(ACarrier.UniqueID());
    for (int32_t s = first; s <= last; ++s)
        for (int32_t j = 0; j < fuels->FuelCount(); ++j) {
            const int32_t f = int32_t(fuels->NdxToUid(j));
            // A pair of rejected carrier and this carrier with a total of 0 in the year gets no
            // line.
            if (plants->GetABlowOffEC(f, elec, FYearNdx, s) == 0) continue;
            const TTimeValue* ts = plants->GetABlowOffTimeseriesEC(f, elec, FYearNdx, s);
            auto copy = std::make_unique<TTimeValue>();
            if (ts) copy->Assign(*ts);
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(*copy, x);
            // Enters the rejection into the consumption list, so it counts in the "Consumptions"
            // total. The method has to run after AddConsumptionSeries, which empties the list, and
            // before the total is made.
            FConsumptionList.push_back(std::move(copy));
            const TFuels* rejected = fuels->GetData(j);
            AddSeriesToChart(x, QStringLiteral("%1 rejection").arg(fuels->FuelName(j)),
                             ResultColor(uint32_t(rejected ? rejected->Color() : 0)), false);
            x.Stacked = true;
            x.DataGroupType = dgtConsumption;
            x.GroupLine = glNotGroup;
        }
}

// Adds a line for each site of the range that rejects the carrier itself. These lines are not part
// of the consumption total. In the combined view the title names the site, as in "Heat rejection
// (North)", because several sites can have one.
void TTimeSeriesResultForm::AddRejectionSeries(const TFuels& ACarrier)
{
    const TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!plants) return;
    int32_t first = 0, last = -1;
    GetSiteRange(first, last);
    const int32_t id = int32_t(ACarrier.UniqueID());
    for (int32_t s = first; s <= last; ++s) {
        if (plants->GetBlowOffSiteCount(ACarrier.UniqueID(), s) == 0 || plants->GetABlowOff(id, FYearNdx, s) == 0)
            continue;
        TTimeValue copy;
        if (const TTimeValue* ts = plants->GetABlowOffTimeseries(id, FYearNdx, s)) copy.Assign(*ts);
        copy.MulNumberToAll(ACarrier.GetGraphUnitScaleFactor());
        TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, true);
        DrawInto(copy, x);
        QString title = QStringLiteral("%1 rejection").arg(ACarrier.GetDataName());
        if (GetSiteNdx() == -1) {
            const TSitedata* site = sites ? sites->GetSiteData(s) : nullptr;
            title += QStringLiteral(" (") + (site ? site->GetDataName() : QString()) + QLatin1Char(')');
        }
        AddSeriesToChart(x, title, x.Color, true);
        x.Stacked = true;
    }
}

void TTimeSeriesResultForm::AddTransmissionLossSeries(const TFuels& ACarrier)
{
    // Reuses the consumption list for the losses. The consumption total must therefore have been
    // drawn before this method is called, as AddCarrierBalanceSeries does.
    FConsumptionList.clear();
    const TTransmissionCalc* trans = GetTransmissionCalc();
    if (!trans) return;
    const int32_t site = GetSiteNdx();
    const uint32_t siteId = uint32_t(GetSiteID());
    for (int32_t t = 0; t < trans->GetDataCount(); ++t) {
        const TTransmissionData* T = trans->GetData(t);
        if (!T || T->FuelId() != ACarrier.UniqueID() || !T->GetLossDefined()) continue;
        auto loss = std::make_unique<TTimeValue>();
        QString title;
        // The combined view takes the loss of the connection as a whole and names both ends. For a
        // selected site the loss counts at the receiving end, so connections that do not deliver
        // to it are passed over.
        if (site == -1) {
            T->GetACombinedLossTimeSeries(FYearNdx, *loss, CBegin(), CEnd());
            const TSitedata* a = T->GetSiteAAsSiteData();
            const TSitedata* b = T->GetSiteBAsSiteData();
            title = QStringLiteral("Transmission loss between %1 and %2")
                        .arg(a ? a->GetDataName() : QString(), b ? b->GetDataName() : QString());
        } else {
            if (!T->GetIsTransmittingTo(siteId)) continue;
            const TTimeValue* to = T->GetALossTimeSeriesTo(FYearNdx, siteId);
            if (!to) continue;
            loss->Assign(*to);
            title = QStringLiteral("Loss on transmission from %1").arg(T->GetNameOfFromBasedOnTo(siteId));
        }
        loss->MulNumberToAll(ACarrier.GetGraphUnitScaleFactor());
        TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
        DrawInto(*loss, x);
        FConsumptionList.push_back(std::move(loss));
        // White is passed on purpose so that PickFreeSeriesColor chooses a free colour for each
        // loss line.
        AddSeriesToChart(x, title, PickFreeSeriesColor(QColor(255, 255, 255)), true);
        x.Stacked = true;
        x.DataGroupType = dgtLosses;
        x.GroupLine = glNotGroup;
    }
    // Without a single loss line there is no total either. The total adds the scaled copies and
    // starts hidden like the one for consumption.
    if (FConsumptionList.empty()) return;
    TResultSeries& total = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    TTimeValue window;
    std::vector<const TTimeValue*> sources;
    for (const auto& c : FConsumptionList) sources.push_back(c.get());
    SumTimeValues(window, sources, CBegin(), CEnd(), CalcStepMinutes());
    DrawInto(window, total);
    AddSeriesToChart(total, QStringLiteral("Total transmission losses"), ResultColor(uint32_t(ACarrier.Color())), true);
    total.Stacked = true;
    total.DataGroupType = dgtLosses;
    total.GroupLine = glGroup;
    total.Active = false;
}

void TTimeSeriesResultForm::AddDemandSeries(const TFuels& ACarrier)
{
    const TDemandCalc* demands = GetDemandCalc();
    if (!demands || ACarrier.GetFuelIndex() == -1 || DemandCountOfFuel(ACarrier.UniqueID()) == 0) return;
    const int32_t step = CalcStepMinutes();
    const double scale = ACarrier.GetGraphUnitScaleFactor();
    // Demand lines appear in the legend in the main program and not in the trading module.
    const bool legend = GraphCalledBy() == tgcKaloriMax;
    // Draws one demand line. The total is passed as glGroup and starts hidden, the single demands
    // start visible. The lines are not stacked, so each shows its own level against the stack of
    // production below it.
    const auto line = [&](const TTimeValue& Source, const QString& Title, TGroupLine Role) {
        TTimeValue window;
        Source.ResampleInto(window, CBegin(), CEnd(), step);
        window.MulNumberToAll(scale);
        TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, true);
        x.Color = PickFreeSeriesColor(x.Color);
        DrawInto(window, x);
        AddSeriesToChart(x, Title, x.Color, true);
        x.ShowInLegend = legend;
        x.Active = Role != glGroup;
        x.Stacked = false;
        x.GroupLine = Role;
        x.DataGroupType = dgtDemand;
    };
    if (const TTimeValue* sum = demands->GetACalcDemandSiteTimeSeries(ACarrier.UniqueID(), FYearNdx, GetSiteNdx()))
        line(*sum, QStringLiteral("Total demand"), glGroup);
    for (int32_t k = 0; k < demands->GetDemandCount(ACarrier.UniqueID()); ++k) {
        const TDemandData* d = demands->DemandDataBySiteNdx(ACarrier.UniqueID(), k, GetSiteNdx());
        // The loop runs over the demands of the carrier in the whole project; a number that gives
        // no demand for the selected site is passed over.
        if (!d) continue;
        if (const TTimeValue* calc = d->GetACalcDemandData(FYearNdx)) line(*calc, d->GetDataName(), glNotGroup);
    }
}

// Common part of the store lines and areas: title, values in the graph unit, colour and a tag. For
// a selected site the title gets the site's name in brackets. ADrawn names the store whose
// capacity unit the values are in; with null they are scaled by the graph factor alone.
void TTimeSeriesResultForm::SetUpStorageSeries(TResultSeries& S, const TTimeValue& T, QString Title,
                                               const QColor& Colour, const TFuels& ACarrier,
                                               const TStStorageBaseData* ADrawn)
{
    if (GetSiteNdx() >= 0) {
        const TSitesDataCalc* sites = GetSitesDataCalc();
        const TSitedata* site = sites ? sites->GetSiteData(GetSiteNdx()) : nullptr;
        Title = QStringLiteral("%1 (%2)").arg(Title, site ? site->GetDataName() : QString());
    }
    S.Title = Title;
    TTimeValue window;
    T.ResampleInto(window, CBegin(), CEnd(), CalcStepMinutes());
    double factor = 1;
    // A capacity unit the carrier cannot convert gives 0: the values stay as they are
    // rather than all drawn as 0.
    if (ADrawn) factor = ACarrier.GetEnergyUnitScaleFactor(ADrawn->CapacityUnitStr());
    if (factor == 0) factor = 1;
    factor *= ACarrier.GetGraphUnitScaleFactor();
    window.MulNumberToAll(factor);
    DrawInto(window, S);
    S.ShowInLegend = true;
    S.Color = Colour;
    S.Active = true;
    // This tag lies outside the band of the "Charge/Discharge" box. The two methods below replace
    // it when ASiteTag is set, which is how charge and discharge follow the box while losses and
    // outflow do not.
    S.Tag = int64_t(2147479648) + GetSiteNdx();
}

void TTimeSeriesResultForm::SetUpStorageLine(TResultSeries& S, const TTimeValue& T, const QString& Title,
                                             const QColor& Colour, bool ASiteTag, const TFuels& ACarrier,
                                             const TStStorageBaseData* ADrawn)
{
    SetUpStorageSeries(S, T, Title, Colour, ACarrier, ADrawn);
    S.Stacked = true;
    S.GroupLine = glGroup;
    S.Active = true;
    // 2147480648 plus the site index, so -1 for the combined view gives 2147480647, the lower end
    // of the band in SetTagBandActive's constants.
    if (ASiteTag) S.Tag = int64_t(2147480648) + GetSiteNdx();
}

void TTimeSeriesResultForm::SetUpStorageArea(TResultSeries& S, const TTimeValue& T, const QString& Title,
                                             const QColor& Colour, bool ASiteTag, const TFuels& ACarrier,
                                             const TStStorageBaseData* ADrawn)
{
    SetUpStorageSeries(S, T, Title, Colour, ACarrier, ADrawn);
    S.Stacked = true;
    if (ASiteTag) S.Tag = int64_t(2147480648) + GetSiteNdx();
}

void TTimeSeriesResultForm::AddStorageSeries(const TFuels& ACarrier)
{
    const TStorageDataCalc* storage = GetStorageDataCalc();
    if (!storage) return;
    const std::vector<TStStorageFuelData*> stores = storage->GetStoresForFuel(ACarrier.UniqueID(), GetSiteNdx());
    if (stores.empty()) return;
    const int32_t minutes = CalcStepMinutes();
    const double step = minutes / 1440.0;
    // The steps of the shown period, counted so that no sum of steps drifts.
    std::vector<TDateTime> cursor;
    // Each time is computed from the begin. Tolerance at the end: without the 1e-9 of a day,
    // rounding could leave the last time a hair below the end and add a step that is not there.
    // With 60 minutes a day gives 24 entries.
    for (int64_t k = 0;; ++k) {
        const TDateTime t = CBegin() + double(k) * step;
        if (!(t < CEnd() - 1e-9)) break;
        cursor.push_back(t);
    }
    const auto content = [this](const TStStorageFuelData& St, TDateTime T) {
        const TTimeValue* c = St.GetAStorageContentTimeSeries(FYearNdx);
        return c ? c->Value(T) : 0.0;
    };
    const auto newLine = [this]() -> TResultSeries& {
        return NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, true);
    };
    const auto newArea = [this]() -> TResultSeries& {
        return NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
    };
    TTimeValue discharge, charge;
    // In the combined view, with plain stores, the stores are added up to one discharge area and
    // one charge line instead of a pair for each. The first store decides which way is taken;
    // inlet/outlet stores are left out of the sum.
    if (GetSiteNdx() == -1 && !stores.front()->UsesInletOutlet()) {
        TTimeValue loss;
        bool anyLoss = false;
        for (const TDateTime t : cursor) {
            double x = 0, l = 0;
            for (const TStStorageFuelData* st : stores) {
                if (st->UsesInletOutlet()) continue;
                // What the store holds less at the end of the step than at its begin has been
                // discharged. The difference is summed over the stores first, so one store filling
                // another cancels out.
                x += content(*st, t) - content(*st, t + step);
                if (st->IncludeLoss()) {
                    anyLoss = true;
                    const TTimeValue* ls = st->GetAStorageLossTimeSeries(FYearNdx);
                    l += ls ? ls->Value(t) : 0.0;
                }
            }
            // Turns an amount per step into an amount per hour. A content that falls from 100 to
            // 94 within 15 minutes gives 6 * 60 / 15 = 24 as discharge and 0 as charge; a rise
            // gives the reverse.
            x = x * 60.0 / minutes;
            discharge.InsertTimeValue(t, std::max(0.0, x));
            charge.InsertTimeValue(t, std::max(0.0, -x));
            if (anyLoss) loss.InsertTimeValue(t, l);
        }
        const QColor colour = ResultColor(uint32_t(stores.front()->Color()));
        SetUpStorageArea(newArea(), discharge, QStringLiteral("Store discharging (combined)"), colour, true, ACarrier,
                         nullptr);
        SetUpStorageLine(newLine(), charge, QStringLiteral("Store charging (combined)"), colour, true, ACarrier,
                         nullptr);
        if (anyLoss)
            SetUpStorageLine(newLine(), loss, QStringLiteral("Losses (combined)"), colour, false, ACarrier, nullptr);
        return;
    }
    const TExtCondCalc* ext = GetExtCondCalc();
    for (TStStorageFuelData* st : stores) {
        // The two series serve for one store after the other and must be emptied, or the values of
        // the previous store would stay in.
        discharge.Clear();
        charge.Clear();
        if (st->UsesInletOutlet()) {
            const TTimeValue* out = st->GetAInternalOutputTimeSeries(FYearNdx);
            const TTimeValue* in = st->GetAInternalInputTimeSeries(FYearNdx);
            const double outEff = st->GetOutletEfficiency(), inEff = st->GetInletEfficiency();
            for (const TDateTime t : cursor) {
                const double d = out ? out->Value(t) : 0.0, c = in ? in->Value(t) : 0.0;
                // Inlet/outlet stores have flows of their own, so no difference of contents is
                // needed. With an outlet efficiency of 90 an internal flow of 50 counts as 45
                // discharged; with an inlet efficiency of 90 a flow of 45 counts as 50 charged.
                // Negative flows count as 0.
                discharge.InsertTimeValue(t, std::max(0.0, d) * outEff / 100.0);
                // An inlet that passes nothing (efficiency 0) cannot have charged the store.
                charge.InsertTimeValue(t, inEff > 0 ? std::max(0.0, c * 100.0 / inEff) : 0.0);
            }
            if (const TFuels* stored = st->GetStoredFuelData()) {
                const double f = stored->GetEnergyUnitScaleFactor(st->CapacityUnitStr());
                // A unit the carrier cannot convert gives 0; the values then stay as they are
                // instead of being divided by it.
                if (f != 0) {
                    discharge.MulNumberToAll(1.0 / f);
                    charge.MulNumberToAll(1.0 / f);
                }
            }
        } else {
            // Declared outside the loop because the last rate is needed once more after it.
            double x = 0;
            for (const TDateTime t : cursor) {
                x = (content(*st, t) - content(*st, t + step)) * 60.0 / minutes;
                discharge.InsertTimeValue(t, std::max(0.0, x));
                charge.InsertTimeValue(t, std::max(0.0, -x));
            }
            // The last rate is entered again one step later, so the series is closed at the end of
            // the period. For a day of hourly steps that is a 25th point at hour 24. With an empty
            // period there is no last rate and nothing is entered.
            if (!cursor.empty()) {
                const TDateTime after = CBegin() + double(cursor.size()) * step;
                discharge.InsertTimeValue(after, std::max(0.0, x));
                charge.InsertTimeValue(after, std::max(0.0, -x));
            }
        }
        const QColor colour = ResultColor(uint32_t(st->Color()));
        SetUpStorageArea(newArea(), discharge, QStringLiteral("%1 discharge").arg(st->GetDataName()), colour, true,
                         ACarrier, st);
        SetUpStorageLine(newLine(), charge, QStringLiteral("%1 charge").arg(st->GetDataName()), colour, true, ACarrier,
                         st);
        // The outflow is drawn for stores whose capacity is given as a demand and that have a
        // series for it. It comes from an external condition and keeps the store's colour.
        if (st->GetOutflowTimeSeries() != 0 && st->CapacityType() == ctDemand)
            if (const TExtCondWeather* w = ext ? ext->GetWeatherUID(st->GetOutflowTimeSeries()) : nullptr)
                SetUpStorageLine(newLine(), w->WeatherData(),
                                 CapacityTypeToText(ctDemand) + QLatin1Char(' ') + st->GetDataName(), colour, false,
                                 ACarrier, st);
        // Losses are drawn from the store's own series, for plain stores alone. In the combined
        // view above they were summed into a single line.
        if (st->IncludeLoss() && !st->UsesInletOutlet())
            if (const TTimeValue* ls = st->GetAStorageLossTimeSeries(FYearNdx))
                SetUpStorageLine(newLine(), *ls, QStringLiteral("%1 storage loss").arg(st->GetDataName()), colour,
                                 false, ACarrier, st);
    }
}

void TTimeSeriesResultForm::AddImportExportSeries(const TFuels& ACarrier)
{
    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets || ACarrier.GetFuelIndex() == -1) return;
    const double scale = ACarrier.GetGraphUnitScaleFactor();
    const int32_t step = CalcStepMinutes();
    // With the site index -1 .. 199 the tag stays inside the band of the "Export/import" box,
    // 2147481647 .. 2147481847.
    const int64_t tag = int64_t(2147481648) + GetSiteNdx();
    const uint32_t site = uint32_t(GetSiteID());
    for (int32_t m = 0; m < markets->GetMarketCount(mmtWholesale); ++m) {
        const TPriorityPeriods* P = markets->GetData(mmtWholesale, m);
        if (!P || P->FuelId() != ACarrier.UniqueID()) continue;
        // Site id 0 is the combined view and lets each market of the carrier through.
        if (site != 0 && site != P->GetSiteID()) continue;
        const TTimeValue* imp = markets->GetAImportTimeSeries(m, 0, FYearNdx);
        const TTimeValue* exp = markets->GetAExportTimeSeries(m, 0, FYearNdx);
        if (!imp && !exp) return;
        // One price period: the whole series; several: the step sums over the periods.
        const auto values = [&](const TTimeValue* First, bool Import) {
            TTimeValue v;
            if (P->PeriodNamesCount() <= 1) {
                v.Assign(*First);
            } else {
                std::vector<const TTimeValue*> parts;
                for (int32_t p = 0; p < P->PeriodNamesCount(); ++p)
                    if (const TTimeValue* s = Import ? markets->GetAImportTimeSeries(m, p, FYearNdx)
                                                     : markets->GetAExportTimeSeries(m, p, FYearNdx))
                        parts.push_back(s);
                SumTimeValues(v, parts, CBegin(), CEnd(), step);
            }
            v.MulNumberToAll(scale);
            return v;
        };
        const QColor colour = ResultColor(uint32_t(P->Color()));
        // Export is a line and import an area: import adds to the supply that the areas stack up,
        // export is a use of it like consumption.
        if (exp) {
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(values(exp, false), x);
            AddSeriesToChart(x, P->GetDataName() + QStringLiteral(" export"), colour, true);
            x.Active = true;
            x.Stacked = true;
            x.Tag = tag;
        }
        if (imp) {
            TResultSeries& x = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
            x.Title = P->GetDataName() + QStringLiteral(" import");
            DrawInto(values(imp, true), x);
            x.ShowInLegend = true;
            x.Stacked = true;
            x.Color = colour;
            x.Active = true;
            x.Tag = tag;
        }
    }
}

void TTimeSeriesResultForm::AddTransmissionSeries(const TFuels& ACarrier)
{
    const TTransmissionCalc* trans = GetTransmissionCalc();
    // Exchange between the sites has no place in the combined view, so nothing is added there.
    if (!trans || GetSiteNdx() == -1) return;
    const uint32_t site = uint32_t(GetSiteID());
    const int32_t step = CalcStepMinutes();
    std::vector<const TTimeValue*> sent;
    for (int32_t t = 0; t < trans->GetDataCount(); ++t) {
        const TTransmissionData* T = trans->GetData(t);
        if (!T || T->FuelId() != ACarrier.UniqueID()) continue;
        const QColor colour = ResultColor(uint32_t(T->Color()));
        // A connection can work in both directions and then gives a line for what is sent and an
        // area for what is received. A direction with no energy in the shown period is left out,
        // which keeps the legend short.
        if (T->GetIsTransmittingFrom(site))
            if (const TTimeValue* S = T->GetATransmittedTimeSeriesFrom(FYearNdx, site);
                S && S->SumValue(CBegin(), CEnd()) > 0) {
                // Collects the sent series for the total drawn after the loop. The pointers belong
                // to the connections, which outlive this call.
                sent.push_back(S);
                TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
                TTimeValue window;
                S->ResampleInto(window, CBegin(), CEnd(), step);
                DrawInto(window, x);
                AddSeriesToChart(x, QStringLiteral("Sent to %1").arg(T->GetNameOfToBasedOnFrom(site)), colour, true);
                x.Stacked = true;
                x.DataGroupType = dgtTransmissions;
                x.GroupLine = glNotGroup;
            }
        if (T->GetIsTransmittingTo(site))
            if (const TTimeValue* R = T->GetATransmittedTimeSeriesTo(FYearNdx, site);
                R && R->SumValue(CBegin(), CEnd()) > 0) {
                TResultSeries& x = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
                TTimeValue window;
                R->ResampleInto(window, CBegin(), CEnd(), step);
                DrawInto(window, x);
                x.Title = QStringLiteral("Received from %1").arg(T->GetNameOfFromBasedOnTo(site));
                x.ShowInLegend = true;
                x.Stacked = true;
                x.Color = colour;
                x.Active = true;
                x.Tag = 100 - t;
            }
    }
    // A site that sent nothing gets no total. Otherwise the total starts hidden and takes the
    // place of the "Sent to" lines when "Group transmissions" is checked.
    if (sent.empty()) return;
    TResultSeries& total = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    TTimeValue window;
    SumTimeValues(window, sent, CBegin(), CEnd(), step);
    DrawInto(window, total);
    AddSeriesToChart(total, QStringLiteral("Total Transmissions sent from site"),
                     ResultColor(uint32_t(ACarrier.Color())), true);
    total.Stacked = true;
    total.DataGroupType = dgtTransmissions;
    total.GroupLine = glGroup;
    total.Active = false;
}

void TTimeSeriesResultForm::AddImbalanceSeries(const TFuels& ACarrier)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites || ACarrier.GetFuelIndex() == -1) return;
    int32_t first = 0, last = -1;
    GetSiteRange(first, last);
    const int32_t step = CalcStepMinutes();
    const int64_t tag = int64_t(2147482648) + GetSiteNdx();
    const QColor lime(0, 255, 0), fuchsia(255, 0, 255);
    for (int32_t s = first; s <= last; ++s) {
        TSitedata* site = sites->GetSiteData(s);
        if (!site) continue;
        // Sums a single series, which brings it to the shown period and the calculation step
        // without changing the site's own data.
        const auto window = [&](const TTimeValue* M) {
            TTimeValue w;
            SumTimeValues(w, {M}, CBegin(), CEnd(), step);
            return w;
        };
        TTimeValue* m = nullptr;
        if (site->AInternalMissingConsumption().TryGetValue(ACarrier.UniqueID(), FYearNdx, m) && m) {
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(window(m), x);
            AddSeriesToChart(x, QStringLiteral("Missing %1 consumption (%2)").arg(ACarrier.GetDataName(), sites->SiteName(s)),
                             lime, true);
            x.Active = true;
            x.Stacked = true;
            x.Tag = tag;
        }
        // Cleared so that a failed second look-up cannot leave the first result in the pointer.
        m = nullptr;
        if (site->AInternalMissingProduction().TryGetValue(ACarrier.UniqueID(), FYearNdx, m) && m) {
            TResultSeries& x = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
            DrawInto(window(m), x);
            x.Title = QStringLiteral("Missing %1 production (%2)").arg(ACarrier.GetDataName(), sites->SiteName(s));
            x.ShowInLegend = true;
            x.Stacked = true;
            x.Color = fuchsia;
            x.Active = true;
            x.Tag = tag;
        }
    }
}

void TTimeSeriesResultForm::AddStoreImbalanceSeries(uint32_t AStoreUid)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    if (!sites || !stores) return;
    const IStStorageInletOutletData* store = stores->GetInletOutletStoreFromUID(AStoreUid);
    const QString name = store ? store->GetDataName() : QString();
    const int32_t selected = GetSiteNdx();
    const int32_t step = CalcStepMinutes();
    const QColor lime(0, 255, 0), fuchsia(255, 0, 255);
    // Goes through the sites by index because the look-ups below need the store id, the year and a
    // site. With a selected site the others are passed over.
    for (int32_t i = 0; i < sites->SiteCount(); ++i) {
        if (selected >= 0 && i != selected) continue;
        const TSitedata* site = sites->GetSiteData(i);
        const QString siteName = site ? site->GetDataName() : QString();
        // The store's energy is keyed by the store's own id; the tag names the series' site.
        if (const TTimeValue* m = GetMissingProduction(AStoreUid, FYearNdx, i)) {
            TTimeValue w;
            SumTimeValues(w, {m}, CBegin(), CEnd(), step);
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(w, x);
            AddSeriesToChart(x, QStringLiteral("Missing %1 consumption (%2)").arg(name, siteName), lime, true);
            x.Active = true;
            x.Stacked = true;
            x.Tag = int64_t(2147482648) + i;
        }
        if (const TTimeValue* m = GetMissingDemand(AStoreUid, FYearNdx, i)) {
            TTimeValue w;
            SumTimeValues(w, {m}, CBegin(), CEnd(), step);
            TResultSeries& x = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
            DrawInto(w, x);
            x.Title = QStringLiteral("Missing %1 production (%2)").arg(name, siteName);
            x.ShowInLegend = true;
            x.Stacked = true;
            x.Color = fuchsia;
            x.Active = true;
            x.Tag = int64_t(2147482648) + i;
        }
    }
}

// Draws the balance of one carrier in a fixed order. FConsumptionList links the steps: consumption
// and electricity rejection fill it, the consumption total reads it, and the transmission losses
// then empty it and use it for themselves. Moving the total behind the losses would make it add up
// losses.
void TTimeSeriesResultForm::AddCarrierBalanceSeries(const TFuels& ACarrier)
{
    FConsumptionList.clear();
    try {
        AddProductionSeries(ACarrier);
        AddConsumptionSeries(ACarrier);
        AddRejectionElectricitySeries(ACarrier);
        AddRejectionSeries(ACarrier);
        if (!FConsumptionList.empty()) AddConsumptionGroupSeries();
        AddTransmissionLossSeries(ACarrier);
        AddDemandSeries(ACarrier);
        AddStorageSeries(ACarrier);
        AddImportExportSeries(ACarrier);
        AddTransmissionSeries(ACarrier);
        const TProjectID* pid = ProjectIDData();
        // Missing energy is drawn when the mixed-integer solver is used; "Imbalances" then shows
        // or hides it.
        if (pid && pid->UseMilpSolver()) AddImbalanceSeries(ACarrier);
    } catch (...) {
        // The list belongs to the window and not to this call, so it is emptied on failure too,
        // and the next carrier starts clean.
        FConsumptionList.clear();
        throw;
    }
    FConsumptionList.clear();
}

void TTimeSeriesResultForm::AddExternalConditionOverlays()
{
    const TExtCondCalc* ext = GetExtCondCalc();
    TKxChart* chart = GetChart(FBuildChart);
    if (!ext || !chart) return;
    // The id that items store in their graph lists to refer to this chart.
    const int32_t g = GraphTypeNdxToGID(chart->Tag);
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        // The item's own graph already shows the item as its main series, so it is not laid over
        // itself.
        if (!w || int32_t(w->UniqueID()) == g) continue;
        const TLongintAr& list = w->UsedInProductionGraphicGraphList();
        for (int32_t k = 0; k < list.Count(); ++k) {
            if (list[k] != g) continue;
            TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, true);
            x.BaseWeather = w;
            // This tag keeps external-condition overlays out of the mouse hint: DoShowHint passes
            // over series that carry it.
            x.Tag = 2147483647;
            x.ZeroIsGap = false;
            if (const TTimeValue* data = w->GetACalcWeatherData(FYearNdx)) DrawInto(*data, x, false);
            AddSeriesToChart(x, w->GetDataName() + QStringLiteral(" [") + w->WeatherUnit() + QLatin1Char(']'),
                             ResultColor(uint32_t(w->Color())), true);
        }
    }
}

// Lays the payments that name this graph in their list over the chart, as
// AddExternalConditionOverlays does for external conditions. The colour follows the payment's
// index, so a payment has the same colour on each chart and on its own graph.
void TTimeSeriesResultForm::AddPaymentOverlays()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TKxChart* chart = GetChart(FBuildChart);
    if (!eco || !chart) return;
    const int32_t g = GraphTypeNdxToGID(chart->Tag);
    const std::vector<TEconomyData*>& payments = eco->ListOfPayments();
    for (int32_t i = 0; i < int32_t(payments.size()); ++i) {
        const TEconomyData* p = payments[size_t(i)];
        if (!p || int32_t(p->UniqueID()) == g) continue;
        const TLongintAr& list = p->UsedInProductionGraphicGraphList();
        for (int32_t k = 0; k < list.Count(); ++k) {
            if (list[k] != g) continue;
            TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesPayments"), TResultSeriesKind::Line, true);
            x.BasePayment = p;
            x.Tag = 1000;
            x.ZeroIsGap = false;
            if (const TTimeValue* data = p->GetAIncomeTS(FYearNdx)) DrawInto(*data, x, false);
            const QString name = p->NameWithParentName.isEmpty() ? p->GetDataName() : p->NameWithParentName;
            AddSeriesToChart(x, name + QStringLiteral(" [") + eco->GetCurrency() + QLatin1Char(']'),
                             ResultColor(DefaultSeriesColor(i)), true);
        }
    }
}

void TTimeSeriesResultForm::AddExternalConditionSeries(int32_t AWeatherNdx)
{
    const TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext ? ext->GetWeather(AWeatherNdx) : nullptr;
    if (!w) return;
    // The item's own series comes first and the overlays follow, so its position and automatic
    // colour do not depend on them.
    TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, false);
    x.BaseWeather = w;
    x.ZeroIsGap = false;
    if (const TTimeValue* data = w->GetACalcWeatherData(FYearNdx)) DrawInto(*data, x, false);
    AddSeriesToChart(x, w->GetDataName(), ResultColor(uint32_t(w->Color())), true);
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

// Has to run after the chart is drawn: with one end automatic, that end is read back from the
// automatic range, which needs the values. A fixed maximum of 50 over values from 3 to 60 keeps
// the automatic minimum and cuts the top at 50.
void TTimeSeriesResultForm::ApplyWeatherAxis(TKxChart& Chart, const TExtCondWeather& W)
{
    // The item's room above and below the values, then the automatic range; the item's
    // fixed bounds replace its ends.
    Chart.SetLeftOffsets(W.YAxisMinOffset(), W.YAxisMaxOffset());
    Chart.SetLeftAutomatic(true);
    if (W.YAxisAutoMin() && W.YAxisAutoMax()) return;
    const double lo = W.YAxisAutoMin() ? Chart.LeftMin() : W.YAxisMin();
    const double hi = W.YAxisAutoMax() ? Chart.LeftMax() : W.YAxisMax();
    // A minimum above the maximum is refused: the axis stays automatic, silently.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return;
    Chart.SetLeftRange(lo, hi);
}

void TTimeSeriesResultForm::AddPaymentSeries(int32_t APaymentNdx)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco || APaymentNdx < 0 || APaymentNdx >= int32_t(eco->ListOfPayments().size())) return;
    const TEconomyData* p = eco->ListOfPayments()[size_t(APaymentNdx)];
    const TTimeValue* data = p ? p->GetAIncomeTS(FYearNdx) : nullptr;
    // No series for the year: an empty chart, without overlays.
    if (!data) return;
    TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesPayments"), TResultSeriesKind::Line, false);
    x.BasePayment = p;
    DrawInto(*data, x, false);
    const QString name = p->NameWithParentName.isEmpty() ? p->GetDataName() : p->NameWithParentName;
    AddSeriesToChart(x, name, ResultColor(DefaultSeriesColor(APaymentNdx)), true);
    AddPaymentOverlays();
}

void TTimeSeriesResultForm::AddProductionCostSeries(int32_t AFuelNdx)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* carrier = fuels ? fuels->GetData(AFuelNdx) : nullptr;
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (carrier && plants) {
        const QString n = carrier->GetDataName();
        for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = plants->GetProdUnit(i);
            if (!u || !u->ProductionCostTimeSeries) continue;
            // The costs are kept by carrier name and then by year. A unit that does not produce
            // the carrier has no entry, and the year index is checked because the list may be
            // shorter than the report's years.
            const auto entry = u->ProductionCostTimeSeries->find(n);
            if (entry == u->ProductionCostTimeSeries->end()) continue;
            if (FYearNdx < 0 || FYearNdx >= int32_t(entry->second.size())) continue;
            const TTimeValue* costs = entry->second[size_t(FYearNdx)].get();
            if (!costs) continue;
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(*costs, x, false);
            AddSeriesToChart(x, u->GetDataName(),
                             ResultColor(uint32_t(u->GetPrimaryGraphComponents().GetColor())), true);
        }
    }
    // Added even if no unit has costs, so a graph chosen for an overlay still shows it.
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

void TTimeSeriesResultForm::AddPrioritySeries()
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    if (plants)
        for (int32_t i = 0; i < plants->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = plants->GetProdUnit(i);
            if (!u || !UnitAtShownSite(i)) continue;
            // The dispatch by priority keeps the priority each unit was ranked by; the
            // mixed-integer solver ranks by costs, so there the unit's cost per unit of
            // its first product stands in.
            const TTimeValue* ranks = nullptr;
            if (FYearNdx >= 0 && FYearNdx < int32_t(u->PriorityTimeSeries.size()))
                ranks = u->PriorityTimeSeries[size_t(FYearNdx)].get();
            if (!ranks && u->ProductionCostTimeSeries)
                for (const auto& [carrier, years] : *u->ProductionCostTimeSeries)
                    if (FYearNdx >= 0 && FYearNdx < int32_t(years.size()) && years[size_t(FYearNdx)] &&
                        plants->CanUseThisOutputEnergyType(i, carrier)) {
                        ranks = years[size_t(FYearNdx)].get();
                        break;
                    }
            if (!ranks || ranks->Count() == 0) continue;
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            DrawInto(*ranks, x, false);
            // A fixed "High" or "Low" priority (about two thousand million) says where the
            // unit stands, not what it costs: a gap, so that the costs keep the axis.
            bool anyCost = false;
            for (double& y : x.StepY) {
                // Replaces the marker values with the one value that MissingIsGap turns into a
                // gap. A cost of 35 stays; 998000000 and -998000000 both become a gap.
                if (IsOutOfPriceRange(y) || std::fabs(y) >= 997999000.0) y = 2147483647.0;
                else anyCost = true;
            }
            x.ZeroIsGap = false;
            x.MissingIsGap = true;
            // A unit with nothing but gaps is taken out again. pop_back is right because NewSeries
            // appended this series last; x must not be used after it.
            if (!anyCost) {
                ChartSeries[size_t(FBuildChart)].pop_back();
                continue;
            }
            AddSeriesToChart(x, u->GetDataName(), ResultColor(uint32_t(u->GetPrimaryGraphComponents().GetColor())), true);
        }
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

void TTimeSeriesResultForm::AddResourceSeries(int32_t AFuelNdx)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (const TFuels* f = fuels ? fuels->GetData(AFuelNdx) : nullptr) AddCarrierBalanceSeries(*f);
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

// Values outside -1999999000 .. 997999000 are markers and not prices; the limits themselves still
// count as prices.
bool TTimeSeriesResultForm::IsOutOfPriceRange(double AValue)
{
    return AValue < -1999999000.0 || AValue > 997999000.0;
}

// A negative index means that no series is assigned, and no line is drawn. Exactly one kind of gap
// applies: with AZeroIsGap a 0 interrupts the line, without it the missing-value marker does.
void TTimeSeriesResultForm::AddMarketPriceLine(int32_t AWeatherNdx, bool AZeroIsGap)
{
    const TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext && AWeatherNdx >= 0 ? ext->GetWeather(AWeatherNdx) : nullptr;
    if (!w) return;
    TResultSeries& x = NewSeries(QStringLiteral("TUpdateLineSeriesWeather"), TResultSeriesKind::Line, false);
    x.BaseWeather = w;
    if (const TTimeValue* data = w->GetACalcWeatherData(FYearNdx)) DrawInto(*data, x, AZeroIsGap);
    x.ZeroIsGap = AZeroIsGap;
    x.MissingIsGap = !AZeroIsGap;
    AddSeriesToChart(x, w->GetDataName(), ResultColor(uint32_t(w->Color())), true);
}

void TTimeSeriesResultForm::AddSpotMarketSeries(int32_t AMarketNdx)
{
    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    const TExtCondCalc* ext = GetExtCondCalc();
    const TPriorityPeriods* market =
        markets && AMarketNdx < markets->GetMarketCount(mmtWholesale) ? markets->GetData(mmtWholesale, AMarketNdx) : nullptr;
    const bool inMax = GraphCalledBy() == tgcKaloriMax;
    if (market && ext) {
        // In the main program a price of 0 is no price; in the trading module it is one.
        const int32_t w = ext->UIDToNdxWeather(market->ExternID());
        AddMarketPriceLine(w, inMax);
        if (const TExtCondWeather* price = w >= 0 ? ext->GetWeather(w) : nullptr)
            if (price->PrognosisID() != 0) AddMarketPriceLine(ext->UIDToNdxWeather(price->PrognosisID()), inMax);
    }
    if (market && ext && inMax) {
        // The regulating power markets up and down are matched with the wholesale market by having
        // the same index in their own lists. A kind with fewer markets is passed over.
        for (TMainMarketType kind : {mmtRegPowerUp, mmtRegPowerDown})
            if (markets->GetMarketCount(kind) > AMarketNdx)
                if (const TPriorityPeriods* r = markets->GetData(kind, AMarketNdx))
                    AddMarketPriceLine(ext->UIDToNdxWeather(r->ExternID()), true);
        // The spot bidding prices of the units that sell on this market.
        TEnergyPlantCalc* plants = GetEnergyPlantCalc();
        for (int32_t i = 0; plants && i < plants->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = plants->GetProdUnit(i);
            // A unit belongs here when the price series of its electricity market is the one this
            // market uses, so units are matched by price series and not by market id.
            if (!u || u->ElectricityMarketID() == 0 ||
                markets->UidToElecPriceTSID(u->ElectricityMarketID()) != double(market->ExternID()))
                continue;
            TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
            const TConnectedMarket* cm = u->ConnectedMarketByMainMarket(mmtWholesale);
            if (const TTimeValue* bids = cm ? cm->GetASpotBiddingPriceTimeSeries(FYearNdx) : nullptr) {
                // A bid outside the valid price range is a marker (no bid): a gap.
                const auto& v = bids->ValuesArray();
                // The copy with markers replaced is made only when a bid is out of range;
                // otherwise the bids are drawn as they are.
                if (std::any_of(v.begin(), v.end(), IsOutOfPriceRange)) {
                    TTimeValue shown;
                    shown.Reserve(bids->Count());
                    for (size_t k = 0; k < v.size() && k < bids->Times().size(); ++k)
                        shown.InsertTimeValue(bids->Times()[k], IsOutOfPriceRange(v[k]) ? 2147483647.0 : v[k]);
                    DrawInto(shown, x, false);
                } else {
                    DrawInto(*bids, x, false);
                }
            }
            x.MissingIsGap = true;
            // A unit without bidding prices still gets its legend entry.
            AddSeriesToChart(x, u->GetDataName(), ResultColor(uint32_t(u->GetPrimaryGraphComponents().GetColor())),
                             true);
        }
    }
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

void TTimeSeriesResultForm::AddSimpleStorageSeries(int32_t AFuelNdx)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* c = fuels ? fuels->GetData(AFuelNdx) : nullptr;
    const TStorageDataCalc* stores = GetStorageDataCalc();
    if (!c || !stores) return;
    const int32_t site = GetSiteNdx();
    const int32_t n = stores->GetNumberOfSimpleStores(c->UniqueID(), site);
    // No store of the carrier here: an empty chart, not even the overlays.
    if (n == 0) return;
    const double scale = c->GetGraphUnitScaleFactor();
    const int32_t step = std::max(1, CalcStepMinutes());
    TTimeValue capacity;
    const double begin = CBegin(), end = CEnd();
    // Samples the capacity at each step, because it can change in time, and adds up the stores of
    // the carrier. Two stores of 100 and 50 give 150 before scaling.
    for (int64_t k = 0;; ++k) {
        const double t = begin + double(k) * step / 1440.0;
        if (t >= end - 1e-9) break;
        double v = 0;
        for (int32_t s = 0; s < n; ++s)
            if (TStStorageFuelData* d = stores->GetSimpleStore(site, s, c->UniqueID())) v += d->StorageCapacity(t, true);
        capacity.InsertTimeValue(t, v * scale);
    }
    TResultSeries& cap = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    DrawInto(capacity, cap, true);
    AddSeriesToChart(cap, QStringLiteral("Storage capacity"), PickFreeSeriesColor(Qt::white), true);
    // The stores' contents share the calculation's time grid: summed point by point.
    std::vector<double> times, sum;
    bool first = true;
    for (int32_t s = 0; s < n; ++s) {
        const TStStorageFuelData* d = stores->GetSimpleStore(site, s, c->UniqueID());
        const TTimeValue* ts = d ? d->GetAStorageContentTimeSeries(FYearNdx) : nullptr;
        if (!ts) continue;
        const auto& add = ts->ValuesArray();
        // The first store with contents supplies the times and the others are added by position. A
        // shorter series adds to as many points as it has.
        if (first) {
            times = ts->Times();
            sum = add;
            first = false;
            continue;
        }
        for (size_t k = 0; k < sum.size() && k < add.size(); ++k) sum[k] += add[k];
    }
    TTimeValue content;
    content.Reserve(int32_t(times.size()));
    for (size_t k = 0; k < times.size() && k < sum.size(); ++k) content.InsertTimeValue(times[k], sum[k] * scale);
    TResultSeries& con = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    DrawInto(content, con, false);
    AddSeriesToChart(con, QStringLiteral("Storage content"), PickFreeSeriesColor(Qt::white), true);
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

// Looks up a store, its data and its carrier in one go. The three depend on one another: without
// the store there are no data, without the data no carrier. A result of true therefore means that
// all three pointers are set, and callers may use them without tests.
bool TTimeSeriesResultForm::InletOutletStore(int32_t AStoreNdx, IStStorageInletOutletData*& AStore,
                                             TStStorageBaseData*& AData, const TFuels*& ACarrier) const
{
    const TStorageDataCalc* stores = GetStorageDataCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    AStore = stores && fuels ? stores->GetInletOutletStore(GetSiteNdx(), AStoreNdx) : nullptr;
    AData = AStore ? dynamic_cast<TStStorageBaseData*>(AStore->GetStoreData()) : nullptr;
    ACarrier = AData ? fuels->GetDataUID(AStore->GetStoreFuelID()) : nullptr;
    return ACarrier != nullptr;
}

// A copy of S (none: empty) with every value multiplied by F.
static TTimeValue ScaledCopy(const TTimeValue* S, double F)
{
    TTimeValue w;
    if (S) w.Assign(*S);
    w.MulNumberToAll(F);
    return w;
}

void TTimeSeriesResultForm::AddInletOutletStorageSeries(int32_t AStoreNdx)
{
    IStStorageInletOutletData* store;
    TStStorageBaseData* d;
    const TFuels* c;
    if (!InletOutletStore(AStoreNdx, store, d, c)) return;
    // Divides by the factor of the graph unit: a factor of 2 halves the values. Capacity and
    // content take the same factor, so the two lines can be compared.
    const double f = 1.0 / c->GetEnergyUnitScaleFactor(c->GetGraphUnitStr());
    TTimeValue capacity;
    d->StorageCapacityTimeSeries(FYearNdx, capacity);
    capacity.MulNumberToAll(f);
    TResultSeries& cap = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    DrawInto(capacity, cap, true);
    AddSeriesToChart(cap, QStringLiteral("Storage capacity"), PickFreeSeriesColor(Qt::white), true);
    TResultSeries& con = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    DrawInto(ScaledCopy(d->GetAStorageContentTimeSeries(FYearNdx), f), con, false);
    AddSeriesToChart(con, QStringLiteral("Storage content"), PickFreeSeriesColor(Qt::white), true);
    AddExternalConditionOverlays();
    AddPaymentOverlays();
}

void TTimeSeriesResultForm::AddInletOutletPowerSeries(int32_t AStoreNdx)
{
    IStStorageInletOutletData* store;
    TStStorageBaseData* d;
    const TFuels* c;
    if (!InletOutletStore(AStoreNdx, store, d, c)) return;
    const double graph = c->GetEnergyUnitScaleFactor(c->GetGraphUnitStr());
    // The two internal flows are divided by the graph unit's factor, while the flows from external
    // conditions further down are multiplied by f2, which also takes in the store's capacity unit.
    const double f1 = 1.0 / graph;
    TResultSeries& out = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
    DrawInto(ScaledCopy(store->GetAInternalOutputTimeSeries(FYearNdx), f1), out, false);
    AddSeriesToChart(out, store->GetOutletConsuming(), PickFreeSeriesColor(Qt::white), true);
    TResultSeries& in = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
    DrawInto(ScaledCopy(store->GetAInternalInputTimeSeries(FYearNdx), f1), in, true);
    in.Stacked = true;
    AddSeriesToChart(in, store->GetInletProducing(), PickFreeSeriesColor(Qt::white), true);
    const double f2 = graph * c->GetEnergyUnitScaleFactor(d->CapacityUnitStr());
    const int32_t step = std::max(1, CalcStepMinutes());
    if (const uint32_t id = store->GetOutflowTimeSeries(); id != 0) {
        const TExtCondCalc* ext = GetExtCondCalc();
        const TExtCondWeather* w = ext ? ext->GetWeatherUID(id) : nullptr;
        TTimeValue flow;
        // Without calculated values the flow stays empty, and the line still appears in the
        // legend.
        if (const TTimeValue* calc = w ? w->GetACalcWeatherData(FYearNdx) : nullptr)
            calc->ResampleInto(flow, CBegin(), CEnd(), step);
        flow.MulNumberToAll(f2);
        TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
        DrawInto(flow, x, true);
        AddSeriesToChart(x, store->GetOutflowStr(), PickFreeSeriesColor(Qt::white), true);
    }
    if (store->GetInflowTimeSeries() != 0) {
        TTimeValue flow;
        // The inflow is the mean over each step, computed by the store itself, and not a resampled
        // series as the outflow is. With 60 minutes the first value covers the first hour of the
        // period.
        for (int64_t k = 0;; ++k) {
            const double t = CBegin() + double(k) * step / 1440.0;
            if (t >= CEnd() - 1e-9) break;
            flow.InsertTimeValue(t, store->GetInFlowMeanValue(t, t + step / 1440.0, FYearNdx) * f2);
        }
        TResultSeries& x = NewSeries(QStringLiteral("TUpdateAreaSeriesWeather"), TResultSeriesKind::Area, false);
        DrawInto(flow, x, true);
        x.Stacked = true;
        AddSeriesToChart(x, store->GetInflowStr(), PickFreeSeriesColor(Qt::white), true);
    }
    if (d->IncludeLoss()) {
        // The loss series is multiplied by the factor the other lines divide by.
        TResultSeries& x = NewSeries(QStringLiteral("TLineSeriesSpec"), TResultSeriesKind::Line, true);
        DrawInto(ScaledCopy(d->GetAStorageLossTimeSeries(FYearNdx), graph), x, false);
        AddSeriesToChart(x, QStringLiteral("%1 storage loss").arg(d->GetDataName()), PickFreeSeriesColor(Qt::white),
                         true);
    }
    AddExternalConditionOverlays();
    AddPaymentOverlays();
    AddStoreImbalanceSeries(store->GetUniqueID());
}

void TTimeSeriesResultForm::PopupMenu1Popup(int32_t AChartNdx)
{
    TKxChart* chart = GetChart(AChartNdx);
    if (!chart) return;
    // Editgraphics1Click uses this index to open the editor for the chart the menu was opened on.
    GraphIndexUnderMouse = AChartNdx;
    if (chart->Tag >= -500 && chart->Tag <= -299) MenuResetAxis1->setVisible(!chart->LeftAutomatic());
}

void TTimeSeriesResultForm::MenuResetAxis1Click()
{
    TKxChart* chart = GetChart(ActiveChartNdx);
    if (!chart) return;
    // Takes effect on the chart at once. The two flags set on the item below make ApplyWeatherAxis
    // leave the axis automatic at the next build.
    chart->SetLeftAutomatic(true);
    // The item keeps the reset, so the graph is automatic the next time it is built.
    if (chart->Tag >= -500 && chart->Tag <= -299)
        if (TExtCondWeather* w = GetExtCondCalc() ? GetExtCondCalc()->GetWeather(chart->Tag + 500) : nullptr) {
            w->SetYAxisAutoMin(true);
            w->SetYAxisAutoMax(true);
        }
}

void TTimeSeriesResultForm::menuDefaulttodoClick()
{
    if (ActiveChartNdx < 0 || ActiveChartNdx >= int32_t(ChartSeries.size())) return;
    for (const auto& s : ChartSeries[size_t(ActiveChartNdx)])
        if (auto* p = dynamic_cast<TUpdateLineSeriesPayments*>(s.get()))
            p->Active = p->PaymentVisibleDefault;  // a default of its own
        else if (s->LineSpec || s->ClassName == QLatin1String("TUpdateAreaSeriesWeather"))
            s->Active = s->VisibleDefault;
    // Active has been changed in the model, so one redraw stacks and draws the series again.
    RedrawChart(ActiveChartNdx);
}

void TTimeSeriesResultForm::Editgraphics1Click()
{
    if (TKxChart* c = GetChart(GraphIndexUnderMouse)) ShowChartEditor(c);
}

// Lists the values of the visible series at the time under the mouse, one line for each, headed by
// the date and time. It reads the series' own steps and not the drawn curve, because in a stack
// the curve shows the sum of the parts below it.
void TTimeSeriesResultForm::DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow)
{
    HintStr.clear();
    CanShow = false;
    int32_t ndx = -1;
    for (int32_t i = 0; i < int32_t(ChartSeries.size()); ++i)
        if (GetChart(i) == Chart) ndx = i;
    if (ndx < 0 || Chart->SeriesCount() == 0) return;
    const double t = Chart->ValueAt(Pos).x();
    if (t < 0) return;
    // Markets' graphs show values without decimals and do not require a title; others show four
    // decimals and leave out series without a title.
    const bool market = Chart->Tag >= -100 && Chart->Tag <= -50;
    // In the chart's drawing order: filled series from the top of the stack, then lines.
    const TResultSeriesList& list = ChartSeries[size_t(ndx)];
    std::vector<const TResultSeries*> order;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->Filled()) order.push_back(it->get());
    for (const auto& s : list)
        if (!s->Filled()) order.push_back(s.get());
    QString lines;
    bool earlier = false;
    for (const TResultSeries* s : order) {
        if (!s->Active) continue;
        // The series' own step values (not the top of a stack); the step that holds t is
        // the one before the first later step start (from the second on).
        const std::vector<double>& x = s->StepX;
        if (x.size() < 2 || s->StepY.size() < x.size()) continue;
        // With steps at 0, 10 and 20 and t = 12 the first later start is 20 at index 2, so the
        // value of index 1 is taken. From the last start on there is no later one and the series
        // shows nothing.
        const auto after = std::upper_bound(x.begin() + 1, x.end(), t);
        if (after == x.end()) continue;
        int64_t k = int64_t(after - x.begin()) - 1;
        // A bar series takes the value one place earlier, which can lead to -1; the check below
        // catches that.
        if (s->Kind == TResultSeriesKind::Bar) --k;
        if (k < 0) continue;
        const QString feed = earlier ? QStringLiteral("\n") : QString();
        earlier = true;
        if (s->Tag == 2147483647) continue;
        const double v = s->StepY[size_t(k)];
        // A gap (a null point) shows nothing.
        if (std::isnan(v) || (v == 0 && s->ZeroIsGap && s->Kind != TResultSeriesKind::Bar) ||
            (s->MissingIsGap && v == 2147483647.0))
            continue;
        QString value;
        if (market) {
            value = Format(QStringLiteral("%.0n"), {v});
        } else {
            if ((s->Kind == TResultSeriesKind::Bar && v == 0) || s->Title.isEmpty()) continue;
            value = Format(QStringLiteral("%.4n"), {v});
        }
        QString name = s->Title;
        if (market && GraphCalledBy() == tgcKaloriMARKT && GetSiteNdx() == -1 && TradingChartSource())
            name = TradingChartSource()->TradedUnitPlantName(s->Title);
        lines += feed + Format(QStringLiteral("%s: %s"), {name, value});
    }
    HintStr = FormatDateTime(QStringLiteral("dddd dd/mm hh:mm"), t) + QStringLiteral("\r\n") + lines;
    const QRect plot = Chart->PlotRect();
    // The text is complete in either case, but it is offered only with the mouse strictly inside
    // the plot area, not over axes, titles or legend.
    CanShow = Pos.x() > plot.left() && Pos.x() < plot.right() && Pos.y() > plot.top() && Pos.y() < plot.bottom();
}

// Saves the axis settings made in the chart editor in the external condition, for graphs -500 ..
// -299. ApplyWeatherAxis reads them at the next build, so without this the user's axis would be
// lost with the chart. Other graphs have no item to keep an axis.
void TTimeSeriesResultForm::ChartEdited(TKxChart* Chart)
{
    if (!Chart || Chart->Tag < -500 || Chart->Tag > -299) return;
    TExtCondWeather* w = GetExtCondCalc() ? GetExtCondCalc()->GetWeather(Chart->Tag + 500) : nullptr;
    if (!w) return;
    // The chart keeps one automatic flag for both ends of its axis.
    w->SetYAxisAutoMin(Chart->LeftAutomatic());
    w->SetYAxisAutoMax(Chart->LeftAutomatic());
    w->SetYAxisMin(Chart->LeftMin());
    w->SetYAxisMax(Chart->LeftMax());
    w->SetYAxisMinOffset(Chart->LeftMinOffset());
    w->SetYAxisMaxOffset(Chart->LeftMaxOffset());
}

void TTimeSeriesResultForm::BuildGraph(int32_t AGraphTypeNdx, int32_t AChartNdx)
{
    TKxChart* chart = GetChart(AChartNdx);
    if (!chart || AChartNdx >= int32_t(ChartSeries.size())) return;
    // Tells NewSeries and the overlays which chart they work on. It is set back to -1 on each way
    // out after this point, so a stray call of PickFreeSeriesColor finds no chart instead of the
    // wrong one.
    FBuildChart = AChartNdx;
    try {
        // The range gives the kind and the distance from its start gives the item: 412 is carrier
        // 12, -497 is external condition 3, 603 the power of store 3. These offsets must match the
        // numbers the catalogue methods assign.
        if (AGraphTypeNdx >= -1000 && AGraphTypeNdx <= -501)
            AddPaymentSeries(AGraphTypeNdx + 1000);
        else if (AGraphTypeNdx >= -500 && AGraphTypeNdx <= -299)
            AddExternalConditionSeries(AGraphTypeNdx + 500);
        else if (AGraphTypeNdx >= 1 && AGraphTypeNdx <= 49)
            AddProductionCostSeries(AGraphTypeNdx - 1);
        else if (AGraphTypeNdx >= 400 && AGraphTypeNdx <= 499)
            AddResourceSeries(AGraphTypeNdx - 400);
        else if (AGraphTypeNdx >= -100 && AGraphTypeNdx <= -51 && IsMarketModuleSelected())
            AddSpotMarketSeries(AGraphTypeNdx + 100);
        else if (AGraphTypeNdx >= 500 && AGraphTypeNdx <= 599)
            AddSimpleStorageSeries(AGraphTypeNdx - 500);
        else if (AGraphTypeNdx >= 600 && AGraphTypeNdx <= 699)
            AddInletOutletPowerSeries(AGraphTypeNdx - 600);
        else if (AGraphTypeNdx >= 700 && AGraphTypeNdx <= 799)
            AddInletOutletStorageSeries(AGraphTypeNdx - 700);
        else if (AGraphTypeNdx == -9)
            AddPrioritySeries();
        else {
            // The balancing markets' graph keeps its axes and title and carries the overlays.
            AddExternalConditionOverlays();
            AddPaymentOverlays();
        }
    } catch (...) {
        FBuildChart = -1;
        throw;
    }
    TResultSeriesList& list = ChartSeries[size_t(AChartNdx)];
    // Sorting changes the stacking order, so it comes before the first drawing. Spot markets,
    // balancing markets and priorities, -100 .. -9, stay in the order of adding, and so do lists
    // of one or two series.
    if ((AGraphTypeNdx < -100 || AGraphTypeNdx > -9) && list.size() > 2) SortResultSeries(list);
    // Before the axis is set, because the range below is read from the Drawn values that stacking
    // produces, and ApplyWeatherAxis reads the automatic range of the drawn chart.
    RedrawChart(AChartNdx);
    if (AGraphTypeNdx >= -1000 && AGraphTypeNdx <= -501) chart->SetLeftAutomatic(true);
    if (AGraphTypeNdx >= -500 && AGraphTypeNdx <= -299)
        if (const TExtCondWeather* w = GetExtCondCalc() ? GetExtCondCalc()->GetWeather(AGraphTypeNdx + 500) : nullptr)
            ApplyWeatherAxis(*chart, *w);
    if (AGraphTypeNdx >= -9) {
        double mn = 0, mx = 0;
        bool any = false;
        // A series without points has no range and must not pull the minimum or maximum to 0,
        // hence the separate flag for the first real range.
        for (const auto& s : list) {
            double lo, hi;
            if (!s->Drawn.YRange(lo, hi)) continue;
            mn = any ? std::min(mn, lo) : lo;
            mx = any ? std::max(mx, hi) : hi;
            any = true;
        }
        FitValueAxis(*chart, mn, mx, true);
    }
    FBuildChart = -1;
}

void TTimeSeriesResultForm::FitValueAxis(TKxChart& Chart, double Min, double Max, bool FitRange)
{
    Chart.SetLeftAutomatic(false);
    if (FitRange) {
        // Values that are not negative keep the axis at 0; negative values get a margin
        // below their lowest value.
        const double axisMin = Min < 0 ? Min - 0.05 * std::max(std::abs(Min), Max - Min) : 0.0;
        double axisMax;
        if (Max > 1)
            axisMax = std::max(axisMin + 1, Max + 0.05 * std::max(Max, Max - Min));
        else
            axisMax = std::max(1.05 * Max, axisMin);
        // An empty or all-zero chart still gets an axis.
        if (!(axisMax > axisMin)) axisMax = axisMin + 1;
        Chart.SetLeftRange(axisMin, axisMax);
    }
    if (Chart.LeftMax() <= 1) Chart.LeftAxis()->setTickInterval(0.001);
}

// Rebuilds the chart from the model: stacks the series, empties the chart and adds them again in
// drawing order. Safe to call for an index without a chart, which the delayed call below needs,
// since the window may have been rebuilt meanwhile.
void TTimeSeriesResultForm::RedrawChart(int32_t Ndx)
{
    TKxChart* chart = GetChart(Ndx);
    if (!chart || Ndx >= int32_t(ChartSeries.size())) return;
    TResultSeriesList& list = ChartSeries[size_t(Ndx)];
    StackResultSeries(list);
    chart->RemoveAllSeries();
    // Stacked filled series are drawn down to 0 from the top of the stack first, so
    // each lower part covers the one above it down to its own top.
    std::vector<TResultSeries*> order;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->Filled()) order.push_back(it->get());
    for (const auto& s : list)
        if (!s->Filled()) order.push_back(s.get());
    for (TResultSeries* s : order) {
        TKxSeries* k = chart->AddSeries(s->Title, s->Drawn, s->Filled() ? TKxSeries::skBar : TKxSeries::skLine,
                                        s->Color);
        k->SetShowInLegend(s->ShowInLegend && !s->Title.isEmpty());
        // The model's tag has 64 bits and the chart's 32, so it is limited to the range instead of
        // wrapping round.
        k->Tag = int32_t(std::clamp<int64_t>(s->Tag, INT32_MIN, INT32_MAX));
        k->SetActive(s->Active);
        // Carries a click on the legend back to the model. The callback holds a plain pointer into
        // ChartSeries, so a chart must lose its series before the model does. The comparison stops
        // a change that came from the model from starting another redraw.
        k->OnActiveChanged = [this, Ndx, s](bool Active) {
            if (s->Active == Active) return;
            s->Active = Active;
            // The stack changes: drawn again once the legend's click is over.
            QTimer::singleShot(0, this, [this, Ndx] { RedrawChart(Ndx); });
        };
    }
}

void TTimeSeriesResultForm::FinishSeriesSetup()
{
    // "Check default" returns every series to what it shows now.
    for (TResultSeriesList& chart : ChartSeries)
        for (const auto& s : chart)
            if (auto* p = dynamic_cast<TUpdateLineSeriesPayments*>(s.get()))
                p->PaymentVisibleDefault = p->Active;
            else if (s->LineSpec || s->ClassName == QLatin1String("TUpdateAreaSeriesWeather"))
                s->VisibleDefault = s->Active;
    // A production-cost or carrier chart with a single line draws it through every step:
    // alone, its zero steps are values and not gaps between other lines.
    for (int32_t i = 0; i < int32_t(ChartSeries.size()); ++i) {
        const TKxChart* chart = GetChart(i);
        if (!chart || !((chart->Tag >= 0 && chart->Tag <= 3) || (chart->Tag >= 400 && chart->Tag <= 499))) continue;
        TResultSeriesList& list = ChartSeries[size_t(i)];
        // The single line can be a hidden total or a visible one; what counts is the number of
        // LineSpec series. With two or more lines the zero steps stay gaps.
        if (std::count_if(list.begin(), list.end(), [](const auto& s) { return s->LineSpec; }) != 1) continue;
        for (const auto& s : list)
            if (s->LineSpec) s->ZeroIsGap = false;
        RedrawChart(i);
    }
}

// Switches one kind between its total and its single lines. With AGrouped set the glGroup series
// become active and the others inactive, and the reverse without it; glGroupInDep series are left
// alone. Charts in which nothing changed are not drawn again.
void TTimeSeriesResultForm::GroupLines(TDataGroupType AGroup, bool AGrouped)
{
    for (int32_t i = 0; i < int32_t(ChartSeries.size()); ++i) {
        bool changed = false;
        for (const auto& s : ChartSeries[size_t(i)]) {
            if (!s->LineSpec || s->DataGroupType != AGroup || s->GroupLine == glGroupInDep) continue;
            const bool active = s->GroupLine == glGroup ? AGrouped : !AGrouped;
            if (s->Active != active) changed = true;
            s->Active = active;
        }
        if (changed) RedrawChart(i);
    }
}

// --- option check boxes ------------------------------------------------------------------------

namespace {
// The series kinds that the check boxes find by their Tag.
constexpr int64_t kImbalanceLow = 2147482647, kImbalanceHigh = 2147482847;
// The tags are a base plus the site index. For import and export 2147481648 - 1 is the combined
// view and the lower end, and site 199 gives the upper end. The three bands do not overlap, so a
// box reaches its own kind alone.
constexpr int64_t kExportImportLow = 2147481647, kExportImportHigh = 2147481847;
constexpr int64_t kChargeDischargeLow = 2147480647, kChargeDischargeHigh = 2147480847;
}  // namespace

// Shows or hides the series whose tag lies in the band, both ends included. It redraws a chart
// once, after its whole list has been gone through, and only if something changed.
void TTimeSeriesResultForm::SetTagBandActive(int64_t ALow, int64_t AHigh, bool AActive)
{
    for (int32_t i = 0; i < int32_t(ChartSeries.size()); ++i) {
        bool changed = false;
        for (const auto& s : ChartSeries[size_t(i)]) {
            if (s->Tag < ALow || s->Tag > AHigh || s->Active == AActive) continue;
            s->Active = AActive;
            changed = true;
        }
        if (changed) RedrawChart(i);
    }
}

void TTimeSeriesResultForm::cbCheckBoxesInlegendClick()
{
    // Changes the legend's look and not the series, so no redraw is needed. The setting belongs to
    // the charts and has to be set again after a build, which starts with the box unchecked.
    for (int32_t i = 0; i < ChartCount; ++i)
        if (TKxChart* c = GetChart(i)) c->SetLegendCheckBoxes(cbCheckBoxesInlegend->isChecked());
}

void TTimeSeriesResultForm::cbImbalancesPropertiesEditValueChanged()
{
    SetTagBandActive(kImbalanceLow, kImbalanceHigh, cbImbalances->isChecked());
    // The choice is kept in the project, from which GetData sets the box at the next build. During
    // a build the same value is written back.
    if (TProjectID* pid = ProjectIDData()) pid->SetGraphShowImbalances(cbImbalances->isChecked());
}

void TTimeSeriesResultForm::cbExportImportPropertiesEditValueChanged()
{
    SetTagBandActive(kExportImportLow, kExportImportHigh, cbExportImport->isChecked());
    if (TProjectID* pid = ProjectIDData()) pid->SetGraphShowImportExport(cbExportImport->isChecked());
}

void TTimeSeriesResultForm::cbChargeDischargePropertiesEditValueChanged()
{
    SetTagBandActive(kChargeDischargeLow, kChargeDischargeHigh, cbChargeDischarge->isChecked());
    if (TProjectID* pid = ProjectIDData()) pid->SetGraphShowChargeDischarge(cbChargeDischarge->isChecked());
}

void TTimeSeriesResultForm::RunOptionHandlers()
{
    // Applies the boxes to the new series by calling the handlers directly, since GetData set the
    // boxes with their signals blocked. The grouping calls also put totals and single lines into
    // the state that matches their boxes.
    cbExportImportPropertiesEditValueChanged();
    cbImbalancesPropertiesEditValueChanged();
    cbChargeDischargePropertiesEditValueChanged();
    GroupLines(dgtDemand, cbGroupDemand->isChecked());
    GroupLines(dgtTransmissions, cbGroupTrans->isChecked());
    GroupLines(dgtLosses, cbGroupLosses->isChecked());
    GroupLines(dgtConsumption, cbGroupConsumptions->isChecked());
}

// --- site, days and scroll ------------------------------------------------------------------

void TTimeSeriesResultForm::SiteNdxComboClick()
{
    // Changes of the selector made during a build arrive here with the flag set and are ignored.
    if (FUpdatingSiteNdx) return;
    FUpdatingSiteNdx = true;
    try {
        // Drops the old data before the new build, except when a combined report drives the
        // window.
        if (!CalledFromCombinedReportForm) {
            FreeData();
            SetGotData(false);
        }
        GetData(true, true);
    } catch (...) {
        FUpdatingSiteNdx = false;
        throw;
    }
    FUpdatingSiteNdx = false;
}

void TTimeSeriesResultForm::ResultDaysInWindowChange()
{
    const double period = CEnd() - CBegin();
    // The window cannot be longer than the period: 365 days on a period of 30 become 30. The
    // signals are blocked to avoid coming back here, so the base class's handler is called by hand
    // to apply the new length.
    if (period > 0 && daysInWindowSpinEdit->value() > period) {
        daysInWindowSpinEdit->blockSignals(true);
        daysInWindowSpinEdit->setValue(std::ceil(period));
        daysInWindowSpinEdit->blockSignals(false);
        daysInWindowSpinEditChange();
    }
    // After the limit, so that the other windows receive the corrected length.
    if (bcbSyncronize->isChecked()) ResultWindowList().UpdateDaysInWindow(daysInWindowSpinEdit->value());
    EnableUpdateTimerForTrading();
}

void TTimeSeriesResultForm::ResultScrollBar1Scroll(int32_t Pos)
{
    // Moving the synchronised windows can move this one's scroll bar again through their handlers.
    // The flag ends that round trip at the window where it began.
    if (FInScroll) return;
    FInScroll = true;
    try {
        if (bcbSyncronize->isChecked()) ResultWindowList().UpdateScroll(Pos);
    } catch (...) {
        FInScroll = false;
        throw;
    }
    FInScroll = false;
    EnableUpdateTimerForTrading();
}

void TTimeSeriesResultForm::SetStartAndDays(TDateTime aStartTime, int32_t aDays)
{
    const TProjectID* pid = ProjectIDData();
    // Days at the end that the project keeps out of view are taken off before the length is set.
    const int32_t days = aDays - (pid ? pid->LastDaysNotShown() : 0);
    daysInWindowSpinEdit->setValue(days);
    // The scroll position is the middle of the window and not its start: a start at 45292 with 7
    // days gives 45292 + 4 = 45296.
    const int32_t position = int32_t(std::floor(aStartTime)) + int32_t(std::lround((days + 0.000001) / 2));
    ScrollBar1->setValue(position);
    // Called directly because the bar sends no signal if it already stands at this position, and
    // the charts still have to follow the new length.
    ScrollBar1Scroll(position);
}

// Opens a second window on the same results, with one graph or, for -1, with the whole stack. The
// state it starts from is copied before its GetData runs, and what the build resets, such as
// length and scroll position, is applied after it.
TTimeSeriesResultForm* TTimeSeriesResultForm::OpenInOwnWindow(int32_t AChartNdx)
{
    bcbSyncronize->setEnabled(true);
    auto* owner = dynamic_cast<QWidget*>(GetMainWindowIntf());
    auto* w = new TTimeSeriesResultForm(owner);
    w->setWindowFlag(Qt::Window, true);
    // The free window has no owner that would reuse it, so it is destroyed on closing; its
    // destructor takes it off the window list.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The report year is taken from the hosted window, the one that is not free.
    for (int32_t i = 0; i < ResultWindowList().Count(); ++i)
        if (!ResultWindowList().GetResultForm(i)->InOwnWindow) {
            w->SetYearNdx(ResultWindowList().GetResultForm(i)->YearNdx());
            break;
        }
    w->HeaderControl1->setVisible(AChartNdx == -1);
    w->SetGotData(false);
    w->bcbSyncronize->setEnabled(true);
    w->bcbCloseOnNext->setVisible(true);
    QString caption = QFileInfo(ProjectFileName()).completeBaseName() + QStringLiteral(" | ");
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (sites && sites->SiteCount() > 1) {
        // Filled silently, so no build starts yet. The build of the new window clears the list
        // again but keeps the selected position, which is how the site is carried over.
        w->SiteNdxCombo->blockSignals(true);
        for (int32_t i = 0; i < SiteNdxCombo->count(); ++i)
            w->SiteNdxCombo->addItem(SiteNdxCombo->itemText(i), SiteNdxCombo->itemData(i));
        w->SiteNdxCombo->setCurrentIndex(SiteNdxCombo->currentIndex());
        w->SiteNdxCombo->blockSignals(false);
        caption += SiteNdxCombo->currentText() + QStringLiteral(" | ");
    }
    caption += FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), Now());
    w->setWindowTitle(caption);
    // Set before GetData, which checks it to keep the caption, hide the site selector and leave
    // the window where it is instead of placing it over the main window.
    w->InOwnWindow = true;
    const int32_t scroll = ScrollBar1->value();
    const double days = daysInWindowSpinEdit->value();
    // With the same chart count and file name the new window finds its visibility rows valid and
    // does not reset them.
    w->GraphIsVisible = GraphIsVisible;
    w->OldChartCount = OldChartCount;
    w->OldFileName = OldFileName;
    w->GetData(true, true);
    if (AChartNdx >= 0) {
        for (int32_t i = 0; i < int32_t(w->Dockpanels.size()); ++i) w->Dockpanels[size_t(i)]->setVisible(i == ActiveChartNdx);
        w->menuShowInOwnWindow->setVisible(false);
    }
    // Length before position, as the visible span depends on both. ScrollBar1Scroll is called
    // directly in case the position did not change.
    w->daysInWindowSpinEdit->setValue(days);
    w->ScrollBar1->setValue(scroll);
    w->ScrollBar1Scroll(scroll);
    w->bgSite.front()->setVisible(false);
    w->bbuNewWindow->setVisible(false);
    w->CsvDump->setVisible(false);
    w->resize(width(), height());
    w->showNormal();
    return w;
}

void TTimeSeriesResultForm::bbuCloseClickResult()
{
    close();
    // For the hosted window the main window is told that the graphic is no longer shown; a free
    // window just closes.
    if (!InOwnWindow)
        if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
}

void TTimeSeriesResultForm::FormResize()
{
    LayoutPanels();
    UpdateChartTitles();
}

// --- header sections and menus ------------------------------------------------------------

bool TTimeSeriesResultForm::GraphShown(int32_t G) const
{
    // No selection counts as row 0. A row or graph that does not exist counts as not shown, so
    // callers can pass an index of -1.
    const int32_t s = std::max(0, SiteNdxCombo->currentIndex());
    return s < int32_t(GraphIsVisible.size()) && G >= 0 && G < int32_t(GraphIsVisible[size_t(s)].size()) &&
           GraphIsVisible[size_t(s)][size_t(G)];
}

// Keeps flag and panel in step. It does not share out the space again, so LayoutPanels has to
// follow when the caller is done. A graph outside the row is ignored.
void TTimeSeriesResultForm::SetGraphVisible(int32_t G, bool Visible)
{
    const int32_t s = std::max(0, SiteNdxCombo->currentIndex());
    if (s >= int32_t(GraphIsVisible.size()) || G < 0 || G >= int32_t(GraphIsVisible[size_t(s)].size())) return;
    GraphIsVisible[size_t(s)][size_t(G)] = Visible;
    if (G < int32_t(Dockpanels.size())) Dockpanels[size_t(G)]->setVisible(Visible);
}

int32_t TTimeSeriesResultForm::VisibleGraphCount(int32_t ASiteItem) const
{
    if (ASiteItem < 0 || ASiteItem >= int32_t(GraphIsVisible.size())) return 0;
    return int32_t(std::count(GraphIsVisible[size_t(ASiteItem)].begin(), GraphIsVisible[size_t(ASiteItem)].end(), true));
}

// Shares the height equally among the shown panels: 600 pixels and three panels give 200 each, and
// a hidden panel gets 0. The list of sizes needs an entry for each panel, hidden ones included,
// because the splitter matches them by position.
void TTimeSeriesResultForm::LayoutPanels()
{
    if (!chartVertContainerDockSite) return;
    // isHidden asks for the panel's own state. While the chart area is hidden during a build
    // isVisible would be false for all panels and the count would be 0.
    int32_t visible = 0;
    for (QWidget* p : Dockpanels)
        if (!p->isHidden()) ++visible;
    const int32_t h = visible > 0 ? chartVertContainerDockSite->height() / visible : 0;
    QList<int> sizes;
    for (QWidget* p : Dockpanels) sizes << (p->isHidden() ? 0 : h);
    chartVertContainerDockSite->setSizes(sizes);
}

// Makes the list of graphs offered for an overlay: the shown ones and AMySelf even if it is
// hidden, so an item can switch on its own graph. Returns the place of AMySelf in that list. With
// graphs 0 and 2 shown and AMySelf 1 the list has three entries and the result is 1; with -1 the
// result is -1.
int32_t TTimeSeriesResultForm::UpdateActualVisibleGraphList(int32_t AMySelf)
{
    ActualVisibleGraphList.clear();
    int32_t result = -1;
    for (int32_t i = 0; i < ChartCount; ++i) {
        if (!GraphShown(i) && i != AMySelf) continue;
        if (i == AMySelf) result = int32_t(ActualVisibleGraphList.size());
        ActualVisibleGraphList << GAr[size_t(i)].NameForSelector + QLatin1Char('=') + QString::number(GAr[size_t(i)].GID);
    }
    RebuildCopyMenu();
    return result;
}

int32_t TTimeSeriesResultForm::GraphTypeNdxToGID(int32_t AGraphTypeNdx) const
{
    for (const TGraphArSpec& e : GAr)
        if (e.GraphTypeNdx == AGraphTypeNdx) return e.GID;
    // A number without a catalogue entry gives the "no graph" id.
    return kNoGraphID;
}

// A click on a section opens the menu of its group or, for a section with a graph of its own,
// switches that graph. The image index tells the two apart.
void TTimeSeriesResultForm::HeaderControl1SectionClick(int32_t Ndx)
{
    if (Ndx < 0 || Ndx >= HeaderControl1->Count()) return;
    const TResultHeaderControl::TSection& section = HeaderControl1->Section(Ndx);
    if (section.ImageIndex == 2) {
        QMenu* menu = nullptr;
        // The external conditions are section 0 by construction; the other groups are known by the
        // section numbers that SetHeaderVisibility noted.
        if (Ndx == 0) menu = extCondPopupMenu;
        else if (Ndx == PaymentGroupSectionNdx) menu = paymentPopupMenu;
        else if (Ndx == FuelGroupSectionNdx) menu = fuelprodConPopupMenu;
        else if (Ndx == FuelStorageGroupSectionNdx) menu = fuelStoragePopupMenu;
        else if (Ndx == InletOutletStorageGroupSectionNdx) menu = InletOutletStoragePopupMenu;
        else if (Ndx == ProdCostGroupSectionNdx) menu = prodCostPopupMenu;
        if (menu) menu->popup(QCursor::pos());
    } else {
        const int32_t g = section.DataIndex;
        const bool show = !GraphShown(g);
        SetGraphVisible(g, show);
        HeaderControl1->SetImageIndex(Ndx, show ? 0 : 1);
        RebuildCopyMenu();
        const QString text = section.Text.trimmed();
        // The choice is also stored in the item, found by the caption as in SetHeaderVisibility.
        // Without it the next build would read the old flag and undo the click.
        if (const TFuelDataCalc* fuels = GetFuelDataCalc())
            for (int32_t k = 0; k < fuels->FuelCount(); ++k)
                if (TFuels* f = fuels->GetData(k); f && f->GetDataName().compare(text, Qt::CaseInsensitive) == 0) {
                    f->SetVisibleInProductionGraphic(show);
                    return;
                }
        const int32_t site = GetSiteNdx();
        if (const TStorageDataCalc* stores = GetStorageDataCalc()) {
            QString power = section.Text;
            if (const qsizetype at = power.indexOf(QStringLiteral("Power")); at >= 0) power.remove(at, 5);
            for (int32_t k = 0; k < stores->GetNumberOfInletOutletStores(site); ++k)
                if (IStStorageInletOutletData* io = stores->GetInletOutletStore(site, k);
                    io && io->GetDataName().compare(power.trimmed(), Qt::CaseInsensitive) == 0) {
                    if (auto* item = dynamic_cast<TStStorageBaseData*>(io)) item->SetVisibleInProductionGraphic(show);
                    return;
                }
            QString storage = section.Text;
            if (const qsizetype at = storage.indexOf(QStringLiteral("Storage")); at >= 0) storage.remove(at, 7);
            for (int32_t k = 0; k < stores->GetNumberOfSimpleStores(site); ++k)
                if (TStStorageFuelData* st = stores->GetSimpleStore(site, k);
                    st && st->GetDataName().compare(storage.trimmed(), Qt::CaseInsensitive) == 0) {
                    st->SetVisibleInProductionGraphic(show);
                    return;
                }
        }
    }
    LayoutPanels();
    HeaderControl1->show();
}

namespace {

std::optional<TGraphIdList> IdsOf(const TLongintAr& List)
{
    TGraphIdList ids;
    for (int32_t k = 0; k < List.Count(); ++k) ids.push_back(List[k]);
    return ids;
}

// The array keeps at least one element: an empty choice is the single "no graph".
void AssignIds(TLongintAr& List, const TGraphIdList& Ids)
{
    const TGraphIdList ids = Ids.empty() ? TGraphIdList{kNoGraphID} : Ids;
    List.SetCount(int32_t(ids.size()));
    for (int32_t k = 0; k < int32_t(ids.size()); ++k) List.SetItem(k, ids[size_t(k)]);
}

// Compares as signed 32-bit numbers, since the lists hold signed values and the items' ids are
// unsigned.
bool ListHolds(const TLongintAr& List, uint32_t Id)
{
    for (int32_t k = 0; k < List.Count(); ++k)
        if (List[k] == int32_t(Id)) return true;
    return false;
}

}  // namespace

// Lets the user choose the graphs an external condition is drawn on, its own graph among them. The
// index from the menu serves as item index and graph index alike, because the external conditions
// come first in the catalogue.
void TTimeSeriesResultForm::WeatherGraphButtonClick(QAction* Button)
{
    const int32_t w = Button->data().toInt();
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* item = ext ? ext->GetWeather(w) : nullptr;
    if (!item) return;
    const int32_t p = UpdateActualVisibleGraphList(w);
    bool changed = false;
    const std::optional<TGraphIdList> ids =
        SelectGraphs(ActualVisibleGraphList, IdsOf(item->UsedInProductionGraphicGraphList()), item->GetDataName(), p,
                     changed);
    // A cancelled or unchanged choice leaves the item's list as it is.
    if (changed && ids) {
        TLongintAr list(1);
        AssignIds(list, *ids);
        item->SetUsedInProductionGraphicGraphList(list);
    }
    // True if the id stands in the list of some external condition, this one included. It keeps
    // the menu button pressed in FinishGraphChoice.
    bool referenced = false;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
        if (const TExtCondWeather* o = ext->GetWeather(i); o && ListHolds(o->UsedInProductionGraphicGraphList(), item->UniqueID()))
            referenced = true;
    const TLongintAr& list = item->UsedInProductionGraphicGraphList();
    // The own graph is visible exactly when the item's list holds the item's own id. The flag in
    // the item is written only if it differs, so that looking at the choice does not count as a
    // change.
    const bool shown = ListHolds(list, item->UniqueID());
    if (item->VisibleInProductionGraphic() != shown) item->SetVisibleInProductionGraphic(shown);
    FinishGraphChoice(Button, list, referenced, w, shown, changed);
}

void TTimeSeriesResultForm::FinishGraphChoice(QAction* Button, const TLongintAr& List, bool Referenced, int32_t Graph,
                                              bool Shown, bool Changed)
{
    // The button stays pressed while the item is drawn anywhere; its own graph follows
    // its list; a changed choice builds the window again.
    if (List.Count() > 0 && (Referenced || List[0] != kNoGraphID)) Button->setChecked(true);
    SetGraphVisible(Graph, Shown);
    LayoutPanels();
    // The rebuild comes last: it replaces the menu's actions, Button among them, and the charts
    // that SetGraphVisible has just used. It is needed because overlays on other charts may have
    // come or gone.
    if (Changed) {
        FreeData();
        GetData(true, true);
    }
}

void TTimeSeriesResultForm::PaymentGraphButtonClick(QAction* Button)
{
    const int32_t tag = Button->data().toInt();
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TExtCondCalc* ext = GetExtCondCalc();
    if (!eco || tag < 0 || tag >= int32_t(eco->ListOfPayments().size())) return;
    TEconomyData* item = eco->ListOfPayments()[size_t(tag)];
    if (!item) return;
    // The payments follow the external conditions in the catalogue: with 5 conditions payment 2 is
    // graph 7.
    const int32_t g = (ext ? ext->GetWeatherCount() : 0) + tag;
    const int32_t p = UpdateActualVisibleGraphList(g);
    bool changed = false;
    const QString name = item->NameWithParentName.isEmpty() ? item->GetDataName() : item->NameWithParentName;
    const std::optional<TGraphIdList> ids =
        SelectGraphs(ActualVisibleGraphList, IdsOf(item->UsedInProductionGraphicGraphList()), name, p, changed);
    if (changed && ids) {
        // Unlike an external condition the payment gives access to its list, which is changed in
        // place, so the payment has to be told separately that its graphic settings changed.
        AssignIds(item->UsedInProductionGraphicGraphList(), *ids);
        item->SetGraphicalChanged(true);
    }
    bool referenced = false;
    for (const TEconomyData* o : eco->ListOfPayments())
        if (o && ListHolds(o->UsedInProductionGraphicGraphList(), item->UniqueID())) referenced = true;
    const TLongintAr& list = item->UsedInProductionGraphicGraphList();
    const bool shown = ListHolds(list, item->UniqueID());
    if (item->VisibleInProductionGraphic() != shown) item->SetVisibleInProductionGraphic(shown);
    FinishGraphChoice(Button, list, referenced, g, shown, changed);
}

void TTimeSeriesResultForm::FuelGraphButtonClick(QAction* Button)
{
    const int32_t tag = Button->data().toInt();
    // The menu toggles the action before it reports the click, so isChecked is already the new
    // state.
    if (const TFuelDataCalc* fuels = GetFuelDataCalc())
        if (TFuels* f = fuels->GetData(tag)) f->SetVisibleInProductionGraphic(Button->isChecked());
    // The graph of the carrier: its place among the carriers' graphs of the group.
    int32_t g = -1;
    // The entry is searched by carrier index, which also works if a carrier was left out of the
    // group. Adding the tag to the group's first index is the fallback.
    for (int32_t i = 0; i < ChartCount; ++i)
        if (GAr[size_t(i)].ChartContent == cbtFuel && GAr[size_t(i)].HeaderSubSectionNdx == tag) g = i;
    if (g < 0) g = fuelprodConsGraphFirstIndex + tag;
    SetGraphVisible(g, Button->isChecked());
    LayoutPanels();
}

void TTimeSeriesResultForm::SimpleStoreGraphButtonClick(QAction* Button)
{
    const int32_t tag = Button->data().toInt();
    if (const TStorageDataCalc* stores = GetStorageDataCalc())
        if (TStStorageFuelData* st = stores->GetSimpleStore(GetSiteNdx(), tag))
            st->SetVisibleInProductionGraphic(Button->isChecked());
    // The tag is a running place without gaps, so the first index of the group plus the tag is the
    // graph.
    SetGraphVisible(SimpleStorageFirstIndex + tag, Button->isChecked());
    LayoutPanels();
}

void TTimeSeriesResultForm::InletOutletStoreGraphButtonClick(QAction* Button)
{
    const int32_t tag = Button->data().toInt();
    if (const TStorageDataCalc* stores = GetStorageDataCalc())
        if (auto* item = dynamic_cast<TStStorageBaseData*>(stores->GetInletOutletStore(GetSiteNdx(), tag / 2))) {
            // An odd tag is the storage graph and an even one the power graph: tag 7 switches the
            // storage graph of store 3, whose flag is kept apart from that of its power graph.
            if (tag % 2)
                item->SetVisibleInProductionGraphic2(Button->isChecked());
            else
                item->SetVisibleInProductionGraphic(Button->isChecked());
        }
    SetGraphVisible(InletOutLetStorageFirstIndex + tag, Button->isChecked());
    LayoutPanels();
}

void TTimeSeriesResultForm::ProdCostGraphButtonClick(QAction* Button)
{
    const int32_t g = Button->data().toInt();
    // The tag is a catalogue index here and is checked before it is used. The carrier follows from
    // the entry.
    if (g < 0 || g >= ChartCount) return;
    if (const TFuelDataCalc* fuels = GetFuelDataCalc())
        if (TFuels* f = fuels->GetData(GAr[size_t(g)].HeaderSubSectionNdx))
            f->SetVisibleProductionCostInProductionGraphic(Button->isChecked());
    SetGraphVisible(g, Button->isChecked());
    LayoutPanels();
}

// --- registration ---------------------------------------------------------------------------

void RegisterTimeSeriesResultForm()
{
    // Ties the class name to a function that makes the window, so the report framework can create
    // it by name. UnregisterTimeSeriesResultForm must use the same name to take it out again.
    RegisterReportFormClass(QStringLiteral("TTimeSeriesResultForm"), [] { return std::make_unique<TTimeSeriesResultForm>(); });
}

void UnregisterTimeSeriesResultForm()
{
    UnregisterReportFormClass(QStringLiteral("TTimeSeriesResultForm"));
}

}  // namespace kx
