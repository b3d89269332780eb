/*
 * Shows a running calculation in a window where a developer can read its log, hold it at each step
 * and open graphs or the sorted start candidates. RegisterCalcRunUi installs a factory that makes
 * one TeEngDebugWindow for a calculation on the main thread; from then on control comes from the
 * engine, through the two log callbacks and DataUpdated. DataUpdated checks for an abort, moves
 * the status window's progress bar, refreshes the open windows and may hold the engine in a nested
 * event loop until Step is clicked. Widgets exist only after the first show, so the engine's
 * callbacks check visibility before they touch one. The windows keep a plain pointer to the
 * calculation, which therefore has to outlive them.
 */
#include "calcrun/ui/EngDebugForm.h"

#include "calcrun/ui/EngGraphForm.h"
#include "calcrun/ui/EngLoadGraphForm.h"

#include "document/Setting.h"
#include "engine/EngUnit.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

QString BoolText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// A cell that shows its number formatted and sorts by the number, not by the text.
class TNumberItem : public QTableWidgetItem {
public:
    // The number is kept under Qt::UserRole beside the text, where operator< finds it.
    TNumberItem(const QString& Text, double Value) : QTableWidgetItem(Text) { setData(Qt::UserRole, Value); }
    // The table's sort calls this for two cells of one column. As text "10" would come before "9";
    // as numbers 9 comes first.
    bool operator<(const QTableWidgetItem& Other) const override
    {
        return data(Qt::UserRole).toDouble() < Other.data(Qt::UserRole).toDouble();
    }
};

// The commands that would start a calculation while one is held at a step.
const char* const CalculationCommands[] = {"acCalculate", "bbtnCalculate", "bbtnCalculateAll", "bbtCalculateAll",
                                           "acCalculateAll", "bbtnOptimize"};

// Disables the calculation commands of every window for its life and restores them.
class TCalculationCommandsOff {
public:
    // Only actions that are enabled now are switched off and remembered, so one that was already
    // disabled stays so after the destructor. An action reached through two windows is stored
    // once, because it is no longer enabled the second time.
    TCalculationCommandsOff()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QAction* a : w->findChildren<QAction*>())
                for (const char* name : CalculationCommands)
                    if (a->objectName() == QLatin1String(name) && a->isEnabled()) {
                        a->setEnabled(false);
                        FDisabled.push_back(a);
                    }
    }
    ~TCalculationCommandsOff()
    {
        for (QPointer<QAction>& a : FDisabled)
            if (a) a->setEnabled(true);
    }
    // A copy would enable the commands again at its own end while the first object still holds
    // them off.
    TCalculationCommandsOff(const TCalculationCommandsOff&) = delete;
    TCalculationCommandsOff& operator=(const TCalculationCommandsOff&) = delete;

private:
    // QPointer, because an action may be destroyed while the event loop runs during the wait; it
    // then reads as null and the destructor passes over it.
    std::vector<QPointer<QAction>> FDisabled;
};

}  // namespace

// --- the event item ------------------------------------------------------------------------------

TCalcEventItem::TCalcEventItem(TCalculationEvent lEvent, const TSortInfo& lInfo, int32_t lEcuDepth, double lArg1,
                               double lArg2, double lArg3, double lArg4)
    : FEvent(lEvent), FInfo(std::make_unique<TSortInfo>(lInfo)), FEcuDepth(lEcuDepth), FArg1(lArg1), FArg2(lArg2),
      FArg3(lArg3), FArg4(lArg4)
{
}

// The event is logged when its level is at most the value of the log level box. At 0 none is
// logged, at 1 commits and rollbacks are, and at 2 the start trials are as well.
int32_t TCalcEventItem::Level(TCalculationEvent Event) { return Event == TCalculationEvent::ceTryToStart ? 2 : 1; }

// One line of text for the event, indented by one tab for each level of depth. The unit's
// priorities and deltas are read from the unit here, not stored in the item, so the text shows the
// values at the time of the call; DoLog calls it at once.
QString TCalcEventItem::ToString() const
{
    QString s(std::max(FEcuDepth, 0), QLatin1Char('\t'));
    TeEngEnergyConversionUnit* ecu = FInfo->SECU();
    const QString name = ecu ? ecu->Name() : QString();
    const int32_t ndx = FInfo->SNdx();
    switch (FEvent) {
    case TCalculationEvent::ceTryToStart: {
        s += QStringLiteral("Try to start:") + name + QStringLiteral(" at ndx: ") + QString::number(ndx) +
             QStringLiteral(" Priorities ") + QStringLiteral("[Used: ") + FloatToStr(FInfo->SPrio());
        // Lists the priority of every state after the used one: a used priority of 3 with states 3
        // and 7 gives "[Used: 3;3;7]". Without a unit only the used one is shown.
        for (int32_t st = 0; ecu && st < ecu->GetNumberOfPriorityStates(); ++st)
            s += QLatin1Char(';') + FloatToStr(ecu->GetPriority(st, ndx));
        s += QLatin1Char(']');
        break;
    }
    case TCalculationEvent::ceCommit: {
        s += QStringLiteral("Comitted ") + name + QStringLiteral(" at ndx: ") + QString::number(ndx) +
             QStringLiteral(" blocklen:") + QString::number(FInfo->SMinPeriods()) + QStringLiteral(" deltas:") +
             QLatin1Char('[');
        // One delta for each period of the committed block, starting at its index: index 10 with 3
        // periods reads 10, 11 and 12.
        for (int32_t i = 0; i < FInfo->SMinPeriods(); ++i) {
            if (i > 0) s += QLatin1Char(';');
            s += Format(QStringLiteral("%.2f"), {ecu ? ecu->GetDelta(ndx + i) : 0.0});
        }
        s += QLatin1Char(']');
        break;
    }
    case TCalculationEvent::ceRollback:
        s += QStringLiteral("Rollback:") + name;
        break;
    }
    return s;
}

// --- the priority list ---------------------------------------------------------------------------

TeEngPriorityListForm::TeEngPriorityListForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("TeEngPriorityListForm"));
    setWindowTitle(QStringLiteral("Priority List"));
    // Closing the window only hides it. The debug window keeps raw pointers to its lists,
    // refreshes them later and deletes them itself in CloseOwned, so a window that deleted itself
    // would leave a dangling pointer there.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* lay = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    lay->addWidget(Pages);
    // Both headers are hidden and row 0 carries the titles as ordinary cells, so the data start at
    // row 1.
    StringGrid1 = new QTableWidget(1, 8, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->hide();
    const QStringList titles = {"Priority", "ECU", "Index", "Startup", "MinPeriod", "BlockCloser", "PrioState", "Uploader"};
    for (int c = 0; c < titles.size(); ++c) StringGrid1->setItem(0, c, new QTableWidgetItem(titles[c]));
    Pages->addTab(StringGrid1, QStringLiteral("StringList"));
    tvPriorityList = new QTableWidget(0, 10, this);
    tvPriorityList->setObjectName(QStringLiteral("tvPriorityList"));
    tvPriorityList->setHorizontalHeaderLabels({"Priority", "ECU", "Index", "Startup", "MinPeriod", "BlockCloser",
                                               "PrioState", "UpLoader", "MaxDelta0", "MaxDelta1"});
    tvPriorityList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvPriorityList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvPriorityList, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        QMenu menu;
        menu.addAction(QStringLiteral("Copytoclipboard All"), [this] { SetClipboardText(TableText(false)); });
        menu.addAction(QStringLiteral("CopytoClipboardSelected"), [this] {
            if (Pages->currentWidget() == tvPriorityList) SetClipboardText(TableText(true));
        });
        menu.exec(tvPriorityList->viewport()->mapToGlobal(At));
    });
    Pages->addTab(tvPriorityList, QStringLiteral("Tableview"));
}

// Fills the plain grid in the order of the engine's own list, with the priority unrounded; the
// table of UpdateGridview shows the same entries sorted.
void TeEngPriorityListForm::UpdateList()
{
    if (!FCalc) return;
    TSortedList& list = FCalc->SortedList();
    // One row more than the list for the titles. A list that has become shorter loses its surplus
    // rows here.
    StringGrid1->setRowCount(list.Count() + 1);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TSortInfo* it = list.Items(i);
        const QStringList cells = {FloatToStr(it->SPrio()), it->SECU() ? it->SECU()->Name() : QString(),
                                   QString::number(it->SNdx()), BoolText(it->SStartup()),
                                   QString::number(it->SMinPeriods()), BoolText(it->SBlockCloser()),
                                   QString::number(it->SPrioState()), BoolText(it->SUploader())};
        // The table owns its cells: setItem deletes the one it replaces, so repeated updates do
        // not pile up items.
        for (int c = 0; c < cells.size(); ++c) StringGrid1->setItem(i + 1, c, new QTableWidgetItem(cells[c]));
    }
}

void TeEngPriorityListForm::UpdateGridview()
{
    if (!FCalc) return;
    TSortedList& list = FCalc->SortedList();
    // With sorting on, a cell set in the sort column can move its row at once, and the remaining
    // cells of entry i would land in another row.
    tvPriorityList->setSortingEnabled(false);
    tvPriorityList->setUpdatesEnabled(false);
    tvPriorityList->setRowCount(list.Count());
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TSortInfo* it = list.Items(i);
        TeEngEnergyConversionUnit* ecu = it->SECU();
        auto number = [](double v) { return new TNumberItem(FormatFloat(QStringLiteral("0;-0"), v), v); };
        // The fraction is cut off before sorting, so 12.9 and 12.1 both count as 12 and the index
        // decides their order.
        tvPriorityList->setItem(i, 0, number(double(int64_t(it->SPrio()))));
        tvPriorityList->setItem(i, 1, new QTableWidgetItem(ecu ? ecu->Name() : QString()));
        tvPriorityList->setItem(i, 2, number(it->SNdx()));
        tvPriorityList->setItem(i, 3, new QTableWidgetItem(BoolText(it->SStartup())));
        tvPriorityList->setItem(i, 4, new QTableWidgetItem(QString::number(it->SMinPeriods())));
        tvPriorityList->setItem(i, 5, new QTableWidgetItem(BoolText(it->SBlockCloser())));
        tvPriorityList->setItem(i, 6, new QTableWidgetItem(QString::number(it->SPrioState())));
        tvPriorityList->setItem(i, 7, new QTableWidgetItem(BoolText(it->SUploader())));
        // A unit without maximum deltas at the index (or without a second state) shows
        // an empty cell rather than a made-up figure.
        for (int32_t st = 0; st < 2; ++st) {
            QString text;
            // A unit with one state fills column 8 and leaves column 9 empty; an entry without a
            // unit leaves both empty.
            if (ecu && st < ecu->GetNumberOfPriorityStates() && (st == 0 || ecu->GetNumberOfPriorityStates() > 1)) {
                try {
                    text = FormatFloat(st == 0 ? QStringLiteral(",0.00;-,0.00") : QStringLiteral(",0.00 ;-,0.00"),
                                       ecu->GetMaxDelta(st, it->SNdx()));
                } catch (const std::exception&) {
                    text.clear();
                }
            }
            tvPriorityList->setItem(i, 8 + st, new QTableWidgetItem(text));
        }
    }
    tvPriorityList->setUpdatesEnabled(true);
    // Priority, then index, ascending: the table's sort is stable, so the second key first.
    tvPriorityList->sortItems(2, Qt::AscendingOrder);
    // Example: priority/index pairs 2/5, 1/9, 2/3 become 2/3, 2/5, 1/9 by index and then 1/9, 2/3,
    // 2/5 by priority.
    tvPriorityList->sortItems(0, Qt::AscendingOrder);
    tvPriorityList->resizeColumnsToContents();
}

// Rows as tab-separated text in the order shown, without the column titles. With SelectedOnly a
// row is taken whole as soon as one of its cells is selected.
QString TeEngPriorityListForm::TableText(bool SelectedOnly) const
{
    QStringList lines;
    for (int r = 0; r < tvPriorityList->rowCount(); ++r) {
        bool take = !SelectedOnly;
        QStringList cells;
        for (int c = 0; c < tvPriorityList->columnCount(); ++c) {
            const QTableWidgetItem* it = tvPriorityList->item(r, c);
            if (it && it->isSelected()) take = true;
            // A missing cell still adds an empty field, so the later columns stay in place when
            // the text is pasted into a sheet.
            cells << (it ? it->text() : QString());
        }
        if (take) lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The window has no parent, so the caller has to delete it; the debug window does so in
// CloseOwned. FCalc must be set before the two updates, which do nothing without it.
TeEngPriorityListForm* ShowEnginePriorityList(TeEngCalculation& Calc)
{
    auto* f = new TeEngPriorityListForm();
    f->FCalc = &Calc;
    f->UpdateList();
    f->UpdateGridview();
    f->show();
    return f;
}

// --- the debug window ----------------------------------------------------------------------------

TEngDebugHooks& EngDebugHooks()
{
    // Made on first use, so hooks can be set at start-up whatever the order in which other static
    // objects are built.
    static TEngDebugHooks Hooks;
    return Hooks;
}

// Builds no widgets: a run whose window is never shown needs only the progress values and the
// basic log callback. That callback is set here and not in setVisible because it also looks for an
// abort while the window is hidden.
TeEngDebugWindow::TeEngDebugWindow(TeEngCalculation& Calc, bool UseMilp, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FCalc(&Calc), FUseMilp(UseMilp)
{
    setObjectName(QStringLiteral("TeEngDebugForm"));
    setWindowTitle(QStringLiteral("Debug"));
    if (TStatusMsg* st = GetStatusMsg()) {
        TProgressBarController& bar = st->progressBar();
        FProgressStart = bar.Position();
        FProgressLastUpdate = FProgressStart;
        // The share of the bar's range that one pixel stands for: a maximum of 100 on 200 pixels
        // gives 0.5. A width of 0 counts as 1 to avoid dividing by zero.
        FProgressValuePerPixel = bar.Properties().Max() / double(std::max(bar.Width(), 1));
    }
    // The event log is listened to only while the window is shown (setVisible): hidden, it
    // logs nothing, and the engine asks at every trial, commit and rollback.
    Calc.SetDoBasicLogCB([this](const QString& t) { DoBasicLog(t); });
}

// Show, hide and close all pass through here, which keeps the event log callback in step with the
// visibility. The widgets are built at the first show. After CloseWindow the calculation's
// callbacks are left alone.
void TeEngDebugWindow::setVisible(bool Visible)
{
    if (Visible && !logMemo) BuildWidgets();
    QWidget::setVisible(Visible);
    if (FCalc && !FClosed) {
        if (isVisible())
            FCalc->SetDoLogCB([this](TCalculationEvent e, TSortInfo* i, double a, double b, double c, double d) {
                DoLog(e, i, a, b, c, d);
            });
        else
            FCalc->SetDoLogCB({});
    }
}

// May be called before the widgets exist; BuildWidgets then takes the value over from
// FWaitForStep. Once the check box is there, it is what DataUpdated reads.
void TeEngDebugWindow::SetWaitForStep(bool Wait)
{
    FWaitForStep = Wait;
    if (waitForStepCheckBox) waitForStepCheckBox->setChecked(Wait);
}

void TeEngDebugWindow::BuildWidgets()
{
    auto* lay = new QVBoxLayout(this);
    auto* logBox = new QGroupBox(QStringLiteral("Log"), this);
    auto* logLay = new QVBoxLayout(logBox);
    logMemo = new QPlainTextEdit(logBox);
    logMemo->setObjectName(QStringLiteral("logMemo"));
    logMemo->setReadOnly(true);
    logMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(logMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        QMenu menu;
        menu.addAction(QStringLiteral("CopyToClipBoardAll"), [this] {
            logMemo->selectAll();
            SetClipboardText(logMemo->toPlainText());
            stepButton->setFocus();
        });
        menu.addAction(QStringLiteral("CopyToClipboardSelected"), [this] {
            // Qt separates the paragraphs of a selected text with U+2029 instead of a line feed,
            // which other programs would not show as line breaks.
            SetClipboardText(logMemo->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
            stepButton->setFocus();
        });
        menu.exec(logMemo->viewport()->mapToGlobal(At));
    });
    logLay->addWidget(logMemo);
    auto* logRow = new QHBoxLayout();
    clearLogButton = new QPushButton(QStringLiteral("Clear"), logBox);
    connect(clearLogButton, &QPushButton::clicked, logMemo, &QPlainTextEdit::clear);
    logLevelSpinEdit = new QSpinBox(logBox);
    logLevelSpinEdit->setObjectName(QStringLiteral("logLevelSpinEdit"));
    logLevelSpinEdit->setRange(0, 99);
    logLevelSpinEdit->setValue(0);
    logRow->addWidget(clearLogButton);
    logRow->addWidget(logLevelSpinEdit);
    logLay->addLayout(logRow);
    lay->addWidget(logBox);

    auto* misc = new QGroupBox(QStringLiteral("Misc"), this);
    auto* miscLay = new QHBoxLayout(misc);
    showNewGraphBtn = new QPushButton(QStringLiteral("New Graph"), misc);
    showLoadButton = new QPushButton(QStringLiteral("Show ECUs"), misc);
    listButton = new QPushButton(QStringLiteral("Priority List"), misc);
    keepDebugCheckBox = new QCheckBox(QStringLiteral("Keep Debuging"), misc);
    // Set before the toggled signal is connected, so showing the initial state does not write it
    // back to the settings.
    keepDebugCheckBox->setChecked(Settings() && Settings()->DebugversionCMD);
    for (QWidget* w : std::initializer_list<QWidget*>{showNewGraphBtn, showLoadButton, listButton, keepDebugCheckBox})
        miscLay->addWidget(w);
    connect(showNewGraphBtn, &QPushButton::clicked, this, [this] {
        // The graph windows are held as QPointer: one that has been destroyed in the meantime
        // reads as null in RefreshOpenWindows and CloseOwned.
        if (FCalc) FGraphs.emplace_back(ShowEngineGraph(*FCalc, FUseMilp, false));
    });
    connect(showLoadButton, &QPushButton::clicked, this, [this] {
        if (FCalc) FGraphs.emplace_back(ShowEngineLoadGraph(*FCalc, false));
    });
    connect(listButton, &QPushButton::clicked, this, [this] {
        if (FCalc) FPriorityList.push_back(ShowEnginePriorityList(*FCalc));
    });
    // The setting outlasts this window: CreateEngineDebugForm reads it to decide whether the next
    // calculation's window is shown.
    connect(keepDebugCheckBox, &QCheckBox::toggled, this, [](bool On) {
        if (Settings()) Settings()->DebugversionCMD = On;
    });
    lay->addWidget(misc);

    auto* step = new QGroupBox(QStringLiteral("Step"), this);
    auto* stepLay = new QHBoxLayout(step);
    waitForStepCheckBox = new QCheckBox(QStringLiteral("Wait for Step"), step);
    waitForStepCheckBox->setChecked(FWaitForStep);
    waitWhenDoneCheckBox = new QCheckBox(QStringLiteral("Wait When Done"), step);
    stepButton = new QPushButton(QStringLiteral("Step"), step);
    stepButton->setObjectName(QStringLiteral("stepButton"));
    // Enabled only while WaitForStep holds the engine; at other times there is nothing to release.
    stepButton->setEnabled(false);
    connect(stepButton, &QPushButton::clicked, this, &TeEngDebugWindow::StepClick);
    stepLay->addWidget(waitForStepCheckBox);
    stepLay->addWidget(waitWhenDoneCheckBox);
    stepLay->addWidget(stepButton);
    lay->addWidget(step);
}

// Both callbacks capture this window, so they must be gone before it is. After CloseWindow this
// repeats work already done, which does no harm because the lists are empty by then.
TeEngDebugWindow::~TeEngDebugWindow()
{
    CloseOwned();
    if (FCalc) {
        FCalc->SetDoLogCB({});
        FCalc->SetDoBasicLogCB({});
    }
}

// Passes the status window's abort on to the engine as a stop request. A waiting engine has to be
// released as well, or it would stay in the nested loop and never see the request.
void TeEngDebugWindow::CheckAbort()
{
    TStatusMsg* st = GetStatusMsg();
    if (st && st->Aborted && FCalc) {
        FCalc->SetStopCalculation(true);
        if (FWaitLoop) FWaitLoop->quit();
    }
}

void TeEngDebugWindow::DoBasicLog(const QString& Text)
{
    // Events are handled before the abort flag is read, so that an abort just clicked can count in
    // this same call. They may also hide the window, which is why visibility is tested last.
    ProcessEventsWhileWaiting();
    CheckAbort();
    if (isVisible()) logMemo->appendPlainText(Text);
}

void TeEngDebugWindow::DoLog(TCalculationEvent Event, TSortInfo* Info, double v1, double v2, double v3, double v4)
{
    if (!isVisible() || !Info || !FCalc) return;
    const TCalcEventItem item(Event, *Info, FCalc->ECUDepth(), v1, v2, v3, v4);
    // The level box filters only these events; the texts of DoBasicLog are appended whatever its
    // value. The four arguments are kept in the item but do not appear in its text.
    if (TCalcEventItem::Level(Event) <= logLevelSpinEdit->value()) logMemo->appendPlainText(item.ToString());
}

// Called by the engine during the run. The abort is looked at first, before any of the early
// returns, so it works at every level and with a hidden window too.
void TeEngDebugWindow::DataUpdated(int32_t Level)
{
    CheckAbort();
    // The notices of level 1 (each pass and each start's trial, most of them)
    // need only the abort looked at.
    if (Level > 0) return;
    if (Settings() && Settings()->TestCalcCMD()) return;
    if (ProgressActive && FCalc) {
        // The engine reports several times a step; its start-up list position moves
        // once in many reports.
        const int32_t n = FCalc->GetNumberOfItemsOnStartupList();
        const int32_t index = FCalc->IndexOfLastStart();
        // FProgressStart is compared as well, so that a changed start gives a new position even
        // when the list and the index stand still.
        if (n != FProgressItems || index != FProgressIndex || FProgressStart != FProgressStartSeen) {
            FProgressItems = n;
            FProgressIndex = index;
            FProgressStartSeen = FProgressStart;
            // One calculation covers 100 units of the bar from its start: with start 200, 50 items
            // and index 10 the position is 200 + 2 * 10 = 220. An empty list stays at the start
            // instead of dividing by zero.
            FProgress = n == 0 ? FProgressStart : FProgressStart + 100.0 / double(n) * double(index);
        }
        const double progress = FProgress;
        // The bar is asked only when the progress has moved a pixel: asked at every
        // notice, it cost more than the notice.
        TStatusMsg* st = progress - FProgressLastUpdate > FProgressValuePerPixel ? GetStatusMsg() : nullptr;
        if (st && st->progressBar().Visible()) {
            st->progressBar().SetPosition(progress);
            ProcessEventsWhileWaiting();
            // Moves only when the bar was really set, so small steps add up: at 0.5 per pixel and
            // 0.2 per report, the third report (0.6) moves the bar. A position that falls back
            // never passes the test above.
            FProgressLastUpdate = progress;
        }
    }
    // A window that was never shown has no check box to read below.
    if (!isVisible()) return;
    // Refreshed before the wait, so the windows show the state at which the engine is held.
    RefreshOpenWindows();
    if (waitForStepCheckBox->isChecked()) WaitForStep();
}

void TeEngDebugWindow::RefreshOpenWindows()
{
    for (TeEngPriorityListForm* f : FPriorityList) {
        f->UpdateList();
        f->UpdateGridview();
    }
    // The cast gives null for a destroyed window and for one that is not a TeEngGraphForm; both
    // are passed over.
    for (const QPointer<QWidget>& g : FGraphs)
        if (auto* node = qobject_cast<TeEngGraphForm*>(g.data())) node->cbNodeClick();
    // Comes after both loops: a click handled here can open another window and add it to a list,
    // which would invalidate the iterators of a loop still running over it.
    ProcessEventsWhileWaiting();
}

// Holds the engine by running a nested event loop inside its call, so the windows stay usable
// meanwhile. Step, an abort, closing the window or anything else that quits FWaitLoop lets the
// engine go on.
void TeEngDebugWindow::WaitForStep()
{
    // Events handled during a wait may lead back here; a second loop would replace FWaitLoop and
    // the outer one could no longer be ended. After CloseWindow there is no wait at all.
    if (FWaitLoop || FClosed) return;
    stepButton->setEnabled(true);
    // Lives until the function returns, so no second calculation can be started by these commands
    // while this one is still on the call stack.
    TCalculationCommandsOff commandsOff;
    QEventLoop loop;
    FWaitLoop = &loop;
    // The abort of the status window ends the wait too; it is looked at while waiting.
    QTimer abortWatch;
    connect(&abortWatch, &QTimer::timeout, this, [this] { CheckAbort(); });
    // Ten looks a second. The engine makes no calls while it is held, so without the timer an
    // abort would go unnoticed until the next step.
    abortWatch.start(100);
    loop.exec();
    // The loop is a local object; the pointer must be cleared before it goes, since the other
    // methods take a set pointer for a running wait.
    FWaitLoop = nullptr;
    stepButton->setEnabled(false);
}

// Releases the engine for one step: it runs on to its next DataUpdated of level 0, which waits
// again if the box is still checked.
void TeEngDebugWindow::StepClick()
{
    stepButton->setEnabled(false);
    if (FWaitLoop) FWaitLoop->quit();
}

// Deletes the windows opened from here, whose pointers to the calculation must not outlast it.
// Emptying the lists lets both CloseWindow and the destructor call this.
void TeEngDebugWindow::CloseOwned()
{
    for (TeEngPriorityListForm* f : FPriorityList) delete f;
    FPriorityList.clear();
    for (const QPointer<QWidget>& g : FGraphs) delete g.data();
    FGraphs.clear();
}

void TeEngDebugWindow::closeEvent(QCloseEvent* Event)
{
    // Closing by the user while the engine waits ends the wait; the engine runs on.
    if (FWaitLoop) FWaitLoop->quit();
    // Qt hides the window after an accepted close, and setVisible then removes the event log
    // callback. DataUpdated returns early for a hidden window, so the engine is not held again.
    Event->accept();
    QWidget::closeEvent(Event);
}

// The end of the run for this window; later calls do nothing. The final wait has to come before
// FClosed is set, because WaitForStep returns at once afterwards.
void TeEngDebugWindow::CloseWindow()
{
    if (FClosed) return;
    if (isVisible()) {
        RefreshOpenWindows();
        if (waitWhenDoneCheckBox->isChecked()) WaitForStep();
    }
    FClosed = true;
    CloseOwned();
    if (FCalc) {
        FCalc->SetDoLogCB({});
        FCalc->SetDoBasicLogCB({});
    }
    if (TStatusMsg* st = GetStatusMsg(); ProgressActive && st) {
        // Sets the end of this calculation's 100 units whatever the last report was, so a run that
        // ended at 260 from a start of 200 still leaves the bar at 300.
        st->progressBar().SetPosition(FProgressStart + 100);
        ProcessEventsWhileWaiting();
    }
    // Hidden last, with FClosed already set, so setVisible does not touch the calculation's
    // callbacks again.
    hide();
}

void TeEngDebugWindow::keyPressEvent(QKeyEvent* Event)
{
    // Ctrl+Alt+F8 calls the hook if one is installed; without one the key goes to the base class
    // like any other.
    if (Event->key() == Qt::Key_F8 && (Event->modifiers() & Qt::ControlModifier) &&
        (Event->modifiers() & Qt::AltModifier) && EngDebugHooks().ShowEngineeringMode) {
        EngDebugHooks().ShowEngineeringMode();
        return;
    }
    QWidget::keyPressEvent(Event);
}

std::unique_ptr<TeEngDebugForm> CreateEngineDebugForm(TeEngCalculation& Calc, bool UseMilp)
{
    auto form = std::make_unique<TeEngDebugWindow>(Calc, UseMilp);
    const TSettings* s = Settings();
    // Shown for the plain debug setting, or when both code flag settings are on; without settings
    // it stays hidden.
    const bool show = s && (s->DebugversionCMD || (s->DebugWithCodeFlag && s->DebugWithCodeFlagSet));
    if (show) form->show();
    else form->SetWaitForStep(false);
    // A hidden form is returned as well, since it still moves the progress bar and passes on an
    // abort.
    return form;
}

void RegisterCalcRunUi()
{
    // Windows live on the main thread only; a run in turn on another thread gets none.
    EngDebugFormFactory() = [](TeEngCalculation& Calc, bool UseMilp) -> std::unique_ptr<TeEngDebugForm> {
        // Qt widgets may be used only on the application's thread, and not at all without an
        // application object; the caller gets a null form in both cases.
        if (!qApp || QThread::currentThread() != qApp->thread()) return nullptr;
        return CreateEngineDebugForm(Calc, UseMilp);
    };
}

// Leaves an empty factory, so the engine's side must test it before a call.
void UnregisterCalcRunUi() { EngDebugFormFactory() = {}; }

}  // namespace kx
