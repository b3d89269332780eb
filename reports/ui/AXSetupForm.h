// The output set-up window of a report run: destination (printer, preview or file),
// the file's name and format, the pages, copies, collation, both sides and the printer.
// Opened before a run whose report is not sent straight to the preview (the set-up
// values go into the report system), and from the preview as its print set-up (they go
// onto the preview's printer).
#pragma once

#include "foundation/ui/AXBaseFrm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kx {

class TReportSystem;

class TAXSetupForm : public TAXBaseForm {
    Q_OBJECT
public:
    // System: the run's report system (null from the preview); FilePrinter: the printer
    // the set-up goes to (null: a printer of the window's own); PageCount: the report's
    // pages when known (0 before the run).
    TAXSetupForm(TReportSystem* System, QPrinter* FilePrinter, bool PreviewSetup, int32_t PageCount = 0,
                 QWidget* Parent = nullptr);
    ~TAXSetupForm() override;

    TReportSystem* ReportSystem = nullptr;
    QPrinter* FilePrinter = nullptr;
    bool PreviewSetup = false;

    QGroupBox* gbDestination = nullptr;
    QRadioButton* rbPrinter = nullptr;
    QRadioButton* rbPreview = nullptr;
    QRadioButton* rbFile = nullptr;
    QLineEdit* edFileName = nullptr;
    QComboBox* cbFormat = nullptr;
    QGroupBox* gbRange = nullptr;
    QRadioButton* rbAllPages = nullptr;
    QRadioButton* rbPages = nullptr;
    QSpinBox* edFromPage = nullptr;
    QSpinBox* edToPage = nullptr;
    QSpinBox* edCopies = nullptr;
    QCheckBox* cbCollate = nullptr;
    QCheckBox* cbDuplex = nullptr;
    QPushButton* bbtnPrinterSetup = nullptr;
    QPushButton* bbtnOK = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // What the window was closed with (also for the preview's print).
    int32_t Copies() const;
    bool Collate() const;
    bool Duplex() const;
    int32_t FirstPage() const;
    int32_t LastPage() const;  // 0: to the end

    // The OK button: the values go into the report system (or onto the printer); a file
    // destination in a renderer's format asks that renderer's set-up first, whose
    // Cancel keeps the window open.
    void bbtnOKClick();
    void UpdateControls();

private:
    void PrinterSetupClick();
    std::unique_ptr<QPrinter> FOwnPrinter;
    // The renderer list place of each file format after the snapshot.
    std::vector<int32_t> FRendererOfFormat;
};

// The set-up step of a run (the hook behind ReportSetupRoutine): the window for the
// report system, modal; false when cancelled.
bool ShowReportSetupWindow(TReportSystem& System);

}  // namespace kx
