// The editor of a rejection unit: the rejected carrier with the rejection capacity and
// its power unit, and the unit's own electricity consumption, as a percentage of the
// rejected power or as a fixed power, with the carrier that supplies it.
#pragma once

#include "editors/ui/EnergyMod.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kx {

class TEnergyTypeSelectionModule;

class TEUBlowOff : public TEnergyUnits {
    Q_OBJECT
public:
    explicit TEUBlowOff(QWidget* parent = nullptr);
    ~TEUBlowOff() override;
    QString FormClassName() const override { return QStringLiteral("TEUBlowOff"); }

    void GetData() override;
    void SetData() override;
    void LocSetData() override;

    void rgElecConsumptionClick();
    void UpdateFormLabels();
    // 0 = percentage of the rejected power, 1 = fixed value.
    int ElecConsumptionIndex() const;
    void SetElecConsumptionIndex(int Index);

    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
    TEnergyTypeSelectionModule* FElectricityTypeDM = nullptr;
    QComboBox* cboEnergyTypes = nullptr;
    QLabel* laCapacity = nullptr;
    QDoubleSpinBox* vBlowOffCap = nullptr;
    QComboBox* cboPowerUnit = nullptr;
    QGroupBox* gbElectricConsumption = nullptr;
    QGroupBox* rgElecConsumption = nullptr;
    QRadioButton* rbElecPct = nullptr;
    QRadioButton* rbElecFixed = nullptr;
    QDoubleSpinBox* vOwnElecDemand = nullptr;
    QLabel* laPct = nullptr;
    QComboBox* cboElecConsumption = nullptr;
    QComboBox* cboElectricityType = nullptr;
};

}  // namespace kx
