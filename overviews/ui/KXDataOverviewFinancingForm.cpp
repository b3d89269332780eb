/*
 * Shows loans and other financing items in an editable grid, one row per item, and writes changed
 * cells back to them. The constructor sets up the columns, ShowDataInNode fills a row from its
 * TFinancingData, and ApplyNodeToData sends the changed cells back through the item's setters.
 * Both directions rely on the same column indexes and the same two text lists, so a column or list
 * entry has to be changed on both sides. The ribbon buttons add or load items in the group that
 * FinancingGroup finds.
 */
#include "overviews/ui/KXDataOverviewFinancingForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EconomyFinancingData.h"
#include "timeseries/ExtCondCalc.h"

#include <cmath>
#include <vector>

namespace kx {

// The position in this list is the enum value: ApplyNodeToData finds "Indexed loan" at index 2 and
// stores TLoanType(2). Reordering or inserting texts without changing the enum would therefore
// store the wrong type.
QStringList LoanTypeTexts()
{
    return {QStringLiteral("Nominal loan"), QStringLiteral("Foreign loan"), QStringLiteral("Indexed loan"),
            QStringLiteral("Owners capital"), QStringLiteral("Grant")};
}

// Order matters here too, as the index is cast to and from TAmortizationType.
QStringList AmortizationTexts()
{
    return {QStringLiteral("Annuity"), QStringLiteral("Serial"), QStringLiteral("User defined")};
}

TKXDataOverviewFinancingForm::TKXDataOverviewFinancingForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewFinancingForm"));
    FormCreate();
    // AddOwnRibbonItems supplies this form's own load and add buttons, which target the financing
    // group.
    FUseDefaultLoadRibbon = false;
    FUseDefaultAddRibbon = false;
    TKXOverviewModel* m = Grid()->Model();
    m->RemoveColumn(QStringLiteral("colColor"));
    colColor = -1;
    Grid()->ColorColumn = -1;
    // Looked up by name after colColor is removed, since removing a column can shift the indexes
    // behind it.
    colShowAsChart = m->ColumnIndex(QStringLiteral("colShowAsChart"));
    m->Column(colShowAsChart).Tag = 0;
    colType = AddColumn(QStringLiteral("colType"), QStringLiteral("Type"), &erLoanTypeComboBox);
    colAmortization = AddColumn(QStringLiteral("colAmortization"), QStringLiteral("Amortization"), &erAmortizationComboBox);
    colDisbursements = AddColumn(QStringLiteral("colDisbursements"), QStringLiteral("Disbursements"), &erDisbursementsEdit);
    colMoreDisbursements =
        AddColumn(QStringLiteral("colMoreDisbursements"), QStringLiteral("More\ndisbursements"), &erMoreDisbursements);
    colLoanPeriodYears =
        AddColumn(QStringLiteral("colLoanPeriodYears"), QStringLiteral("Loan period years"), &erLoanPeriodEdit);
    colLoanPeriodMonths =
        AddColumn(QStringLiteral("colLoanPeriodMonths"), QStringLiteral("Loan period months"), &erLoanPeriodEdit);
    colAnnualInterest =
        AddColumn(QStringLiteral("colAnnualInterest"), QStringLiteral("Annual interest"), &erAnnualInterestEdit);
    colYearlyPayments =
        AddColumn(QStringLiteral("colYearlyPayments"), QStringLiteral("Payments per\nyear"), &erYearlyPaymentsComboBox);
    // Needs the column indexes, so it runs after the last AddColumn. Each lambda keeps its own
    // column's props pointer and hands it to NotEditableWhenBold with the row asked about.
    for (int c : {colType, colAmortization, colDisbursements, colMoreDisbursements, colLoanPeriodYears,
                  colLoanPeriodMonths, colAnnualInterest, colYearlyPayments}) {
        const TKXEditorProps* props = m->Column(c).Properties;
        m->Column(c).GetEditProperties = [this, props](TKXOverviewRow* Row) { return NotEditableWhenBold(Row, props); };
    }
}

void TKXDataOverviewFinancingForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    erLoanTypeComboBox.Items = LoanTypeTexts();
    erAmortizationComboBox.Items = AmortizationTexts();
}

void TKXDataOverviewFinancingForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    // Rows with bold data get only what the base class shows; the financing columns stay unset.
    if (!Row || !Data || Data->HasBoldData()) return;
    auto* item = dynamic_cast<TFinancingData*>(Data->BaseData());
    if (!item) return;
    TKXOverviewModel* m = Grid()->Model();
    // An extraordinary income has no entry of its own: it shows as a grant.
    const int type = item->LoanType() == ltExtraordinaryIncome ? int(ltGrant) : int(item->LoanType());
    // An extraordinary income keeps its real type on Apply as long as its type cell is unchanged,
    // because only changed cells are written.
    m->SetValue(Row, colType, LoanTypeTexts().value(type));
    m->SetValue(Row, colAmortization, AmortizationTexts().value(int(item->Amortization())));
    const TTimeValue& d = item->Disbursement();
    // Only the first point is shown, with a flag for further ones: values 100, 50, 25 give 100 and
    // true. An empty series leaves both cells unset.
    if (d.Count() > 0) {
        m->SetValue(Row, colDisbursements, d.ValuesArray()[0]);
        m->SetValue(Row, colMoreDisbursements, d.Count() > 1);
    }
    m->SetValue(Row, colLoanPeriodYears, double(item->LoanPeriodYears()));
    m->SetValue(Row, colLoanPeriodMonths, double(item->LoanPeriodMonths()));
    m->SetValue(Row, colAnnualInterest, item->AnnualInterest());
    m->SetValue(Row, colYearlyPayments, QString::number(item->PaymentsprYear()));
}

void TKXDataOverviewFinancingForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    auto* item = Data ? dynamic_cast<TFinancingData*>(Data->BaseData()) : nullptr;
    if (!Row || !item) return;
    const int32_t r = Row->AbsoluteIndex;
    const TKXCellsDict& cells = ChangedCells();
    // A cell counts only if it was changed and is not empty, so clearing a cell leaves the stored
    // value as it was.
    auto has = [&](int c) { return cells.HasItem(r, c) && !OverviewValueIsEmpty(Row->Value(c)); };
    if (has(colType)) {
        const int i = LoanTypeTexts().indexOf(Row->Value(colType).toString());
        // A text not in the list gives -1 and leaves the type untouched.
        if (i >= 0) item->SetLoanType(TLoanType(i));
    }
    if (has(colAmortization)) {
        const int i = AmortizationTexts().indexOf(Row->Value(colAmortization).toString());
        if (i >= 0) item->SetAmortization(TAmortizationType(i));
    }
    // Replaces the first value and keeps the times and later points: typing 80 over 100, 50 gives
    // 80, 50. The series is edited in copies, rebuilt and set as a whole.
    if (has(colDisbursements)) {
        std::vector<double> times = item->Disbursement().Times();
        std::vector<double> values = item->Disbursement().ValuesArray();
        const double typed = Row->Value(colDisbursements).toDouble();
        if (values.empty()) {
            // An item without disbursements gets its first one at the calculation start.
            TExtCondCalc* ext = GetExtCondCalc();
            // Without a TExtCondCalc the first point is placed at time 0.
            times.push_back(ext ? ext->CalcStartTime() : 0.0);
            values.push_back(typed);
        } else {
            values[0] = typed;
        }
        TTimeValueAr points(times.size());
        for (size_t k = 0; k < times.size(); ++k) points[k] = {times[k], values[k], 0, 0};
        TTimeValue series;
        series.AddArray(points, true);
        item->SetDisbursement(series);
        item->SetChanged(true);
    }
    // Rounded to whole years, halves away from zero, so 2.5 becomes 3.
    if (has(colLoanPeriodYears)) item->SetLoanPeriodYears(int32_t(std::lround(Row->Value(colLoanPeriodYears).toDouble())));
    if (has(colLoanPeriodMonths))
        item->SetLoanPeriodMonths(int32_t(std::lround(Row->Value(colLoanPeriodMonths).toDouble())));
    if (has(colAnnualInterest)) item->SetAnnualInterest(Row->Value(colAnnualInterest).toDouble());
    if (has(colYearlyPayments)) item->SetPaymentsprYear(Row->Value(colYearlyPayments).toString().toInt());
}

// The group is the fourth child of the entry with id 800, so it depends on the order of that
// entry's children. Returns nullptr when there is no alternative, no such entry or fewer than four
// children. It is looked up at each click, so it follows the current alternative.
TKVSubData* TKXDataOverviewFinancingForm::FinancingGroup() const
{
    TKVMain* alt = Alternative();
    TKVSubData* eco = alt ? alt->SubDataById(800) : nullptr;
    return eco && eco->SubData().Count() > 3 ? &eco->SubData().Items(3) : nullptr;
}

void TKXDataOverviewFinancingForm::AddOwnRibbonItems()
{
    AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Financing"), [this] { AddFinancingClick(); }, true);
    AddRibbonButton(QStringLiteral("Load"), QStringLiteral("Financing"), [this] { LoadFinancingClick(); }, true);
}

void TKXDataOverviewFinancingForm::AddFinancingClick()
{
    AddNewData(FinancingGroup(), 0, QStringLiteral("Financing"), QStringLiteral("TFinancingData"),
               QStringLiteral("TEconomyFinancingform"));
}

void TKXDataOverviewFinancingForm::LoadFinancingClick()
{
    // The class and form names match those in AddFinancingClick; change them together.
    LoadDataFromFile(QStringLiteral("Financing"), QStringLiteral("efi"), QStringLiteral("TFinancingData"),
                     QStringLiteral("TEconomyFinancingform"), FinancingGroup());
}

}  // namespace kx
