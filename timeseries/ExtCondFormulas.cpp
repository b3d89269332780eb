// The formula symbols of the external conditions: what TExtCondCalc registers on a
// formula object, the formula checks and evaluations against them, and the reference
// relation between series that the dependency lists and the update follow.
#include "timeseries/ExtCondCalc.h"

#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kx {

namespace {

// Leading and trailing characters up to and including the blank removed, as the
// names of the symbol tables are stored.
QString TrimFormulaName(const QString& S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32) ++b;
    while (e > b && S[e - 1].unicode() <= 32) --e;
    return S.mid(b, e - b);
}

QString SymbolTableName(const QString& S) { return UpperCaseUnits(TrimFormulaName(S)); }

// The formula texts through which a function series refers to others: its formula,
// its second-parameter formula and, for a cycle, each period's formula.
QStringList FormulaReferenceTexts(const TExtCondWeather& X)
{
    QStringList texts;
    if (X.WeatherDataType() != wdtTSFunctions) return texts;
    if (!X.FuncFormular().isEmpty()) texts.append(X.FuncFormular());
    if (!X.FuncFormular2Param().isEmpty()) texts.append(X.FuncFormular2Param());
    if (X.TSFConversionType() == tsfcCycle)
        for (const QString& line : const_cast<TExtCondWeather&>(X).PeriodValuesSL())
            if (!line.isEmpty()) texts.append(line);
    return texts;
}

bool TextRefersTo(const QString& Text, const TExtCondWeather& Y)
{
    if (!Y.Symbol().isEmpty() && FormulaUsesSymbol(Text, Y.Symbol())) return true;
    const QString name = TrimFormulaName(Y.GetDataName());
    return !name.isEmpty() && NameInSelectList(Text, name);
}

// The kind of supply of the CHP surcharges (1 .. 4), -1 for another value.
int32_t KwkgKind(double Kind)
{
    for (int32_t k = 1; k <= 4; ++k)
        if (std::fabs(Kind - k) <= 1e-12) return k - 1;
    return -1;
}

double HeatBidValue(uint32_t UnitId, TDateTime Time, double Position, bool Amount)
{
    const auto& curveOf = ExtCondServices().HeatBidCurve;
    THeatBidCurveView curve;
    if (!curveOf || !curveOf(UnitId, Time, curve)) return 0;
    if (Position < 0) return Amount ? curve.BestAmount : curve.BestPrice;
    const std::vector<double>* points = Amount ? curve.Amount : curve.PriceMarginal;
    if (!points || !(Position < double(points->size()))) return 0;
    const int64_t i = Round(Position);
    return i >= 0 && i < int64_t(points->size()) ? (*points)[size_t(i)] : 0.0;
}

uint32_t RoundedId(double V)
{
    const int64_t id = Round(V);
    return id >= 0 && id <= int64_t(UINT32_MAX) ? uint32_t(id) : 0;
}

// The series symbol's call: the value at the argument's time (0: the evaluation's time),
// the series found by its id (the register refreshes between calculations only).
struct TSeriesCall {
    const TExtCondCalc* Calc;
    uint32_t Uid;
    double At(TKXArtExpression* e, double t) const
    {
        if (t == 0 && e) t = e->EvalTime();
        TExtCondWeather* s = Calc->GetWeatherUID(Uid);
        return s ? s->DemandValue(t, e, e ? e->ecoCalcType() : ectNone) : 0.0;
    }
};

// What a series gives every formula object (its names in the symbol tables' form, its id
// as text, its call), kept per thread and made again whenever the series' id, name or
// symbol differ from those it was made from: an entry is a function of those alone, so
// a renamed series, another project or another register at the same address is never
// given an old entry. Every build makes some ten formula objects from the same series.
struct TSeriesSymbols {
    const TExtCondCalc* Calc = nullptr;
    uint32_t Uid = 0;
    QString DataName, Symbol;  // as read from the series
    QString NameUp, SymbolUp, IdText;
    std::shared_ptr<const TSeriesCall> Call;
};

const TSeriesSymbols& SeriesSymbolsOf(const TExtCondCalc* Calc, size_t Index, const TExtCondWeather& W)
{
    thread_local std::vector<TSeriesSymbols> memo;
    if (memo.size() <= Index) memo.resize(Index + 1);
    TSeriesSymbols& m = memo[Index];
    const uint32_t uid = W.UniqueID();
    QString name = W.GetDataName();
    if (m.Call && m.Calc == Calc && m.Uid == uid && m.DataName == name && m.Symbol == W.Symbol()) return m;
    m.Calc = Calc;
    m.Uid = uid;
    m.NameUp = SymbolTableName(name);
    m.DataName = std::move(name);
    m.Symbol = W.Symbol();
    m.SymbolUp = SymbolTableName(m.Symbol);
    m.IdText = QString::number(uid);
    m.Call = std::make_shared<const TSeriesCall>(TSeriesCall{Calc, uid});
    return m;
}

// An index's constant likewise: its name in the table's form and its id as text.
struct TIndexSymbols {
    uint32_t Uid = 0;
    bool Made = false;
    QString DataName, NameUp, IdText;
};

const TIndexSymbols& IndexSymbolsOf(size_t Index, const TIndexData& X)
{
    thread_local std::vector<TIndexSymbols> memo;
    if (memo.size() <= Index) memo.resize(Index + 1);
    TIndexSymbols& m = memo[Index];
    const uint32_t uid = X.UniqueID();
    QString name = X.GetDataName();
    if (m.Made && m.Uid == uid && m.DataName == name) return m;
    m.Made = true;
    m.Uid = uid;
    m.NameUp = SymbolTableName(name);
    m.DataName = std::move(name);
    m.IdText = QString::number(uid);
    return m;
}

}  // namespace

bool TExtCondCalc::SeriesUses(const TExtCondWeather& X, const TExtCondWeather& Y)
{
    for (const QString& text : FormulaReferenceTexts(X))
        if (TextRefersTo(text, Y)) return true;
    return false;
}

bool TExtCondCalc::RegisterSeriesName(TKXArtExpression& Expr, TKVBaseData* Item, const std::function<void()>& Add)
{
    try {
        Add();
        return true;
    } catch (const Exception& e) {
        // The items are the main thread's: formula objects built by calculation threads
        // leave the record to the next check.
        if (IsMainThread()) {
            if (Item) Item->NameOrSymbolError = e.Message();
            if (!Expr.Silent()) ReportEventMessage(e.Message(), etError);
        }
        return false;
    }
}

void TExtCondCalc::SetupFormularsWeather2(TKXArtExpression& Expr)
{
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("CalcStart"), 0,
                             [this](TFormulaCalc&) { return NumberItem(CalcStartTime()); });
    });
    for (size_t i = 0; i < FWeather.size(); ++i) {
        TExtCondWeather* w = FWeather[i];
        // A copy: reporting a refused name may make formula objects of its own.
        const TSeriesSymbols sym = SeriesSymbolsOf(this, i, *w);
        if (sym.Uid == Expr.ExceptID()) continue;
        // A refused name leaves that name out; the series' other name and every later
        // symbol still count.
        // A series named as its symbol ("outdoor", OUTDOOR) is its id where it is an
        // argument and its value where it is called.
        RegisterSeriesName(Expr, w, [&] {
            if (!sym.SymbolUp.isEmpty() && sym.SymbolUp == sym.NameUp)
                Expr.AddUserConstantBesideFunction(sym.NameUp, sym.IdText);
            else
                Expr.AddUserConstant(sym.NameUp, sym.IdText);
        });
        RegisterSeriesName(Expr, w, [&] {
            // The same body on numbers is called directly by code on plain numbers (a
            // payment's price at every step); the general one keeps what it reads alive.
            const std::shared_ptr<const TSeriesCall>& call = sym.Call;
            PTableItem fn = Expr.AddUserFunction(sym.SymbolUp, 1, [call](TFormulaCalc& c) {
                TKXArtExpression* e = TKXArtExpression::Of(c);
                return NumberItem(call->At(e, c.ItemN(0)));
            });
            TArtFormula::SetNumericCallBody(
                fn,
                [](void* Call, TArtFormula& Running, const double* Args, int) {
                    return static_cast<const TSeriesCall*>(Call)->At(TKXArtExpression::Of(&Running), Args[0]);
                },
                const_cast<TSeriesCall*>(call.get()));
        });
    }
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("IsHoliday"), 1,
                             [this](TFormulaCalc& c) { return NumberItem(DateIsHolyday(c.ItemN(0)) ? 1 : 0); });
    });
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("HeatBidPowerCurveAmount"), 3, [](TFormulaCalc& c) {
            return NumberItem(HeatBidValue(RoundedId(c.ItemN(2)), c.ItemN(1), c.ItemN(0), true));
        });
    });
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("HeatBidPowerCurvePriceMarginal"), 3, [](TFormulaCalc& c) {
            return NumberItem(HeatBidValue(RoundedId(c.ItemN(2)), c.ItemN(1), c.ItemN(0), false));
        });
    });
    if (const auto& traded = ExtCondServices().TradedUnits)
        for (const auto& [name, id] : traded())
            RegisterSeriesName(Expr, nullptr,
                               [&] { Expr.AddUserConstant(SymbolTableName(name), QString::number(id)); });
}

void TExtCondCalc::SetupFormularsIndex(TKXArtExpression& Expr)
{
    for (size_t i = 0; i < FIndexData.size(); ++i) {
        TIndexData* index = FIndexData[i];
        const TIndexSymbols sym = IndexSymbolsOf(i, *index);
        RegisterSeriesName(Expr, index, [&] { Expr.AddUserConstant(sym.NameUp, sym.IdText); });
    }
}

void TExtCondCalc::LocalSetupFormularsWeather2(TKXArtExpression& Expr)
{
    using S = TExtCondWeather::TSStatistic;
    auto expression = [](TFormulaCalc& c) -> TKXArtExpression& {
        TKXArtExpression* e = TKXArtExpression::Of(c);
        if (!e) throw Exception(QStringLiteral("Error Message"));
        return *e;
    };
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("Intervals"), 3, [this, expression](TFormulaCalc& c) {
            return NumberItem(TExtCondWeather::IntervalsValue(expression(c), c.ItemN(2), c.ItemN(1), c.ItemN(0), this));
        });
    });
    const std::pair<const char*, S> statistics[] = {
        {"TSMean", S::Mean}, {"TSMin", S::Min}, {"TSMax", S::Max}, {"TSSum", S::Sum}};
    for (const auto& [name, kind] : statistics) {
        const S k = kind;
        RegisterSeriesName(Expr, nullptr, [&] {
            Expr.AddUserFunction(QString::fromLatin1(name), 3, [this, k, expression](TFormulaCalc& c) {
                return NumberItem(
                    TExtCondWeather::TSStatisticValue(k, expression(c), c.ItemN(2), c.ItemN(1), c.ItemN(0), this));
            });
        });
    }
    using TKwkg = double (*)(double, double, int8_t);
    const std::pair<const char*, TKwkg> surcharges[] = {
        {"KWKG2017", &CalcKWKG2017}, {"KWKG2020", &CalcKWKG2020}, {"KWKG2023", &CalcKWKG2023}};
    for (const auto& [name, calc] : surcharges) {
        const TKwkg f = calc;
        RegisterSeriesName(Expr, nullptr, [&] {
            Expr.AddUserFunction(QString::fromLatin1(name), 3, [f](TFormulaCalc& c) {
                // Another kind than the four has no rate.
                const int32_t kind = KwkgKind(c.ItemN(0));
                return NumberItem(kind < 0 ? 0.0 : f(c.ItemN(2), c.ItemN(1), int8_t(kind)));
            });
        });
    }
    RegisterSeriesName(Expr, nullptr, [&] {
        Expr.AddUserFunction(QStringLiteral("MarktPr"), 3, [](TFormulaCalc& c) {
            const double a = c.ItemN(2), b = c.ItemN(1), cc = c.ItemN(0);
            return NumberItem(a < 0 ? 0.0 : std::max(b - cc, 0.0));
        });
    });
    const std::pair<const char*, const char*> kinds[] = {
        {"EinSpeisung", "1"}, {"EigenVersorgung", "2"}, {"Contracting", "3"}, {"CostIntensiveIndustry", "4"}};
    for (const auto& [name, value] : kinds)
        RegisterSeriesName(Expr, nullptr, [&] {
            Expr.AddUserConstant(UpperCaseUnits(QString::fromLatin1(name)), QString::fromLatin1(value));
        });
}

// --- checks and evaluations -------------------------------------------------------------------------------

bool TExtCondCalc::FormularsArtOkNew(bool Silent, const QString& ATestStr)
{
    TKXArtExpression expr;
    expr.SetSilent(Silent);
    SetupFormularsWeather2(expr);
    LocalSetupFormularsWeather2(expr);
    QString text = ATestStr;
    text.replace(QLatin1Char('\t'), QLatin1Char('.'));
    text.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    return expr.Test(CalcStartTime(), text);
}

bool TExtCondCalc::FormularOK(const QString& ATestStr, bool Silent)
{
    TKXArtExpression expr;
    expr.SetSilent(Silent);
    SetupFormularsWeather2(expr);
    return expr.Test(ATestStr);
}

double TExtCondCalc::EvaluateFormulaWithExternalTimeSeries(const QString& EvalStr, TDateTime DT,
                                                           TKXArtExpression* AArtExpr)
{
    const TFormatSettings& fs = FormatSettings();
    QString number = EvalStr;
    number.replace(QLatin1Char('.'), fs.DecimalSeparator);
    number.replace(QLatin1Char(','), fs.DecimalSeparator);
    double v = 0;
    if (TryStrToFloat(number, v, fs)) return v;
    if (AArtExpr) return AArtExpr->ComputeStrN(DT, EvalStr);
    TKXArtExpression expr;
    SetupFormularsWeather2(expr);
    const TEcoCalcType kind = expr.ecoCalcType();
    if (!expr.Test(DT, EvalStr)) return 0;
    // The check evaluates as a test; the answer is an ordinary evaluation.
    expr.SetecoCalcType(kind);
    return expr.ComputeStrN(DT, EvalStr);
}

bool TExtCondCalc::AnyTimeSeriesReferredToInThisFormula(const QString& AFormula) const
{
    return std::any_of(FWeather.begin(), FWeather.end(),
                       [&](const TExtCondWeather* w) { return TextRefersTo(AFormula, *w); });
}

void TExtCondCalc::GetUpdateListFromFormula(const QString& AFormula, QList<TExtCondWeather*>& List) const
{
    // The path from the formula to the series being followed: a cycle among the
    // functions is not followed round again.
    std::vector<const TExtCondWeather*> path;
    std::function<void(const QStringList&)> follow = [&](const QStringList& Texts) {
        for (TExtCondWeather* w : FWeather) {
            const bool used = std::any_of(Texts.begin(), Texts.end(), [&](const QString& t) { return TextRefersTo(t, *w); });
            if (!used) continue;
            List.append(w);
            if (std::find(path.begin(), path.end(), w) != path.end()) continue;
            path.push_back(w);
            follow(FormulaReferenceTexts(*w));
            path.pop_back();
        }
    };
    follow(QStringList{AFormula});
}

}  // namespace kx
