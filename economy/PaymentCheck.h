// The shared formula expressions with which the status checks of payment, environment
// and key-figure items test their formulas: one carries the payment symbols, one the
// external-condition symbols (for price series); both exist while the alternative's
// status pass runs. Main thread only.
#pragma once

#include "formula/KXArtExpression.h"

#include <memory>

namespace kx {

class TEnvirMethodsData;

// The shared expressions; nullptr outside a status pass.
TKXArtExpression* PaymentCheckExpression();
TKXArtExpression* ExtCondCheckExpression();
// The status pass creates them before the items are asked and frees them afterwards.
void CreatePaymentCheckExpression();
void FreePaymentCheckExpression();

// Gives an expression the payment symbols of the current alternative's economy.
void SetUpPaymentSymbols(TKXArtExpression& Expr);
// ... or its external-condition symbols.
void SetUpExtCondSymbols(TKXArtExpression& Expr);
// ... and the functions of the environment methods answering for Method.
void SetUpEnvironmentMethodSymbols(TKXArtExpression& Expr, TEnvirMethodsData* Method);

// The error text of a price series formula that does not compile, with the compiler's
// reason. A series' symbol alone is no value (the series is a function of the time), so
// the symbol of a series of the current alternative is answered with how it is
// written: "NAME(_)".
QString PriceSeriesFormulaError(const QString& Formula, const QString& Reason);

// An error line of a formula its check refused: the heading, the formula in quotes and
// why (`Error in function "Input(CHP;CHP 2;Gas)": Unknown identifier 'CHP 2'`).
QString RefusedFormulaText(const QString& Heading, const QString& Formula, const TKXArtExpression& Check);

// The shared expressions while they exist, else two of the scope's own set up the same
// way (a check called outside a status pass).
class TPaymentCheckExpressionScope {
public:
    TPaymentCheckExpressionScope();
    ~TPaymentCheckExpressionScope();
    TPaymentCheckExpressionScope(const TPaymentCheckExpressionScope&) = delete;
    TPaymentCheckExpressionScope& operator=(const TPaymentCheckExpressionScope&) = delete;
    TKXArtExpression& Expression() { return *FExpr; }
    TKXArtExpression& ExtCondExpression() { return *FExtExpr; }

private:
    std::unique_ptr<TKXArtExpression> FOwn, FOwnExt;
    TKXArtExpression* FExpr = nullptr;
    TKXArtExpression* FExtExpr = nullptr;
};

}  // namespace kx
