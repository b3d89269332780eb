// The window of one emission method (CO2 or primary-energy factor of the heat and cooling
// delivered to chosen demands, by the Carnot, reference or credit principle): the
// covered energy conversion units with the carriers that count as their fuel and
// electricity inputs and electricity outputs, the import and export factors of the
// carriers, the demands, the temperatures or CHP reference values, and the formula,
// composed live by the method's builder from the window's unsaved choices (the window
// answers the builders' questions itself) or typed by the user. Quick fill sets the
// choices from the plant in one step. Also the "CO2 and PEF intensity calculation"
// category, which adds and loads methods.
#pragma once

#include "diagram/ui/SitesForms.h"
#include "document/ui/KVBaseSiteForm.h"
#include "economy/EnvironmentMethods.h"

#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace kx {

class TEnvironMethodsform : public TKVBaseSiteForm, public IEvironMethodVars {
    Q_OBJECT
public:
    enum { colEnabled, colECUs, colFuelInput, colElecInput, colElecOutput, colECUUIDs };
    enum { colResourceName, colImportFactor, colImportDevelopment, colExportFactor, colExportDevelopment, colFuelUID };

    explicit TEnvironMethodsform(QWidget* parent = nullptr);
    ~TEnvironMethodsform() override;
    QString FormClassName() const override { return QStringLiteral("TEnvironMethodsform"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    // Writes the controls into ED.
    void locsetdata(TEnvirMethodsData& ED);

    // --- IEvironMethodVars: the window's unsaved choices ------------------------------------
    std::vector<uint32_t> ECUList() const override { return ECUList(false); }
    std::vector<uint32_t> ECUList(bool IncludeDisabled) const;
    std::vector<uint32_t> CHPList() const override;
    std::vector<uint32_t> BoilerList() const override;
    std::vector<uint32_t> FuelInputIDs(uint32_t Unit) const override;
    // The unit's output carriers that a checked demand takes, each once.
    std::vector<uint32_t> FuelOutputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> ElecInputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> ElecOutputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> DemandIDs() const override;
    QString CO2orPEFStr() const override;
    std::vector<uint32_t> DemandedFuelIDs() const;

    // The formula of the choices (the typed text when user-defined).
    QString BuildMethodFormula() const;
    TEnvirMethods SelectedMethod() const;
    // The user's edits, as the cell editors and check boxes make them.
    void SetUnitEnabled(int Row, bool On);
    // States: one character per carrier of the unit's list ("1" checked); null: never edited.
    void SetFuelStates(int Row, int Col, const QString& States);
    QString FuelStates(int Row, int Col) const;
    bool FuelStatesNull(int Row, int Col) const;
    void SetDemandChecked(int Ndx, bool On);
    // The unit's carriers a fuel-states cell of Col counts over.
    std::vector<uint32_t> ColumnFuels(uint32_t Unit, int Col) const;
    int RowOfUnit(uint32_t Unit) const;
    int FactorRowOfFuel(uint32_t Fuel) const;

    // Quick fill: "Quick Fill Directly" (Window false) or "Open Window".
    void imQuickFillClick(bool Window);
    void cbUserDefinedClick();
    void cxComboBox1Click();

    const TEnvirMethodsData& MylocData() const { return *FMylocData; }

    QComboBox* cxComboBox1 = nullptr;
    QCheckBox* cbUserDefined = nullptr;
    QPushButton* bbtQuickFillDirect = nullptr;
    QPushButton* bbtQuickFillWindow = nullptr;
    QWidget* panWizardControls = nullptr;
    QTableWidget* gtvECUs = nullptr;
    QLabel* lbFactors = nullptr;
    QTableWidget* gtvFactors = nullptr;
    QGroupBox* gbDemands = nullptr;
    QListWidget* clbHeatAndCoolDemands = nullptr;
    QStackedWidget* pcExtraSettings = nullptr;
    QWidget* tsTemperatures = nullptr;
    QWidget* tsCHPSettings = nullptr;
    QDoubleSpinBox* edInletTemp = nullptr;
    QDoubleSpinBox* edOutletTemp = nullptr;
    QDoubleSpinBox* edAmbientTemp = nullptr;
    QLineEdit* edCarnotFactor = nullptr;
    QDoubleSpinBox* edRefCHPth = nullptr;
    QDoubleSpinBox* edRefCHPel = nullptr;
    QLineEdit* edPES = nullptr;
    QToolButton* PESInfo = nullptr;
    QPlainTextEdit* reMethodFormula = nullptr;

private:
    void FillSelectionLists();
    void AddFactorRow(uint32_t Fuel, double Import, double Export, const QString& ImportIndex,
                      const QString& ExportIndex);
    // Factor rows for every checked carrier of the cell that has none yet.
    void AddFactorRowsOfCell(int Row, int Col);
    void RefreshFormula();
    void UpdatePESPreview();
    void ShowCarnotFactor();
    void PaintFactorHeader();
    void UnitCellChanged(int Row, int Col);
    void FactorCellChanged(int Row, int Col);
    std::vector<uint32_t> StatesIds(uint32_t Unit, int Col) const;

    std::unique_ptr<TEnvirMethodsData> FMylocData;
    bool GetdataInProgress = false;
    bool FFilling = false;
};

// The quick-fill choices: the units taking part and the carriers counted as fuel,
// electricity and heating or cooling resources.
class TEnvironMethodsQuickFillForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnvironMethodsQuickFillForm(QWidget* Owner = nullptr);

    std::vector<uint32_t> ECUList() const;
    std::vector<uint32_t> FuelList() const;
    std::vector<uint32_t> ElectricityList() const;
    std::vector<uint32_t> DemandFuelList() const;

    QComboBox* ccbECUs = nullptr;
    QComboBox* ccbFuels = nullptr;
    QComboBox* ccbElectricity = nullptr;
    QComboBox* ccbHeating = nullptr;
    QPushButton* cxButton1 = nullptr;

    // A check-combo's entries and their checks.
    static QStringList Items(const QComboBox* Box);
    static bool Checked(const QComboBox* Box, int Ndx);
    static void SetChecked(QComboBox* Box, int Ndx, bool On);
};

// The "CO2 and PEF intensity calculation" category: adds and loads emission methods.
class TEnvironMethodsBaseForm : public TSitesBaseForm {
    Q_OBJECT
public:
    explicit TEnvironMethodsBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEnvironMethodsBaseForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    void AddItemClick() override;
    void LoadItemClick() override;
};

// The text of a fuel-states cell over a unit's carriers: "1" for each carrier in Ids.
QString FuelStatesText(const std::vector<uint32_t>& UnitFuels, const std::vector<uint32_t>& Ids);

}  // namespace kx
