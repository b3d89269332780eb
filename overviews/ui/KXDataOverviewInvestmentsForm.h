// The overview grid of the project's investments: below the investments group of the
// economy one row per investment with the date and amount of its first payment,
// whether more payments follow, and its depreciation type with its period or
// balance percentage.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TKXDataOverviewInvestmentsForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewInvestmentsForm(QWidget* parent = nullptr);

    void AddInvestmentClick();
    void LoadInvestmentClick();

    int colDate = -1, colAmount = -1, colMoreAmounts = -1, colDepreciationType = -1, colPeriodPercentage = -1;

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void AddOwnRibbonItems() override;
    bool IncludeChild(int Index) const override { return Index == 2; }

private:
    const TKXEditorProps* PeriodPercentageEditor(TKXOverviewRow* Row) const;
    // The investments group: the economy's child at index 2.
    TKVSubData* InvestmentsGroup() const;

    TKXEditorProps erDateEdit{TKXEditorKind::Date, QStringLiteral("MM-YYYY")};
    TKXEditorProps erAmountEdit{TKXEditorKind::Currency, QStringLiteral("0"), 0, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erMoreAmounts{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erDepreciationTypeText{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erYearsCurrencyEdit{TKXEditorKind::Currency, QStringLiteral("0 years"), 0,
                                       Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPercentageCurrencyEdit{TKXEditorKind::Currency, QStringLiteral("0 %"), -1,
                                            Qt::AlignRight | Qt::AlignVCenter};
};

}  // namespace kx
