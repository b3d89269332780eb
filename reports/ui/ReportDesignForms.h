// The set-up dialogs that the preview's set-up actions open before a report runs again:
// the economy reports' design (which payments, in which unit of the currency) and the
// net-production-cost strategy report's month and zero lines. Their choices go into the
// shared values of the report set-up (ReportSetupValues, EcoReportState).
#pragma once

#include "foundation/ui/QELBaseFrm.h"

#include <QtCore/QStringList>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QGroupBox;

namespace kx {

class TKVBaseReportForm;

class TecoPrintDesignfrm : public TAXBaseOkCancelForm {
    Q_OBJECT
public:
    explicit TecoPrintDesignfrm(QWidget* Owner = nullptr);

    QFrame* gbShowPayLines = nullptr;
    QGroupBox* rgCurrencyFraction = nullptr;
    QGroupBox* RgPrintdesign = nullptr;
    QButtonGroup* CurrencyFractionItems = nullptr;
    QButtonGroup* PrintdesignItems = nullptr;
    // The key financial figures' blocks: NPV, IRR, warning (shown for that report only).
    QFrame* gbShowReportSpecific = nullptr;
    QGroupBox* cbgrNPV = nullptr;
    std::array<QCheckBox*, 3> cbgrNPVItems{};

    // The three amounts in the economy's currency ("[Currency]" without one); item 0 of
    // both groups selected; for the key financial figures report its three blocks as
    // the report set-up holds them.
    void InitForm(TKVBaseReportForm* Report);
    // OK: the print design (0 or 2) and the value factor (1, 0.001 or 0.000001); for the
    // key financial figures the three blocks (all off in the design and operation
    // modules, which have no investments to figure).
    void OkBtnClick();

private:
    TKVBaseReportForm* FRepForm = nullptr;
    bool ForKeyFigures() const;
};

// Shows the economy report set-up for the report window, modally; in a command-file run
// it sets the defaults (design 0, factor 1) without showing. False when cancelled (the
// cancel flag is then set).
bool ExecuteEcoPrintDesign(TKVBaseReportForm* Report);

class TNPCReportDesignFrm : public TAXBaseOkCancelForm {
    Q_OBJECT
public:
    explicit TNPCReportDesignFrm(QWidget* Owner = nullptr);

    QLabel* laChooseMonth = nullptr;
    QComboBox* cbxMonthSelector = nullptr;
    QCheckBox* ShowZeroLines = nullptr;

    // One entry per month of the calculation period ("mmmm yyyy"), the first selected,
    // the check box checked.
    void InitForm();
    int32_t MonthNdx() const;
};

// The month entries of a calculation period, from its first month to the month before
// End (at least one).
QStringList CalculationMonthTexts(double Start, double End);

// Shows the strategy report set-up with MonthNdx and ShowZero, modally; on OK hands back
// the choices, sets the print design 0 and the value factor 1 and keeps the month's text;
// Cancel sets the cancel flag and gives false.
bool ExecuteNPCReportDesign(int32_t& MonthNdx, bool& ShowZero);

}  // namespace kx
