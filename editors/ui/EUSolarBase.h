// The common base of the solar unit editors (photovoltaic plant, flat-plate and tube
// collector fields): inclination and orientation of the surface as formulas, the input
// series (ambient temperature; one aggregated radiation series or a direct and a diffuse
// one) and the geometry of row shading. Never registered itself; the three concrete
// editors are. The first operation state's dependence flags and priorities are kept as
// loaded while the solar fields are written back.
#pragma once

#include "editors/ui/ProdUnitGenFrm.h"
#include "foundation/DynamicArrays.h"

#include <QtWidgets/QDoubleSpinBox>

#include <map>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kx {

class TSolarUnitData;

// The numeric edit of the solar forms: never refuses what is typed; when the entry is
// done a number in the local format outside the range becomes the nearest bound and a
// text that is no number becomes the minimum, without a message.
class TSolarNumberEdit : public QDoubleSpinBox {
public:
    TSolarNumberEdit(QWidget* Parent, const char* Name, int Decimals, double Min, double Max, double Value = 0);
    QValidator::State validate(QString& Input, int& Pos) const override;
    void fixup(QString& Input) const override;
    double valueFromText(const QString& Text) const override;

private:
    bool Parse(const QString& Text, double& Value) const;
};

class TEUSolarBaseForm : public TProdUnitGenForm {
    Q_OBJECT
public:
    explicit TEUSolarBaseForm(QWidget* parent = nullptr);
    ~TEUSolarBaseForm() override;
    QString FormClassName() const override { return QStringLiteral("TEUSolarBaseForm"); }

    void GetData() override;
    void SetData() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    void LocSetData() override;

    // Fills the three series lists: "(No time series attached)" (id 0), then the series.
    void InitComponents();
    void rbAggregatedRadiationClick();
    void cbDirectOrAggregatedRadPropertiesChange();
    void cbArrayShadingClick();

    QGroupBox* gbInput = nullptr;
    QLabel* laInclination = nullptr;
    QLineEdit* edInclinationEx = nullptr;
    QLabel* laOrientationOfSurface = nullptr;
    QLineEdit* edOrientationEx = nullptr;
    QLabel* laDeviationFromSouth = nullptr;
    QGroupBox* gbSelectTimeSeriesBase = nullptr;
    QComboBox* cbTemperatures = nullptr;
    QComboBox* cboAmbientUnit = nullptr;
    QGroupBox* gbSelectRadiationTS = nullptr;
    QRadioButton* rbAggregatedRadiation = nullptr;
    QRadioButton* rbDirectandDiffuse = nullptr;
    QLabel* laSymbol2 = nullptr;
    QComboBox* cbDirectOrAggregatedRad = nullptr;
    QLabel* laDiffuseRadiation = nullptr;
    QComboBox* cbDiffuseRadiation = nullptr;
    QWidget* panShading = nullptr;
    QCheckBox* cbArrayShading = nullptr;
    QGroupBox* gbArrayShading = nullptr;
    QDoubleSpinBox* edInclGround = nullptr;
    QDoubleSpinBox* edUnitHeight = nullptr;
    QComboBox* cboArrayHeight = nullptr;
    QDoubleSpinBox* edOrientationGround = nullptr;
    QDoubleSpinBox* edNumberOfRows = nullptr;
    QDoubleSpinBox* edDistBetweenRows = nullptr;
    QComboBox* cboArrayDistance = nullptr;
    QPushButton* capAsGraphicsButton = nullptr;
    // The descendants put their own groups here (right of the base's groups).
    QVBoxLayout* panTopRight = nullptr;
    QVBoxLayout* panTopLeft = nullptr;

    // The expression field that last had the focus (function list and formula check).
    QLineEdit* LastFocussedTextEdit = nullptr;

    TLongintAr& LocPPDepControlFlags() { return FLocPPDepControlFlags; }
    TDoubleAr& LocPriorities() { return FLocPriorities; }

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    // An expression field: its formula context, and whether the function list gets the
    // unit as its data item.
    void AddExpressionField(QLineEdit* Edit, int32_t Context, bool ListWithItem = false);
    // The unique id of a series list's selection, 0 for none.
    static uint32_t SelectedSeries(const QComboBox* Combo);
    static void SelectSeries(QComboBox* Combo, uint32_t Id);
    // The unit's solar part changed or its first state's output differs from Before.
    void MarkCalcChangedIf(TEnergyPlant& U, const QString& Before);
    void ShowGraph(int32_t Kind);

private:
    struct TExpressionField {
        int32_t Context = 0;
        bool ListWithItem = false;
    };
    std::map<QLineEdit*, TExpressionField> FExpressionFields;
    TLongintAr FLocPPDepControlFlags{1};
    TDoubleAr FLocPriorities{1};
};

// A solar unit's output carrier entry of the first power curve: the only energy type
// left, named after the carrier, its output the formula Symbol in Unit (PV and
// collector editors). Nothing is written when Carrier is 0 (none chosen).
void WriteSolarOutput(TEnergyPlant& U, uint32_t Carrier, const QString& Symbol, const QString& Unit);

// The text of the refusal to close a solar editor without an output carrier.
inline constexpr const char* NoSolarOutputText = "Please select an output energy type.";

}  // namespace kx
