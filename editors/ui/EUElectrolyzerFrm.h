// The electrolyser editor: type, electricity input and capacity, the electricity-to-
// hydrogen efficiency, the hydrogen carrier, an optional minimal load and the optional
// heat output, water input and oxygen output. The power curve is not edited here: the
// electrolyser part generates its standard curve of three rows (full, part and minimal
// load), and the form shows the efficiency over load of that curve while the user edits,
// working on a copy of the unit.
#pragma once

#include "editors/ui/ProdUnitGenFrm.h"
#include "editors/ui/UnitEditorParts.h"
#include "units/GraphResultDefine.h"

#include <memory>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;

namespace kx {

class TGraphicResultForm;

class TEUElectrolyzerForm : public TProdUnitGenForm {
    Q_OBJECT
public:
    explicit TEUElectrolyzerForm(QWidget* parent = nullptr);
    ~TEUElectrolyzerForm() override;
    QString FormClassName() const override { return QStringLiteral("TEUElectrolyzerForm"); }

    void GetData() override;
    void SetData() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void LocSetData() override;

    // Writes the controls into the electrolyser part of Unit and regenerates its standard
    // curve (the item is marked changed only when something differs). False, with
    // nothing written, when the minimal load is no number.
    bool StoreElectrolyzer(TEnergyPlant& Unit);
    // Why the entries cannot be stored (empty when they can).
    QString EntryProblem() const;
    void UpdateElectrolyzerChart();
    void UpdateRatioUnitLabels();

    // The handlers of the window.
    void cbHydrogenChanged();
    void chkbxWaterInputChanged();
    void chkbxOxygenOutputChanged();
    void chkbxHeatOutputChanged();
    void cbxMininalLoadChanged();

    TEnergyPlant* MyLocData() const { return FMyLocData.get(); }
    const TGraphResultDefine& PowercurvesGraphData() const { return FGraphData; }
    // The status messages of the copy's last check (empty when it is valid).
    const QStringList& StatusMessages() const { return FStatus; }

    QComboBox* cbElectrolyzerType = nullptr;
    QComboBox* cbElectricityInput = nullptr;
    QLineEdit* teElectricCapacity = nullptr;
    QComboBox* cbELecCapUnit = nullptr;
    QLineEdit* teElecToHydrogenEfficiency = nullptr;
    QComboBox* cbHydrogen = nullptr;
    QCheckBox* cbxMininalLoad = nullptr;
    QLineEdit* teMinimalLoad = nullptr;
    QLabel* cxLabel2 = nullptr;
    QCheckBox* chkbxHeatOutput = nullptr;
    QComboBox* cbHeatOutput = nullptr;
    QLineEdit* teHeatOutput = nullptr;
    QComboBox* cbHeatOutputCapUnit = nullptr;
    QCheckBox* chkbxWaterInput = nullptr;
    QComboBox* cbWaterInput = nullptr;
    QDoubleSpinBox* ceWaterIn = nullptr;
    QLabel* laUnitWater = nullptr;
    QCheckBox* chkbxOxygenOutput = nullptr;
    QComboBox* cbOxygenOutput = nullptr;
    QDoubleSpinBox* ceOxygenOut = nullptr;
    QLabel* laUnitOxygen = nullptr;
    QGroupBox* gbChart = nullptr;
    TGraphicResultForm* PowercurvesGraph = nullptr;
    QLabel* laStatus = nullptr;

private:
    QString RatioText(const QComboBox* Carrier) const;
    void GenerateStdCurve(TEnergyPlant& Unit);
    bool GetdataInProgress = false;
    std::unique_ptr<TEnergyPlant> FMyLocData;
    std::vector<TStringKVPair> FCarriers;
    TGraphResultDefine FGraphData;
    QStringList FStatus;
};

}  // namespace kx
