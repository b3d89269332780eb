// The three solar unit editors on the solar base: the photovoltaic plant (installed
// capacity, module data, losses; the number of modules the capacity implies), the
// flat-plate collector field (area, collector coefficients, the incidence-angle modifier
// as a coefficient or its value at 50 degrees, field temperatures, pipe losses) and the
// evacuated-tube field (the flat-plate editor with a table of up to ten incidence angles
// in place of the one coefficient). Each writes its unit's single output entry with the
// symbol the calculation fills with the computed yield.
#pragma once

#include "document/ConversionUnits.h"
#include "editors/ui/EUSolarBase.h"
#include "editors/ui/UnitEditorParts.h"

#include <vector>

class QTableWidget;

namespace kx {

class TEUSolarVoltaicform : public TEUSolarBaseForm {
    Q_OBJECT
public:
    explicit TEUSolarVoltaicform(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEUSolarVoltaicform"); }

    void GetData() override;
    bool CheckDataBeforeClose() override;
    void LocSetData() override;

    void FillOutputEnergyTypes();
    // The number of modules: the installed capacity (in the power curve's unit) over the
    // module's maximum power.
    void edInstalledCapacityExit();
    const std::vector<TStringKVPair>& EnergyTypeList() const { return FEnergyTypeList; }

    QDoubleSpinBox* edInstalledCapacity = nullptr;
    QComboBox* cbPUnit = nullptr;
    QDoubleSpinBox* edNumberOfPV = nullptr;
    QLineEdit* teAggregatedLossesEx = nullptr;
    QLineEdit* tePMaxEx = nullptr;
    QLineEdit* teTempCoeffPowerEX = nullptr;
    QLineEdit* teNOCTEx = nullptr;
    QComboBox* cbOutputEnergyType = nullptr;

private:
    std::vector<TStringKVPair> FEnergyTypeList;
};

class TEUSolarHeatCollectorform : public TEUSolarBaseForm {
    Q_OBJECT
public:
    explicit TEUSolarHeatCollectorform(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEUSolarHeatCollectorform"); }

    void GetData() override;
    bool CheckDataBeforeClose() override;
    void LocSetData() override;

    void FillOutputEnergyTypes();
    // Keeps the coefficient and the value at 50 degrees in step, the one not chosen
    // disabled.
    void UpdateIncidence();
    void MycbAreaUnitPropertiesEditValueChanged();
    void UpdateTemperatureChoices();
    // The modifier at 1 to 90 degrees of the coefficient field, in the modifier window.
    void buAsGraphicsClick();
    const std::vector<TStringKVPair>& EnergyTypeList() const { return FEnergyTypeList; }

    QDoubleSpinBox* edTotalArea = nullptr;
    QComboBox* cbAreaUnit = nullptr;
    QLabel* laAreaInMeter = nullptr;
    QComboBox* cobForwardTemp = nullptr;
    QDoubleSpinBox* edForwardTemp = nullptr;
    QComboBox* cboFromCollector = nullptr;
    QComboBox* cobReturnTemp = nullptr;
    QDoubleSpinBox* edReturnTemp = nullptr;
    QComboBox* cboToCollector = nullptr;
    QComboBox* tempSideComboBox = nullptr;
    QLabel* dropTempLabel = nullptr;
    QDoubleSpinBox* edDropTemp = nullptr;
    QComboBox* cboTempDropOverExchanger = nullptr;
    QDoubleSpinBox* edPipeLoss = nullptr;
    QGroupBox* gbTechnialCharacteristics = nullptr;
    QDoubleSpinBox* edN0 = nullptr;
    QDoubleSpinBox* edK0 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* laK1 = nullptr;
    QDoubleSpinBox* edK1 = nullptr;
    QLabel* Label18 = nullptr;
    QGroupBox* gbIAM = nullptr;
    QRadioButton* rbIncidenceAngleCoeff = nullptr;
    QDoubleSpinBox* edIncidenceCoefficient = nullptr;
    QRadioButton* rbIncidence50 = nullptr;
    QDoubleSpinBox* edIncidence50 = nullptr;
    QPushButton* buAsGraphics = nullptr;
    QComboBox* cbOutputEnergyType = nullptr;
    TConvType auAreaIn = 0;

protected:
    // The collector's store without the site steps (the tube editor adds its table).
    void StoreCollector(TEnergyPlant& U, const QString& Before);

private:
    void AreaLabel(int Decimals);
    std::vector<TStringKVPair> FEnergyTypeList;
};

class TEUSolarHeatTubeCollectorform : public TEUSolarHeatCollectorform {
    Q_OBJECT
public:
    explicit TEUSolarHeatTubeCollectorform(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEUSolarHeatTubeCollectorform"); }

    void GetData() override;
    void LocSetData() override;

    // Copies the angle table, in its column order, into Solar.
    void StoreIAMTable(TSolarUnitData& Solar) const;
    // Before the focused entry column (the first when none); at most ten entries when
    // the user asks (UserLimit).
    void btAddIAMDegreeClick(bool UserLimit = true);
    void btRemoveIAMDegreeClick();
    void btIAMTableAsGraphicsClick();

    QGroupBox* cxGroupBox1 = nullptr;
    QTableWidget* gridIAM = nullptr;
    QPushButton* btAddIAMDegree = nullptr;
    QPushButton* btRemoveIAMDegree = nullptr;
    QPushButton* btIAMTableAsGraphics = nullptr;
    int lastFocusedIAMDegreeNdx = -1;

private:
    int FocusedColumn();
    void ClearFocusedColumn();
};

}  // namespace kx
