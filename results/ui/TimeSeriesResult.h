// The report "Production, graphic" (report 100): for the current alternative and one
// site or all sites, a vertical stack of resizable chart panels, one per graph of the
// window's graph catalogue (external conditions, payments, production costs, markets,
// priorities, energy-carrier balances, simple and inlet/outlet stores). A header strip
// along the bottom shows and hides graphs; kinds with more graphs than fit are grouped
// under one section with a menu. The choice is written into the carriers and stores,
// so a saved project keeps it; each site choice keeps its own hidden graphs while the
// project file and the number of graphs stay the same.
//
// Every result window is in ResultWindowList(), which keeps the scroll positions and
// window lengths of the synchronised windows in step. A window can be opened again as
// a free window of its own, whole or one graph alone.
#pragma once

#include "results/ui/ResultSeries.h"
#include "results/ui/TimeSeries.h"
#include "document/KVBaseDataTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;

namespace kx {

class TFuels;
class TLongintAr;
class TKxChart;

enum TChartContentType : uint8_t {
    cbtExternalCond,
    cbtFuel,
    cbtFuelStore,
    cbtOther,
    cbtPayment,
    cbtInletOutLet,
    cbtProdCost
};

enum TGraphCalledBy : uint8_t { tgcKaloriMARKT, tgcKaloriMax };

// "No graph" in graph-id lists.
inline constexpr int32_t kNoGraphID = -2147483647;
inline constexpr int32_t kNoSection = 2147483647;

// One catalogue entry: a graph of the window.
struct TGraphArSpec {
    QString Name;          // the left axis' caption
    int32_t HeaderSection = -1;  // the section that stands for the graph or its group
    TChartContentType ChartContent = cbtOther;
    uint16_t HeaderSubSectionNdx = 0;
    int32_t GraphTypeNdx = 0;
    QString NameForSelector;
    int32_t GID = 0;
};

// The header strip along the bottom: clickable sections with a caption, a data index
// and an image (0 graph shown, 1 graph hidden, 2 group with a menu).
class TResultHeaderControl : public QWidget {
    Q_OBJECT
public:
    explicit TResultHeaderControl(QWidget* Parent = nullptr);
    struct TSection {
        QString Text;
        int32_t ImageIndex = -1;
        int32_t DataIndex = -1;
        int32_t Width = 0;
        QToolButton* Button = nullptr;
    };
    int32_t Count() const { return int32_t(FSections.size()); }
    const TSection& Section(int32_t Ndx) const { return FSections.at(size_t(Ndx)); }
    int32_t Add(const QString& Caption);
    void SetImageIndex(int32_t Ndx, int32_t Image);
    void SetDataIndex(int32_t Ndx, int32_t Data) { FSections.at(size_t(Ndx)).DataIndex = Data; }
    void SetWidth(int32_t Ndx, int32_t Width);
    // The width of a caption's text in the strip's font.
    int32_t TextWidth(const QString& Text) const;
    void Clear();
    // Clicks section Ndx as the mouse does.
    void Click(int32_t Ndx) { emit SectionClick(Ndx); }

signals:
    void SectionClick(int32_t Ndx);

private:
    std::vector<TSection> FSections;
};

class TTimeSeriesResultForm : public TTimeSeriesForm {
    Q_OBJECT
public:
    explicit TTimeSeriesResultForm(QWidget* Parent = nullptr);
    ~TTimeSeriesResultForm() override;

    QString ClassName() const override { return QStringLiteral("TTimeSeriesResultForm"); }

    // --- report window ----------------------------------------------------------------------
    void GetData(bool FromNode, bool DoPrintNow) override;
    void FreeData() override;
    bool NeedCalculationUncond() override;

    // --- the catalogue ------------------------------------------------------------------------
    QString OldFileName;
    std::vector<TGraphArSpec> GAr;
    TDateTime vStart = 0, vEnd = 0;
    bool FUpdatingSiteNdx = false;
    int32_t fuelprodConsGraphFirstIndex = 0, SimpleStorageFirstIndex = 0, InletOutLetStorageFirstIndex = 0;
    int32_t GraphCountToDecideDropdown = 0;
    int32_t FuelGroupSectionNdx = kNoSection, PaymentGroupSectionNdx = kNoSection,
            FuelStorageGroupSectionNdx = kNoSection, InletOutletStorageGroupSectionNdx = kNoSection,
            ProdCostGroupSectionNdx = kNoSection;
    bool FInScroll = false;
    QStringList ActualGraphList, ActualVisibleGraphList;
    std::vector<std::vector<bool>> GraphIsVisible;  // [site choice][graph]
    std::vector<int32_t> OldChartCount;             // [site choice]
    int32_t GraphIndexUnderMouse = -1;
    bool InOwnWindow = false;
    // One panel (and group box) per graph, in the vertical container.
    QSplitter* chartVertContainerDockSite = nullptr;
    std::vector<QWidget*> Dockpanels;
    std::vector<QGroupBox*> GroupBoxes;
    // Each chart's series, as drawn.
    std::vector<TResultSeriesList> ChartSeries;
    // Warnings of the last catalogue (graphs left out); also in the event log.
    QStringList CatalogueWarnings;

    int32_t MaxHeaderSections() const;
    int32_t AddHeaderSection(const QString& ACaption);
    bool FuelInUse(int32_t AFuelNdx) const;
    bool FuelProducedByAnyUnit(int32_t AFuelNdx) const;
    int32_t DemandCountOfFuel(uint32_t AFuelId) const;
    static bool IsMarketModuleSelected();

    // --- charts -------------------------------------------------------------------------------
    TKxChart* CreateChartPanels(bool AWhiteBackground);
    void BuildGraph(int32_t AGraphTypeNdx, int32_t AChartNdx);
    void FinishSeriesSetup();
    // The lines of one data group: the hidden total shown and the single lines hidden
    // (AGrouped), or the other way round.
    void GroupLines(TDataGroupType AGroup, bool AGrouped);
    // The value axis after a build: fixed; with FitRange from the series' lowest and
    // highest value (a top 5 % above the highest); an axis up to 1 or less counts in
    // steps of 0.001.
    static void FitValueAxis(TKxChart& Chart, double Min, double Max, bool FitRange);
    // Draws chart Ndx's series again (after one is switched on or off).
    void RedrawChart(int32_t Ndx);
    void GetSiteRange(int32_t& AFirst, int32_t& ALast) const;
    // Parents a series to the chart being built: title, colour, legend flag, stairs.
    void AddSeriesToChart(TResultSeries& ASeries, const QString& ATitle, const QColor& AColor, bool AShowInLegend);
    // AColor unless it is white; for white the first palette colour no series of the
    // chart being built uses yet (white when all are in use).
    QColor PickFreeSeriesColor(const QColor& AColor) const;
    // The unit is at the shown site (any unit when all sites are shown).
    bool UnitAtShownSite(int32_t AUnitNdx) const;
    bool UnitProducesCarrier(int32_t AUnitNdx, const TFuels& ACarrier) const;
    bool UnitConsumesCarrier(int32_t AUnitNdx, const TFuels& ACarrier) const;
    void AddCarrierBalanceSeries(const TFuels& ACarrier);
    // The user's overlays on the graph being built: every time series and payment
    // whose graph list names the graph.
    void AddExternalConditionOverlays();
    void AddPaymentOverlays();
    // The graphs of single items: one time series (with the item's own left-axis
    // settings), one payment, the production costs of one carrier, one carrier's balance.
    void AddExternalConditionSeries(int32_t AWeatherNdx);
    void AddPaymentSeries(int32_t APaymentNdx);
    void AddProductionCostSeries(int32_t AFuelNdx);
    // The priority graph: each unit's priority (net production cost) at every step.
    void AddPrioritySeries();
    void AddResourceSeries(int32_t AFuelNdx);
    // The left axis of a time-series graph as its item sets it.
    static void ApplyWeatherAxis(TKxChart& Chart, const class TExtCondWeather& W);
    // The spot market's price, its prognosis and, in the main program, the regulating
    // prices and the spot bidding prices of the units selling there.
    void AddSpotMarketSeries(int32_t AMarketNdx);
    // Capacity and content of the simple stores of one carrier at the shown site(s).
    void AddSimpleStorageSeries(int32_t AFuelNdx);
    static bool IsOutOfPriceRange(double AValue);
    // Flows into and out of one inlet/outlet store, and its capacity and content.
    void AddInletOutletPowerSeries(int32_t AStoreNdx);
    void AddInletOutletStorageSeries(int32_t AStoreNdx);

    // --- option check boxes -------------------------------------------------------------------
    // Every series of every chart whose Tag lies in [ALow, AHigh] is active exactly when
    // AActive.
    void SetTagBandActive(int64_t ALow, int64_t AHigh, bool AActive);
    void cbCheckBoxesInlegendClick();
    void cbImbalancesPropertiesEditValueChanged();
    void cbExportImportPropertiesEditValueChanged();
    void cbChargeDischargePropertiesEditValueChanged();
    // The handlers in the order the built charts need them.
    void RunOptionHandlers();

    // --- site, navigation, own windows -------------------------------------------------------
    int32_t GetSiteID() const;
    int32_t GetSiteNdx() const;
    TGraphCalledBy GraphCalledBy() const;
    void SiteNdxComboClick();
    void ResultDaysInWindowChange();
    void ResultScrollBar1Scroll(int32_t Pos);
    void SetStartAndDays(TDateTime aStartTime, int32_t aDays);
    TTimeSeriesResultForm* OpenInOwnWindow(int32_t AChartNdx);
    void bbuCloseClickResult();

    // --- header sections and menus -----------------------------------------------------------
    void HeaderControl1SectionClick(int32_t Ndx);
    // The graph-selection dialog of a time series (weather index) or a payment (index in
    // the economy's payment list): on which graphs the item is drawn.
    void WeatherGraphButtonClick(QAction* Button);
    void PaymentGraphButtonClick(QAction* Button);
    // The common end of both: the menu button's state, the item's own graph, the rebuild.
    void FinishGraphChoice(QAction* Button, const TLongintAr& List, bool Referenced, int32_t Graph, bool Shown,
                           bool Changed);
    void FuelGraphButtonClick(QAction* Button);
    void SimpleStoreGraphButtonClick(QAction* Button);
    void InletOutletStoreGraphButtonClick(QAction* Button);
    void ProdCostGraphButtonClick(QAction* Button);
    int32_t UpdateActualVisibleGraphList(int32_t AMySelf);
    int32_t GraphTypeNdxToGID(int32_t AGraphTypeNdx) const;
    int32_t VisibleGraphCount(int32_t ASiteItem) const;
    // Shows or hides graph g for the selected site choice (its flag and its panel).
    void SetGraphVisible(int32_t G, bool Visible);
    bool GraphShown(int32_t G) const;
    // Every panel shares the container's height equally among the visible ones.
    void LayoutPanels();

    // Controls of the window.
    TResultHeaderControl* HeaderControl1 = nullptr;
    QMenu *extCondPopupMenu = nullptr, *paymentPopupMenu = nullptr, *fuelprodConPopupMenu = nullptr,
          *fuelStoragePopupMenu = nullptr, *InletOutletStoragePopupMenu = nullptr, *prodCostPopupMenu = nullptr;
    QWidget* paOperationIncome = nullptr;
    QLabel* laOperationIncome = nullptr;
    QCheckBox *cbImbalances = nullptr, *cbExportImport = nullptr, *cbChargeDischarge = nullptr,
              *cbCheckBoxesInlegend = nullptr, *cbGroupDemand = nullptr, *cbGroupLosses = nullptr,
              *cbGroupConsumptions = nullptr, *cbGroupTrans = nullptr, *cbSelectVisible = nullptr;
    QAction* menuShowInOwnWindow = nullptr;
    QAction* MenuResetAxis1 = nullptr;
    // The context menu opened on chart AChartNdx: remembers it and shows "Reset Axis"
    // on a time-series graph exactly when its left axis is not automatic.
    void PopupMenu1Popup(int32_t AChartNdx);
    void MenuResetAxis1Click();
    // "Check default": every series of the active chart back to the visibility it had
    // when the window was built.
    QAction* menuDefaulttodo = nullptr;
    void menuDefaulttodoClick();
    // "Edit graphics" edits the chart under the mouse.
    void Editgraphics1Click() override;
    // The hint over a chart: the time under the cursor and each shown series' value there.
    void DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow) override;

    void FormResize() override;

    // --- copy, exports, CSV dump, printing ----------------------------------------------------
    // "Copy as image" with its drop-down: the whole window, or one graph, visible or hidden.
    QToolButton* bbtnCopyWindowToClipoard = nullptr;
    QMenu* popupBarExport = nullptr;
    QAction* bbtBitmapExportAll = nullptr;
    void bbtnCopyWindowToClipoardClick();
    // "Export energy conversion" and "Export economy": the exports of the main window.
    void bbuExport1Click();
    void bbuExport2Click();
    // Chart ATag (a catalogue index) to the clipboard as a vector picture with an image
    // beside it; a tag outside the charts does nothing.
    void CopyGraphToClipboardClick(int32_t ATag);
    void RebuildCopyMenu();
    // Hourly energy of the days shown, to the CSV file of the export settings (operation
    // module with the project's CSV dump only).
    void CsvDumpClick();
    void PrintReport() override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    // The key figures shown beside the operation income ("    name: \tvalue unit" each).
    QString KeyFiguresText() const;
    // The printed report's title.
    QString PrintTitle() const;
    // Chart Ndx as SVG, as it is drawn now.
    QByteArray ChartSvg(int32_t Ndx) const;

    // --- live series ------------------------------------------------------------------------
    // Disabled until the trading module's scrolling, site or menu choice enables it; the
    // tag 1 asks for a drawing without provider updates.
    class QTimer* UpdateTimer = nullptr;
    int32_t UpdateTimerTag = 0;
    void UpdateTimerTimer();
    void EnableUpdateTimerForTrading();
    // Every series of every chart that draws itself for a period.
    std::vector<class IUpdatableSeries*> UpdatableSeries() const;

protected:
    // A time-series graph's edited left axis goes into its item, so the next build shows it.
    void ChartEdited(TKxChart* Chart) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void AddExternalConditionGraphs();
    void AddPaymentGraphs();
    void AddProductionCostGraphs();
    void AddSpotMarketGraphs();
    void AddBalancingMarketGraph();
    void AddPriorityGraph();
    void AddResourceGraphs();
    void AddSimpleStorageGraphs();
    void AddInletOutletStorageGraphs();
    void LeaveOut(const QString& What, int32_t Count, int32_t Limit);
    void AddEntry(TGraphArSpec Entry);
    void SetHeaderVisibility();
    void SetScrollRange();
    void ShowHosted();
    // The builder context of one balance graph.
    void AddProductionSeries(const TFuels& ACarrier);
    void AddConsumptionSeries(const TFuels& ACarrier);
    void AddConsumptionGroupSeries();
    void AddRejectionElectricitySeries(const TFuels& ACarrier);
    void AddRejectionSeries(const TFuels& ACarrier);
    void AddTransmissionLossSeries(const TFuels& ACarrier);
    void AddDemandSeries(const TFuels& ACarrier);
    void AddStorageSeries(const TFuels& ACarrier);
    void SetUpStorageSeries(TResultSeries& S, const class TTimeValue& T, QString Title, const QColor& Colour,
                            const TFuels& ACarrier, const class TStStorageBaseData* ADrawn);
    void SetUpStorageLine(TResultSeries& S, const class TTimeValue& T, const QString& Title, const QColor& Colour,
                          bool ASiteTag, const TFuels& ACarrier, const class TStStorageBaseData* ADrawn);
    void SetUpStorageArea(TResultSeries& S, const class TTimeValue& T, const QString& Title, const QColor& Colour,
                          bool ASiteTag, const TFuels& ACarrier, const class TStStorageBaseData* ADrawn);
    void AddImportExportSeries(const TFuels& ACarrier);
    void AddTransmissionSeries(const TFuels& ACarrier);
    void AddImbalanceSeries(const TFuels& ACarrier);
    // Missing consumption and production of one inlet/outlet store's energy, per site.
    void AddStoreImbalanceSeries(uint32_t AStoreUid);
    int32_t CalcStepMinutes() const;
    void AddMarketPriceLine(int32_t AWeatherNdx, bool AZeroIsGap);
    bool InletOutletStore(int32_t AStoreNdx, class IStStorageInletOutletData*& AStore, class TStStorageBaseData*& AData,
                          const TFuels*& ACarrier) const;
    TResultSeries& NewSeries(const QString& ClassName, TResultSeriesKind Kind, bool LineSpec);
    void DrawInto(const class TTimeValue& S, TResultSeries& X, bool ZeroIsGap = true) const;

    int32_t FBuildChart = -1;  // the chart being built
    std::vector<std::unique_ptr<class TTimeValue>> FConsumptionList;
    QAction* FHeaderSeparator = nullptr;
};

// What the window reaches of the main window; the program's start-up fills it, and
// without a main window (headless, tests) the calls do nothing.
struct TResultChartHooks {
    // The main window's export command of a report (the export set-up first): 300 the
    // energy conversion, 10000 the economy.
    std::function<void(int32_t ReportID)> ExportReport;
};
TResultChartHooks& ResultChartHooks();

// A key figure's value as the operation-income line shows it: a tab, then a percentage
// with one decimal and " %", or a number (whole above 100, else one decimal), a blank
// and the unit; "NA" for a ratio that cannot be calculated.
QString KeyFigureValueText(TShowtype ShownAs, double Value, const QString& Unit);

// The process-wide list of open result windows.
class TTimeSeriesResultFormList {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TTimeSeriesResultForm* GetResultForm(int32_t lndx) const { return FItems.at(size_t(lndx)); }
    bool Contains(const TTimeSeriesResultForm* Form) const;
    void Add(TTimeSeriesResultForm* Form);
    void Remove(TTimeSeriesResultForm* Form);
    // A project was made, loaded or closed: the free windows go.
    void HandleNewProject();
    void UpdateScroll(int32_t newValue);
    void UpdateDaysInWindow(double newValue);

private:
    std::vector<TTimeSeriesResultForm*> FItems;
    bool FUpdatingDaysInWindow = false;
};
TTimeSeriesResultFormList& ResultWindowList();

// Puts the window into the report windows' factory (start-up), and takes it out.
void RegisterTimeSeriesResultForm();
void UnregisterTimeSeriesResultForm();

}  // namespace kx
