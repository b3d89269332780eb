// The overview grid of the economy's payments: one row per node of "Revenues" and
// "Operation expenditures" with their groups and payments, showing what each payment
// concerns (as its window shows it), its selection, formula, what the formula prices,
// its price and unit, its place in the operation strategy, its price development,
// period and delay. Edits wait as changed cells until Apply; an
// edited unit, demand, type, fuel or quantity cell rebuilds the payment's selection
// formula with the payment editor's builder (economy/PaymentFormula.h).
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TEconomyData;

class TKXDataOverviewEconomyForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewEconomyForm(QWidget* parent = nullptr);

    int colPaymentConcerns = -1, colType = -1, colProductionDetails = -1, colQuantifiedBy = -1, colFuel = -1,
        colFormula = -1, colPricedQuantity = -1, colPrice = -1, colPerUnit = -1, colFixedOrVariable = -1, colIncludedInStrategy = -1,
        colDevelopment = -1, colPeriodFrom = -1, colPeriodTo = -1, colDelayed = -1;

    void UpdateControls() override;
    // The lists of the editors, as the last refill made them.
    const QStringList& ConcernTexts() const { return erCboPaymentConcern.Items; }
    const QStringList& DetailTexts() const { return erCboProductionDetails.Items; }

    // The texts of a concern and a quantity; empty outside their lists.
    static QString ConcernText(int32_t Concern);
    static QString DetailText(int32_t Detail);
    // The selection formula the row's cells give the payment (the stored one for
    // user-defined payments).
    QString FormulaFromCells(TKXOverviewRow* Row, const TEconomyData& Item) const;
    // The user's own unit of a price-unit cell: the text without the currency shown
    // before it and the "/" that follows that.
    static QString UserUnitOfCell(const QString& Cell, const QString& Currency);

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;
    bool IncludeChild(int Index) const override { return Index == 0 || Index == 1; }

private:
    static TEconomyData* PaymentOf(const TKXOverviewRow* Row);
    void AddBelow(int Category, bool Group);
    void LoadBelow(int Category);
    TKVSubData* CategoryNode(int Category) const;
    // The names the "Production unit / Fuel / Market / Demand" cell picks from.
    QStringList SelectionNames(int32_t Concern) const;

    TKXEditorProps erCboPaymentConcern{TKXEditorKind::Combo};
    TKXEditorProps erCboProductionDetails{TKXEditorKind::Combo};
    TKXEditorProps erCboDemand{TKXEditorKind::Combo};
    TKXEditorProps erCboStorage{TKXEditorKind::Combo};
    TKXEditorProps erCboMarket{TKXEditorKind::Combo};
    TKXEditorProps erCboFuelDelivered{TKXEditorKind::Combo};
    TKXEditorProps erCboProductionUnit{TKXEditorKind::Combo};
    TKXEditorProps erCboTimeSeries{TKXEditorKind::Combo, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erCboQuantifiedBy{TKXEditorKind::Combo};
    TKXEditorProps erCboIndexes{TKXEditorKind::Combo};
    TKXEditorProps erCboDelays{TKXEditorKind::Combo};
    mutable TKXEditorProps erCboUnitFuels{TKXEditorKind::Combo};
    TKXEditorProps erCheckBox{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erCurrencyEdit{TKXEditorKind::Currency, {}, 2, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPerUnitEdit{TKXEditorKind::Text};
    TKXEditorProps erDate{TKXEditorKind::Date};
    TKXEditorProps erBlankRight{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
};

}  // namespace kx
