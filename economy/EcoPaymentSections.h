// The payment-tree sections of the economy and environment reports: revenues,
// operation expenditures, the emissions and the factor table of the environment methods.
// Each routine walks the payment tree of the current alternative, appends its rows to the
// report list for the current report kind (EcoReportState()) and leaves the section's
// column sums in the column array. Main thread only.
#pragma once

#include "economy/EcoReportRows.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TEconomyData;
class TEnvirMethodsData;

// A payment without delay, a group of such (the first child that is not ends the
// answer), or any other kind of item.
bool NoPaymentDelayed(const TEconomyData& Item);
// The price is a series, or (investment or budget module) follows the inflation index of
// the economy or an index; sets the shared IndexedPriceMarked when true.
bool IsPriceIndexed(const TEconomyData& Item);

void AddRevenueRows(std::vector<double>& Columns, int32_t YearNdx, const QString& Title, TEcoReportList& List);
void AddOperationExpenditureRows(std::vector<double>& Columns, int32_t YearNdx, const QString& Title,
                                 TEcoReportList& List);
// The rows of one payment or group (groups recursively); its values are added into
// Columns whether its row is shown or not.
void AddPaymentItemRows(int32_t ColumnMode, TEconomyData& Item, std::vector<double>& Columns, const QString& Name,
                        int32_t YearNdx, bool RevenueFlag, TEcoReportList& List);
void AddEnvironmentFactorRows(std::vector<double>& Columns, int32_t YearNdx, TEcoReportList& List);
void AddEmissionMethodRow(const TEnvirMethodsData& Method, TEcoReportList& List, const QString& Name,
                          int32_t YearNdx);

}  // namespace kx
