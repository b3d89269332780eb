// The editor of the ordinary production units (CHP, boilers, electric boilers,
// chillers, user-defined units, heat exchangers): the unit type, the input and output
// carriers, the power-curve table (a units row, one row per load line, one column per
// chosen carrier, numbers or formulas, the ramp times between lines), the load-change
// restrictions and the start-up and shut-down periods.
#pragma once

#include "editors/ui/ProdUnitGenFrm.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kx {

class TPowerCurve;
class TPowerCurveElement;

class TEUProductionUnit : public TProdUnitGenForm {
    Q_OBJECT
public:
    explicit TEUProductionUnit(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEUProductionUnit"); }

    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    std::vector<uint32_t> GetOutputFuelIDs() const override;
    void LocSetData() override;

    // --- handlers ---------------------------------------------------------------------------
    void vProductionUnitTypeClick();
    void FuelInputsChanged();
    void FuelOutputsChanged();
    void cxCheckBoxLoadChangeClick();
    void rgLoadChgRestrictionPropertiesChange();
    void cbLoadChgEnergyTypeChanged();
    void btnAddClick();
    void btnDeleteClick();
    void vEnableFormularsClick();
    void tvPowerCurvesCellClick(int Row, int Col);
    void tvPowerCurvesCellDblClick(int Row, int Col);

    // --- the power-curve table ------------------------------------------------------------
    enum { colNum = 0, colLoadChgRampUpToMinutes = 1, colLoadChgRampDownFromMinutes = 2, FirstCarrierColumn = 3 };
    struct TCarrierColumn {
        uint32_t FuelID = 0;
        QString FuelName;
        bool Input = false;
        QString Caption;     // "Gas input"
        QString Key;         // "Gas_FuelCons"
        QString AltCaption;  // the carrier's unit per hour
        int UnitTag = 2;     // units row: 0 the carrier's unit or a power unit, 1 fixed, 2 power units
    };
    void BuildPowerCurveColumns();
    void UpdatePowerCurveColumns();
    void UpdateRampUnitLabels(int Column);
    // The column of a key ("Gas_FuelProd"), or -1.
    int ColumnOfKey(const QString& Key) const;
    // The column whose caption is Caption (letter case ignored), or -1.
    int ColumnOfCaption(const QString& Caption) const;
    const TCarrierColumn* Carrier(int Column) const;
    // The text of a cell (units row 0, load lines from 1) and the user's typing into it:
    // false when the entry is refused (said in a message naming the cell; the cell keeps
    // its value).
    QString CellText(int Row, int Column) const;
    bool SetCellText(int Row, int Column, const QString& Text);
    // The line label of a row ("Linear", "Max.", "2", "Min.").
    QString LineLabel(int Row) const;
    // A cell as a message names it: "Power Curves Input, Gas input, Max.".
    QString PowerCurveCellName(int Row, int Column) const;
    // Wanted, widened to the column's header lines.
    int PowerCurveColumnWidth(int Column, int Wanted) const;
    int LoadLineCount() const;
    bool FUseTextEdit = false;
    int FSelectedCellRow = -1, FSelectedCellCol = -1;

    QComboBox* vProductionUnitType = nullptr;
    TCheckComboBox* ccbFuelInputs = nullptr;
    TCheckComboBox* ccbFuelOutputs = nullptr;
    QCheckBox* cxCheckBoxLoadChange = nullptr;
    QGroupBox* rgLoadChgRestriction = nullptr;
    QRadioButton* rbLoadLineTime = nullptr;
    QRadioButton* rbTimestep = nullptr;
    QGroupBox* PCGroupBox = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QCheckBox* vEnableFormulars = nullptr;
    QTableWidget* tvPowerCurves = nullptr;
    QGroupBox* cxGroupBoxLoadChange = nullptr;
    QComboBox* cbLoadChgEnergyType = nullptr;
    QLineEdit* txtMaxRampUp = nullptr;
    QLabel* lblMaxRampUp = nullptr;
    QLineEdit* txtMaxRampDown = nullptr;
    QLabel* lblMaxRampDown = nullptr;
    QPushButton* capAsGraphicsButton = nullptr;
    QGroupBox* gbStartShut = nullptr;
    QSpinBox* opfStartUpPeriod = nullptr;
    QSpinBox* opfShutDownPeriod = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;

    QMap<int, QString> PColnumStringDict;
    QHash<QString, int> PStringColnumDict;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void FillFuelLists();
    void FillPowerCurveRows();
    void StorePowerCurveRows();
    void StoreFuelInputOutputIDs();
    void StorePowerCurveCell(int Row, int Column, TPowerCurveElement& E);
    void AddLineRow();
    void RefreshLineLabels();
    void RefreshRampCells();
    std::vector<TCarrierColumn> FColumns;  // index = column - FirstCarrierColumn
    std::vector<int32_t> LocPPDepControlFlags;
    std::vector<double> LocPriorities;
    bool FPresetsRunning = false;
};

}  // namespace kx
