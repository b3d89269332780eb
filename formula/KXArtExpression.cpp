/*
 * Adapts the general formula engine to formulas that depend on a point in time. Texts are first
 * brought to capitals and the process's decimal separator, then compiled or computed by the base
 * class. The time of evaluation travels in FEvalTime, which the formula function "_" reads while
 * the formula runs, so it has to be set before computing. A switched-off or constant formula is
 * answered before the engine is reached. Both tests end in one common step that builds the error
 * text and shows the outcome, and a series is filled by computing the formula time by time.
 */
#include "formula/KXArtExpression.h"

#include "formula/KVCTimeValue.h"
#include "foundation/QELUtils.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"

#include <cmath>

namespace kx {

namespace {

// Ceil and Floor give 32-bit integers; NaN flows, values beyond the range
// stop at its ends instead of wrapping around.
double ToInt32Number(double v)
{
    if (std::isnan(v))
        return v;
    if (v >= 2147483647.0)
        return 2147483647.0;
    if (v <= -2147483648.0)
        return -2147483648.0;
    return v;
}

// Ramp from 0 at a to 1 at b; ItemN(0) holds b, the highest index x. The division is reached only
// when x lies between a and b, so a = b never divides by zero. With x = 5, a = 0 and b = 20 the
// result is 0.25.
TCalcItem fZ(TFormulaCalc& c)
{
    const double x = c.ItemN(2), a = c.ItemN(1), b = c.ItemN(0);
    if (x <= a)
        return NumberItem(0);
    if (x >= b)
        return NumberItem(1);
    return NumberItem((x - a) / (b - a));
}

TCalcItem fCeil(TFormulaCalc& c) { return NumberItem(ToInt32Number(std::ceil(c.ItemN(0)))); }
TCalcItem fFloor(TFormulaCalc& c) { return NumberItem(ToInt32Number(std::floor(c.ItemN(0)))); }
TCalcItem fHigh(TFormulaCalc&) { return NumberItem(-2147483646.0); }
TCalcItem fLow(TFormulaCalc&) { return NumberItem(2147483646.0); }

bool IsIdentStart(QChar ch) { return ch.isLetter() || ch == QLatin1Char('_'); }
bool IsIdentPart(QChar ch) { return ch.isLetter() || ch.isDigit() || ch == QLatin1Char('_'); }

// Adds each call with its arguments, then the elements inside it: A+F(B;G(_)) gives A, F(B;G(_)),
// B and G(_). Repeated elements are listed again. The recursion ends because the inner text is
// always shorter.
void SplitInto(const QString& s, QStringList& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (!IsIdentStart(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && IsIdentPart(s[i]))
            ++i;
        if (i < n && s[i] == QLatin1Char('(')) {
            // Starts on the opening bracket, so depth returns to 0 at its partner. Without a
            // partner the call runs to the end of the text.
            qsizetype depth = 0, j = i;
            for (; j < n; ++j) {
                if (s[j] == QLatin1Char('('))
                    ++depth;
                else if (s[j] == QLatin1Char(')') && --depth == 0)
                    break;
            }
            const qsizetype end = j < n ? j + 1 : n;
            out.append(s.mid(start, end - start));
            SplitInto(s.mid(i + 1, (j < n ? j : n) - i - 1), out);
            // The arguments were handled by the recursion; going on behind the call keeps them
            // from being listed twice.
            i = end;
        } else {
            // A lone "_" is the time argument and not an element of its own.
            const QString ident = s.mid(start, i - start);
            if (ident != QLatin1String("_"))
                out.append(ident);
        }
    }
}

}  // namespace

QStringList SplitFormulaElements(const QString& text)
{
    QStringList out;
    SplitInto(text, out);
    return out;
}

TKXArtExpression::TKXArtExpression(QObject* AOwner) : TArtFormula(AOwner)
{
    CaseSensitive = false;
    NoLeadingZero = true;
    AddExternalFunctions();
}

// Test passes its converted text on to ComputeStrN, which converts it again; that does no harm, as
// no TAB is left and the letters are capitals already.
QString TKXArtExpression::ConvertText(const QString& instr)
{
    QString s = instr;
    s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    return UpperCaseUnits(s);
}

void TKXArtExpression::AddExternalFunctions()
{
    // The same functions for every object, "_" too (it reads the running object's time):
    // one table, shared until an object adds or replaces a function.
    static const std::shared_ptr<TUserFunctionTable> own = [] {
        TArtFormula proto;
        proto.AddUserFunction(QStringLiteral("Z"), 3, fZ);
        // This body and the numeric one below must give the same result, so a change to one
        // belongs in both. Neither may capture an object, since the table serves them all; the
        // running one is looked up at each call.
        PTableItem now = proto.AddUserFunction(QStringLiteral("_"), 0, [](TFormulaCalc& c) {
            // One second ahead, as a series' value lookup takes it.
            const TKXArtExpression* x = Of(c);
            return NumberItem(x ? IncMilliSecond(x->FEvalTime, 1000) : 0.0);
        });
        // The same on numbers, for code on plain numbers (a series' price at every step).
        SetNumericCallBody(
            now,
            [](void*, TArtFormula& Running, const double*, int) {
                const TKXArtExpression* x = Of(&Running);
                return x ? IncMilliSecond(x->FEvalTime, 1000) : 0.0;
            },
            nullptr);
        proto.AddUserFunction(QStringLiteral("Ceil"), 1, fCeil);
        proto.AddUserFunction(QStringLiteral("Floor"), 1, fFloor);
        proto.AddUserFunction(QStringLiteral("High"), 1, fHigh);
        proto.AddUserFunction(QStringLiteral("Low"), 1, fLow);
        return proto.TakeUserFunctions();
    }();
    ShareUserFunctions(own);
}

// The number and list of variables are not passed on. The converted text is remembered because
// GetListOfCalculatedElements splits it later.
QString TKXArtExpression::Compile(const QString& instr, int, const QStringList*)
{
    FCurrentText = ConvertText(instr);
    return TArtFormula::Compile(FCurrentText, 0, nullptr);
}

// Leaves FEvalTime as it was, which Test relies on when it sets the time first. A switched-off
// formula gives 0 even when a constant is set.
double TKXArtExpression::ComputeStrN(const QString& instr, int, const QStringList*, PCalcArray)
{
    if (FNoEvaluation)
        return 0;
    if (FIsValConst)
        return FValConst;
    FCurrentText = ConvertText(instr);
    return TArtFormula::ComputeStrN(FCurrentText);
}

double TKXArtExpression::ComputeStrN(TDateTime Dt, const QString& instr, int, const QStringList*, PCalcArray)
{
    if (FNoEvaluation)
        return 0;
    if (FIsValConst)
        return FValConst;
    FEvalTime = Dt;
    FCurrentText = ConvertText(instr);
    return TArtFormula::ComputeStrN(FCurrentText);
}

double TKXArtExpression::ComputeN(int, PCalcArray)
{
    if (FNoEvaluation)
        return 0;
    if (FIsValConst)
        return FValConst;
    // Without a time the formula must not see that of an earlier call, so "_" counts from time 0.
    FEvalTime = 0;
    return TArtFormula::ComputeN();
}

// Takes no text, so the formula has to be given beforehand through Compile or ComputeStrN.
double TKXArtExpression::ComputeN(TDateTime dt, int, PCalcArray)
{
    if (FNoEvaluation)
        return 0;
    if (FIsValConst)
        return FValConst;
    FEvalTime = dt;
    return TArtFormula::ComputeN();
}

// The start belongs to the series and the end does not: 00:00 to 01:00 in steps of 15 minutes
// gives four values, the last at 00:45. An empty or reversed period gives an empty series.
std::unique_ptr<TTimeValue> TKXArtExpression::ComputeToTimeValue(TDateTime fromDT, TDateTime toDT, int32_t step)
{
    // A step that does not advance would never reach the end.
    if (step <= 0)
        throw Exception(QStringLiteral("Invalid time step of %1 minutes").arg(step));
    auto tv = std::make_unique<TTimeValue>();
    if (!(fromDT < toDT))
        return tv;
    // Each time is counted from the start in whole milliseconds, so the grid
    // does not drift over a long period.
    const int64_t startMs = DateTimeToMilliseconds(fromDT);
    // Widened before multiplying, since a step of 35792 minutes already exceeds 32 bits in
    // milliseconds.
    const int64_t stepMs = int64_t(step) * 60000;
    const double span = (toDT - fromDT) * MSecsPerDay / double(stepMs);
    // Estimated as a double and capped, so the cast to 32 bits cannot overflow; a longer series
    // simply grows without a reservation.
    if (span < 1e8)
        tv->Reserve(static_cast<int32_t>(span) + 2);
    TDateTime t = fromDT;
    for (int64_t k = 1; t < toDT; ++k) {
        // ComputeN returns early for a constant or switched-off formula without setting the time,
        // so it is set here in any case.
        FEvalTime = t;
        tv->InsertTimeValue(t, ComputeN(t));
        t = MillisecondsToDateTime(startMs + k * stepMs);
    }
    return tv;
}

// Once a number is set, all the compute methods return it whatever text they are given. A text
// that is no number switches this off again.
void TKXArtExpression::SetConst(const QString& instr)
{
    double v = 0;
    FIsValConst = TryStrToFloat(ConvertText(instr), v, FormatSettings());
    if (FIsValConst)
        FValConst = v;
}

void TKXArtExpression::ShowTestMessage(const QString& Msg) const
{
    // Formula checks may also run inside calculations, which show nothing.
    if (IsMainThread())
        axsShowMessage(Msg);
}

// An error makes the result false whatever was passed in. The engine's own error code comes first,
// as it knows the position; otherwise the exception's message is used.
bool TKXArtExpression::FinishTest(bool result, const QString& text, const std::exception* error)
{
    if (error) {
        result = false;
        if (Error() != ER_Ok) {
            FErrorTxt = kErrorText + QStringLiteral("\r\n") + kErrorPositionText + QStringLiteral(": ") +
                        QString::number(ErrPos()) + QStringLiteral(" in\r\n") + FormulaErrorText(Error()) +
                        QStringLiteral(" in\r\n") + text;
        } else if (const auto* e = dynamic_cast<const Exception*>(error)) {
            FErrorTxt = e->Message();
        } else {
            FErrorTxt = QString::fromUtf8(error->what());
        }
    }
    if (!FSilent)
        ShowTestMessage(result ? kFormulaOKText : FErrorTxt);
    // Silence holds for one test only, so a caller has to ask for it before each.
    FSilent = false;
    return result;
}

bool TKXArtExpression::Test(const QString& instr, int num, const QStringList* vars)
{
    bool result = true;
    FEvalTime = 1.0;
    FecoCalcType = ectTest;
    FErrorTxt.clear();
    const QString text = ConvertText(instr);
    try {
        TArtFormula::Test(text, num, vars);
        const double v = ComputeStrN(text);
        // Zero passes, as only values below it are refused.
        if (FPositiveValuesOnly && v < 0) {
            FErrorTxt = kOnlyPositiveText;
            result = false;
        }
    } catch (const Exception& e) {
        return FinishTest(result, text, &e);
    } catch (const std::exception& e) {
        // Errors of other kinds are reported too, but then go on to the caller instead of becoming
        // a false result.
        FinishTest(result, text, &e);
        throw;
    }
    return FinishTest(result, text, nullptr);
}

bool TKXArtExpression::Test(TDateTime Dt, const QString& instr, int, const QStringList*)
{
    FEvalTime = Dt;
    FecoCalcType = ectTest;
    const QString text = ConvertText(instr);
    try {
        FCurrentText = text;
        // Calls the base class directly, so the formula is really computed even when a constant is
        // set or evaluation is switched off. The value is not looked at.
        TArtFormula::ComputeStrN(text);
    } catch (const Exception& e) {
        return FinishTest(true, text, &e);
    } catch (const std::exception& e) {
        FinishTest(true, text, &e);
        throw;
    }
    return FinishTest(true, text, nullptr);
}

QString TKXArtExpression::RefusalText(const QString& Written) const
{
    if (Error() == ER_Ok) return FErrorTxt;
    const QString name = ErrorIdentifier();
    if (name.isEmpty()) return ErrorText();
    // The capitals keep every unit in its place.
    const qsizetype at = UpperCaseUnits(Written).indexOf(name);
    // Shows the name as the user wrote it: for 2*Gaz and the identifier GAZ, at is 2 and the text
    // shown is Gaz.
    return FormulaErrorText(Error()) + QStringLiteral(" '") + (at >= 0 ? Written.mid(at, name.size()) : name) +
           QLatin1Char('\'');
}

std::vector<std::pair<QString, QString>> TKXArtExpression::GetListOfCalculatedElements(TDateTime dt)
{
    // A copy is needed, because each ComputeStrN below overwrites FCurrentText with the element.
    const QString original = FCurrentText;
    std::vector<std::pair<QString, QString>> list;
    try {
        for (const QString& element : SplitFormulaElements(original)) {
            // An error here ends the whole list, while one in the ComputeN that follows becomes
            // the element's entry.
            ComputeStrN(dt, element);
            try {
                list.emplace_back(element, FloatToStr(ComputeN(dt), FormatSettings()));
            } catch (const Exception& e) {
                list.emplace_back(element, QStringLiteral("ERROR: ") + e.Message());
            }
        }
    } catch (...) {
        try {
            ComputeStrN(dt, original);
        } catch (...) {
            // The element's error is the one to report.
        }
        throw;
    }
    // Puts the original formula back in place of the last element, so later calls compute the
    // whole again.
    ComputeStrN(dt, original);
    return list;
}

}  // namespace kx
