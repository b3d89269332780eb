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

    TStrategyModel FModel;
    bool GetdataInProgress = false;
    bool FLoaded = false;
};

// The editor registered for "TStrategy", made, docked and shown on first use; nullptr
// when the current alternative has no data window.
TStrategy* StrategyForm();

// Where the editor's messages go; empty: the message box. The tests record them.
std::function<void(const QString&)>& StrategyMessageHook();

// Registers the editor's class and the report's way to it; called by RegisterStrategyUi.
void RegisterStrategyForm();

}  // namespace kx
