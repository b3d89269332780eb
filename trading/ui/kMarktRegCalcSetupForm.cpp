/*
 * Runs the modal question asked before a regulating bid calculation and passes one
 * TRegSetupRequest through it. Setup reads Debug and Hours from the request, the user chooses, and
 * Answer writes Period, Upwards, Downwards and Checked back. RunRegCalcSetupDialog keeps these
 * calls in order, and a cancelled dialog leaves the request as it was. The constructor builds the
 * full debug layout, and Setup then cuts it down when Debug is off.
 */
#include "trading/ui/kMarktRegCalcSetupForm.h"

#include "platform/rtl/DateUtils.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TkMarktRegCalcSetupForm::TkMarktRegCalcSetupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("kMarktRegCalcSetupForm"));
    setWindowTitle(QStringLiteral("Calculate regulating bids setup"));
    // CustomizeWindowHint leaves just the listed decorations, so the title bar has no close button
    // and the dialog ends through Ok, Cancel or the keyboard.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    rgPeriodSetup = new QGroupBox(QStringLiteral("Period"), this);
    rgPeriodSetup->setObjectName(QStringLiteral("rgPeriodSetup"));
    auto* pl = new QVBoxLayout(rgPeriodSetup);
    PeriodButtons = new QButtonGroup(this);
    const char* items[4] = {"Next hour", "Rest of day", "All hours with planned production", "Specific hours"};
    for (int i = 0; i < 4; ++i) {
        PeriodItems[i] = new QRadioButton(QString::fromLatin1(items[i]), rgPeriodSetup);
        PeriodItems[i]->setObjectName(QStringLiteral("rgPeriodSetupItem%1").arg(i));
        // The loop index becomes the button id, and Answer stores that id as Period: 0 for the
        // next hour up to 3 for specific hours.
        PeriodButtons->addButton(PeriodItems[i], i);
        pl->addWidget(PeriodItems[i]);
    }
    PeriodItems[0]->setChecked(true);
    top->addWidget(rgPeriodSetup);
    auto* kinds = new QGroupBox(QStringLiteral("Type of calculation"), this);
    auto* kl = new QVBoxLayout(kinds);
    cbUpwards = new QCheckBox(QStringLiteral("Upwards regulation"), kinds);
    cbUpwards->setObjectName(QStringLiteral("cbUpwards"));
    cbUpwards->setChecked(true);
    cbDownwards = new QCheckBox(QStringLiteral("Downwards regulation"), kinds);
    cbDownwards->setObjectName(QStringLiteral("cbDownwards"));
    cbDownwards->setChecked(true);
    kl->addWidget(cbUpwards);
    kl->addWidget(cbDownwards);
    kl->addStretch(1);
    top->addWidget(kinds);
    outer->addLayout(top);
    ccbHours = new QListWidget(this);
    ccbHours->setObjectName(QStringLiteral("ccbHours"));
    ccbHours->setEnabled(false);
    outer->addWidget(ccbHours);
    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    outer->addLayout(buttons);
    // A change of choice fires this twice, once for the button that goes off and once for the one
    // that goes on; the slot just reads the current state, so the order does not matter.
    connect(PeriodButtons, &QButtonGroup::idToggled, this, [this](int, bool) { rgPeriodSetupPropertiesChange(); });
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TkMarktRegCalcSetupForm::rgPeriodSetupPropertiesChange()
{
    // The fourth button is null once Setup has dropped it, hence the pointer test first.
    ccbHours->setEnabled(PeriodItems[3] && PeriodItems[3]->isChecked());
}

void TkMarktRegCalcSetupForm::Setup(const TRegSetupRequest& R)
{
    ccbHours->clear();
    if (!R.Debug) {
        ccbHours->hide();
        PeriodButtons->removeButton(PeriodItems[3]);
        delete PeriodItems[3];
        PeriodItems[3] = nullptr;
    }
    // Row i stands for R.Hours[i], and Answer relies on that order. The rows are also filled when
    // the list is hidden, so Checked then has one false per hour.
    for (TDateTime h : R.Hours) {
        auto* item = new QListWidgetItem(DateTimeToStr(h), ccbHours);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    rgPeriodSetupPropertiesChange();
}

void TkMarktRegCalcSetupForm::Answer(TRegSetupRequest& R) const
{
    // checkedId gives -1 when no button is checked; that becomes 0, the next hour.
    R.Period = std::max(0, PeriodButtons->checkedId());
    R.Upwards = cbUpwards->isChecked();
    R.Downwards = cbDownwards->isChecked();
    R.Checked.assign(size_t(ccbHours->count()), false);
    for (int i = 0; i < ccbHours->count(); ++i) R.Checked[size_t(i)] = ccbHours->item(i)->checkState() == Qt::Checked;
}

bool RunRegCalcSetupDialog(TRegSetupRequest& R)
{
    TkMarktRegCalcSetupForm dlg;
    dlg.Setup(R);
    if (dlg.exec() != QDialog::Accepted) return false;
    dlg.Answer(R);
    return true;
}

void RegisterRegCalcSetupForm() { TradeRunHooks().RegSetupDialog = RunRegCalcSetupDialog; }

}  // namespace kx
