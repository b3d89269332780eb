// The capacity optimiser ("OPTIMIZE"): per conversion unit, storage, transmission and
// wholesale market an upper value, a specific investment and a lifetime; one calculation
// of the chosen year in which every checked item's capacity is a decision between zero
// and its upper value; the optimal capacities shown in the grid and printed by the
// optimiser report. The inputs live in the items' "Opti" properties (stored with the
// project), so the window shows them again next time.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "timeseries/ui/OverviewBaseFormDlg.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace kx {

class TEnergyPlant;
class TKVMain;

// The grid's columns (one per value or unit column of the original bands).
enum TOptiColumn : int {
    colMainTech,
    colTechnology,
    colEnergyType,
    colUpperValue,
    colUpperValueLabel,
    colSpecCostValue,
    colSpecCostLabel,
    colExpectedLifetime,
    colExpectedLifeTimeLabel,
    colOptimalCapacity,
    colOptimalCapacityLabel,
    colCapfromOrgPowerCurve,
    colOptifac,
    colUID,
    colInfo,
    kOptiColumnCount
};

// The four kinds of a row, as its Type text.
extern const QString kOptiConversionUnit, kOptiStorage, kOptiTransmission, kOptiMarket;
extern const QString kOptiImportCapacity, kOptiExportCapacity;

class TOptimizerform : public TKVOverviewBaseFormDialog {
public:
    explicit TOptimizerform(QWidget* Parent = nullptr);
    ~TOptimizerform() override;

    QComboBox* cboSelectYear = nullptr;
    QLineEdit* curedInterestRateforAnnuity = nullptr;
    QLabel* laOptiInfo = nullptr;
    QListWidget* ccbEnergyUnits = nullptr;
    QListWidget* ccbStorages = nullptr;
    QListWidget* ccbTransmissions = nullptr;
    QListWidget* ccbElecImpExp = nullptr;
    QTableWidget* tvOptiBand = nullptr;
    QPushButton* btnCalculate = nullptr;

    QHash<QString, QString> eTypeDic;
    QHash<uint32_t, QString> HintDic;
    bool fCalculated = false;
    bool InputIsOk = true;
    TDateTime lCalcStart = 0, lCalcEnd = 0;
    int32_t YearsInCalc = 0;

    void LoadOptimizerTable();
    // Writes the grid's inputs into the items and the project identification.
    void OKBtnClick();
    // Writes the inputs and calculates the year; false when refused or failed.
    bool btnCalculateClick();
    void btnPrintClick();
    void helpButtonClick() override;

    // The rows the check lists select (shown rows), in grid order.
    std::vector<int> ShownRows() const;
    // The row of the item with that id; -1 when none.
    int RowOfUID(uint32_t UID) const;
    QString Cell(int Row, int Col) const;
    void SetCell(int Row, int Col, const QString& Text);
    // A conversion unit's energy-type choice or a market's import/export choice.
    QComboBox* EnergyTypeEditor(int Row) const;
    // The check-list entry of that name (letter case ignored) is ticked.
    bool IsChecked(const QListWidget* List, const QString& Name) const;
    void SetChecked(QListWidget* List, const QString& Name, bool On);

    static QString InfoText();

    // Marks the project changed (the main window's flag), so that closing unsaved asks.
    std::function<void()> MarkProjectChangedHook;

private:
    void FillOptimizerSelections();
    void AddRow(const QString& Kind, uint32_t UID, const QString& Name, double Upper, double Spec, int32_t Life,
                double OptCap);
    void SetOptiEnergyTypetoTable(int Row);
    void EnergyTypeChanged(int Row, const QString& NewType);
    void MarketDirectionChanged(int Row, const QString& NewDirection);
    void ApplyFilter();
    void CellChanged(int Row, int Col);
    bool ReadNumber(int Row, int Col, double& Value) const;
    void MarkProjectChanged(bool Changed);

    bool FLoading = false;
    QHash<qint64, QString> FLastText;  // the last accepted text of each number cell
};

// What the window asks of the main window; empty members are skipped.
struct TOptimizerWindowHooks {
    std::function<void()> HideGraphical;       // before the window opens
    std::function<void()> MarkProjectChanged;  // the inputs were changed
};

// Opens the window modally on the main window Parent and shows the note about reports
// after a calculation when the project has several alternatives or several years.
void ShowOptimizer(QWidget* Parent, const TOptimizerWindowHooks& Hooks = {});

// The capacity fields that a conversion unit's optimisation reads off its first power
// curve row: the capacity of energy type E and its power unit ("---" when none).
double CapacityFromOrgPowerCurve(TEnergyPlant& Unit, const QString& E);
QString EnergyTypePowerUnit(TEnergyPlant& Unit, const QString& E);

// The capacity optimiser's calculation flag (the program's IsCapacityOptimiserCalculating
// reads it).
bool OptiCalculationInProgress();

}  // namespace kx
