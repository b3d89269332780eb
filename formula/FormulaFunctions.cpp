/*
 * Supplies the bodies of the built-in functions and the table that binds them to names, parameter
 * counts and defaults. A body reads its arguments from the value stack, the last one at item 0,
 * and returns one item without popping; functions of any number of arguments find their count at
 * item 0 and the values below it. Variables and the argument walk are reached through the stack's
 * parent. The table is built on first use and stays changeable, so HasBuiltinBody compares an
 * entry with the body recorded then. Threads share the random counter and the message box handler.
 */
#include "formula/FormulaFunctions.h"

#include "formula/ArtFormula.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELUtils.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMutex>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace kx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts, positions, digits, codes and date parts are cut toward zero first.
inline int64_t IntArg(TFormulaCalc& c, int i) { return FormulaTruncInt64(c.ItemN(i)); }

// A count or position clamped into what a text can hold.
inline qsizetype Clamp(int64_t v)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<qsizetype>(v < -kMax ? -kMax : (v > kMax ? kMax : v));
}

// ---- variables and program structure ------------------------------------------------

TCalcItem fSet(TFormulaCalc& c)
{
    // The name lies below the value. Returning the value lets an assignment serve as an operand or
    // argument.
    c.Parent()->SetVar(c.ItemS(1), *c.Item(0));
    return *c.Item(0);
}
TCalcItem fVal(TFormulaCalc& c) { return *c.Parent()->GetVar(c.ItemS(0)); }
TCalcItem fDefine(TFormulaCalc& c)
{
    c.Parent()->AddVar(c.ItemS(1), *c.Item(0));
    return *c.Item(0);
}
TCalcItem fBlock(TFormulaCalc& c)
{
    // The arguments are already evaluated on the stack, so this body only hands back the last one,
    // which lies just under the count.
    const int64_t n = IntArg(c, 0);
    if (n <= 0)
        return NumberItem(0);
    return *c.Item(1);
}
TCalcItem fDefines(TFormulaCalc& c)
{
    // The count is limited to the items really below it, so the loop cannot index under the
    // stack's bottom. Names are taken from the last to the first, and each variable is added with
    // the value 0.
    const int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(IntArg(c, 0), c.Num() - 1)));
    for (int i = 1; i <= n; ++i)
        c.Parent()->AddVar(c.ItemS(i), NumberItem(0));
    return NumberItem(n);
}
TCalcItem fInc(TFormulaCalc& c) { return *c.Parent()->IncVar(c.ItemS(0)); }
TCalcItem fDec(TFormulaCalc& c) { return *c.Parent()->DecVar(c.ItemS(0)); }
TCalcItem fExists(TFormulaCalc& c) { return NumberItem(c.Parent()->FindVar(c.ItemS(0)) >= 0 ? 1 : 0); }

// ---- mathematics -----------------------------------------------------------------------

template <double (*F)(double)>
TCalcItem fMath(TFormulaCalc& c)
{
    return NumberItem(F(c.ItemN(0)));
}

double mLog(double x) { return std::log(x); }
double mLg(double x) { return std::log(x) * 0.4342944819032518; }
double mInt(double x) { return static_cast<double>(FormulaTruncInt64(x)); }
double mFrac(double x)
{
    // From 2^52 on every double is whole; NaN and the infinities give 0 as well.
    if (!(std::fabs(x) < 4503599627370496.0))
        return 0;
    if (std::fabs(x) < 1)
        return x;
    return x - std::trunc(x);
}
// The product (1 + x) * (1 - x) keeps digits that 1 - x * x would lose near 1 and -1. Outside that
// range it is negative and the root makes the result NaN.
double mAsin(double x) { return std::atan2(x, std::sqrt((1 + x) * (1 - x))); }
double mAcos(double x) { return std::atan2(std::sqrt((1 + x) * (1 - x)), x); }
double mAsinh(double x) { return std::log(x + std::sqrt(x * x + 1)); }
// Equals log(x + sqrt(x * x - 1)) from 1 upward, but without squaring x, which would overflow for
// large values; below 1 the result is NaN.
double mAcosh(double x) { return std::log(x + std::sqrt((x - 1) / (x + 1)) * (x + 1)); }
double mAtanh(double x)
{
    // The ends are answered directly, so the quotient is not formed with a zero divisor at 1;
    // beyond them its logarithm is NaN.
    if (x == 1)
        return kInf;
    if (x == -1)
        return -kInf;
    return std::log((1 + x) / (1 - x)) / 2;
}
double mSign(double x)
{
    if (x == 0)
        return 0;
    if (std::isnan(x))
        return std::signbit(x) ? -1 : 1;
    return x < 0 ? -1 : 1;
}
double mSin(double x) { return std::sin(x); }
double mCos(double x) { return std::cos(x); }
double mTan(double x) { return std::tan(x); }
double mExp(double x) { return std::exp(x); }
double mSqrt(double x) { return std::sqrt(x); }
double mAbs(double x) { return std::fabs(x); }
double mAtan(double x) { return std::atan(x); }
double mCosh(double x) { return std::cosh(x); }
double mSinh(double x) { return std::sinh(x); }
double mTanh(double x) { return std::tanh(x); }

// One process-wide sequence shared by every thread: a Weyl counter advanced
// atomically and scrambled by SplitMix64, so concurrent calls never race on
// generator state and never return the same draw twice.
std::atomic<uint64_t> gRandomState{0x853C49E6748FEA9BULL};

uint64_t Mix64(uint64_t z) noexcept
{
    // Each step, a xor with the shifted value or a multiplication by an odd number, can be undone
    // modulo 2^64, so different counter values stay different.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TCalcItem fRnd(TFormulaCalc&) { return NumberItem(FormulaRandom()); }
TCalcItem fRandomize(TFormulaCalc&)
{
    FormulaRandomize();
    return NumberItem(0);
}

// ---- rounding and number texts ----------------------------------------------------------

TCalcItem fTrunc(TFormulaCalc& c)
{
    const double x = c.ItemN(1);
    const int64_t n = IntArg(c, 0);
    // The factor is built in single precision, as the stored results expect.
    uint64_t e = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    float result = 1.0f, base = 10.0f;
    // Raises 10 to the power e by squaring: for 5, binary 101, base runs through 10, 100 and 10000
    // and result takes the first and last, giving 100000. The unsigned e also holds the magnitude
    // of the smallest 64-bit integer.
    while (e != 0) {
        if (e & 1u)
            result = result * base;
        e >>= 1;
        if (e != 0)
            base = base * base;
    }
    if (n < 0)
        result = 1.0f / result;
    const double f = static_cast<double>(result);
    // TRUNC of 2.789 to 2 digits computes 278.9, cuts it to 278 and divides by 100, giving 2.78;
    // negative values are cut toward zero as well.
    return NumberItem(static_cast<double>(FormulaTruncInt64(x * f)) / f);
}

TCalcItem fRound(TFormulaCalc& c)
{
    const double x = c.ItemN(1);
    const double nd = std::trunc(c.ItemN(0));
    // The negated test catches NaN too, and must come before the cast, which is undefined outside
    // this range.
    if (!(nd >= -9223372036854775808.0 && nd < 9223372036854775808.0))
        throw EIntOverflow();
    const int64_t n = static_cast<int64_t>(nd);
    if (n < -37 || n > 37)
        throw ERangeError();
    double f = 1, b = 10;
    for (int e = static_cast<int>(n < 0 ? -n : n); e != 0; e >>= 1) {
        if (e & 1)
            f *= b;
        b *= b;
    }
    // The factor is the unit to round to, so more digits mean a smaller one: 2 digits give 0.01
    // and -2 digits give 100. TRUNC uses the reciprocal.
    if (n > 0)
        f = 1 / f;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. With -2 digits, 1250 becomes 12.5,
    // then 13, then 1300.
    const double r = x >= 0 ? std::trunc(x / f + 0.5) * f : std::trunc(x / f - 0.5) * f;
    return NumberItem(r);
}

TCalcItem fHex(TFormulaCalc& c)
{
    const QString s = c.ItemS(0);
    uint64_t v = 0;
    int digits = 0;
    bool ok = !s.isEmpty();
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        unsigned d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else {
            ok = false;
            break;
        }
        // Leading zeros are not counted, so a text may be longer than 16 characters as long as at
        // most 16 significant digits fill the 64 bits.
        if (digits > 0 || d != 0)
            ++digits;
        if (digits > 16) {
            ok = false;
            break;
        }
        v = (v << 4) | d;
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    // The bits are read as a signed number: sixteen F digits give -1, while FF gives 255.
    return NumberItem(static_cast<double>(static_cast<int64_t>(v)));
}

TCalcItem fIsNumber(TFormulaCalc& c)
{
    double v = 0;
    try {
        return NumberItem(TryCalcItemToNumber(*c.Item(0), c.Parent(), v) ? 1 : 0);
    } catch (const std::exception&) {
        return NumberItem(0);
    }
}

// ---- statistics over argument lists ----------------------------------------------------------

struct TRunningSums {
    double n = 0, sx = 0, sxx = 0, mx = 0, mn = 0;
};

// One pass over the values in delivery order (last argument first).
TRunningSums Sums(TFormulaCalc& c)
{
    TArtFormula* a = c.Parent();
    // Starts the walk kept in the formula object and so must precede GetNextVar. The count is
    // limited to the stack's size.
    a->StartGetVars(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(IntArg(c, 0), c.Num()))));
    TCalcItem x;
    TRunningSums s;
    bool more;
    // The body runs before the test because GetNextVar delivers a value and tells at the same time
    // whether another follows; at least one value is taken, so n ends at 1 or more.
    do {
        more = a->GetNextVar(x, true);
        const double v = CalcItemToNumber(x, a);
        if (s.n == 0) {
            // The first value sets both extremes; starting from the initial zeros would give a
            // maximum of 0 for a list of negative numbers.
            s.mx = s.mn = v;
        } else if (std::isnan(v) || std::isnan(s.mx)) {
            // Comparisons with NaN are false, so without this a NaN would be passed over; once
            // seen it stays the maximum and minimum.
            s.mx = s.mn = kNaN;
        } else {
            if (v > s.mx)
                s.mx = v;
            if (v < s.mn)
                s.mn = v;
        }
        s.n += 1;
        s.sx += v;
        s.sxx += v * v;
    } while (more);
    return s;
}

TCalcItem fMax(TFormulaCalc& c) { return NumberItem(Sums(c).mx); }
TCalcItem fMin(TFormulaCalc& c) { return NumberItem(Sums(c).mn); }
TCalcItem fAvg(TFormulaCalc& c)
{
    const TRunningSums s = Sums(c);
    return NumberItem(s.sx / s.n);
}
TCalcItem fSum(TFormulaCalc& c) { return NumberItem(Sums(c).sx); }
TCalcItem fSumOfSquares(TFormulaCalc& c) { return NumberItem(Sums(c).sxx); }
TCalcItem fVariance(TFormulaCalc& c)
{
    const TRunningSums s = Sums(c);
    // Sample variance from the running sums: 2, 4 and 6 give n 3, sx 12 and sxx 56, so (168 - 144)
    // / 6 = 4. A single finite value gives 0 / 0, which is NaN.
    return NumberItem((s.n * s.sxx - s.sx * s.sx) / (s.n * (s.n - 1)));
}
TCalcItem fVarianceP(TFormulaCalc& c)
{
    const TRunningSums s = Sums(c);
    // Divides by n * n instead, so the same three values give 24 / 9, about 2.67.
    return NumberItem((s.n * s.sxx - s.sx * s.sx) / (s.n * s.n));
}
TCalcItem fStdDev(TFormulaCalc& c)
{
    const TRunningSums s = Sums(c);
    return NumberItem(std::sqrt((s.n * s.sxx - s.sx * s.sx) / (s.n * (s.n - 1))));
}
TCalcItem fStdDevP(TFormulaCalc& c)
{
    const TRunningSums s = Sums(c);
    return NumberItem(std::sqrt(s.n * s.sxx - s.sx * s.sx) / s.n);
}

// The text walk of COUNT and CONCAT; F sees each value's text in delivery order.
template <typename F>
void Texts(TFormulaCalc& c, F f)
{
    TArtFormula* a = c.Parent();
    a->StartGetVars(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(IntArg(c, 0), c.Num()))));
    TCalcItem x;
    bool more;
    do {
        more = a->GetNextVar(x, false);
        f(CalcItemToString(x, a));
    } while (more);
}
TCalcItem fCount(TFormulaCalc& c)
{
    int64_t n = 0;
    Texts(c, [&n](const QString& s) { n += s.isEmpty() ? 0 : 1; });
    return NumberItem(static_cast<double>(n));
}
TCalcItem fConcat(TFormulaCalc& c)
{
    QString r;
    // Values arrive last first, so each goes in front: a, b, c build up as c, bc, abc.
    Texts(c, [&r](const QString& s) { r.prepend(s); });
    return StringItem(r);
}

// ---- logic ---------------------------------------------------------------------------

TCalcItem fIff(TFormulaCalc& c) { return c.ItemN(2) != 0 ? *c.Item(1) : *c.Item(0); }

// ---- texts -----------------------------------------------------------------------------

TCalcItem fChr(TFormulaCalc& c)
{
    // The code is reduced modulo 65536 to one UTF-16 unit, so 65601 gives the same character as
    // 65, the letter A.
    return StringItem(QString(QChar(static_cast<char16_t>(static_cast<uint64_t>(IntArg(c, 0)) & 0xFFFFu))));
}
TCalcItem fLength(TFormulaCalc& c) { return NumberItem(static_cast<double>(c.ItemS(0).size())); }

QString TrimText(const QString& s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    // Units up to 32 count as blank, so tabs and line breaks go as well as spaces; a text of
    // blanks shrinks to nothing.
    if (left)
        while (b < e && s[b].unicode() <= 32)
            ++b;
    if (right)
        while (e > b && s[e - 1].unicode() <= 32)
            --e;
    return s.mid(b, e - b);
}
TCalcItem fTrim(TFormulaCalc& c) { return StringItem(TrimText(c.ItemS(0), true, true)); }
TCalcItem fTrimLeft(TFormulaCalc& c) { return StringItem(TrimText(c.ItemS(0), true, false)); }
TCalcItem fTrimRight(TFormulaCalc& c) { return StringItem(TrimText(c.ItemS(0), false, true)); }
// Unit by unit, so the length never changes (as the platform's case mapping).
TCalcItem fUpperCase(TFormulaCalc& c) { return StringItem(UpperCaseUnits(c.ItemS(0))); }
TCalcItem fLowerCase(TFormulaCalc& c)
{
    QString s = c.ItemS(0);
    for (QChar& ch : s)
        ch = ch.toLower();
    return StringItem(s);
}
TCalcItem fMidStr(TFormulaCalc& c)
{
    const QString s = c.ItemS(2);
    qsizetype start = Clamp(IntArg(c, 1));
    const qsizetype count = Clamp(IntArg(c, 0));
    // Positions count from 1. A start below 1 is moved up without shortening the count, so MIDSTR
    // of abcdef from 0 for 3 gives abc.
    if (start < 1)
        start = 1;
    if (count < 1 || start > s.size())
        return StringItem(QString());
    return StringItem(s.mid(start - 1, std::min(count, s.size() - start + 1)));
}
TCalcItem fLeftStr(TFormulaCalc& c)
{
    const QString s = c.ItemS(1);
    const qsizetype n = Clamp(IntArg(c, 0));
    // Qt's left would return the whole text for a negative count, so counts below 1 are answered
    // here.
    return StringItem(n <= 0 ? QString() : s.left(n));
}
TCalcItem fRightStr(TFormulaCalc& c)
{
    const QString s = c.ItemS(1);
    const qsizetype n = Clamp(IntArg(c, 0));
    return StringItem(n <= 0 ? QString() : s.right(n));
}
TCalcItem fPos(TFormulaCalc& c)
{
    QString sub = c.ItemS(1);
    QString s = c.ItemS(0);
    // Qt finds an empty text at index 0, which would read as position 1; here it counts as not
    // found.
    if (sub.isEmpty())
        return NumberItem(0);
    if (!c.Parent()->CaseSensitiveString) {
        sub = UpperCaseAscii(sub);
        s = UpperCaseAscii(s);
    }
    return NumberItem(static_cast<double>(s.indexOf(sub, 0, Qt::CaseSensitive) + 1));
}
TCalcItem fCode(TFormulaCalc& c)
{
    const QString s = c.ItemS(0);
    if (s.isEmpty())
        throw ERangeError();
    return NumberItem(s[0].unicode());
}
TCalcItem fStringOfChar(TFormulaCalc& c)
{
    const QString ch = c.ItemS(1);
    const int64_t n = IntArg(c, 0);
    // Checked ahead of the count, so an empty text is an error even when nothing is to be
    // repeated.
    if (ch.isEmpty())
        throw ERangeError();
    if (n <= 0)
        return StringItem(QString());
    if (n > std::numeric_limits<int32_t>::max() / 2)
        throw ERangeError();
    return StringItem(QString(static_cast<qsizetype>(n), ch[0]));
}
TCalcItem fFormat(TFormulaCalc& c) { return StringItem(FormatFloat(c.ItemS(1), c.ItemN(0))); }
TCalcItem fFormatF(TFormulaCalc& c) { return StringItem(Format(c.ItemS(1), {c.ItemN(0)})); }
TCalcItem fFormatDate(TFormulaCalc& c) { return StringItem(FormatDateTime(c.ItemS(1), c.ItemN(0))); }

// ---- dates and times ----------------------------------------------------------------------

TCalcItem fDate(TFormulaCalc& c) { return NumberItem(StrToDateTime(c.ItemS(0))); }
TCalcItem fNow(TFormulaCalc&) { return NumberItem(Now()); }

template <int (*F)(TDateTime)>
TCalcItem fDatePart(TFormulaCalc& c)
{
    return NumberItem(F(c.ItemN(0)));
}

// A date part beyond a 16-bit word is a range error.
int WordArg(TFormulaCalc& c, int i)
{
    const int64_t v = IntArg(c, i);
    if (v < 0 || v > 65535)
        throw ERangeError();
    return static_cast<int>(v);
}
TCalcItem fIsLeapYear(TFormulaCalc& c) { return NumberItem(IsLeapYear(WordArg(c, 0)) ? 1 : 0); }
TCalcItem fEncodeDate(TFormulaCalc& c)
{
    const int y = WordArg(c, 2), m = WordArg(c, 1), d = WordArg(c, 0);
    return NumberItem(EncodeDate(y, m, d));
}

// ---- message box --------------------------------------------------------------------------

QMutex gBoxLock;
// Handler set by SetFormulaMessageBox, read and written under gBoxLock; while it is empty,
// FacadeBox shows the message.
TFormulaMessageBox gBox;

// The dialog facade's buttons and kind for the Windows flags.
TModalResult FacadeBox(const QString& text, int32_t flags)
{
    TMsgDlgButtons buttons;
    // The lowest four bits choose the buttons and the next four the kind: 0x24 gives Yes and No
    // with a confirmation.
    switch (flags & 0xF) {
    case 1: buttons = {mbOK, mbCancel}; break;
    case 2: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case 3: buttons = {mbYes, mbNo, mbCancel}; break;
    case 4: buttons = {mbYes, mbNo}; break;
    case 5: buttons = {mbRetry, mbCancel}; break;
    default: buttons = {mbOK}; break;
    }
    TMsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case 0x10: type = mtError; break;
    case 0x20: type = mtConfirmation; break;
    case 0x30: type = mtWarning; break;
    case 0x40: type = mtInformation; break;
    default: break;
    }
    return axsMessageDlg(text, type, buttons, 0);
}

// Formulas run on calculation threads and in unattended jobs, where a modal
// box would block or fail: the message then goes to the event log and MSG
// answers as if the user had confirmed.
bool MayShowBox()
{
    return IsMainThread() && GetDialogsUIType() != 1 && KXAppContext().XMLLoggingType() != ltOnlyLogging;
}

void LogMessage(const QString& line)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (IsMainThread() || !app) {
        KXEventMessagelog().AddLineStamped(line, etInfo);
        return;
    }
    // The event log belongs to the main thread.
    QMetaObject::invokeMethod(
        app, [line] { KXEventMessagelog().AddLineStamped(line, etInfo); }, Qt::QueuedConnection);
}

TCalcItem fMsg(TFormulaCalc& c)
{
    const QString text = c.ItemS(2);
    const QString caption = c.ItemS(1);
    const int32_t flags = static_cast<int32_t>(static_cast<uint64_t>(IntArg(c, 0)) & 0xFFFFFFFFu);
    if (!MayShowBox()) {
        LogMessage(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
        return NumberItem(ConfirmingButtonOf(flags));
    }
    TFormulaMessageBox box;
    {
        // The handler is copied under the lock and called after its release, so an open box does
        // not hold up other threads and the handler may itself call SetFormulaMessageBox without
        // deadlock.
        QMutexLocker lock(&gBoxLock);
        box = gBox;
    }
    return NumberItem(box ? box(text, caption, flags) : FacadeBox(text, flags));
}

using TBody = TCalcItem (*)(TFormulaCalc&);

struct Def {
    const char* name;
    int count;
    TBody fun;
};

// The bodies the table was made with, by position.
std::array<TBody, kBuiltinCount>& OriginalBodies()
{
    // Filled while BuiltinFunctions builds its table; before that the entries are null.
    static std::array<TBody, kBuiltinCount> bodies{};
    return bodies;
}

}  // namespace

void SetFormulaMessageBox(TFormulaMessageBox Box)
{
    QMutexLocker lock(&gBoxLock);
    gBox = std::move(Box);
}

int32_t ConfirmingButtonOf(int32_t Flags)
{
    // Answers with the Windows number of the button that agrees or goes on; flags above the lowest
    // four bits do not matter, so 0x24 gives 6.
    switch (Flags & 0xF) {
    case 2: return 5;   // Abort, Retry, Ignore: go on
    case 3:
    case 4: return 6;   // Yes
    case 5: return 4;   // Retry, Cancel
    case 6: return 11;  // Cancel, Try again, Continue
    default: return 1;  // OK
    }
}

double FormulaRandom() noexcept
{
    // fetch_add hands out the counter value and advances it in one step without a lock; relaxed
    // order is enough because no other data depends on it.
    const uint64_t z = Mix64(gRandomState.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed));
    // The upper 53 bits match a double's precision, so the result lies from 0 up to but not
    // including 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void FormulaRandSeed(uint64_t Seed) noexcept { gRandomState.store(Seed, std::memory_order_relaxed); }

void FormulaRandomize() noexcept
{
    const auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    FormulaRandSeed(Mix64(static_cast<uint64_t>(t)));
}

std::array<FTableItem, kBuiltinCount>& BuiltinFunctions()
{
    // A local static is built once even when several threads arrive together. This covers the
    // building only, so code that changes entries through the returned reference must do its own
    // synchronising.
    static std::array<FTableItem, kBuiltinCount> table = [] {
        const PDefArray roundDefaults = MakeDefArray({NoDefault(), NumberItem(0)});
        const Def defs[kBuiltinCount] = {
            {"SET", 2, fSet},
            {"VAL", 1, fVal},
            {"DEFINE", 2, fDefine},
            {"BLOCK", -1, fBlock},
            {"DEFINES", -1, fDefines},
            {"INC", 1, fInc},
            {"DEC", 1, fDec},
            {"SIN", 1, fMath<mSin>},
            {"COS", 1, fMath<mCos>},
            {"TAN", 1, fMath<mTan>},
            {"LOG", 1, fMath<mLog>},
            {"LG", 1, fMath<mLg>},
            {"EXP", 1, fMath<mExp>},
            {"SQRT", 1, fMath<mSqrt>},
            {"INT", 1, fMath<mInt>},
            {"FRAC", 1, fMath<mFrac>},
            {"ABS", 1, fMath<mAbs>},
            {"ATAN", 1, fMath<mAtan>},
            {"ASIN", 1, fMath<mAsin>},
            {"ACOS", 1, fMath<mAcos>},
            {"ASINH", 1, fMath<mAsinh>},
            {"ACOSH", 1, fMath<mAcosh>},
            {"ATANH", 1, fMath<mAtanh>},
            {"COSH", 1, fMath<mCosh>},
            {"SINH", 1, fMath<mSinh>},
            {"TANH", 1, fMath<mTanh>},
            {"SIGN", 1, fMath<mSign>},
            {"RND", 0, fRnd},
            {"RANDOMIZE", 0, fRandomize},
            {"MAX", -1, fMax},
            {"MIN", -1, fMin},
            {"AVG", -1, fAvg},
            {"STDDEV", -1, fStdDev},
            {"STDDEVP", -1, fStdDevP},
            {"SUM", -1, fSum},
            {"CONCAT", -1, fConcat},
            {"SUMOFSQUARES", -1, fSumOfSquares},
            {"COUNT", -1, fCount},
            {"VARIANCE", -1, fVariance},
            {"VARIANCEP", -1, fVarianceP},
            {"IFF", 3, fIff},
            {"CHR", 1, fChr},
            {"LENGTH", 1, fLength},
            {"TRIM", 1, fTrim},
            {"TRIMLEFT", 1, fTrimLeft},
            {"TRIMRIGHT", 1, fTrimRight},
            {"UPPERCASE", 1, fUpperCase},
            {"LOWERCASE", 1, fLowerCase},
            {"MIDSTR", 3, fMidStr},
            {"LEFTSTR", 2, fLeftStr},
            {"RIGHTSTR", 2, fRightStr},
            {"POS", 2, fPos},
            {"DATE", 1, fDate},
            {"NOW", 0, fNow},
            {"DAYOFWEEK", 1, fDatePart<DayOfTheWeek>},
            {"YEAR", 1, fDatePart<YearOf>},
            {"MONTH", 1, fDatePart<MonthOf>},
            {"DAY", 1, fDatePart<DayOf>},
            {"HOUR", 1, fDatePart<HourOf>},
            {"MINUTE", 1, fDatePart<MinuteOf>},
            {"SECOND", 1, fDatePart<SecondOf>},
            {"MILLISECOND", 1, fDatePart<MilliSecondOf>},
            {"ISLEAPYEAR", 1, fIsLeapYear},
            {"ENCODEDATE", 3, fEncodeDate},
            {"FORMAT", 2, fFormat},
            {"FORMATF", 2, fFormatF},
            {"FORMATDATE", 2, fFormatDate},
            {"ISNUMBER", 1, fIsNumber},
            {"CODE", 1, fCode},
            {"STRINGOFCHAR", 2, fStringOfChar},
            // Reserved: the lower-case letters keep every formula from calling it.
            {"reserved", 0, nullptr},
            {"MSG", 3, fMsg},
            {"EXISTS", 1, fExists},
            {"TRUNC", 2, fTrunc},
            {"ROUND", 2, fRound},
            {"HEX", 1, fHex},
        };
        std::array<FTableItem, kBuiltinCount> t;
        for (int i = 0; i < kBuiltinCount; ++i) {
            // The body is recorded in the same pass that fills the entry, so HasBuiltinBody can
            // later tell whether fun was replaced.
            OriginalBodies()[static_cast<size_t>(i)] = defs[i].fun;
            t[i].name = QString::fromLatin1(defs[i].name);
            t[i].paramcount = defs[i].count;
            // A null pointer would leave the std::function empty and a call would throw, so the
            // reserved entry gets a body that returns 0.
            if (defs[i].fun)
                t[i].fun = defs[i].fun;
            else
                t[i].fun = [](TFormulaCalc&) { return NumberItem(0); };
        }
        // Defaults are attached by position in defs, counted from 0: 73 is TRUNC, 74 ROUND, 40
        // IFF, 66 FORMATDATE, 69 STRINGOFCHAR and 71 MSG. Inserting or moving a row shifts these
        // numbers, so they must change with it.
        t[73].defvalues = roundDefaults;
        t[74].defvalues = roundDefaults;
        t[40].defvalues = MakeDefArray({NoDefault(), NoDefault(), NumberItem(0)});
        t[66].defvalues = MakeDefArray({StringItem(QStringLiteral("c")), NoDefault()});
        t[69].defvalues = MakeDefArray({StringItem(QStringLiteral(" ")), NoDefault()});
        t[71].defvalues = MakeDefArray({NoDefault(), StringItem(QStringLiteral("Message")), NumberItem(0)});
        return t;
    }();
    return table;
}

std::atomic<uint32_t> gBuiltinRevision{0};

bool HasBuiltinBody(const FTableItem& entry, int index)
{
    if (index < 0 || index >= kBuiltinCount)
        return false;
    // target gives null unless fun holds a plain function pointer of exactly this type, so a
    // lambda or other callable gives false; that includes the stand-by body of the reserved entry.
    const auto* body = entry.fun.target<TBody>();
    return body && *body && *body == OriginalBodies()[static_cast<size_t>(index)];
}

int FindBuiltinFunction(const QString& upperName)
{
    // Names never change: a replacement keeps the name it matched.
    static const QHash<QString, int> index = [] {
        // The map is built once from the table. The look-up is exact, so the name must already be
        // in upper case: sin in lower case gives -1.
        QHash<QString, int> h;
        auto& t = BuiltinFunctions();
        for (int i = 0; i < kBuiltinCount; ++i)
            h.insert(t[i].name, i);
        return h;
    }();
    return index.value(upperName, -1);
}

}  // namespace kx
