// The capacity part of the storage editor: one page per capacity family (a formula for
// general stores and batteries, a water tank between two temperatures, the cars of an
// electric-car fleet, a hydro reservoir with its head), the page tabs hidden so that the
// editor's capacity type picks the page. It shows the capacity the entries give in the
// storage's capacity unit, computed by the storage item's own arithmetic.
#pragma once

#include "document/ui/KVBaseForm.h"
#include "units/StStorageFuelData.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace kx {

class TKVBaseData;

// A unit label that follows the capacity unit: the energy unit itself, or (isPowerUnit)
// the power unit that belongs to it.
struct TPowerUnitLabel {
    QLabel* aLabel = nullptr;
    bool isPowerUnit = false;
};
using TPowerUnitLabels = std::vector<TPowerUnitLabel>;

void AddPowerUnitLabel(TPowerUnitLabels& Labels, QLabel* ALabel, bool IsPowerUnit);
// A missing flag counts as an energy label.
void AddPowerUnitLabels(TPowerUnitLabels& Labels, const std::vector<QLabel*>& ALabels,
                        const std::vector<bool>& IsPowerUnit);
// Energy labels show Unit, power labels its power unit, or Unit + "/h" when it has none.
void SetPowerUnitLabelsUnit(const TPowerUnitLabels& Labels, const QString& Unit);

// A combo box of the project's time series behind the fixed first entry; each entry
// carries the series' unique id (0 for the first entry).
void FillSeriesCombo(QComboBox* Combo, const QString& First, uint32_t SelectedUid);
uint32_t SeriesComboUid(const QComboBox* Combo);

inline constexpr const char* IncorrectCapacityDataText = "Incorrect data type given to TStStorageFuelCapacityForm";

class TStStorageFuelCapacityForm : public QWidget {
    Q_OBJECT
public:
    explicit TStStorageFuelCapacityForm(QWidget* Owner = nullptr);

    TCapacityType CapacityType() const { return fCapacityType; }
    // Shows the type's page; with an item bound the page is filled from it and calculated.
    void SetCapacityType(TCapacityType Value);
    TStStorageFuelData* Data() const { return fData; }
    // Binds the item (the frame's Data property): anything but a general storage is
    // refused with an exception and leaves the frame as it was.
    void BindData(TKVBaseData* Item);
    const QString& CapacityUnitStr() const { return fLocCapacityUnitStr; }
    void SetCapacityUnitStr(const QString& Value);
    // The page's values into Item.
    void SetData(TStStorageFuelData& Item) const;
    int GetActiveControlHeight() const;
    TPowerUnitLabels PowerUnitLabels() const;
    std::vector<TFunctionEdit> FunctionEdits() const;

    void UpdateCapacityControlTrigger();
    void cbCapacityUnitPropertiesChange(QObject* Sender);
    void cbVolTemperatureUnitPropertiesChange();
    void CalculateCapacity();
    // The capacity the active page calculated last, unrounded, in the capacity unit.
    double CalculatedCapacity() const { return fCalculated; }
    double CalculatedMinimumContent() const { return fCalculatedMinimum; }
    // The volume entry in cubic metres (0 when no volume unit is chosen).
    double VolumeInCubicMetres() const;

    std::function<void()> OnTemperatureUnitChanged;
    std::function<void(const QString& Unit)> OnCapacityUnitChanged;
    std::function<void(int Capacity)> OnCapacityChange;
    std::function<void(QObject* Sender)> OnVolumeChange;

    QStackedWidget* pcCapacity = nullptr;
    QWidget* tsSimple = nullptr;
    QWidget* tsVolume = nullptr;
    QWidget* tsDriveDemand = nullptr;
    QWidget* tsHydro = nullptr;
    // General and battery.
    QLineEdit* teSimStorageMaxCapacityEx = nullptr;
    QComboBox* cbSimCapacityUnit = nullptr;
    QLineEdit* edSimStorageUtilization = nullptr;
    QLineEdit* edSimCapacity = nullptr;
    QLabel* laSimCapacityUnit = nullptr;
    QLabel* laSimCapacity = nullptr;
    // Thermal.
    QLabel* laVolVolume = nullptr;
    QLineEdit* edVolVolume = nullptr;
    QComboBox* cbVolVolumeUnit = nullptr;
    QLabel* laVolTempTop = nullptr;
    QLineEdit* edVolTempTop = nullptr;
    QComboBox* cbVolTemperatureUnit = nullptr;
    QLabel* laVolTempBottom = nullptr;
    QLineEdit* edVolTempBottom = nullptr;
    QLabel* lbVolTempBottomUnit = nullptr;
    QLineEdit* edVolUtilization = nullptr;
    QLineEdit* edVolMinStoragePct = nullptr;
    QLineEdit* edVolMinstorageMWh = nullptr;
    QLabel* lbVolCalcCapDate = nullptr;
    QLineEdit* edVolCapacity = nullptr;
    QComboBox* cbVolCapacityUnit = nullptr;
    QLabel* laVolCapacity = nullptr;
    // Electric cars.
    QComboBox* cbDDmTimeseries = nullptr;
    QLineEdit* edDDmCapacity = nullptr;
    QComboBox* cbDDmCapacityUnit = nullptr;
    QLineEdit* ceDDmCalcCapacity = nullptr;
    QLabel* lbDDmCalcCapacityUnit = nullptr;
    QLabel* laDDmCalcCapacity = nullptr;
    // Hydro.
    QLineEdit* edHyHeightDiff = nullptr;
    QLabel* lbHyHeight = nullptr;
    QLineEdit* edHyWaterMax = nullptr;
    QLabel* lbHyVolume = nullptr;
    QLineEdit* edHyUtilization = nullptr;
    QGroupBox* gbHyInlet = nullptr;
    QComboBox* cbHyInlet = nullptr;
    QComboBox* cbHyInletUnit = nullptr;
    QLineEdit* edHyCapacity = nullptr;
    QComboBox* cbHyCapacityUnit = nullptr;
    QLabel* laHyCapacity = nullptr;

private:
    void ShowCapacityControls();
    QComboBox* ActiveCapacityCombo() const;
    TDateTime ReferenceDate() const;
    // Energy of the unit text BaseUnit into the capacity unit, through the item's carrier.
    double IntoCapacityUnit(double Value, const char* BaseUnit) const;
    void CalcSimple();
    void CalcVolume();
    void CalcDriveDemand();
    void CalcHydro();
    void RaiseCapacityChange(double Value);

    TCapacityType fCapacityType = ctSimple;
    TStStorageFuelData* fData = nullptr;
    QString fLocCapacityUnitStr;
    double fCalculated = 0;
    double fCalculatedMinimum = 0;
    bool fFilling = false;
};

}  // namespace kx
