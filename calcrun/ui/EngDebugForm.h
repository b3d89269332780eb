// The dispatch engine's debug window of a calculation period on the main thread
// (caption "Debug") and its priority list. Hidden, the window only moves the status
// window's progress bar and hands the user's abort on to the engine (its controls are
// made when it is first shown); shown (debug mode), it logs the engine's try-to-start,
// commit and rollback events by log level, holds the engine after each major notice
// until "Step", and opens the priority list.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "engine/EngCalculation.h"
#include "engine/EngSortedList.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QEventLoop;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace kx {

// One engine event as the log shows it.
class TCalcEventItem {
public:
    TCalcEventItem(TCalculationEvent lEvent, const TSortInfo& lInfo, int32_t lEcuDepth, double lArg1 = 0,
                   double lArg2 = 0, double lArg3 = 0, double lArg4 = 0);
    // The log level at which the event reaches the memo (try-to-start 2, the others 1).
    static int32_t Level(TCalculationEvent Event);
    QString ToString() const;

    TCalculationEvent FEvent;
    std::unique_ptr<TSortInfo> FInfo;
    int32_t FEcuDepth;
    double FArg1, FArg2, FArg3, FArg4;
};

class TeEngPriorityListForm : public QWidget {
    Q_OBJECT
public:
    explicit TeEngPriorityListForm(QWidget* Parent = nullptr);
    void UpdateList();
    void UpdateGridview();
    // Every record of the table view, or only the selected ones, as tab-separated lines.
    QString TableText(bool SelectedOnly) const;

    TeEngCalculation* FCalc = nullptr;
    QTabWidget* Pages = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* tvPriorityList = nullptr;
};

TeEngPriorityListForm* ShowEnginePriorityList(TeEngCalculation& Calc);

class TeEngDebugWindow : public QWidget, public TeEngDebugForm {
    Q_OBJECT
public:
    TeEngDebugWindow(TeEngCalculation& Calc, bool UseMilp, QWidget* Parent = nullptr);
    ~TeEngDebugWindow() override;

    void SetProgressActive(bool Value) override { ProgressActive = Value; }
    void DataUpdated(int32_t Level) override;
    void CloseWindow() override;

    void DoLog(TCalculationEvent Event, TSortInfo* Info, double v1, double v2, double v3, double v4);
    void DoBasicLog(const QString& Text);
    // Ends a wait for "Step" (the button, closing the window or the status window's abort).
    void StepClick();
    bool Waiting() const { return FWaitLoop != nullptr; }
    // Whether the engine waits for "Step" at each notice (the window's check box).
    void SetWaitForStep(bool Wait);
    // The controls are made when the window is first shown: a calculation in turn makes
    // a window for every period, and hidden (not in debug mode) it needs none of them.
    void setVisible(bool Visible) override;

    QPlainTextEdit* logMemo = nullptr;
    QPushButton* clearLogButton = nullptr;
    QSpinBox* logLevelSpinEdit = nullptr;
    QPushButton* showNewGraphBtn = nullptr;
    QPushButton* showLoadButton = nullptr;
    QPushButton* listButton = nullptr;
    QCheckBox* keepDebugCheckBox = nullptr;
    QCheckBox* waitForStepCheckBox = nullptr;
    QCheckBox* waitWhenDoneCheckBox = nullptr;
    QPushButton* stepButton = nullptr;

    TeEngCalculation* FCalc = nullptr;
    std::vector<TeEngPriorityListForm*> FPriorityList;
    // The node and load graphs opened from here: they read the model, so they go with the window.
    std::vector<QPointer<QWidget>> FGraphs;
    double FProgressStart = 0;
    double FProgressLastUpdate = 0;
    double FProgressValuePerPixel = 0;
    // The progress of the last start-up list position and start it was worked out for.
    int32_t FProgressItems = -1, FProgressIndex = -1;
    double FProgressStartSeen = 0, FProgress = 0;
    bool FUseMilp = false;
    bool ProgressActive = true;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void RefreshOpenWindows();
    // Holds the calculation in a local event loop, with the calculation commands disabled,
    // until "Step", closing or the abort ends it.
    void WaitForStep();
    void CheckAbort();
    void CloseOwned();
    void BuildWidgets();
    QEventLoop* FWaitLoop = nullptr;
    bool FClosed = false;
    bool FWaitForStep = true;
};

// What the windows layer lends the debug window: the engineering mode window behind
// Ctrl+Alt+F8 and the engine's chart windows (empty: the buttons do nothing).
struct TEngDebugHooks {
    std::function<void()> ShowEngineeringMode;
};
TEngDebugHooks& EngDebugHooks();

// Shown in debug mode (or with the code flag and its switch set); hidden otherwise,
// without waiting for steps.
std::unique_ptr<TeEngDebugForm> CreateEngineDebugForm(TeEngCalculation& Calc, bool UseMilp);

// Fills the bridge's factory hook.
void RegisterCalcRunUi();
void UnregisterCalcRunUi();

}  // namespace kx
