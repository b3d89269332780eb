// The two small dialogs of sending bids and of the automatic operation: the period (and
// type of bid) to send, and the timed question before an automatic calculation or
// provider update starts.
#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kx {

class TSharedTimer;

// The width a fixed-size dialog needs for its whole title beside the title bar's buttons.
int TitleFittingWidth(const QWidget& Dialog);

class TkMarktSelectSendPeriodForm : public QDialog {
    Q_OBJECT
public:
    explicit TkMarktSelectSendPeriodForm(bool ShowBidType, QWidget* parent = nullptr);

    QGroupBox* rgTypeOfBid;
    QRadioButton* rbPrognosis;
    QRadioButton* rbBuy;
    QGroupBox* rgSendPeriod;
    QRadioButton* rbSelectedDay;
    QRadioButton* rbAllDays;
    QPushButton* btOk;
    QPushButton* btCancel;
};

// The period dialog: true on OK, with AllDays ("All calculated days") and Prog
// ("Purchase prognosis"); both false otherwise. Without ShowBidType only the period is
// asked; with it the period starts at "All calculated days".
bool SelectSendPeriod(bool ShowBidType, bool& AllDays, bool& Prog);

// Counts 30 seconds down on the shared timers' clock and then answers No by itself.
class TStartCalcForm : public QDialog {
    Q_OBJECT
public:
    explicit TStartCalcForm(QWidget* parent = nullptr);
    ~TStartCalcForm() override;

    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* cxProgressBar1;
    QPushButton* Button1;
    QPushButton* Button2;
    std::unique_ptr<TSharedTimer> StartTimer;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Closed with the window button: neither answer.
    void reject() override;

private:
    void StartTimerTimer();
};

// 6 (Yes: postpone), 7 (No, also when the 30 seconds run out), 2 when the dialog was
// closed otherwise.
int ShowStartCalcDialog(bool ForProviderUpdate);

}  // namespace kx
