// The shared formula expression with which the status checks of payment, environment
// and key-figure items test their formulas: it carries the payment symbols and exists
// while the alternative's status pass runs. Main thread only.
#pragma once

#include "formula/KXArtExpression.h"

#include <memory>

namespace kx {

class TEnvirMethodsData;

// The shared expression; nullptr outside a status pass.
TKXArtExpression* PaymentCheckExpression();
// The status pass creates it before the items are asked and frees it afterwards.
void CreatePaymentCheckExpression();
void FreePaymentCheckExpression();

// Gives an expression the payment symbols of the current alternative's economy.
void SetUpPaymentSymbols(TKXArtExpression& Expr);
// ... and the functions of the environment methods answering for Method.
void SetUpEnvironmentMethodSymbols(TKXArtExpression& Expr, TEnvirMethodsData* Method);

// The shared expression while one exists, else one of the scope's own set up the same
// way (a check called outside a status pass).
class TPaymentCheckExpressionScope {
public:
    TPaymentCheckExpressionScope();
    ~TPaymentCheckExpressionScope();
    TPaymentCheckExpressionScope(const TPaymentCheckExpressionScope&) = delete;
    TPaymentCheckExpressionScope& operator=(const TPaymentCheckExpressionScope&) = delete;
    TKXArtExpression& Expression() { return *FExpr; }

private:
    std::unique_ptr<TKXArtExpression> FOwn;
    TKXArtExpression* FExpr = nullptr;
};

}  // namespace kx
