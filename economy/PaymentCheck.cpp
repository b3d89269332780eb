#include "economy/PaymentCheck.h"

#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"

namespace kx {

namespace {
std::unique_ptr<TKXArtExpression>& Shared()
{
    static std::unique_ptr<TKXArtExpression> expr;
    return expr;
}
}  // namespace

TKXArtExpression* PaymentCheckExpression() { return Shared().get(); }

void CreatePaymentCheckExpression()
{
    auto e = std::make_unique<TKXArtExpression>();
    SetUpPaymentSymbols(*e);
    Shared() = std::move(e);
}

void FreePaymentCheckExpression() { Shared().reset(); }

void SetUpPaymentSymbols(TKXArtExpression& Expr)
{
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
        eco->CreateVariableListPayment(Expr);
    else if (const auto& f = EconomyServices().CreateVariableListPayment)
        f(Expr);
}

void SetUpEnvironmentMethodSymbols(TKXArtExpression& Expr, TEnvirMethodsData* Method)
{
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc())
        eco->SetUPEnvironmentMethodfunctions(Expr, Method);
    else if (const auto& f = EconomyServices().SetUPEnvironmentMethodfunctions)
        f(Expr, Method);
}

TPaymentCheckExpressionScope::TPaymentCheckExpressionScope()
{
    FExpr = PaymentCheckExpression();
    if (FExpr) return;
    FOwn = std::make_unique<TKXArtExpression>();
    SetUpPaymentSymbols(*FOwn);
    FExpr = FOwn.get();
}

TPaymentCheckExpressionScope::~TPaymentCheckExpressionScope() = default;

}  // namespace kx
