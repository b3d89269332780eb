/*
 * Shows payments as rows of an editable grid and writes changed cells back to them. The
 * constructor creates the columns and gives them a chooser that picks the cell editor per row;
 * FillEditorLists supplies the names those editors offer, which ShowDataInNode and
 * ValidateChangedCells also use to read formulas and to check input. Validation reports bad cells,
 * and ApplyNodeToData stores the changed ones. For a payment not shown as user defined, the
 * selection cells are the arguments of its formula, so a change there rebuilds the formula through
 * FormulaFromCells. The ribbon handlers add or load payments below the revenue and expenditure
 * nodes.
 */
#include "ecoforms/ui/KXDataOverviewEconomyForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "ecoforms/ui/Economy.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/PaymentFormula.h"
#include "formula/FunctionList.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StorageDataCalc.h"

#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// Position equals the TPaymentConcernType value: ConcernText looks up by value and ApplyNodeToData
// casts an index back. "Demand" at index 4 must therefore match pctDemand, and reordering the
// texts would change what is stored.
const QStringList& Concerns()
{
    static const QStringList t{QStringLiteral("Import"), QStringLiteral("Export"), QStringLiteral("Energy conversion unit"),
                               QStringLiteral("Storage"), QStringLiteral("Demand"), QStringLiteral("Fixed payment"),
                               QStringLiteral("User defined")};
    return t;
}

// Position equals the TConversionDetailType value in the same way. A cell reading "Turn ons" gives
// index 4, which is cast straight to the enum.
const QStringList& Details()
{
    static const QStringList t{QStringLiteral("Input"),    QStringLiteral("Output"),   QStringLiteral("Hours of operation"),
                               QStringLiteral("Full Load hours"), QStringLiteral("Turn ons"), QStringLiteral("Turn offs")};
    return t;
}

// An amount type other than these two leaves the cell empty.
QString AmountText(TAmountTypeDetails A)
{
    return A == atdAmount ? QStringLiteral("Amount") : A == atdCo2 ? QStringLiteral("CO2 emission") : QString();
}

QStringList Names(const TObjectStringList& Sl) { return Sl.Strings; }

// Takes a numeric cell as it is and tries text a second time through TryStrToFloat, after
// trimming. An empty or unreadable cell counts as 0 and raises no error.
double CellNumber(const QVariant& V)
{
    bool ok = false;
    double d = V.toDouble(&ok);
    if (!ok && !TryStrToFloat(V.toString().trimmed(), d)) d = 0;
    return d;
}

// The concern the grid shows and edits a payment under, as its window does: a kept
// formula that prices something else than the stored concern is the user's.
TPaymentConcernType Shown(const TEconomyData& P)
{
    return ShownPaymentConcern(P.PaymentConcernType(), FormulaFromStorage(P.PaymentSelectFormular()));
}

// Tells whether the payment counts a unit's input or output, the two details that involve a fuel.
// Hours and turn-ons have none.
bool UnitFlow(const TEconomyData& P)
{
    return Shown(P) == pctConversionUnit &&
           (P.ConversionDetailType() == cdtInput || P.ConversionDetailType() == cdtOutPut);
}

}  // namespace

// value() gives an empty text for an index outside the list, so an unknown stored code shows a
// blank cell.
QString TKXDataOverviewEconomyForm::ConcernText(int32_t Concern) { return Concerns().value(Concern); }
QString TKXDataOverviewEconomyForm::DetailText(int32_t Detail) { return Details().value(Detail); }

// Takes the currency off a cell such as "EUR/MWh" and leaves "MWh", the reverse of how
// ShowDataInNode joins them. With "EUR" as currency, "EUR" alone gives an empty unit, and both
// "/MWh" and "MWh" give "MWh". The currency is matched with its case; one that does not match
// stays part of the unit.
QString TKXDataOverviewEconomyForm::UserUnitOfCell(const QString& Cell, const QString& Currency)
{
    QString t = Cell.trimmed();
    if (!Currency.isEmpty() && t.startsWith(Currency)) {
        t = t.mid(Currency.size()).trimmed();
        if (t.startsWith(QLatin1Char('/'))) t = t.mid(1).trimmed();
        return t;
    }
    return t.startsWith(QLatin1Char('/')) ? t.mid(1).trimmed() : t;
}

TKXDataOverviewEconomyForm::TKXDataOverviewEconomyForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewEconomyForm"));
    // Has to run before the column code below, which uses the grid, its model and the base's
    // column indexes.
    FormCreate();
    FUseDefaultAddRibbon = false;
    FUseDefaultLoadRibbon = false;
    TKXOverviewModel* m = Grid()->Model();
    // The payments take no colour of their own in the grid.
    if (colColor >= 0) {
        m->Column(colColor).Visible = false;
        Grid()->setColumnHidden(colColor, true);
    }
    // Payments have no series of their own to chart: no check boxes, no "Graphs" group.
    m->Column(colShowAsChart).Tag = 0;
    erCboPaymentConcern.Items = Concerns();
    erCboProductionDetails.Items = Details();
    erCboQuantifiedBy.Items = {QStringLiteral("Amount"), QStringLiteral("CO2 emission")};
    erCboDelays.Items = PaymentDelayTexts();
    // Editors are handed over by address and are members of the form. FillEditorLists can thus
    // replace their Items later without the columns being set up again.
    auto add = [this](const char* Name, const QString& Caption, const TKXEditorProps* P) {
        return AddColumn(QLatin1String(Name), Caption, P);
    };
    colPaymentConcerns = add("colPaymentConcerns", QStringLiteral("Payment concerns"), &erBlankTextEdit);
    colType = add("colType", QStringLiteral("Type"), &erCboProductionDetails);
    colProductionDetails =
        add("colProductionDetails", QStringLiteral("Production unit / Fuel /\nMarket / Demand"), &erCboProductionUnit);
    colQuantifiedBy = add("colQuantifiedBy", QStringLiteral("Quantified by"), &erCboQuantifiedBy);
    colFuel = add("colFuel", QStringLiteral("Fuel"), &erCboUnitFuels);
    colFormula = add("colFormula", QStringLiteral("Formula"), &erFormulaTextEdit);
    colPricedQuantity = add("colPricedQuantity", QStringLiteral("Prices"), &erBlankTextEdit);
    colPrice = add("colPrice", QStringLiteral("Price per unit"), &erCurrencyEdit);
    colPerUnit = add("colPerUnit", QString(), &erPerUnitEdit);
    colFixedOrVariable = add("colFixedOrVariable", QStringLiteral("Fixed/variable"), &erBlankTextEdit);
    colIncludedInStrategy =
        add("colIncludedInStrategy", QStringLiteral("Included in operation\nstrategy"), &erCheckBox);
    colDevelopment = add("colDevelopment", QStringLiteral("Development\nof price"), &erCboIndexes);
    colPeriodFrom = add("colPeriodFrom", QStringLiteral("Period"), &erDate);
    colPeriodTo = add("colPeriodTo", QString(), &erDate);
    colDelayed = add("colDelayed", QStringLiteral("Payment delayed"), &erCboDelays);

    // Wraps a column's rule with the checks common to these columns: a row without a payment, a
    // payment or emission group, or a row without editable data gets the blank editor. F may
    // therefore take its payment for granted.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TKXOverviewRow*, TEconomyData&)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) -> const TKXEditorProps* {
            TEconomyData* p = PaymentOf(Row);
            const bool group = p && (p->PaymentType() == ptPaymentGroup || p->PaymentType() == ptEnvironmentGroup);
            return p && !group && NodeHasEditableData(Row) ? F(Row, *p) : &erBlankTextEdit;
        };
    };
    chooser(colPaymentConcerns, [this](TKXOverviewRow*, TEconomyData&) { return &erBlankTextEdit; });
    chooser(colFixedOrVariable, [this](TKXOverviewRow*, TEconomyData&) { return &erBlankTextEdit; });
    chooser(colPricedQuantity, [this](TKXOverviewRow*, TEconomyData&) { return &erBlankTextEdit; });
    // The type is a choice for an energy conversion unit alone, where it selects which of the
    // unit's quantities is paid for.
    chooser(colType, [this](TKXOverviewRow*, TEconomyData& P) {
        return Shown(P) == pctConversionUnit ? &erCboProductionDetails : &erBlankTextEdit;
    });
    // The same column names a unit, a demand, a storage or a market, so the editor has to follow
    // the concern shown. SelectionNames makes the matching choice for showing and checking.
    chooser(colProductionDetails, [this](TKXOverviewRow*, TEconomyData& P) -> const TKXEditorProps* {
        switch (Shown(P)) {
        case pctConversionUnit: return &erCboProductionUnit;
        case pctDemand: return &erCboDemand;
        case pctStorage: return &erCboStorage;
        case pctImport:
        case pctExport: return &erCboMarket;
        default: return &erBlankTextEdit;
        }
    });
    chooser(colQuantifiedBy, [this](TKXOverviewRow*, TEconomyData& P) {
        return Shown(P) == pctImport || Shown(P) == pctExport ? &erCboQuantifiedBy : &erBlankTextEdit;
    });
    // A unit's input or output is counted in one of its own fuels; an import or export in
    // its market's carrier, which the market decides.
    chooser(colFuel, [this](TKXOverviewRow* Row, TEconomyData& P) -> const TKXEditorProps* {
        if (Shown(P) != pctConversionUnit) return &erBlankTextEdit;
        // Reads the cells and not the payment, so that the fuels offered follow a type or unit
        // just changed in the row and not yet stored.
        const int detail = int(Details().indexOf(Row->Value(colType).toString()));
        if (detail != cdtInput && detail != cdtOutPut) return &erBlankTextEdit;
        // One editor serves the whole column, and its list is refilled for the row asked about.
        // Its contents hold for the latest row only and must not be used for another.
        erCboUnitFuels.Items = UnitFlowFuels(Row->Value(colProductionDetails).toString(), detail == cdtInput);
        return &erCboUnitFuels;
    });
    chooser(colFormula, [this](TKXOverviewRow*, TEconomyData& P) {
        return Shown(P) == pctUserDefined ? &erFormulaTextEdit : &erBlankTextEdit;
    });
    // A payment with the pool flag has no price to edit here. A price held as a time series is
    // picked from the symbols, otherwise it is a number.
    chooser(colPrice, [this](TKXOverviewRow*, TEconomyData& P) -> const TKXEditorProps* {
        if (P.PoolFlag()) return &erBlankRight;
        return P.PriceAsTS() ? &erCboTimeSeries : &erCurrencyEdit;
    });
    // Tests the stored concern and not the one shown, as do ShowDataInNode and ApplyNodeToData for
    // this column. A payment that merely shows as user defined keeps its derived unit until its
    // formula is changed.
    chooser(colPerUnit, [this](TKXOverviewRow*, TEconomyData& P) {
        return P.PaymentConcernType() == pctUserDefined ? &erPerUnitEdit : &erBlankTextEdit;
    });
    chooser(colIncludedInStrategy, [this](TKXOverviewRow*, TEconomyData&) { return &erCheckBox; });
    // An index can be swapped for another one but not given to a payment that has none: IndexID 0
    // leaves the cell blank and closed.
    chooser(colDevelopment, [this](TKXOverviewRow*, TEconomyData& P) {
        return InvestOrBudgetModule(SelectedModuleCode()) && P.IndexID() != 0 ? &erCboIndexes : &erBlankTextEdit;
    });
    chooser(colDelayed, [this](TKXOverviewRow*, TEconomyData&) {
        return InvestOrBudgetModule(SelectedModuleCode()) ? &erCboDelays : &erBlankTextEdit;
    });
    for (int c : {colPeriodFrom, colPeriodTo})
        chooser(c, [this](TKXOverviewRow*, TEconomyData&) {
            return InvestOrBudgetModule(SelectedModuleCode()) ? &erDate : &erBlankTextEdit;
        });

    // The grid and its frozen part are separate views, so both are connected. The function list
    // opens on the formula cell of a payment shown as user defined, the same condition under which
    // that cell can be edited.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            if (row && Grid()->FocusedColumn() == colFormula && PaymentOf(row) && Shown(*PaymentOf(row)) == pctUserDefined)
                ShowFunctionListForm(row, colFormula, FlEco, nullptr);
        });
}

// Gives null for a missing row, a row without data and data of another class. Callers use this as
// their test for a payment row.
TEconomyData* TKXDataOverviewEconomyForm::PaymentOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TEconomyData*>(Row->Data->BaseData()) : nullptr;
}

// Must have run before rows are shown or checked, since the names of units, markets and fuels are
// looked up in these lists. A calculation that is not present leaves its list empty, because sl is
// cleared before each use and the lists that are appended to are cleared first.
void TKXDataOverviewEconomyForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    erCboPaymentConcern.Items = Concerns();
    erCboProductionDetails.Items = Details();
    TObjectStringList sl;
    if (TDemandCalc* d = GetDemandCalc()) d->DemandNames(sl);
    erCboDemand.Items = Names(sl);
    sl.Clear();
    if (TStorageDataCalc* s = GetStorageDataCalc()) s->StorageInletOutletNamesWithObject(sl);
    erCboStorage.Items = Names(sl);
    erCboMarket.Items.clear();
    if (TPriorityPeriodsCalc* p = GetPriorityPeriodsCalc()) p->ElectricityMarketNames(erCboMarket.Items, mmtWholesale);
    sl.Clear();
    if (TFuelDataCalc* f = GetFuelDataCalc()) f->FuelNames(sl);
    erCboFuelDelivered.Items = Names(sl);
    sl.Clear();
    if (TEnergyPlantCalc* u = GetEnergyPlantCalc()) u->EnergyPlantNamesWithElecMarketNdx(sl, -1);
    erCboProductionUnit.Items = Names(sl);
    erCboTimeSeries.Items.clear();
    erCboIndexes.Items.clear();
    if (TExtCondCalc* e = GetExtCondCalc()) {
        sl.Clear();
        e->WeatherSymbols(sl);
        // The suffix turns a weather symbol into the form in which the series is offered as a
        // price, so a symbol "T" appears as "T(_)".
        for (const QString& s : sl.Strings) erCboTimeSeries.Items << s + QStringLiteral("(_)");
        sl.Clear();
        e->IndexNames(sl);
        erCboIndexes.Items = Names(sl);
    }
}

// The names a concern can refer to. A user-defined payment gets the production units, so a unit
// named in its formula can still be shown although the cell is closed for it; a fixed payment has
// nothing to select.
QStringList TKXDataOverviewEconomyForm::SelectionNames(int32_t Concern) const
{
    switch (Concern) {
    case pctImport:
    case pctExport: return erCboMarket.Items;
    case pctConversionUnit:
    case pctUserDefined: return erCboProductionUnit.Items;
    case pctStorage: return erCboStorage.Items;
    case pctDemand: return erCboDemand.Items;
    default: return {};
    }
}

void TKXDataOverviewEconomyForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TKXOverviewModel* m = Grid()->Model();
    // Rows without editable data are headings. The two base nodes get their captions here,
    // recognised by form class name without regard to case.
    if (!NodeHasEditableData(Row)) {
        if (Data->FormClassName.compare(QLatin1String("TecoRevenuesBaseform"), Qt::CaseInsensitive) == 0)
            m->SetValue(Row, colName, QStringLiteral("Revenues"));
        else if (Data->FormClassName.compare(QLatin1String("TecoOperExpBaseform"), Qt::CaseInsensitive) == 0)
            m->SetValue(Row, colName, QStringLiteral("Operation expenditures"));
        return;
    }
    if (Data->FormClassName.compare(QLatin1String("TEnvironMethodsform"), Qt::CaseInsensitive) == 0) return;
    TEconomyData* p = PaymentOf(Row);
    // Groups keep the cells the base has filled; price, formula and period belong to single
    // payments.
    if (!p || p->PaymentType() == ptPaymentGroup || p->PaymentType() == ptEnvironmentGroup) return;
    const QString formula = p->PaymentSelectFormular();
    const TPaymentConcernType concern = Shown(*p);
    m->SetValue(Row, colPaymentConcerns, ConcernText(concern));
    if (concern == pctConversionUnit) m->SetValue(Row, colType, DetailText(p->ConversionDetailType()));
    // The choice is not stored separately but read back out of the formula, by looking for a name
    // from the concern's list. A name missing from the list is thus not recognised.
    m->SetValue(Row, colProductionDetails, LastNameInSelectList(SelectionNames(concern), formula));
    const bool market = concern == pctImport || concern == pctExport;
    if (market) m->SetValue(Row, colQuantifiedBy, AmountText(p->AmountTypeDetails()));
    if (market || UnitFlow(*p)) m->SetValue(Row, colFuel, LastNameInSelectList(erCboFuelDelivered.Items, formula));
    m->SetValue(Row, colFormula, FormulaFromStorage(formula));
    // What the formula prices, in the words its window uses.
    m->SetValue(Row, colPricedQuantity,
                PricedQuantityText(FormulaFromStorage(formula), BuildFunctionList(FlEco, p, true)));
    // A fixed price is shown with two decimals, 12.5 with its second decimal as 0; the exact
    // amount stays in the payment and is replaced only when the cell itself is changed.
    m->SetValue(Row, colPrice, p->PriceAsTS() ? QVariant(p->PriceAsTSString()) : QVariant(Format("%.2f", {double(p->Amount())})));
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (p->PaymentConcernType() == pctUserDefined) {
        const QString currency = eco ? eco->GetCurrency() : QString();
        // With currency "EUR" and unit "MWh" the cell reads "EUR/MWh"; without a unit it is the
        // currency alone. UserUnitOfCell takes this apart again on saving.
        m->SetValue(Row, colPerUnit,
                    p->UserdefinedUnit().isEmpty() ? currency : currency + QLatin1Char('/') + p->UserdefinedUnit());
    } else {
        m->SetValue(Row, colPerUnit, eco ? eco->GetCurrencyUnit(*p, false, true) : QString());
    }
    m->SetValue(Row, colFixedOrVariable, p->PriceAsTS() ? QStringLiteral("Variable") : QStringLiteral("Fixed"));
    if (p->PaymentType() != ptPayment) return;
    m->SetValue(Row, colIncludedInStrategy, p->IncludeInOperStrategy());
    // Development, period and delay are filled for investment and budget modules alone, the same
    // test that opens their editors.
    if (!InvestOrBudgetModule(SelectedModuleCode())) return;
    if (TExtCondCalc* e = GetExtCondCalc(); e && p->IndexID() != 0) {
        const QString name = e->IndexUIDToName(p->IndexID());
        // An index name that the list does not offer stays out of the cell.
        if (erCboIndexes.Items.contains(name)) m->SetValue(Row, colDevelopment, name);
    }
    // Date 0 stands for no limit set, so the cell stays empty and does not show a day.
    if (p->StartDate() != 0) m->SetValue(Row, colPeriodFrom, double(p->StartDate()));
    if (p->EndDate() != 0) m->SetValue(Row, colPeriodTo, double(p->EndDate()));
    m->SetValue(Row, colDelayed, PaymentDelayText(p->PaymentDelayed()));
}

// Builds the formula from the row's selection cells, with the payment's stored values as fallback.
// It expects the concern and type to be stored already, which is why ApplyNodeToData calls it
// last. A formula shown as the user's is returned unchanged, so that no typed text is overwritten.
QString TKXDataOverviewEconomyForm::FormulaFromCells(TKXOverviewRow* Row, const TEconomyData& P) const
{
    const QString stored = FormulaFromStorage(P.PaymentSelectFormular());
    if (Shown(P) == pctUserDefined) return stored;
    TPaymentSelection s;
    s.Concern = P.PaymentConcernType();
    s.Detail = P.ConversionDetailType();
    if (s.Concern == pctConversionUnit) {
        // An unknown text gives -1 and keeps the stored detail; casting -1 would produce an
        // invalid code.
        const qsizetype d = Details().indexOf(Row->Value(colType).toString().trimmed());
        if (d >= 0) s.Detail = TConversionDetailType(d);
    }
    s.Quantity = P.AmountTypeDetails();
    if (s.Concern == pctImport || s.Concern == pctExport)
        s.Quantity = Row->Value(colQuantifiedBy).toString().trimmed() == QLatin1String("Amount") ? atdAmount : atdCo2;
    const QString chosen = Row->Value(colProductionDetails).toString().trimmed();
    switch (s.Concern) {
    case pctConversionUnit:
        s.Unit = chosen;
        // The resource depends on unit, direction and fuel together, so a changed fuel cell takes
        // effect here. For hours or turn-ons the resource stays empty.
        if (s.Detail == cdtInput || s.Detail == cdtOutPut)
            s.Resource = UnitFlowResource(s.Unit, s.Detail == cdtInput, Row->Value(colFuel).toString().trimmed());
        break;
    case pctStorage: s.Storage = chosen; break;
    case pctDemand: s.Demand = chosen; break;
    case pctImport:
    case pctExport:
        s.Market = chosen;
        // The tariff period has no column of its own. It is recovered from the old formula, looked
        // up among the periods of the chosen market, so that a change of another cell does not
        // lose it.
        s.Period = PeriodNamedInFormula(TariffPeriodsOfMarket(chosen), stored);
        break;
    default: break;
    }
    return BuildPaymentSelectFormula(s, stored);
}

// Copies changed cells alone, so values the grid shows rounded or derived do not overwrite the
// payment. The order matters: formula and concern come first, then the fields that depend on them,
// and the rebuilt formula last.
void TKXDataOverviewEconomyForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TEconomyData* p = PaymentOf(Row);
    if (!p || !NodeHasEditableData(Row) || p->PaymentType() == ptPaymentGroup || p->PaymentType() == ptEnvironmentGroup)
        return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    // Taken before anything is stored, since the setters below can alter which concern the payment
    // shows. The final step has to know how the row appeared while it was edited.
    const TPaymentConcernType shown = Shown(*p);
    if (changed(colFormula)) {
        const QString typed = Row->Value(colFormula).toString();
        // A payment shown as the user's becomes one once its formula is changed; left as
        // it is, it keeps its stored concern.
        if (shown == pctUserDefined && typed != FormulaFromStorage(p->PaymentSelectFormular()))
            p->SetPaymentConcernType(pctUserDefined);
        p->SetPaymentSelectFormular(FormulaToStorage(typed));
        p->SetPaymentSelectFormularError(typed);
    }
    if (changed(colPaymentConcerns)) {
        const qsizetype c = Concerns().indexOf(Row->Value(colPaymentConcerns).toString());
        if (c >= 0) p->SetPaymentConcernType(TPaymentConcernType(c));
    }
    if (changed(colType)) {
        const qsizetype d = Details().indexOf(Row->Value(colType).toString().trimmed());
        if (d >= 0) p->SetConversionDetailType(TConversionDetailType(d));
    }
    if (changed(colQuantifiedBy))
        p->SetAmountTypeDetails(Row->Value(colQuantifiedBy).toString().trimmed() == QLatin1String("Amount") ? atdAmount
                                                                                                           : atdCo2);
    if (changed(colPrice)) {
        if (p->PriceAsTS())
            p->SetPriceAsTSString(Row->Value(colPrice).toString());
        else
            p->SetAmount(float(CellNumber(Row->Value(colPrice))));
    }
    // The concern is tested as it is now: when formula and unit are changed together, the step
    // above may have just made the payment user defined, and the unit is then stored too.
    if (changed(colPerUnit) && p->PaymentConcernType() == pctUserDefined) {
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        p->SetUserdefinedUnit(UserUnitOfCell(Row->Value(colPerUnit).toString(), eco ? eco->GetCurrency() : QString()));
    }
    if (changed(colIncludedInStrategy)) p->SetIncludeInOperStrategy(Row->Value(colIncludedInStrategy).toBool());
    if (changed(colDevelopment))
        if (TExtCondCalc* e = GetExtCondCalc()) p->SetIndexID(e->IndexNameToUID(Row->Value(colDevelopment).toString()));
    if (changed(colPeriodFrom)) p->SetStartDate(Row->Value(colPeriodFrom).toDouble());
    if (changed(colPeriodTo)) p->SetEndDate(Row->Value(colPeriodTo).toDouble());
    if (changed(colDelayed)) {
        // The list position is not the stored code; PaymentDelayCode translates it, as
        // PaymentDelayText does for showing.
        const qsizetype d = PaymentDelayTexts().indexOf(Row->Value(colDelayed).toString());
        if (d >= 0) p->SetPaymentDelayed(PaymentDelayCode(int32_t(d)));
    }
    // The selection cells are the formula's arguments: the formula is built from them.
    if (shown != pctUserDefined &&
        (changed(colProductionDetails) || changed(colFuel) || changed(colType) || changed(colQuantifiedBy))) {
        const QString formula = FormulaFromCells(Row, *p);
        p->SetPaymentSelectFormular(FormulaToStorage(formula));
        p->SetPaymentSelectFormularError(formula);
    }
}

// Adds an error for each changed cell that could not be stored meaningfully and leaves the
// payments unchanged. The checks use the same lists as the editors, so a value picked from a list
// passes, while typed text has to match an entry.
void TKXDataOverviewEconomyForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // A payment's formula is checked in the payment formulas' own context (its window's):
    // the plain formula check knows the weather functions only and refused every
    // Import, Input or Demand typed in the cell.
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colFormula)) {
        QString text = CellValue(cell.RowNdx, colFormula).toString();
        // A tab in the cell text stands where the decimal separator belongs and is replaced for
        // the test. This changes the local copy and not the cell.
        text.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
        if (!TestFormulaText(FlEco, text, PaymentOf(RowAt(cell.RowNdx)), true))
            AddCellError(QStringLiteral("'%1' : Invalid formula entered in '%2' column.")
                             .arg(RowName(cell.RowNdx), QStringLiteral("Formula")));
    }
    // A typed text that names no entry of a list would store no valid choice.
    auto listed = [this](int Col, const QStringList& Allowed, const QString& Caption) {
        // The match is exact apart from surrounding blanks. For "Type", "output" is refused
        // because the entry is "Output", and so is an emptied cell.
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            const QString t = CellValue(cell.RowNdx, Col).toString().trimmed();
            if (Allowed.contains(t)) continue;
            AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                             .arg(RowName(cell.RowNdx), t, Caption));
        }
    };
    listed(colType, Details(), QStringLiteral("Type"));
    listed(colQuantifiedBy, erCboQuantifiedBy.Items, QStringLiteral("Quantified by"));
    listed(colDelayed, erCboDelays.Items, QStringLiteral("Payment delayed"));
    listed(colDevelopment, erCboIndexes.Items, QStringLiteral("Development of price"));
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colProductionDetails)) {
        const TEconomyData* p = PaymentOf(RowAt(cell.RowNdx));
        const QString t = CellValue(cell.RowNdx, colProductionDetails).toString().trimmed();
        // The valid names depend on the payment's concern, so this column cannot use the common
        // check with its single list. A fixed payment has an empty list, and a changed text there
        // is reported.
        if (p && !SelectionNames(Shown(*p)).contains(t))
            AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                             .arg(RowName(cell.RowNdx), t, QStringLiteral("Production unit / Fuel / Market / Demand")));
    }
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colFuel)) {
        TKXOverviewRow* row = RowAt(cell.RowNdx);
        const QString t = CellValue(cell.RowNdx, colFuel).toString().trimmed();
        const int detail = row ? int(Details().indexOf(row->Value(colType).toString())) : -1;
        // The fuels are worked out from the row's present unit and type, as the editor does, so a
        // fuel is judged against a unit changed in the same edit. A missing row gives an empty
        // list and thus an error. Unlike the other lists, case is ignored here.
        const QStringList fuels =
            row ? UnitFlowFuels(row->Value(colProductionDetails).toString(), detail == cdtInput) : QStringList();
        if (!fuels.contains(t, Qt::CaseInsensitive))
            AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                             .arg(RowName(cell.RowNdx), t, QStringLiteral("Fuel")));
    }
}

// Finds a category by its position below the root with base id 800: 0 is revenues and 1 is
// operation expenditures. The result is null without a document, a root or enough children, and
// the callers then do nothing.
TKVSubData* TKXDataOverviewEconomyForm::CategoryNode(int Category) const
{
    TKVMain* alt = Alternative();
    TKVBaseData* root = alt ? alt->GetDataLevel0(800) : nullptr;
    TKVSubData* node = root ? alt->GetSubDataByIdAndBaseData(root) : nullptr;
    return node && node->SubData().Count() > Category ? &node->SubData().Items(Category) : nullptr;
}

// The number passed to AddNewData separates a group, 1, from a single payment, 0; both use the
// same data and form class.
void TKXDataOverviewEconomyForm::AddBelow(int Category, bool Group)
{
    if (TKVSubData* node = CategoryNode(Category))
        AddNewData(node, Group ? 1 : 0, Group ? QStringLiteral("Payment group") : QStringLiteral("Payment"),
                   QStringLiteral("TEconomyData"), QStringLiteral("TEconomy"));
}

void TKXDataOverviewEconomyForm::LoadBelow(int Category)
{
    if (TKVSubData* node = CategoryNode(Category))
        LoadDataFromFile(QStringLiteral("Payment/PaymentGroup"), QStringLiteral("eco"), QStringLiteral("TEconomyData"),
                         QStringLiteral("TEconomy"), node);
}

// Supplies the ribbon entries in place of the base's default add and load items, which the
// constructor switches off. The captured numbers are the categories of CategoryNode, 0 for
// revenues and 1 for operation expenditures; the last argument counts on across both ribbon
// groups.
void TKXDataOverviewEconomyForm::AddOwnRibbonItems()
{
    const QString rev = QStringLiteral("Revenues"), ope = QStringLiteral("Operation expenditures");
    AddRibbonButton(QStringLiteral("Add new"), rev + QStringLiteral(" Payment"), [this] { AddBelow(0, false); }, true, 0);
    AddRibbonButton(QStringLiteral("Add new"), rev + QStringLiteral(" Payment group"), [this] { AddBelow(0, true); }, true, 1);
    AddRibbonButton(QStringLiteral("Add new"), ope + QStringLiteral(" Payment"), [this] { AddBelow(1, false); }, true, 2);
    AddRibbonButton(QStringLiteral("Add new"), ope + QStringLiteral(" Payment group"), [this] { AddBelow(1, true); }, true, 3);
    AddRibbonButton(QStringLiteral("Load"), rev + QStringLiteral(" Payment/PaymentGroup"), [this] { LoadBelow(0); }, true, 4);
    AddRibbonButton(QStringLiteral("Load"), ope + QStringLiteral(" Payment/PaymentGroup"), [this] { LoadBelow(1); }, true, 5);
}

// Runs after the base so that the buttons enabled here stay enabled. It applies to a focused
// payment group whose sub data type is 1, and the loop starts at 1 to leave the first button in
// the state the base gave it.
void TKXDataOverviewEconomyForm::UpdateControls()
{
    TKXDataOverviewBaseForm::UpdateControls();
    if (!Grid()) return;
    const TEconomyData* p = PaymentOf(Grid()->FocusedRow());
    if (!p || p->PaymentType() != ptPaymentGroup || p->GetSubDataType() != 1) return;
    const QList<QToolButton*> buttons = SelectedButtons();
    for (int i = 1; i < buttons.size(); ++i) buttons[i]->setEnabled(true);
}

}  // namespace kx
