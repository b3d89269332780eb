// The status window: the Qt face of the status-message service (TStatusMsg),
// with its status text, progress bar, Abort button and the Step and Continue
// buttons of the trading calculation's single-step mode. Also the adapters
// through which other windows' labels, bars, panels and controls follow it.
#pragma once

#include "foundation/ShowStatus.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;

namespace kx {

class TStatusMsgForm : public QDialog, public IStatusWindow {
    Q_OBJECT
public:
    TStatusMsgForm();
    ~TStatusMsgForm() override;

    // The service whose buttons these are (the process-wide one when unset).
    void SetService(TStatusMsg* Service) { FService = Service; }
    TStatusMsg* Service() const;

    IStatusLabel* StatusLabel() override { return FLabel.get(); }
    IStatusProgressBar* StatusProgressBar() override { return FBar.get(); }
    bool WindowVisible() const override { return isVisible(); }
    void ShowWindow() override;
    void HideWindow() override;
    void BringToFront() override;
    void SetWindowCaption(const QString& Caption) override { setWindowTitle(Caption); }
    void SetStepButtonsVisible(bool Visible) override;
    void SetProgressBoxVisible(bool Visible) override;
    void SetAbortButtonVisible(bool Visible) override;
    void SetModalWait(bool Modal) override;
    void ProcessMessages() override;
    void RestoreDefaultCursor() override;
    void BringMainFormToFront() override;
    void RedrawMainForm() override;
    TStepInput PollStepInput() override;
    void ClearStepPressed() override;
    void Sleep(int Milliseconds) override;

    // Client height for the boxes and buttons now visible.
    void ArrangeHeight();

    QFrame* cxGroupBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* progGroupBox = nullptr;
    QProgressBar* statusProgressBar = nullptr;
    QPushButton* Button1 = nullptr;  // Abort
    QPushButton* buContinue = nullptr;
    QPushButton* bustep = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void reject() override {}  // Escape does not close the status window

private:
    TStatusMsg* FService = nullptr;
    // The program's windows as they were activated, the latest first (never this one):
    // the latest still shown gets the front back when the status goes. Followed as the
    // activation changes: when the status comes up, a dialog just closed may still be the
    // active window, or none is while the window manager hands the focus on.
    QList<QPointer<QWidget>> FActivated;
    void NoteActivated(QWidget* Window);
    std::unique_ptr<IStatusLabel> FLabel;
    std::unique_ptr<IStatusProgressBar> FBar;
    bool FF7Down = false;
    // Presses since the last check: a short click between two checks counts.
    bool FF7Latched = false;
    bool FStepLatched = false;
    bool FContinueLatched = false;
};

// The windows layer's factory for SetStatusWindowFactory.
std::unique_ptr<IStatusWindow> CreateStatusMsgForm();

// Other windows' widgets that follow the status service: registered with the
// process-wide service and unregistered when the widget goes away.
void AddStatusLabel(QLabel* Label);
void AddStatusProgressBar(QProgressBar* Bar);
// A panel with a ShowDelayMs appears only when the service has been active that long.
void AddStatusPanel(QWidget* Panel, int ShowDelayMs = 0);
void AddStatusControlToFreeze(QWidget* Control);
// A control that freezes in a way of its own (SetEnabled(false) while an operation
// runs), for as long as Owner lives.
void AddStatusControlToFreeze(QWidget* Owner, std::function<void(bool Enabled)> SetEnabled);

}  // namespace kx
