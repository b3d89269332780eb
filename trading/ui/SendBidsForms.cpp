/*
 * Provides two modal dialogs, each wrapped in a function that runs it and returns the answer.
 * SelectSendPeriod asks for the bid type and the days to send, and reads the radio buttons only
 * after Ok. ShowStartCalcDialog asks whether to postpone a calculation or a provider update, and a
 * countdown answers No when nobody does. Its result is the code passed to done, so each way of
 * closing the dialog has to choose that code deliberately.
 */
#include "trading/ui/SendBidsForms.h"

#include "foundation/SharedTimer.h"
#include "trading/KmarktAutoOperation.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

// The window title must be set before the call, since its text is what gets measured. A title 150
// pixels wide gives 150 + 120 = 270.
int TitleFittingWidth(const QWidget& Dialog)
{
    // The title bar's font is the window manager's; the application's title-bar font
    // (else the dialog's own, bold) stands in, with room for its buttons.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(Dialog.windowTitle()) + 120;
}

// Builds both groups in every case and hides the bid type when it is not asked for, so the radio
// buttons can be read either way.
TkMarktSelectSendPeriodForm::TkMarktSelectSendPeriodForm(bool ShowBidType, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("kMarktSelectSendPeriodForm"));
    setWindowTitle(QStringLiteral("Select period to send"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the dialog is left through its buttons or the keyboard.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The fixed client size leaves room for nothing but the two groups and the buttons.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 6, 8, 6);
    l->setSpacing(4);
    rgTypeOfBid = new QGroupBox(QStringLiteral("Type of bid"), this);
    rgTypeOfBid->setObjectName(QStringLiteral("rgTypeOfBid"));
    auto* tl = new QVBoxLayout(rgTypeOfBid);
    tl->setContentsMargins(8, 2, 8, 2);
    tl->setSpacing(0);
    // Radio buttons exclude each other within one parent, so giving each pair its own group box
    // keeps the two choices independent.
    rbPrognosis = new QRadioButton(QStringLiteral("Purchase prognosis"), rgTypeOfBid);
    rbBuy = new QRadioButton(QStringLiteral("Purchase buy"), rgTypeOfBid);
    tl->addWidget(rbPrognosis);
    tl->addWidget(rbBuy);
    rbPrognosis->setChecked(true);
    rgSendPeriod = new QGroupBox(QStringLiteral("Period to send"), this);
    rgSendPeriod->setObjectName(QStringLiteral("rgSendPeriod"));
    auto* pl = new QVBoxLayout(rgSendPeriod);
    pl->setContentsMargins(8, 2, 8, 2);
    pl->setSpacing(0);
    rbSelectedDay = new QRadioButton(QStringLiteral("Selected day"), rgSendPeriod);
    rbAllDays = new QRadioButton(QStringLiteral("All calculated days"), rgSendPeriod);
    pl->addWidget(rbSelectedDay);
    pl->addWidget(rbAllDays);
    // The starting choice when the bid type is hidden; the connections made further down then play
    // no part unless the type changes.
    rbSelectedDay->setChecked(true);
    l->addWidget(rgTypeOfBid);
    l->addWidget(rgSendPeriod);
    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    l->addLayout(buttons);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A purchase is of the shown day, a prognosis of every calculated day; the period
    // may still be changed afterwards.
    connect(rbBuy, &QRadioButton::toggled, this, [this](bool On) {
        if (On) rbSelectedDay->setChecked(true);
    });
    connect(rbPrognosis, &QRadioButton::toggled, this, [this](bool On) {
        if (On) rbAllDays->setChecked(true);
    });
    // Wide enough for the whole title beside the title bar's buttons (at 210 it was cut).
    const int width = std::max(210, TitleFittingWidth(*this));
    if (ShowBidType) {
        // The prognosis button was checked before its toggled signal was connected, so the
        // matching period has to be set by hand here.
        rbAllDays->setChecked(true);
        setFixedSize(width, 191);
    } else {
        // The prognosis button stays checked though hidden, which is why SelectSendPeriod also
        // tests ShowBidType.
        rgTypeOfBid->setVisible(false);
        setFixedSize(width, 118);
    }
}

// Both results are false after a cancel, and Prog is also false whenever the bid type was not
// asked for. The return value alone tells a cancel from "Selected day".
bool SelectSendPeriod(bool ShowBidType, bool& AllDays, bool& Prog)
{
    AllDays = false;
    Prog = false;
    TkMarktSelectSendPeriodForm dlg(ShowBidType, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted) return false;
    AllDays = dlg.rbAllDays->isChecked();
    Prog = ShowBidType && dlg.rbPrognosis->isChecked();
    return true;
}

// ---- the postpone dialog ------------------------------------------------------------------

TStartCalcForm::TStartCalcForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StartCalcForm"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(3);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(QStringLiteral("(starts automatically after 30 seconds)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    QFont f = Label2->font();
    f.setItalic(true);
    Label2->setFont(f);
    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setRange(0, 30);
    // Shows the bar's plain value, so the number counts down instead of giving a percentage.
    cxProgressBar1->setFormat(QStringLiteral("%v"));
    cxProgressBar1->setTextVisible(true);
    cxProgressBar1->setAlignment(Qt::AlignCenter);
    cxProgressBar1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: blue; }"));
    Button1 = new QPushButton(QStringLiteral("&Yes"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&No"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    l->addWidget(Label1);
    l->addWidget(Label2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    l->addLayout(buttons);
    l->addWidget(cxProgressBar1);
    // The buttons close with the answer codes instead of accept and reject, so exec returns the
    // answer directly.
    connect(Button1, &QPushButton::clicked, this, [this] { done(KmarktAnswerYes); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(KmarktAnswerNo); });
    StartTimer = std::make_unique<TSharedTimer>(false, 1000, [this](TSharedTimer*) { StartTimerTimer(); });
    StartTimer->Name = QStringLiteral("StartTimer");
    setFixedSize(292, 107);
}

// Defined here, where the timer's header is included, because deleting the owned timer needs its
// complete type.
TStartCalcForm::~TStartCalcForm() = default;

// Starts the countdown from 30 at each showing, so time spent between construction and display
// does not count.
void TStartCalcForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    cxProgressBar1->setValue(30);
    StartTimer->SetEnabled(true);
}

void TStartCalcForm::keyPressEvent(QKeyEvent* e)
{
    // Escape is the No button's.
    if (e->key() == Qt::Key_Escape) {
        // QDialog would turn Escape into reject, which ends with 2 instead of the No answer.
        done(KmarktAnswerNo);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Reached when the window is closed by its title bar, as QDialog's close handling calls reject.
// The result 2 is set here explicitly, where QDialog's own reject would give 0.
void TStartCalcForm::reject()
{
    StartTimer->SetEnabled(false);
    done(2);
}

// Takes one off the bar per tick and answers No once it shows 1. From 30 that is the 29th tick: 30
// - 29 = 1.
void TStartCalcForm::StartTimerTimer()
{
    cxProgressBar1->setValue(cxProgressBar1->value() - 1);
    if (cxProgressBar1->value() <= 1) {
        // Stopped before closing, so that no further tick calls done a second time.
        StartTimer->SetEnabled(false);
        done(KmarktAnswerNo);
    }
}

// Returns KmarktAnswerYes to postpone and KmarktAnswerNo to go ahead, the latter also after Escape
// or the end of the countdown; closing the window returns 2. Callers therefore should not compare
// the result with QDialog's Accepted and Rejected.
int ShowStartCalcDialog(bool ForProviderUpdate)
{
    TStartCalcForm dlg;
    if (ForProviderUpdate) {
        dlg.setWindowTitle(QStringLiteral("Update data providers"));
        dlg.Label1->setText(QStringLiteral("Update data will start soon"));
        dlg.Label2->setText(QStringLiteral("Do you want to postpone data provider update?"));
    } else {
        dlg.setWindowTitle(QStringLiteral("Calculation"));
        dlg.Label1->setText(QStringLiteral("Calculation will start soon"));
        dlg.Label2->setText(QStringLiteral("Do you want to postpone calculation start?"));
    }
    const int r = dlg.exec();
    // The two buttons and Escape close the dialog without touching the timer, so it is stopped
    // here for all of them.
    dlg.StartTimer->SetEnabled(false);
    return r;
}

}  // namespace kx
