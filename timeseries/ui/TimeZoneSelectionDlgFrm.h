// The modal "Select time zone" dialog: the project's zone picked from the system's list,
// or a zone of the user's own (a fixed offset from UTC and an optional daylight-saving
// rule).
#pragma once

#include "foundation/QELTimeZoneRules.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace kx {

class TTimeZoneSelectionDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TTimeZoneSelectionDlgForm(QWidget* parent = nullptr);

    // Fills the zone list with all display names, nearest to UTC first, and selects
    // Preselect (or the first entry; a single entry is always selected).
    void FillZoneList(const QString& Preselect);
    void FillZoneList(QStringList Names, const QString& Preselect);
    // The record into the controls and back (fields not shown keep their values).
    void ShowTZI();
    void ReadTZI();
    void UpdateEnabled();
    // The selected zone's record taken and shown (only for a zone of the list).
    void TakeSelectedZone();
    void UserDefinedClicked();

    QString FTimeZone;
    TTZI FTZI;

    QComboBox* TimeZoneCombo = nullptr;
    QDoubleSpinBox* TimeZoneBias = nullptr;
    QCheckBox* cbDLS = nullptr;
    QWidget* pnlDLS = nullptr;
    QComboBox* cbDLSStartWeek = nullptr;
    QComboBox* cbDLSStartDayOfWeek = nullptr;
    QComboBox* cbDLSStartMonth = nullptr;
    QDoubleSpinBox* DLSBias = nullptr;
    QComboBox* cbDLSEndWeek = nullptr;
    QComboBox* cbDLSEndDayOfWeek = nullptr;
    QComboBox* cbDLSEndMonth = nullptr;
    QCheckBox* cbUserDefined = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    bool FFilling = false;
};

// Shows the dialog modally; on "Ok" TimeZone and TZI hold the choice and the result is
// true; on cancel both keep their values (an empty TimeZone still becomes
// "User defined").
bool ExecuteTimeZoneSelection(QString& TimeZone, TTZI& TZI);

}  // namespace kx
