// The set-up dialog of the result exports: resolution, unit and destination (the
// clipboard, or a CSV file with its separators), written into the process-wide
// export configuration that the exporting report reads; Cancel marks it rExit.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace kx {

enum TExportType { expEnergyConversion, expEconomy, expHydraulic };

// The export type of a report window's name ("MonthReport", "Economy", else hydraulic).
TExportType ExportTypeOfReport(const QString& ReportWindowName);

class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(TExportType ExportType, QWidget* parent = nullptr);

    void ResetExportOptions();
    void buOKClick();
    void buCancelClick();
    void buSavePathClick();
    // The window's close box and Esc count as Cancel: no export the user did not confirm.
    void reject() override;

    QRadioButton* rbYear = nullptr;
    QRadioButton* rbQuarterYear = nullptr;
    QRadioButton* rbMonth = nullptr;
    QRadioButton* rbDay = nullptr;
    QRadioButton* rbHour = nullptr;
    QRadioButton* rbQuarter = nullptr;
    QRadioButton* rbStep = nullptr;
    QGroupBox* gbUnit = nullptr;
    QRadioButton* rbUnitEnergy = nullptr;
    QRadioButton* rbUnitPower = nullptr;
    QRadioButton* rbClipboard = nullptr;  // rgDestination item 0
    QRadioButton* rbFile = nullptr;       // rgDestination item 1
    QLineEdit* edSavePath = nullptr;
    QToolButton* buSavePath = nullptr;
    QGroupBox* gbSeparators = nullptr;
    QComboBox* cbList = nullptr;
    QComboBox* cbDecimal = nullptr;

    QString fExportFileSaveName;
    // The file the save dialog already asked about replacing.
    QString fReplaceConfirmed;
    TExportType fExportType;

private:
    void ResolutionClicked();
    void rgDestinationClick();
    void cbListPropertiesEditValueChanged();
};

// Shows the dialog modally for ExportType; true.
bool ShowExportSetup(TExportType ExportType);

}  // namespace kx
