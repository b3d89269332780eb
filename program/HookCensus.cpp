/*
 * Takes stock of which hooks, factories and registers of the program are filled at the moment of
 * the call. TakeHookCensus hands one THookCensus through the CensusOf functions, which append to
 * it: tables of hooks go through KX_CENSUS_TABLE, hooks that stand alone through AddSlot, and the
 * registers are walked entry by entry. Empty and Text then turn the collected lists into names and
 * a readable report. AwaitedEntries holds the slots that are meant to be empty, each with who
 * would fill it. The slot names are plain text and are the link between the census and that list.
 */
#include "program/HookCensus.h"

#include "app/CalcBridgeRegistry.h"
#include "app/QuantTestData.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/UpdateFrm.h"
#include "app/ui/LayoutPanel.h"
#include "calcrun/ui/EngDebugForm.h"
#include "document/Calculation.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectMetaInformation.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "engine/EngSortedList.h"
#include "foundation/ui/QELBaseFrm.h"
#include "interchange/DataJson.h"
#include "interchange/XmlCommandFileJob.h"
#include "interchange/XmlCommandOutputs.h"
#include "results/InvestigatorSelector.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsForm.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "strategy/ui/Strategy.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "units/StStorageBaseData.h"
#include "units/ui/IAMGraphicFrm.h"
#include "bridge/EngDataCalcContext.h"
#include "diagram/GraphicalController.h"
#include "document/FormDataRegister.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/RootDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "economy/EconomyServices.h"
#include "foundation/ProgressBar.h"
#include "interchange/ConversionSteps.h"
#include "foundation/QELFileLock.h"
#include "online/ui/OnlineTimeSeriesForm.h"
#include "foundation/QELHourGlass.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "overviews/ui/KVDataGroupForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "platform/stream/Persistent.h"
#include "reports/economy/GraphicalReportForm.h"
#include "results/ui/TimeSeriesResult.h"
#include "results/ui/UpdatableSeries.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/engine/ReportSystem.h"
#include "sites/MarketServices.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ui/OverviewBaseFormDlg.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/TradeRuns.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/providers/DataProviderCalc.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "units/EnergyPlant.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/SolarIAMChart.h"
#include "units/UnitsServices.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

// One call of Macro(Arg, x) for each further argument x. Four levels of four rescans
// take lists of up to 256 names.
#define KX_CENSUS_PARENS ()
// Each level passes its argument through the next one four times, and each pass lets the
// preprocessor scan the text again. Every further name of a list needs one more scan. A list
// longer than the scans reach would leave KX_CENSUS_FOR_EACH_AGAIN standing in the code, which
// does not compile.
#define KX_CENSUS_EXPAND(...) KX_CENSUS_EXPAND3(KX_CENSUS_EXPAND3(KX_CENSUS_EXPAND3(KX_CENSUS_EXPAND3(__VA_ARGS__))))
#define KX_CENSUS_EXPAND3(...) KX_CENSUS_EXPAND2(KX_CENSUS_EXPAND2(KX_CENSUS_EXPAND2(KX_CENSUS_EXPAND2(__VA_ARGS__))))
#define KX_CENSUS_EXPAND2(...) KX_CENSUS_EXPAND1(KX_CENSUS_EXPAND1(KX_CENSUS_EXPAND1(KX_CENSUS_EXPAND1(__VA_ARGS__))))
#define KX_CENSUS_EXPAND1(...) __VA_ARGS__
// __VA_OPT__ makes an empty list expand to nothing, so the helper, which needs a First, is not
// called without one.
#define KX_CENSUS_FOR_EACH(Macro, Arg, ...) \
    __VA_OPT__(KX_CENSUS_EXPAND(KX_CENSUS_FOR_EACH_HELPER(Macro, Arg, __VA_ARGS__)))
// Handles First and leaves the rest for the next scan. A macro is not expanded again inside its
// own expansion, so the helper cannot name itself: KX_CENSUS_FOR_EACH_AGAIN stands apart from its
// parentheses, which appear only when KX_CENSUS_PARENS is replaced. For the list A, B the first
// scan gives Macro(Arg, A) and a pending call, the next one gives Macro(Arg, B), and the empty
// rest ends the chain.
#define KX_CENSUS_FOR_EACH_HELPER(Macro, Arg, First, ...) \
    Macro(Arg, First) __VA_OPT__(KX_CENSUS_FOR_EACH_AGAIN KX_CENSUS_PARENS(Macro, Arg, __VA_ARGS__))
// Gives back the helper's name without calling it; the argument list that follows in the text
// makes it a call on the next scan.
#define KX_CENSUS_FOR_EACH_AGAIN() KX_CENSUS_FOR_EACH_HELPER

// The same token serves as the text of the name and as the member access, so a name that the table
// does not have fails to compile. The type of the member picks the Member overload.
#define KX_CENSUS_MEMBER(Table, Name) Table.Member(#Name, Table.Of().Name);
// The census of one hook table: Title, the table object, then every member in
// declaration order.
#define KX_CENSUS_TABLE(Census, Title, Object, ...)                    \
    {                                                                  \
        TTableCensus table_(Census, Title, Object);                    \
        KX_CENSUS_FOR_EACH(KX_CENSUS_MEMBER, table_, __VA_ARGS__)     \
        table_.End();                                                  \
    }

namespace kx {

namespace {

// Adds a table's members to the census and checks that they make up the whole table:
// the members' sizes, each at its alignment in declaration order, give the table's size.
template <class T>
class TTableCensus {
public:
    // Only references to the census and the table are kept. The Object given to KX_CENSUS_TABLE
    // must therefore outlive the block: a table returned by value would be gone after this
    // declaration, before the first Member call.
    TTableCensus(THookCensus& Census, const char* Title, const T& Table)
        : FCensus(Census), FTitle(QString::fromLatin1(Title)), FTable(Table)
    {
    }
    const T& Of() const { return FTable; }

    template <class F>
    void Member(const char* Name, const std::function<F>& Slot)
    {
        // The conversion to bool tells whether the std::function has a target; the hook itself is
        // not called, so taking the census does not set off what it does.
        Add(Name, bool(Slot));
        Cover(sizeof Slot, alignof(std::function<F>));
    }
    // A list that the program fills at start-up is a slot like the others.
    void Member(const char* Name, const QStringList& List)
    {
        // An empty list cannot be told from one that was never filled, so both count as an empty
        // slot.
        Add(Name, !List.isEmpty());
        Cover(sizeof List, alignof(QStringList));
    }
    // A plain setting of the table, no slot.
    void Member(const char*, const QChar& Value) { Cover(sizeof Value, alignof(QChar)); }

    // Must come after the last member. Rounding up to the table's own alignment adds the padding
    // at its end, after which the sum has to equal sizeof(T). If a table has three slots of 32
    // bytes and only two are named, the sum is 64 against 96 and the title goes to UnnamedSlots.
    // This is how a member added to a table, but not to its list here, comes to notice.
    void End()
    {
        if (AlignUp(FCovered, alignof(T)) != sizeof(T)) FCensus.UnnamedSlots << FTitle;
    }

private:
    // Rounds Offset up to the next multiple of Align: with Align 8, an offset of 2 gives 8, while
    // 16 stays 16.
    static size_t AlignUp(size_t Offset, size_t Align) { return (Offset + Align - 1) / Align * Align; }
    // Joins title and member with a dot, as in BaseFormHooks.OpenFileName, the form in which
    // AwaitedEntries writes the slots of a table. The title also keeps apart members of the same
    // name in different tables.
    void Add(const char* Name, bool Filled)
    {
        FCensus.Slots.emplace_back(FTitle + QLatin1Char('.') + QLatin1String(Name), Filled);
    }
    // Repeats the layout that the compiler gives the members: padding up to the alignment, then
    // the size. A 2-byte setting followed by a slot aligned to 8 ends at 2, and the slot starts at
    // 8. The padding depends on the order, so the names must be listed as the table declares them.
    void Cover(size_t Size, size_t Align) { FCovered = AlignUp(FCovered, Align) + Size; }

    THookCensus& FCensus;
    QString FTitle;
    const T& FTable;
    // The offset just past the last member covered. It starts at 0, so a table is expected to
    // begin with its first listed member, with no base class data or virtual table pointer ahead
    // of it.
    size_t FCovered = 0;
};

// For a hook outside the tables. The caller writes the name out in full and works out Filled, and
// no size check stands behind it: a new hook of this kind is in the census only once a line is
// added for it.
void AddSlot(THookCensus& Census, const char* Name, bool Filled)
{
    Census.Slots.emplace_back(QLatin1String(Name), Filled);
}

// Gives the readable name of the object's class. For a polymorphic class, typeid on a reference
// looks at the object itself, so the name is that of the derived class and not of TRootBaseData.
QString ClassNameOf(const TRootBaseData& Object)
{
    const char* raw = typeid(Object).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so std::free has to release it and not delete.
    // On failure it returns null, for which unique_ptr calls no deleter, and the raw name is used
    // in its place.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    QString text = QString::fromLatin1(status == 0 && name ? name.get() : raw);
    // Cuts only a leading kx::, which is 4 characters; the same prefix further inside a name, such
    // as in a template argument, stays.
    if (text.startsWith(QLatin1String("kx::"))) text.remove(0, 4);
    return text;
}

void CensusOfDocument(THookCensus& C)
{
    // A member added to one of these tables has to be added to its list too, at the place where
    // the table declares it. Otherwise the sizes no longer add up and End reports the table's
    // title.
    KX_CENSUS_TABLE(C, "KVMainHooks", KVMainHooks(), GetSelectedModule, GetSelectedSubModules, GetAutoCalc,
                    SetAutoCalc, GetPVersionDifferSversion, SetPVersionDifferSversion, MarketModuleSelected,
                    HasProjectID, GetCalcDone, SetCalcDone, DoCalcOneYear, CalcDoneOneYear,
                    GetOptimizationPeriodLength, SetOptimizationPeriodLength, UpdateInternalData, UpdatePowercurves,
                    SetupStatusEvaluators, FreeStatusEvaluators, SetupCheckEvaluators, FreeCheckEvaluators,
                    PrepareCalculation, SaveCalcPeriod, RestoreCalcPeriod, YearsInCalculation, ClearOptiChangeFlags,
                    OptiNeedsFullUpdate, VersionConversionInprogress, VersionConversionInprogressDoNotRunCalcstatus,
                    PaymentKind, Backup, SetMainCaption, Refreshdata, ShowErrorList, ShowExportSetup,
                    UpdateErrButton, SetErrButtonVisible, MainFormVisible, RedrawMainForm, ShowMessage,
                    ShowErrorDialog, SetBusyCursor, ForceCalculation, ConfirmCalculationForResults, ProjectClosing, TradingIsMainApplication,
                    SaveProjectAs, TradingProjectSaved, KmarktCalculationCancelled, StopEditForms, AddReportPage,
                    UpdateGraphical,
                    UpdateTree, SolverName, TestNameOK, EditNodeInForm, CreateAndAddGraphicalComponents,
                    DeleteGraphicalComponents, DropLinesOfDeleted, ReleaseNodeViews, ValidateGraphicalComponents,
                    ValidateNodeGraphicalComponents, UpdateOverview, ShowGraphical, AddTreeEntry, SelectTreeEntry,
                    RunDataDialog, RefreshDataForm, UpdateWarningListVisibility, SetStatusBarPanel, AlternativeDestroyed)
    KX_CENSUS_TABLE(C, "DataTreeObservers", DataTreeObservers(), RefreshCaption, Terminate, SetNodeText, StartEdit,
                    DataNameChange)
    KX_CENSUS_TABLE(C, "MilpWarningProbes", MilpWarningProbes(), IslandOperationActive, AnyHighLowPriority,
                    RegionBoilerWarningForHeat, StrategyUserDefined, PaymentsUseNonLinear)
    KX_CENSUS_TABLE(C, "NeighbourServices", NeighbourServices(), CalcStartTime, CalcEndTime, CollateTS,
                    UpdateCalcTimeSeriesPrecedentOnWeatherData, SetPrognosisID, CollateDemand, FuelIdOf, SetFuelId,
                    FuelKnown, FuelNames, FuelNamesMarketLegal, DataNameToUid, OnAfterStorageAdd,
                    OnAfterStorageDelete, OnAfterUnitDelete, FixedTariffPeriodNames, MarketPeriodNames,
                    SetMarketPeriodName, SetMarketTypeFuelMarket, UpdateInflationIndexItems, ActiveSiteUID,
                    SetSiteIdToUseOnNextAdd, GraphicalBeforeSave, GraphicalAfterSave, RedrawGraphicalComponents,
                    ClearMainDiagramFocuses, ConvertProjectVersion)
    KX_CENSUS_TABLE(C, "ReportServices", ReportServices(), ExecutePrintedReport, AnySpotMarketAuto,
                    UpdatePowerUnitsInAllPowercurves, ResetTextColumnCount, XMLReportOutputDelimiter)
    AddSlot(C, "OnSetDiagramFuelBus", bool(OnSetDiagramFuelBus));
    // This one is reached as a pointer, so filled means that it is not null.
    AddSlot(C, "MainWindowIntf", GetMainWindowIntf() != nullptr);
    AddSlot(C, "BackupTickCount", bool(BackupTickCount));
    AddSlot(C, "IsCapacityOptimiserCalculating", bool(IsCapacityOptimiserCalculating));
    AddSlot(C, "OnShowUnknownDataFieldsList", bool(OnShowUnknownDataFieldsList));
    AddSlot(C, "OnProjectIDPreSetData", bool(OnProjectIDPreSetData));
    AddSlot(C, "OnProjectIDPostSetData", bool(OnProjectIDPostSetData));
    AddSlot(C, "OnSetFullTimeseriesUpdate", bool(OnSetFullTimeseriesUpdate));
    AddSlot(C, "OnGenerateProjMetaTexts", bool(OnGenerateProjMetaTexts));
    AddSlot(C, "OnApplySkin", bool(OnApplySkin));
}

void CensusOfFoundation(THookCensus& C)
{
    KX_CENSUS_TABLE(C, "ScreenCursorHooks", ScreenCursorHooks(), Get, Set)
    AddSlot(C, "Dialogs.OnGetAutoReply", bool(OnGetAutoReply));
    // The Dialogs part is only text that groups these names in the report; the hooks themselves
    // are reached without it.
    AddSlot(C, "Dialogs.OnShowMsgDlgForm", bool(OnShowMsgDlgForm));
    AddSlot(C, "Dialogs.OnShowConfirmationForm", bool(OnShowConfirmationForm));
    AddSlot(C, "Dialogs.OnShowMessageForm", bool(OnShowMessageForm));
    AddSlot(C, "Dialogs.OnShowFileDialog", bool(OnShowFileDialog));
    AddSlot(C, "Dialogs.OnInputQuery", bool(OnInputQuery));
    AddSlot(C, "Dialogs.OnColorDialog", bool(OnColorDialog));
    AddSlot(C, "Dialogs.OnGetAppTopHwnd", bool(OnGetAppTopHwnd));
    AddSlot(C, "Dialogs.OnSelectFromList", bool(OnSelectFromList));
    // Here a function answers whether the hook is installed, and its answer is taken as it is.
    AddSlot(C, "ProgressBar.ProgramWindowInFront", ProgramWindowInFrontHookInstalled());
    AddSlot(C, "AXReadString", AXReadStringHookInstalled());
    AddSlot(C, "ClipboardText", ClipboardTextHookInstalled());
    AddSlot(C, "StatusWindowFactory", StatusWindowFactoryInstalled());
    AddSlot(C, "ProgressBarToast", ProgressBarToastHookInstalled());
    AddSlot(C, "MdiAreaProvider", MdiAreaProviderInstalled());
    // The inner parentheses call an accessor and the conversion tests what it returns; the hook
    // behind it is not run. The other entries written as bool(Name()) work the same way.
    AddSlot(C, "UpdateOpenUrl", bool(UpdateOpenUrl()));
}

// Some member names recur from table to table: CalcStartTime is listed for ExtCondServices and for
// EconomyServices, and in the document census for NeighbourServices. Each is a slot of its own, so
// one can be filled while another is empty.
void CensusOfCalculation(THookCensus& C)
{
    KX_CENSUS_TABLE(C, "ConversionHooks", ConversionHooks(), TradingHistoryMaps)
    KX_CENSUS_TABLE(C, "ExtCondServices", ExtCondServices(), OperationModuleSelected, InvestOrBudgetModuleSelected,
                    IndexCount, GetIndexData, IndexValue, CalcStartTime, CreateUniqueSymbol, ForEachWholesaleMarket,
                    EconomyPriceFormula, EconomyFirstIndexDate, EconomyLastIndexDate, FirstDemandDate,
                    ProviderDelivery, SetLastProviderUpdate, DiagramPalette, CalculationWarning, TimingLog,
                    OptiDaysAhead, CollateDemands, TradedUnits, HeatBidCurve, PrepareNPCFormulas,
                    AnyPaymentsinStrategyWithTimeseriesSymbol, AnyPowerCurveWithTimeseriesSymbol, ProductionUnits)
    KX_CENSUS_TABLE(C, "DataProviderServices", DataProviderServices(), InaccessibleDataProvider, EngineeringModeLines,
                    ShowBlockBidDialog)
    KX_CENSUS_TABLE(C, "KaloriMarktSetupServices", KaloriMarktSetupServices(), EnableAutoCalcTimer,
                    EnableUpdateProvidersTimer, FollowShownSetup)
    KX_CENSUS_TABLE(C, "TradeRunHooks", TradeRunHooks(), RegSetupDialog)
    KX_CENSUS_TABLE(C, "SitesServices", SitesServices(), CreateVariableListExternCond, GenerateFunctionTSNew,
                    TimeSeriesFullUpdate, MoveTransmissionsWithEnergyType, UpdateSiteForMarketsWithFuel,
                    IsWholesaleMarket, MarketEnergyType, CalcLogWarning, SiteDiagramPng, AnyPowerTimeseriesPresent,
                    AnyInputOutPowerTimeseriesPresent, AnyInletOutStoreTimeSeriesPresent, FuelProducedByEnergyUnit,
                    ForEachPowerCurveElementOfFuel, MarketUidToIndex, MarketPriorityGroupCount,
                    MarketPriorityGroupNdx, MarketChangeTimes, FirstWholesaleMarketUID)
    KX_CENSUS_TABLE(C, "MarketServices", MarketServices(), ElectricityDemandOnMarket, DemandCountOfCarrier,
                    UnitsOnElectricityMarket, ForEachProductionUnitMarkets, RenameSymbolInUnitPriorityFunctions)
    KX_CENSUS_TABLE(C, "UnitsServices", UnitsServices(), UpdatePowerUnitsInAllPowercurves,
                    SetUpFunctionsToPowerCurve, SetUpFunctionsToSolarLosses,
                    WholesaleMarketCount, FirstWholesaleMarketID, WholesaleMarketKnown, PriorityGroupCount,
                    WholesaleMarket, CO2FactorCheckedFromFuel, StrategyUserDefined, DemandCount, DemandSymbol,
                    DemandItem, SetupDemandFormulas, NPCCount, CalcNPCPayments, BindNPCPayments)
    KX_CENSUS_TABLE(C, "MarketsCalcServices", MarketsCalcServices(), PrepareNPCPayment, ShowMessage)
    KX_CENSUS_TABLE(C, "EconomyServices", EconomyServices(), UnitDataName, OutputFuelsFromUID, UnitFirstPowerPoint,
                    FuelDataName, DemandFromUID, SetupFormularsWeather2,
                    SetupFormularsIndex, FuelFunctionsToEconomy, UnitFunctionsToEconomy, MarketFunctionsToEconomy,
                    DemandFormulars2, SiteFunctionsToEconomy, StorageFunctionsToEconomy,
                    TransmissionFunctionsToEconomy, PrecedentWeatherData, FuelSource, DemandSource, SiteSource,
                    TransmissionSource, UnitSource, StorageSource, MarketSource, CalculationMessage,
                    CalculateEnvirMethods, ShowReportWindow, CalcStartTime, CalcEndTime)
    KX_CENSUS_TABLE(C, "ReportWindowHooks", ReportWindowHooks(), ShowStatus, UpdateStatus, CloseStatus, ShowSetup,
                    ShowRenderSetup, ShowPreview, Print)
    KX_CENSUS_TABLE(C, "ReportSetupDialogs", ReportSetupDialogs(), ResourceSelect)
    KX_CENSUS_TABLE(C, "GraphicalReportHooks", GraphicalReportHooks(), SitePicture)
    KX_CENSUS_TABLE(C, "QuantTestUnitHooks", QuantTestUnitHooks(), AnnualFuelConsumption, AnnualFuelProduction)
    AddSlot(C, "CalcPeriodBridgeFactory", bool(CalcPeriodBridgeFactory()));
    // Hooks that are static members of a class carry the class name in their text, which tells the
    // OnPreSetData of one class from that of the next.
    AddSlot(C, "TSortedList.ClipboardHook", bool(TSortedList::ClipboardHook));
    AddSlot(C, "TecoExtCondBaseData.OnPreSetData", bool(TecoExtCondBaseData::OnPreSetData));
    AddSlot(C, "TecoExtCondBaseData.OnPostSetData", bool(TecoExtCondBaseData::OnPostSetData));
    // The storage and strategy pairs stand in AwaitedEntries as slots that may be empty; the
    // transmission pair between them does not.
    AddSlot(C, "OnStoragePreSetData", bool(OnStoragePreSetData));
    AddSlot(C, "OnStoragePostSetData", bool(OnStoragePostSetData));
    AddSlot(C, "OnTransmissionPreSetData", bool(OnTransmissionPreSetData));
    AddSlot(C, "OnTransmissionPostSetData", bool(OnTransmissionPostSetData));
    AddSlot(C, "OnStrategyPreSetData", bool(OnStrategyPreSetData));
    AddSlot(C, "OnStrategyPostSetData", bool(OnStrategyPostSetData));
    KX_CENSUS_TABLE(C, "XmlCommandOutputHooks", XmlCommandOutputHooks(), CheckOutputDataElements,
                    AlternativeNeedsCalculation, GenerateOutputFilesXMLMod)
    AddSlot(C, "XmlOutputPictureHook", bool(XmlOutputPictureHook()));
    AddSlot(C, "JsonMessageSink", bool(JsonMessageSink()));
}

void CensusOfWindows(THookCensus& C)
{
    AddSlot(C, "EngDebugFormFactory", bool(EngDebugFormFactory()));
    KX_CENSUS_TABLE(C, "EngDebugHooks", EngDebugHooks(), ShowEngineeringMode)
    AddSlot(C, "TSkinnedLayoutPanel.SkinColorLookup", bool(TSkinnedLayoutPanel::SkinColorLookup()));
    AddSlot(C, "TKxChart.DateTimeClockName", bool(TKxChart::DateTimeClockName()));
    AddSlot(C, "TAboutBox.OpenUrl", bool(TAboutBox::OpenUrl()));
    // This slot, IAMGraphicShownHook and OnInvestigatorShown are listed in AwaitedEntries under
    // the same reason, so a rename here has to be repeated there.
    AddSlot(C, "ChartEditorShownHook", bool(ChartEditorShownHook()));
    AddSlot(C, "IAMGraphicShownHook", bool(IAMGraphicShownHook()));
    AddSlot(C, "OnInvestigatorShown", bool(OnInvestigatorShown()));
    AddSlot(C, "InvestigatorSelectorWindow", bool(InvestigatorSelectorWindow()));
    AddSlot(C, "InvestigatorSelectorGone", bool(InvestigatorSelectorGone()));
    AddSlot(C, "StrategyMessageHook", bool(StrategyMessageHook()));
    KX_CENSUS_TABLE(C, "MainFormServices", MainFormServices(), SetupBackstage, OpenBackstage, CreateExamplesPane, StartUpdateCheck,
                    SilentUpdateRun, AutomaticUpdateCheck, LoadSkin, AssignRibbonControls, RefreshRibbonFields,
                    ApplyScreenTips, PrepareGraphical, ArrangeGraphical, CreateDiagram,
                    ShowMainDiagram, CreateDataMainWindow, InsertDataForms, SkinColor, ShowErrorList,
                    RefreshErrorList, OpenReport, LaunchInstance, RunXMLCommandFile, HideBackstage, BackstageHidden,
                    CloseOverviewWindow, CloseResultWindows, SetDiagramFuelBus, UpdateAlternativeControls,
                    ShowCapacityOptimiser, RunTradingStepping,
                    RefreshTradingData, TidyPaymentSelectionFormulas, FinishVersionConversion, ActiveReport,
                    ActiveEditingWindow, ShowAboutBox, ShowOptionsForm, ShowCalculationLog, FetchOnlineClimateData,
                    RefreshRibbonTab, MeasuringUnitsChanged, ShowTimeSeriesOverview, ShowOnlineTimeSeries,
                    ShowDataToJsonConversion, ShowDraftComparison, ShowCompareOverview, ShowProductionCharts,
                    ShowQuickGuide, ShowPaletteEditor, ShowEngineeringMode, ResetGraphical, ExportReport, GatherTradingReport, CreateTradingMainWindow,
                    CheckForUpdatesNow, SetAutoCheckForUpdates, SendMail, ExportScreenTips, ImportScreenTips,
                    ScreenTipsToStringFile, SkinChanged, FocusLeftSideMenu, DataMainLeftWidth, ShellOpen,
                    ApplyOldUIDiagramLook)
    AddSlot(C, "CategoryFormLookup", bool(CategoryFormLookup()));
    KX_CENSUS_TABLE(C, "OptionsFormHooks", OptionsFormHooks(), CreateClientForm)
    KX_CENSUS_TABLE(C, "OnlineTimeSeriesHooks", OnlineTimeSeriesHooks(), LoadSeriesFile)
    KX_CENSUS_TABLE(C, "ExtCondFormHooks", ExtCondFormHooks(), AddOnlineClimateTimeSeries, ShowOnlineTimeSeries,
                    RefreshEconomyRibbon, CreateJsonForData, SkinColor, ShowChartEditor, DataProviders,
                    DataProviderItems, FetchProviderData)
    KX_CENSUS_TABLE(C, "OverviewDialogHooks", OverviewDialogHooks(), ShowHelpContext)
    AddSlot(C, "TExtCond.OnPreSetData", bool(TExtCond::OnPreSetData));
    AddSlot(C, "TExtCond.OnPostSetData", bool(TExtCond::OnPostSetData));
    KX_CENSUS_TABLE(C, "BaseFormHooks", BaseFormHooks(), RenameSelectedNode, SetTempComponentColor, SiteNames,
                    DiagramPalette, ShowFunctionList, TestFormula, OpenFileName, SaveFileName, SaveDataAsJsonText,
                    JsonFileExtOf, LoadDataFromJsonFile,
                    ShowTimeSeriesGraph,
                    ReleaseNodeGraphs, ReleaseItemGraphs, ShowTimeSeriesOverview)
    KX_CENSUS_TABLE(C, "OverviewGridHooks", OverviewGridHooks(), ShowLineCharts, BuildAddUnitMenu,
                    UnitTypeToFormClassName, SetupNewProductionUnit)
    KX_CENSUS_TABLE(C, "DiagramCommandHooks", DiagramCommandHooks(), TryToCloseOverview, CloseShownOverview,
                    RunDataFormCommand, HasDataForm, LoadBasedOnBaseID, DeleteBasedOnData, MainFormKeyDown,
                    UnitTypeToFormClassName, SetupNewProductionUnit, NewTransmission, RefreshToolbar)
    AddSlot(C, "TEnergyPlant.OnPreSetData", bool(TEnergyPlant::OnPreSetData));
    AddSlot(C, "TEnergyPlant.OnPostSetData", bool(TEnergyPlant::OnPostSetData));
    KX_CENSUS_TABLE(C, "ChartUtilityHooks", ChartUtilityHooks(), SkinColor, ActiveColorPallet, LoadSkin, PrintChart,
                    ShowQChartEditor)
    KX_CENSUS_TABLE(C, "SolarGraphHooks", SolarGraphHooks(), ShowIAMCurve, ShowIAMTable)
    KX_CENSUS_TABLE(C, "ResultChartHooks", ResultChartHooks(), ExportReport)
    AddSlot(C, "TradingChartSource", bool(TradingChartSource()));
    KX_CENSUS_TABLE(C, "KmarktMainFormHooks", KmarktMainFormHooks(), CreateBidTable, DayAheadCalculation,
                    RegulatingCalculation)
}

// Differs from the other parts in that it looks at registers and not at hooks: what is present is
// listed by name, and what is expected but absent goes to EmptyEntries under a prefix that tells
// its kind.
void CensusOfRegisters(THookCensus& C)
{
    C.StreamClasses = RegisteredClassNames();
    // A register of its own, so that no alternative of the program sees the objects.
    TRootDataRegister objects;
    FillRootDataRegister(objects);
    // The numbers are kept beside the texts, because the texts join number and class name and
    // could not be searched for a number alone.
    QList<int32_t> ids;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        const TRootBaseData& o = objects.RootDataRegisterAr(i);
        ids << o.RegisterSortOrderByBaseID();
        C.CalculationObjects << QStringLiteral("%1 %2").arg(o.RegisterSortOrderByBaseID()).arg(ClassNameOf(o));
    }
    // The calculation objects that must be there. One without a counterpart among the ids is
    // recorded by number, in the form CalculationObject.N. Objects with other ids are listed above
    // but not demanded, so a new required kind has to be added to this list by hand.
    for (TRootDataId id : {ridProjectIDCalc, ridExtCondCalc, ridDataProviderCalc, ridSitesDataCalc,
                           ridTransmissionCalc, ridFuelDataCalc, ridDemandCalc, ridEnergyPlantCalc,
                           ridStorageDataCalc, ridPriorityPeriodsCalc, ridStrategyDataCalc, ridKaloriMarktDataCalc,
                           ridEconomyDataCalc})
        if (!ids.contains(id)) C.EmptyEntries << QStringLiteral("CalculationObject.%1").arg(int(id));

    // Entries may share a form or a grid class, so each name is looked up before it is added and
    // is listed once.
    const TFormDataRegister& forms = FormDataRegister();
    for (int32_t i = 0; i < forms.Count(); ++i) {
        const TFormDataRegisterData& e = forms.Entry(i);
        if (!C.DataForms.contains(e.FormClassName)) C.DataForms << e.FormClassName;
        const QString grid = e.OverviewFormClassName;
        // An entry without a grid has nothing to check, and a grid already found to be registered
        // is not looked up again.
        if (grid.isEmpty() || C.OverviewGrids.contains(grid)) continue;
        // The entry holds only the name of the grid class; whether a class stands behind that name
        // is known to another register. A name without one is recorded once, even if several
        // entries use it.
        if (OverviewFormRegister().OverviewFormClassRegistered(grid))
            C.OverviewGrids << grid;
        else if (!C.EmptyEntries.contains(QStringLiteral("OverviewGrid.") + grid))
            C.EmptyEntries << QStringLiteral("OverviewGrid.") + grid;
    }
    // The frames that data-entry forms get for the interfaces of their items.
    for (const char* intf : {"IOperationRestrictionData"}) {
        // One registered frame for the interface is enough. If there is none, the name is recorded
        // with the InterfacedUI prefix. A further interface that needs a frame belongs in the
        // braces of the loop.
        const auto& uis = forms.InterfacedUIs();
        if (std::none_of(uis.begin(), uis.end(), [intf](const TUIInterfaceRegisterData& e) { return e.InterfaceName == QLatin1String(intf); }))
            C.EmptyEntries << QStringLiteral("InterfacedUI.") + QLatin1String(intf);
    }
    // The same check for report windows: the entry's class name must be known as a registered form
    // class. Here there is no test for repeats, so a class used by two entries is listed twice.
    const TRepFormDataRegister& reports = RepFormDataRegister();
    for (int32_t i = 0; i < reports.Count(); ++i) {
        const QString cls = reports.Entry(i).FormClassName;
        if (ReportFormClassRegistered(cls))
            C.ReportWindows << cls;
        else
            C.EmptyEntries << QStringLiteral("ReportWindow.") + cls;
    }
}

}  // namespace

// Joins the absent register entries with the unfilled slots. Sorting makes the result independent
// of the order in which the census was taken, so two results can be compared directly.
// UnnamedSlots is not part of it: a caller that wants to know of incomplete lists has to look at
// that field as well.
QStringList THookCensus::Empty() const
{
    QStringList empty = EmptyEntries;
    for (const auto& [name, filled] : Slots)
        if (!filled) empty << name;
    empty.sort();
    return empty;
}

// One line for each slot in the order of the census, then the incomplete tables, the absent
// entries and a line for each list of names. The marks for filled and empty slots are both seven
// characters wide, so the names line up.
QString THookCensus::Text() const
{
    QStringList lines;
    for (const auto& [name, filled] : Slots) lines << (filled ? QStringLiteral("filled ") : QStringLiteral("EMPTY  ")) + name;
    for (const QString& t : UnnamedSlots) lines << QStringLiteral("UNNAMED SLOTS in ") + t;
    for (const QString& e : EmptyEntries) lines << QStringLiteral("EMPTY  ") + e;
    // Two data forms A and B give "data forms (2): A, B". An empty list still gets its line, with
    // the count 0. The arg call applies to the short literal alone, so a percent sign in a title
    // or an item is not taken for a placeholder.
    auto list = [&lines](const char* Title, const QStringList& Items) {
        lines << QLatin1String(Title) + QStringLiteral(" (%1): ").arg(Items.size()) + Items.join(QStringLiteral(", "));
    };
    list("calculation objects", CalculationObjects);
    list("data forms", DataForms);
    list("overview grids", OverviewGrids);
    list("report windows", ReportWindows);
    list("stream classes", StreamClasses);
    return lines.join(QLatin1Char('\n'));
}

// A snapshot: a hook set or cleared later does not change the result, so the call belongs after
// the start-up code that fills the hooks. The order of the calls is the order of the slots in
// Text; Empty sorts and does not depend on it.
THookCensus TakeHookCensus()
{
    THookCensus census;
    CensusOfFoundation(census);
    CensusOfDocument(census);
    CensusOfCalculation(census);
    CensusOfWindows(census);
    CensusOfRegisters(census);
    return census;
}

namespace {

// Slots that the program leaves empty on purpose: empty is its own behaviour, and tests
// stand in or watch there.
constexpr const char* FileChoice = "a test's own file choice (the program asks with its file dialogs)";
constexpr const char* Watching = "a test that watches the window it opens (the program needs nothing there)";
// Whether these slots are filled depends on the moment of the census: they are empty before the
// editor is first created and filled from then on.
constexpr const char* FirstEditor = "the item's editor window, when it is first created (empty until then)";
constexpr const char* DoNothing = "nobody: the editor's handlers would do nothing, so empty behaves the same";

}  // namespace

// The names must be spelled exactly as the census forms them: title, dot and member for a table,
// or the text given to AddSlot. The compiler does not compare the two, so a rename above needs the
// same change here.
const std::vector<TAwaitedEntry>& AwaitedEntries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls give the same list.
    static const std::vector<TAwaitedEntry> entries = {
        // empty on purpose
        {"BaseFormHooks.OpenFileName", FileChoice},
        {"BaseFormHooks.SaveFileName", FileChoice},
        {"ChartEditorShownHook", Watching},
        {"IAMGraphicShownHook", Watching},
        {"OnInvestigatorShown", Watching},
        {"StrategyMessageHook", "a test that catches the operation-strategy window's messages (empty: a message box)"},
        {"ProgressBarToast", "a test that catches the end-of-operation notice (empty: the desktop notification)"},
        {"MdiAreaProvider", "a multiple-document area (the program's windows stand on their own)"},
        {"OnProjectIDPreSetData", FirstEditor},
        {"OnProjectIDPostSetData", FirstEditor},
        {"OnStoragePreSetData", DoNothing},
        {"OnStoragePostSetData", DoNothing},
        {"OnStrategyPreSetData", DoNothing},
        {"OnStrategyPostSetData", DoNothing},
        {"TecoExtCondBaseData.OnPreSetData", DoNothing},
        {"TecoExtCondBaseData.OnPostSetData", DoNothing},
    };
    return entries;
}

}  // namespace kx
