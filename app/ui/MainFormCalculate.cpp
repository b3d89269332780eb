// The main window's calculation commands: "Calculate" (the current alternative) and
// "Calculate all alternatives" show the first report of an alternative's report tree
// through its data main window, with ForceCalculation set around the click so that the
// alternative's show-report operation calculates first; the warning question before
// them, the two abort buttons of the status row, the mixed-integer switch and the
// calculation-method page. The capacity optimiser and the trading module's stepping run
// are windows of their own folders (MainFormServices).
#include "app/ProgramCalculation.h"
#include "app/ProjectIDInterpretor.h"
#include "app/ui/KXMainFrm.h"

#include "app/ui/DataMainWindow.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/ProjectIDRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <utility>

namespace kx {

namespace {

const char* const CalcAllStatusKey = "CalcAll";
const char* const CalcReportsTab = "Reports";

TProjectID* CalcProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

// The register entry a report-tree node opens (a node of years opens its first child's).
int32_t CalcNodeReportNdx(const TReportTreeNode& Node)
{
    if (Node.Data >= 0) return Node.Data;
    return Node.Children.empty() ? -1 : Node.Children.front().Data;
}

}  // namespace

void TKXMainForm::BuildCalcCommands()
{
    TKXRibbon& r = *ribbonMain;
    const QString home = QStringLiteral("Home");
    const QString calc = QStringLiteral("Calculate");
    auto button = [&r](const QString& Tab, const QString& Group, const char* Action, const char* Caption,
                       const char* Hint, const char* ButtonName) {
        QToolButton* b = r.AddButton(Tab, Group, QLatin1String(Action), QLatin1String(Caption));
        if (*Hint) b->defaultAction()->setToolTip(QLatin1String(Hint));
        if (ButtonName) b->setObjectName(QLatin1String(ButtonName));
        return b;
    };
    button(home, calc, "acCalculate", "Calculate", "Calculate", "bbtnCalculate");
    button(home, calc, "bbtnCalculateAll", "Calculate All", "Calculate all alternatives", nullptr);
    button(home, calc, "acOptimize", "OPTIMIZE", "", "bbtnOptimize");
    button(home, calc, "Action1", "Stepping", "", "buStepping");
    button(QStringLiteral("Reports"), QStringLiteral("Compare"), "bbtCalculateAll", "Calculate All",
           "Calculate all alternatives", nullptr);
    r.AddAction(QStringLiteral("acCalculateAll"), QStringLiteral("Calculate All"))
        ->setToolTip(QStringLiteral("Calculate all alternatives"));
    QToolButton* milp = button(QStringLiteral("Project Setup"), QStringLiteral("Calculation Method"), "bbCheckUseMilp",
                               "Use MILP Solver", "Use MILP Solver", nullptr);
    milp->defaultAction()->setCheckable(true);
    bbCalcMethod->defaultAction()->setToolTip(QStringLiteral("Calculation method"));

    auto on = [this, &r](const char* Name, auto&& Handler) {
        connect(r.Action(QLatin1String(Name)), &QAction::triggered, this, std::forward<decltype(Handler)>(Handler));
    };
    on("acCalculate", [this] { bbtnCalculateClick(); });
    for (const char* name : {"bbtnCalculateAll", "bbtCalculateAll", "acCalculateAll"})
        on(name, [this] { bbtnCalculateAllClick(); });
    on("acOptimize", [this] { bbtnOptimizeClick(); });
    on("Action1", [this] { MarketCalc1Execute(); });
    on("bbCheckUseMilp", [this] { bbCheckUseMilpClick(); });
    connect(bbCalcMethod->defaultAction(), &QAction::triggered, this, [this] { bbCalcMethodClick(); });
    // The capacity optimiser and the trading module's stepping are not in every build.
    r.Action(QStringLiteral("acOptimize"))->setEnabled(bool(MainFormServices().ShowCapacityOptimiser));
    r.Action(QStringLiteral("Action1"))->setEnabled(bool(MainFormServices().RunTradingStepping));
    // "Calculate" on the quick-access toolbar.
    QToolBar* qa = r.QuickAccessBar();
    qa->addAction(r.Action(QStringLiteral("acCalculate")));
    if (QWidget* w = qa->widgetForAction(r.Action(QStringLiteral("acCalculate"))))
        w->setObjectName(QStringLiteral("bbtQACalculate"));

    // A tab the ribbon shows during a calculation (the context tab of a grid opened
    // meanwhile) freezes as the others did.
    connect(ribbonMain, &QTabWidget::currentChanged, this, [this] {
        if (FStatusFrozen && RunningKVMain()) ApplyStatusFreeze();
    });

    // The abort buttons of the status row.
    auto* row = qobject_cast<QHBoxLayout*>(panStatus->layout());
    btAbort = new QToolButton(panStatus);
    btAbort->setObjectName(QStringLiteral("btAbort"));
    btAbort->setText(QStringLiteral("Abort"));
    btAbortAll = new QToolButton(panStatus);
    btAbortAll->setObjectName(QStringLiteral("btAbortAll"));
    btAbortAll->setText(QStringLiteral("Abort All"));
    if (row) {
        row->insertWidget(row->indexOf(PBarCalc) + 1, btAbort);
        row->insertWidget(row->indexOf(btAbort) + 1, btAbortAll);
    }
    connect(btAbort, &QToolButton::clicked, this, [this] { btAbortClick(); });
    connect(btAbortAll, &QToolButton::clicked, this, [this] { btAbortAllClick(); });
}

void TKXMainForm::SelectFirstReport(TKXDataMainWindowBase& View)
{
    QTreeView* tree = View.ReportTree();
    if (!tree || !tree->model()) return;
    const QAbstractItemModel* model = tree->model();
    // The first report of the tree that has a window in the program (the windows of the
    // reports before it may be missing from a build); its first year when it has years.
    const TRepFormDataRegister& reg = RepFormDataRegister();
    int row = -1;
    const std::vector<TReportTreeNode>& nodes = View.Alternative().ReportTV().Nodes;
    for (const TReportTreeNode& n : nodes) {
        const int32_t ndx = CalcNodeReportNdx(n);
        if (ndx < 0 || ndx >= reg.Count() || !ReportFormAvailable(reg.Entry(ndx).RootBaseID)) continue;
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i, 0).data().toString() == n.Text) {
                row = i;
                break;
            }
        if (row >= 0) break;
    }
    if (row < 0) row = 0;
    const QModelIndex top = model->index(row, 0);
    if (!top.isValid()) return;
    if (model->rowCount(top) > 0) {
        tree->setCurrentIndex(model->index(0, 0, top));
        View.FExpanding = false;
    } else {
        tree->setCurrentIndex(top);
    }
}

void TKXMainForm::SetForceCalculation(bool Value)
{
    FForceRunsAtStart = ProgramCalculationRuns();
    FForceCalculation = Value;
}

void TKXMainForm::CalculateShowingFirstReport(TKXDataMainWindowBase& View)
{
    View.Alternative().ClearWarningList();
    SelectFirstReport(View);
    SetForceCalculation(true);
    TFinally clear([this] { SetForceCalculation(false); });
    // The run keeps its alternative current while a person looks at the reports and the
    // data of the tab shown meanwhile.
    TKVMain* shown = nullptr;
    if (QWidget* page = pcDataForms->currentWidget())
        for (auto it = FDataForms.cbegin(); it != FDataForms.cend(); ++it)
            if (it.value() == page) shown = it.key();
    const bool held = HoldCurrentKVMainForRun(true, shown);
    ApplyStatusFreeze();
    // The run ends the hold itself; a run that did not start leaves it here.
    TFinally release([this, held] {
        if (held) HoldCurrentKVMainForRun(false);
        ApplyStatusFreeze();
    });
    View.TreeView2PublicClick();
}

void TKXMainForm::ApplyStatusFreeze()
{
    // What was disabled for a calculation comes back first.
    for (const QPointer<QWidget>& w : std::exchange(FRunFrozen, {}))
        if (w) w->setEnabled(true);
    const bool run = FStatusFrozen && RunningKVMain();
    ribbonMain->setEnabled(!FStatusFrozen || run);
    pcDataForms->setEnabled(!FStatusFrozen || run);
    for (TKXDataMainWindowBase* view : std::as_const(FDataForms))
        if (view) view->SetLookOnly(run);
    if (!run) return;
    auto freeze = [this](QWidget* W) {
        if (!W || !W->isEnabled()) return;
        W->setEnabled(false);
        FRunFrozen << W;
    };
    // Nothing that opens, saves, changes or calculates the project: the tabs but the
    // reports', the file menu, the quick-access bar, and on the reports' tab the
    // commands that edit or calculate.
    freeze(ribbonMain->ApplicationButton());
    freeze(ribbonMain->QuickAccessBar());
    const QString reports = QLatin1String(CalcReportsTab);
    for (int i = 0; i < ribbonMain->count(); ++i)
        if (ribbonMain->tabText(i) != reports) freeze(ribbonMain->widget(i));
    for (const char* group : {"Inputs", "Compare", "Report Tools"})
        freeze(ribbonMain->FindGroup(reports, QLatin1String(group)));
}

void TKXMainForm::FollowShownDataTab()
{
    QWidget* page = pcDataForms->currentWidget();
    for (auto it = FDataForms.cbegin(); it != FDataForms.cend(); ++it)
        if (it.value() == page && it.key() != CurrentKVMain()) {
            SetCurrentKVMain(it.key());
            UpdateAlternativeControls();
            SetMainCaption();
            return;
        }
}

bool ReportsWaitForTheRun(TKVMain& Alt)
{
    TKVMain* running = RunningKVMain();
    if (!running || !ActingBesideCalculation()) return false;
    bool calculated = false;
    {
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(&Alt);
        calculated = &Alt != running && !Alt.CalcDataChanged();
    }
    if (calculated) return false;
    const QString name = Alt.GetAltName().isEmpty() ? QStringLiteral("This alternative") : Alt.GetAltName();
    const QString text =
        &Alt == running
            ? QStringLiteral("%1 is being calculated: its reports can be opened when the calculation has ended.").arg(name)
            : QStringLiteral("%1 is not calculated: its reports can be opened when the running calculation has ended.")
                  .arg(name);
    // Not modal: the run waits beneath this click, and a modal box would hold it until
    // the box is closed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return true;
}

bool TKXMainForm::ExitWhenWarning(TKVMain* AKVMain)
{
    if (!TryToCloseOverview()) return true;
    QStringList warnings;
    if (AKVMain) {
        if (AKVMain->PopulateWarningList()) warnings = WarningsBeforeRun(*AKVMain);
    } else {
        TCurrentKVMainGuard keep;
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            SetCurrentKVMain(list.Items(i));
            if (list.Items(i)->PopulateWarningList()) warnings << WarningsBeforeRun(*list.Items(i));
        }
    }
    if (warnings.isEmpty()) return false;
    return axsMessageDlg(WarningsQuestion(warnings), mtWarning, {mbOK, mbCancel}, 0) != mrOk;
}

QStringList WarningsBeforeRun(TKVMain& Alt)
{
    QStringList warnings = Alt.WarningList();
    // A warning of a run by the other method (a mixed-integer solve's simultaneous import
    // and export before a run by priority) says nothing of the run about to start; the
    // warning button still lists it.
    if (const TProjectID* pid = ProjectIDOf(Alt); pid && pid->CalcSummaryMilp != pid->UseMilpSolver())
        for (const QString& line : pid->CalcSummaryWarnings) warnings.removeAll(line);
    return warnings;
}

QString DifferentMethodsQuestion()
{
    QStringList lines;
    QSet<QString> methods;
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TProjectID* pid = ProjectIDOf(*list.Items(i));
        if (!pid) continue;
        const QString method = CalculationMethodName(*pid);
        methods.insert(method);
        lines << QStringLiteral("- %1: %2").arg(list.Items(i)->GetAltName(), method);
    }
    if (methods.size() < 2) return QString();
    return QStringLiteral("The alternatives are calculated by different methods:\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nTheir results then differ by the method too. Each alternative has its own method "
                          "(Project Setup, \"Use MILP Solver\").\n\nContinue calculation?");
}

QString WarningsQuestion(const QStringList& Warnings)
{
    // The question says what is wrong: the first few warnings themselves, the rest counted.
    constexpr qsizetype kShown = 5;
    QString text = Warnings.size() == 1 ? QStringLiteral("The project has a warning:")
                                        : QStringLiteral("The project has %1 warnings:").arg(Warnings.size());
    for (qsizetype i = 0; i < std::min(kShown, Warnings.size()); ++i)
        text += QStringLiteral("\n- ") + Warnings[i].trimmed();
    if (Warnings.size() > kShown)
        text += QStringLiteral("\n(%1 more under the warning button)").arg(Warnings.size() - kShown);
    return text + QStringLiteral("\n\nContinue calculation?");
}

void TKXMainForm::bbtnCalculateClick()
{
    TKVMain* alt = CurrentKVMain();
    TFinally errButton([this] { UpdateErrButton(); });
    if (!alt || ExitWhenWarning(alt)) return;
    TKXDataMainWindowBase* view = FDataForms.value(alt);
    if (!view) return;
    // In the market module the calculation is the simulated trading over the period.
    if (const TProjectID* pid = CalcProjectID();
        pid && pid->MarketModuleSelected() && MainFormServices().RunTradingStepping) {
        MarketCalc1Execute();
        ribbonMain->ActivateTab(QLatin1String(CalcReportsTab));
        return;
    }
    CalculateShowingFirstReport(*view);
    FollowShownDataTab();
    ribbonMain->ActivateTab(QLatin1String(CalcReportsTab));
}

void TKXMainForm::bbtnCalculateAllClick()
{
    if (ExitWhenWarning(nullptr)) return;
    if (const QString methods = DifferentMethodsQuestion();
        !methods.isEmpty() && axsMessageDlg(methods, mtWarning, {mbOK, mbCancel}, 0) != mrOk)
        return;
    TStatusMsg* status = GetStatusMsg();
    const QString key = QLatin1String(CalcAllStatusKey);
    status->QueueStatus(key, QStringLiteral("Calculating"), QString());
    FAbortAllPressed = false;
    {
        TKVMain* current = CurrentKVMain();
        TFinally restore([this, current, status, key] {
            SetCurrentKVMain(current);
            status->FreeStatus(key);
            FAbortAllPressed = false;
        });
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* alt = list.Items(i);
            SetCurrentKVMain(alt);
            if (TKXDataMainWindowBase* view = FDataForms.value(alt)) CalculateShowingFirstReport(*view);
            if (status->AbortedAll || FAbortAllPressed) break;
        }
    }
    FollowShownDataTab();
    UpdateErrButton();
    ribbonMain->ActivateTab(QLatin1String(CalcReportsTab));
}

void TKXMainForm::sbuForceCalcClick()
{
    if (TKVMain* alt = CurrentKVMain()) alt->ForceCalulation = true;
}

void TKXMainForm::btAbortClick()
{
    TStatusMsg* status = GetStatusMsg();
    status->Aborted = true;
    // A calculation that runs still holds the project: its status row (with "Stopping
    // calculations") and the frozen commands stay until it has stopped; its end closes
    // the status.
    if (const TProjectID* pid = CalcProjectID(); pid && pid->CalculationInProgress) return;
    status->FreeStatus(QLatin1String(CalcAllStatusKey));
    status->KeyDownCheck();
    status->SetActive(false);
}

void TKXMainForm::btAbortAllClick()
{
    FAbortAllPressed = true;
    btAbortClick();
    // Set after the status service's own reset, which freeing the status may make.
    TStatusMsg* status = GetStatusMsg();
    status->Aborted = true;
    status->AbortedAll = true;
}

void TKXMainForm::bbtnOptimizeClick()
{
    if (!MainFormServices().ShowCapacityOptimiser) return;
    MainFormServices().ShowCapacityOptimiser(*this);
    activateWindow();
}

void TKXMainForm::MarketCalc1Execute()
{
    const TProjectID* pid = CalcProjectID();
    if (!pid || !pid->MarketModuleSelected()) {
        axsShowMessage(QStringLiteral("Aborted: Market module not selected in projectidentification"));
        return;
    }
    if (!MainFormServices().RunTradingStepping) return;
    TKVMain* alt = CurrentKVMain();
    // A project that cannot be calculated is not walked: its errors show, as for a
    // calculation.
    if (alt && !alt->ReadyForCalculation(false)) {
        if (KVMainHooks().Refreshdata) KVMainHooks().Refreshdata();
        if (KVMainHooks().ShowErrorList) KVMainHooks().ShowErrorList(true);
        UpdateErrButton();
        return;
    }
    MainFormServices().RunTradingStepping(*this);
    // The walk's final calculation is the project's result: the first report shows it.
    TKXDataMainWindowBase* view = alt ? FDataForms.value(alt) : nullptr;
    if (view && !alt->CalcDataChanged()) {
        SelectFirstReport(*view);
        view->TreeView2PublicClick();
    }
    UpdateErrButton();
}

void TKXMainForm::bbCheckUseMilpClick()
{
    TProjectID* pid = CalcProjectID();
    QAction* check = ribbonMain->Action(QStringLiteral("bbCheckUseMilp"));
    if (!pid || !check) return;
    pid->SetUseMilpSolver(check->isChecked());
    ShowCalcMethodOnRibbon(*this, pid);
    SetMainCaption();
}

void TKXMainForm::bbCalcMethodClick()
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* SD = alt ? alt->SubDataById(100) : nullptr;
    if (!SD) return;
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    TKVBaseData* pid = SD->BaseData();
    pid->MyTag = 1;
    TFinally back([pid] { pid->MyTag = 0; });
    alt->StartEditInDlg(SD);
}

}  // namespace kx
