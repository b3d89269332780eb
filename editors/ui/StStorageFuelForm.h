// The storage editor: one storage of a site. TStStorageBaseDataForm carries what every
// storage has (site, colour, the content at the start and the wanted content at the end
// of the calculation, the annual non-availability, the operation-restriction period);
// TStStorageFuelForm adds the carrier, the capacity (the capacity frame), charging and
// discharging, and the storage loss with the geometry of a thermal tank.
#pragma once

#include "editors/ui/StStorageBaseForm.h"
#include "editors/ui/StStorageFuelCapacityForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kx {

class TAnnualNonAvailForm;
class TEnergyTypeSelectionModule;
class TStStorageBaseData;

class TStStorageBaseDataForm : public TStStorageBaseForm {
    Q_OBJECT
public:
    explicit TStStorageBaseDataForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TStStorageBaseDataForm"); }
    void GetData() override;
    void SetData() override;
    void SetStorageData() override;
    void SetUpMenuLocal() override;
    QWidget* GetOperationRestrictionControlParent() override;
    void OnOperationRestrictionsChanged(QObject*) override {}

    TStStorageBaseData* StorageItem() const;
    TAnnualNonAvailForm* NonAvailEditor() const { return FAnnualNonAvailFrm; }

    QWidget* OperationFromToPanel = nullptr;
    QWidget* NonAvailPanel = nullptr;
    QWidget* paBody = nullptr;
    QLabel* laPrimoContent = nullptr;
    QLabel* laPrimoContentNotOperation = nullptr;
    QLineEdit* edPrimoStorage = nullptr;
    QLabel* laEU_1 = nullptr;
    QLabel* laUltimoContent = nullptr;
    QLineEdit* edUltimoStorage = nullptr;
    QLabel* laEU_2 = nullptr;

protected:
    TAnnualNonAvailForm* FAnnualNonAvailFrm = nullptr;
    QString laPrimoContentSave, laUltimoContentSave;
    uint32_t FoldSiteId = 0;
    bool FGetDataInProgress = false;
};

class TStStorageFuelForm : public TStStorageBaseDataForm {
    Q_OBJECT
public:
    explicit TStStorageFuelForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TStStorageFuelForm"); }
    void GetData() override;
    void SetStorageData() override;

    TStStorageFuelData* FuelItem() const;
    TStStorageFuelCapacityForm* CapacityControls() const { return fCapacityControls; }
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }
    TCapacityType SelectedCapacityType() const;
    void SelectCapacityType(TCapacityType Type);

    // --- handlers --------------------------------------------------------------------------
    void cbCapacityTypeChange();
    void chbChargingChange();
    void chargeRestrictRadioGroupChange();
    void chbStorageLossChange();
    // Puts the default loss formulas of the capacity type where a formula is empty or
    // still the other family's default; a formula the user wrote stays.
    void ApplyDefaultLossFormulas();
    void ProposeHeight();
    void UpdateRadius();
    void cbAmbientTempChange();

    QLabel* lbEnergyType = nullptr;
    QComboBox* cboEnergyTypes = nullptr;
    QWidget* paUpperBody = nullptr;
    QGroupBox* gbCapacity = nullptr;
    QComboBox* cbCapacityType = nullptr;
    QCheckBox* chbCharging = nullptr;
    QWidget* paCharging = nullptr;
    QLineEdit* teChargeCapacityEx = nullptr;
    QLabel* laMW1 = nullptr;
    QLineEdit* edChargeEfficiency = nullptr;
    QLabel* laPercentage2 = nullptr;
    QLineEdit* teDischargeCapacityEx = nullptr;
    QLabel* laMW2 = nullptr;
    QLineEdit* edDischargeEfficiency = nullptr;
    QLabel* laPercentage3 = nullptr;
    QGroupBox* chargeRestrictRadioGroup = nullptr;
    QButtonGroup* chargeRestrictButtons = nullptr;
    QComboBox* cbRestrictTimeSeries = nullptr;
    QCheckBox* chbStorageLoss = nullptr;
    QWidget* paLoss = nullptr;
    QLineEdit* formulaFullStorageTextEdit = nullptr;
    QLabel* lbStoreLossFullUnit = nullptr;
    QLineEdit* formulaEmptyStorageTextEdit = nullptr;
    QLabel* lbStoreLossEmptyUnit = nullptr;
    QGroupBox* gbLossStd = nullptr;
    QLabel* laHeight = nullptr;
    QLineEdit* edHeight = nullptr;
    QComboBox* cboStorageHeightUnit = nullptr;
    QLabel* laRadius = nullptr;
    QLineEdit* edRadius = nullptr;
    QLabel* laInsulation = nullptr;
    QLineEdit* isoThickMaskEdit = nullptr;
    QComboBox* cboStorageInsulThickness = nullptr;
    QLabel* laConductivity = nullptr;
    QLineEdit* heatConMaskEdit = nullptr;
    QComboBox* cbConductivityUnit = nullptr;
    QLabel* laAmbientTemp = nullptr;
    QComboBox* cbAmbientTemp = nullptr;
    QLineEdit* ceAmbientTempConst = nullptr;
    QLabel* lbAmbientTempUnit = nullptr;
    TPowerUnitLabels PowerUnitLabels;

private:
    void ApplyCapacityTypeLayout();
    void LayoutRestrictionPanel();
    void EnergyTypeChanged(uint32_t FuelId);

    TStStorageFuelCapacityForm* fCapacityControls = nullptr;
    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
};

}  // namespace kx
