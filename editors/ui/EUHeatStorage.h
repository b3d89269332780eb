// The editor of a heat store modelled as an energy conversion unit: volume, utilisation,
// top and bottom temperatures (numbers or formulas), the optional loss model and, with
// the operation module, the contents at the start and end of the period. The capacity
// shown is the heat-store part's own, computed on a working copy so that looking at the
// editor never changes the unit.
#pragma once

#include "editors/ui/EnergyMod.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kx {

class TEnergyPlant;

class TEUHeatStorage : public TEnergyUnits {
    Q_OBJECT
public:
    explicit TEUHeatStorage(QWidget* parent = nullptr);
    ~TEUHeatStorage() override;
    QString FormClassName() const override { return QStringLiteral("TEUHeatStorage"); }

    void GetData() override;
    void SetData() override;
    void ShowAsGraphics() override;
    void LocSetData() override;

    // Refreshes the capacity from the entries (on a working copy of the unit).
    void vVolumeExit();
    void checkTempTopButtonClick();
    void checkTempBottomButtonClick();
    void includeLossCheckBoxClick();
    void userDefinedLossheckBoxPropertiesChange();
    void ambTempComboBoxPropertiesChange();
    void heightMaskEditPropertiesChange();
    void isoThickMaskEditPropertiesEditValueChanged();

    // The working copy the previews read (unique id 1); nullptr before the first load.
    TEnergyPlant* WorkingCopy() const { return FWork.get(); }

    QDoubleSpinBox* vVolume = nullptr;
    QDoubleSpinBox* vStorageUtilization = nullptr;
    QDoubleSpinBox* vUsableCap = nullptr;
    QLabel* calcCapDate = nullptr;
    QLineEdit* tempTopTextEdit = nullptr;
    QLineEdit* tempBottomTextEdit = nullptr;
    QPushButton* showTempTopFunctionsButton = nullptr;
    QPushButton* showTempBottomFunctionsButton = nullptr;
    QPushButton* checkTempTopButton = nullptr;
    QPushButton* checkTempBottomButton = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QDoubleSpinBox* vStoragePrimo = nullptr;
    QDoubleSpinBox* vStorageUltimo = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label13 = nullptr;
    QCheckBox* includeLossCheckBox = nullptr;
    QGroupBox* lossGroupBox = nullptr;
    QDoubleSpinBox* heightMaskEdit = nullptr;
    QDoubleSpinBox* isoThickMaskEdit = nullptr;
    QDoubleSpinBox* heatConMaskEdit = nullptr;
    QComboBox* ambTempComboBox = nullptr;
    QDoubleSpinBox* ambConstCurrencyEdit = nullptr;
    QCheckBox* userDefinedLossheckBox = nullptr;
    QLineEdit* formulaFullStorageTextEdit = nullptr;
    QLineEdit* formulaEmptyStorageTextEdit = nullptr;
    QPushButton* showLossFunctionsButton = nullptr;
    QPushButton* checkLossFormularsButton = nullptr;
    QPushButton* asGraphicsButton = nullptr;

private:
    // The heat-store entries into U (the edited unit or the working copy).
    void StoreHeatStore(TEnergyPlant& U) const;
    // A fresh working copy of the unit with the entries written into it.
    TEnergyPlant* RefreshWorkingCopy();
    void CheckTemp(bool Top);
    QString Label3Save, Label5Save;
    std::unique_ptr<TEnergyPlant> FWork;
    bool FLoading = false;
};

}  // namespace kx
