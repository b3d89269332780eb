// The operation-strategy editor of an alternative (node 700): the unit set-up grid with
// its cell editors, the priority and maximum-allowed tables with their formula and test
// buttons, the strategy switch, bidding prices, the consumption strategy and the
// self-supply set-up. It shows the calculation method but does not choose it. What it
// edits lives in a TStrategyModel until the window stores; the net-production-cost
// chart pages are placeholders their own window fills.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "strategy/StrategyModel.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QSlider;
class QPushButton;

namespace kx {

// Columns of the unit set-up grid.
enum TMiscColumn : int {
    cName,
    cAccessStore,
    cTransmitToOthers,
    cPartialLoadAllowed,
    cHeatBlowOff,
    cProcessHeatBlowoff,
    cCoolingBlowoff,
    cSelectionOfWholesaleMarket,
    cOverRulingPriority,
    cInOperationAtStart,
    cMinNumOfIntervals,
    cSpotBiddingPrice,
    cSpotFxBiddingPrice,
    cSpotTestBiddingPrice,
    cSelUpRegMarket,
    cRegUpBiddingPrice,
    cRegUpFxBiddingPrice,
    cRegUpTestBiddingPrice,
    cSelDownRegMarket,
    cRegDownBiddingPrice,
    cRegDownFxBiddingPrice,
    cRegDownTestBiddingPrice,
    cUseInBoilerSubstKMarkt,
    cDataType,
    cVisible,
    cMiscColumnCount
};

class TStrategy : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TStrategy(QWidget* parent = nullptr);
    ~TStrategy() override;
    QString FormClassName() const override { return QStringLiteral("TStrategy"); }

    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;

    // Recomputes the units' priorities for month AMndx (also for the printed strategy
    // report) and shows them in the tables.
    void CalcPriorities(int32_t AMndx, bool FromReport, TEcoCalcType AEcoCalcType, bool ARemoveDublicated,
                        bool APrivateWire);
    // The strategy radio changed (also by code).
    void rgOperationStrategyClick();
    void UpdatePageTabs(bool Activate);
    void UpdateMiscColumns();
    void mainPageControlChange();
    // The test buttons: the message they show (also for the tests).
    QString TestBiddingPriceCell(int Row, int Column);
    QString TestPriorityCell(int Row, bool MaxAllowed);

    TStrategyModel& Model() { return FModel; }

    // --- net-production-cost charts ---------------------------------------------------
    // Draws chart AGraphNdx (0 heat, 1 cooling) of month AMonthNdx for wholesale market
    // AMarketNdx.
    void StrategyGraphGetData(int32_t AMarketNdx, int32_t AGraphNdx, int32_t AMonthNdx, bool FromReport,
                              bool ACoveringOwnDemand);
    void UpdateNetxProdCostsGraphs(int32_t AMarketNdx, int32_t AMndx, bool FromReport, TEcoCalcType AEcoCalcType);
    void tsStrategyGraphicsShow(bool FromForm = true);
    void tsNetCoolProdCostGraphicShow(bool FromForm = true);
    void cbxMonthSelectorClick(bool FromUser = true);
    void cboSelectedMarketClick();
    void buResetClick();
    void CreateSliders();
    void ArrangeSliders(int32_t Ndx);
    void SliderChange(int32_t Tag);
    // After the chart editor: notes the changed axis limits on the strategy item.
    void AxesEdited(double LeftMin, double LeftMax, double BottomMin, double BottomMax);
    // Draws chart AChartNdx as drawn last into the report below its current line,
    // AWidth x AHeight screen pixels high (the width spans the section); the market and
    // the covering choice are those of the last drawing.
    void StrategyGraphToReportPrinter(int32_t AChartNdx, int32_t AMarketNdx, class TReportCanvas& Reportprinter,
                                      bool ACoveringOwndemand, int32_t AWidth, int32_t AHeight);
    bool CoveringOwnDemand() const;
    // The units' net-production-cost lines (heat and cooling) of the month the charts show.
    void CalcLineCoefficientsOfShownMonth();
    bool SpotMarketAuto(int32_t AMarketNdx) const;
    QSlider* GetTrackbar(int32_t Ndx) const;
    // Keeps the shown sliders as wide as the page control allows.
    void mainPageControlResize();
    QLabel* GetTrackbarLabel(int32_t Ndx) const;
    int32_t TrackbarCount() const { return int32_t(FSliders.size()); }
    int32_t VisibletrackbarCount() const;
    // The hint over a chart at a view position; empty outside the plot or at a
    // negative price.
    QString ChartHintText(int32_t AChartNdx, const QPoint& ViewPos) const;

    class TKxChart* StrategyChart[2] = {nullptr, nullptr};
    class QComboBox* cbxMonthSelector = nullptr;
    QButtonGroup* rgExportedOrCoveringOwnDemand = nullptr;
    QPushButton* buReset = nullptr;
    QPushButton* btnXL = nullptr;
    QGroupBox* gbSliders = nullptr;
    int32_t lYearndx = 0, fTrackbar = -1, FOldMonthNdx = -1;
    // The price range of the last drawn month: the larger 95th percentile and the
    // largest sample of the spot and prognosis series.
    double FPeakHighDivValue = 0, FPeakHighElSpotValue = 0;

    // The chart hint and the double click on the two charts (only there).
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QButtonGroup* rgOperationStrategy = nullptr;
    QRadioButton* rbNPC = nullptr;
    QRadioButton* rbUserDefined = nullptr;
    QCheckBox* cbIslandOperation = nullptr;
    QGroupBox* rgIslandOperation = nullptr;
    QRadioButton* rbIslandPure = nullptr;
    QRadioButton* rbIslandExchange = nullptr;
    QGroupBox* gbSolver = nullptr;
    QRadioButton* rbAnalytic = nullptr;
    QRadioButton* rbMilpSolver = nullptr;
    QLabel* laCalcMethod = nullptr;
    QTabWidget* mainPageControl = nullptr;
    QWidget* cxTabSheetEUConfiguration = nullptr;
    QWidget* tsStrategyTable = nullptr;
    QWidget* tsStrategyGraphics = nullptr;
    QWidget* tsCoolAsTable = nullptr;
    QWidget* tsNetCoolProdCostGraphic = nullptr;
    QWidget* tsConsumptionStrategy = nullptr;
    QWidget* tsWholeSalemarkets = nullptr;
    QWidget* tsBalancingMarkets = nullptr;
    QWidget* tsElecDemandSetup = nullptr;
    QWidget* paCoolPrio = nullptr;
    QWidget* paCoolMaxAllowed = nullptr;
    QWidget* paInputProdStrategy = nullptr;
    QWidget* gbMainMarketsGrid = nullptr;
    QWidget* gbOtherMarketSpec = nullptr;
    QTableWidget* tvMisc = nullptr;
    QTableWidget* tvPrio = nullptr;
    QTableWidget* tvMaxAllowed = nullptr;
    QLabel* laElMarket = nullptr;
    // Under the net production cost: the units the table and the charts rank as if their
    // energy were free (their prices are payments on a market's import), as the
    // calculation log says.
    QLabel* laImportPricesNote = nullptr;
    void UpdateImportPricesNote();
    class QComboBox* cboSelectedMarket = nullptr;
    QSpinBox* edOptidaysAhead = nullptr;
    QButtonGroup* rgBiddingPrice = nullptr;
    QButtonGroup* rgBiddingPriceOther = nullptr;
    QButtonGroup* rgEEG = nullptr;
    QTableWidget* tvConsumptionEEG = nullptr;
    QTableWidget* tvProductionEEG = nullptr;

private:
    void FillMisc();
    void ReadMisc();
    void BuildTable(QTableWidget* T, bool MaxAllowed);
    void ReadTables();
    void FilterTables();
    void FilterMisc();
    void FillSelfSupply();
    void ReadSelfSupply();
    void UpdateSelfSupplySetup();
    void ReadControls();
    void PlaceGrids();
    void ShowText(const QString& Text);
    // The function list on a formula cell; the result goes back into the cell.
    void EditFormulaCell(QTableWidget* T, int Row, int Column, bool MaxAllowed);
    QString CellText(QTableWidget* T, int Row, int Column) const;
    QWidget* ActivePage() const;

    void BuildChartPages();
    void ChartDblClick();
    void btnXLClick();

    TStrategyModel FModel;
    QString FBottomTitle[2];
    std::vector<QSlider*> FSliders;
    std::vector<QLabel*> FSliderLabels;
    bool GetdataInProgress = false;
    bool FLoaded = false;
};

// The month and wholesale market of the last chart request (also read by the printed
// strategy report).
extern int32_t StrategyGraphMonthNdx;
extern int32_t StrategyGraphMarketNdx;

// The editor registered for "TStrategy", made, docked and shown on first use; nullptr
// when the current alternative has no data window.
TStrategy* StrategyForm();

// Where the editor's messages go; empty: the message box. The tests record them.
std::function<void(const QString&)>& StrategyMessageHook();

// Registers the editor's class and the report's way to it; called by RegisterStrategyUi.
void RegisterStrategyForm();

}  // namespace kx
