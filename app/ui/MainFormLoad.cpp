// What a project load does around the project list's own reading: each alternative is
// brought into the window (conversion, diagram, first site), then every alternative's
// time series and readiness are refreshed, then the ribbon and the rest of the window.
#include "app/ui/KXMainFrm.h"

#include "app/ui/KXRibbon.h"
#include "app/ui/ProjectIDRibbon.h"
#include "app/ui/MainFormInternal.h"
#include "app/ui/MainFormServices.h"
#include "calcrun/RunTimingLoggers.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/MarketsCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTabWidget>

#include <cmath>

namespace kx {

namespace {

QString LoadStatusKey() { return QString::fromLatin1(MainFormLoadStatusKey); }

// The controller and the entry text are all that identifies a timing, so LoadTimingStop has to be
// given the same text as the start it ends.
void LoadTimingStart(const char* Entry)
{
    TimingStartItemEntry(QString::fromLatin1(MainFormLoadTimingController), QString::fromLatin1(Entry));
}

void LoadTimingStop(const char* Entry)
{
    TimingStopItemEntry(QString::fromLatin1(MainFormLoadTimingController), QString::fromLatin1(Entry));
}

TProjectID* LoadProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    // Without a calculation object the result is nullptr, so callers test the pointer before they
    // read or write the project's settings.
    return calc ? calc->GetData() : nullptr;
}

// A refresh of a calculation-side object after a load whose failure must not stop the
// load (the readiness check reports what is wrong with the data).
template <class F>
void LoadIgnoringErrors(F&& Step)
{
    // Exceptions of these two kinds end the step silently and the caller goes on with its next
    // line; anything else thrown still leaves the load.
    try {
        Step();
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
}

// True only when sub-data 350 exists and has no entries. An alternative without that category
// gives false, so no first site is added to it.
bool LoadSiteCategoryEmpty(TKVMain& Alt)
{
    TKVSubData* sites = Alt.SubDataById(350);
    return sites && sites->SubData().Count() == 0;
}

}  // namespace

void TKXMainForm::StartLoadTimings()
{
    LoadTimingStart("Initial data loading");
    LoadTimingStart("Full project load time");
}

void TKXMainForm::StopLoadTiming(const char* Entry) { LoadTimingStop(Entry); }

// Runs before the list reads the file. The status stop set here on the current alternative is
// lifted per alternative in LoadAlternativesIntoWindow, or for all of them in AbandonProjectLoad.
void TKXMainForm::PrepareProjectLoad()
{
    TMainFormServices& services = MainFormServices();
    if (services.HideBackstage) services.HideBackstage(*this);
    if (services.CloseOverviewWindow) services.CloseOverviewWindow(*this);
    dxBarCompareSync->setVisible(false);
    if (QAction* a = ribbonMain->Action(QStringLiteral("bbtnCalculateAll"))) a->setVisible(false);
    if (QAction* a = ribbonMain->Action(QStringLiteral("bbtCalculateAll"))) a->setEnabled(false);
    if (TKVMain* alt = CurrentKVMain()) alt->FTempStopGetStatus = true;
    FBackupOrigFilename.clear();
}

// The way out when a project could not be read. It takes the place of FinishProjectLoad and so has
// to undo the same load state itself: both loading flags, the status entry, the cursor and the
// timings.
void TKXMainForm::AbandonProjectLoad()
{
    TKVMainList& list = KVMainList();
    MainWindowState().DuringReadProject = false;
    ProjectLoadingFlag = false;
    // The window gets a new project in place of the emptied one; its name goes with the
    // data, so a save cannot write an empty project over the file that could not be read.
    CreateNewProject();
    AddFirstSite();
    FOldProjectFile.clear();
    // Reset only after CreateNewProject and AddFirstSite, so that building the replacement project
    // does not count as an unsaved change.
    list.ResetDataChanged();
    list.ResetGraphicalChanged();
    FLocalFormDataChanged = false;
    for (int32_t i = 0; i < list.Count(); ++i) list.Items(i)->FTempStopGetStatus = false;
    GetStatusMsg()->FreeStatus(LoadStatusKey());
    // Qt keeps override cursors on a stack and this removes one of them. FinishProjectLoad does
    // the same on success, so each load needs exactly one of the two endings.
    QGuiApplication::restoreOverrideCursor();
    LoadTimingStop("Initial data loading");
    LoadTimingStop("Full project load time");
    UpdateDataTree();
    UpdateErrButton();
    SetMainCaption();
}

// The setting comes from LoadProjectID, which is not told about Alt, while the diagram that gets
// it is Alt's. Alt therefore has to be the current alternative when this is called.
void TKXMainForm::ShowFuelBusFromProject(TKVMain& Alt)
{
    const TProjectID* pid = LoadProjectID();
    const bool fuelBus = pid && pid->ProjectUsesFuelBusLines();
    if (MainFormServices().SetDiagramFuelBus) MainFormServices().SetDiagramFuelBus(Alt, fuelBus);
    // One button serves all alternatives. After the loading loop it shows the value of the last
    // one, which is why FinishProjectLoad calls this again for the first. setChecked emits toggled
    // but not triggered, so a handler on triggered does not run.
    if (QAction* a = ribbonMain->Action(QStringLiteral("bbtToggleFuelBus"))) a->setChecked(fuelBus);
}

// Works in two passes over the list. The first converts each alternative and builds its diagram;
// the second refreshes time series and checks readiness, and starts only when every alternative
// has been through the first. The last alternative is the current one afterwards.
void TKXMainForm::LoadAlternativesIntoWindow(const QString& FileName)
{
    TKVMainList& list = KVMainList();
    TMainFormServices& services = MainFormServices();
    TStatusMsg* status = GetStatusMsg();
    TSettings* settings = Settings();
    const int32_t n = list.Count();
    const QString shortName = QFileInfo(FileName).fileName();
    const QString intoWindow = QStringLiteral("Is loading into window") + QStringLiteral(": ") + shortName;
    for (int32_t i = 0; i < n; ++i) {
        TKVMain& alt = *list.Items(i);
        // 14.1
        LoadTimingStart("Version conversion and data loading");
        // A single alternative is expected to be current already; with several, the calls below
        // that take no alternative depend on this switch.
        if (n > 1) SetCurrentKVMain(&alt);
        // 14.2
        if (i == 0) {
            // Only the first alternative is given the reference name. This happens before the name
            // is read for the status line, so the progress text already shows it.
            alt.ResetModifiedInAlternative();
            alt.SetAltName(QString::fromLatin1(ReferenceAlternativeName));
            alt.RestoreDataChanged(nullptr);
        }
        // 14.3
        const int32_t progress = 20 + i * (5 / n);
        const QString name = alt.GetAltName();
        // The first pass stays between 20 and 25 percent. The step 5 / n is an integer division:
        // two alternatives show 20 and 22, three show 20, 21 and 22, and with more than five the
        // step is 0 and the value stays at 20.
        status->UpdateStatusProgress(LoadStatusKey(), progress, intoWindow + QStringLiteral("  ") + name);
        // 14.4
        alt.InitializeDataTree(true);
        alt.ResetCalcDataChanged();
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
        if (NeighbourServices().ConvertProjectVersion) NeighbourServices().ConvertProjectVersion(nullptr, false);
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
        if (services.RefreshTradingData) services.RefreshTradingData(alt);
        // Change marks left by the conversion and the refresh are dropped, because loading a
        // project is not an edit by the user.
        alt.ResetDataChanged();
        UnMarkDataChanged();
        // 14.5
        const bool autoCalc = settings && settings->AutoCalc;
        alt.FUpdateAutomatic = autoCalc;
        // Missing settings count as automatic checking switched off, so the question appears then
        // too. Any answer but Yes, closing the box included, turns checking on. It is also stored
        // in the settings, so the next alternative reads it as on and does not ask again; after a
        // Yes the question returns for each further alternative.
        if (!autoCalc &&
            axsMessageDlg(QStringLiteral("Warning: The project was saved NO automatic check of input data (Project "
                                         "identification). There will be NO check of data/consistency during editing "
                                         "of data. Do you want to continue without checking?"),
                          mtWarning, {mbYes, mbNo}, 0) != mrYes) {
            alt.FUpdateAutomatic = true;
            if (settings) settings->AutoCalc = true;
        }
        // 14.6
        SetMainCaption();
        alt.FTempStopGetStatus = false;
        LoadTimingStop("Version conversion and data loading");
        LoadTimingStart("Loading Graphical components");
        // 14.7
        ShowFuelBusFromProject(alt);
        // 14.8
        if (services.PrepareGraphical) services.PrepareGraphical(alt);
        // The site has to be added between PrepareGraphical and CreateDiagram, so that the diagram
        // is built with it. AddFirstSite takes no alternative and works on the current one; the
        // guard puts the previous one back at the end of the block.
        if (LoadSiteCategoryEmpty(alt)) {
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&alt);
            AddFirstSite();
        }
        // 14.9
        status->UpdateStatusProgress(LoadStatusKey(), progress, QStringLiteral("Generating graphical components   ") + name);
        if (services.CreateDiagram) services.CreateDiagram(alt);
        // A failed validation is reported and the load goes on with this alternative.
        // CreateDiagram stands outside the try, so an exception from it ends the whole load step.
        try {
            status->UpdateStatusProgress(LoadStatusKey(), progress,
                                         QStringLiteral("Generating graphical connections   ") + name);
            status->UpdateStatusProgress(LoadStatusKey(), progress,
                                         QStringLiteral("Validating graphical components   ") + name);
            if (KVMainHooks().ValidateGraphicalComponents) KVMainHooks().ValidateGraphicalComponents(alt);
        } catch (const Exception&) {
            axsShowMessage(QStringLiteral("Errors while updating/validating graphics"));
        } catch (const std::exception&) {
            axsShowMessage(QStringLiteral("Errors while updating/validating graphics"));
        }
        // 14.10
        status->UpdateStatusProgress(LoadStatusKey(), progress, intoWindow + QStringLiteral("  ") + name);
        if (services.ArrangeGraphical) services.ArrangeGraphical(alt);
        // 14.11
        alt.ResetDataChanged();
        UnMarkDataChanged();
        SetMainCaption();
        // Runs after the reset above; a change mark it raises is cleared by the reset at the start
        // of the second pass.
        if (services.TidyPaymentSelectionFormulas) services.TidyPaymentSelectionFormulas(alt);
        status->FreeStatus(LoadStatusKey() + QStringLiteral("_") + name);
        LoadTimingStop("Loading Graphical components");
    }

    // 15
    status->UpdateStatusProgress(LoadStatusKey(), 25, QStringLiteral("Updating time series"));
    // 16
    const bool xmlRun = KXAppContext().XMLModCMD();
    for (int32_t i = 0; i < n; ++i) {
        TKVMain& alt = *list.Items(i);
        LoadTimingStart("Time series calculations(TSCalc)");
        // Set even for a single alternative, since the calculation objects fetched below are asked
        // for without naming one.
        SetCurrentKVMain(&alt);
        alt.ResetDataChanged();
        alt.InitializeDataTree(true);
        UpdateDataTree();
        TExtCondCalc* ext = GetExtCondCalc();
        if (ext) alt.UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
        UnMarkDataChanged();
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(alt);
        if (!xmlRun) {
            // Each refresh has its own wrapper, so that a failure in one does not skip the others.
            // The full-update flag is set before the update that follows it. A run from an XML
            // command leaves out all four.
            LoadIgnoringErrors([&alt, ext] {
                alt.FFullUpdateTimeseriesFlag = true;
                if (ext) ext->TimeSeriesFullUpdate();
            });
            LoadIgnoringErrors([] {
                if (TDemandCalc* demands = GetDemandCalc()) demands->UpdateInternalData(0, 0);
            });
            LoadIgnoringErrors([] {
                if (TFuelDataCalc* fuels = GetFuelDataCalc()) fuels->UpdateInternalData(0, 0);
            });
            LoadIgnoringErrors([] {
                // The cast gives nullptr both for a missing object and for one that is not a
                // TRootBaseData; the refresh is then left out.
                if (auto* markets = dynamic_cast<TRootBaseData*>(GetMarketsCalc())) markets->UpdateInternalData(0, 0);
            });
        }
        if (TProjectID* pid = LoadProjectID()) pid->CalcDoneOneYear = false;
        LoadTimingStart("TSCalc: Time series ready check");
        // An alternative that is not ready does not stop the load. The progress display is hidden
        // before the error list opens, and the status is gathered afterwards in either case.
        if (!alt.ReadyForCalculation(false)) {
            status->Hide();
            if (!alt.ErrorList().isEmpty() && services.ShowErrorList) services.ShowErrorList(*this, false);
        }
        alt.CalcGetStatus();
        LoadTimingStop("TSCalc: Time series ready check");
        LoadTimingStop("Time series calculations(TSCalc)");
        // The division is done in double, as i / n in integers would be 0 throughout. Three
        // alternatives show 25, 45 and 65; the value stays below the 85 with which
        // FinishProjectLoad begins.
        status->UpdateStatusProgress(LoadStatusKey(), 25 + int32_t(std::lround(double(i) / n * 60)), QString());
    }
}

// Needs at least one alternative, because the first is dereferenced without a test, and has to
// follow LoadAlternativesIntoWindow, which leaves the last one current.
void TKXMainForm::FinishProjectLoad()
{
    TKVMainList& list = KVMainList();
    TMainFormServices& services = MainFormServices();
    TStatusMsg* status = GetStatusMsg();
    TSettings* settings = Settings();
    // 17
    status->UpdateStatusProgress(LoadStatusKey(), 85, QStringLiteral("Updating UI"));
    LoadTimingStart("Ribbon and UI loading");
    TKVMain& first = *list.Items(0);
    SetCurrentKVMain(&first);
    // Cleared before the page change, so handlers of that change see the loading flag off.
    // DuringReadProject stays set until the ribbon has been brought up to date.
    ProjectLoadingFlag = false;
    pcDataForms->setCurrentIndex(0);
    // 18: the diagram is drawn with the automatic update on, whatever the project says.
    {
        const bool automatic = first.FUpdateAutomatic;
        first.FUpdateAutomatic = true;
        // Puts the project's own setting back at the end of the block, even when drawing throws.
        TFinally restore([&first, automatic] { first.FUpdateAutomatic = automatic; });
        ShowGraphical(false);
        if (NeighbourServices().RedrawGraphicalComponents) NeighbourServices().RedrawGraphicalComponents(true);
    }
    // 19
    UpdateRibbonReports();
    for (const char* action : {"acProjectIDClosed", "acExternCondClosed", "acEconomyClosed", "acFinanceClosed"})
        if (QAction* a = ribbonMain->Action(QLatin1String(action))) a->trigger();
    if (settings && settings->NewUICMD && !FFlags.TestCalc) {
        LoadQuickAccessBar(QuickAccessIniFile(), *ribbonMain);
        ribbonMain->ActivateTab(QStringLiteral("Home"));
    }
    MainWindowState().DuringReadProject = false;
    // 20: the conversion's closing pass.
    if (services.FinishVersionConversion) services.FinishVersionConversion();
    // 21
    ShowFuelBusFromProject(first);
    UpdateErrButton();
    if (services.UpdateAlternativeControls) services.UpdateAlternativeControls(*this);
    status->FreeStatus(LoadStatusKey());
    QGuiApplication::restoreOverrideCursor();
    if (settings) settings->SetConversionUnits();
    // 22
    const TProjectID* pid = LoadProjectID();
    ShowCalcMethodOnRibbon(*this, pid);
    if (QAction* a = ribbonMain->Action(QStringLiteral("bbtnSitesOverview")))
        a->setEnabled(pid && pid->IncludeTransmissionConstraints());
    // 23
    LoadTimingStop("Ribbon and UI loading");
    LoadTimingStop("Full project load time");
    // Written after the last timing has been stopped, so the full load time is complete in it; a
    // failed write does not spoil the load.
    LoadIgnoringErrors([] { WriteEntryJSONs(); });
    // Drawing, the triggered ribbon actions and the closing conversion pass may all have left
    // change marks. They are cleared last, and the tree and caption are refreshed after that so
    // that they show an unchanged project.
    list.ResetDataChanged();
    list.ResetGraphicalChanged();
    FLocalFormDataChanged = false;
    UpdateDataTree();
    SetMainCaption();
}

// Gives a newly created project its defaults, then clears the change marks. The order matters for
// the fuels: they are created per demand type before the fuel data is refreshed.
void TKXMainForm::CompleteNewProject()
{
    TSettings* settings = Settings();
    // 7: the user's own currency; a locale without one (the C locale of a server, say)
    // gives the first of the economy ribbon's currencies, so that no report prints an
    // amount without its currency.
    if (TEconomyDataCalc* economy = GetEconomyDataCalc())
        if (TecoExtCondBaseData* base = economy->GetEconomyBase()) {
            // Cut to ten characters first and trimmed afterwards, so a symbol made of blanks also
            // ends up empty and takes the fallback.
            QString currency = QLocale().currencySymbol(QLocale::CurrencySymbol).left(10).trimmed();
            if (currency.isEmpty()) currency = QStringLiteral("EUR");
            base->SetCurrency(currency);
        }
    // 8: the diagram's default for distribution bars.
    if (TKVMain* alt = CurrentKVMain()) {
        TProjectID* pid = LoadProjectID();
        const bool fuelBus = pid && pid->ProjectUsesFuelBusLines();
        if (pid) pid->SetProjectUsesFuelBusLines(fuelBus);
        ShowFuelBusFromProject(*alt);
    }
    // 9
    if (settings) settings->InitProjectTemplate();
    // Wrapped per demand type, so a type whose fuel cannot be created does not keep the remaining
    // ones from getting theirs.
    for (TDemandType dt : {dtHeat, dtElectricity, dtCooling, dtProcHeat})
        LoadIgnoringErrors([dt] { CreateDemandTypeFuel(dt); });
    // 10
    if (TProjectID* pid = LoadProjectID()) pid->SetUseMilpSolver(true);
    // Follows the solver setting, so the ribbon is filled from the project as it now stands.
    ShowCalcMethodOnRibbon(*this, LoadProjectID());
    // 11
    LoadIgnoringErrors([] {
        if (TFuelDataCalc* fuels = GetFuelDataCalc()) fuels->UpdateInternalData(0, 0);
    });
    // 12
    if (settings && settings->NewUICMD && MainFormServices().RefreshRibbonTab)
        MainFormServices().RefreshRibbonTab(*this, TRibbonRefresh::rrCalcMethod);
    // What was set here is the new project itself, not a change to it.
    KVMainList().ResetDataChanged();
    KVMainList().ResetCalcDataChanged();
    UnMarkDataChanged();
}

}  // namespace kx
