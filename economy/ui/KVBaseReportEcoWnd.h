// The window of the economy, environment and comparison reports: a borderless window
// (maximised, at least 592 x 447) whose one group box holds what the report gathered, as
// the rows of its copy-as-data table, and the lines of the alternatives whose annual
// rows failed. It keeps copies of what it shows, so the report object may go first.
#pragma once

#include "foundation/ui/QELBaseFrm.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <cstdint>

class QGroupBox;
class QLabel;
class QTableWidget;

namespace kx {

class TKVBaseReportEcoForm;

class TKVBaseReportEcoWnd : public TQelWindowForm {
    Q_OBJECT
public:
    explicit TKVBaseReportEcoWnd(QWidget* AOwner = nullptr);
    QString FormstateKey() const override { return QStringLiteral("TKVBaseReportEcoForm"); }

    // The base report window's creation step (the report needs a calculation).
    void FormCreate();
    // Takes the report's copy table and errors into the window.
    void ShowReportData(const TKVBaseReportEcoForm& Report);

    QGroupBox* cxGroupBox1 = nullptr;
    QTableWidget* tvReportTable = nullptr;
    QLabel* lbGetDataErrors = nullptr;
    bool NeedCalculation = false;
    // The register's root id of the report shown (0: none), so the main window's
    // commands reach the report behind the table.
    int32_t ReportID = 0;
};

// Installs the economy report window behind EconomyServices().ShowReportWindow: one
// window, created on first use and brought to the front for every report opened from
// the tree or the ribbon. Unregister closes it and empties the hook.
void RegisterEconomyUi();
void UnregisterEconomyUi();
// The window the hook shows (nullptr before the first report or after it was closed).
TKVBaseReportEcoWnd* EconomyReportWindow();

}  // namespace kx
