/*
 * Builds the item sections of the economy reports as tab-separated text rows plus one array of
 * column sums. Most of the section routines choose a set of item ids through SectSimple;
 * AddSelectorSectionRows then makes one row per id, CalcSelectorRowValues lays out its cells for
 * the report kind and FillMonthlyValues fetches the twelve monthly figures. The report kind, year
 * range and value factor come from EcoReportState(), so they must be set before a call. Items are
 * looked up in the current alternative, which kinds 15 and 16 switch under a guard. Sums stay
 * unscaled; only printed cells use the factor.
 */
#include "economy/EcoReportSections.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyFinancingData.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <memory>

namespace kx {

namespace {
QString SectTr(const char* Text) { return QCoreApplication::translate("EcoReportSections", Text); }

// The difference, not the number of calendar years: 2020 to 2040 gives 20. It is zero for a single
// year and negative for a reversed range, so it has to be clamped before it sizes an array.
int32_t SectYearSpan() { return int32_t(EcoReportState().LastYear) - int32_t(EcoReportState().FirstYear); }

QString SectAmountCell(double Value)
{
    // The value factor is applied here and nowhere else in the sections: with a factor of 0.001
    // the value 1234567 is shown as 1235 thousand, without decimals. Column sums are built from
    // the unscaled values, so the rounding of a cell never reaches a total.
    return Format(QStringLiteral("\t%.0n"), {Value * EcoReportState().ValueFactor});
}

// Where a selector's items live.
enum TSectItemKind { sikInvestment, sikFinancing, sikTaxation, sikNone };

TSectItemKind SectItemKind(int32_t Selector)
{
    switch (Selector) {
    case evsDepreciation:
    case evsInvestment:
    case evsLeftForDepreciation:
    case evsNegativeBookValue:
    case evsDepreciationIndexing:
        return sikInvestment;
    case evsTax:
    case evsTaxYearBefore:
        return sikTaxation;
    case evsBookedIndexing:
    case evsIndexBalance:
    case evsLeftForGrantDepreciation:
        return sikNone;
    // evsNothing also ends up here, because the items it lists are the owners' capital entries
    // among the financings.
    default:
        return sikFinancing;
    }
}

// Looks the id up in the current alternative only. An id taken from another alternative may give
// null, and AddSelectorSectionRows uses that to decide between a value and a zero cell.
TKVBaseData* SectItem(uint32_t UID, int32_t Selector)
{
    TKVBaseData* item = nullptr;
    switch (SectItemKind(Selector)) {
    case sikInvestment:
        item = FindInvestmentById(UID);
        break;
    case sikTaxation:
        item = FindTaxationById(UID);
        break;
    case sikFinancing:
        item = FindFinancingById(UID);
        break;
    case sikNone:
        break;
    }
    return item;
}

QString SectItemName(uint32_t UID, int32_t Selector)
{
    const TKVBaseData* item = SectItem(UID, Selector);
    return item ? item->GetDataName() : QString();
}

bool SectFinancingHasFee(const TEcoFinancingEntry& f)
{
    // The cast gives null for a missing item as well as for one of another class, and both count
    // as having no fee.
    const auto* loan = dynamic_cast<const TFinancingData*>(f.Item);
    return loan && loan->HasPaymentFee();
}

// The comparisons of income statements and of cash flows list the items of every
// alternative with one column per alternative.
bool SectPerAlternative()
{
    const uint8_t kind = EcoReportState().ReportKind;
    return kind == 15 || kind == 16;
}

// Columns of the financial-expenditure and grant sections.
int32_t SectWideColumns()
{
    const uint8_t kind = EcoReportState().ReportKind;
    if (kind == 15 || kind == 16) return KVMainList().Count();
    // Never below 12, so the monthly values of the one-year kinds always fit. 2020 to 2040 gives
    // 21 columns, 2020 to 2025 gives 12 rather than 6.
    return std::max(SectYearSpan() + 1, 12);
}

void SectAddInto(std::vector<double>& Columns, const std::vector<double>& Values)
{
    // Only ever grows the target. Adding 12 values to 21 columns changes the first 12 and leaves
    // the other 9 as they were.
    if (Columns.size() < Values.size()) Columns.resize(Values.size(), 0.0);
    for (size_t i = 0; i < Values.size(); ++i) Columns[i] += Values[i];
}

void SectAddRow(TEcoReportList& List, const QString& Text)
{
    List.AddObject(Text, std::make_unique<TStrFormatItem>(false, -1, 0, btNone, ttRepDef));
}

// The columns of a section built on AddSelectorSectionRows.
int32_t SectColumnCount()
{
    // Has to agree with the number of values CalcSelectorRowValues returns for the same kind. Kind
    // 6 has one column more than kinds 3 and 8 because it begins with the opening year. For kinds
    // 15 and 16 the columns are alternatives, and AddSelectorSectionRows reduces each item's
    // twelve values to one sum.
    switch (EcoReportState().ReportKind) {
    case 0: return 12;
    case 3:
    case 8: return std::max(SectYearSpan(), 0);
    case 6: return std::max(SectYearSpan() + 1, 0);
    case 15:
    case 16: return KVMainList().Count();
    default: return std::max(SectYearSpan(), 12);
    }
}

// A section of one item set and selector; false (and nothing added) when the set is
// empty.
bool SectSimple(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, int32_t SetSelector,
                int32_t ValueSelector, const QString& Title)
{
    std::vector<uint32_t> ids;
    if (SectPerAlternative())
        ids = CollectSectionItemIdsAllAlternatives(SetSelector);
    else
        CollectSectionItemIds(SetSelector, CurrentKVMain(), nullptr, ids);
    if (ids.empty()) {
        // The columns are sized and zeroed even without items, so a caller can add to them or read
        // them without testing the result first.
        Columns.assign(size_t(SectColumnCount()), 0.0);
        return false;
    }
    // SetSelector has done its work by now: it decided which items are listed. ValueSelector
    // decides which quantity their rows show, and the two may differ, as they do for owners'
    // capital.
    AddSelectorSectionRows(Columns, List, YearNdx, ids, ValueSelector, Title);
    return true;
}
}  // namespace

void CollectSectionItemIds(int32_t Selector, TKVMain* Alternative, QHash<uint32_t, QString>* Names,
                           std::vector<uint32_t>& Ids)
{
    Ids.clear();
    // The guard puts the previous alternative back on every way out, the early return included.
    // Without an Alternative the current one is used. Ids is cleared before that return, so a
    // missing calculation object gives an empty list and not the ids of an earlier call.
    TCurrentKVMainGuard guard;
    if (Alternative) SetCurrentKVMain(Alternative);
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return;
    auto add = [&](uint32_t UID, const TKVBaseData* Item) {
        if (std::find(Ids.begin(), Ids.end(), UID) != Ids.end()) return;
        Ids.push_back(UID);
        if (Names && Item) Names->insert(UID, Item->GetDataName());
    };
    switch (Selector) {
    case evsDepreciation:
    case evsInvestment:
    case evsLeftForDepreciation:
    case evsNegativeBookValue:
    case evsDepreciationIndexing:
        for (int32_t i = 0; i < eco->InvestmentCount(); ++i) {
            TInvestmentData* inv = eco->GetInvest(i);
            const uint32_t uid = eco->InvestmentNdxToUid(i);
            // The test is on the lowest book value, not on that of the reported year, so an
            // investment that goes below zero at some time is listed in every year's report. A
            // lowest value of exactly 0 does not qualify.
            if (Selector == evsNegativeBookValue && !(eco->MinLeftForDepreciation(uid) < 0)) continue;
            if (Selector == evsDepreciationIndexing && (!inv || inv->IndexID() == 0)) continue;
            add(uid, inv);
        }
        break;
    case evsTax:
    case evsTaxYearBefore:
        for (int32_t i = 0; i < eco->TaxCount(); ++i) add(eco->TaxNdxToUid(i), eco->GetTaxation(i));
        break;
    case evsDisbursement:
    case evsDebtService:
    case evsInterest:
    case evsRemainingDebt:
    case evsIndexDepreciation:
    case evsDisbursementFee:
    case evsGrantDepreciation:
    case evsNothing:
        for (int32_t i = 0; i < eco->FinancingCount(); ++i) {
            const TEcoFinancingEntry& f = *eco->GetFinance(i);
            const TLoanType t = f.LoanType;
            bool take = false;
            switch (Selector) {
            case evsRemainingDebt:
                take = t == ltNominalLoan || t == ltForeignLoan || t == ltOwnersCapital;
                break;
            case evsIndexDepreciation:
                // A loan with 100 percent of its indexing booked is left out; with 80 percent it
                // is still listed.
                take = (t == ltForeignLoan || t == ltIndexedLoan) && f.IndexingBooked != 100;
                break;
            case evsDisbursementFee:
                take = SectFinancingHasFee(f);
                break;
            case evsGrantDepreciation:
                take = t == ltGrant;
                break;
            case evsNothing:
                take = t == ltOwnersCapital;
                break;
            default:
                // Disbursement, debt service and interest come here: every financing except
                // grants, owners' capital included.
                take = t != ltGrant;
                break;
            }
            if (take) add(f.UID, f.Item);
        }
        break;
    // evsBookedIndexing, evsIndexBalance and evsLeftForGrantDepreciation have no item set of their
    // own, so Ids stays empty for them. They can only serve as value selectors, with ids collected
    // through another selector.
    default:
        break;
    }
}

std::vector<uint32_t> CollectSectionItemIdsAllAlternatives(int32_t Selector)
{
    std::vector<uint32_t> all;
    std::vector<uint32_t> one;
    for (int32_t a = 0; a < KVMainList().Count(); ++a) {
        // The call clears its output list first, so one list can be reused for all alternatives.
        // Ids keep the order in which they are first met: {1, 2} followed by {2, 3} gives {1, 2,
        // 3}.
        CollectSectionItemIds(Selector, KVMainList().Items(a), nullptr, one);
        for (uint32_t id : one)
            if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
    }
    return all;
}

TKVBaseData* FindFinancingById(uint32_t UID)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetFinancingDataUID(UID) : nullptr;
}

TInvestmentData* FindInvestmentById(uint32_t UID)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetInvestmentDataUID(UID) : nullptr;
}

TTaxationData* FindTaxationById(uint32_t UID)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetTaxDataUID(UID) : nullptr;
}

QString PadSectionTitle(const QString& Title, int32_t n)
{
    QString r = SectPerAlternative() ? QString() : QStringLiteral("\t");
    return r + Title + QString(std::max(n, 0), QLatin1Char('\t'));
}

// Flows such as interest or depreciation are read month by month, while balances are read once and
// spread evenly over the year. Values has twelve entries on every path, all zero when there is no
// calculation object or the selector has no case.
void FillMonthlyValues(std::vector<double>& Values, double Start, int32_t Selector, uint32_t UID, int32_t YearNdx)
{
    Values.assign(12, 0.0);
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return;
    const TDateTime d = Start;
    double same = 0;
    bool constant = false;
    switch (Selector) {
    case evsLeftForDepreciation:
        // A balance belongs to the whole year, but callers add up the twelve months. A twelfth in
        // each month makes that sum come out right: 1200 left gives 100 a month and 1200 in the
        // annual cell. A negative book value counts as 0 here and is shown through
        // evsNegativeBookValue instead.
        same = std::max(0.0, eco->LeftForDepreciation(UID, d)) / 12;
        constant = true;
        break;
    case evsNegativeBookValue:
        // The same schedule row as the fixed assets (a month on is the gap after it).
        same = -eco->LeftForDepreciation(UID, d) / 12;
        constant = true;
        break;
    case evsRemainingDebt:
        // The debt is read in the twelfth month of the period, so a year starting in January shows
        // the debt of December.
        same = eco->RemainDebt(UID, IncMonth(d, 11)) / 12;
        constant = true;
        break;
    case evsBookedIndexing:
        // The opening year has no monthly indexing to read, so only a negative remaining debt at
        // the calculation start is taken over, with its sign turned: -1200 gives 100 a month,
        // +1200 gives 0. In all other years the selector goes on to the monthly loop.
        if (YearNdx == -1) {
            same = -std::min(0.0, eco->RemainDebt(UID, EcoCalcStartTime()) / 12);
            constant = true;
        }
        break;
    case evsNothing:
        return;
    default:
        break;
    }
    if (constant) {
        Values.assign(12, same);
        return;
    }
    double booked = 0;
    if (Selector == evsBookedIndexing) {
        const int32_t n = eco->FinancingUIDToNdx(UID);
        // The booked share is kept as a percentage: 30 means that 0.3 of each month's indexing is
        // counted. An unknown id leaves the share, and so every month, at 0.
        if (n >= 0) booked = eco->GetFinance(n)->IndexingBooked / 100.0;
    }
    const int32_t taxNdx = (Selector == evsTax || Selector == evsTaxYearBefore) ? eco->TaxUIDToNdx(UID) : -1;
    // The index is checked against the array as well, because the tax series may not exist for
    // each taxation item. Without a series the tax is 0 in every month.
    const TTimeValue* tax = taxNdx >= 0 && size_t(taxNdx) < eco->FTaxArray().size()
                                ? eco->FTaxArray()[size_t(taxNdx)].get()
                                : nullptr;
    for (int32_t i = 0; i < 12; ++i) {
        const TDateTime di = IncMonth(d, i);
        double v = 0;
        switch (Selector) {
        case evsDepreciation: v = eco->Depreciation(UID, di); break;
        case evsInvestment: v = eco->Investment(UID, di); break;
        case evsDisbursement: v = eco->Disbursement(UID, di); break;
        case evsDebtService: v = eco->Financing(UID, di); break;
        case evsInterest: v = eco->Interest(UID, di); break;
        case evsDepreciationIndexing: v = eco->DepreciationIndexing(UID, di); break;
        case evsBookedIndexing: v = eco->FinanceIndexing(UID, di) * booked; break;
        case evsTax: v = tax ? tax->Value(di) : 0; break;
        // Reads the same month one year earlier, so the row shows the previous year's tax in the
        // year being reported.
        case evsTaxYearBefore: v = tax ? tax->Value(IncMonth(di, -12)) : 0; break;
        case evsIndexBalance: v = eco->FinanceIndexSaldo(UID, di); break;
        case evsIndexDepreciation: v = eco->FinanceIndexDepr(UID, di); break;
        case evsDisbursementFee: v = eco->DisburseFee(UID, di); break;
        case evsGrantDepreciation: v = eco->DepreciationGrant(UID, di); break;
        case evsLeftForGrantDepreciation: v = eco->LeftForDepreciationGrant(UID, di); break;
        default: break;
        }
        Values[size_t(i)] = v;
    }
}

// RowText is appended to, never replaced: the caller has already put the name in it. The cells
// carry scaled text, while Result receives the unscaled values that go into the column sums.
void CalcSelectorRowValues(std::vector<double>& Result, uint32_t UID, int32_t Selector, int32_t YearNdx,
                           QString& RowText)
{
    const uint8_t kind = EcoReportState().ReportKind;
    std::vector<double> m;
    auto sum12 = [&m] {
        double s = 0;
        for (double v : m) s += v;
        return s;
    };
    switch (kind) {
    case 0: {
        Result.assign(12, 0.0);
        FillMonthlyValues(m, EcoYearNdxToTime(YearNdx), Selector, UID, YearNdx);
        // The annual sum comes before the twelve months, which makes thirteen cells. It is not
        // part of Result, whose twelve entries are the months alone.
        RowText += SectAmountCell(sum12());
        for (int32_t i = 0; i < 12; ++i) {
            RowText += SectAmountCell(m[size_t(i)]);
            Result[size_t(i)] = m[size_t(i)];
        }
        break;
    }
    case 2:
    case 4:
    case 5:
    case 15:
    case 16: {
        Result.assign(12, 0.0);
        FillMonthlyValues(m, EcoYearNdxToTime(YearNdx), Selector, UID, YearNdx);
        // For a positive book value FillMonthlyValues returns negative reserves, so they are cut
        // to 0 before the sum is taken: a book value of 1200 gives -100 a month, which becomes 0.
        if (Selector == evsLeftForDepreciation || Selector == evsNegativeBookValue)
            for (double& v : m) v = std::max(v, 0.0);
        // These kinds print a single annual cell. With the tab the cell itself starts with, the
        // value stands eight tabs after the name; Result still holds the twelve separate months.
        if (kind == 2 || kind == 4 || kind == 5) RowText += QString(7, QLatin1Char('\t'));
        RowText += SectAmountCell(sum12());
        if (kind == 2 || kind == 4) RowText += QStringLiteral("\t\t");
        for (int32_t i = 0; i < 12; ++i) Result[size_t(i)] = m[size_t(i)];
        break;
    }
    case 3:
    case 6:
    case 8: {
        const int32_t n = SectYearSpan() + (kind == 6 ? 1 : 0);
        Result.assign(size_t(std::max(n, 0)), 0.0);
        for (int32_t c = 0; c < n; ++c) {
            // Kind 6 starts one year early: with a span of 3 its four columns are the years -1, 0,
            // 1 and 2, where -1 is the opening. The YearNdx parameter is not used in these
            // multi-year kinds, since every column has its own year.
            const int32_t y = kind == 6 ? c - 1 : c;
            FillMonthlyValues(m, EcoYearNdxToTime(y), Selector, UID, y);
            Result[size_t(c)] = sum12();
            RowText += SectAmountCell(Result[size_t(c)]);
        }
        break;
    }
    default:
        // Other kinds have no cells here, so the row keeps only its name and nothing is added to
        // the sums.
        Result.clear();
        break;
    }
}

void AddSelectorSectionRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                            const std::vector<uint32_t>& Ids, int32_t Selector, const QString& Title)
{
    const uint8_t kind = EcoReportState().ReportKind;
    const int32_t n = SectColumnCount();
    Columns.assign(size_t(n), 0.0);
    // Kind 0 needs one more tab than it has columns, for the annual sum in front of the months: 13
    // for 12 columns.
    if (!Title.isEmpty()) AddBoldLine(List, PadSectionTitle(Title, kind == 0 ? n + 1 : n), -1, ttRepDef);
    std::vector<double> values;
    for (uint32_t id : Ids) {
        if (SectPerAlternative()) {
            TCurrentKVMainGuard guard;
            QString name;
            // The item may be missing from the first alternatives, so the name is taken from the
            // first one that has it.
            for (int32_t a = 0; a < KVMainList().Count(); ++a) {
                SetCurrentKVMain(KVMainList().Items(a));
                if (const TKVBaseData* item = SectItem(id, Selector)) {
                    name = item->GetDataName();
                    break;
                }
            }
            // The name after the first tab: the text before it is never printed or copied.
            QString row = IndentText(name, 1);
            for (int32_t a = 0; a < KVMainList().Count(); ++a) {
                SetCurrentKVMain(KVMainList().Items(a));
                if (!SectItem(id, Selector)) {
                    // An alternative without the item still gets a cell; otherwise the values of
                    // the following alternatives would move one column to the left.
                    row = AppendZeroCell(row);
                    continue;
                }
                CalcSelectorRowValues(values, id, Selector, YearNdx, row);
                // Here a column stands for an alternative, not for a month, so the twelve values
                // are added up first: twelve times 100 adds 1200 to the column of this
                // alternative.
                double total = 0;
                for (double v : values) total += v;
                Columns[size_t(a)] += total;
            }
            SectAddRow(List, row);
        } else {
            // The name in the name column, like the payment rows and the totals (the first
            // column is too narrow for it on paper).
            QString row = QStringLiteral("\t") + IndentText(SectItemName(id, Selector), 1);
            CalcSelectorRowValues(values, id, Selector, YearNdx, row);
            // Both sizes are checked because Columns can be longer than the values, or values can
            // be empty for kinds that print no cells.
            for (size_t i = 0; i < values.size() && i < Columns.size(); ++i) Columns[i] += values[i];
            SectAddRow(List, row);
        }
    }
}

void AddDepreciationRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx)
{
    const QString title = SectTr("Depreciations");
    // The index depreciation of the loans needs an array of its own, because the second SectSimple
    // call overwrites Columns. Both calls size their array the same way even without items, so the
    // final addition covers every column.
    std::vector<double> indexDepr;
    SectSimple(indexDepr, List, YearNdx, evsDebtService, evsIndexDepreciation, title);
    SectSimple(Columns, List, YearNdx, evsInvestment, evsDepreciation, title);
    SectAddInto(Columns, indexDepr);
}

void AddLongTermFinancingCashRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                                  bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsDisbursement, evsDisbursement,
                         SectTr("Cash From Long Term Financing"));
}

void AddDebtServiceRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsDebtService, evsDebtService, SectTr("Debt service"));
}

void AddTaxPaymentRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    const uint8_t kind = EcoReportState().ReportKind;
    // Kinds 0, 1, 2 and 8 show the tax of the year before, the others the tax of the year itself.
    // The selector serves both as item set and as value, which works because both variants list
    // all taxation items.
    const int32_t s = (kind == 0 || kind == 1 || kind == 2 || kind == 8) ? evsTaxYearBefore : evsTax;
    const QString title = (kind == 5 || kind == 6) ? SectTr("Short Term Liabilities") : SectTr("Tax payments");
    HasRows = SectSimple(Columns, List, YearNdx, s, s, title);
}

void AddInvestmentRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsInvestment, evsInvestment, SectTr("Investments"));
}

void AddFixedAssetRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsLeftForDepreciation, evsLeftForDepreciation,
                         SectTr("Fixed assets"));
}

void AddOwnersCapitalRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    // The set selector picks the owners' capital entries alone. It cannot be the value selector
    // too, since FillMonthlyValues returns zeros for evsNothing.
    HasRows = SectSimple(Columns, List, YearNdx, evsNothing, evsRemainingDebt, SectTr("Owners Capital"));
}

void AddNegativeBookValueRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                              bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsNegativeBookValue, evsNegativeBookValue, SectTr("Reserves"));
}

void AddLongTermLiabilityRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                              bool& HasRows)
{
    HasRows = SectSimple(Columns, List, YearNdx, evsRemainingDebt, evsRemainingDebt,
                         SectTr("Long Term Liabilities"));
}

void AddFinancialExpenditureRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                                 bool& HasRows)
{
    const uint8_t kind = EcoReportState().ReportKind;
    // The heading and the cash account row at the end are written in any case. HasRows only tells
    // whether there are interest rows, so false does not mean that the list is unchanged.
    AddBoldLine(List, SectTr("Financial Expenditures"), -1, ttRepDef);
    Columns.assign(size_t(SectWideColumns()), 0.0);
    HasRows = false;
    std::vector<double> part;
    const QString title = SectTr(", interest and fee's");
    if (SectSimple(part, List, YearNdx, evsInterest, evsInterest, title)) {
        HasRows = true;
        SectAddInto(Columns, part);
        // The fees of loans whose indexing makes them part of the expenditures.
        bool foreignOrIndexed = false;
        if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
            for (int32_t i = 0; i < eco->FinancingCount(); ++i) {
                const TLoanType t = eco->GetFinance(i)->LoanType;
                if (t == ltForeignLoan || t == ltIndexedLoan) foreignOrIndexed = true;
            }
        // The empty title keeps the fee rows directly under the interest rows, without a title
        // line between them. They are considered only when there are interest rows.
        if (foreignOrIndexed && SectSimple(part, List, YearNdx, evsDisbursementFee, evsDisbursementFee, QString()))
            SectAddInto(Columns, part);
    }
    // The cash account's interest is in the annual row after the year (row 0 is the
    // opening). In currency units like every section value: scaled only in its cell.
    auto cashInterest = [](int32_t Year) {
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        if (!eco || Year + 1 < 0 || size_t(Year + 1) >= eco->RepAnnual().size()) return 0.0;
        // The sign is turned because the section adds up expenditures: a stored interest of 500
        // goes in as -500 and lowers the sum.
        return -eco->RepAnnual()[size_t(Year + 1)].CashAInterest;
    };
    QString row = (kind == 15 || kind == 16 || kind == 17 ? QString() : QStringLiteral("\t")) +
                  IndentText(SectTr("Interest on Cash Account"), 1);
    // Kinds 3, 4 and 15 have value cells in this row. For the others it holds only its text, and
    // the sums do not change.
    if (kind == 3) {
        const int32_t n = SectYearSpan();
        if (Columns.size() < size_t(std::max(n, 0))) Columns.resize(size_t(n), 0.0);
        for (int32_t c = 0; c < n; ++c) {
            const double v = cashInterest(c);
            row += SectAmountCell(v);
            Columns[size_t(c)] += v;
        }
    } else if (kind == 4) {
        const double v = cashInterest(YearNdx);
        // Six tabs after the name column: the value stands in the annual value column.
        row += QString(7, QLatin1Char('\t')) + SectAmountCell(v) + QStringLiteral("\t\t ");
        // Column 0 stands for the whole year here. It exists because SectWideColumns gives at
        // least 12 columns for this kind.
        Columns[0] += v;
    } else if (kind == 15) {
        TCurrentKVMainGuard guard;
        for (int32_t a = 0; a < KVMainList().Count(); ++a) {
            // cashInterest reads the calculation object of the current alternative, so the switch
            // must come before the call. The guard restores the previous alternative after the
            // loop.
            SetCurrentKVMain(KVMainList().Items(a));
            const double v = cashInterest(YearNdx);
            row += SectAmountCell(v);
            Columns[size_t(a)] += v;
        }
    }
    SectAddRow(List, row);
}

void AddGrantRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows)
{
    const uint8_t kind = EcoReportState().ReportKind;
    auto ids = [](int32_t Selector) {
        std::vector<uint32_t> r;
        if (SectPerAlternative())
            r = CollectSectionItemIdsAllAlternatives(Selector);
        else
            CollectSectionItemIds(Selector, CurrentKVMain(), nullptr, r);
        return r;
    };
    const std::vector<uint32_t> grants = ids(evsGrantDepreciation);
    const std::vector<uint32_t> indexed = ids(evsDepreciationIndexing);
    // Sized before the early return, so the caller gets zeroed columns even when there are neither
    // grants nor indexed investments.
    Columns.assign(size_t(SectWideColumns()), 0.0);
    HasRows = !(grants.empty() && indexed.empty());
    if (!HasRows) return;
    QString title;
    int32_t selector = evsDisbursement;
    // The same grants are shown with a different quantity by kind: the part taken as income (3, 4,
    // 15), what is left for income (5, 6) or the amounts paid out.
    switch (kind) {
    case 3:
    case 4:
    case 15:
        title = SectTr("Deferred income");
        selector = evsGrantDepreciation;
        break;
    case 5:
    case 6:
        title = SectTr("Left for income");
        selector = evsLeftForGrantDepreciation;
        break;
    default:
        title = SectTr("Grants");
        break;
    }
    AddBoldLine(List, PadSectionTitle(title, kind == 0 ? 13 : int32_t(Columns.size())), -1, ttRepDef);
    std::vector<double> part;
    if (!grants.empty()) {
        // The title line is already written, so an empty one is passed. The call resets part each
        // time, which is why it is added to Columns before part is used again.
        AddSelectorSectionRows(part, List, YearNdx, grants, selector, QString());
        SectAddInto(Columns, part);
    }
    // Indexed investments are listed for these four kinds only, although they count towards
    // HasRows in all kinds.
    if ((kind == 2 || kind == 3 || kind == 4 || kind == 15) && !indexed.empty()) {
        AddSelectorSectionRows(part, List, YearNdx, indexed, evsDepreciationIndexing, QString());
        SectAddInto(Columns, part);
    }
}

}  // namespace kx
