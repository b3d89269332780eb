// The sections of the economy reports that list one row per investment, financing or
// taxation item and value kind: depreciations, cash from long-term financing, debt
// service, taxes, financial expenditures, grants, investments and the balance-sheet
// sections. Each routine appends its rows to the report list for the current report
// kind (EcoReportState()) and leaves the section's column sums in the column array, from
// which the window adds its total rows. Main thread only.
#pragma once

#include "economy/EcoReportRows.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TKVMain;
class TKVBaseData;
class TInvestmentData;
class TTaxationData;

// Which quantity of an item a row shows (see FillMonthlyValues).
enum TEcoValueSelector : int32_t {
    evsDepreciation = 0,
    evsInvestment = 1,
    evsDisbursement = 2,
    evsDebtService = 3,
    evsInterest = 4,
    evsLeftForDepreciation = 5,
    evsNegativeBookValue = 6,
    evsRemainingDebt = 7,
    evsDepreciationIndexing = 8,
    evsBookedIndexing = 9,
    evsTax = 10,
    evsTaxYearBefore = 11,
    evsIndexBalance = 12,
    evsIndexDepreciation = 13,
    evsDisbursementFee = 14,
    evsGrantDepreciation = 15,
    evsLeftForGrantDepreciation = 16,
    evsNothing = 17
};

// The unique ids of the items a selector lists in the alternative (its economy object),
// in item order, each once; Names (when given) receives their names.
void CollectSectionItemIds(int32_t Selector, TKVMain* Alternative, QHash<uint32_t, QString>* Names,
                           std::vector<uint32_t>& Ids);
// Over every alternative (alternative 0 first), each id once; the current alternative
// is restored afterwards.
std::vector<uint32_t> CollectSectionItemIdsAllAlternatives(int32_t Selector);

// The items of the current alternative (none when it lacks the id).
TKVBaseData* FindFinancingById(uint32_t UID);
TInvestmentData* FindInvestmentById(uint32_t UID);
TTaxationData* FindTaxationById(uint32_t UID);

// "\t" (left out in the cash-flow comparison), the title and n tabs.
QString PadSectionTitle(const QString& Title, int32_t n);

// The selector's value of item UID for the twelve months from Start.
void FillMonthlyValues(std::vector<double>& Values, double Start, int32_t Selector, uint32_t UID, int32_t YearNdx);
// The cells of one item's row appended to RowText and its column values.
void CalcSelectorRowValues(std::vector<double>& Result, uint32_t UID, int32_t Selector, int32_t YearNdx,
                           QString& RowText);
// The title (when not empty) and one row per listed id; the columns are the sums.
void AddSelectorSectionRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                            const std::vector<uint32_t>& Ids, int32_t Selector, const QString& Title);

void AddDepreciationRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx);
void AddLongTermFinancingCashRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                                  bool& HasRows);
void AddDebtServiceRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddTaxPaymentRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddFinancialExpenditureRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                                 bool& HasRows);
void AddGrantRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddInvestmentRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddFixedAssetRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddOwnersCapitalRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx, bool& HasRows);
void AddNegativeBookValueRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                              bool& HasRows);
void AddLongTermLiabilityRows(std::vector<double>& Columns, TEcoReportList& List, int32_t YearNdx,
                              bool& HasRows);

}  // namespace kx
