// The overview grid of the project's financing items (loans, owners' capital and
// grants): below the financing group of the economy one row per item with its loan
// type, amortization, first disbursement, loan period, annual interest and payments
// per year, all editable in place.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TKXDataOverviewFinancingForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewFinancingForm(QWidget* parent = nullptr);

    void AddFinancingClick();
    void LoadFinancingClick();

    int colType = -1, colAmortization = -1, colDisbursements = -1, colMoreDisbursements = -1,
        colLoanPeriodYears = -1, colLoanPeriodMonths = -1, colAnnualInterest = -1, colYearlyPayments = -1;

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    bool IncludeChild(int Index) const override { return Index == 3; }

private:
    // The financing group: the economy's child at index 3.
    TKVSubData* FinancingGroup() const;

    TKXEditorProps erLoanTypeComboBox{TKXEditorKind::Combo, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erAmortizationComboBox{TKXEditorKind::Combo, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erDisbursementsEdit{TKXEditorKind::Currency, QStringLiteral("0"), 0,
                                       Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erMoreDisbursements{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erLoanPeriodEdit{TKXEditorKind::Currency, QStringLiteral("0"), 0, Qt::AlignLeft | Qt::AlignVCenter};
    TKXEditorProps erAnnualInterestEdit{TKXEditorKind::Currency, QStringLiteral("#.## %"), -1,
                                        Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erYearlyPaymentsComboBox{TKXEditorKind::Combo,
                                            {},
                                            -1,
                                            Qt::AlignRight | Qt::AlignVCenter,
                                            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                             QStringLiteral("6"), QStringLiteral("12")}};
};

// The texts of the loan types and amortizations in their list order.
QStringList LoanTypeTexts();
QStringList AmortizationTexts();

}  // namespace kx
