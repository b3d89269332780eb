// The resource editor: how a resource (fuel or other energy carrier) is measured, in one
// of the program's energy units or in a unit of the user's own with a calorific value
// and further units, which units graphs, exports and reports use, and whether its
// transmission between sites is restricted. Also the small dialog that replaces a
// resource name a unit refers to and the project does not have.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kx {

class TFuels;

// What the window's controls say about a resource; StoreInto writes it into an item in
// one go, after the checks passed, so a refused entry leaves the item as it was.
struct TFuelEntry {
    bool UseUserUnit = false;
    QString UnitName;
    bool RestrictedTransmission = false;
    float ThermalValue = 1.0f;
    std::vector<std::pair<QString, double>> MoreUnits;
    QString euHeatUnitStr;
    QString euFuelEnergyStr;
    bool HeatValueChecked = false;
    bool UnitRowsShown = false;
    QString GraphUnitStr;
    QString euReportUnitStr;
};

// The first problem of an entry (empty when it may be stored).
QString CheckFuelEntry(const TFuelEntry& E);
// Writes the entry into the item (its unit settings recorded before, the places that
// use the resource's unit updated after).
void StoreFuelEntry(const TFuelEntry& E, TFuels& Item);

class TFuelsForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TFuelsForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TFuelsForm"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    bool CheckDataBeforeClose() override;
    void FormShow() override;

    // The controls as an entry.
    TFuelEntry Entry() const;
    // The unit the further units are measured against: the energy unit, or the user's unit.
    QString CurrentUnitName() const;
    bool OtherSelected() const;
    void AddMoreUnitRow(const QString& Name, double Value);
    void DeleteSelectedRows();
    void RebuildGraphUnits();

    QComboBox* cbUnitStr = nullptr;
    QLineEdit* teUserUnit = nullptr;
    QCheckBox* chbCalorieValue = nullptr;
    QDoubleSpinBox* ovcHeatValue = nullptr;
    QComboBox* cbHeatUnit = nullptr;
    QLineEdit* teHeatValWUnit = nullptr;
    QCheckBox* chbMoreUnits = nullptr;
    QTableWidget* tlMoreUnits = nullptr;
    QPushButton* imPlusButton = nullptr;
    QPushButton* imMinusButton = nullptr;
    QComboBox* cbGraphUnit = nullptr;
    QComboBox* cbEUForReport = nullptr;
    QCheckBox* cbxRestrictedTransmission = nullptr;
    QWidget* gbCalorie = nullptr;
    QWidget* gbMoreUnits = nullptr;
    QWidget* paGraphUnit = nullptr;
    QWidget* paReportUnit = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;

private:
    void UnitSelectorChanged();
    void UserUnitChanged();
    void CalorieChanged();
    void MoreUnitsChecked();
    void RefreshRatios();
    void UpdateUnitPanels();
    void ResizeTable();
    QString HeatValueText() const;
    bool GetDataInProgress = false;
};

// The dialog that replaces an unknown resource name.
class TCorrectFuelForm : public QDialog {
    Q_OBJECT
public:
    explicit TCorrectFuelForm(QWidget* parent = nullptr);
    QLabel* laUnknownFuelFound = nullptr;
    QLabel* laPleaseSelect = nullptr;
    QComboBox* cbFuels = nullptr;
    QPushButton* btOK = nullptr;
};

// Lets the user pick one of Names for the missing resource; closing the dialog in any way
// returns the selected name (there is no cancel).
QString AskForKnownFuelName(const QStringList& Names, const QString& Missing);

}  // namespace kx
