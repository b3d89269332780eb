/*
 * Fills the taxation grid from TTaxationData items and writes edited cells back to them. The tax
 * type steers the rest: the standard tax shows a rate and years, while a user-defined one has an
 * editable formula. Formulas are stored with a tab as decimal separator and converted on the way
 * in and out, and changed ones are tested with the tax functions. New and loaded items go below
 * the economy's child at index 4, the same one that IncludeChild lets into the grid.
 */
#include "ecoforms/ui/KXDataOverviewTaxationForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/kALODataModule.h"
#include "economy/EcoInvestData.h"
#include "formula/FunctionList.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>

namespace kx {

namespace {

// The order is fixed: index 0 is the standard tax and index 1 the user-defined one. TaxTypeText,
// the formula editor's choice and ApplyNodeToData rely on these positions.
const QStringList& TaxTypes()
{
    static const QStringList t{QStringLiteral("reduced by Loss Carried Forward"), QStringLiteral("user defined")};
    return t;
}

// The tab in the stored text stands for the decimal separator, so one stored formula suits every
// locale: "0", tab, "25" shows as "0,25" where the separator is a comma and as "0.25" where it is
// a point.
QString FromStorage(const QString& Stored)
{
    QString s = Stored;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The reverse of FromStorage, applied before a formula is stored; a formula kept with the local
// separator would read differently under other format settings.
QString ToStorage(const QString& Shown)
{
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

}  // namespace

// Any value other than ttUserDefined gives the text of the standard tax.
QString TKXDataOverviewTaxationForm::TaxTypeText(int32_t TaxType)
{
    return TaxTypes().value(TaxType == ttUserDefined ? 1 : 0);
}

TKXDataOverviewTaxationForm::TKXDataOverviewTaxationForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewTaxationForm"));
    // Has to come first, because the lines below remove and look up columns by name.
    FormCreate();
    // The default ribbon groups are switched off; AddOwnRibbonItems supplies the "Taxation"
    // buttons instead.
    FUseDefaultAddRibbon = false;
    FUseDefaultLoadRibbon = false;
    TKXOverviewModel* m = Grid()->Model();
    m->RemoveColumn(QStringLiteral("colColor"));
    // Marks the colour column as absent here and in the grid, so that no stale index points at the
    // column that took its place.
    colColor = -1;
    Grid()->ColorColumn = -1;
    // Looked up again by name, as removing a column may have shifted the indexes behind it.
    colShowAsChart = m->ColumnIndex(QStringLiteral("colShowAsChart"));
    // Taxes have no series to chart: no check boxes, no "Graphs" group.
    m->Column(colShowAsChart).Tag = 0;
    erTaxTypeComboBox.Items = TaxTypes();
    ecboMonths.Items = kAloDM().Months();
    colTaxType = AddColumn(QStringLiteral("colTaxType"), QStringLiteral("Tax payment is"), &erTaxTypeComboBox);
    colPaidIn = AddColumn(QStringLiteral("colPaidIn"), QStringLiteral("Paid in"), &ecboMonths);
    colTaxRate = AddColumn(QStringLiteral("colTaxRate"), QStringLiteral("Tax rate"), &erTaxRateEdit);
    colLossCarriedFwrd =
        AddColumn(QStringLiteral("colLossCarriedFwrd"), QStringLiteral("Loss carried forward"), &erYearsEdit);
    colFormula = AddColumn(QStringLiteral("colFormula"), QStringLiteral("Tax formula"), &erFormulaTextEdit);
    for (int c : {colTaxType, colPaidIn, colTaxRate, colLossCarriedFwrd}) {
        // Captures the editor given to AddColumn, so one lambda body serves all four columns and
        // still returns the right editor for each.
        const TKXEditorProps* props = m->Column(c).Properties;
        m->Column(c).GetEditProperties = [this, props](TKXOverviewRow* Row) -> const TKXEditorProps* {
            // Rows of other items show only their name.
            if (!TaxOf(Row)) return &erBlankTextEdit;
            return NotEditableWhenBold(Row, props);
        };
    }
    m->Column(colFormula).GetEditProperties = [this](TKXOverviewRow* Row) { return colFormulaGetEditProperties(Row); };
    // The frozen part is a view of its own, so both are connected. A double click in the formula
    // column opens the function list for the focused row.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            if (row && Grid()->FocusedColumn() == colFormula) ShowFunctionListForm(row, colFormula, FlTax, nullptr);
        });
}

// Null for category rows and items of other kinds, which is how the other methods skip them.
TTaxationData* TKXDataOverviewTaxationForm::TaxOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TTaxationData*>(Row->Data->BaseData()) : nullptr;
}

// Gives the text editor to an editable tax row of user-defined type and a blank cell to all
// others.
const TKXEditorProps* TKXDataOverviewTaxationForm::colFormulaGetEditProperties(TKXOverviewRow* Row) const
{
    // The type cell decides, so a row switched to "user defined" is editable before Apply.
    if (TaxOf(Row) && NodeHasEditableData(Row) && Row->Value(colTaxType).toString() == TaxTypes()[1])
        return &erFormulaTextEdit;
    return &erBlankTextEdit;
}

void TKXDataOverviewTaxationForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    erTaxTypeComboBox.Items = TaxTypes();
    // The month names are fetched again on each refill, so the list matches the names that
    // ShowDataInNode and ApplyNodeToData look up.
    ecboMonths.Items = kAloDM().Months();
}

void TKXDataOverviewTaxationForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TTaxationData* tax = TaxOf(Row);
    if (!tax) return;
    TKXOverviewModel* m = Grid()->Model();
    m->SetValue(Row, colTaxType, TaxTypeText(tax->TaxPaymentType()));
    // Rate and years belong to the standard tax; for a user-defined tax both cells are left unset.
    if (tax->TaxPaymentType() == ttReducedByLossCarriedForward) {
        m->SetValue(Row, colTaxRate, tax->TaxRate());
        m->SetValue(Row, colLossCarriedFwrd, double(tax->LossCarriedForward()));
    }
    // A month outside 1 to 12 shows as the first month (and stays stored until chosen).
    const int32_t month = tax->TaxPaymentMonth();
    const QStringList& months = kAloDM().Months();
    // Months are stored from 1 but listed from 0: month 3 takes entry 2, while 0 or 13 falls back
    // to entry 0.
    m->SetValue(Row, colPaidIn, months.value(month >= 1 && month <= 12 ? month - 1 : 0));
    m->SetValue(Row, colFormula, FromStorage(tax->TaxFormular()));
}

// Writes back just the cells marked as changed, which is what keeps a stored month outside 1 to 12
// intact when other cells of the row are edited.
void TKXDataOverviewTaxationForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TTaxationData* tax = TaxOf(Row);
    if (!tax || !NodeHasEditableData(Row)) return;
    // Changed cells are keyed by the row's absolute index together with the column.
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    if (changed(colTaxType))
        tax->SetTaxPaymentType(Row->Value(colTaxType).toString() == TaxTypes()[0] ? ttReducedByLossCarriedForward
                                                                                   : ttUserDefined);
    // Turns the list position back into a month number: entry 2 is stored as 3.
    if (changed(colPaidIn)) tax->SetTaxPaymentMonth(int32_t(kAloDM().Months().indexOf(Row->Value(colPaidIn).toString())) + 1);
    // An emptied cell leaves the stored rate alone; converting it would give 0 and wipe the rate.
    // The years below are guarded in the same way.
    if (changed(colTaxRate) && !OverviewValueIsEmpty(Row->Value(colTaxRate)))
        tax->SetTaxRate(Row->Value(colTaxRate).toDouble());
    // The years are whole numbers, so the cell's value is rounded to the nearest: 4.6 becomes 5.
    if (changed(colLossCarriedFwrd) && !OverviewValueIsEmpty(Row->Value(colLossCarriedFwrd)))
        tax->SetLossCarriedForward(int32_t(std::lround(Row->Value(colLossCarriedFwrd).toDouble())));
    if (changed(colFormula)) tax->SetTaxFormular(ToStorage(Row->Value(colFormula).toString()));
}

// Tests the text as the cell shows it, with the local decimal separator; the tab form is made
// later, in ApplyNodeToData. Each failing formula adds its own error with the row's name.
void TKXDataOverviewTaxationForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // Tested with the tax functions ("ResultBeforeTax", "LossCarriedForward", ...).
    for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(colFormula)) {
        const QString text = CellValue(cell.RowNdx, colFormula).toString();
        if (!TestFormulaText(FlTax, text, nullptr, true))
            AddCellError(QStringLiteral("'%1' : Invalid formula entered in '%2' column.")
                             .arg(RowName(cell.RowNdx), Grid()->Model()->Column(colFormula).Caption));
    }
}

// Null without an alternative, without an item at level 800, or with fewer than five children, so
// index 4 is read only when it exists.
TKVSubData* TKXDataOverviewTaxationForm::TaxationNode() const
{
    TKVMain* alt = Alternative();
    TKVBaseData* root = alt ? alt->GetDataLevel0(800) : nullptr;
    TKVSubData* node = root ? alt->GetSubDataByIdAndBaseData(root) : nullptr;
    return node && node->SubData().Count() > 4 ? &node->SubData().Items(4) : nullptr;
}

void TKXDataOverviewTaxationForm::AddOwnRibbonItems()
{
    AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Taxation"), [this] { AddTaxationClick(); }, true, 0);
    AddRibbonButton(QStringLiteral("Load"), QStringLiteral("Taxation"), [this] { LoadTaxationClick(); }, true, 1);
}

// The node is looked up at each click rather than kept, as the alternative may have changed since;
// without it the click has no effect.
void TKXDataOverviewTaxationForm::AddTaxationClick()
{
    if (TKVSubData* node = TaxationNode())
        AddNewData(node, 0, QStringLiteral("Taxation"), QStringLiteral("TTaxationData"), QStringLiteral("TecoTaxationFrm"));
}

void TKXDataOverviewTaxationForm::LoadTaxationClick()
{
    if (TKVSubData* node = TaxationNode())
        LoadDataFromFile(QStringLiteral("Taxation"), QStringLiteral("eta"), QStringLiteral("TTaxationData"),
                         QStringLiteral("TecoTaxationFrm"), node);
}

}  // namespace kx
