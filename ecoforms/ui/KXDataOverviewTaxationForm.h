// The overview grid of the taxation items: below the "Taxation" category one row per
// taxation item with the kind of tax, the month it is paid in, the rate and years of
// losses carried forward of the standard tax, and the tax formula (editable only for a
// user-defined tax; the standard tax's formula is the taxation window's to build).
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TTaxationData;

class TKXDataOverviewTaxationForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewTaxationForm(QWidget* parent = nullptr);

    void AddTaxationClick();
    void LoadTaxationClick();

    int colTaxType = -1, colPaidIn = -1, colTaxRate = -1, colLossCarriedFwrd = -1, colFormula = -1;

    static QString TaxTypeText(int32_t TaxType);

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;
    bool IncludeChild(int Index) const override { return Index == 4; }

private:
    static TTaxationData* TaxOf(const TKXOverviewRow* Row);
    const TKXEditorProps* colFormulaGetEditProperties(TKXOverviewRow* Row) const;
    // The "Taxation" category: the economy's child at index 4.
    TKVSubData* TaxationNode() const;

    TKXEditorProps erTaxTypeComboBox{TKXEditorKind::Combo};
    TKXEditorProps ecboMonths{TKXEditorKind::Combo};
    TKXEditorProps erTaxRateEdit{TKXEditorKind::Currency, QStringLiteral("#,# %;-#,# %"), 1,
                                 Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erYearsEdit{TKXEditorKind::Currency, QStringLiteral("0 years"), 0, Qt::AlignRight | Qt::AlignVCenter};
};

}  // namespace kx
