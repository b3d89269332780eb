// The window of the report "Production, carpets": site and year boxes above the grid of
// the units' consumption and production and the grid of the demands; a click on a cell
// opens the time-series investigator for its series.
#pragma once

#include "foundation/ui/QELBaseFrm.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kx {

class TTimeseriesInvestigatorSelectorform;

class TInvestigatorSelectorWnd : public TQelWindowForm {
    Q_OBJECT
public:
    explicit TInvestigatorSelectorWnd(QWidget* Parent = nullptr);
    QString FormstateKey() const override { return QStringLiteral("TTimeseriesInvestigatorSelectorform"); }
    // Shows the report's content (the report stays the alternative's).
    void ShowReport(TTimeseriesInvestigatorSelectorform& Report);
    void Refill();
    void tvProductionCellClick(int Row, int Column);
    void tvMiscCellClick(int Row, int Column);

    QComboBox* SiteNdxCombo = nullptr;
    QLabel* laSelectSite = nullptr;
    QComboBox* cbYearInCalculation = nullptr;
    QTableWidget* tvProduction = nullptr;
    QTableWidget* tvMisc = nullptr;
    QPushButton* btnClose = nullptr;
    TTimeseriesInvestigatorSelectorform* Report = nullptr;

private:
    bool FFilling = false;
};

// The report's window behind InvestigatorSelectorWindow (one window, brought to the front).
void RegisterInvestigatorSelectorWindow();
// The window shown now, or nullptr.
TInvestigatorSelectorWnd* InvestigatorSelectorWnd();

}  // namespace kx
