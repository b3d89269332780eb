// The wind-farm editor: the power curve as a table of wind speed against power with its
// chart (pasted from the clipboard too), the wind-speed series with the measurement and
// hub heights and the Hellmann exponent, and either the production calculated from the
// series (with an optional scaling of the curve, previewed in a third column) or a fixed
// annual production reached through a wind-speed modification factor. The unit's power
// curve is one row whose output cell is the formula the calculation fills with the
// farm's power.
#pragma once

#include "editors/ui/ProdUnitGenFrm.h"
#include "editors/ui/UnitEditorParts.h"

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace kx {

class TTableGraphicFrm;

class TEUWindfarmfrm : public TProdUnitGenForm {
    Q_OBJECT
public:
    explicit TEUWindfarmfrm(QWidget* parent = nullptr);
    ~TEUWindfarmfrm() override;
    QString FormClassName() const override { return QStringLiteral("TEUWindfarmfrm"); }

    void GetData() override;
    void SetData() override;
    void ShowAsGraphics() override;
    void LocSetData() override;

    void FillOutputEnergyTypes();
    // Percentage (true) or absolute look of the scaling group.
    void ShowScaleMode(bool Percentage);
    // The factor the scaling applies to the powers (1 without scaling).
    double ScaleFactor() const;
    void UpdatePowerCurve();
    void rgCalcTypeClick();
    void cbAdvancedClick();
    void edAnnualProductionChanged();
    // Reads the clipboard's text into the table (nothing without text).
    void CopyfromclipboardAeroLux1Click();
    // The same for a given text.
    void PastePowerCurve(const QString& Text);
    // 0 = annual production calculated, 1 = fixed annual production.
    int CalcTypeIndex() const;
    void SetCalcTypeIndex(int Index);

    TTableGraphicFrm* FTableGraphicFrm = nullptr;
    QGroupBox* gbWindSpeedSpec = nullptr;
    QComboBox* cboWindSpeedTS = nullptr;
    QSpinBox* edMeasureHeight = nullptr;
    QSpinBox* edHubHeigth = nullptr;
    QDoubleSpinBox* edHellMann = nullptr;
    QGroupBox* rgCalcType = nullptr;
    QRadioButton* rbProdCalc = nullptr;
    QRadioButton* rbProdFixed = nullptr;
    QComboBox* cbOutputEnergyType = nullptr;
    QCheckBox* cbAdvanced = nullptr;
    QGroupBox* gbPowerCurveScaling = nullptr;
    QRadioButton* rbPercentage = nullptr;
    QRadioButton* rbAbsoluteMax = nullptr;
    QLabel* laScalePCto = nullptr;
    QSpinBox* edScalePct = nullptr;
    QLabel* laScaleUnit = nullptr;
    QLabel* laMaxpowerPart1 = nullptr;
    QLabel* laMaxPowerPart2 = nullptr;
    QSpinBox* edScaleMW = nullptr;
    QDoubleSpinBox* edMaxPowerInPC2 = nullptr;
    // Why the curve is shown unscaled (a curve without power cannot be scaled to a maximum).
    QLabel* laScaleNote = nullptr;
    QGroupBox* gbProductionModification = nullptr;
    QDoubleSpinBox* edAnnualProduction = nullptr;
    QDoubleSpinBox* edWidspeedModFactor = nullptr;
    QDoubleSpinBox* edMaxPowerInPC1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* capAsGraphicsButton = nullptr;

    const std::vector<TStringKVPair>& EnergyTypeList() const { return FEnergyTypeList; }

private:
    void ApplyVisibility();
    std::vector<TStringKVPair> FEnergyTypeList;
    std::vector<int32_t> LocPPDepControlFlags;
    std::vector<double> LocPriorities;
    bool FLoading = false;
};

}  // namespace kx
