/*
 * Edits the operation strategy of the current alternative: unit set-up, priority tables, markets,
 * bidding and self-supply. GetData loads FModel and fills the widgets from it, the Read methods
 * carry the widgets back into FModel, and SetData stores it. Grid rows and model rows share their
 * index, so the grids must keep the model's order. Three grids serve several pages: a page change
 * moves them first and filters rows and columns afterwards. Rebuilding a table discards its cells,
 * so handlers that must keep typed text read the tables into FModel beforehand.
 */
#include "strategy/ui/Strategy.h"

#include "document/KVMain.h"
#include "document/FormDataRegister.h"
#include "document/ui/KVMainDataForms.h"
#include "formula/ui/FunctionListForm.h"
#include "foundation/axsDialogs.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "formula/ui/KxChartView.h"
#include "strategy/StrategyValues.h"
#include "units/EnergyPlantCalc.h"
#include "units/StrategyPriorities.h"
#include "units/UnitsServices.h"

#include <cmath>

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

// Headers by column position, so the order must match the column constants. %s takes the currency.
// The two empty captions after a bidding price belong to its fx and Test buttons.
const char* const kMiscCaptions[cMiscColumnCount] = {
    "Energy unit (or elec. demand)", "Production to store allowed", "Transmit to other sites allowed",
    "Partial load allowed", "Heat rejection", "Process heat rejection", "Cooling rejection", "Electricity market",
    "Selected priority in operation strategy", "In operation from beginning",
    "Minimum number of time intervals in a bid", "Bidding price, %s/MWh", "", "", "Upward regulation market",
    "Bidding price, %s/MWh", "", "", "Downward regulation market", "Bidding price, %s/MWh", "", "",
    "Use in boiler substitution (KaloriMARKT)", "", ""};

// Gives each button its list position as id, and that id is what the callers translate into enum
// values, so reordering the texts changes their meaning. Items must not be empty, since button 0
// is checked at the end.
QButtonGroup* RadioGroup(QGroupBox* Box, const QStringList& Items, const QString& Name)
{
    auto* g = new QButtonGroup(Box);
    g->setObjectName(Name);
    auto* l = new QVBoxLayout(Box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], Box);
        b->setObjectName(Name + QString::number(i));
        g->addButton(b, i);
        l->addWidget(b);
    }
    g->button(0)->setChecked(true);
    return g;
}

// Leaves out the editable flag, so the cell can be selected but not typed in.
QTableWidgetItem* ReadOnly(const QString& Text)
{
    auto* it = new QTableWidgetItem(Text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

// A tick cell without the editable flag: the user can toggle it but not type text beside the box.
QTableWidgetItem* Check(bool On)
{
    auto* it = new QTableWidgetItem();
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    it->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    return it;
}

// Puts a combo box into a cell; the table owns it from then on. An Index of -1 leaves the box
// without a choice.
QComboBox* Combo(QTableWidget* T, int Row, int Col, const QStringList& Items, int Index)
{
    auto* c = new QComboBox(T);
    c->addItems(Items);
    c->setCurrentIndex(Index);
    T->setCellWidget(Row, Col, c);
    return c;
}

// A cell without an item counts as not ticked.
bool Checked(QTableWidget* T, int Row, int Col)
{
    const QTableWidgetItem* it = T->item(Row, Col);
    return it && it->checkState() == Qt::Checked;
}

// Returns Default when the cell holds no combo box. Callers pass the model's present value, so a
// choice that was not offered survives the reading. A box without a choice gives -1.
int ComboIndex(QTableWidget* T, int Row, int Col, int Default)
{
    auto* c = qobject_cast<QComboBox*>(T->cellWidget(Row, Col));
    return c ? c->currentIndex() : Default;
}

QWidget* Page(QTabWidget* Tabs, const QString& Name, const QString& Caption)
{
    auto* w = new QWidget(Tabs);
    w->setObjectName(Name);
    // The layout installs itself on the page; MoveInto and the constructor both count on a page
    // having one.
    new QVBoxLayout(w);
    Tabs->addTab(w, Caption);
    return w;
}

// Moves a shared grid to another panel. Adding it to the layout changes its parent, and Qt hides a
// widget whose parent changes, hence the show. A grid already in place is left untouched.
void MoveInto(QWidget* W, QWidget* Parent)
{
    if (W->parentWidget() == Parent) return;
    Parent->layout()->addWidget(W);
    W->show();
}

}  // namespace

// Messages of the editor; the tests record them.
std::function<void(const QString&)>& StrategyMessageHook()
{
    // A single hook for the whole program, created on first use. While it is empty, ShowText opens
    // a message box instead.
    static std::function<void(const QString&)> hook;
    return hook;
}

// Builds the widgets once and leaves them without data; GetData fills them. The connections come
// last, when the widgets they touch exist.
TStrategy::TStrategy(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("Strategy"));
    FNewLevel = false;
    DefName = QStringLiteral("Operation strategy");
    paTopPanel->hide();
    auto* body = new QVBoxLayout();
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);

    auto* top = new QHBoxLayout();
    auto* strategyBox = new QGroupBox(QStringLiteral("Operation Strategy"), gboxBase);
    // The button order has to follow TStrategyMode: GetData uses the mode as button id, and the
    // click handler casts the id back to a mode.
    rgOperationStrategy = RadioGroup(strategyBox,
                                     {QStringLiteral("Minimizing Net Production Cost (NPC)"),
                                      QStringLiteral("User Defined Operation Strategy")},
                                     QStringLiteral("rgOperationStrategy"));
    rbNPC = qobject_cast<QRadioButton*>(rgOperationStrategy->button(0));
    rbUserDefined = qobject_cast<QRadioButton*>(rgOperationStrategy->button(1));
    top->addWidget(strategyBox);
    auto* island = new QVBoxLayout();
    cbIslandOperation = new QCheckBox(QStringLiteral("Island Operation"), gboxBase);
    cbIslandOperation->setObjectName(QStringLiteral("cbIslandOperation"));
    rgIslandOperation = new QGroupBox(gboxBase);
    rgIslandOperation->setObjectName(QStringLiteral("rgIslandOperation"));
    QButtonGroup* ig = RadioGroup(rgIslandOperation,
                                  {QStringLiteral("No connection to the electricity market"),
                                   QStringLiteral("Needed exchange of electricity to the electricity market")},
                                  QStringLiteral("rgIslandOperationItems"));
    rbIslandPure = qobject_cast<QRadioButton*>(ig->button(0));
    rbIslandExchange = qobject_cast<QRadioButton*>(ig->button(1));
    island->addWidget(cbIslandOperation);
    island->addWidget(rgIslandOperation);
    top->addLayout(island);
    // The calculation method is chosen in the ribbon; the editor only shows it.
    gbSolver = new QGroupBox(QStringLiteral("Calculation Method"), gboxBase);
    gbSolver->setObjectName(QStringLiteral("gbSolver"));
    auto* sl = new QVBoxLayout(gbSolver);
    rbAnalytic = new QRadioButton(QStringLiteral("Analytic"), gbSolver);
    rbMilpSolver = new QRadioButton(QStringLiteral("MILP Solver"), gbSolver);
    rbAnalytic->setObjectName(QStringLiteral("rbAnalytic"));
    rbMilpSolver->setObjectName(QStringLiteral("rbMilpSolver"));
    // Both buttons are disabled because they only mirror the model; ReadControls does not read
    // them.
    rbAnalytic->setEnabled(false);
    rbMilpSolver->setEnabled(false);
    sl->addWidget(rbAnalytic);
    sl->addWidget(rbMilpSolver);
    gbSolver->hide();
    laCalcMethod = new QLabel(gboxBase);
    laCalcMethod->setObjectName(QStringLiteral("laCalcMethod"));
    top->addWidget(laCalcMethod);
    top->addStretch(1);
    body->addLayout(top);

    auto* marketRow = new QHBoxLayout();
    laElMarket = new QLabel(QStringLiteral("Electricity Market:"), gboxBase);
    cboSelectedMarket = new QComboBox(gboxBase);
    cboSelectedMarket->setObjectName(QStringLiteral("cboSelectedMarket"));
    marketRow->addWidget(laElMarket);
    marketRow->addWidget(cboSelectedMarket);
    marketRow->addStretch(1);
    body->addLayout(marketRow);

    mainPageControl = new QTabWidget(gboxBase);
    mainPageControl->setObjectName(QStringLiteral("mainPageControl"));
    body->addWidget(mainPageControl, 1);
    // Under the pages: the table and the charts of the net production costs both show
    // the figures it explains.
    laImportPricesNote = new QLabel(gboxBase);
    laImportPricesNote->setObjectName(QStringLiteral("laImportPricesNote"));
    laImportPricesNote->setWordWrap(true);
    laImportPricesNote->hide();
    body->addWidget(laImportPricesNote);
    cxTabSheetEUConfiguration =
        Page(mainPageControl, QStringLiteral("cxTabSheetEUConfiguration"), QStringLiteral("Energy Unit Setup"));
    tsStrategyTable = Page(mainPageControl, QStringLiteral("tsStrategyTable"), QStringLiteral("Operation Strategy Table"));
    tsStrategyGraphics = Page(mainPageControl, QStringLiteral("tsStrategyGraphics"), QStringLiteral("Net Heat Production Cost"));
    tsCoolAsTable = Page(mainPageControl, QStringLiteral("tsCoolAsTable"), QStringLiteral("Net Cooling Production Cost"));
    tsNetCoolProdCostGraphic =
        Page(mainPageControl, QStringLiteral("tsNetCoolProdCostGraphic"), QStringLiteral("Net Cooling Production Cost"));
    tsConsumptionStrategy =
        Page(mainPageControl, QStringLiteral("tsConsumptionStrategy"), QStringLiteral("Consumption Strategy"));
    tsWholeSalemarkets = Page(mainPageControl, QStringLiteral("tsWholeSalemarkets"), QStringLiteral("Main markets"));
    tsBalancingMarkets = Page(mainPageControl, QStringLiteral("tsBalancingMarkets"), QStringLiteral("Balancing markets"));
    tsElecDemandSetup = Page(mainPageControl, QStringLiteral("tsElecDemandSetup"), QStringLiteral("Self-supply Setup"));

    // Only the first home of this grid. PlaceGrids later carries it to the two market pages and
    // back.
    tvMisc = new QTableWidget(0, cMiscColumnCount, cxTabSheetEUConfiguration);
    tvMisc->setObjectName(QStringLiteral("tvMisc"));
    tvMisc->verticalHeader()->hide();
    cxTabSheetEUConfiguration->layout()->addWidget(tvMisc);
    // Starts on the strategy table page and moves to paCoolPrio while the cooling table page is
    // active.
    tvPrio = new QTableWidget(0, 1, tsStrategyTable);
    tvPrio->setObjectName(QStringLiteral("tvPrio"));
    tvPrio->verticalHeader()->hide();
    tsStrategyTable->layout()->addWidget(tvPrio);

    paCoolMaxAllowed = new QWidget(tsCoolAsTable);
    paCoolMaxAllowed->setObjectName(QStringLiteral("paCoolMaxAllowed"));
    new QVBoxLayout(paCoolMaxAllowed);
    paCoolPrio = new QWidget(tsCoolAsTable);
    paCoolPrio->setObjectName(QStringLiteral("paCoolPrio"));
    new QVBoxLayout(paCoolPrio);
    tsCoolAsTable->layout()->addWidget(paCoolMaxAllowed);
    tsCoolAsTable->layout()->addWidget(paCoolPrio);
    // Serves both the cooling table page and the consumption page; PlaceGrids decides which of
    // them holds it.
    tvMaxAllowed = new QTableWidget(0, 1, paCoolMaxAllowed);
    tvMaxAllowed->setObjectName(QStringLiteral("tvMaxAllowed"));
    tvMaxAllowed->verticalHeader()->hide();
    paCoolMaxAllowed->layout()->addWidget(tvMaxAllowed);
    tsConsumptionStrategy->layout()->addWidget(
        new QLabel(QStringLiteral("Max allowed priority numbers of the energy conversion units"), tsConsumptionStrategy));
    tsConsumptionStrategy->layout()->addWidget(
        new QLabel(QStringLiteral("that the units in this table are allowed to consume from"), tsConsumptionStrategy));
    paInputProdStrategy = new QWidget(tsConsumptionStrategy);
    paInputProdStrategy->setObjectName(QStringLiteral("paInputProdStrategy"));
    new QVBoxLayout(paInputProdStrategy);
    tsConsumptionStrategy->layout()->addWidget(paInputProdStrategy);

    auto* opt = new QGroupBox(QStringLiteral("Optimizing period"), tsWholeSalemarkets);
    auto* ol = new QHBoxLayout(opt);
    edOptidaysAhead = new QSpinBox(opt);
    edOptidaysAhead->setObjectName(QStringLiteral("edOptidaysAhead"));
    // Keeps the value at one day or more, so an empty optimizing period cannot be entered.
    edOptidaysAhead->setRange(1, 366);
    ol->addWidget(edOptidaysAhead);
    ol->addWidget(new QLabel(QStringLiteral("days"), opt));
    tsWholeSalemarkets->layout()->addWidget(opt);
    auto* bid = new QGroupBox(QStringLiteral("Bidding price"), tsWholeSalemarkets);
    rgBiddingPrice = RadioGroup(
        bid, {QStringLiteral("Calculated"), QStringLiteral("Price independent"), QStringLiteral("User defined")},
        QStringLiteral("rgBiddingPrice"));
    tsWholeSalemarkets->layout()->addWidget(bid);
    gbMainMarketsGrid = new QWidget(tsWholeSalemarkets);
    new QVBoxLayout(gbMainMarketsGrid);
    tsWholeSalemarkets->layout()->addWidget(gbMainMarketsGrid);
    auto* bidOther = new QGroupBox(QStringLiteral("Bidding price"), tsBalancingMarkets);
    rgBiddingPriceOther = RadioGroup(bidOther, {QStringLiteral("Calculated"), QStringLiteral("User defined")},
                                     QStringLiteral("rgBiddingPriceOther"));
    tsBalancingMarkets->layout()->addWidget(bidOther);
    gbOtherMarketSpec = new QWidget(tsBalancingMarkets);
    new QVBoxLayout(gbOtherMarketSpec);
    tsBalancingMarkets->layout()->addWidget(gbOtherMarketSpec);

    auto* eeg = new QGroupBox(QStringLiteral("Payment according to"), tsElecDemandSetup);
    // The button ids are cast to and from TEEGType, so the order of these texts must follow that
    // enum.
    rgEEG = RadioGroup(eeg,
                       {QStringLiteral("Self-supply as same natural or legal person, consumer = operator"),
                        QStringLiteral("Self-supply in a private wire system, consumer ≠ operator (Contracting)"),
                        QStringLiteral("Self-supply in cost intensive industry")},
                       QStringLiteral("rgEEG"));
    tsElecDemandSetup->layout()->addWidget(eeg);
    auto* grids = new QHBoxLayout();
    tvConsumptionEEG = new QTableWidget(0, 2, tsElecDemandSetup);
    tvConsumptionEEG->setObjectName(QStringLiteral("tvConsumptionEEG"));
    tvConsumptionEEG->setHorizontalHeaderLabels({QStringLiteral("Electricity consumption"), QStringLiteral("Eligibility")});
    tvProductionEEG = new QTableWidget(0, 2, tsElecDemandSetup);
    tvProductionEEG->setObjectName(QStringLiteral("tvProductionEEG"));
    tvProductionEEG->setHorizontalHeaderLabels(
        {QStringLiteral("Electricity producing unit"), QStringLiteral("Covering electricity demand order")});
    grids->addWidget(tvConsumptionEEG);
    grids->addWidget(tvProductionEEG);
    static_cast<QVBoxLayout*>(tsElecDemandSetup->layout())->addLayout(grids);
    BuildChartPages();

    // idClicked comes from user clicks and not from setChecked, so GetData can set the buttons
    // without starting a strategy switch.
    connect(rgOperationStrategy, &QButtonGroup::idClicked, this, [this](int) { rgOperationStrategyClick(); });
    // Unlike a click signal, toggled also fires when GetData sets the box. A box that is not
    // visible keeps its group hidden even when it is ticked.
    connect(cbIslandOperation, &QCheckBox::toggled, this,
            [this](bool) { rgIslandOperation->setVisible(cbIslandOperation->isVisible() && cbIslandOperation->isChecked()); });
    connect(mainPageControl, &QTabWidget::currentChanged, this, [this](int) { mainPageControlChange(); });
    // The model is updated at once rather than at closing, because UpdateMiscColumns asks the
    // model whether the price columns are shown.
    connect(rgBiddingPrice, &QButtonGroup::idClicked, this, [this](int) {
        FModel.SpotBidding = rgBiddingPrice->checkedId() == 2 ? btFixed
                             : rgBiddingPrice->checkedId() == 1 ? btPriceIndependent
                                                                : btCalculated;
        UpdateMiscColumns();
    });
    connect(rgBiddingPriceOther, &QButtonGroup::idClicked, this, [this](int) {
        FModel.OtherBidding = rgBiddingPriceOther->checkedId() == 1 ? btFixed : btCalculated;
        UpdateMiscColumns();
    });
    connect(rgEEG, &QButtonGroup::idClicked, this, [this](int) { UpdateSelfSupplySetup(); });
    connect(cboSelectedMarket, &QComboBox::activated, this, [this](int i) {
        // The tables are read before the market changes: BuildTable clears them, and typed cells
        // would be lost. The order also matters because the model's market decides how the tables
        // are laid out.
        ReadTables();
        FModel.SelectedMarket = std::max(0, i);
        FModel.MarketChosen = true;
        BuildTable(tvPrio, false);
        BuildTable(tvMaxAllowed, true);
        UpdatePageTabs(false);
    });
}

TStrategy::~TStrategy() = default;

// Ignores an empty text, so the result of a check can be passed in directly and a check without
// findings shows nothing.
void TStrategy::ShowText(const QString& Text)
{
    if (Text.isEmpty()) return;
    if (StrategyMessageHook())
        StrategyMessageHook()(Text);
    else
        axsShowMessage(Text);
}

// A combo box in the cell takes precedence over an item. With neither, the text is empty.
QString TStrategy::CellText(QTableWidget* T, int Row, int Column) const
{
    if (auto* c = qobject_cast<QComboBox*>(T->cellWidget(Row, Column))) return c->currentText();
    const QTableWidgetItem* it = T->item(Row, Column);
    return it ? it->text() : QString();
}

QWidget* TStrategy::ActivePage() const { return mainPageControl->currentWidget(); }

// Loads the model and fills the editor in dependent steps: the market list and mode first, then
// the grids, the note and the tabs, and last the month list and sliders. If there is no data or
// the model does not load, FLoaded stays false and the storing methods do nothing.
void TStrategy::GetData()
{
    TKVBaseSiteForm::GetData();
    paTopPanel->hide();
    // Filling the widgets changes the current page; while this is set, mainPageControlChange and
    // the strategy click return at once and do not work on half-filled grids.
    GetdataInProgress = true;
    FLoaded = Data() && FModel.Load();
    if (FLoaded) {
        const TStrategyModel& m = FModel;
        rbMilpSolver->setChecked(m.UseMilpSolver);
        rbAnalytic->setChecked(!m.UseMilpSolver);
        laCalcMethod->setText(QStringLiteral("Calculation Method: ") +
                              (m.UseMilpSolver ? QStringLiteral("MILP Solver") : QStringLiteral("Analytic")));
        cbIslandOperation->setChecked(m.IslandOperMode != iomNone);
        (m.IslandOperMode == iomNeededExchange ? rbIslandExchange : rbIslandPure)->setChecked(true);
        edOptidaysAhead->setValue(m.OptiDaysAhead);
        // Reverse of the mapping in ReadControls: fixed is button 2, price independent button 1,
        // calculated button 0. Both must change together.
        rgBiddingPrice->button(m.SpotBidding == btFixed ? 2 : m.SpotBidding == btPriceIndependent ? 1 : 0)->setChecked(true);
        rgBiddingPriceOther->button(m.OtherBidding == btFixed ? 1 : 0)->setChecked(true);
        rgOperationStrategy->button(int(m.Mode))->setChecked(true);
        cboSelectedMarket->clear();
        // Gives the list an entry to show when the alternative has no market; the list itself is
        // hidden below two markets.
        if (m.Markets.empty()) cboSelectedMarket->addItem(QStringLiteral("NoMarket"));
        for (const TStrategyMarket& mk : m.Markets) cboSelectedMarket->addItem(mk.Item->GetDataName());
        cboSelectedMarket->setCurrentIndex(m.SelectedMarket);
        // Island operation is offered only when there is both an electricity demand and a market.
        const bool island = m.ElecDemandCount > 0 && !m.Markets.empty();
        cbIslandOperation->setVisible(island);
        rgIslandOperation->setVisible(island && cbIslandOperation->isChecked());
        laElMarket->setVisible(m.Markets.size() > 1);
        cboSelectedMarket->setVisible(m.Markets.size() > 1);
        FillMisc();
        BuildTable(tvPrio, false);
        BuildTable(tvMaxAllowed, true);
        // The note reads the units' price lines: those of the charts' month.
        if (m.Mode == smMinimizeNPC) CalcLineCoefficientsOfShownMonth();
        UpdateImportPricesNote();
        FillSelfSupply();
        UpdatePageTabs(true);
        cbxMonthSelector->clear();
        // One entry per month from the start of the calculation up to, but not including, its end,
        // so the entry's position is the month index. The limit of 1200 entries ends the loop even
        // if the end time is far away.
        if (TExtCondCalc* ext = GetExtCondCalc()) {
            const TDateTime end = ext->CalcEndTime();
            for (int32_t k = 0; k < 1200 && ext->MonthNdxToTime(k) < end; ++k)
                cbxMonthSelector->addItem(
                    QLocale::c().toString(DateTimeToQDateTime(ext->MonthNdxToTime(k)).date(), QStringLiteral("MMM yyyy")));
        }
        // The list gets one entry in any case, so that index 0 below is valid.
        if (cbxMonthSelector->count() == 0) cbxMonthSelector->addItem(QStringLiteral("1"));
        cbxMonthSelector->setCurrentIndex(0);
        // -1 matches no position in the month list.
        FOldMonthNdx = -1;
        CreateSliders();
    }
    // Must be cleared before the page is set below, or the grids would be neither placed nor
    // filtered.
    GetdataInProgress = false;
    if (FLoaded && FModel.Mode == smMinimizeNPC && FModel.SelectedMarketType() == mtSpotMarketAuto) {
        ArrangeSliders(0);
        StrategyGraphMonthNdx = 0;
        StrategyGraphMarketNdx = std::max(0, FModel.SelectedMarket);
    }
    // The editor opens on the set-up page, whichever page UpdatePageTabs activated. If that page
    // is already current, Qt sends no change signal, so the handler is called explicitly as well;
    // a second run only repeats the same placing.
    mainPageControl->setCurrentWidget(cxTabSheetEUConfiguration);
    mainPageControlChange();
}

// Fills one grid row per model row, for all pages and both modes; which rows and columns are seen
// is settled later by FilterMisc and UpdateMiscColumns. What is put into a cell here, a combo box,
// a tick or plain text, decides how ReadMisc reads it back.
void TStrategy::FillMisc()
{
    const TStrategyModel& m = FModel;
    QString currency = QStringLiteral("EUR");
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) currency = eco->GetCurrency();
    QStringList headers;
    // With the currency EUR, "Bidding price, %s/MWh" becomes "Bidding price, EUR/MWh".
    for (int c = 0; c < cMiscColumnCount; ++c) headers << QString::fromUtf8(kMiscCaptions[c]).replace(QStringLiteral("%s"), currency);
    tvMisc->clear();
    tvMisc->setRowCount(int(m.Rows.size()));
    tvMisc->setHorizontalHeaderLabels(headers);
    QStringList marketNames;
    for (const TStrategyMarket& mk : m.Markets) marketNames << mk.Item->GetDataName();
    const QStringList blowOff = BlowOffTexts(m.Mode);
    for (int i = 0; i < int(m.Rows.size()); ++i) {
        const TMiscListLoc& r = m.Rows[size_t(i)];
        tvMisc->setItem(i, cName, ReadOnly(r.Name));
        tvMisc->setItem(i, cAccessStore, ReadOnly(QString()));
        // The row's kind as a number: 0 for a unit, 1 for heat blow-off, 2 for a demand and 3 for
        // the rest.
        tvMisc->setItem(i, cDataType, ReadOnly(QString::number(r.MiscType == msEUnit ? 0 : r.MiscType == msHeatBlowOff ? 1 : r.MiscType == msDemand ? 2 : 3)));
        tvMisc->setItem(i, cVisible, ReadOnly(QString::number(int(r.ShowWhenCalcType))));
        const bool unit = r.MiscType == msEUnit;
        // Rows that are not units can choose a market as soon as one exists; a unit must also be
        // connected to the electricity market.
        if ((!unit || r.UnitconnectedToElMarket) && !marketNames.isEmpty()) {
            // A unit without market shows an empty cell and keeps none.
            QComboBox* c = Combo(tvMisc, i, cSelectionOfWholesaleMarket, marketNames,
                                 unit ? r.SelectedMarket : std::max(0, r.SelectedMarket));
            // Any market choice: the stores must agree (the choice stays).
            connect(c, &QComboBox::activated, this, [this](int) {
                ReadMisc();
                ShowText(FModel.StoresMarketMessage());
            });
        }
        else
            tvMisc->setItem(i, cSelectionOfWholesaleMarket, ReadOnly(QString()));
        // The remaining columns concern units only. ReadMisc leaves such rows at the same point,
        // so their empty cells are not read as values.
        if (!unit) continue;
        const TEnergyPlant& u = *r.Unit;
        tvMisc->setItem(i, cTransmitToOthers, Check(r.TransToOthers));
        tvMisc->setItem(i, cPartialLoadAllowed, Check(r.PartialLoad));
        // Offers a choice only for a kind of energy the unit produces. The combo index is the
        // TBlowOffStrategy value. The plain text cell otherwise has no combo box, so ReadMisc
        // keeps the stored strategy.
        auto rejection = [&](int col, bool produces, TBlowOffStrategy v, const QString& otherwise) {
            if (produces)
                Combo(tvMisc, i, col, blowOff, int(v));
            else
                tvMisc->setItem(i, col, ReadOnly(otherwise));
        };
        rejection(cHeatBlowOff, u.Heatproduction(), r.HeatBlowOff, QString());
        rejection(cProcessHeatBlowoff, u.ProcHeatproduction(), r.ProcHeatBlowOff, QString());
        rejection(cCoolingBlowoff, u.CoolProduction(), r.CoolingBlowoff, QStringLiteral("Never"));
        // The index is the TAutoPrioType value, so AutoPrioTexts has to list its texts in the
        // order of that enum.
        Combo(tvMisc, i, cOverRulingPriority, AutoPrioTexts(), int(r.lAutoPriotype));
        tvMisc->setItem(i, cInOperationAtStart, Check(r.OperFromStart));
        tvMisc->setItem(i, cMinNumOfIntervals, new QTableWidgetItem(QString::number(r.MinIntervals)));
        if (r.UnitconnectedToElMarket) {
            tvMisc->setItem(i, cSpotBiddingPrice, new QTableWidgetItem(r.BiddingPriceAsFormula));
            tvMisc->setItem(i, cRegUpBiddingPrice, new QTableWidgetItem(r.RegUpBiddingPriceAsFormula));
            tvMisc->setItem(i, cRegDownBiddingPrice, new QTableWidgetItem(r.RegDownBiddingPriceAsFormula));
            // The choice is between not connected at index 0 and the one named market at index 1.
            // Without such a market no box is made, and ReadMisc then reads 0.
            if (!m.UpRegMarketName.isEmpty())
                Combo(tvMisc, i, cSelUpRegMarket, {kNotConnectedText, m.UpRegMarketName}, r.SelUpRegMarket ? 1 : 0);
            if (!m.DownRegMarketName.isEmpty())
                Combo(tvMisc, i, cSelDownRegMarket, {kNotConnectedText, m.DownRegMarketName}, r.SelDownRegMarket ? 1 : 0);
            // An fx button sits one column to the right of its price, hence col - 1 as the cell to
            // edit. The row and column are fixed when the button is made, so moving rows would
            // make it edit the wrong unit.
            for (int col : {cSpotFxBiddingPrice, cRegUpFxBiddingPrice, cRegDownFxBiddingPrice}) {
                auto* b = new QToolButton(tvMisc);
                b->setText(QStringLiteral("fx"));
                connect(b, &QToolButton::clicked, this, [this, i, col] { EditFormulaCell(tvMisc, i, col - 1, false); });
                tvMisc->setCellWidget(i, col, b);
            }
            // The Test button is two columns to the right of the price it checks, hence col - 2.
            for (int col : {cSpotTestBiddingPrice, cRegUpTestBiddingPrice, cRegDownTestBiddingPrice}) {
                auto* b = new QToolButton(tvMisc);
                b->setText(QStringLiteral("Test"));
                b->setObjectName(QStringLiteral("test%1_%2").arg(i).arg(col));
                connect(b, &QToolButton::clicked, this, [this, i, col] { ShowText(TestBiddingPriceCell(i, col - 2)); });
                tvMisc->setCellWidget(i, col, b);
            }
            // A unit on the market shows an empty cell here, without a tick box, and ReadMisc
            // leaves its value unread.
            tvMisc->setItem(i, cUseInBoilerSubstKMarkt, ReadOnly(QString()));
        } else {
            for (int col : {cSpotBiddingPrice, cRegUpBiddingPrice, cRegDownBiddingPrice}) tvMisc->setItem(i, col, ReadOnly(QString()));
            tvMisc->setItem(i, cUseInBoilerSubstKMarkt, Check(r.UseInBoilerSubstKMarkt));
        }
    }
    tvMisc->resizeColumnsToContents();
    tvMisc->setColumnWidth(cName, 200);
    UpdateMiscColumns();
}

// Lets the user edit a cell's text in the function list. Only an accepted text is written back,
// and only to the grid; the model gets it when the grid is read next.
void TStrategy::EditFormulaCell(QTableWidget* T, int Row, int Column, bool MaxAllowed)
{
    QTableWidgetItem* it = T->item(Row, Column);
    if (!it) return;
    QString text = it->text();
    if (ShowFunctionListForText(MaxAllowed ? FlStrategyMaxa : FlStrategyPrio, text, Data())) it->setText(text);
}

// Takes the set-up grid into the model, row i into Rows[i]. Hidden rows and columns are read too,
// so a value set on one page is kept when another is showing.
void TStrategy::ReadMisc()
{
    TStrategyModel& m = FModel;
    for (int i = 0; i < int(m.Rows.size()) && i < tvMisc->rowCount(); ++i) {
        TMiscListLoc& r = m.Rows[size_t(i)];
        // Without markets no row has a market box, and the stored choice is left alone.
        if (!m.Markets.empty()) r.SelectedMarket = ComboIndex(tvMisc, i, cSelectionOfWholesaleMarket, r.SelectedMarket);
        if (r.MiscType != msEUnit) continue;
        r.TransToOthers = Checked(tvMisc, i, cTransmitToOthers);
        r.PartialLoad = Checked(tvMisc, i, cPartialLoadAllowed);
        r.HeatBlowOff = TBlowOffStrategy(ComboIndex(tvMisc, i, cHeatBlowOff, int(r.HeatBlowOff)));
        r.ProcHeatBlowOff = TBlowOffStrategy(ComboIndex(tvMisc, i, cProcessHeatBlowoff, int(r.ProcHeatBlowOff)));
        r.CoolingBlowoff = TBlowOffStrategy(ComboIndex(tvMisc, i, cCoolingBlowoff, int(r.CoolingBlowoff)));
        r.lAutoPriotype = TAutoPrioType(ComboIndex(tvMisc, i, cOverRulingPriority, int(r.lAutoPriotype)));
        r.OperFromStart = Checked(tvMisc, i, cInOperationAtStart);
        // Text that is no whole number becomes 0, as toInt returns that on failure.
        r.MinIntervals = CellText(tvMisc, i, cMinNumOfIntervals).toInt();
        if (r.UnitconnectedToElMarket) {
            r.BiddingPriceAsFormula = CellText(tvMisc, i, cSpotBiddingPrice);
            r.RegUpBiddingPriceAsFormula = CellText(tvMisc, i, cRegUpBiddingPrice);
            r.RegDownBiddingPriceAsFormula = CellText(tvMisc, i, cRegDownBiddingPrice);
            // The box only says yes or no; the model stores the market itself, so index 1 becomes
            // FirstUpRegMarket and index 0 becomes 0.
            r.SelUpRegMarket = ComboIndex(tvMisc, i, cSelUpRegMarket, 0) == 1 ? m.FirstUpRegMarket : 0;
            r.SelDownRegMarket = ComboIndex(tvMisc, i, cSelDownRegMarket, 0) == 1 ? m.FirstDownRegMarket : 0;
        } else {
            // Read only for units off the market, since the others have no tick box in this column
            // and would be read as unticked.
            r.UseInBoilerSubstKMarkt = Checked(tvMisc, i, cUseInBoilerSubstKMarkt);
        }
    }
}

// Builds the priority table or the table of highest allowed priorities from the model's cell
// texts. There is one row per unit, which requires the first PlantCount entries of Rows to be the
// units. Clearing drops what was typed, so a caller that wants to keep it runs ReadTables first.
void TStrategy::BuildTable(QTableWidget* T, bool MaxAllowed)
{
    const TStrategyModel& m = FModel;
    const std::vector<QStringList>& cells = MaxAllowed ? m.MaxAllowed : m.Prio;
    const int groups = m.MaxPeriodCount();
    const bool funcs = m.UsesPriorityFunctions();
    T->clear();
    T->setRowCount(m.PlantCount);
    // Name, period columns and, for functions, two button columns. With 3 periods and functions
    // that is 1 + 3 + 2 = 6: the name in column 0, the periods in 1 to 3, fx in 4 and Test in 5.
    T->setColumnCount(1 + groups + (funcs ? 2 : 0));
    QStringList headers{QString()};
    const QStringList names = m.PeriodNames();
    const TMarketType t = m.SelectedMarketType();
    // value(k) gives an empty header when there are fewer names than columns.
    for (int k = 0; k < groups; ++k)
        headers << ((t == mtNone || t == mtSpotMarketUserDef) ? QStringLiteral("Priority functions") : names.value(k));
    if (funcs) headers << QString() << QString();
    T->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < m.PlantCount; ++i) {
        const TMiscListLoc& r = m.Rows[size_t(i)];
        T->setItem(i, 0, ReadOnly(r.Name));
        for (int k = 0; k < groups; ++k) {
            const QString text = cells[size_t(i)].value(k);
            // When net production cost is minimized, the priority of a unit can be edited only if
            // its type is aptCalc. The cells of the other types are shown but locked; the table of
            // allowed priorities is never locked.
            const bool fixed = m.Mode == smMinimizeNPC && !MaxAllowed && r.lAutoPriotype != aptCalc;
            T->setItem(i, k + 1, fixed ? ReadOnly(text) : new QTableWidgetItem(text));
        }
        if (funcs) {
            auto* fx = new QToolButton(T);
            fx->setText(QStringLiteral("fx"));
            fx->setObjectName(QStringLiteral("fx%1").arg(i));
            // The function stands in the first period column, so column 1 is edited whatever the
            // number of periods.
            connect(fx, &QToolButton::clicked, this, [this, T, i, MaxAllowed] { EditFormulaCell(T, i, 1, MaxAllowed); });
            T->setCellWidget(i, groups + 1, fx);
            auto* b = new QToolButton(T);
            b->setText(QStringLiteral("Test"));
            b->setObjectName(QStringLiteral("test%1").arg(i));
            connect(b, &QToolButton::clicked, this, [this, i, MaxAllowed] { ShowText(TestPriorityCell(i, MaxAllowed)); });
            T->setCellWidget(i, groups + 2, b);
        }
    }
    for (int k = 0; k < groups; ++k) {
        // Columns exist for the largest period count, but only those of the selected market are
        // shown. With a largest count of 4 and 2 periods here, columns 3 and 4 are hidden yet
        // filled, so ReadTables finds their texts again.
        T->setColumnHidden(k + 1, k >= m.PeriodCount());
        T->horizontalHeader()->setSectionResizeMode(k + 1, QHeaderView::Stretch);
    }
    T->setColumnWidth(0, 200);
    // The new rows have not been filtered yet. The call covers both tables, and it copes with the
    // other one still having its former row count.
    FilterTables();
}

// Copies both tables into the model, hidden period columns included. It must run while the tables
// still have the layout of the model's present mode and market, and before BuildTable clears them.
void TStrategy::ReadTables()
{
    TStrategyModel& m = FModel;
    const int groups = m.MaxPeriodCount();
    for (int i = 0; i < m.PlantCount && i < tvPrio->rowCount(); ++i)
        for (int k = 0; k < groups; ++k) {
            // Lists shorter than the number of periods are lengthened first. As k rises by one at
            // a time, a single added entry per step is enough to make index k valid.
            if (m.Prio[size_t(i)].size() <= k) m.Prio[size_t(i)] << QString();
            if (m.MaxAllowed[size_t(i)].size() <= k) m.MaxAllowed[size_t(i)] << QString();
            m.Prio[size_t(i)][k] = CellText(tvPrio, i, k + 1);
            if (i < tvMaxAllowed->rowCount()) m.MaxAllowed[size_t(i)][k] = CellText(tvMaxAllowed, i, k + 1);
        }
    // A function typed in the table is the row's function.
    if (m.UsesPriorityFunctions())
        for (int i = 0; i < m.PlantCount; ++i) {
            // The first column holds the function; value(0) yields an empty text if the list has
            // no entry.
            m.Rows[size_t(i)].Priofunc = m.Prio[size_t(i)].value(0);
            m.Rows[size_t(i)].MaxAllFunc = m.MaxAllowed[size_t(i)].value(0);
        }
}

// Hides table rows that do not belong to the active page, the mode or the selected market. Rows
// are hidden and not removed, so that grid and model keep the same index.
void TStrategy::FilterTables()
{
    const TStrategyModel& m = FModel;
    // The panel that holds tvPrio tells heat from cooling, so PlaceGrids must have run before
    // this.
    const bool cooling = tvPrio->parentWidget() == paCoolPrio;
    for (int i = 0; i < m.PlantCount && i < tvPrio->rowCount(); ++i) {
        const TEnergyPlant& u = *m.Rows[size_t(i)].Unit;
        const TProductionUnitType t = u.PUType();
        bool shown = true;
        if (m.Mode == smMinimizeNPC) {
            const int um = m.Rows[size_t(i)].SelectedMarket;
            // A unit with a negative market belongs to none and is not ruled out by market. With
            // market 1 selected, a unit on market 0 is hidden, while units on 1 or on -1 go on to
            // the test by type.
            if (!m.Markets.empty() && um >= 0 && um != m.SelectedMarket) shown = false;
            else if (cooling) shown = t == puElectricalCool;
            else shown = t != puElectricalCool && t != puAbsorpCool;
        }
        tvPrio->setRowHidden(i, !shown);
        // Only the cooling and consumption pages limit this table, each by its own kind of
        // consumption. On other pages its rows stay unhidden.
        bool maxShown = true;
        if (ActivePage() == tsCoolAsTable) maxShown = u.HasMaxAllowed(m.Mode == smUserDefined, true);
        else if (ActivePage() == tsConsumptionStrategy) maxShown = u.HasMaxAllowed(m.Mode == smUserDefined, false);
        if (i < tvMaxAllowed->rowCount()) tvMaxAllowed->setRowHidden(i, !maxShown);
    }
}

// Chooses the set-up grid's rows for the active page. The main markets page shows all of them, and
// the balancing page shows a unit only if it is connected to the electricity market. In the
// remaining cases the row's calculation method decides: with the MILP solver, rows marked mvtBoth
// or mvtMilpOnly are shown.
void TStrategy::FilterMisc()
{
    const TStrategyModel& m = FModel;
    for (int i = 0; i < int(m.Rows.size()) && i < tvMisc->rowCount(); ++i) {
        const TMiscListLoc& r = m.Rows[size_t(i)];
        bool shown;
        if (ActivePage() == tsWholeSalemarkets) shown = true;
        else if (ActivePage() == tsBalancingMarkets && r.MiscType == msEUnit) shown = r.UnitconnectedToElMarket;
        else shown = r.ShowWhenCalcType == mvtBoth ||
                     r.ShowWhenCalcType == (m.UseMilpSolver ? mvtMilpOnly : mvtAnalyticOnly);
        tvMisc->setRowHidden(i, !shown);
    }
}

// Fills the consumption and production grids of the self-supply page, demands first and units
// after them. ReadSelfSupply walks the same lists in the same order with plain counters, so both
// loops must skip the same rows.
void TStrategy::FillSelfSupply()
{
    const TStrategyModel& m = FModel;
    rgEEG->button(int(m.EEGType))->setChecked(true);
    QStringList list{QStringLiteral("eligible")};
    if (m.EEGType == eegTo100kW) list << QStringLiteral("not eligible");
    tvConsumptionEEG->setRowCount(0);
    tvProductionEEG->setRowCount(0);
    // The demands first, then the units.
    for (bool units : {false, true})
        for (const TMiscListLoc& r : units ? m.Rows : m.SelfSupplyDemands) {
            // Demands in Rows are passed over, since the demands come from SelfSupplyDemands in
            // the first round.
            if (units && !r.Unit) continue;
            const int row = tvConsumptionEEG->rowCount();
            tvConsumptionEEG->insertRow(row);
            tvConsumptionEEG->setItem(row, 0, ReadOnly(r.Name));
            // Index 0 is eligible and the last entry stands for not eligible. With two entries
            // that is index 1; with a single entry it is 0, so the row shows eligible whatever the
            // model holds.
            Combo(tvConsumptionEEG, row, 1, list, r.EEGEligible ? 0 : list.size() - 1);
            // Units that do not consume electricity keep a hidden row. Leaving the row out would
            // shift the counters in ReadSelfSupply.
            tvConsumptionEEG->setRowHidden(row, r.Unit && !r.Unit->ElConsumption());
            if (!r.Unit) continue;
            const int p = tvProductionEEG->rowCount();
            tvProductionEEG->insertRow(p);
            tvProductionEEG->setItem(p, 0, ReadOnly(r.Name));
            tvProductionEEG->setItem(p, 1, new QTableWidgetItem(QString::number(r.EEGOrder)));
            // Hidden for the same reason: the production grid needs a row for each unit, even one
            // that produces no electricity.
            tvProductionEEG->setRowHidden(p, !r.Unit->Elproduction());
        }
}

// Rebuilds the eligibility lists after another payment type is picked. Not eligible is offered
// only under the first type; under the others the rows fall back to eligible.
void TStrategy::UpdateSelfSupplySetup()
{
    const bool first = rgEEG->checkedId() == 0;
    for (int row = 0; row < tvConsumptionEEG->rowCount(); ++row)
        if (auto* c = qobject_cast<QComboBox*>(tvConsumptionEEG->cellWidget(row, 1))) {
            // Remembered before clear, which resets the index to -1.
            const int was = c->currentIndex();
            c->clear();
            c->addItem(QStringLiteral("eligible"));
            if (first) c->addItem(QStringLiteral("not eligible"));
            // The max covers a box that had no choice before, which then shows eligible.
            c->setCurrentIndex(first ? std::max(0, was) : 0);
        }
}

// Reads the self-supply page into the model. c counts the consumption rows and p the production
// rows; demands advance only c, units advance both.
void TStrategy::ReadSelfSupply()
{
    TStrategyModel& m = FModel;
    // checkedId is -1 when no button is checked; the first type is taken then.
    m.EEGType = TEEGType(std::max(0, rgEEG->checkedId()));
    int c = 0, p = 0;
    for (bool units : {false, true})
        for (TMiscListLoc& r : units ? m.Rows : m.SelfSupplyDemands) {
            if (units && !r.Unit) continue;
            // Compared by text, so the word must stay identical to the one put into the lists by
            // FillSelfSupply and UpdateSelfSupplySetup.
            r.EEGEligible = CellText(tvConsumptionEEG, c++, 1) == QLatin1String("eligible");
            // A text that is no number gives order 0.
            if (r.Unit) r.EEGOrder = CellText(tvProductionEEG, p++, 1).toInt();
        }
}

// Gathers what the widgets hold into the model without storing it. The strategy mode and the
// selected market are missing here on purpose of order: their handlers have already put them into
// the model at the moment of the choice.
void TStrategy::ReadControls()
{
    TStrategyModel& m = FModel;
    ReadMisc();
    ReadTables();
    // A ticked box means pure island operation unless the exchange button is checked. A hidden box
    // counts as no island operation, whatever tick it still carries.
    m.IslandOperMode = !cbIslandOperation->isVisible() || !cbIslandOperation->isChecked() ? iomNone
                       : rbIslandExchange->isChecked()                                     ? iomNeededExchange
                                                                                           : iomPure;
    m.OptiDaysAhead = edOptidaysAhead->value();
    m.SpotBidding = rgBiddingPrice->checkedId() == 2 ? btFixed
                    : rgBiddingPrice->checkedId() == 1 ? btPriceIndependent
                                                       : btCalculated;
    m.OtherBidding = rgBiddingPriceOther->checkedId() == 1 ? btFixed : btCalculated;
    // Where self-supply is not allowed its page is hidden, and the model keeps its stored values.
    if (m.AllowSelfSupply) ReadSelfSupply();
}

// Stores the editor's state. Nothing is written if the base class signals an exit or if no model
// was loaded, since the widgets then hold no data of this strategy.
void TStrategy::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit || !FLoaded) return;
    ReadControls();
    if (FModel.Mode == smMinimizeNPC) {
        // Has to come after ReadControls, which has just filled the priority cells with the
        // table's texts, and before Store, which writes the model.
        FModel.RefreshCalculatedPriorityCells();
    }
    FModel.Store();
}

// Reads the widgets into the model and lets the model check itself. Any findings are shown
// together, one per line, and keep the editor open. An editor without a loaded model may close
// freely.
bool TStrategy::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    if (!FLoaded) return true;
    // Check first: a refused close stores nothing.
    ReadControls();
    const QStringList errors = FModel.Check();
    if (errors.isEmpty()) return true;
    ShowText(errors.join(QLatin1Char('\n')));
    return false;
}

// Tests a bidding price as it stands in the grid, stored or not. It returns the message to show;
// for a high or low text without an error that is empty, so ShowText stays silent.
QString TStrategy::TestBiddingPriceCell(int Row, int Column)
{
    const QString name = CellText(tvMisc, Row, cName);
    const QString err = TStrategyModel::TestBiddingPrice(name, CellText(tvMisc, Row, Column));
    if (!err.isEmpty()) return err;
    return IsHighOrLowText(CellText(tvMisc, Row, Column)) ? QString() : QStringLiteral("Formula OK");
}

// Tests the function in column 1, where the tables keep it. A blank is refused at once for the
// allowed maximum but goes on to the model's test for a priority. An error is preceded by the
// unit's name, a good formula is confirmed, and a high or low text gives no message.
QString TStrategy::TestPriorityCell(int Row, bool MaxAllowed)
{
    QTableWidget* t = MaxAllowed ? tvMaxAllowed : tvPrio;
    const QString text = CellText(t, Row, 1);
    if (MaxAllowed && text.trimmed().isEmpty()) return QStringLiteral("Formula field must not be blank");
    if (IsHighOrLowText(text)) return QString();
    const QString err = TStrategyModel::TestPriorityFunction(text, MaxAllowed);
    return err.isEmpty() ? QStringLiteral("Formula OK") : CellText(t, Row, 0) + QStringLiteral(": ") + err;
}

void TStrategy::CalcPriorities(int32_t AMndx, bool FromReport, TEcoCalcType AEcoCalcType, bool ARemoveDublicated,
                               bool APrivateWire)
{
    // The kx:: prefix picks the free function; without it this method would call itself.
    kx::CalcPriorities(AMndx, FromReport, AEcoCalcType, ARemoveDublicated, APrivateWire);
    if (!FLoaded || FModel.Mode != smMinimizeNPC) return;
    // Choices made in the set-up grid enter the model first, so FillTables works with them. The
    // tables are not read, because their cells are about to be replaced by the model's new
    // figures.
    ReadMisc();
    // Every row shows its new priority: the table stands in for the spot market's chart.
    FModel.FillTables();
    BuildTable(tvPrio, false);
    BuildTable(tvMaxAllowed, true);
    UpdateImportPricesNote();
}

// Tells the user which units got no import price although payments with an import formula exist.
// It collects those payments first, then the units whose figures show no trace of a price. With no
// such payment no unit is collected, and the note is hidden and emptied.
void TStrategy::UpdateImportPricesNote()
{
    QStringList payments, units;
    if (FLoaded && FModel.Mode == smMinimizeNPC)
        if (TEconomyDataCalc* eco = GetEconomyDataCalc())
            for (int32_t i = 0; i < eco->NPCCount(); ++i)
                if (const TEconomyData* p = eco->GetPayment(uint32_t(i), true))
                    if (IsImportPaymentFormula(p->PaymentSelectFormular()))
                        payments << QStringLiteral("\"%1\"").arg(p->GetDataName());
    if (!payments.isEmpty())
        for (int i = 0; i < FModel.PlantCount; ++i) {
            TEnergyPlant* u = FModel.Rows[size_t(i)].Unit;
            // Only units with a calculated priority that consume electricity or fuel can miss an
            // import price; one without a State0 has no figures to judge.
            if (!u || !u->State0() || u->AutoPrioType() != aptCalc || !(u->ElConsumption() || u->FuelConsumption()))
                continue;
            // The table's figures are what the dispatch ranks by, less what the unit's line
            // takes from the electricity price of a step: nothing but the priority band
            // (and the steps that keep equal costs apart) and no share of that price means
            // no price reached the unit.
            const TDoubleAr& row = u->State0()->PrioritiesNew();
            // The chart's line: a share of the spot price or a cost at a spot price of 0.
            bool priced = std::fabs(u->EcoCoeffAx) > 1e-9 || std::fabs(u->EcoCoeffB) > 1e-9;
            for (int32_t k = 0; k < row.Count(); ++k) {
                const double v = row.GetItem(k);
                // A figure near 0 or near the unit's priority band does not count as a price. With
                // a band of 5, the values 0, 5 and 5.0004 leave the unit unpriced, while 5.2 marks
                // it as priced.
                priced = priced || (std::fabs(v) > 1e-3 && std::fabs(v - double(u->GetPrioBand())) > 1e-3);
            }
            if (!priced) units << u->GetDataName();
        }
    laImportPricesNote->setVisible(!units.isEmpty());
    if (units.isEmpty()) {
        laImportPricesNote->clear();
        return;
    }
    // The log's lines as one wrapped paragraph: the charts above keep their room.
    const QStringList lines = ImportPricesLeftOutNote(units, payments);
    laImportPricesNote->setText(lines.mid(0, units.size()).join(QStringLiteral("; ")) + QStringLiteral(". ") +
                                lines.mid(units.size()).join(QLatin1Char(' ')));
}

// Switches between minimizing cost and the user's own strategy. The model decides whether the
// switch takes place, and the widgets then follow the mode it returns.
void TStrategy::rgOperationStrategyClick()
{
    if (!FLoaded || GetdataInProgress) return;
    // Both reads come before the switch, so that it works on what the user typed and the rebuilt
    // tables do not lose it.
    ReadMisc();
    ReadTables();
    const TStrategyMode wanted = TStrategyMode(std::max(0, rgOperationStrategy->checkedId()));
    // The generated functions are the units' cost lines: when no chart has drawn them yet
    // (the editor opens on the unit set-up), they are calculated for the charts' month,
    // else every unit would get the function 0.
    if (wanted == smUserDefined && FModel.Mode == smMinimizeNPC) CalcLineCoefficientsOfShownMonth();
    const TStrategyMode taken = FModel.SwitchStrategy(wanted, [this](const QString& T) { ShowText(T); });
    // The mode taken can differ from the one wanted, so the button is set back to match.
    // setChecked does not send idClicked, so this method is not entered again.
    rgOperationStrategy->button(int(taken))->setChecked(true);
    // The rejection lists name the mode's third choice.
    const QStringList blowOff = BlowOffTexts(taken);
    // Only the text of the third entry is replaced. The lists are not rebuilt, so each keeps its
    // choice.
    for (int i = 0; i < tvMisc->rowCount(); ++i)
        for (int col : {cHeatBlowOff, cProcessHeatBlowoff, cCoolingBlowoff})
            if (auto* c = qobject_cast<QComboBox*>(tvMisc->cellWidget(i, col))) c->setItemText(2, blowOff[2]);
    BuildTable(tvMaxAllowed, true);
    BuildTable(tvPrio, false);
    UpdateImportPricesNote();
    // Without activation the user stays on the present page as long as its tab is still shown.
    UpdatePageTabs(false);
    UpdateMiscColumns();
}

// Calculates the units' cost lines for the month the charts show, which the note and the generated
// functions read. It returns quietly when there is no alternative, a calculation object is missing
// or the alternative is not ready; the coefficients then stay as they were.
void TStrategy::CalcLineCoefficientsOfShownMonth()
{
    TKVMain* alt = CurrentKVMain();
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!alt || !markets || !ext || !alt->ReadyForCalculation(false)) return;
    // A negative index means no month has been picked yet, and the first month is used.
    const int32_t month = std::max(0, StrategyGraphMonthNdx);
    const TDateTime t0 = ext->MonthNdxToTime(month);
    // The units' maximum values are set for the start of the month before the two line
    // calculations run.
    for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative()) u->PowerCurveMaxValuesEX(t0, 0);
    // The cooling run comes first and the heat run second; both use the same month and the same
    // own-demand setting.
    markets->CalcLineCoefficients(month, ectNPOCool, CoveringOwnDemand());
    markets->CalcLineCoefficients(month, ectNPO, CoveringOwnDemand());
}

// Shows the tabs that fit the mode, the market, the units and the modules. Pages are hidden and
// never removed, so indexOf keeps finding them. Activate also makes the strategy page current,
// except in the reduced MILP case.
void TStrategy::UpdatePageTabs(bool Activate)
{
    const TStrategyModel& m = FModel;
    auto show = [this](QWidget* page, bool on) { mainPageControl->setTabVisible(mainPageControl->indexOf(page), on); };
    const bool userDef = m.Mode == smUserDefined;
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // With the MILP solver and either a user strategy or no automatic calculation, only the set-up
    // page and, if allowed, the self-supply page remain. The early return also skips the
    // activation.
    if (m.UseMilpSolver && (userDef || (units && !units->IsAutoCalcPossible()))) {
        for (int i = 0; i < mainPageControl->count(); ++i) mainPageControl->setTabVisible(i, false);
        show(cxTabSheetEUConfiguration, true);
        show(tsElecDemandSetup, m.AllowSelfSupply);
        return;
    }
    const TMarketType t = m.SelectedMarketType();
    bool consumption = false, cooling = false;
    for (int i = 0; i < m.PlantCount; ++i) {
        const TEnergyPlant& u = *m.Rows[size_t(i)].Unit;
        // The consumption page is needed for units with an allowed maximum in a user strategy or,
        // when there is no market, for any unit that consumes electricity.
        consumption = consumption || (userDef && u.HasMaxAllowed(true, false)) || (m.Markets.empty() && u.ElConsumption());
        cooling = cooling || u.CoolProduction();
    }
    show(tsConsumptionStrategy, consumption);
    // Under an automatic spot market the charts show the strategy instead of the tables.
    const bool charts = !userDef && t == mtSpotMarketAuto;
    show(tsStrategyGraphics, charts);
    // The cooling chart and the cooling table exclude each other: with a cooling unit and
    // minimized cost, an automatic spot market shows the chart and another market type the table.
    // In a user strategy both are hidden.
    show(tsNetCoolProdCostGraphic, charts && cooling);
    show(tsCoolAsTable, !userDef && cooling && !charts);
    show(tsStrategyTable, !charts);
    // Runs after the tabs above have been set, so the page made current is one that is shown.
    if (Activate) mainPageControl->setCurrentWidget(charts ? tsStrategyGraphics : tsStrategyTable);
    show(tsWholeSalemarkets, m.MarketModule);
    // Needs the market module and at least one regulation market, upward or downward.
    show(tsBalancingMarkets, m.MarketModule && (m.FirstUpRegMarket || m.FirstDownRegMarket));
    show(tsElecDemandSetup, m.AllowSelfSupply);
    mainPageControl->setTabText(mainPageControl->indexOf(tsStrategyTable),
                                userDef ? QStringLiteral("Production Strategy") : QStringLiteral("Net Heat Production Cost"));
    mainPageControl->setTabText(mainPageControl->indexOf(tsCoolAsTable), userDef ? QStringLiteral("Cooling Production Strategy")
                                                                                 : QStringLiteral("Net Cooling Production Cost"));
}

// Selects the set-up grid's columns for the active page. Hidden columns keep their cells, so
// ReadMisc still reads them. It depends on the model's mode and bidding types, so it has to run
// again after either changes.
void TStrategy::UpdateMiscColumns()
{
    const TStrategyModel& m = FModel;
    QWidget* page = ActivePage();
    const bool setup = page == cxTabSheetEUConfiguration;
    bool heat = false, proc = false, cool = false;
    for (int i = 0; i < m.PlantCount; ++i) {
        const TEnergyPlant& u = *m.Rows[size_t(i)].Unit;
        heat = heat || u.Heatproduction();
        proc = proc || u.ProcHeatproduction();
        cool = cool || u.CoolProduction();
    }
    // Everything except the name is hidden first, and the branches below only bring back what
    // their page needs. A page without a branch is left with the name column.
    for (int c = 0; c < cMiscColumnCount; ++c) tvMisc->setColumnHidden(c, c != cName);
    if (setup) {
        tvMisc->setColumnHidden(cPartialLoadAllowed, false);
        // The priority choice disappears only for a user strategy without the MILP solver.
        tvMisc->setColumnHidden(cOverRulingPriority, m.Mode != smMinimizeNPC && !m.UseMilpSolver);
        tvMisc->setColumnHidden(cInOperationAtStart, false);
        tvMisc->setColumnHidden(cHeatBlowOff, !heat);
        tvMisc->setColumnHidden(cProcessHeatBlowoff, !proc);
        tvMisc->setColumnHidden(cCoolingBlowoff, !cool);
        tvMisc->setColumnHidden(cUseInBoilerSubstKMarkt, !m.MarketModule);
        // Without the market module there is no main markets page, so the market choice is offered
        // here, provided there are markets.
        if (!m.MarketModule) tvMisc->setColumnHidden(cSelectionOfWholesaleMarket, m.Markets.empty());
    } else if (page == tsWholeSalemarkets) {
        tvMisc->setColumnHidden(cSelectionOfWholesaleMarket, m.Markets.empty());
        // A price column and its fx and Test buttons are shown or hidden together.
        for (int c : {cSpotBiddingPrice, cSpotFxBiddingPrice, cSpotTestBiddingPrice}) tvMisc->setColumnHidden(c, !m.BiddingColumnsShown());
    } else if (page == tsBalancingMarkets) {
        // A market choice appears only if the model knows a regulation market in that direction;
        // the price columns follow their own condition.
        tvMisc->setColumnHidden(cSelUpRegMarket, m.FirstUpRegMarket == 0);
        tvMisc->setColumnHidden(cSelDownRegMarket, m.FirstDownRegMarket == 0);
        for (int c : {cRegUpBiddingPrice, cRegUpFxBiddingPrice, cRegUpTestBiddingPrice}) tvMisc->setColumnHidden(c, !m.RegColumnsShown(mmtRegPowerUp));
        for (int c : {cRegDownBiddingPrice, cRegDownFxBiddingPrice, cRegDownTestBiddingPrice})
            tvMisc->setColumnHidden(c, !m.RegColumnsShown(mmtRegPowerDown));
    }
}

// Moves the shared grids to the active page. There is one copy of each, so what is typed on one
// page appears on the others without copying.
void TStrategy::PlaceGrids()
{
    QWidget* page = ActivePage();
    if (page == tsWholeSalemarkets) MoveInto(tvMisc, gbMainMarketsGrid);
    else if (page == tsBalancingMarkets) MoveInto(tvMisc, gbOtherMarketSpec);
    else MoveInto(tvMisc, cxTabSheetEUConfiguration);
    // The cooling page needs both tables at once, each in its own panel. Elsewhere the priority
    // table goes back to the strategy page.
    if (page == tsCoolAsTable) {
        MoveInto(tvPrio, paCoolPrio);
        MoveInto(tvMaxAllowed, paCoolMaxAllowed);
    } else {
        MoveInto(tvPrio, tsStrategyTable);
        // On the remaining pages this table is not shown and stays in the panel it was last moved
        // to.
        if (page == tsConsumptionStrategy) MoveInto(tvMaxAllowed, paInputProdStrategy);
    }
}

// Adapts the grids to the page just opened. PlaceGrids has to be first, because FilterTables
// recognizes the cooling table by the panel that holds it.
void TStrategy::mainPageControlChange()
{
    if (GetdataInProgress) return;
    PlaceGrids();
    FilterTables();
    FilterMisc();
    UpdateMiscColumns();
    const bool userDef = FModel.Mode == smUserDefined;
    QString currency = QStringLiteral("EUR");
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) currency = eco->GetCurrency();
    const QString heat = QStringLiteral(" [%1/MWh-heat]").arg(currency);
    // Sets the header of the name column. The column count is tested because a table may have no
    // columns to label.
    auto caption = [](QTableWidget* T, const QString& C) {
        if (T->columnCount() > 0) T->setHorizontalHeaderItem(0, new QTableWidgetItem(C));
    };
    if (userDef) {
        caption(tvPrio, QStringLiteral("Priority of productions"));
        caption(tvMaxAllowed, QStringLiteral("Max allowed priority number of heat producing units"));
    } else {
        caption(tvPrio, ActivePage() == tsCoolAsTable ? QStringLiteral(" [%1/MWh-Cooling]").arg(currency) : heat);
        // With the currency EUR this reads "Max allowed cost of consumed heat [EUR/MWh-heat]".
        caption(tvMaxAllowed, QStringLiteral("Max allowed cost of consumed heat") + heat);
    }
    // Comes last because it replaces the caption set above, in either mode.
    if (ActivePage() == tsConsumptionStrategy) caption(tvMaxAllowed, QStringLiteral("Consuming units"));
}

// Returns the strategy editor of the current alternative, creating it if needed. The result is
// null without a current alternative or when the form obtained is not a TStrategy, so callers must
// test it.
TStrategy* StrategyForm()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return nullptr;
    return dynamic_cast<TStrategy*>(GetOrCreateDataForm(*alt, QStringLiteral("TStrategy")));
}

// Ties the class name to its constructor. The name must match the one StrategyForm asks for.
void RegisterStrategyForm()
{
    RegisterDataFormClass(QStringLiteral("TStrategy"), [] { return new TStrategy(); });
}

}  // namespace kx
