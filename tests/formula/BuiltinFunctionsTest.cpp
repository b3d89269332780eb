// The built-in functions: their fixed numbering, their numeric rules and
// errors under both locales the program ships with, and the two that must be
// safe inside calculation threads (RND, MSG).
#include "formula/ArtFormula.h"
#include "formula/FormulaFunctions.h"

#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

using namespace kx;

namespace {

// A function's place in this list is its number, and compiled code carries that number. Inserting
// or moving an entry would shift every later one, so code compiled earlier would call the wrong
// function. ROUND, for example, stands at position 74 counted from zero.
TEST(BuiltinTable, KeepsItsFixedOrder)
{
    const char* const names[kBuiltinCount] = {
        "SET", "VAL", "DEFINE", "BLOCK", "DEFINES", "INC", "DEC", "SIN", "COS", "TAN", "LOG", "LG", "EXP", "SQRT",
        "INT", "FRAC", "ABS", "ATAN", "ASIN", "ACOS", "ASINH", "ACOSH", "ATANH", "COSH", "SINH", "TANH", "SIGN",
        "RND", "RANDOMIZE", "MAX", "MIN", "AVG", "STDDEV", "STDDEVP", "SUM", "CONCAT", "SUMOFSQUARES", "COUNT",
        "VARIANCE", "VARIANCEP", "IFF", "CHR", "LENGTH", "TRIM", "TRIMLEFT", "TRIMRIGHT", "UPPERCASE",
        "LOWERCASE", "MIDSTR", "LEFTSTR", "RIGHTSTR", "POS", "DATE", "NOW", "DAYOFWEEK", "YEAR", "MONTH", "DAY",
        "HOUR", "MINUTE", "SECOND", "MILLISECOND", "ISLEAPYEAR", "ENCODEDATE", "FORMAT", "FORMATF",
        "FORMATDATE", "ISNUMBER", "CODE", "STRINGOFCHAR", nullptr, "MSG", "EXISTS", "TRUNC", "ROUND", "HEX"};
    // Runs parallel to the names; -1 marks a function that takes a varying number of arguments.
    // The count is not a minimum: ROUND is listed with 2, yet the case table calls it with one.
    // Nor does -1 allow an empty list, because SUM() ends in a range error.
    const int counts[kBuiltinCount] = {2,  1,  2,  -1, -1, 1,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1,  1,  1,  1,  1,  1,  1,  1,  0,  0, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, 3,  1,  1,  1,  1,  1,  1,  1, 3, 2, 2, 2, 1, 0, 1, 1, 1,
                                       1,  1,  1,  1,  1,  1,  3,  2,  2,  2, 1, 1, 2, 0, 3, 1, 2, 2, 1};
    auto& t = BuiltinFunctions();
    for (int i = 0; i < kBuiltinCount; ++i) {
        // Adds the function number to each failure message, since the checks in the loop look
        // alike for all entries.
        SCOPED_TRACE(i);
        if (names[i]) {
            EXPECT_EQ(t[i].name, QString::fromLatin1(names[i]));
            EXPECT_EQ(FindBuiltinFunction(t[i].name), i);
        } else {
            // The reserved entry can never match an upper-cased identifier.
            EXPECT_NE(t[i].name, t[i].name.toUpper());
        }
        EXPECT_EQ(t[i].paramcount, counts[i]);
        EXPECT_FALSE(t[i].module);
    }
    // Compiled code names the entry by its number.
    TArtFormula f;
    // ROUND gets a single argument here, so the 74 looked for below can only come from the
    // function number and not from the formula text.
    const QString code = f.Compile(QStringLiteral("ROUND(1)"));
    EXPECT_TRUE(code.contains(QChar(char16_t(fc::Builtin))));
    EXPECT_TRUE(code.contains(QChar(char16_t(74))));
}

// "=<number>" (also NaN, +Inf, -Inf, +0 for a zero without sign), "'<text>'",
// or the error class: "#Range", "#Convert", "#Overflow".
struct Case {
    // Written with a decimal comma and with semicolons between arguments, whichever locale is
    // active: "ROUND(2,5)" is one argument, two and a half.
    const char* text;
    const char* expect;
};

// Every entry must hold under both locales. Some results need the arithmetic behind them. 1,005
// has no exact binary form and lies just below the half, so it rounds to 1.
// STDDEVP(2;4;4;4;5;5;7;9) has mean 5 and squared deviations adding to 32; 32/8 is 4, whose root
// is 2. VARIANCE(5) divides zero by n-1 = 0 and gives NaN, while STDDEVP(5) divides by n and gives
// 0. CHR(65601) is 65536+65, of which the low 16 bits give 'A'. Sixteen F digits fill a signed
// 64-bit number and read as -1.
const Case kCases[] = {
    // Rounding.
    {"round(2,5)", "=3"},
    {"ROUND(-2,5)", "=-3"},
    {"ROUND(2,345;2)", "=2.35"},
    {"ROUND(1,005;2)", "=1"},
    {"ROUND(1234,5678;-2)", "=1200"},
    {"ROUND(0,5;0)", "=1"},
    {"ROUND(1;37)", "=1"},
    {"ROUND(1;38)", "#Range"},
    {"ROUND(1;-38)", "#Range"},
    {"ROUND(1;0/0)", "#Overflow"},
    {"ROUND(1;1/0)", "#Overflow"},
    {"TRUNC(2,345;2)", "=2.34"},
    {"TRUNC(-1,999)", "=-1"},
    {"TRUNC(1234;-2)", "=1200.0000268220908"},
    {"TRUNC(2,999999;0)", "=2"},
    // Mathematics: domains give NaN, poles infinities, never an error.
    {"INT(2,7)", "=2"},
    {"INT(-2,7)", "=-2"},
    {"INT(0/0)", "=-9223372036854775808"},
    {"INT(1E19)", "=-9223372036854775808"},
    {"FRAC(-2,75)", "=-0.75"},
    {"FRAC(0,25)", "=0.25"},
    {"FRAC(1E300)", "=+0"},
    {"FRAC(0/0)", "=+0"},
    {"LOG(0)", "=-Inf"},
    {"LOG(-1)", "=NaN"},
    {"LN(1)", "=0"},
    {"LG(100)", "=2"},
    {"EXP(0)", "=1"},
    {"SQRT(-1)", "=NaN"},
    {"ATANH(1)", "=+Inf"},
    {"ATANH(-1)", "=-Inf"},
    {"ATANH(2)", "=NaN"},
    {"ASIN(1)", "=1.5707963267948966"},
    {"ASIN(2)", "=NaN"},
    {"ACOS(1)", "=0"},
    {"ACOS(-2)", "=NaN"},
    {"ATAN(1)", "=0.7853981633974483"},
    {"ASINH(0)", "=0"},
    {"ACOSH(1)", "=0"},
    {"ACOSH(0,5)", "=NaN"},
    {"COSH(0)+SINH(0)+TANH(0)+TAN(0)", "=1"},
    {"SIGN(-0)", "=+0"},
    {"SIGN(-3)", "=-1"},
    {"SIGN(1/0)", "=1"},
    {"SIGN(-(0/0))", "=1"},
    {"ABS(-0)", "=+0"},
    {"ABS(-2)", "=2"},
    {"RANDOMIZE()", "=0"},
    // Statistics in one pass.
    {"VARIANCE(1;2;3;4)", "=1.6666666666666667"},
    {"VARIANCEP(1;2;3;4)", "=1.25"},
    {"STDDEV(1;2;3;4)", "=1.2909944487358056"},
    {"STDDEVP(2;4;4;4;5;5;7;9)", "=2"},
    {"VARIANCE(5)", "=NaN"},
    {"STDDEVP(5)", "=0"},
    {"AVG(1;2;6)", "=3"},
    {"SUMOFSQUARES(1;2;3)", "=14"},
    {"MIN(3;1;2)", "=1"},
    {"MAX(1;0/0;3)", "=NaN"},
    {"MIN(0/0;1)", "=NaN"},
    {"SUM('1';2)", "=3"},
    {"SUM('X')", "#Convert"},
    {"SUM()", "#Range"},
    {"AVG()", "#Range"},
    {"COUNT()", "#Range"},
    {"CONCAT()", "#Range"},
    {"COUNT('A';'';3)", "=2"},
    {"CONCAT('A';1;'B')", "'A1B'"},
    // Logic.
    {"IFF(0/0;'YES';'NO')", "'YES'"},
    {"IFF(0;'YES')", "=0"},
    {"IFF(2;'7';1)", "'7'"},
    // Texts.
    {"LENGTH('ABC')", "=3"},
    {"TRIM(' A ')", "'A'"},
    {"TRIMLEFT(' A ')", "'A '"},
    {"TRIMRIGHT(CHR(9)+'A'+CHR(10))", "'\tA'"},
    {"UPPERCASE(S)", "'ABC'"},
    {"LOWERCASE('ÄB')", "'äb'"},
    {"MIDSTR('ABCDEF';0;2)", "'AB'"},
    {"MIDSTR('ABCDEF';3;100)", "'CDEF'"},
    {"MIDSTR('ABCDEF';7;1)", "''"},
    {"MIDSTR('ABC';2;0)", "''"},
    {"LEFTSTR('ABC';2)", "'AB'"},
    {"LEFTSTR('ABC';-1)", "''"},
    {"RIGHTSTR('ABC';5)", "'ABC'"},
    {"RIGHTSTR('ABC';2)", "'BC'"},
    {"CHR(65601)", "'A'"},
    {"CODE('')", "#Range"},
    {"CODE('AB')", "=65"},
    {"POS('';'ABC')", "=0"},
    {"POS('C';'ABC')", "=3"},
    {"POS('X';'ABC')", "=0"},
    {"STRINGOFCHAR(;3)", "'   '"},
    {"STRINGOFCHAR('XY';2)", "'XX'"},
    {"STRINGOFCHAR('X';0)", "''"},
    {"STRINGOFCHAR('';2)", "#Range"},
    {"HEX('FF')", "=255"},
    {"HEX(LOW)", "=255"},
    {"HEX('0X1F')", "#Convert"},
    {"HEX('')", "#Convert"},
    {"HEX('FFFFFFFFFFFFFFFF')", "=-1"},
    {"HEX('00000000000000001')", "=1"},
    {"HEX('10000000000000000')", "#Convert"},
    {"ISNUMBER('12X')", "=0"},
    {"ISNUMBER(5)", "=1"},
    {"ISNUMBER('')", "=0"},
    {"FORMATF('%D';1)", "#Convert"},
    {"FORMATDATE('YYYY-MM-DD HH:NN';ENCODEDATE(2024;3;5)+0,5)", "'2024-03-05 12:00'"},
    // Dates.
    {"DAYOFWEEK(ENCODEDATE(2024;1;1))", "=1"},
    {"DAYOFWEEK(ENCODEDATE(2024;1;7))", "=7"},
    {"ENCODEDATE(2024;1;1)", "=45292"},
    {"ENCODEDATE(2023;2;29)", "#Convert"},
    {"ENCODEDATE(2023;65536;1)", "#Range"},
    {"ENCODEDATE(-1;1;1)", "#Range"},
    {"ISLEAPYEAR(1900)", "=0"},
    {"ISLEAPYEAR(2000)", "=1"},
    {"ISLEAPYEAR(2024,9)", "=1"},
    {"ISLEAPYEAR(65536)", "#Range"},
    {"YEAR(45292,75)*10000+MONTH(45292,75)*100+DAY(45292,75)", "=20240101"},
    {"HOUR(45292,75)*100+MINUTE(45292,75)", "=1800"},
    {"SECOND(ENCODEDATE(2024;1;1)+61/86400)", "=1"},
    {"MILLISECOND(ENCODEDATE(2024;1;1)+0,25/86400)", "=250"},
    {"NOW()>45000", "=1"},
    // Variables.
    {"BLOCK(DEFINES('I');SET('I';5);VAL('I'))", "=5"},
    {"BLOCK(DEFINE('Q';1);EXISTS('Q'))", "=1"},
    {"EXISTS('NOPE')", "=0"},
    {"BLOCK(DEFINE('Q';1);INC('Q');INC('Q');DEC('Q'))", "=2"},
};

// GoogleTest finds this by its name and argument type and uses it to show the formula of a failing
// case; otherwise it would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.expect; }

struct Locale {
    const char* name;
    // A function pointer rather than a finished record, so the settings are only built when a test
    // asks for them and not while the parameter table is set up.
    TFormatSettings (*settings)();
};

// Each parameter pairs one row of the case table with one locale, so a failure under a single
// locale shows up as a test of its own.
class BuiltinCases : public ::testing::TestWithParam<std::tuple<Case, Locale>> {};

// Runs a formula with the variable S = "abc" and the external variable LOW
// (text "ff"); returns the outcome in the notation of the table.
QString Outcome(TArtFormula& f, const QString& text)
{
    // The compiler turns letters in quoted literals into capitals, as the MSG tests show, so
    // lower-case text has to come in through a variable. Only that way does UPPERCASE(S) have
    // something to change.
    const QStringList vars{QStringLiteral("S")};
    TCalcArray vals{StringItem(QStringLiteral("abc"))};
    try {
        const QString s = f.ComputeStr(text, 1, &vars, &vals);
        // Read after ComputeStr, because the item holds the result of that run. The type decides
        // the notation: texts use the returned string, while numbers are taken raw from the item,
        // so that neither locale nor display rounding gets into the comparison.
        const TCalcItem& top = *f.Calc().Item(0);
        if (top.typ != fdtnumber)
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        const double v = top.data;
        // NaN has to be sorted out by its own test, because it compares unequal to everything and
        // would pass the checks below to be printed as an ordinary number.
        if (std::isnan(v))
            return QStringLiteral("=NaN");
        if (std::isinf(v))
            return v > 0 ? QStringLiteral("=+Inf") : QStringLiteral("=-Inf");
        // A negative zero compares equal to zero but has its sign bit set, so it does not take
        // this branch. That lets the table demand a zero without sign, as for SIGN(-0).
        if (v == 0 && !std::signbit(v))
            return QStringLiteral("=+0");
        // Seventeen significant digits are enough to read any double back unchanged, so the
        // comparison in the test can be exact.
        return QLatin1Char('=') + QString::number(v, 'g', 17);
    } catch (const ERangeError&) {
        return QStringLiteral("#Range");
    } catch (const EIntOverflow&) {
        return QStringLiteral("#Overflow");
    } catch (const EConvertError&) {
        return QStringLiteral("#Convert");
    } catch (const Exception& e) {
        // Handlers are tried from top to bottom, so the general one has to stay last. No table
        // entry starts with "!", so an unexpected exception fails its case and shows its message.
        return QLatin1Char('!') + e.Message();
    }
}

// Sets the locale, lets Outcome describe the result as text, and then evens out two harmless
// differences between the two notations before comparing them.
TEST_P(BuiltinCases, GiveTheirResult)
{
    const auto& [c, loc] = GetParam();
    SetFormatSettings(loc.settings());
    TArtFormula f;
    f.ExternGetVar = true;
    // LOW is not handed over with the formula, so its value arrives through this callback. Other
    // names leave val as it was. HEX(LOW) then reads "ff" as 15*16+15 = 255.
    f.GetVarValue = [](const QString& name, int, QString& val, bool) {
        if (name == QLatin1String("LOW"))
            val = QStringLiteral("ff");
    };
    QString expect = QString::fromUtf8(c.expect);
    QString got = Outcome(f, QString::fromUtf8(c.text));
    // Numbers are compared by value, since 2.35 comes back with 17 digits as 2.3500000000000001.
    // Results marked "=+0" are kept out, because a comparison by value cannot tell the two zeros
    // apart. NaN never equals itself, so "=NaN" is settled by the text comparison below.
    if (expect.startsWith(QLatin1Char('=')) && got.startsWith(QLatin1Char('=')) && expect != QLatin1String("=+0") &&
        got != QLatin1String("=+0")) {
        bool ok1 = false, ok2 = false;
        const double e = expect.mid(1).toDouble(&ok1), g = got.mid(1).toDouble(&ok2);
        if (ok1 && ok2 && e == g)
            got = expect;
    }
    // An expected "=0" accepts a zero of either sign, while an expected "=+0" still rejects a
    // negative one.
    if (expect == QLatin1String("=0") && got == QLatin1String("=+0"))
        got = expect;
    EXPECT_EQ(got.toStdString(), expect.toStdString());
    // EXPECT carries on after a failure, so this line is still reached and the next test starts
    // with the en-US settings.
    SetFormatSettings(TFormatSettings::EnUS());
}

const Locale kLocales[] = {{"enUS", &TFormatSettings::EnUS}, {"daDK", &TFormatSettings::DaDK}};

// The last generator varies fastest, so even numbers are en-US and odd ones Danish: test 3 is the
// second row, ROUND(-2,5), under Danish settings. The name is a number because test names may not
// contain the characters of a formula.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinCases, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kLocales)),
                         [](const auto& info) { return std::to_string(info.index); });

// Results that depend on the process-wide number and date settings.
TEST(BuiltinFunctions, NumberAndDateTextsFollowTheProcessSettings)
{
    struct L {
        TFormatSettings fs;
        const char* format;
        const char* formatf;
        // An input, not an expected text: 2 January 2024 in the order of the locale. The day
        // differs from the month so that swapping them would be noticed.
        const char* date;
        // What FORMATDATE gives for 1 January 2024 when its picture argument is left empty.
        const char* dateDefault;
    } const locales[] = {
        {TFormatSettings::EnUS(), "1,234.50", "2.50", "1/2/2024", "1/1/2024"},
        {TFormatSettings::DaDK(), "1.234,50", "2,50", "02-01-2024", "01-01-2024"},
    };
    for (const L& l : locales) {
        SetFormatSettings(l.fs);
        TArtFormula f;
        // A literal picture loses its commas to the compiler; a variable keeps them.
        const QStringList pv{QStringLiteral("P")};
        // The picture has the same form under both locales: "," asks for grouping and "." for
        // decimals. Only the output takes the local characters, so 1234.5 becomes "1,234.50" or
        // "1.234,50".
        TCalcArray pic{StringItem(QStringLiteral("#,##0.00"))};
        EXPECT_EQ(f.ComputeStr(QStringLiteral("FORMAT(P;1234,5)"), 1, &pv, &pic), QString::fromUtf8(l.format));
        EXPECT_EQ(f.ComputeStr(QStringLiteral("FORMATF('%.2F';2,5)")), QString::fromUtf8(l.formatf));
        // The literal's "." reaches DATE as written, so pass the date in a variable.
        const QStringList vars{QStringLiteral("D")};
        TCalcArray vals{StringItem(QString::fromUtf8(l.date))};
        // One day after ENCODEDATE(2024;1;1), which is 45292. Read with day and month swapped, the
        // text would mean 1 February, which is 45323.
        EXPECT_EQ(f.ComputeStrN(QStringLiteral("DATE(D)"), 1, &vars, &vals), 45293.0);
        EXPECT_EQ(f.ComputeStr(QStringLiteral("FORMATDATE(;ENCODEDATE(2024;1;1))")), QString::fromUtf8(l.dateDefault));
        EXPECT_THROW(f.ComputeStr(QStringLiteral("DATE('NO DATE')")), EConvertError);
    }
    SetFormatSettings(TFormatSettings::EnUS());
}

TEST(BuiltinFunctions, PosAndEmptyTextsFollowTheComponentSwitches)
{
    SetFormatSettings(TFormatSettings::EnUS());
    TArtFormula f;
    const QStringList vars{QStringLiteral("V")};
    // A lower-case "b" from a variable, because a quoted literal would reach POS as a capital and
    // match under either setting of the switch.
    TCalcArray vals{StringItem(QStringLiteral("b"))};
    f.CaseSensitiveString = false;
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("POS(V;'ABC')"), 1, &vars, &vals), 2);
    f.CaseSensitiveString = true;
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("POS(V;'ABC')"), 1, &vars, &vals), 0);

    // With this switch on, an empty text counts as the number zero, so ISNUMBER accepts it.
    f.ZeroEmptyString = true;
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("ISNUMBER('')")), 1);
    f.ZeroEmptyString = false;
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("ISNUMBER('')")), 0);
    // A failing callback is "not a number", not an error.
    f.ExternGetVar = true;
    f.GetVarValue = [](const QString&, int, QString&, bool) { throw Exception(QStringLiteral("no data")); };
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("ISNUMBER(MISSING)")), 0);
}

TEST(BuiltinFunctions, StatisticsExpandExternalVariables)
{
    TArtFormula f;
    f.ExternGetVar = true;
    const QStringList values{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // L is no declared variable, so the formula first asks here how many values it stands for and
    // then fetches them one at a time by a zero-based index. An index outside 0 to 2 would read
    // past the list.
    f.GetVarsCount = [&](const QString&, int& count, bool) { count = int(values.size()); };
    f.GetVarValue = [&](const QString&, int n, QString& val, bool) { val = values[n]; };
    // L expands in place to three arguments: 1+2+3+10 = 16. In the next check the empty text is
    // not counted, which leaves 3.
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("SUM(L;10)")), 16);
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("COUNT(L;'')")), 3);
    EXPECT_EQ(f.ComputeStr(QStringLiteral("CONCAT('<';L;'>')")), QStringLiteral("<123>"));
}

// ---- thread safety --------------------------------------------------------------------

TEST(BuiltinFunctions, RndIsSafeOnSeveralThreads)
{
    constexpr int kThreads = 8, kDraws = 20000;
    std::vector<std::vector<double>> draws(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own formula and writes to its own element of a vector sized
        // beforehand, so the generator behind RND is what the threads share. The number t is
        // captured by value because the loop goes on changing it.
        threads.emplace_back([&draws, t] {
            TArtFormula f;
            f.Compile(QStringLiteral("RND()"));
            draws[t].reserve(kDraws);
            for (int i = 0; i < kDraws; ++i)
                draws[t].push_back(f.ComputeN());
        });
    }
    // All threads must have finished before their results are read without a lock.
    for (auto& th : threads)
        th.join();
    // A set drops equal values, so its size falls short of the number of draws as soon as one
    // value appears twice.
    std::set<double> all;
    double sum = 0;
    for (const auto& d : draws)
        for (double v : d) {
            ASSERT_GE(v, 0.0);
            ASSERT_LT(v, 1.0);
            all.insert(v);
            sum += v;
        }
    // One shared sequence: no draw is handed out twice.
    EXPECT_EQ(all.size(), size_t(kThreads) * kDraws);
    // The mean of 160000 even draws scatters by about 0.289/400 = 0.0007, so a tolerance of 0.01
    // does not fail by chance.
    EXPECT_NEAR(sum / (kThreads * kDraws), 0.5, 0.01);
}

// ---- MSG ------------------------------------------------------------------------------------

class MsgTest : public ::testing::Test {
protected:
    // Requests, replies and log lines live in process-wide objects, so whatever an earlier test
    // left is cleared before this one counts them.
    void SetUp() override
    {
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        KXEventMessagelog().Clear();
        KXAppContext().SetXMLLoggingType(ltNologging);
    }
    void TearDown() override
    {
        // Also runs after a failed assertion. The box installed by a test may refer to that test's
        // local variables and must not outlive it.
        SetFormulaMessageBox(nullptr);
        UnregisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        KXAppContext().SetXMLLoggingType(ltNologging);
    }
    static QString LogText() { return KXEventMessagelog().Lines().join(QLatin1Char('\n')); }
};

TEST_F(MsgTest, OnTheMainThreadShowsTheBox)
{
    TArtFormula f;
    // The reply has to be queued before the formula runs, because MSG waits for its answer inside
    // the call. The style 4 offers Yes and No, and the reply mrNo comes back to the formula as 7.
    THeadlessDialogs::PushReply(mrNo);
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("MSG('Go on?';'Check';4)")), 7);
    const auto req = THeadlessDialogs::Requests();
    // An assertion rather than an expectation, since the next lines read element 0.
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Msg, QStringLiteral("GO ON?"));
    EXPECT_TRUE(req[0].AButtons.Contains(mbYes) && req[0].AButtons.Contains(mbNo));

    QString caption;
    // Replaces the way the box is shown; whatever the function returns becomes the result of MSG.
    SetFormulaMessageBox([&caption](const QString&, const QString& c, int32_t) {
        caption = c;
        return 1;
    });
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("MSG('Hi')")), 1);
    // The default caption keeps its small letters because it does not pass through the formula
    // compiler, unlike "Hi" or the captions given in a formula.
    EXPECT_EQ(caption, QStringLiteral("Message"));
}

TEST_F(MsgTest, UnattendedLogsAndAnswersAsConfirmed)
{
    // This setting alone turns the dialog off. MSG then writes "caption: text" to the log and
    // returns the confirming button: 6 for style 4, and 1 when no style is given.
    KXAppContext().SetXMLLoggingType(ltOnlyLogging);
    TArtFormula f;
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("MSG('Stop?';'Job';4)")), 6);
    EXPECT_EQ(f.ComputeStrN(QStringLiteral("MSG('Fine')")), 1);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("JOB: STOP?")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Message: FINE")));
}

TEST_F(MsgTest, OnACalculationThreadLogsThroughTheMainThread)
{
    double result = 0;
    std::thread worker([&result] {
        TArtFormula f;
        result = f.ComputeStrN(QStringLiteral("MSG('From worker';'Calc';1)"));
    });
    // Waits for the worker first, so that result can be read and the log line is already queued
    // when the events are processed.
    worker.join();
    EXPECT_EQ(result, 1);
    // The logging type still allows a box here, so it is the calling thread that rules it out.
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    // The line is queued to the main thread's event log.
    QCoreApplication::processEvents();
    EXPECT_TRUE(LogText().contains(QStringLiteral("CALC: FROM WORKER")));
}

// The lower part of the style picks the answer and the flags 0x20 and 0x30 do not change it: 4 |
// 0x20 gives the same 6 that an unattended MSG with style 4 returns.
TEST(BuiltinFunctions, ConfirmingButtons)
{
    EXPECT_EQ(ConfirmingButtonOf(0), 1);
    EXPECT_EQ(ConfirmingButtonOf(1 | 0x30), 1);
    EXPECT_EQ(ConfirmingButtonOf(2), 5);
    EXPECT_EQ(ConfirmingButtonOf(3), 6);
    EXPECT_EQ(ConfirmingButtonOf(4 | 0x20), 6);
    EXPECT_EQ(ConfirmingButtonOf(5), 4);
}

}  // namespace
