// The heat-pump editor: electrical capacity and minimum load, the COP with the design
// temperatures it refers to, the actual temperatures as formulas, the cut-off and the
// carriers. The unit's power curve is built here: one row at full load and, with partial
// load allowed, one at the minimum load, each with the formula cells the heat-pump part
// answers in the calculation. The design efficiency (the COP as a share of the Carnot COP)
// is shown while the user types; the preview works on a copy of the unit.
#pragma once

#include "editors/ui/ProdUnitGenFrm.h"
#include "editors/ui/UnitEditorParts.h"

#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kx {

class TEUHeatPumpForm : public TProdUnitGenForm {
    Q_OBJECT
public:
    explicit TEUHeatPumpForm(QWidget* parent = nullptr);
    ~TEUHeatPumpForm() override;
    QString FormClassName() const override { return QStringLiteral("TEUHeatPumpForm"); }

    void GetData() override;
    void SetData() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    void LocSetData() override;

    // Builds the heat pump from the controls into Unit (the edited item or the copy).
    void LocLocSetData(TEnergyPlant& Unit);
    void FillOutputEnergyTypes();
    void UpdateTemperatureUnitLabels();
    void UpdateHeatPumpEfficiency();
    // The capacity checks (they only warn).
    void edElectricalCapacityValidate();
    void edMinElecCapacityValidate();

    // The copy the preview works on (unique id 1).
    TEnergyPlant* MyLocData() const { return FMyLocData.get(); }
    const std::vector<TStringKVPair>& EnergyTypeList() const { return FEnergyTypeList; }

    QGroupBox* gbHeatPumpSpecification = nullptr;
    QDoubleSpinBox* edElectricalCapacity = nullptr;
    QComboBox* vPowerUnitElec = nullptr;
    QComboBox* cbElectricityInput = nullptr;
    QDoubleSpinBox* edMinElecCapacity = nullptr;
    QLabel* laMinElecUnit = nullptr;
    QDoubleSpinBox* edHeatPumpCOP = nullptr;
    QDoubleSpinBox* edHeatedFrom = nullptr;
    QDoubleSpinBox* edHeatedTo = nullptr;
    QDoubleSpinBox* edCooledFrom = nullptr;
    QDoubleSpinBox* edCooledDownTo = nullptr;
    QComboBox* cboTemperatureUnit = nullptr;
    QDoubleSpinBox* edMaxHeatCapacity = nullptr;
    QComboBox* vPowerUnitHeat = nullptr;
    QDoubleSpinBox* edHPEfficiency = nullptr;
    QGroupBox* gbActualTemperatures = nullptr;
    QLineEdit* HeatedFromTextEdit = nullptr;
    QLineEdit* HeatedToTextEdit = nullptr;
    QLineEdit* CooledFromTextEdit = nullptr;
    QLineEdit* CooledDowntoTextEdit = nullptr;
    QDoubleSpinBox* edCutOffWhenCooled = nullptr;
    std::vector<QLabel*> TempSymbolLabels;  // laTempSymbol2 .. laTempSymbol8, laCutOffUnit
    QComboBox* cbOutputEnergyType = nullptr;
    QPushButton* capAsGraphicsButton = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    bool IsFormulaEdit(const QLineEdit* E) const;
    void ShowGraph(TEnergyPlant* Unit, int32_t Kind);
    bool GetdataInProgress = false;
    std::unique_ptr<TEnergyPlant> FMyLocData;
    std::vector<TStringKVPair> FEnergyTypeList;
};

}  // namespace kx
