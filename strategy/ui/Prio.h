// The electricity market editor: the market's resource and site, its kind with the
// kind's own settings (tariff table, or settlement and planning price series with gate
// closure and market time step) in an embedded frame, CO2 factors of import and export,
// import and export limits, dependencies on other markets and the ban on simultaneous
// import and export. Checks and previews run on a working copy of the market.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "sites/PriorityPeriods.h"

#include <QtCore/QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

namespace kx {

class TCycleGeneratorFrame;
class TEnergyTypeSelectionModule;

inline constexpr const char* UpwardRegulationText = "Upward regulation, hour ahead and marginal price";
inline constexpr const char* DownwardRegulationText = "Downward regulation, hour ahead and marginal price";
inline constexpr const char* NoSeriesText = "(No time series attached)";
// The bubble of the simultaneous import-export setting: four paragraphs.
inline constexpr const char* PreventSimultaneousHelpText =
    "By default, the MILP solver allows simultaneous export and import on a market. In most cases this causes no "
    "problem, typically it costs more to import than you can earn by exporting.\n\n"
    "However, in some situations that will not be the case, like when using different time series or fixed values for "
    "cost of import and earnings by export it can in some timesteps be feasible to import and export at the same time. "
    "Kalorimax will give a warning if it happens with an indication of when and how often.\n\n"
    "If the payment setup is correct and you don't want simultaneous import-export enable this setting.\n\n"
    "When enabling this setting, you shall be aware that the calculation can take longer to complete and the economic "
    "result will most likely change.";

// The market kind and its page: tariffs, price series, or nothing.
class TMarketTypeEditingFrame : public QWidget {
    Q_OBJECT
public:
    explicit TMarketTypeEditingFrame(QWidget* Owner);
    ~TMarketTypeEditingFrame() override;

    void SetupData(TPriorityPeriods* Data);
    void SetData(TPriorityPeriods& Data);
    TMarketType LocMarketType() const { return FLocMarketType; }
    TMainMarketType LocMainMarketType() const { return FLocMainMarketType; }
    // Whether the kind was picked in the selector since SetupData (a kind without an entry
    // is kept as it is otherwise).
    bool KindPicked() const { return FKindPicked; }
    bool RegulationKind() const { return FLocMainMarketType == mmtRegPowerUp || FLocMainMarketType == mmtRegPowerDown; }
    bool AdvancedShown() const;

    std::function<void(QObject*)> FOnMarketTypeChanged;

    QComboBox* cboMarketTypes = nullptr;
    QStackedWidget* pcMarket = nullptr;
    QWidget* tsEmpty = nullptr;
    QWidget* tsSpot = nullptr;
    QWidget* tsTariff = nullptr;
    QGroupBox* gbSpotPrices = nullptr;
    QGroupBox* gbPrognosis = nullptr;
    QComboBox* cbSpotPrices = nullptr;
    QComboBox* cbPrognosis = nullptr;
    QGroupBox* gbAdvanced = nullptr;
    QTimeEdit* edGateClosure = nullptr;
    QComboBox* cbTimeIntervalOfMarket = nullptr;
    TCycleGeneratorFrame* FCycleGeneratorFrame = nullptr;

private:
    void MarketTypeChanged();
    void SelectPage();
    void FillSpotPage();
    void FillTariffPage();
    void SpotPricesChanged();
    TPriorityPeriods* FData = nullptr;
    TMarketType FLocMarketType = mtNone;
    TMainMarketType FLocMainMarketType = mmtWholesale;
    QStringList FExcludePeriodNames;
    bool FKindPicked = false;
    bool FKindWithoutEntry = false;  // the market's kind has no entry of its own
    bool FSettingUp = false;
};

class TPrio : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TPrio(QWidget* parent = nullptr);
    ~TPrio() override;
    QString FormClassName() const override { return QStringLiteral("TPrio"); }

    void LoadItemClick() override;
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowAsCarpet() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    void FormShow() override;
    void PostSetData();

    // The controls into a market (the edited one, or the working copy).
    void StoreInto(TPriorityPeriods& X, bool IsItem);
    TPriorityPeriods* MylocData() const { return FMylocData.get(); }
    TMarketTypeEditingFrame* Frame() const { return FMarketTypeEditingFrame; }
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }

    QComboBox* cboEnergyTypes = nullptr;
    QGroupBox* gbMarketdef = nullptr;
    QCheckBox* cbxCo2EmissionFactor = nullptr;
    QLineEdit* teCO2ImportFactor = nullptr;
    QComboBox* cboCO2MassUnit = nullptr;
    QLabel* laSlash = nullptr;
    QComboBox* cboCO2perEnergy = nullptr;
    QLabel* laCO2Export = nullptr;
    QLineEdit* teCO2ExportFactor = nullptr;
    QCheckBox* cbMarketRestrictions = nullptr;
    QWidget* cbMarketRestrictObjects = nullptr;
    QLineEdit* teMaxExportCapacity = nullptr;
    QComboBox* cbMaxExportPU = nullptr;
    QLineEdit* teMaxImportCapacity = nullptr;
    QComboBox* cbMaxImportPU = nullptr;
    QCheckBox* cbOperationDependencies = nullptr;
    QWidget* paDependencies = nullptr;
    QListWidget* ccbImportRestrictingMarkets = nullptr;
    QListWidget* ccbExportRestrictingMarkets = nullptr;
    QCheckBox* cbPreventSimultaneousOperation = nullptr;
    QToolButton* btInfoPreventSimul = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;

private:
    void EnergyTypeChanged(uint32_t FuelId);
    void MarketTypeChangedHandler();
    void ShowCO2Controls();
    std::unique_ptr<TPriorityPeriods> FMylocData;
    TMarketTypeEditingFrame* FMarketTypeEditingFrame = nullptr;
    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
    bool FRestrictingMarketsChanged = false;
};

// Whether a payment-selection formula names the market: "(" followed by the whole name
// (a longer name that starts with it does not count).
bool FormulaNamesMarket(const QString& Formula, const QString& MarketName);
// Points the pool payments that price the market at its settlement series.
void RepointMarketPayments(const TPriorityPeriods& Market);

// The market's formula texts are stored with a tab for the decimal mark.
QString FormulaToEdit(const QString& Stored);
QString FormulaFromEdit(const QString& Shown);

}  // namespace kx
