// The data-entry window of a financing item: type and amortisation of the loan, its
// index, disbursements, loan and grace periods, interest and payments per year, fees,
// the payment list computed on a working copy of the item, and for grants the release
// as deferred income.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "platform/rtl/DateUtils.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QDoubleSpinBox;

namespace kx {

class TFinancingData;

// The fiscal-year labels of a calculation of Years years starting at Start: entry 0
// empty, entry i the year Y + i - 1, or "Y/Y+1" when the calculation does not start in
// January.
QStringList FinancingFiscalYearLabels(TDateTime Start, int32_t Years);
// A date typed into a disbursement date cell: the first day of its month (as date text);
// other text unchanged.
QString FirstOfMonthText(const QString& Typed);

class TEconomyFinancingform : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEconomyFinancingform(QWidget* parent = nullptr);
    ~TEconomyFinancingform() override;
    QString FormClassName() const override { return QStringLiteral("TEconomyFinancingform"); }

    void GetData() override;
    void SetData() override;
    // Recomputes and shows the payment list.
    void UpdateLoans();
    void RefreshDeferredIncome();
    // The visibility rules of the loan type and amortisation.
    void cboLoanTypeChange();
    void DisbursementsAddLine();
    void DisbursementremoveLine();
    void FeesAddLine();
    void FeeRemoveLine();
    // The controls into an item (the bound one, or the working copy for the previews).
    void StoreInto(TFinancingData& X);
    TFinancingData* MyLocData() const { return FMyLocData.get(); }
    const QStringList& Fiscalyearlist() const { return FFiscalyearlist; }

    QComboBox* cboLoanType = nullptr;
    QComboBox* cbLoanAmortizationType = nullptr;
    QComboBox* cbIndexconnection = nullptr;
    QSpinBox* opfIndexingBooked = nullptr;
    QPushButton* buAddline = nullptr;
    QPushButton* buRemoveLine = nullptr;
    QTableWidget* tvDisbursements = nullptr;
    QGroupBox* gbLoanPeriod = nullptr;
    QSpinBox* opfLoanPeriodYears = nullptr;
    QSpinBox* OpfLoanPeriodMonths = nullptr;
    QSpinBox* opfGracePeriodYears = nullptr;
    QSpinBox* opfGracePeriodMonths = nullptr;
    QWidget* pnlannualInterest = nullptr;
    QDoubleSpinBox* opfAnnualInterest = nullptr;
    QComboBox* cboPaymentsprYear = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btnAddFee = nullptr;
    QPushButton* btnRemoveFee = nullptr;
    QTableWidget* tvFeeGrid = nullptr;
    QTableWidget* tvPayments = nullptr;
    QGroupBox* gbDepreciation = nullptr;
    QComboBox* rgDepreciationType = nullptr;
    QDoubleSpinBox* opfDepreciationPercentage = nullptr;
    QSpinBox* opfDepreciationPeriodYears = nullptr;
    QTableWidget* tvDepreciation = nullptr;
    QLabel* lblIndexconnection = nullptr;
    QLabel* lblAmortization = nullptr;

private:
    QStringList FeeUnits() const;
    bool FGetdataInProgress = false;
    std::unique_ptr<TFinancingData> FMyLocData;
    QStringList FFiscalyearlist;
};

// Registers the financing form's class in the factory of data forms and its entry in
// the form/data register.
void RegisterEconomyDataForms();

}  // namespace kx
