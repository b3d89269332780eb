// "Time series generation": a run of lines from a start date (included) to an
// end date (excluded) every count units of a resolution, each the value of a
// formula at its time. The editor appends gTimeSeries after OK.
#pragma once

#include "formula/KVCTimeValue.h"
#include "timeseries/TimeSeriesSettings.h"

#include <QtWidgets/QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;

namespace kx {

class TAddLineWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddLineWizardForm(QWidget* parent = nullptr);

    // Generates the lines and closes with OK; a formula error is shown and the
    // dialog stays open.
    void OkBtnClick();

    TTimeValueAr gTimeSeries;
    addline::TResolution Resolution = addline::Monthly;
    bool fInitializing = false;

    QDateTimeEdit* deStart = nullptr;
    QDateTimeEdit* deEnd = nullptr;
    QComboBox* cbResolution = nullptr;
    QSpinBox* seResolution = nullptr;
    QLineEdit* teFormula = nullptr;

protected:
    // A double click on the formula opens the list of functions for it.
    bool eventFilter(QObject* Watched, QEvent* e) override;
};

}  // namespace kx
