/*
 * Interpolates, prices, compares and rounds values for the rest of the program, and asks the
 * operating system about routes and processes. The functions keep no state of their own; the
 * simulated clock is read from flags and a time held elsewhere. The three capacity rate functions
 * share one tier calculation, and variant comparison first sorts both sides into coarse kinds.
 * Rounding to a multiple exists in a floating form and a time form: the time form counts in whole
 * milliseconds and falls back to the floating one when the step is too small or too large for
 * that.
 */
#include "formula/KVCUtils.h"

#include "platform/rtl/RtlMath.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <algorithm>
#include <limits>
#include <set>

namespace kx {

// ---- interpolation and finance ------------------------------------------------------------

double InterpolateLinear(double X, std::span<const double> xValues, std::span<const double> yValues)
{
    if (xValues.size() != yValues.size())
        throw Exception(QStringLiteral("xValues and yValues arrays must have the same length."));
    // The first interval that brackets X wins, so xValues must ascend; an X on a shared point is
    // computed from the interval to its left. With x 0, 10 and y 20, 40, an X of 2.5 gives 20 + 20
    // * 2.5 / 10 = 25.
    for (size_t j = 0; j + 1 < xValues.size(); ++j) {
        if (xValues[j] <= X && X <= xValues[j + 1])
            return yValues[j] + (yValues[j + 1] - yValues[j]) * (X - xValues[j]) / (xValues[j + 1] - xValues[j]);
    }
    // There is no extrapolation: an X outside the points, a NaN, or fewer than two points all end
    // here.
    throw Exception(QStringLiteral("Temperature value out of range."));
}

double FloatPower(double Base, double Exponent)
{
    if (Exponent == 0.0)
        return 1.0;
    // Tested after the zero exponent, so 0 to the power 0 is 1, while a zero base gives 0 for
    // every other exponent, negative ones included.
    if (Base == 0.0)
        return 0.0;
    // The bound keeps the cast to int in range. Whole exponents must take this path for a negative
    // base too, because the logarithm below would turn it into NaN.
    if (std::fabs(Exponent) <= 2147483647.0 && std::trunc(Exponent) == Exponent) {
        return IntPower(Base, static_cast<int>(Exponent));  // repeated squaring, as the platform does
    }
    return std::exp(Exponent * std::log(Base));
}

// The yearly payment per unit of capital. At 5 percent over 10 years it is 0.05 / (1 - 1.05^-10),
// about 0.1295.
double AnnuityFactor(double RatePercent, int32_t Years)
{
    if (Years == 0)
        return 0.0;
    // Without interest the general formula would be 0 / 0; its limit is an even split over the
    // years.
    if (RatePercent == 0.0)
        return 1.0 / Years;
    const double r = RatePercent / 100.0;
    return r / (1.0 - FloatPower(1.0 + r, -static_cast<double>(Years)));
}

// Rises linearly from 0 at A to 1 at B. The two clamps also cover A equal to B, so the division is
// not reached with a zero width.
double RampValue(double X, double A, double B)
{
    if (X <= A)
        return 0.0;
    if (X >= B)
        return 1.0;
    return (X - A) / (B - A);
}

namespace {

// One rate for each capacity band, in the order up to 0.05, 0.1, 0.25, 2.0 and beyond.
struct TKWKGRates {
    double r[5];
};

// Tier rates by kind 0, 2, 3 (kind 1 has its own rule).
double KWKGRate(int version, double P, double Price, int8_t Kind)
{
    if (P == 0.0 || Price <= 0.0)
        return 0.0;
    if (Kind < 0 || Kind > 3)
        return 0.0;
    // Up to 0.05 the rate is flat and the tables are not consulted, so kinds 2 and 3 get 80 here
    // as well, not their own first column.
    if (P <= 0.05)
        return version == 2023 && Kind == 0 ? 160.0 : 80.0;
    if (Kind == 1) {
        if (P >= 0.1)
            return 0.0;
        return (0.05 * 40.0 + (P - 0.05) * 30.0) / P;
    }
    static constexpr TKWKGRates Rates2017[4] = {
        {{80, 60, 50, 44, 31}}, {{0, 0, 0, 0, 0}}, {{40, 30, 20, 15, 10}}, {{54.1, 40, 40, 24, 10}}};
    static constexpr TKWKGRates Rates2020[4] = {
        {{80, 60, 50, 44, 34}}, {{0, 0, 0, 0, 0}}, {{40, 30, 20, 15, 10}}, {{54.1, 40, 40, 24, 18}}};
    // Any version but 2017 reads the 2020 table, so 2023 differs from 2020 only in the flat rate
    // for kind 0 above.
    const double* r = (version == 2017 ? Rates2017 : Rates2020)[Kind].r;
    // Each band's share of P is weighted with its rate, and the sum is divided by P to give an
    // average rate. For P = 0.2 and kind 0: (0.05 * 80 + 0.05 * 60 + 0.1 * 50) / 0.2 = 60.
    return (std::min(P, 0.05) * r[0] + std::max(std::min(P, 0.1) - 0.05, 0.0) * r[1] +
            std::max(std::min(P, 0.25) - 0.1, 0.0) * r[2] + std::max(std::min(P, 2.0) - 0.25, 0.0) * r[3] +
            std::max(P - 2.0, 0.0) * r[4]) /
           P;
}

// Empty is an invalid QVariant and Null one holding nullptr; the comparison treats them
// differently. Dates count as Number.
enum class TVariantKind { Empty, Null, Number, Text, Other };

TVariantKind kindOf(const QVariant& v)
{
    if (!v.isValid())
        return TVariantKind::Empty;
    switch (v.metaType().id()) {
    case QMetaType::Nullptr:
        return TVariantKind::Null;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return TVariantKind::Number;
    case QMetaType::QString:
    case QMetaType::QChar:
        return TVariantKind::Text;
    default:
        return TVariantKind::Other;
    }
}

double numberOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? -1.0 : 0.0;  // the platform's variant true
    case QMetaType::QDateTime:
        return QDateTimeToDateTime(v.toDateTime());
    case QMetaType::QDate:
        return QDateToDateTime(v.toDate());
    default:
        return v.toDouble();
    }
}

// Reads a text as a number in the process's format (decimal separator of the
// settings, blanks around allowed).
double textToNumber(const QString& text)
{
    // A point is refused when the separator is another character, so with a comma "1,5" reads as
    // 1.5 but "1.5" throws instead of being misread.
    QString t = text.trimmed();
    const QChar dec = FormatSettings().DecimalSeparator;
    bool ok = !t.isEmpty() && (dec == QLatin1Char('.') || !t.contains(QLatin1Char('.')));
    if (ok && dec != QLatin1Char('.'))
        t.replace(dec, QLatin1Char('.'));
    for (const QChar c : std::as_const(t))
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            ok = false;
    const double value = ok ? t.toDouble(&ok) : 0.0;
    if (!ok)
        throw EConvertError(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Double)"));
    return value;
}

}  // namespace

double CalcKWKG2017(double CapacityMW, double Price, int8_t Kind)
{
    return KWKGRate(2017, CapacityMW, Price, Kind);
}

double CalcKWKG2020(double CapacityMW, double Price, int8_t Kind)
{
    return KWKGRate(2020, CapacityMW, Price, Kind);
}

double CalcKWKG2023(double CapacityMW, double Price, int8_t Kind)
{
    return KWKGRate(2023, CapacityMW, Price, Kind);
}

// Null equals only Null, not even Empty. Empty equals Empty, an empty text and a zero number. A
// number compared with a text parses the text, so EConvertError can leave this function when the
// text is no number.
bool VariantsEqual(const QVariant& A, const QVariant& B)
{
    const TVariantKind ka = kindOf(A);
    const TVariantKind kb = kindOf(B);
    if (ka == TVariantKind::Null || kb == TVariantKind::Null)
        return ka == kb;
    if (ka == TVariantKind::Empty && kb == TVariantKind::Empty)
        return true;
    if (ka == TVariantKind::Empty)
        return kb == TVariantKind::Text ? B.toString().isEmpty() : kb == TVariantKind::Number && numberOf(B) == 0.0;
    // Swapping the arguments recurses just once, since A is known not to be Empty here and the
    // swapped call returns in the branch above.
    if (kb == TVariantKind::Empty)
        return VariantsEqual(B, A);
    if (ka == TVariantKind::Text && kb == TVariantKind::Text)
        return A.toString() == B.toString();
    if (ka == TVariantKind::Number && kb == TVariantKind::Number)
        return numberOf(A) == numberOf(B);
    if (ka == TVariantKind::Number && kb == TVariantKind::Text)
        return numberOf(A) == textToNumber(B.toString());
    if (ka == TVariantKind::Text && kb == TVariantKind::Number)
        return textToNumber(A.toString()) == numberOf(B);
    return A == B;
}

// ---- dates and times -----------------------------------------------------------------------

bool IsDateTimeAtOrAfter(TDateTime A, TDateTime B)
{
    return CompareDateTime(A, B) >= 0;
}

bool IsSameDateTime(TDateTime A, TDateTime B)
{
    return CompareDateTime(A, B) == 0;
}

bool IsDateTimeBefore(TDateTime A, TDateTime B)
{
    return CompareDateTime(A, B) < 0;
}

// A minus B in calendar months; days are ignored, so 1 February against 31 January of the same
// year gives 1.
int32_t MonthDifference(TDateTime A, TDateTime B)
{
    uint16_t ya, ma, da, yb, mb, db;
    DecodeDate(A, ya, ma, da);
    DecodeDate(B, yb, mb, db);
    return (ma - mb) + 12 * (ya - yb);
}

int32_t YearDifference(TDateTime A, TDateTime B)
{
    const int32_t months = MonthDifference(A, B);
    // Rounds down, not toward zero: 11 months give 0, -1 gives -1, -12 gives -1 and -13 gives -2.
    return months >= 0 ? months / 12 : -((-months + 11) / 12);
}

// 1 January 2024 gives "2024"; any other day of that year gives "2024/2025".
QString YearOrFiscalYearText(TDateTime D)
{
    const QString yyyy = QStringLiteral("yyyy");
    if (MonthOf(D) == 1 && DayOf(D) == 1)
        return FormatDateTime(yyyy, D);
    return FormatDateTime(yyyy, D) + QLatin1Char('/') + FormatDateTime(yyyy, IncMonth(D, 12));
}

TDateTime StartOfNextMonth(TDateTime D)
{
    return IncMonth(StartOfTheMonth(D), 1);
}

namespace {

// The quotient V / Step, taken as the nearest whole number when it lies within
// a few units of rounding of it (the division of a grid value by its step).
double snappedQuotient(double V, double Step)
{
    // 0.3 / 0.1 comes out just under 3, and a plain floor would make it 2; the snap restores 3.
    const double q = V / Step;
    const double r = std::nearbyint(q);
    if (std::fabs(q - r) <= 8.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(q)))
        return r;
    return q;
}

constexpr int64_t MsAtDayZero = static_cast<int64_t>(DateDelta) * MSecsPerDay;

// Step in whole milliseconds, 0 when it is below half a millisecond or no
// finite number.
int64_t stepInMs(double Step)
{
    // Steps over 1e15 ms also yield 0, which keeps the cast in range and sends the caller to the
    // floating form.
    const double ms = std::nearbyint(Step * MSecsPerDay);
    if (!std::isfinite(ms) || std::fabs(ms) > 1e15)
        return 0;
    return static_cast<int64_t>(ms);
}

int64_t floorDivision(int64_t a, int64_t b)
{
    // C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
    // becomes -4, not -3. Times before day zero depend on this.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

enum class TRounding { Floor, Ceil, HalfEven };

TDateTime timeToMultiple(TDateTime D, double Step, TRounding how)
{
    if (Step == 0.0 || !std::isfinite(D))
        return D;
    int64_t step = stepInMs(Step);
    if (step == 0) {
        switch (how) {
        case TRounding::Floor:
            return FloorToMultiple(D, Step);
        case TRounding::Ceil:
            return CeilToMultiple(D, Step);
        case TRounding::HalfEven:
            return RoundToMultiple(D, Step);
        }
    }
    // Milliseconds from 1899-12-30 00:00, so the grid is anchored where the
    // value form anchors it.
    int64_t ms = DateTimeToMilliseconds(D) - MsAtDayZero;
    int64_t k = 0;
    if (how == TRounding::HalfEven) {
        // Negating the step leaves the set of multiples unchanged, and the comparison of the
        // doubled rest needs a positive step.
        if (step < 0)
            step = -step;
        k = floorDivision(ms, step);
        const int64_t twiceRest = 2 * (ms - k * step);
        // A tie goes to the even multiple: with a step of one hour, 00:30 becomes 00:00 and 01:30
        // becomes 02:00.
        if (twiceRest > step || (twiceRest == step && (k & 1) != 0))
            ++k;
    } else {
        // With a negative step the floored quotient gives a multiple at or above the value, as
        // FloorToMultiple does.
        k = floorDivision(ms, step);  // floor of the quotient, also for a negative step
        if (how == TRounding::Ceil && k * step != ms)
            ++k;
    }
    return MillisecondsToDateTime(k * step + MsAtDayZero);
}

}  // namespace

double FloorToMultiple(double V, double Step)
{
    if (Step == 0.0)
        return V;
    return std::floor(snappedQuotient(V, Step)) * Step;
}

double CeilToMultiple(double V, double Step)
{
    if (Step == 0.0)
        return V;
    return std::ceil(snappedQuotient(V, Step)) * Step;
}

double RoundToMultiple(double V, double Step)
{
    if (Step == 0.0)
        return V;
    // nearbyint follows the current rounding mode; in the default one ties go to even, matching
    // HalfEven in the time form.
    return std::nearbyint(snappedQuotient(V, Step)) * Step;
}

TDateTime FloorTimeToMultiple(TDateTime D, double Step)
{
    return timeToMultiple(D, Step, TRounding::Floor);
}

TDateTime CeilTimeToMultiple(TDateTime D, double Step)
{
    return timeToMultiple(D, Step, TRounding::Ceil);
}

TDateTime RoundTimeToMultiple(TDateTime D, double Step)
{
    return timeToMultiple(D, Step, TRounding::HalfEven);
}

TDateTime RoundToHour(TDateTime D)
{
    return RoundTimeToMultiple(D, OneHour);
}

TDateTime CeilToHour(TDateTime D)
{
    return CeilTimeToMultiple(D, OneHour);
}

namespace {

bool sameMillisecond(TDateTime a, TDateTime b)
{
    // Infinities match only themselves and NaN matches nothing, so NaN entries stay in the array.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    return SameDateTime(a, b);
}

}  // namespace

void RemoveAdjacentDuplicateTimes(TDateTimeAr& A)
{
    if (A.size() < 2)
        return;
    size_t out = 1;
    TDateTime previous = A[0];
    for (size_t i = 1; i < A.size(); ++i) {
        const TDateTime current = A[i];
        // The write position never passes the read position, so compacting in place overwrites
        // only entries already read.
        if (!sameMillisecond(current, previous))
            A[out++] = current;
        previous = current;  // compared with its neighbour in the original array
    }
    A.resize(out);
}

// Keeps the first of any close times in their original order, without needing sorted input. NaN
// entries are all kept.
void RemoveDuplicateTimes(TDateTimeAr& A)
{
    // The kept times in order of value; a new time only needs the kept times
    // within its widest tolerance.
    std::multiset<double> kept;
    size_t out = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        const double v = A[i];
        bool duplicate = false;
        if (!std::isnan(v)) {
            // The real tolerance uses the smaller magnitude of the pair, so this window from v
            // alone cannot be too narrow; the exact test follows inside. Near day 45000 it is
            // 4.5e-8 days, about 4 ms.
            const double widest = std::max(std::fabs(v) * 1e-12, 1e-12);
            for (auto it = kept.lower_bound(v - widest); it != kept.end() && *it <= v + widest; ++it) {
                const double tolerance = std::max(std::min(std::fabs(*it), std::fabs(v)) * 1e-12, 1e-12);
                if (std::fabs(*it - v) <= tolerance) {
                    duplicate = true;
                    break;
                }
            }
            if (!duplicate)
                kept.insert(v);
        }
        if (!duplicate)
            A[out++] = v;
    }
    A.resize(out);
}

bool IsSimulatedTime()
{
    return SimulatedTimeTestMode.load() || SimulatedTimeFileStamp.load();
}

TDateTime CurrentOrSimulatedTime()
{
    return IsSimulatedTime() ? SimulatedNow.load() : Now();
}

// ---- operating system -----------------------------------------------------------------------

namespace {

// A default route that is up and not on the loopback, in the kernel's IPv4 or
// IPv6 routing table.
bool hasDefaultRoute()
{
    constexpr unsigned RouteUp = 0x0001;
    constexpr unsigned RouteReject = 0x0200;
    QFile v4(QStringLiteral("/proc/net/route"));
    if (v4.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = v4.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            if (f.size() < 4 || f[0] == "lo")
                continue;
            const unsigned flags = f[3].toUInt(nullptr, 16);
            if (f[1] == "00000000" && (flags & RouteUp) && !(flags & RouteReject))
                return true;
        }
    }
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    if (v6.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = v6.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 10 || f[9] == "lo")
                continue;
            const unsigned flags = f[8].toUInt(nullptr, 16);
            // A default route has an all-zero destination of 32 hex digits and prefix length 00;
            // reject entries have that form too, hence the flag test.
            if (f[0] == QByteArray(32, '0') && f[1] == "00" && (flags & RouteUp) && !(flags & RouteReject))
                return true;
        }
    }
    return false;
}

}  // namespace

// Judges by the routing tables alone and sends nothing, so true means a way out is configured, not
// that a host answers.
bool InternetConnected()
{
    return hasDefaultRoute();
}

void StartProcess(const QString& CommandLine)
{
    QStringList args = QProcess::splitCommand(CommandLine);
    // A blank command line yields no words, and takeFirst needs a non-empty list.
    if (args.isEmpty())
        return;
    const QString program = args.takeFirst();
    QProcess::startDetached(program, args);  // no shell: the words reach the program as they are
}

}  // namespace kx
