// The set-up dialog of the regulating-market calculation: which hours (the next hour,
// the rest of the day, all hours with planned production or, in debug mode, hours
// ticked one by one) and which kinds of regulation. RegisterRegCalcSetupForm puts it
// behind TradeRunHooks().RegSetupDialog.
#pragma once

#include "trading/TradeRuns.h"

#include <QtWidgets/QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kx {

class TkMarktRegCalcSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TkMarktRegCalcSetupForm(QWidget* parent = nullptr);

    // Fills the hour list and, outside debug mode, hides it and drops "Specific hours".
    void Setup(const TRegSetupRequest& R);
    // The answer into R (period, kinds, ticked hours).
    void Answer(TRegSetupRequest& R) const;
    void rgPeriodSetupPropertiesChange();

    QGroupBox* rgPeriodSetup = nullptr;
    QButtonGroup* PeriodButtons = nullptr;
    QRadioButton* PeriodItems[4] = {};
    QCheckBox* cbUpwards = nullptr;
    QCheckBox* cbDownwards = nullptr;
    QListWidget* ccbHours = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
};

// Shows the dialog modally for R; false when cancelled.
bool RunRegCalcSetupDialog(TRegSetupRequest& R);
void RegisterRegCalcSetupForm();

}  // namespace kx
