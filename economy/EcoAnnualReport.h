// The annual report rows of the economy: per report year the cash account and its
// interest, the income before tax, the taxes and the parts of the income statement and
// the balance sheet, computed month by month from the payments, investments, financing
// and tax series of the current alternative's economy object.
#pragma once

#include <cstdint>

namespace kx {

// Rebuilds the rows of the current alternative's economy object: N + 2 rows for N
// calculation years (row 0 the opening, row N + 1 after the calculation).
void CalcAnnualReportRows();
// The cash account at the end of report year Y and the interest earned on it during
// the year; year 0 is the opening. Reads row Y - 1, so the rows are filled in order.
void CalcCashAccountYear(int32_t Y, double& CashAccount, double& Interest);
// Row Y - 1's income before tax plus that of report year Y; adds year Y's parts into
// row Y. Y < 1 gives 0 and changes nothing.
double CalcIncomeStatementYear(int32_t Y);

}  // namespace kx
