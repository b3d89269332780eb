// The selection formula of a payment built from what it concerns: the market, unit,
// storage or demand chosen, the quantity and whether the amount or the CO2 emission is
// counted. The payment editor and the economy overview grid build the same text from
// the same choices with these functions, so that the economy calculation reads what the
// user picked in either place.
#pragma once

#include "economy/EconomyData.h"
#include "formula/FunctionList.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

namespace kx {

// The text of the tariff-period list's first entry, which names no period.
inline constexpr const char* kAllPeriodsText = "All Periods";
// The formula of a fixed payment: a twelfth per month, spread evenly over the month's
// time steps.
inline constexpr const char* kFixedPaymentFormula = "1/12/(TimestepsInMonth)";

// The choices a formula is built from. Names are the texts the lists show; an empty
// name means nothing chosen.
struct TPaymentSelection {
    TPaymentConcernType Concern = pctImport;
    // The quantity of a unit or storage; DetailChosen false when the quantity list has
    // no entry selected (the formula then stays).
    TConversionDetailType Detail = cdtInput;
    bool DetailChosen = true;
    TAmountTypeDetails Quantity = atdAmount;
    QString Unit, Storage, Demand, Resource, Market;
    // A tariff period of the market; empty or "All Periods" for the whole market.
    QString Period;
};

// What the formula needs to know of the project besides the choices.
struct TPaymentFormulaFacts {
    // The fuel in question (the resource for a unit, the market's energy carrier for an
    // import or export) is measured by its calorific value.
    bool Calorific = false;
    // The name of the chosen market's energy carrier (import and export).
    QString MarketFuel;
    // The wholesale markets in market order, each with its energy carrier's name.
    QList<std::pair<QString, QString>> WholesaleMarkets;
};

// The formula for Selection; Current where the choices leave the formula to the user
// (user-defined payments, a unit or storage without a quantity, a storage quantity
// other than input or output).
//
// CO2 emissions of an import or export take the import or the export factor by the
// concern; those of a unit by its quantity (input or output).
QString BuildPaymentSelectFormula(const TPaymentSelection& Selection, const QString& Current,
                                  const TPaymentFormulaFacts& Facts);

// The facts of the current alternative's markets and fuels for Selection.
TPaymentFormulaFacts PaymentFormulaFactsOfProject(const TPaymentSelection& Selection);

// Both of the above: the formula for Selection in the current alternative.
QString BuildPaymentSelectFormula(const TPaymentSelection& Selection, const QString& Current);

// The tariff period of Market that the formula names: of the market's periods the last
// whose name occurs in the formula (both compared in lower case); empty when none does
// or the market has no periods.
QString PeriodNamedInFormula(const QStringList& Periods, const QString& Formula);

// The tariff periods of the current alternative's wholesale market of that name, each
// trimmed; empty for another kind of market or an unknown name.
QStringList TariffPeriodsOfMarket(const QString& Market);

// The names of the fuels the current alternative's unit of that name takes in (Input)
// or gives out, in the unit's order; empty for an unknown unit.
QStringList UnitFlowFuels(const QString& Unit, bool Input);
// The resource a unit's input or output is counted in: Wanted when the unit has it (any
// case), else the unit's first such fuel; empty when it has none.
QString UnitFlowResource(const QString& Unit, bool Input, const QString& Wanted);

// The last name of Names (in list order) that stands as an element of an argument list
// of Formula; empty when none does.
QString LastNameInSelectList(const QStringList& Names, const QString& Formula);
// The first such name; empty when none does.
QString FirstNameInSelectList(const QStringList& Names, const QString& Formula);

// Whether what Formula prices is what Concern says: every quantity the payment
// selectors build (Import, Export, a unit's Input, Output, HoursOfOperation,
// FullLoadHours, TurnOns, TurnOffs, InputStorage, OutputStorage, Demand) that the formula
// calls belongs to Concern (letter case aside); a user-defined concern says anything.
// False for the example's Input(Heat pump;Electric boiler;Electricity) under "Import".
bool FormulaPricesItsConcern(TPaymentConcernType Concern, const QString& Formula);

// The concern a payment is shown under, in its window and in the economy grid: the stored
// one, or user-defined where the payment keeps a formula (not empty, not a new payment's
// placeholder) that prices something else than the stored concern says. Showing it
// changes nothing stored.
TPaymentConcernType ShownPaymentConcern(TPaymentConcernType Stored, const QString& Formula);

// What a formula prices, in the words of its formula context's list of functions: each
// function it calls that the list describes, with its arguments ("Input of specified
// resource (Heat pump; Electricity)"), joined by "; "; empty when the list describes
// none of them.
QString PricedQuantityText(const QString& Formula, const TFunctionListRows& Rows);

// Payment delays: the stored codes and the texts of the delay list, in list order.
QStringList PaymentDelayTexts();
// The list position of a stored code; 0 ("No delay") for a code not in the list.
int32_t PaymentDelayIndex(int32_t Code);
// The stored code of a list position: 0 to 3, 6, 999; 0 for anything else.
int32_t PaymentDelayCode(int32_t Index);
// The text of a stored code; empty for a code not in the list.
QString PaymentDelayText(int32_t Code);

}  // namespace kx
