// The status window of a report run: the engine's status line ("Generating page 3 ...")
// in a large word-wrapped label and a button that cancels the run, or, when the run asks
// to wait, closes the window after the run with "Ok".
#pragma once

#include <QtWidgets/QDialog>

class QEventLoop;
class QLabel;
class QPushButton;

namespace kx {

class TAXStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TAXStatusForm(QWidget* Parent = nullptr);

    QLabel* StatusLabel = nullptr;
    QPushButton* CancelButton = nullptr;

    // Shows the line; false once the user cancelled.
    bool SetStatusLine(const QString& Line);
    bool CancelRequested() const { return FCancelRequested; }
    // The run is over: the button reads "Ok" and the call returns when the window closes.
    void WaitForOk();
    bool Closed() const { return FClosed; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void ButtonClick();
    bool FCancelRequested = false;
    bool FWaiting = false;
    bool FClosed = false;
    QEventLoop* FWaitLoop = nullptr;
};

}  // namespace kx
