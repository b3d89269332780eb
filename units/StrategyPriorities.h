// The automatic operation strategy's priorities for one month, recomputed outside a
// calculation run (the net-production-cost strategy report asks for them): the price
// lines of the units over the electricity price, then each unit's net production cost
// per tariff element of its market as the priority of that element.
#pragma once

#include "formula/KXArtExpression.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace kx {

// The price and amount objects of every net-production-cost payment, set up as the
// price lines read them (own electricity demand covered when PrivateWire).
struct TNPCFormulaSet {
    std::vector<std::unique_ptr<TKXArtExpression>> OwnPrices, OwnAmounts;
    std::vector<TKXArtExpression*> Prices, Amounts;
    // The evaluation time of the price lines (0 with the market module, else 1: the
    // month's values), for evaluations that must agree with the lines.
    TDateTime EvalTime = 1.0;
    void Build(TEcoCalcType AEcoCalcType, bool APrivateWire);
};

// Recomputes the priorities of the current alternative's units for month AMndx.
// ARemoveDublicated gives units with equal costs in a tariff element distinct
// priorities (the earlier unit first), so the order of the report is the order of the
// dispatch.
void CalcPriorities(int32_t AMndx, bool AFromReport, TEcoCalcType AEcoCalcType, bool ARemoveDublicated,
                    bool APrivateWire);

// Whether a payment's "Payment concerns" formula is a market's import or export
// ("Import(...)", "Export(...)"): such an amount prices only the units that take from or
// give to that market in a net production cost.
bool IsImportPaymentFormula(const QString& APaymentSelectFormula);

// What the calculation log and the strategy window say of the units (their names) that
// take energy in and whose payments add nothing to their priorities, while the payments
// named (quoted) price a market's import or export: one line per unit, then why and what
// to do.
QStringList ImportPricesLeftOutNote(const QStringList& AUnits, const QStringList& AImportPayments);

}  // namespace kx
