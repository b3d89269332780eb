/*
 * Shows investment items as rows with their first payment, a mark for further payments and their
 * depreciation, and writes edited cells back to the items. The constructor adapts the base form's
 * columns and gives the added ones a function that picks the editor for each row. ShowDataInNode
 * and ApplyNodeToData are the two directions between item and row; both call the base first and go
 * on only when the node's base data is a TInvestmentData. The ribbon buttons add or load items
 * into the group that InvestmentsGroup finds in the current alternative.
 */
#include "overviews/ui/KXDataOverviewInvestmentsForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoInvestData.h"
#include "timeseries/ExtCondCalc.h"

#include <cmath>
#include <vector>

namespace kx {

namespace {
// These texts are more than labels: ShowDataInNode writes them into the type cell and
// PeriodPercentageEditor compares that cell with them to choose an editor. Both sides must keep
// using the same constants.
constexpr const char* LinearText = "Linear";
constexpr const char* SaldoText = "Saldo";
constexpr const char* UserDefinedText = "User defined";

// The depreciation keys are kept only in projects of the budget module.
bool DepreciationShown()
{
    // Also false when there is no project calculation or it has no data; the depreciation cells
    // then stay unfilled.
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->BudgetModuleSelected();
}
}  // namespace

TKXDataOverviewInvestmentsForm::TKXDataOverviewInvestmentsForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewInvestmentsForm"));
    FormCreate();
    // AddOwnRibbonItems supplies its own load and add buttons in place of the default ones.
    FUseDefaultLoadRibbon = false;
    FUseDefaultAddRibbon = false;
    TKXOverviewModel* m = Grid()->Model();
    m->RemoveColumn(QStringLiteral("colColor"));
    colColor = -1;
    Grid()->ColorColumn = -1;
    // Looked up again by name, because removing the color column can shift the columns behind it.
    colShowAsChart = m->ColumnIndex(QStringLiteral("colShowAsChart"));
    m->Column(colShowAsChart).Tag = 0;
    colDate = AddColumn(QStringLiteral("colDate"), QStringLiteral("Date"), &erDateEdit);
    colAmount = AddColumn(QStringLiteral("colAmount"), QStringLiteral("Amount"), &erAmountEdit);
    colMoreAmounts = AddColumn(QStringLiteral("colMoreAmounts"), QStringLiteral("More amounts"), &erMoreAmounts);
    colDepreciationType =
        AddColumn(QStringLiteral("colDepreciationType"), QStringLiteral("Depreciation type"), &erDepreciationTypeText);
    colPeriodPercentage =
        AddColumn(QStringLiteral("colPeriodPercentage"), QStringLiteral("Period / percentage"), &erYearsCurrencyEdit);
    for (int c : {colDate, colAmount, colMoreAmounts, colDepreciationType}) {
        // Captured by value for each column, so that the shared rule for bold rows gets the editor
        // belonging to that column.
        const TKXEditorProps* props = m->Column(c).Properties;
        m->Column(c).GetEditProperties = [this, props](TKXOverviewRow* Row) { return NotEditableWhenBold(Row, props); };
    }
    m->Column(colPeriodPercentage).GetEditProperties = [this](TKXOverviewRow* Row) {
        return PeriodPercentageEditor(Row);
    };
}

const TKXEditorProps* TKXDataOverviewInvestmentsForm::PeriodPercentageEditor(TKXOverviewRow* Row) const
{
    // Decides by the text in the row, not by the item. User defined depreciation, an empty type
    // cell and a missing row all end at the blank editor, so a number can be typed only where it
    // has a meaning as years or as a percentage.
    const QString type = Row ? Row->Value(colDepreciationType).toString() : QString();
    if (type == QLatin1String(LinearText)) return &erYearsCurrencyEdit;
    if (type == QLatin1String(SaldoText)) return &erPercentageCurrencyEdit;
    return &erBlankTextEdit;
}

void TKXDataOverviewInvestmentsForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    // Rows with bold data get only what the base form shows; the payment and depreciation cells
    // are for single items.
    if (!Row || !Data || Data->HasBoldData()) return;
    auto* item = dynamic_cast<TInvestmentData*>(Data->BaseData());
    if (!item) return;
    TKXOverviewModel* m = Grid()->Model();
    const TTimeValue& pay = item->Investment();
    // Only the first payment fits in the row: for payments of 100 and 50 the amount shows 100 and
    // the mark for more is set. Without payments the three cells are not written.
    if (pay.Count() > 0) {
        m->SetValue(Row, colDate, pay.Times()[0]);
        m->SetValue(Row, colAmount, pay.ValuesArray()[0]);
        m->SetValue(Row, colMoreAmounts, pay.Count() > 1);
    }
    // Stands after the payments, which are shown whether or not the project keeps depreciation
    // keys.
    if (!DepreciationShown()) return;
    switch (item->DepreciationType()) {
    case dtLinear:
        m->SetValue(Row, colDepreciationType, QString::fromLatin1(LinearText));
        m->SetValue(Row, colPeriodPercentage, double(item->DepreciationPeriodYears()));
        break;
    case dtSaldo:
        m->SetValue(Row, colDepreciationType, QString::fromLatin1(SaldoText));
        m->SetValue(Row, colPeriodPercentage, item->DepreciationSaldoPercentage());
        break;
    case dtUserDefined:
        // No single number describes this type, so the period cell is not written, in line with
        // its blank editor.
        m->SetValue(Row, colDepreciationType, QString::fromLatin1(UserDefinedText));
        break;
    case dtNone:
        break;
    }
}

void TKXDataOverviewInvestmentsForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    auto* item = Data ? dynamic_cast<TInvestmentData*>(Data->BaseData()) : nullptr;
    if (!Row || !item) return;
    const int32_t r = Row->AbsoluteIndex;
    TKXCellsDict& cells = ChangedCells();
    // Date and amount belong to the same payment, so a change to either one rebuilds the series
    // with both.
    if (cells.HasItem(r, colDate) || cells.HasItem(r, colAmount)) {
        // Works on copies of the whole series, so later payments survive an edit of the first:
        // with 100 and 50, typing 80 gives 80 and 50.
        std::vector<double> times = item->Investment().Times();
        std::vector<double> values = item->Investment().ValuesArray();
        const QVariant date = Row->Value(colDate), amount = Row->Value(colAmount);
        if (times.empty()) {
            // An item without payments gets its first one: at the typed date (else the
            // calculation start) with the typed amount (else nothing).
            TExtCondCalc* ext = GetExtCondCalc();
            times.push_back(OverviewValueIsEmpty(date) ? (ext ? ext->CalcStartTime() : 0.0) : date.toDouble());
            values.push_back(OverviewValueIsEmpty(amount) ? 0.0 : amount.toDouble());
        } else {
            // A cell the user emptied does not erase anything; the stored amount or date stays.
            if (!OverviewValueIsEmpty(amount)) values[0] = amount.toDouble();
            if (!OverviewValueIsEmpty(date)) times[0] = date.toDouble();
        }
        TTimeValueAr points(times.size());
        for (size_t k = 0; k < times.size(); ++k) points[k] = {times[k], values[k], 0, 0};
        TTimeValue series;
        series.AddArray(points, true);
        item->SetInvestment(series);
        item->SetChanged(true);
    }
    // The cell is edited with the editor of the row's depreciation type: it goes there.
    if (cells.HasItem(r, colPeriodPercentage) && !OverviewValueIsEmpty(Row->Value(colPeriodPercentage))) {
        const double v = Row->Value(colPeriodPercentage).toDouble();
        // The item's own type decides where the number goes. Years are whole, so 7.6 is stored as
        // 8 and 2.5 as 3, while a percentage is kept as typed.
        if (item->DepreciationType() == dtLinear)
            item->SetDepreciationPeriodYears(int32_t(std::lround(v)));
        else if (item->DepreciationType() == dtSaldo)
            item->SetDepreciationSaldoPercentage(v);
        item->SetChanged(true);
    }
}

TKVSubData* TKXDataOverviewInvestmentsForm::InvestmentsGroup() const
{
    TKVMain* alt = Alternative();
    TKVSubData* eco = alt ? alt->SubDataById(800) : nullptr;
    // The group is the third child, hence the check for more than two before index 2 is read. The
    // result is nullptr when the alternative, its node 800 or that child does not exist.
    return eco && eco->SubData().Count() > 2 ? &eco->SubData().Items(2) : nullptr;
}

void TKXDataOverviewInvestmentsForm::AddOwnRibbonItems()
{
    AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Investment"), [this] { AddInvestmentClick(); }, true);
    AddRibbonButton(QStringLiteral("Load"), QStringLiteral("Investment"), [this] { LoadInvestmentClick(); }, true);
}

void TKXDataOverviewInvestmentsForm::AddInvestmentClick()
{
    // The item class and its form are passed by name, the same pair as in LoadInvestmentClick, so
    // an added and a loaded investment are handled as the same kind of item in the same group.
    AddNewData(InvestmentsGroup(), 0, QStringLiteral("Investment"), QStringLiteral("TInvestmentData"),
               QStringLiteral("TEconomyInvestmentform"));
}

void TKXDataOverviewInvestmentsForm::LoadInvestmentClick()
{
    LoadDataFromFile(QStringLiteral("Investments"), QStringLiteral("eiv"), QStringLiteral("TInvestmentData"),
                     QStringLiteral("TEconomyInvestmentform"), InvestmentsGroup());
}

}  // namespace kx
