/*
 * Fills the "Project Setup" tab with its fields and connects the main window's services to the tab
 * objects behind them. LayOutProjectSetupRibbon adds the groups' items; AssignRibbonControls looks
 * the groups up by caption and hands them to the project, economy and external condition tabs.
 * After that, RefreshRibbonTab finds a tab by its number and has it read its fields from the data
 * again. A refresh that finds no tab does nothing, so the layout has to come before the
 * assignment, and the assignment before a refresh.
 */
#include "app/ui/ProjectSetupRibbon.h"

#include "app/Startup.h"
#include "app/ui/EconomyRibbon.h"
#include "app/ui/ExternCondRibbon.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProjectIDRibbon.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/Setting.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// Used both to add the groups and to find them again. The group captions below are repeated in
// RegisterRibbonTabs and have to match there.
const char* const SetupTab = "Project Setup";

// Below: under the item before it, in its column.
TKXBarEditItem* AddEdit(TKXRibbon& R, const char* Group, TBarEditKind Kind, const char* Name, const char* Caption,
                        bool Below = false)
{
    TKXRibbonGroup* g = R.Group(QLatin1String(SetupTab), QLatin1String(Group));
    auto* item = new TKXBarEditItem(Kind, QLatin1String(Name), QLatin1String(Caption), g);
    // The flag is the reverse of Below: true starts a new column, so an item with Below needs one
    // added before it in its group.
    g->AddItem(item, !Below);
    return item;
}

// A button of its own that runs another command (its caption differs from the command's).
void AddForwardButton(TKXRibbon& R, const char* Group, const char* Name, const char* Caption, const char* Command)
{
    R.AddButton(QLatin1String(SetupTab), QLatin1String(Group), QLatin1String(Name), QLatin1String(Caption));
    // The command's action has to be in the ribbon before this button is made. It is also the
    // context of the connection, so the link ends when the command is destroyed.
    QAction* command = R.Action(QLatin1String(Command));
    QObject::connect(R.Action(QLatin1String(Name)), &QAction::triggered, command, [command] { command->trigger(); });
}

// The tab of that id when it was set up (no tab is made here).
template <class T>
T* Found(int32_t Id)
{
    // Gives null both for an id without a tab and for a tab of another class, so callers need a
    // single test.
    return dynamic_cast<T*>(FindRibbonTabInstance(Id));
}

}  // namespace

// The order of these calls is the order on the ribbon, so moving a line moves its field and may
// put a Below item under another one. Object names serve for lookups, as bcbCalcModule does in
// bcbCalcModuleChange, and cannot be changed here alone.
void LayOutProjectSetupRibbon(TKXMainForm& Form, TKXRibbon& R)
{
    using K = TBarEditKind;
    TKXBarEditItem* module = AddEdit(R, "Calculation Module", K::ekCombo, "bcbCalcModule", "Module");
    for (const char* m : {"DESIGN", "FINANCE", "ACCOUNTS", "OPERATION"}) module->AddItem(QLatin1String(m));
    module->SetEditWidth(100);
    // The handler keeps a reference to Form, so the window has to outlive this item's events.
    module->OnChange = [&Form](TKXBarEditItem*) { bcbCalcModuleChange(Form); };
    // The module comes first on the tab.
    TKXRibbonGroup* moduleGroup = R.FindGroup(QLatin1String(SetupTab), QStringLiteral("Calculation Module"));
    // If the parent's layout is not a box layout, the cast gives null and the group keeps its
    // place.
    if (auto* row = qobject_cast<QBoxLayout*>(moduleGroup->parentWidget()->layout())) {
        row->removeWidget(moduleGroup);
        row->insertWidget(0, moduleGroup);
    }

    // The solver settings come before the buttons the command table placed there.
    TKXRibbonGroup* method = R.Group(QLatin1String(SetupTab), QStringLiteral("Calculation Method"));
    // A copy taken before the settings are added, so it holds just the earlier buttons.
    const QList<QWidget*> buttons = method->Items();
    // Added again below, they move behind the settings.
    for (QWidget* w : buttons) {
        // Later lookups of this widget by object name have to use the new name.
        if (w->objectName() == QLatin1String("acOpenMilpSolverOptions")) w->setObjectName(QStringLiteral("bbtMilpSettings"));
    }
    const char* const M = "Calculation Method";
    AddEdit(R, M, K::ekLabel, "lbSolverType", "Solver Type");
    // The label above carries the caption, so the field itself has none; the other label and field
    // pairs work the same way.
    AddEdit(R, M, K::ekCombo, "bcbSolver", "", true)->SetEditWidth(150);
    AddEdit(R, M, K::ekLabel, "lbMaxCalcTime", "Max Calc. Time (sec)");
    AddEdit(R, M, K::ekSpin, "spnMaxCalcTime", "", true)->SetEditWidth(60);
    AddEdit(R, M, K::ekLabel, "lbGap", "Gap(%)");
    TKXBarEditItem* gap = AddEdit(R, M, K::ekSpin, "ceGap", "", true);
    // A percentage from 0 to 100, stepped by 0.1.
    gap->Increment = 0.1;
    gap->MinValue = 0;
    gap->MaxValue = 100;
    gap->SetEditWidth(50);
    AddEdit(R, M, K::ekCheckBox, "bchbIgnoreWarn", "Ignore Warn.");
    AddEdit(R, M, K::ekCheckBox, "bchbPrivateWire", "Private Wire", true);
    for (QWidget* w : buttons) method->AddItem(w);

    AddEdit(R, "Time", K::ekLabel, "lbCalculationStep", "Calculation Step");
    AddEdit(R, "Time", K::ekCombo, "bcbCalcLength", "", true)->SetEditWidth(110);
    AddEdit(R, "Time", K::ekLabel, "lbOptimisationPeriod", "Optimisation Period");
    TKXBarEditItem* period = AddEdit(R, "Time", K::ekCombo, "bcbOptimisationPeriod", "", true);
    // These two choices are fixed here, while the solver and calculation step combos get no
    // entries in this function.
    period->AddItem(QStringLiteral("Month"));
    period->AddItem(QStringLiteral("Year"));
    period->SetEditWidth(80);
    AddEdit(R, "Time", K::ekLabel, "lbExtendTimeSeries", "Extend Time Series");
    AddEdit(R, "Time", K::ekSpin, "spnExtendDays", "Days:", true)->SetEditWidth(50);
    AddEdit(R, "Time", K::ekCheckBox, "bchbAsyncWarn", "Async Warning");
    AddEdit(R, "Time", K::ekCheckBox, "bchbTransStorage", "Transfer Storage", true);
    AddEdit(R, "Time", K::ekCheckBox, "bchbShowCalcTime", "Show Calc Time");

    AddEdit(R, "Enable advanced features", K::ekCheckBox, "bchbStartUp", "Start Up");
    AddEdit(R, "Enable advanced features", K::ekCheckBox, "bchbFixedPeriods", "Fixed Periods", true);
    AddEdit(R, "Enable advanced features", K::ekCheckBox, "bchbHydraulicTrans", "Hydraulic Transmission");

    AddEdit(R, "Synchronise", K::ekCheckBox, "bchbSyncWithRef", "Synchronized");

    AddEdit(R, "External Conditions", K::ekDateTime, "deFromDate", "From");
    AddEdit(R, "External Conditions", K::ekDateTime, "deToDate", "To", true);
    // Two end fields, a date and a list, share the caption "To" and the column under "From"; their
    // names tell them apart.
    AddEdit(R, "External Conditions", K::ekCombo, "bcbToDate", "To", true)->SetEditWidth(130);
    AddEdit(R, "External Conditions", K::ekCombo, "bcbHolidays", "");
    AddEdit(R, "External Conditions", K::ekCombo, "bcbHolidayArea", "", true)->SetEditWidth(170);
    TKXBarEditItem* zone = AddEdit(R, "External Conditions", K::ekCombo, "bcbTimeZone", "");
    zone->SetEditWidth(220);
    // The box has no caption: its name is its tip's header.
    if (auto* box = zone->findChild<QComboBox*>()) box->setAccessibleName(QStringLiteral("Time zone"));
    AddForwardButton(R, "External Conditions", "bbtEditHolidays", "Edit...", "bbtnExternalConditions");

    TKXBarEditItem* currency = AddEdit(R, "Economy", K::ekCombo, "bcbCurrency", "Currency");
    // Lets the user type a currency that is not in the list.
    currency->SetEditable(true);
    currency->SetEditWidth(50);
    AddEdit(R, "Economy", K::ekCombo, "bcbInterest", "Inflation", true)->SetEditWidth(120);
    TKXBarEditItem* discount = AddEdit(R, "Economy", K::ekSpin, "spnDiscount", "Discount rate");
    discount->Increment = 0.1;
    discount->SetEditWidth(50);
    AddForwardButton(R, "Economy", "bbtEcoKeyFigures", "Define Key Figures", "bbtnEconomy");

    // Shared by both rates; the part after the semicolon is for negative values and carries the
    // minus sign.
    const QString percent = QStringLiteral(",0.00 %;-,0.00 %");
    TKXBarEditItem* paid = AddEdit(R, "Financing", K::ekCurrency, "spnAnulIntPos", "Paid");
    paid->SetDisplayFormat(percent);
    TKXBarEditItem* charged = AddEdit(R, "Financing", K::ekCurrency, "spnAnulIntNeg", "Charged", true);
    charged->SetDisplayFormat(percent);
    for (TKXBarEditItem* i : {paid, charged}) i->SetEditWidth(70);
    AddEdit(R, "Financing", K::ekCurrency, "ceCashAccount", "Cash Account")->SetEditWidth(110);
    AddEdit(R, "Financing", K::ekLabel, "lbCashAccountDate", "", true);
}

// Acts only when there are settings, NewUICMD is set and the project tab exists. Since Found makes
// no tab, a change of the combo before the tabs are assigned has no effect.
void bcbCalcModuleChange(TKXMainForm& Form)
{
    const TSettings* settings = Settings();
    if (!settings || !settings->NewUICMD) return;
    auto* pid = Found<TProjectIDRibbon>(100);
    if (!pid) return;
    auto* combo = Form.FindRibbonWidget<TKXBarEditItem>(QStringLiteral("bcbCalcModule"));
    // Lives to the end of the function, so the module change and both refreshes fall within one
    // ribbon update.
    TKXRibbonUpdate bracket(*Form.Ribbon());
    pid->ChangeIdentificationModule({MainWindowState().DuringReadProject, combo});
    // The module is changed first, so that these two tabs read the data as it stands after the
    // change.
    if (auto* ext = Found<TExternCondRibbon>(200)) ext->UpdateCondsFromData();
    if (auto* eco = Found<TEconomyRibbon>(800)) eco->UpdateEconomyFromData();
}

// Stores functions for later and touches no ribbon itself; the window arrives as an argument when
// a service is called.
void RegisterRibbonTabs(TStartup& Startup)
{
    TMainFormServices& s = MainFormServices();
    s.AssignRibbonControls = [](TKXMainForm& Form) {
        // Tabs bound to the ribbon of an earlier window let it go.
        FreeRibbonTabInstances();
        TKXRibbon& r = *Form.Ribbon();
        auto group = [&r](const char* Caption) { return r.FindGroup(QLatin1String(SetupTab), QLatin1String(Caption)); };
        TProjectIDRibbon& pid = GetProjectIDRibbon();
        pid.AssignCalcMethodControls(group("Calculation Method"));
        pid.AssignCalcTimeControls(group("Time"));
        pid.AssignSettingsControls(group("Enable advanced features"));
        pid.AssignSyncControls(group("Synchronise"));
        TEconomyRibbon& eco = GetEconomyRibbon();
        eco.AssignEconomyControls(group("Economy"));
        eco.AssignFinanceControls(group("Financing"));
        TExternCondRibbon& ext = GetExternCondRibbon();
        ext.AssignExternCondControls(group("External Conditions"));
        // The action is looked up when the event comes, and a missing one is passed over.
        ext.fCondsChangedEvent = [&Form] {
            if (QAction* a = Form.Ribbon()->Action(QStringLiteral("acExternalCondChange"))) a->trigger();
        };
        // The tabs hold the window's groups and a handler with a reference to Form, so they must
        // not stay in use once the window is gone.
        QObject::connect(&Form, &QObject::destroyed, [] { FreeRibbonTabInstances(); });
    };
    s.RefreshRibbonFields = [](TKXMainForm& Form) {
        // The commands run in this order; one that the ribbon does not have is skipped.
        for (const char* action : {"acProjectIDClosed", "acExternCondClosed", "acEconomyClosed", "acFinanceClosed"})
            if (QAction* a = Form.Ribbon()->Action(QLatin1String(action))) a->trigger();
    };
    s.RefreshRibbonTab = [](TKXMainForm& Form, TRibbonRefresh Which) {
        // Looked up on each call and not kept, because the tabs are freed and assigned anew for
        // another window.
        auto* pid = Found<TProjectIDRibbon>(100);
        auto* eco = Found<TEconomyRibbon>(800);
        auto* ext = Found<TExternCondRibbon>(200);
        switch (Which) {
        case TRibbonRefresh::rrProjectID:
            if (!pid) return;
            // This field and the units combo are passed by reference, so each is tested first; a
            // missing one skips just its own update.
            if (auto* module = Form.FindRibbonWidget<TKXBarEditItem>(QStringLiteral("bcbCalcModule")))
                pid->UpdateIndexFromData(*module);
            pid->UpdateSettingsFromData();
            pid->UpdateTimeFromData();
            pid->UpdateCalcMethodFromData();
            if (auto* units = Form.FindRibbonWidget<QComboBox>(QStringLiteral("bcbProjectMeassuringUnits")))
                pid->UpdateMeassuringUnitsFromData(*units);
            pid->UpdateSyncFromData();
            break;
        case TRibbonRefresh::rrExternCond:
            if (ext) ext->UpdateCondsFromData();
            break;
        case TRibbonRefresh::rrEconomy:
            if (eco) eco->UpdateEconomyFromData();
            break;
        case TRibbonRefresh::rrFinance:
            // Economy and financing are two groups of the same tab object, so both refreshes go to
            // tab 800.
            if (eco) eco->UpdateFinanceFromData();
            break;
        case TRibbonRefresh::rrMilpSolvers:
            if (pid) pid->SetupMILPSolvers();
            break;
        case TRibbonRefresh::rrCalcMethod:
            // One part of what rrProjectID refreshes, without reloading the other project fields.
            if (pid) pid->UpdateCalcMethodFromData();
            break;
        }
    };
    s.MeasuringUnitsChanged = [](TKXMainForm&, QComboBox* Combo) {
        // Combo is dereferenced, so it has to be there as well as the tab.
        if (auto* pid = Found<TProjectIDRibbon>(100); pid && Combo) pid->OnMeassureUnitsChanged(*Combo);
    };
    NeighbourServices().UpdateInflationIndexItems = [] {
        if (auto* eco = Found<TEconomyRibbon>(800)) eco->UpdateInflationIndexItems();
    };
    // The clean-up frees the tabs and also takes back the inflation function, which was stored in
    // a service outside the main window's own.
    Startup.UnitList().Add(QStringLiteral("RibbonTabs"), [] {
        FreeRibbonTabInstances();
        NeighbourServices().UpdateInflationIndexItems = nullptr;
    });
}

}  // namespace kx
