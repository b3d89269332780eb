// Any text, typed by hand or read from a project file, gets an answer or a
// clear error, also on a calculation thread with a small stack: deep nesting,
// long runs of joinable characters, constants that lead back to themselves,
// patterns that make a naive matcher backtrack without end, and thousands of
// generated and mutated texts. The run-time form of compiled code gives the
// results of the stored code, which step mode runs instruction by instruction.
#include "formula/ArtFormula.h"
#include "formula/FormulaFunctions.h"
#include "formula/FormulaMask.h"

#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>

using namespace kx;

namespace {

// Frames of an AddressSanitizer build are several times larger (red zones around every
// local), so the worker's stack grows with them: these tests meet the fixed depth, not
// the end of the stack, in every build. (scripts/sanitize.sh runs them that way.)
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFrameGrowth = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kFrameGrowth = 4;
#else
constexpr size_t kFrameGrowth = 1;
#endif
#else
constexpr size_t kFrameGrowth = 1;
#endif

// The stack of a calculation worker thread.
constexpr size_t kWorkerStack = 512 * 1024 * kFrameGrowth;

// Runs job on its own thread with a small stack and waits for it. A job that
// has not ended after a generous time fails the test instead of hanging it;
// it is then left running and keeps its own state alive, so it captures
// nothing by reference.
struct TJob {
    std::function<void()> run;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::string escaped;  // an exception that left the job
};

void* RunJob(void* arg)
{
    std::unique_ptr<std::shared_ptr<TJob>> job(static_cast<std::shared_ptr<TJob>*>(arg));
    try {
        (*job)->run();
    } catch (const std::exception& e) {
        (*job)->escaped = e.what();
    } catch (...) {
        (*job)->escaped = "unknown exception";
    }
    {
        std::lock_guard<std::mutex> lock((*job)->m);
        (*job)->done = true;
    }
    (*job)->cv.notify_all();
    return nullptr;
}

::testing::AssertionResult RunOnSmallStack(std::function<void()> run,
                                           std::chrono::seconds limit = std::chrono::seconds(120),
                                           size_t stack = kWorkerStack)
{
    auto job = std::make_shared<TJob>();
    job->run = std::move(run);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    auto* arg = new std::shared_ptr<TJob>(job);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &RunJob, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        return ::testing::AssertionFailure() << "no thread: " << std::strerror(rc);
    }
    std::unique_lock<std::mutex> lock(job->m);
    const bool done = job->cv.wait_for(lock, limit, [&] { return job->done; });
    lock.unlock();
    if (!done) {
        pthread_detach(thread);
        return ::testing::AssertionFailure() << "still running after " << limit.count() << " s";
    }
    pthread_join(thread, nullptr);
    if (!job->escaped.empty())
        return ::testing::AssertionFailure() << "escaped: " << job->escaped;
    return ::testing::AssertionSuccess();
}

QString Repeat(const QString& s, int n)
{
    QString r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

QString RobustMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// "=<value>" or "!<message>@<ErrPos>" (compile error) or "#<message>" (run time).
QString RobustOutcome(TArtFormula& f, const QString& text)
{
    try {
        f.Compile(text);
    } catch (const Exception& e) {
        return QStringLiteral("!%1@%2").arg(e.Message()).arg(f.ErrPos());
    }
    try {
        return QLatin1Char('=') + f.Compute();
    } catch (const Exception& e) {
        return QLatin1Char('#') + e.Message();
    }
}

struct Shared {
    std::mutex m;
    QStringList lines;
    void Add(const QString& s)
    {
        std::lock_guard<std::mutex> lock(m);
        lines.append(s);
    }
};

void ExpectLines(const QStringList& actual, const QStringList& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << actual.join("\n").toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i;
}

// --- Deep nesting ------------------------------------------------------------

struct Nest {
    const char* open;
    const char* close;
    const char* fits;  // the outcome at the deepest nesting that compiles
};
const Nest kNests[] = {
    {"(", ")", "=1"},
    {"SIN(", ")", "=0.107"},
    {"IF(1;", ";0)", "=1"},
    {"MAX(1;", ")", "=1"},
    {"$(", ")", "#Variable 1 does not exists"},  // the text names a variable
    {"-(", ")", "=-1"},
    {"RETURN(", ")", "=1"},
    {"BLOCK(1;", ")", "=1"},
    {"F(", ")", "=256"},
};

TEST(FormulaRobustness, DeepNestingIsRefusedAtAFixedDepthOnASmallStack)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        for (const Nest& n : kNests) {
            const QString open = QString::fromLatin1(n.open), close = QString::fromLatin1(n.close);
            TArtFormula f;
            f.AddUserFunction("F", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) + 1); });
            // The deepest text that compiles: the whole formula is one level.
            const int inner = kMaxFormulaNesting - 1;
            out->Add(RobustOutcome(f, Repeat(open, inner) + "1" + Repeat(close, inner)).left(6));
            for (const int depth : {kMaxFormulaNesting, 100000})
                out->Add(RobustOutcome(f, Repeat(open, depth) + "1" + Repeat(close, depth)));
        }
        // A BEGIN block is a call: blocks nested over 100000 lines.
        TArtFormula f;
        out->Add(RobustOutcome(f, Repeat("BEGIN\n", 100000) + "1" + Repeat("\nEND", 100000)).section('@', 0, 0));
        out->Add(QString::number(f.ErrLine()));
    }));
    QStringList expected;
    for (const Nest& n : kNests) {
        const QString open = QString::fromLatin1(n.open);
        // Right after the bracket that opens the level beyond the limit.
        const qsizetype at = (kMaxFormulaNesting - 1) * open.size() + open.indexOf('(') + 2;
        const QString error = QStringLiteral("!Formula nested too deeply@%1").arg(at);
        expected << QString::fromLatin1(n.fits).left(6) << error << error;
    }
    expected << "!Formula nested too deeply" << QString::number(kMaxFormulaNesting);
    ExpectLines(out->lines, expected);
}

// On a thread whose stack holds less than the fixed depth (or a sanitizer build's larger
// frames on an ordinary one), the compiler refuses the text where the stack runs low.
TEST(FormulaRobustness, DeepNestingIsRefusedWhereATinyStackRunsLow)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack(
        [out] {
            TArtFormula f;
            const int inner = kMaxFormulaNesting - 1;
            out->Add(RobustOutcome(f, Repeat("(", inner) + "1" + Repeat(")", inner)).section('@', 0, 0));
            out->Add(RobustOutcome(f, "(1)"));
        },
        std::chrono::seconds(120), 80 * 1024));
    ExpectLines(out->lines, {"!Formula nested too deeply", "=1"});
}

// A recursive program ends with an error where the thread's stack ends,
// before the fixed depth that the main thread's stack holds.
TEST(FormulaRobustness, SubroutineRecursionStopsBeforeASmallStackEnds)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        TArtFormula f;
        f.CompileProgram("SUB\nDOWN(N)\nIF(N<=0;0;N+DOWN(N-1))");
        for (const double n : {300.0, 100000.0}) {
            TCalcArray vals{NumberItem(n)};
            out->Add(RobustMessage([&] { out->Add(f.RunSub("DOWN", &vals)); }));
        }
        out->Add(f.Subroutine() == &f.Global() ? "global" : "sub");
    }));
    ExpectLines(out->lines, {"45150", "<no error>", "Stack overflow", "global"});
}

// Operands in a row and prefix operators do not nest: any number of them
// compiles and runs on a small stack.
TEST(FormulaRobustness, LongChainsOfTermsAndPrefixOperators)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        TArtFormula f;
        out->Add(RobustOutcome(f, "1" + Repeat("+1", 99999)));
        out->Add(RobustOutcome(f, "2" + Repeat("*1", 100000) + Repeat("-1", 100000)));
        out->Add(RobustOutcome(f, Repeat("!-", 50000) + "1"));
        out->Add(RobustOutcome(f, Repeat("-", 1) + Repeat("!", 1) + "0"));
        out->Add(RobustOutcome(f, "0" + Repeat("|0", 50000) + "|1"));
    }));
    ExpectLines(out->lines, {"=100000", "=-99998", "=1", "=-1", "=1"});
}

// --- Long runs of joinable characters --------------------------------------

TEST(FormulaRobustness, RunsOfJoinableCharactersLexInLinearTime)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        TArtFormula f;
        // Before ")" every ";" is dropped; a ";" otherwise separates.
        out->Add(RobustOutcome(f, "MAX(1;2" + Repeat(";", 200000) + ")"));
        out->Add(RobustOutcome(f, "MAX(1;2" + Repeat("; ", 100000) + ")"));
        out->Add(RobustOutcome(f, "MAX(1;2;;" + Repeat(" ", 100000) + ";" + Repeat("{c}", 1) + ")"));
        // Pairs join from the end of a run: an even run of "!" is pairs of
        // "!!" (bitwise NOT), an odd one starts with a plain "!".
        out->Add(RobustOutcome(f, Repeat("!", 200000) + "5"));
        out->Add(RobustOutcome(f, Repeat("!", 200001) + "5"));
        for (const char* u : {"-", "+", "|", "&"}) {
            const QString run = Repeat(QString::fromLatin1(u), 200000);
            out->Add(RobustOutcome(f, "1" + run + "1"));
            out->Add(RobustOutcome(f, run));
        }
        // Constants in a run are expanded once each, not again for every unit:
        // NOT is "!", so this is a run of 100000 "!".
        out->Add(RobustOutcome(f, Repeat("NOT!", 50000) + "1"));
        out->Add(RobustOutcome(f, "1" + Repeat("+TRUE", 100000)));
    }));
    QStringList expected{"=2", "=2", "=2", "=5", "=0"};
    // "--", "++" are no operators; "||" and "&&" are, so the error is the
    // operand after the first pair.
    expected << "!Syntax error@4"
             << "!Syntax error@3"
             << "!Syntax error@4"
             << "!Syntax error@3";
    expected << "!Syntax error@6"
             << "!Syntax error@3"
             << "!Syntax error@6"
             << "!Syntax error@3";
    expected << "=1"
             << "=100001";
    ExpectLines(out->lines, expected);
}

// --- Constants that lead back to themselves ------------------------------------

TEST(FormulaRobustness, ConstantCyclesAreErrorsNamingTheConstant)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        TArtFormula f;
        f.AddUserConstant("S2", "1+S2");
        f.AddUserConstant("A1", "A2");
        f.AddUserConstant("A2", "(A1)");
        f.AddUserConstant("SELF", "SELF");
        f.AddUserConstant("TWICE", "HALF+HALF");
        f.AddUserConstant("HALF", "2");
        f.AddUserConstant("QUOTED", "'QUOTED'");
        f.AddUserConstant("LEFT", "RIGHT*2");
        f.AddUserConstant("RIGHT", "(1+LEFT)");
        for (const char* text : {"S2", "A1", "A2+1", "SELF", "TWICE*TWICE", "QUOTED", "MAX(LEFT;1)", "1+(S2)"})
            out->Add(RobustOutcome(f, QString::fromLatin1(text)));
        try {
            f.CompileProgram("CONST\nK=1+K\nSUB\nF\nK*2");
            out->Add("compiled");
        } catch (const FormulaException& e) {
            out->Add(e.Message());
        }
        // Constants that double each other stop at a bounded expansion.
        TArtFormula g;
        for (int i = 0; i < 40; ++i)
            g.AddUserConstant(QStringLiteral("D%1").arg(i), QStringLiteral("D%1+D%1").arg(i + 1));
        g.AddUserConstant("D40", "1");
        out->Add(RobustOutcome(g, "D30"));
        out->Add(RobustOutcome(g, "D0").section(" '", 0, 0));
    }));
    ExpectLines(out->lines, {"!Constant refers to itself 'S2'@3", "!Constant refers to itself 'A1'@2",
                             "!Constant refers to itself 'A2'@2", "!Constant refers to itself 'SELF'@5", "=8",
                             "=QUOTED", "!Constant refers to itself 'LEFT'@6", "!Constant refers to itself 'S2'@6",
                             "Constant refers to itself 'K'", "=1024", "!Constants expand too far"});
}

// --- Wildcard patterns ---------------------------------------------------------

// Matching by definition: each element after a "*" may start anywhere later.
bool ReferenceMatch(const QString& text, const QString& pattern)
{
    const int n = static_cast<int>(text.size()), m = static_cast<int>(pattern.size());
    // reach[j]: pattern[0..j) can match text[0..i).
    std::vector<char> reach(static_cast<size_t>(m) + 1, 0);
    reach[0] = 1;
    for (int j = 0; j < m && pattern[j] == '*'; ++j)
        reach[static_cast<size_t>(j) + 1] = 1;
    for (int i = 0; i < n; ++i) {
        std::vector<char> next(static_cast<size_t>(m) + 1, 0);
        for (int j = 0; j < m; ++j) {
            const QChar p = pattern[j];
            if (p == '*') {
                if (reach[static_cast<size_t>(j) + 1] || next[static_cast<size_t>(j)])
                    next[static_cast<size_t>(j) + 1] = 1;
                if (reach[static_cast<size_t>(j) + 1])
                    next[static_cast<size_t>(j) + 1] = 1;
            } else if (reach[static_cast<size_t>(j)] && (p == '?' || p == text[i])) {
                next[static_cast<size_t>(j) + 1] = 1;
            }
            if (p == '*' && next[static_cast<size_t>(j)])
                next[static_cast<size_t>(j) + 1] = 1;
        }
        reach.swap(next);
    }
    return reach[static_cast<size_t>(m)];
}

TEST(FormulaRobustness, LikeMatchesInPolynomialTimeWithTheSameResults)
{
    auto out = std::make_shared<Shared>();
    ASSERT_TRUE(RunOnSmallStack([out] {
        const QString stars = Repeat("*A", 10) + "*B";
        out->Add(QString::number(MatchWildcard(Repeat("A", 30), stars)));
        out->Add(QString::number(MatchWildcard(Repeat("A", 30) + "B", stars)));
        const QString many = Repeat("*A", 29) + "*B";
        out->Add(QString::number(MatchWildcard(Repeat("A", 5000), many)));
        out->Add(QString::number(MatchWildcard(Repeat("A", 5000) + "B", many)));
        out->Add(QString::number(MatchWildcard(Repeat("AB", 3000) + "C", "*A?*B*[C-D]")));
        // Through the formula operator.
        TArtFormula f;
        out->Add(RobustOutcome(f, "'" + Repeat("A", 2000) + "'LIKE'" + many + "'"));
    }));
    ExpectLines(out->lines, {"0", "1", "0", "1", "1", "=0"});

    // Random patterns over "*", "?" and two letters against a definition-based
    // matcher ("*?" is one "*": a "?" after "*" is dropped).
    std::mt19937 rng(53);
    const char alphabet[] = "AB?*";
    for (int k = 0; k < 4000; ++k) {
        QString pattern, text;
        const int pl = static_cast<int>(rng() % 9), tl = static_cast<int>(rng() % 10);
        for (int i = 0; i < pl; ++i)
            pattern += QLatin1Char(alphabet[rng() % 4]);
        for (int i = 0; i < tl; ++i)
            text += QLatin1Char("AB"[rng() % 2]);
        QString reference = pattern;
        while (reference.contains("*?"))
            reference.replace("*?", "*");
        SCOPED_TRACE(pattern.toStdString() + " / " + text.toStdString());
        ASSERT_EQ(MatchWildcard(text, pattern), ReferenceMatch(text, reference));
    }
}

// --- Language files ------------------------------------------------------------

TEST(FormulaRobustness, LanguageFileWithoutAKeyGivesTheDefaultText)
{
    const QString dir = kx::test::NewTempFolder();
    auto write = [&](const char* name, const char* text) {
        QFile out(dir + "/" + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return out.fileName();
    };
    const QString full = write("full.ini",
                               "[ArtFormula]\ncVariable=Variabel\ncDoesNotExists=findes ikke\n"
                               "cUnsatisfied=Uopfyldt\n");
    const QString partial = write("partial.ini", "[ArtFormula]\ncDoesNotExists=fehlt\n");
    const QString empty = write("empty.ini", "");
    TArtFormula f;
    auto missing = [&] {
        try {
            f.GetVar("Q");
        } catch (const FormulaException& e) {
            return e.Message();
        }
        return QString();
    };
    f.LoadLang(full);
    EXPECT_EQ(missing(), "Variabel Q findes ikke");
    EXPECT_EQ(FormulaErrorText(ER_FORWARD), "Uopfyldt");
    f.LoadLang(partial);
    EXPECT_EQ(missing(), "Variable Q fehlt");
    EXPECT_EQ(FormulaErrorText(ER_FORWARD), "Unsatisfied forward declaration");
    f.LoadLang(empty);
    EXPECT_EQ(missing(), "Variable Q does not exists");
}

// --- Generated and mutated texts -------------------------------------------

// Words and characters of the language, without loops (a generated loop may
// rightly run forever) and without functions that show boxes, draw random
// numbers or read the clock.
const char* const kAtoms[] = {"0",   "1",   "2,5", "15", "0,9", "3",    "1E3",   "$1F", "'A'",  "'ab'", "#65",  "''",
                              "T",   "P",   "S",   "F0", "PI",  "TRUE", "FALSE", "K1",  "K2",   "KC",   "-0",   "0/0",
                              "1/0", "NOT", "AND", "OR", "MOD", "DIV",  "BEGIN", "END", "THEN", "ELSE", "ENDIF"};
const char* const kCalls[] = {"SIN(",   "ABS(",   "MAX(",    "MIN(",   "SUM(",      "AVG(", "IF(",        "IFF(",
                              "INT(",   "TRUNC(", "ROUND(",  "SQRT(",  "LOG(",      "EXP(", "SIGN(",      "LENGTH(",
                              "CHR(",   "CODE(",  "CONCAT(", "POS(",   "ISNUMBER(", "F1(",  "F2(",        "FV(",
                              "BLOCK(", "VAL(",   "SET(",    "COUNT(", "STDDEV(",   "HEX(", "UPPERCASE(", "MIDSTR("};
const char* const kOperators[] = {"+", "-",  "*",  "/",  "^",  "\\",  "%",  "&",  "|",  "@",  "=",    "<",
                                  ">", "<=", ">=", "<>", "==", "XOR", "&&", "||", "<<", ">>", "BXOR", "LIKE"};
const char* const kDebris[] = {"(",  ")",   ";",     ",", "[",  "]", "$", ":=", "!",  "!!", "++", "--", " ",
                               "\n", "{c}", "//c\n", "'", "\"", "#", ".", "?",  "::", "$A", "$(", "_"};

class TGenerator {
public:
    explicit TGenerator(uint32_t seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
    template <size_t N>
    QString Any(const char* const (&words)[N])
    {
        return QString::fromLatin1(words[Pick(static_cast<int>(N))]);
    }

    QString Expr(int depth)
    {
        switch (depth <= 0 ? Pick(2) : Pick(9)) {
        case 0:
        case 1: return Any(kAtoms);
        case 2: return Expr(depth - 1) + Any(kOperators) + Expr(depth - 1);
        case 3: return QLatin1String(Pick(2) ? "-" : "!") + Expr(depth - 1);
        case 4: return QLatin1Char('(') + Expr(depth - 1) + QLatin1Char(')');
        case 5: return QStringLiteral("$V%1:=").arg(Pick(3)) + Expr(depth - 1);
        case 6: return QStringLiteral("IF(%1;%2;%3)").arg(Expr(depth - 1), Expr(depth - 1), Expr(depth - 1));
        default: {
            QString s = Any(kCalls);
            const int args = Pick(4);
            for (int i = 0; i < args; ++i)
                s += (i ? QStringLiteral(";") : QString()) + Expr(depth - 1);
            return s + QLatin1Char(')');
        }
        }
    }

    QString Mutate(QString s)
    {
        const int edits = 1 + Pick(4);
        for (int e = 0; e < edits; ++e) {
            const int at = s.isEmpty() ? 0 : Pick(static_cast<int>(s.size()) + 1);
            switch (Pick(6)) {
            case 0: s.insert(at, Any(kDebris)); break;
            case 1: s.insert(at, Any(kAtoms)); break;
            case 2: s.insert(at, Any(kOperators)); break;
            case 3: s.remove(at, 1 + Pick(4)); break;
            case 4: s.insert(at, s.mid(Pick(static_cast<int>(s.size()) + 1), 1 + Pick(8))); break;
            default: s.insert(at, QString(1 + Pick(40), Any(kDebris).at(0))); break;
            }
        }
        return s;
    }

private:
    std::mt19937 rng;
};

// A component with the symbols the generated texts use.
void Prepare(TArtFormula& f)
{
    f.AddUserFunction("F0", 0, [](TFormulaCalc& c) { return NumberItem(7 + c.Num()); });
    f.AddUserFunction("F1", 1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) * 2); });
    f.AddUserFunction(
        "F2", 2, [](TFormulaCalc& c) { return StringItem(c.ItemS(1) + c.ItemS(0)); },
        MakeDefArray({NumberItem(1), StringItem("x")}));
    f.AddUserFunction("FV", -1, [](TFormulaCalc& c) { return NumberItem(c.ItemN(0) + c.Num()); });
    f.AddUserConstant("K1", "T*2");
    f.AddUserConstant("K2", "(K1+1)");
    f.AddUserConstant("KC", "1+KC");
}

// Everything a run leaves: the result item, the stack height, the last
// function, the variables copied back, or the error with its line.
QString RunState(TArtFormula& f, bool step)
{
    f.Step = step;
    TCalcArray vals{NumberItem(10), NumberItem(8), StringItem("s")};
    QString r;
    try {
        f.Compute(3, &vals);
        const TCalcItem& top = *f.Calc().Item(0);
        uint64_t bits = 0;
        std::memcpy(&bits, &top.data, sizeof bits);
        r = QStringLiteral("%1:%2:%3")
                .arg(int(top.typ))
                .arg(top.typ == fdtnumber ? QString::number(bits, 16) : top.str);
    } catch (const Exception& e) {
        r = QStringLiteral("#%1 line %2").arg(e.Message()).arg(f.ErrLine());
    }
    r += QStringLiteral(" n=%1 fn=%2/%3").arg(f.Calc().Num()).arg(f.FunctionName()).arg(f.ParamCount());
    for (const TCalcItem& v : vals)
        r += QStringLiteral(" %1:%2:%3").arg(int(v.typ)).arg(v.data).arg(v.str);
    f.Step = false;
    return r;
}

bool MayLoop(const QString& text)
{
    const QString up = text.toUpper();
    for (const char* w : {"LOOP", "TILL", "SERIES", "FOR", "WHILE", "REPEAT"})
        if (up.contains(QLatin1String(w)))
            return true;
    return false;
}

TEST(FormulaRobustness, GeneratedTextsGetAnAnswerOrAClearErrorOnASmallStack)
{
    struct Result {
        int texts = 0, compiled = 0, ran = 0;
        QStringList failures;
    };
    auto result = std::make_shared<Result>();
    ASSERT_TRUE(RunOnSmallStack([result] {
        SetFormatSettings(TFormatSettings::EnUS());
        TGenerator gen(20531);
        TArtFormula f;
        Prepare(f);
        const QStringList vars{"T", "P", "S"};
        for (int k = 0; k < 3000; ++k) {
            QString text = gen.Expr(1 + gen.Pick(4));
            if (k % 3 != 0)
                text = gen.Mutate(text);
            ++result->texts;
            try {
                f.Compile(text, 3, &vars);
            } catch (const Exception& e) {
                if (e.Message().isEmpty())
                    result->failures << QStringLiteral("no message: ") + text;
                continue;
            } catch (const std::exception& e) {
                result->failures << QStringLiteral("compile %1: %2").arg(text, e.what());
                continue;
            }
            ++result->compiled;
            if (MayLoop(text))
                continue;
            ++result->ran;
            try {
                // The stored code step by step and its run-time form agree in
                // everything a run leaves.
                const QString direct = RunState(f, false);
                const QString stored = RunState(f, true);
                if (direct.contains(FormulaMessageText(kmWrongBytecode)))
                    result->failures << QStringLiteral("refused %1: %2").arg(text, direct);
                if (direct != stored)
                    result->failures << QStringLiteral("%1\n  direct %2\n  stored %3").arg(text, direct, stored);
            } catch (const std::exception& e) {
                result->failures << QStringLiteral("run %1: %2").arg(text, e.what());
            }
        }
    }));
    EXPECT_EQ(result->texts, 3000);
    EXPECT_GT(result->compiled, 400);
    EXPECT_GT(result->ran, 300);
    EXPECT_TRUE(result->failures.isEmpty()) << result->failures.mid(0, 5).join("\n").toStdString();
}

// --- The run-time form of compiled code -----------------------------------------

TEST(FormulaRobustness, RunTimeFormFollowsTheStoredCodeAndItsTables)
{
    SetFormatSettings(TFormatSettings::EnUS());
    TArtFormula f;
    Prepare(f);
    const QStringList vars{"T", "P", "S"};
    // Operands that are texts, empty or not numbers take the operator routines.
    for (const char* text : {"IF(T<15; (15-T)*2.5; 0) + MAX(0; P*0.9 - 3)",
                             "S+1",
                             "S*2",
                             "T<S",
                             "MAX(T;S)",
                             "MIN(P;'4')",
                             "S-T",
                             "'7'*T",
                             "IF(S;1;2)",
                             "IF(T=S;1;2)",
                             "MAX(0/0;1)",
                             "MIN(1;0/0)",
                             "2^3^2-(-2)^2",
                             "7\\0",
                             "(1<2)+(2<=2)+(3>2)+(2>=3)+(1=1)+(1<>1)",
                             "F0+F1(T)*F2(;)",
                             "FV(1;2;3)/FV()",
                             "BLOCK($X:=T*2;$X+1)",
                             "BLOCK($T:=5;T*P)",
                             "''+1",
                             "''-1",
                             "-'a'"}) {
        SCOPED_TRACE(text);
        f.Compile(QString::fromLatin1(text), 3, &vars);
        EXPECT_EQ(RunState(f, false), RunState(f, true));
    }
    // Code kept by a caller and handed to another component runs there with
    // that component's functions.
    TArtFormula g;
    g.AddUserFunction("F0", 0, [](TFormulaCalc&) { return NumberItem(100); });
    g.Compile("0");
    f.Compile("F0*2");
    g.SetCompiled(f.Compiled());
    EXPECT_EQ(g.ComputeN(), 200);
    EXPECT_EQ(f.ComputeN(), 16);
    // Code changed in place by a caller is run as changed.
    QString code = f.Compiled();
    code[8] = QChar(char16_t('+'));  // 248 0 0 | 254 <2> | "*" | 224
    f.SetCompiled(code);
    EXPECT_EQ(f.ComputeN(), 10);
    // Code that would take more items than the stack holds, or jumps into an
    // instruction or before the start, is bad code and is not run at all.
    const QString wrong = FormulaMessageText(kmWrongBytecode);
    int calls = 0;
    f.AddUserFunction("COUNTED", 0, [&calls](TFormulaCalc&) { return NumberItem(++calls); });
    f.Compile("COUNTED+1");
    code = f.Compiled();
    code.insert(code.size() - 1, QChar(char16_t('+')));
    f.SetCompiled(code);
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
    f.Step = true;
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
    f.Step = false;
    EXPECT_EQ(calls, 0);
    f.Compile("IF(0;2;3)");
    code = f.Compiled();
    code[6] = QChar(char16_t(0xFFFF));
    code[7] = QChar(char16_t(0xFFFF));
    f.SetCompiled(code);
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
    code[6] = QChar(char16_t(9));  // inside the number of the first branch
    code[7] = QChar(char16_t(0));
    f.SetCompiled(code);
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
    f.Compile("1");
    f.SetCompiled(f.Compiled().left(3));  // a number cut short
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
    f.Compile("MAX(1;2)");
    code = f.Compiled();
    for (int i = 11; i < 15; ++i)
        code[i] = QChar(char16_t(0x7F7F));  // the count: a huge number
    f.SetCompiled(code);
    EXPECT_EQ(RobustMessage([&] { f.ComputeN(); }), wrong);
}

TEST(FormulaRobustness, ReplacedBuiltinIsCalledByCodeTranslatedBefore)
{
    TArtFormula f;
    f.Compile("MAX(1;5;3)");
    EXPECT_EQ(f.ComputeN(), 5);
    auto& entry = BuiltinFunctions()[biMAX];
    const pformulafunction saved = entry.fun;
    f.AddUserFunction(
        "max", -1, [](TFormulaCalc& c) { return NumberItem(-c.ItemN(0)); }, nullptr, false, true);
    EXPECT_EQ(f.ComputeN(), -3);  // the argument count, negated
    entry.fun = saved;
    f.Compile("MAX(1;5;3)");
    EXPECT_EQ(f.ComputeN(), 5);
}

// A body that switches step mode on mid-run: the rest runs step by step.
TEST(FormulaRobustness, StepModeSwitchedOnByABodyTakesOverTheRun)
{
    TArtFormula f;
    int steps = 0;
    f.OnStep = [&](TArtFormula*) { ++steps; };
    f.AddUserFunction("GO", 0, [&f](TFormulaCalc&) {
        f.Step = true;
        return NumberItem(2);
    });
    f.Compile("1+GO*3-1");
    EXPECT_EQ(f.ComputeN(), 6);
    EXPECT_EQ(steps, 6);  // the call, then 254 3, *, +, 254 1 and -
    f.Step = false;
}

}  // namespace
