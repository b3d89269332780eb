/*
 * Keeps two process-wide formula expressions, one with payment symbols and one with
 * external-condition symbols, and words the error lines for formulas that fail. Create fills both
 * from the current alternative's economy and Free drops them. A TPaymentCheckExpressionScope
 * borrows whichever of the two exists and builds the other for itself. The current alternative
 * must therefore be set before either path runs.
 */
#include "economy/PaymentCheck.h"

#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {
std::unique_ptr<TKXArtExpression>& SharedPaymentCheck()
{
    static std::unique_ptr<TKXArtExpression> expr;
    return expr;
}
std::unique_ptr<TKXArtExpression>& SharedExtCondCheck()
{
    static std::unique_ptr<TKXArtExpression> expr;
    return expr;
}
}  // namespace

TKXArtExpression* PaymentCheckExpression() { return SharedPaymentCheck().get(); }

TKXArtExpression* ExtCondCheckExpression() { return SharedExtCondCheck().get(); }

void CreatePaymentCheckExpression()
{
    // Both expressions are completed before the shared ones are replaced, so an exception during
    // set-up leaves the previous pair in place. A repeated call destroys the old pair, which ends
    // the life of pointers handed out earlier.
    auto e = std::make_unique<TKXArtExpression>();
    SetUpPaymentSymbols(*e);
    auto x = std::make_unique<TKXArtExpression>();
    SetUpExtCondSymbols(*x);
    SharedPaymentCheck() = std::move(e);
    SharedExtCondCheck() = std::move(x);
}

void FreePaymentCheckExpression()
{
    SharedPaymentCheck().reset();
    SharedExtCondCheck().reset();
}

void SetUpPaymentSymbols(TKXArtExpression& Expr)
{
    // Without an economy object the expression simply gets no payment symbols; no error is raised.
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListPayment(Expr);
}

void SetUpExtCondSymbols(TKXArtExpression& Expr)
{
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListExternCond(Expr);
}

void SetUpEnvironmentMethodSymbols(TKXArtExpression& Expr, TEnvirMethodsData* Method)
{
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->SetUPEnvironmentMethodfunctions(Expr, Method);
}

QString PriceSeriesFormulaError(const QString& Formula, const QString& Reason)
{
    const QString f = Formula.trimmed();
    QString text = QCoreApplication::translate("PaymentCheck", "Error in the price series formula \"%1\"").arg(f);
    if (!Reason.isEmpty()) text += QStringLiteral(": ") + Reason;
    // The whole trimmed formula must equal the trimmed symbol, ignoring case: " spot " matches a
    // series "Spot", while "Spot*2" does not and gets no hint.
    bool series = false;
    if (const TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount() && !series; ++i)
            if (const TExtCondWeather* w = ext->GetWeather(i))
                series = !w->Symbol().isEmpty() && w->Symbol().trimmed().compare(f, Qt::CaseInsensitive) == 0;
    if (series)
        text += QStringLiteral(". ") +
                QCoreApplication::translate("PaymentCheck", "A series is read at a time: write \"%1(_)\" for its value")
                    .arg(f);
    return text;
}

QString RefusedFormulaText(const QString& Heading, const QString& Formula, const TKXArtExpression& Check)
{
    QString text = Heading;
    if (!Formula.trimmed().isEmpty()) text += QStringLiteral(" \"") + Formula.trimmed() + QLatin1Char('"');
    if (const QString why = Check.RefusalText(Formula); !why.isEmpty()) text += QStringLiteral(": ") + why;
    return text;
}

TPaymentCheckExpressionScope::TPaymentCheckExpressionScope()
{
    FExpr = PaymentCheckExpression();
    FExtExpr = ExtCondCheckExpression();
    // Each pointer is tested on its own, so one may be borrowed and the other owned. A borrowed
    // expression is not freed by the scope, which must not outlive FreePaymentCheckExpression.
    if (!FExpr) {
        FOwn = std::make_unique<TKXArtExpression>();
        SetUpPaymentSymbols(*FOwn);
        FExpr = FOwn.get();
    }
    if (!FExtExpr) {
        FOwnExt = std::make_unique<TKXArtExpression>();
        SetUpExtCondSymbols(*FOwnExt);
        FExtExpr = FOwnExt.get();
    }
}

TPaymentCheckExpressionScope::~TPaymentCheckExpressionScope() = default;

}  // namespace kx
