/*
 * Carries the project's calculation settings both ways between the ribbon items and the TProjectID
 * of an alternative. The Assign methods build a control group, hand its ownership to the tab and
 * keep a raw pointer; the Update methods write data into the items and the change handlers write
 * the items back. An Update method holds a TUpdatingValues while it sets items, and the handlers
 * return while currentlyUpdatingValues is set, so showing data is not taken for an edit by the
 * user. SolverChoices and PeriodMinuteList run parallel to the entries of their combo boxes, so
 * list and box must be filled together.
 */
#include "app/ui/ProjectIDRibbon.h"

#include "app/ui/BarItemHelpers.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/axsDialogs.h"
#include "sites/SitesDataCalc.h"
#include "solvers/SolverExternalSetups.h"
#include "solvers/rOziDSolver.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace kx {

// A null Pid counts as a project without the MILP solver: the caption becomes "Analytic" and the
// tick is cleared. The two buttons are searched by object name below Window, and one that is
// absent or has no default action is skipped.
void ShowCalcMethodOnRibbon(QWidget& Window, const TProjectID* Pid)
{
    const bool milp = Pid && Pid->UseMilpSolver();
    if (auto* method = Window.findChild<QToolButton*>(QStringLiteral("bbCalcMethod")))
        if (QAction* a = method->defaultAction()) a->setText(milp ? QStringLiteral("MILP") : QStringLiteral("Analytic"));
    if (auto* use = Window.findChild<QToolButton*>(QStringLiteral("bbCheckUseMilp")))
        if (QAction* a = use->defaultAction(); a && a->isCheckable()) a->setChecked(milp);
}

// --- groups ----------------------------------------------------------------------------------

TCalcMethodControls::TCalcMethodControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc,
                                         TDataModInAltFunc ModInAlt)
    : TOptionalSyncControlsGroup(RibbonGroup, std::move(Proc), std::move(ModInAlt))
{
    SolverBox = BindEditItem(QStringLiteral("bcbSolver"), true, 0);
    PrivateWire = BindEditItem(QStringLiteral("bchbPrivateWire"), true, 0);
    MaxCalcLabel = BindEditItem(QStringLiteral("lbMaxCalcTime"), false, 0);
    MaxCalcCombo = BindEditItem(QStringLiteral("spnMaxCalcTime"), true, 1);
    IgnoreWarn = BindEditItem(QStringLiteral("bchbIgnoreWarn"), true, 0);
    GapLabel = BindEditItem(QStringLiteral("lbGap"), false, 0);
    GapBox = BindEditItem(QStringLiteral("ceGap"), true, 1);
    // No value is read from or written to this button here; it is kept so that
    // UpdateCalcMethodControls can show it together with the solver items.
    MILPSettingsButton = NeedItem(QStringLiteral("bbtMilpSettings"));
}

TCalcTimeControls::TCalcTimeControls(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc,
                                     TDataModInAltFunc ModInAlt)
    : TOptionalSyncControlsGroup(RibbonGroup, std::move(Proc), std::move(ModInAlt))
{
    calcLengthBox = BindEditItem(QStringLiteral("bcbCalcLength"), true, 0);
    asynchWarnCheckBox = BindEditItem(QStringLiteral("bchbAsyncWarn"), true, 0);
    optimisePeriodBox = BindEditItem(QStringLiteral("bcbOptimisationPeriod"), true, 0);
    TransStorageCheckBox = BindEditItem(QStringLiteral("bchbTransStorage"), true, 0);
    ExtendTSeriesSpin = BindEditItem(QStringLiteral("spnExtendDays"), true, 1);
    ShowCalcTimeCheckBox = BindEditItem(QStringLiteral("bchbShowCalcTime"), true, 0);
}

TSettingsBoxes::TSettingsBoxes(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure Proc, TDataModInAltFunc ModInAlt)
    : TOptionalSyncControlsGroup(RibbonGroup, std::move(Proc), std::move(ModInAlt))
{
    StartUpBox = BindEditItem(QStringLiteral("bchbStartUp"), true, 0);
    FixPeriodBox = BindEditItem(QStringLiteral("bchbFixedPeriods"), true, 0);
    HydraulicTransBox = BindEditItem(QStringLiteral("bchbHydraulicTrans"), true, 0);
}

TCompareSyncControls::TCompareSyncControls(TKXRibbonGroup* RibbonGroup, TNotifyEvent OnChanged)
    : TRibbonControlsGroup(RibbonGroup, std::move(OnChanged))
{
    SyncCheckbox = BindEditItem(QStringLiteral("bchbSyncWithRef"), true, 0);
}

// --- set-up ------------------------------------------------------------------------------------

namespace {

// Gives null when there is no current alternative, so callers test the result before they touch an
// item.
TProjectID* CurrentPID()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? ProjectIDOf(*alt) : nullptr;
}

// SolverBoxValidate fills %1 with the solver's short name. The text is read as Latin-1, so it must
// stay within that character set.
const char* const NotInstalledWarning = "%1 is not installed. Set its path under Main settings -> Solver.";

}  // namespace

// The four pointers do not own their groups. They are cleared before the base class releases the
// groups, so that the null tests at the top of the other methods hold and no method reaches a
// deleted group.
void TProjectIDRibbon::ReleaseControlGroups()
{
    CalcMethodControls = nullptr;
    CalcTimeControls = nullptr;
    SettingsControls = nullptr;
    SyncControls = nullptr;
    TRibbonTabInstance::ReleaseControlGroups();
}

void TProjectIDRibbon::AssignCalcMethodControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TCalcMethodControls>(
        RibbonGroup, [this](TKVMain& Alt) { OnCalcMethodChanged(Alt); }, &TProjectIDRibbon::CheckForRefSync);
    // The raw pointer has to be taken before the move in the next line, which leaves g empty.
    CalcMethodControls = g.get();
    AddControlGroup(std::move(g));
    // Lets the tab refuse a solver that is not installed before the choice becomes the value of
    // the box.
    CalcMethodControls->SolverBox->OnValidate = [this](TKXBarEditItem* Sender, const QString& Text, bool& Accept) {
        SolverBoxValidate(Sender, Text, Accept);
    };
    // Must come after CalcMethodControls is set, because SetupMILPSolvers returns at once without
    // it and the solver box would stay empty.
    SetupMILPSolvers();
}

// The entries of the step length box are not filled here; UpdateTimeFromData fills them together
// with PeriodMinuteList.
void TProjectIDRibbon::AssignCalcTimeControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TCalcTimeControls>(
        RibbonGroup, [this](TKVMain& Alt) { OnTimeChanged(Alt); }, &TProjectIDRibbon::CheckForRefSync);
    CalcTimeControls = g.get();
    AddControlGroup(std::move(g));
}

void TProjectIDRibbon::AssignSettingsControls(TKXRibbonGroup* RibbonGroup)
{
    auto g = std::make_unique<TSettingsBoxes>(
        RibbonGroup, [this](TKVMain& Alt) { OnSettingsChanged(Alt); }, &TProjectIDRibbon::CheckForRefSync);
    SettingsControls = g.get();
    AddControlGroup(std::move(g));
}

void TProjectIDRibbon::AssignSyncControls(TKXRibbonGroup* RibbonGroup)
{
    // This group takes a plain change notice instead of a procedure per alternative, so
    // OnSyncControlsChanged looks up the current alternative itself.
    auto g = std::make_unique<TCompareSyncControls>(RibbonGroup, [this](QObject* Sender) { OnSyncControlsChanged(Sender); });
    SyncControls = g.get();
    AddControlGroup(std::move(g));
}

// --- data to items ---------------------------------------------------------------------------------

void TProjectIDRibbon::UpdateIndexFromData(TKXBarEditItem& ComboBox)
{
    const TProjectID* pid = CurrentPID();
    if (!pid) return;
    // Without this, setting the text could be taken for a module change by the user;
    // ChangeIdentificationModule returns while values are being updated.
    TUpdatingValues updating(*this);
    // Stays in the box when none of the four module flags is set. With more than one set, the
    // first in the order of the tests below wins.
    QString text = QStringLiteral("Module Error");
    if (pid->DesignModuleSelected()) text = ModuleTypeName(DESIGN);
    else if (pid->InvestModuleSelected()) text = ModuleTypeName(FINANCE);
    else if (pid->BudgetModuleSelected()) text = ModuleTypeName(ACCOUNTING);
    else if (pid->OperationModuleSelected()) text = ModuleTypeName(OPERATION);
    ComboBox.SetEditValue(text);
}

namespace {

// "Sites Overview" is for projects with hydraulic transmission constraints only.
void EnableSitesOverview(const TRibbonControlsGroup& Group, bool Hydraulic)
{
    // Works through the ribbon the group sits on; without a group or an action of that name
    // nothing happens.
    if (TKXRibbonGroup* g = Group.ribbonGroup())
        if (QAction* a = g->Ribbon().Action(QStringLiteral("bbtnSitesOverview"))) a->setEnabled(Hydraulic);
}

}  // namespace

void TProjectIDRibbon::UpdateSettingsFromData()
{
    const TProjectID* pid = CurrentPID();
    if (!pid || !SettingsControls) return;
    TUpdatingValues updating(*this);
    SettingsControls->StartUpBox->SetEditValue(pid->StartingUPSelected());
    SettingsControls->FixPeriodBox->SetEditValue(pid->AllowOperationInFixedPeriods());
    SettingsControls->HydraulicTransBox->SetEditValue(pid->IncludeTransmissionConstraints());
    // The action follows the same flag as the box above. OnSettingsChanged repeats this after an
    // edit, so both paths must keep the two in step.
    EnableSitesOverview(*SettingsControls, pid->IncludeTransmissionConstraints());
}

void TProjectIDRibbon::UpdateTimeFromData()
{
    const TProjectID* pid = CurrentPID();
    if (!pid || !CalcTimeControls) return;
    TUpdatingValues updating(*this);
    TCalcTimeControls& c = *CalcTimeControls;
    QStringList captions;
    TProjectIDInterpretor::GenerateCalcStepLengths(captions, PeriodMinuteList);
    // Fills the captions and PeriodMinuteList in one call. OnTimeChanged uses the position of a
    // caption in the box as the index into PeriodMinuteList, so neither may be changed alone.
    c.calcLengthBox->SetItems(captions);
    c.calcLengthBox->SetEditValue(TProjectIDInterpretor::CalcStepCaption(pid->CalcPeriodLengthMinutes()));
    c.asynchWarnCheckBox->SetEditValue(pid->WarnTimeStepResolution());
    // Index 0 is the month and index 1 the year; OnTimeChanged reads the box back in the same
    // order.
    SetBarComboItemIndex(*c.optimisePeriodBox, pid->OptimizationPeriodLength() == oplYear ? 1 : 0);
    c.TransStorageCheckBox->SetEditValue(pid->TransferInMonthCalc());
    c.ExtendTSeriesSpin->SetEditValue(double(pid->ExtendTSDays()));
    c.ShowCalcTimeCheckBox->SetEditValue(pid->ShowCalcTime());
}

void TProjectIDRibbon::UpdateCalcMethodFromData()
{
    const TProjectID* pid = CurrentPID();
    if (!pid || !CalcMethodControls) return;
    // Selects the solver and sets what is visible. It takes its own updating guard, so it can also
    // be called alone.
    UpdateCalcMethodControls();
    TUpdatingValues updating(*this);
    TCalcMethodControls& c = *CalcMethodControls;
    c.MaxCalcCombo->SetEditValue(double(pid->MilpMaxSec()));
    c.IgnoreWarn->SetEditValue(pid->MilpIgnoreMaxRunTimeExceed());
    // The project holds the gap as a fraction and the box shows percent: 0.02 appears as 2.
    // OnCalcMethodChanged divides by 100 again.
    c.GapBox->SetEditValue(pid->MilpCbcRatio() * 100);
    c.PrivateWire->SetEditValue(pid->PrivateWireOperationEnabled());
    // The button serves only to reach the window it sits in, from where ShowCalcMethodOnRibbon
    // searches for the buttons by name.
    if (QWidget* method = c.FindItem(QStringLiteral("bbCalcMethod"))) ShowCalcMethodOnRibbon(*method->window(), pid);
}

void TProjectIDRibbon::UpdateMeassuringUnitsFromData(QComboBox& ComboBox)
{
    const TSettings* s = Settings();
    if (!s) return;
    TUpdatingValues updating(*this);
    QStringList names;
    for (const TTemplateItem& t : SelectTemplateItems()) names << t.Text;
    QStringList now;
    for (int i = 0; i < ComboBox.count(); ++i) now << ComboBox.itemText(i);
    // The box is refilled only when its texts differ from the template names; clearing a QComboBox
    // also drops its current entry.
    if (now != names) {
        ComboBox.clear();
        ComboBox.addItems(names);
    }
    // The template's number is used as the index in the box, so the names must stay in enum order.
    // A number past the end leaves the selection as it is.
    if (int(s->UnitTemplate) < names.size()) ComboBox.setCurrentIndex(int(s->UnitTemplate));
}

void TProjectIDRibbon::UpdateSyncFromData()
{
    const TProjectID* pid = CurrentPID();
    if (!pid || !SyncControls) return;
    TUpdatingValues updating(*this);
    // The box is the inverse of the flag: ticked means that the alternative still follows the
    // reference.
    SyncControls->SyncCheckbox->SetEditValue(!pid->ModifiedInAlternative());
}

// Selects the entry of the project's solver and sets which items of the group are visible. Without
// a current project the selection stays as it is, but the visibility is still set.
void TProjectIDRibbon::UpdateCalcMethodControls()
{
    if (!CalcMethodControls) return;
    TCalcMethodControls& c = *CalcMethodControls;
    if (const TProjectID* pid = CurrentPID()) {
        TUpdatingValues updating(*this);
        for (size_t i = 0; i < c.SolverChoices.size(); ++i) {
            const TSolverChoice& ch = c.SolverChoices[i];
            if (ch.Engine != pid->SolverEngine()) continue;
            // External solvers all share one engine value, so the handle has to decide between
            // them. With four built-in entries and external handles 5 and 9, the externals sit at
            // 4 and 5; a project with handle 9 passes over index 4 and selects index 5.
            if (ch.Engine == solvEngExternal && ch.ExternalHandle != pid->SolverEngineExternalHandle()) continue;
            SetBarComboItemIndex(*c.SolverBox, int(i));
            break;
        }
    }
    // Hidden, but still loaded and written back with the other items, so the project's value
    // passes through the box.
    c.PrivateWire->setVisible(false);
    // The casts bring the items to one pointer type, which the braced list needs in order to be
    // deduced.
    for (QWidget* w : {static_cast<QWidget*>(c.MaxCalcLabel), static_cast<QWidget*>(c.MaxCalcCombo),
                       static_cast<QWidget*>(c.IgnoreWarn), static_cast<QWidget*>(c.GapLabel),
                       static_cast<QWidget*>(c.GapBox), c.MILPSettingsButton})
        w->setVisible(true);
}

// Fills the box and SolverChoices side by side: each added entry is followed by one push_back, so
// that index i means the same solver in both. It can be run again when the set of solvers changes,
// since both lists are emptied first.
void TProjectIDRibbon::SetupMILPSolvers()
{
    if (!CalcMethodControls) return;
    TUpdatingValues updating(*this);
    TCalcMethodControls& c = *CalcMethodControls;
    c.SolverBox->ClearItems();
    c.SolverChoices.clear();
    // Built-in solvers that are not installed are listed too, with a suffix. The suffix is part of
    // the entry's text, and SolverBoxValidate turns such a choice down.
    for (TKxSolverEngine e : {solvEngHiGHS, solvEngCbc, solvEngGurobiLocal, solvEngCplex}) {
        const QString name = MilpSolverShortName(e, 0);
        BarComboAddItem(*c.SolverBox,
                        IsMilpSolverAvailable(e) ? name : QStringLiteral("%1 (not installed)").arg(name));
        c.SolverChoices.push_back({e, 0});
    }
    const TKxDSolverExternalSetups& setups = GetExternalSolverSetups();
    for (int32_t i = 0; i < setups.Count(); ++i) {
        BarComboAddItem(*c.SolverBox, setups.Items(i).Name());
        // The handle is kept with the engine because the engine value alone does not tell one
        // external solver from another.
        c.SolverChoices.push_back({solvEngExternal, setups.Items(i).Handle()});
    }
    // Selects the project's solver again in the refilled list.
    UpdateCalcMethodControls();
}

// --- items to data ----------------------------------------------------------------------------------

bool TProjectIDRibbon::CheckForRefSync(TKVMain& AKVMain)
{
    // True for an alternative whose data has left the reference; also false when there is no
    // project data to ask.
    const TProjectID* pid = ProjectIDOf(AKVMain);
    return pid && pid->ModifiedInAlternative();
}

// Turns down a listed solver whose engine is not available. For other items, for text that is not
// in the list and for available engines it returns without touching Accept, so the caller's value
// stands.
void TProjectIDRibbon::SolverBoxValidate(TKXBarEditItem* Sender, const QString& NewText, bool& Accept)
{
    if (!CalcMethodControls || Sender != CalcMethodControls->SolverBox) return;
    const int i = BarComboIndexOf(*Sender, NewText);
    const auto& choices = CalcMethodControls->SolverChoices;
    if (i < 0 || size_t(i) >= choices.size() || IsMilpSolverAvailable(choices[size_t(i)].Engine)) return;
    Accept = false;
    // The warning appears only for a text that differs from the present value, so validating the
    // value already shown is refused without a message.
    if (NewText != Sender->TextValue())
        ReportEventMessage(QString::fromLatin1(NotInstalledWarning).arg(MilpSolverShortName(choices[size_t(i)].Engine, 0)),
                           etWarning);
}

// Takes over the whole group at each change, not just the item that was edited, so items left
// alone write back the value they show.
void TProjectIDRibbon::OnCalcMethodChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !CalcMethodControls) return;
    TProjectID* pid = ProjectIDOf(AKVMain);
    if (!pid) return;
    TCalcMethodControls& c = *CalcMethodControls;
    // An empty box gives -1, which leaves method and engine alone while the other settings below
    // are still taken.
    const int i = c.SolverBox->TextValue().isEmpty() ? -1 : BarComboIndexOf(*c.SolverBox, c.SolverBox->TextValue());
    if (i >= 0 && size_t(i) < c.SolverChoices.size()) {
        const TSolverChoice& ch = c.SolverChoices[size_t(i)];
        // Runs whenever the box holds a listed solver, so a change to another item of the group
        // turns the MILP method on as well.
        pid->SetUseMilpSolver(true);
        pid->SetSolverEngine(ch.Engine);
        if (ch.Engine == solvEngExternal) pid->SetSolverEngineExternalHandle(ch.ExternalHandle);
        // The calculation-method button tells the method.
        if (QWidget* method = c.FindItem(QStringLiteral("bbCalcMethod"))) ShowCalcMethodOnRibbon(*method->window(), pid);
    }
    // A time that is no whole number of seconds, or a negative one, is not taken.
    const QVariant max = c.MaxCalcCombo->EditValue();
    const double seconds = max.toDouble();
    // The type test turns down a value that is not held as a double, such as typed text. 90.0 is
    // stored as 90, while 90.5 or -1 makes the box show the stored time again. NaN fails too, as
    // it is unequal to its own floor. The upper limit is the largest int32_t, which keeps the cast
    // below in range.
    if (max.typeId() != QMetaType::Double || seconds < 0 || seconds != std::floor(seconds) || seconds > 2147483647.0) {
        TUpdatingValues updating(*this);
        c.MaxCalcCombo->SetEditValue(double(pid->MilpMaxSec()));
    } else {
        pid->SetMilpMaxSec(int32_t(seconds));
    }
    pid->SetMilpIgnoreMaxRunTimeExceed(c.IgnoreWarn->EditValue().toBool());
    // Percent back to a fraction: 2 in the box is stored as 0.02.
    pid->SetMilpCbcRatio(c.GapBox->NumberValue() / 100);
    pid->SetPrivateWireOperationEnabled(c.PrivateWire->EditValue().toBool());
    UpdateCalcMethodControls();
}

void TProjectIDRibbon::OnTimeChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !CalcTimeControls) return;
    TProjectID* pid = ProjectIDOf(AKVMain);
    if (!pid) return;
    TCalcTimeControls& c = *CalcTimeControls;
    const int i = BarComboIndexOf(*c.calcLengthBox, c.calcLengthBox->TextValue());
    // The comparison with the present step matters because this handler runs for each item of the
    // group; without it a mere tick elsewhere would rebuild the time series.
    if (i >= 0 && size_t(i) < PeriodMinuteList.size() && PeriodMinuteList[size_t(i)] != pid->CalcPeriodLengthMinutes()) {
        pid->SetCalcPeriodLengthMinutes(PeriodMinuteList[size_t(i)]);
        // The series of the alternative whose step changed are made anew for it.
        TCurrentKVMainGuard restore;
        // GetExtCondCalc takes no alternative, so the changed one is made current for the call.
        // The guard above puts the former one back at the end of this block.
        SetCurrentKVMain(&AKVMain);
        if (TExtCondCalc* ec = GetExtCondCalc()) ec->TimeSeriesFullUpdate();
    }
    pid->SetWarnTimeStepResolution(c.asynchWarnCheckBox->EditValue().toBool());
    pid->SetOptimizationPeriodLength(BarComboItemIndex(*c.optimisePeriodBox) == 0 ? oplMonth : oplYear);
    pid->SetTransferInMonthCalc(c.TransStorageCheckBox->EditValue().toBool());
    // A negative number is shown and stored as 0. The guard keeps the corrected text from running
    // this handler again.
    double days = c.ExtendTSeriesSpin->NumberValue();
    if (days < 0) {
        TUpdatingValues updating(*this);
        c.ExtendTSeriesSpin->SetEditValue(0.0);
        days = 0;
    }
    // The cast drops a fraction, so 2.7 days become 2, and the limit keeps a huge entry within
    // int32_t.
    pid->SetExtendTSDays(int32_t(std::min(days, 2147483647.0)));
    pid->SetShowCalcTime(c.ShowCalcTimeCheckBox->EditValue().toBool());
}

void TProjectIDRibbon::OnSettingsChanged(TKVMain& AKVMain)
{
    if (currentlyUpdatingValues || !SettingsControls) return;
    TProjectID* pid = ProjectIDOf(AKVMain);
    if (!pid) return;
    pid->SetStartingUPSelected(SettingsControls->StartUpBox->EditValue().toBool());
    pid->SetAllowOperationInFixedPeriods(SettingsControls->FixPeriodBox->EditValue().toBool());
    pid->SetIncludeTransmissionConstraints(SettingsControls->HydraulicTransBox->EditValue().toBool());
    // Done after the flag is stored, and only while it is on; switching the constraints off
    // changes no temperatures here.
    if (pid->IncludeTransmissionConstraints())
        if (TSitesDataCalc* sites = GetSitesDataCalc()) sites->ApplyHydraulicTemperatureDefaults();
    // The handler can be run for an alternative that is not the current one, but the ribbon shows
    // the current one, so only that may switch the action.
    if (&AKVMain == CurrentKVMain()) EnableSitesOverview(*SettingsControls, pid->IncludeTransmissionConstraints());
}

void TProjectIDRibbon::OnMeassureUnitsChanged(QComboBox& ComboBox)
{
    TSettings* s = Settings();
    if (currentlyUpdatingValues || !s) return;
    int i = ComboBox.findText(ComboBox.currentText());
    // With an empty box no index can be found in it, so the text is looked up among the templates
    // themselves.
    if (ComboBox.count() == 0) {
        i = -1;
        const auto& items = SelectTemplateItems();
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].Text == ComboBox.currentText()) i = int(k);
    }
    // A text that names no template leaves the settings untouched.
    if (i < 0) return;
    // Entries beyond tutUserDefined are all treated as user defined, so no value outside the enum
    // is stored.
    const TUnitTemplate t = i <= int(tutUserDefined) ? TUnitTemplate(i) : tutUserDefined;
    // Number, name and the unit settings derived from them are set together, so that they describe
    // the same template.
    s->UnitTemplate = t;
    s->UnitTemplateStr = TSettings::TemplateName(t);
    s->PhysSettingsFromBuildInTemplate(t);
}

void TProjectIDRibbon::OnSyncControlsChanged(QObject*)
{
    if (currentlyUpdatingValues || !SyncControls) return;
    // Edit forms are stopped before the project data is read or replaced.
    KVMainList().StopEditFormsAll();
    TKVMain* alt = CurrentKVMain();
    TProjectID* pid = alt ? ProjectIDOf(*alt) : nullptr;
    if (!pid) return;
    // Unticking only marks the alternative as changed; nothing is lost, so no question is asked.
    if (!SyncControls->SyncCheckbox->EditValue().toBool()) {
        pid->SetModifiedInAlternative(true);
        return;
    }
    const QString question =
        QStringLiteral("All changes done to %1 in this alternative will be lost when synchronizing to reference. "
                       "Are you sure?")
            .arg(pid->GetDataName());
    // Any answer but Yes clears the tick again and leaves the alternative's data as it is.
    if (axsMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        SyncControls->SyncCheckbox->SetEditValue(false);
        return;
    }
    // The first entry of the list is the reference.
    TKVMain* ref = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
    const TProjectID* refPid = ref ? ProjectIDOf(*ref) : nullptr;
    // Skipped when the current alternative is the reference itself, where there is nothing to
    // copy.
    if (refPid && refPid != pid) pid->Assign(*refPid);
    // Both flags are set after Assign, so they hold whatever the copy brought along.
    pid->SetModifiedInAlternative(false);
    pid->SetCalcChanged(true);
    if (KVMainHooks().UpdateInternalData) KVMainHooks().UpdateInternalData();
    // The data changed behind the items, so the three groups are loaded again from it.
    UpdateSettingsFromData();
    UpdateTimeFromData();
    UpdateCalcMethodFromData();
}

// Applies the module chosen in the box: check and question first, then the rules, then the data of
// the reference. Nothing is written before the user has agreed.
void TProjectIDRibbon::ChangeIdentificationModule(const TChangeIdentificationVars& CIMVars)
{
    if (currentlyUpdatingValues || !CIMVars.comboBox) return;
    TKXBarEditItem& combo = *CIMVars.comboBox;
    // The position in the box is taken as the TModuleTypes value, so the entries must stand in
    // enum order from DESIGN to OPERATION. A text that is not found ends here.
    const int asked = BarComboIndexOf(combo, combo.TextValue());
    if (asked < int(DESIGN) || asked > int(OPERATION)) return;
    TProjectIDInterpretor& rules = GetProjectIDInterpretor();
    TWarningFlagVars wf = TWarningFlagVars::create(TModuleTypes(asked), false, QString());
    rules.CheckForWarningFlags(wf);
    if (wf.warningFlag && axsMessageDlg(wf.warningStr, mtInformation, {mbOK, mbCancel}, 0) != mrOk) {
        // Setting the box back runs this again for the current module (its period rule).
        TModuleTypes current = DESIGN;
        if (TProjectIDInterpretor::CurrentModuleType(current)) combo.SetEditValue(ModuleTypeName(current));
        return;
    }
    rules.UpdateProjectModule(TModuleTypes(asked));
    rules.setPreModuleSelection();
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    TCurrentKVMainGuard restore;
    // The module is written to the reference, whichever alternative is current. The guard above
    // restores the current one on every way out, also on the early return below.
    SetCurrentKVMain(list.Items(0));
    TProjectID* pid = ProjectIDOf(*list.Items(0));
    if (!pid) return;
    SetModuleFlag(*pid, TModuleTypes(asked));
    rules.WriteModuleDataToKVMain(*pid);
}

// The number must equal the one TabID returns.
TProjectIDRibbon& GetProjectIDRibbon() { return RibbonTabInstanceOf<TProjectIDRibbon>(100); }

}  // namespace kx
