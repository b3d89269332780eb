// The payment editor: the data-entry window of a payment or payment group of the
// economy tree (and the base of the emission item window). For a payment it turns what
// the payment concerns into its selection formula (economy/PaymentFormula.h), edits the
// price per unit, its development over the years, its place in the operation strategy
// and the advanced restrictions; a group offers the commands that add payments and
// groups below it. Everything computed on the way goes into a private working copy.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "economy/EconomyData.h"
#include "economy/PaymentFormula.h"
#include "formula/FunctionList.h"

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kx {

class TQELNumberEdit;

class TEconomy : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEconomy(QWidget* parent = nullptr);
    ~TEconomy() override;
    QString FormClassName() const override { return QStringLiteral("TEconomy"); }

    void LoadItemClick() override;
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    bool CheckDataBeforeClose() override;

    // The controls into Target (the edited item, or the working copy); groups are left
    // alone.
    void FormToPaymentData(TEconomyData& Target);
    // The refresh on every change of a selector.
    void cboPaymentConcernVer2PropertiesChange();
    void cboMarketPropertiesEditValueChanged();
    void cbPoolFunctionsClick(bool FromControl);
    void rgrDevelopmentOfUnitPriceClick();
    void cbAdvancedClick();
    void cbFixedOrVariablePropertiesChange();
    // The item menu's "&Add new payment" and "Add new payment &group".
    void Insertnewpayment1Click();
    void Insertnewpaymentgroup1Click();

    // The selection the concern list, quantity list and the other selectors show.
    TPaymentSelection Selection() const;
    TPaymentConcernType Concern() const;
    TEconomyData* MylocData() const { return FMylocData.get(); }
    TEconomyData* Item() const;

    QWidget* pnlEconomy = nullptr;
    QGroupBox* gbUnitSelection = nullptr;
    QLabel* lblPaymentConcerns = nullptr;
    QComboBox* cboPaymentConcernVer2 = nullptr;
    QLabel* lblPaymentConcernMarket = nullptr;
    QComboBox* cboMarket = nullptr;
    QLabel* lblPaymentConcernsPeriod = nullptr;
    QComboBox* cboMarketPeriod = nullptr;
    QLabel* lblProductionUnit = nullptr;
    QComboBox* cboProductionUnit = nullptr;
    QComboBox* cboInletOutStores = nullptr;
    QLabel* lblPaymentType = nullptr;
    QComboBox* cboConversionDetails = nullptr;
    QLabel* lblEnergyType = nullptr;
    QComboBox* cboEnergyTypes = nullptr;
    QComboBox* CboDemands = nullptr;
    QLabel* laQunatifiiedBy = nullptr;
    QComboBox* cboCO2orAmount = nullptr;
    QCheckBox* cbPoolFunctions = nullptr;
    QLabel* laSpotmarket = nullptr;
    QLabel* lblFormulaSelectingAmountsInTimesteps = nullptr;
    QLineEdit* teFormular = nullptr;
    // What the formula prices, in the words of the formula's list of functions.
    QLabel* lblPricedQuantity = nullptr;
    QGroupBox* gbPriceperUnit = nullptr;
    QCheckBox* cbPricePerUnit = nullptr;
    TQELNumberEdit* edPricePerUnit = nullptr;
    QComboBox* cbTSSymbols = nullptr;
    QLabel* lblCurrency = nullptr;
    QLineEdit* oedUserDefinedUnit = nullptr;
    QComboBox* cbFixedOrVariable = nullptr;
    QGroupBox* gbIncludeInStrategy = nullptr;
    QCheckBox* cbInCludeInNPO = nullptr;
    QGroupBox* gbDevelopmentOfUnitPrice = nullptr;
    QWidget* rgrDevelopmentOfUnitPrice = nullptr;
    QButtonGroup* DevelopmentButtons = nullptr;
    QLabel* laInFlationInformation = nullptr;
    QGroupBox* gbIndexSpecification = nullptr;
    QComboBox* cboIndexSpecification = nullptr;
    QButtonGroup* rgrAdjustmentFrequency = nullptr;
    QCheckBox* cbxEnvirDevelopIndex = nullptr;
    QComboBox* cboIndexSpecificationEnv = nullptr;
    QCheckBox* cbAdvanced = nullptr;
    QGroupBox* gbAdvanced = nullptr;
    QWidget* pnlPaymentPeriod = nullptr;
    QDateEdit* opfRestrictionPeriodFrom = nullptr;
    QDateEdit* opfRestrictionPeriodTo = nullptr;
    QWidget* pnlPaymentDelayed = nullptr;
    QComboBox* cboPaymentDelayed = nullptr;
    QWidget* pnlMissingPayment = nullptr;
    QLabel* lblMissingPayment = nullptr;
    QDoubleSpinBox* opfMissingPayment = nullptr;
    QLabel* lblCurrency2 = nullptr;
    QAction* Insertnewpayment1 = nullptr;
    QAction* Insertnewpaymentgroup1 = nullptr;

    bool FormularError = false;
    bool GetDataInProgress = false;
    bool PopulatingEnergyTypes = false;

private:
    void FillResourceList();
    void RebuildQuantityList(bool UnitEntries);
    void UpdateCurrencyLabel();
    void UpdatePricePerUnit();
    void AddNew(bool Group);
    bool IsPaymentOrEmission() const;
    bool IsEmission() const;
    // Dates: blank edits (their minimum) mean 0.
    void SetDateEdit(QDateEdit* Edit, TDateTime Value);
    TDateTime DateOf(const QDateEdit* Edit) const;

    std::unique_ptr<TEconomyData> FMylocData;
    QString FStoredFormula;
    bool FRefreshing = false;
    // Set while GetData's closing refresh runs: opening a payment shows its stored formula
    // and settles the selectors' visibility, it does not rebuild the formula.
    bool FKeepFormula = false;
    // GetData showed the payment as user-defined because its concern does not describe
    // its formula: the concern and formula it had.
    bool FShownAsUserDefined = false;
    TPaymentConcernType FStoredConcern = pctImport;
    QString FShownFormula;
    // The list of functions of the edited item's formula, read at GetData.
    TFunctionListRows FFormulaWords;
    void UpdatePricedQuantity();
};

// The selected project module as a code: budget 5, investment 2, design 1, operation 3,
// none -1.
int32_t SelectedModuleCode();
inline bool InvestOrBudgetModule(int32_t Code) { return Code == 2 || Code == 5; }

}  // namespace kx
