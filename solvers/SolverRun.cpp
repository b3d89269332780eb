// Running the solver programs on the LP file, reading their outcome from what they
// print, reading their solution files, and writing the solution into the engine model.
#include "solvers/AppRunnerUtils.h"
#include "solvers/SolverCalc.h"
#include "solvers/SolverCalcExternalRun.h"
#include "solvers/SolverNames.h"

#include "foundation/QELFileUtils.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace kx {

using solvernames::Make;

namespace {

const TFormatSettings& SolverNumberFormat()
{
    static const TFormatSettings fs = [] {
        TFormatSettings f = FormatSettings();
        f.DecimalSeparator = QLatin1Char('.');
        f.ThousandSeparator = QLatin1Char(',');
        return f;
    }();
    return fs;
}

QString SolverGapText(double gap)
{
    return FloatToStr(gap, SolverNumberFormat());
}

double SolverNumber(const QString& text)
{
    // The plain numbers of a solution file's tens of thousands of lines are read
    // directly; anything else (blanks, "inf", a bad value for the message) goes the
    // general way.
    const qsizetype n = text.size();
    if (n > 0 && n < 64) {
        char buffer[64];
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || (c == '+' && i > 0);
            buffer[i] = char(c);
        }
        double value = 0;
        if (plain) {
            const auto [end, error] = std::from_chars(buffer, buffer + n, value);
            if (error == std::errc() && end == buffer + n) return value;
        }
    }
    return StrToFloat(text.trimmed(), SolverNumberFormat());
}

// A line's tokens: split at runs of blanks and control characters.
QStringList SolverTokens(const QString& line)
{
    // By hand: a solution file has a line for each of a model's tens of thousands of
    // columns and rows, and a pattern's split costs more than the solve's reading.
    QStringList tokens;
    const QChar* data = line.constData();
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && data[i].unicode() <= 0x20) ++i;
        const qsizetype start = i;
        while (i < n && data[i].unicode() > 0x20) ++i;
        if (i > start) tokens.append(line.mid(start, i - start));
    }
    return tokens;
}

QStringList SolverFileLines(const QString& fn)
{
    QFile f(fn);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fn, f.errorString()));
    return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
}

void SolverWriteAscii(const QString& fn, const QStringList& lines)
{
    QByteArray text;
    for (const QString& l : lines) text += l.toLatin1() + "\r\n";
    WriteWholeFile(fn, text);
}

QString SolverChangeExt(const QString& fn, const QString& ext)
{
    const QFileInfo fi(fn);
    return QDir(fi.path()).filePath(fi.completeBaseName() + ext);
}

bool SolverNearOne(double v)
{
    return std::fabs(v - 1.0) <= 0.1;
}

}  // namespace

// --- the solver runner -----------------------------------------------------------------------------

namespace {

// Writes the program's output to the calculation's log while it runs; the user's stop
// request ends the program.
class TKxSolverRunner : public TAppRunner {
public:
    explicit TKxSolverRunner(TKxSolverCalc* calc) : FSolverCalc(calc) {}
    void HandleOutput(const QString& text) override
    {
        TAppRunner::HandleOutput(text);
        FSolverCalc->CalcEngine()->DoBasicLog(text);
    }
    void HandleErrorOutput(const QString& text) override
    {
        TAppRunner::HandleErrorOutput(text);
        FSolverCalc->CalcEngine()->DoBasicLog(QStringLiteral("ERROR: ") + text);
    }
    void HandleIdle(bool& abort) override
    {
        FSolverCalc->CalcEngine()->DataUpdated(0);
        abort = FSolverCalc->CalcEngine()->StopCalculation();
    }

private:
    TKxSolverCalc* FSolverCalc;
};

}  // namespace

TKxSolverProgramRun RunSolverProgramFor(TKxSolverCalc& Calc, const QString& Program, const QStringList& Args,
                                        int32_t MaxSeconds, bool Interruptible)
{
    TKxSolverRunner runner(&Calc);
    if (MaxSeconds > 0) {
        const int64_t limit = int64_t(MaxSeconds) * 1000;
        runner.TimeLimitMs = limit + std::max<int64_t>(limit, SolverMinOvertimeMs.load());
        // A program that writes its best solution when interrupted gets the chance.
        if (Interruptible) runner.InterruptGraceMs = 5000;
    }
    TKxSolverProgramRun run;
    try {
        runner.RunApp(QFileInfo(Program).absolutePath(), Program, Args);
    } catch (const EAppRunnerException&) {
        // The error text is in ErrorOutput; the caller raises it once it has the output.
    }
    run.Output = runner.Output;
    run.ErrorOutput = runner.ErrorOutput;
    run.Outcome = runner.Outcome;
    return run;
}

QString SolverRunFailure(const TAppRunOutcome& Outcome, int32_t MaxSeconds, std::initializer_list<int> AcceptedCodes)
{
    if (Outcome.TimedOut)
        return QStringLiteral("the program was still running well past the time limit of %1 s and was ended")
            .arg(MaxSeconds);
    if (Outcome.Started && !Outcome.Aborted && !Outcome.Crashed)
        for (int c : AcceptedCodes)
            if (Outcome.ExitCode == c) return QString();
    return Outcome.Describe();
}

void TKxSolverCalc::RunSolverProgram(const QString& program, const QStringList& args)
{
    TKxSolverProgramRun run = RunSolverProgramFor(*this, program, args, 0);
    FSolverOutput = run.Output;
    FSolverErrOutput = run.ErrorOutput;
    if (!run.ErrorOutput.isEmpty()) throw EAppRunnerException(run.ErrorOutput);
}

namespace {

// The first line of a file (empty when it cannot be read).
QString SolverFirstLine(const QString& fn)
{
    QFile f(fn);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(f.readLine()).trimmed();
}

// The capture of the last line that matches, trimmed (empty when none does).
QString SolverLineMatch(const QString& out, const QRegularExpression& re)
{
    QString last;
    for (QRegularExpressionMatchIterator it = re.globalMatch(out); it.hasNext();) last = it.next().captured(1).trimmed();
    return last;
}

// HiGHS's final "Model status        : Optimal" (the spacing differs between versions).
QString HighsModelStatus(const QString& out)
{
    static const QRegularExpression re(QStringLiteral("^Model\\s+status\\s*:\\s*([^\\r\\n]*)"),
                                       QRegularExpression::MultilineOption);
    return SolverLineMatch(out, re);
}

// The line under "# Primal solution values" of a HiGHS solution file: "Feasible",
// "Infeasible" or "None".
QString HighsPrimalStatus(const QString& solFn)
{
    QFile f(solFn);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    while (!f.atEnd())
        if (f.readLine().startsWith("# Primal solution values")) return QString::fromLocal8Bit(f.readLine()).trimmed();
    return QString();
}

// Why a HiGHS solution file that says "Feasible" is no whole solution (empty when it
// is): its "# Columns N" section must give N finite values and end at "# Rows".
QString HighsSolutionFault(const QString& solFn)
{
    QFile f(solFn);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the solution file cannot be read");
    qsizetype announced = -1, given = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromLocal8Bit(f.readLine()).trimmed();
        if (announced < 0) {
            if (line.startsWith(QLatin1String("# Columns"))) {
                bool ok = false;
                announced = line.mid(9).trimmed().toLongLong(&ok);
                if (!ok || announced < 0)
                    return QStringLiteral("the solution file's line \"%1\" gives no number of columns").arg(line);
            }
            continue;
        }
        if (line.startsWith(QLatin1String("# Rows"))) {
            if (given != announced)
                return QStringLiteral("the solution file gives %1 of the %2 columns it announces").arg(given).arg(announced);
            return QString();
        }
        const QStringList tok = SolverTokens(line);
        if (tok.size() != 2) continue;
        bool ok = false;
        const double v = tok[1].toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return QStringLiteral("the solution file gives no finite value for \"%1\" ('%2')").arg(tok[0], tok[1]);
        ++given;
    }
    if (announced < 0) return QStringLiteral("the solution file has no \"# Columns\" section");
    return QStringLiteral("the solution file is cut short: it gives %1 of the %2 columns it announces and no \"# Rows\" "
                          "section")
        .arg(given)
        .arg(announced);
}

// CBC's "Result - ..." line, for messages.
QString CbcResultLine(const QString& out)
{
    static const QRegularExpression re(QStringLiteral("^(Result - [^\\r\\n]*)"), QRegularExpression::MultilineOption);
    return SolverLineMatch(out, re);
}

// CPLEX's outcome line ("MIP - Integer optimal solution:  Objective = ...").
QString CplexOutcome(const QString& out)
{
    static const QRegularExpression re(
        QStringLiteral("^((?:MIP|Dual simplex|Primal simplex|Barrier|Network) - [^:\\r\\n]*)"),
        QRegularExpression::MultilineOption);
    return SolverLineMatch(out, re);
}

}  // namespace

// --- outcome texts -----------------------------------------------------------------------------------

void TKxSolverCalc::ParseCbcOutput()
{
    FResultGap = 0.0;
    FResultObjective = 0.0;
    const QString& out = FSolverOutput;
    auto valueAfter = [&out](qsizetype at) {
        const qsizetype colon = out.indexOf(QLatin1Char(':'), at);
        qsizetype end = out.indexOf(QLatin1Char('\n'), colon);
        if (end < 0) end = out.size();
        return SolverNumber(out.mid(colon + 1, end - colon - 1));
    };
    const qsizetype obj = out.indexOf(QLatin1String("Objective value:"));
    if (obj >= 0) {
        FResultObjective = valueAfter(obj);
    } else {
        // A pure LP prints its optimum as "Optimal objective 3 - 0 iterations ...".
        static const QRegularExpression lp(QStringLiteral("Optimal objective ([^ \\r\\n]+)"));
        const QRegularExpressionMatch m = lp.match(out);
        if (m.hasMatch()) FResultObjective = SolverNumber(m.captured(1));
    }
    const qsizetype lower = out.indexOf(QLatin1String("Lower bound:"));
    if (lower >= 0) {
        const double lb = valueAfter(lower);
        if (lb != 0.0) FResultGap = std::fabs(FResultObjective / lb - 1.0);
    }
}

void TKxSolverCalc::ParseGurobiOutput(bool& infeasible, bool& timeLimit)
{
    const QString& out = FSolverOutput;
    infeasible = out.contains(QLatin1String("Model is infeasible"));
    timeLimit = false;
    if (infeasible || !out.contains(QLatin1String("Time limit reached"))) return;
    timeLimit = true;
    infeasible = true;
    const qsizetype sc = out.indexOf(QLatin1String("Solution count"));
    if (sc < 0 || sc + 15 >= out.size()) return;
    if (out.at(sc + 15).digitValue() > 0) {
        infeasible = false;
        const qsizetype g = out.indexOf(QLatin1String("gap"), sc);
        if (g >= 0) {
            const qsizetype pct = out.indexOf(QLatin1Char('%'), g + 4);
            double v = 0.0;
            if (pct > g && TryStrToFloat(out.mid(g + 4, pct - g - 4).trimmed(), v, SolverNumberFormat()))
                FResultGap = v / 100.0;
            else
                FResultGap = 0.0;
        }
    }
}

void TKxSolverCalc::ParseHiGHSOutput(bool& infeasible, bool& timeLimit)
{
    const QString& out = FSolverOutput;
    const QString status = HighsModelStatus(out);
    // "Primal infeasible or unbounded" (presolve could not tell which) takes the
    // infeasible path, so that the retry with dummy units can still find a solution.
    infeasible = out.contains(QLatin1String("Status            Infeasible")) || status == QLatin1String("Infeasible") ||
                 status == QLatin1String("Primal infeasible or unbounded");
    timeLimit = false;
    if (out.contains(QLatin1String("Status            Time limit reached")) ||
        status == QLatin1String("Time limit reached")) {
        timeLimit = true;
        if (out.contains(QLatin1String("Solution status   -"))) infeasible = true;
    }
    const qsizetype g = out.indexOf(QLatin1String("  Gap     "));
    if (!infeasible && g >= 0) {
        const qsizetype pct = out.indexOf(QLatin1Char('%'), g + 5);
        double v = 0.0;
        if (pct > g && TryStrToFloat(out.mid(g + 5, pct - g - 5).trimmed(), v, SolverNumberFormat()))
            FResultGap = v / 100.0;
        else
            FResultGap = 0.0;
    }
}

// --- running ----------------------------------------------------------------------------------

QString TKxSolverCalc::CalculateLp(double gapRatio, int32_t maxSeconds, QString lpFn, QString solFn,
                                   const QString& optionsFn)
{
    QString result;
    FSolverOutput.clear();
    FSolverErrOutput.clear();
    FSolverErr = solvErrOk;
    FStoppedOnTimeLimit = false;
    if (FInfeasibleInCreateModel) {
        FSolverErr = solvErrProblemIsInfeasible;
        FSolverErrOutput = QStringLiteral("the model has no feasible solution (found while it was built)");
        return result;
    }
    if (lpFn.isEmpty()) lpFn = WriteLp(QString());
    if (solFn.isEmpty()) solFn = SolverChangeExt(lpFn, QStringLiteral(".sol"));
    const QString gap = SolverGapText(gapRatio);
    const QString seconds = QString::number(maxSeconds);
    const QString noSolutionInTime = QStringLiteral("no feasible solution within the time limit of %1 s").arg(maxSeconds);
    auto requireProgram = [](const QString& path, const char* what) {
        if (!QFileInfo(path).isFile())
            throw Exception(QString::fromLatin1(what) + QStringLiteral(" local path not available: ") + path);
    };
    // No usable solution: the outcome and why (SolverErrOutput).
    auto fail = [&](TKxSolverErr err, const QString& reason) {
        FSolverErr = err;
        FSolverErrOutput = reason;
        result.clear();
    };
    // Gurobi, CPLEX and HiGHS: the outcome from the two marks; without either the
    // program must have said that the solution is optimal.
    auto classify = [&](bool infeasible, bool timeLimit, bool optimal, const QString& status) {
        if (infeasible && timeLimit)
            fail(solvErrStoppedOnTimeLimitInfeasible, noSolutionInTime);
        else if (infeasible)
            fail(solvErrProblemIsInfeasible, status.isEmpty() ? QStringLiteral("infeasible") : status);
        else if (!timeLimit && !optimal)
            fail(solvErrUnknown, status.isEmpty() ? QStringLiteral("no optimal solution was reported")
                                                  : QStringLiteral("no optimal solution (%1)").arg(status));
        else {
            FStoppedOnTimeLimit = timeLimit;
            result = solFn;
        }
    };
    TAppRunOutcome ran;
    auto run = [&](const QString& program, const QStringList& args) {
        TKxSolverProgramRun r = RunSolverProgramFor(*this, program, args, maxSeconds, FSolverEngine == solvEngCbc);
        FSolverOutput = r.Output;
        FSolverErrOutput = r.ErrorOutput;
        ran = r.Outcome;
        // What a program ended on time says on its way out is no error of the solve: the
        // time limit is its outcome.
        if (!r.ErrorOutput.isEmpty() && !r.Outcome.TimedOut) throw EAppRunnerException(r.ErrorOutput);
    };
    auto stopped = [&]() {
        if (!FCalcEngine->StopCalculation()) return false;
        FSolverErr = solvStopped;
        result.clear();
        return true;
    };
    // A program that did not end by itself with an accepted exit code gives nothing
    // usable, whatever it printed or wrote.
    auto runFailed = [&](std::initializer_list<int> accepted) {
        const QString why = SolverRunFailure(ran, maxSeconds, accepted);
        if (why.isEmpty()) return false;
        fail(ran.TimedOut ? solvErrStoppedOnTimeLimitInfeasible : solvErrUnknown, why);
        return true;
    };
    // A solution left from an earlier run must not pass for this one's.
    QFile::remove(solFn);

    switch (FSolverEngine) {
    case solvEngCbc: {
        requireProgram(FCbcLocalPath, "Cbc");
        QStringList args{lpFn, QStringLiteral("ratio"), gap};
        // CBC counts its limit in CPU time unless told otherwise; the run is ended on wall
        // time, so on a busy machine it was ended before its own limit and lost its
        // incumbent. In wall time it stops itself first and writes what it found.
        if (maxSeconds > 0)
            args << QStringLiteral("timeMode") << QStringLiteral("elapsed") << QStringLiteral("sec") << seconds;
        const QStringList solveArgs{QStringLiteral("branch"), QStringLiteral("printingOptions"), QStringLiteral("all"),
                                    QStringLiteral("solution"), solFn};
        run(FCbcLocalPath, args + solveArgs);
        // CBC's preprocessing (its cut generators) can call a model infeasible whose
        // relaxation it has just solved: a period whose stand-ins for missing energy
        // make it feasible by construction (a line's loss at an empty site beside a
        // store) failed so. Solved once more without the preprocessing, it is solved,
        // or its infeasibility is the search's own.
        if (!ran.TimedOut && !stopped() &&
            FSolverOutput.contains(QLatin1String("Pre-processing says infeasible or unbounded")) &&
            FSolverOutput.contains(QLatin1String("Continuous objective value is"))) {
            QFile::remove(solFn);
            run(FCbcLocalPath, args + QStringList{QStringLiteral("preprocess"), QStringLiteral("off")} + solveArgs);
        }
        // CBC ends its lines with LF alone.
        if (FSolverOutput.contains(QLatin1String("Version"))) {
            const QStringList lines = FSolverOutput.split(QLatin1Char('\n'));
            if (lines.size() > 2) FSolverEngineVersion = lines[1].trimmed();
        }
        // Ended by the driver past its limit, CBC is interrupted as by Ctrl+C first: it
        // then writes its incumbent ("Result - User ctrl-c", a "Stopped on ..." file),
        // which counts as a stop on the time limit.
        const bool interrupted = ran.TimedOut && ran.Interrupted;
        if (stopped() || (!interrupted && runFailed({0}))) break;
        const QString& out = FSolverOutput;
        if (interrupted && !QFileInfo::exists(solFn)) {
            fail(solvErrStoppedOnTimeLimitInfeasible, SolverRunFailure(ran, maxSeconds, {0}));
            break;
        }
        const bool timeLimit = interrupted || out.contains(QLatin1String("Result - Stopped on time limit"));
        if (timeLimit) {
            FStoppedOnTimeLimit = true;
            if (out.contains(QLatin1String("No feasible solution found"))) {
                fail(solvErrStoppedOnTimeLimitInfeasible, noSolutionInTime);
                break;
            }
        } else {
            static const char* const infeasibleTexts[] = {
                "Problem is infeasible", "Result - Problem proven infeasible", "No feasible solution found",
                "Pre-processing says infeasible or unbounded", "Result - Linear relaxation infeasible"};
            static const char* const unboundedTexts[] = {"Problem is unbounded", "Result - Linear relaxation unbounded",
                                                         "Dual infeasible"};
            QString infeasible, unbounded;
            for (const char* t : infeasibleTexts)
                if (infeasible.isEmpty() && out.contains(QLatin1String(t))) infeasible = QString::fromLatin1(t);
            for (const char* t : unboundedTexts)
                if (unbounded.isEmpty() && out.contains(QLatin1String(t))) unbounded = QString::fromLatin1(t);
            if (!infeasible.isEmpty()) {
                fail(solvErrProblemIsInfeasible, infeasible);
                break;
            }
            if (!unbounded.isEmpty()) {
                fail(solvErrUnknown, QStringLiteral("the problem is unbounded (%1)").arg(unbounded));
                break;
            }
            // A MIP ends with the "Result" line, a pure LP with Clp's status line.
            if (!out.contains(QLatin1String("Result - Optimal solution found")) &&
                !out.contains(QLatin1String("Optimal - objective value"))) {
                const QString line = CbcResultLine(out);
                fail(solvErrUnknown, line.isEmpty() ? QStringLiteral("no optimal solution was reported")
                                                    : QStringLiteral("no optimal solution (%1)").arg(line));
                break;
            }
        }
        // The solution file's header states its status too ("Optimal - objective value
        // 3", "Stopped on time - ...", "Unbounded - ...").
        const QString head = SolverFirstLine(solFn);
        // Interrupted, CBC names what it was doing when stopped ("Stopped on iterations").
        const bool usable = timeLimit ? head.startsWith(QLatin1String(interrupted ? "Stopped on" : "Stopped on time")) ||
                                            head.startsWith(QLatin1String("Optimal"))
                                      : head.startsWith(QLatin1String("Optimal"));
        if (QFileInfo::exists(solFn) && (!usable || head.contains(QLatin1String("no integer solution")))) {
            fail(timeLimit ? solvErrStoppedOnTimeLimitInfeasible : solvErrUnknown,
                 QStringLiteral("the solution file's status is \"%1\"").arg(head));
            break;
        }
        ParseCbcOutput();
        result = solFn;
        break;
    }
    case solvEngGurobiLocal: {
        requireProgram(FGurobiLocalPath, "Gurobi");
        QStringList args{QStringLiteral("MIPGap=") + gap, QStringLiteral("ResultFile=") + solFn};
        if (maxSeconds > 0) args << QStringLiteral("TimeLimit=") + seconds;
        args << lpFn;
        run(FGurobiLocalPath, args);
        if (FSolverOutput.contains(QLatin1String("Gurobi Optimizer version"))) {
            static const QRegularExpression at(QStringLiteral("Gurobi Optimizer version|\\("));
            const QStringList pieces = FSolverOutput.split(at);
            if (pieces.size() > 2) FSolverEngineVersion = QStringLiteral("Version ") + pieces[1].trimmed();
        }
        if (stopped() || runFailed({0})) break;
        bool infeasible = false, timeLimit = false;
        ParseGurobiOutput(infeasible, timeLimit);
        const QString& out = FSolverOutput;
        const QString status = out.contains(QLatin1String("Model is infeasible")) ? QStringLiteral("Model is infeasible")
                               : out.contains(QLatin1String("Model is unbounded")) ? QStringLiteral("Model is unbounded")
                                                                                    : QString();
        classify(infeasible, timeLimit, out.contains(QLatin1String("Optimal solution found")), status);
        break;
    }
    case solvEngCplex: {
        requireProgram(FCplexLocalPath, "CPLEX");
        const QString cmd = SolverChangeExt(lpFn, QStringLiteral(".cmd"));
        SolverWriteAscii(cmd, {QStringLiteral("set mip tolerances mipgap ") + gap,
                               QStringLiteral("set timelimit ") + seconds, QStringLiteral("read ") + lpFn,
                               QStringLiteral("mipopt"), QStringLiteral("write ") + solFn, QStringLiteral("quit")});
        run(FCplexLocalPath, {QStringLiteral("-f"), cmd});
        if (FSolverOutput.contains(QLatin1String("Edition"))) {
            const QString first = FSolverOutput.section(QLatin1Char('\n'), 0, 0);
            const QStringList pieces = first.split(QLatin1String("Edition"));
            if (pieces.size() > 1) FSolverEngineVersion = pieces[1].trimmed();
        }
        if (stopped() || runFailed({0})) break;
        // "MIP - Integer optimal solution", "MIP - Time limit exceeded, integer feasible",
        // "Dual simplex - Optimal", "MIP - Integer unbounded", ...
        const QString status = CplexOutcome(FSolverOutput);
        const bool timeLimit = status.contains(QLatin1String("Time limit exceeded"));
        const bool infeasible = FSolverOutput.contains(QLatin1String("MIP - Integer infeasible")) ||
                                status.endsWith(QLatin1String("Infeasible")) ||
                                (timeLimit && !status.contains(QLatin1String("integer feasible")));
        const bool optimal = status.contains(QLatin1String("ptimal"));
        classify(infeasible, timeLimit, optimal, status);
        FResultGap = 0.0;
        break;
    }
    case solvEngHiGHS: {
        requireProgram(FHiGHSLocalPath, "HiGHS");
        const QString options = optionsFn.isEmpty() ? SolverChangeExt(lpFn, QStringLiteral(".options")) : optionsFn;
        QFile::remove(options);
        QStringList lines{QStringLiteral("mip_rel_gap=") + gap};
        if (FDisablePreSolve) lines << QStringLiteral("presolve=off");
        SolverWriteAscii(options, lines);
        QStringList args{lpFn, QStringLiteral("--parallel"), QStringLiteral("on"), QStringLiteral("--solution_file"),
                         solFn, QStringLiteral("--options_file"), options};
        if (maxSeconds > 0) args << QStringLiteral("--time_limit") << seconds;
        run(FHiGHSLocalPath, args);
        if (FSolverOutput.contains(QLatin1String("HiGHS"))) {
            static const QRegularExpression at(QStringLiteral("HiGHS|\\["));
            const QStringList pieces = FSolverOutput.split(at);
            if (pieces.size() > 2) FSolverEngineVersion = QStringLiteral("Version ") + pieces[1].trimmed();
        }
        // HiGHS exits with its run status: 0 ok, 1 warning (a limit was reached).
        if (stopped() || runFailed({0, 1})) break;
        bool infeasible = false, timeLimit = false;
        ParseHiGHSOutput(infeasible, timeLimit);
        const QString status = HighsModelStatus(FSolverOutput);
        classify(infeasible, timeLimit, status == QLatin1String("Optimal"),
                 status.isEmpty() ? QString() : QStringLiteral("model status ") + status);
        if (result.isEmpty() || !QFileInfo::exists(solFn)) break;
        const QString primal = HighsPrimalStatus(solFn);
        if (primal != QLatin1String("Feasible"))
            fail(timeLimit ? solvErrStoppedOnTimeLimitInfeasible : solvErrUnknown,
                 QStringLiteral("the solution file holds no feasible solution (\"%1\")").arg(primal));
        else if (const QString fault = HighsSolutionFault(solFn); !fault.isEmpty())
            fail(solvErrUnknown, fault);
        break;
    }
    case solvEngGurobiSpool: {
        if (!QFileInfo(FGurobiSpoolPath).isDir())
            throw Exception(QStringLiteral("Gurobi spool path not available: ") + FGurobiSpoolPath);
        const QString base = QDir(FGurobiSpoolPath).filePath(
            QStringLiteral("Spool-") + QUuid::createUuid().toString(QUuid::WithBraces));
        const QString spoolLp = base + QStringLiteral(".lp"), go = base + QStringLiteral(".go"),
                      done = base + QStringLiteral(".done"), sol = base + QStringLiteral(".sol");
        // The service sees the model only whole.
        CopyWholeFile(lpFn, spoolLp);
        SolverWriteAscii(go, {QStringLiteral("MIPGap=") + gap});
        // The service answers with ".done"; the wait ends at the stop request or its limit.
        QElapsedTimer waited;
        waited.start();
        bool answered = false;
        while (!(answered = QFileInfo::exists(done))) {
            if (FCalcEngine->StopCalculation() || waited.elapsed() >= SpoolWaitLimitMs) break;
            FCalcEngine->DataUpdated(0);
            QThread::msleep(100);
        }
        if (!answered) {
            FSolverErr = FCalcEngine->StopCalculation() ? solvStopped : solvErrUnknown;
            if (FSolverErr == solvErrUnknown)
                FSolverErrOutput = QStringLiteral("The spool service gave no answer within %1 s").arg(SpoolWaitLimitMs / 1000);
        } else {
            QFile d(done);
            if (d.open(QIODevice::ReadOnly)) FSolverOutput = QString::fromLocal8Bit(d.readAll());
            d.close();
            if (QFileInfo::exists(sol)) {
                try {
                    CopyWholeFile(sol, solFn);
                    result = solFn;
                } catch (const EInOutError& e) {
                    fail(solvErrUnknown, e.Message());
                }
            } else {
                fail(solvErrProblemIsInfeasible, QStringLiteral("the spool service answered without a solution"));
            }
        }
        for (const QString& f : {spoolLp, go, done, sol}) QFile::remove(f);
        break;
    }
    case solvEngExternal: {
        // A user-defined program that takes LP files answers with an LP result document.
        const QString program = FExternalSetup.LocalExePath;
        if (!QFileInfo(program).isFile())
            throw Exception(QStringLiteral("External local path not available: ") + program);
        if (FLpRoundTo < -20 || FLpRoundTo > 20) throw ERangeError();
        const double roundedGap = FLpRoundTo != 0 ? RoundTo(gapRatio, FLpRoundTo) : gapRatio;
        QStringList args{QStringLiteral("/Hide"), QStringLiteral("/LpFn"), lpFn, QStringLiteral("/SolFn"), solFn,
                         QStringLiteral("/gap"), SolverGapText(roundedGap)};
        if (maxSeconds > 0) args << QStringLiteral("/MaxSec") << seconds;
        QFile::remove(solFn);
        FExternalResult = TKxSolverCalcExternalLpResultReader();
        run(program, args);
        if (stopped() || runFailed({0})) break;
        if (!QFileInfo::exists(solFn)) {
            fail(solvErrUnknown, QStringLiteral("the program wrote no result document"));
            break;
        }
        FExternalResult.ReadResult(solFn);
        const TKxSolverCalcExternalData& d = FExternalResult.Data();
        FSolverErr = ExternalResultError(d);
        if (FSolverErr != solvErrOk) {
            fail(FSolverErr, QStringLiteral("result status \"%1\"").arg(d.SolverStatus));
        } else {
            FResultGap = d.ResultGap;
            FResultObjective = d.ResultObjective;
            FStoppedOnTimeLimit = d.StoppedOnTimeLimit;
            FSolverOutput = d.SolverOutput;
            result = solFn;
        }
        break;
    }
    default:
        throw Exception(QStringLiteral("No solver program for solver kind %1").arg(int(FSolverEngine)));
    }
    if (FSolverErr == solvErrOk && (result.isEmpty() || !QFileInfo::exists(result)))
        fail(solvErrUnknown, QStringLiteral("the program wrote no solution file"));
    return result;
}

// --- solution files ------------------------------------------------------------------------------

TKxSolverVariable& TKxSolverCalc::GetReadVariable(std::string_view name, bool allowNew)
{
    if (TKxSolverVariable* v = FVariables.Find(name)) return *v;
    if (!allowNew)
        throw EListError(QStringLiteral("Item not found: the solution names \"%1\", which is not a variable of the model")
                             .arg(QString::fromLatin1(name.data(), qsizetype(name.size()))));
    return FVariables.Add(name, false, 0.0, 0.0);
}

double MilpFeasibilityTolerance(TKxSolverEngine Engine, bool Integers)
{
    switch (Engine) {
    case solvEngCbc:
        return std::max(CbcPrimalTolerance, Integers ? CbcIntegerTolerance : 0.0);
    case solvEngHiGHS:
        return std::max(HighsPrimalFeasibilityTolerance, Integers ? HighsMipFeasibilityTolerance : 0.0);
    default:
        return 1e-6;
    }
}

namespace {

// How far a value lies past a bound of its variable (0: within them; NaN, no value, counts
// as within), which bound and which side.
double PastBound(const TKxSolverVariable& V, double& Bound, bool& Below)
{
    Below = !IsUnboundedLowBound(V.FLowBound) && V.FValue < V.FLowBound;
    if (Below) {
        Bound = V.FLowBound;
        return V.FLowBound - V.FValue;
    }
    if (!IsUnboundedHiBound(V.FHiBound) && V.FValue > V.FHiBound) {
        Bound = V.FHiBound;
        return V.FValue - V.FHiBound;
    }
    return 0.0;
}

// A column past its bound by more than the solver's tolerance itself: its rows (index,
// coefficient) and the smallest over them of the row's largest coefficient in units of
// its own.
struct TFarColumn {
    std::vector<std::pair<size_t, double>> Rows;
    double RowScale = HUGE_VAL;
};

}  // namespace

void TKxSolverCalc::TakeValuesAtTheirBounds(const std::unordered_set<const TKxSolverVariable*>& Added,
                                            const std::unordered_set<const TKxSolverVariable*>& Marked)
{
    // How far past its bound a value may lie within the solver's tolerance. HiGHS checks
    // a solution on the model as written (primal_feasibility_tolerance; with integers
    // mip_feasibility_tolerance). CBC (Clp) checks it on its scaled model, where a row
    // counts in units of about its largest coefficient: that column may lie the
    // tolerance past its bound unmarked, so the row may miss by the tolerance times the
    // coefficient, and a column whose excess moves none of its rows further is within
    // CBC's tolerance too. The stand-in for missing energy, while its column was a share
    // of its 1,000,000 MW, let a node's balance row miss by 0.1 MW, and CBC left a line's
    // flow 0.0003 MW past its capacity beside it. CBC marks ("**") each value past its bound
    // by more than its tolerance; one it left unmarked is within it, though its file's
    // eight digits may show it further off (1.0000001 for a value within 1e-7 of 1).
    if (FSolverEngine != solvEngCbc && FSolverEngine != solvEngHiGHS) return;
    const bool cbc = FSolverEngine == solvEngCbc;
    bool integers = false;
    for (int32_t i = 0; i < FVariables.Count() && !integers; ++i)
        integers = FVariables.Items(i).FKind != TKxSolverVarKind::Continuous;
    const double tolerance = MilpFeasibilityTolerance(FSolverEngine, integers);
    double bound = 0;
    bool below = false;
    std::unordered_map<const TKxSolverVariable*, TFarColumn> far;
    if (cbc)
        for (const TKxSolverVariable* v : Marked)
            if (!Added.contains(v) && PastBound(*v, bound, below) > tolerance) far.emplace(v, TFarColumn{});
    // The rows of those columns, read only when there are any; then the rows of the
    // columns that could carry their excess (below).
    std::vector<TLpRowTerm> terms;
    std::string_view op, rhs;
    const auto eachRow = [&](const std::function<void(size_t, const std::vector<TLpRowTerm>&)>& Take) {
        for (size_t r = 0; r < FConstraints.size(); ++r)
            if (ReadLpRowTerms(FConstraints[r].FConstraint, terms, op, rhs)) Take(r, terms);
    };
    std::unordered_map<TKxSolverVariable*, std::vector<std::pair<size_t, double>>> mirrorRows;
    if (!far.empty())
        eachRow([&](size_t R, const std::vector<TLpRowTerm>& Terms) {
            double largest = 0;
            for (const TLpRowTerm& t : Terms) largest = std::max(largest, std::abs(t.Coef));
            for (const TLpRowTerm& t : Terms)
                if (const TKxSolverVariable* v = FVariables.Find(t.Name))
                    if (const auto it = far.find(v); it != far.end() && t.Coef != 0) {
                        it->second.RowScale = std::min(it->second.RowScale, largest / std::abs(t.Coef));
                        it->second.Rows.emplace_back(R, t.Coef);
                        // In its first row, each column of the opposite coefficient may
                        // be its mirror (below).
                        if (it->second.Rows.size() == 1)
                            for (const TLpRowTerm& o : Terms)
                                if (o.Coef == -t.Coef)
                                    if (TKxSolverVariable* m = FVariables.Find(o.Name)) mirrorRows[m];
                    }
        });
    if (!mirrorRows.empty())
        eachRow([&](size_t R, const std::vector<TLpRowTerm>& Terms) {
            for (const TLpRowTerm& t : Terms)
                if (TKxSolverVariable* v = FVariables.Find(t.Name))
                    if (const auto it = mirrorRows.find(v); it != mirrorRows.end()) it->second.emplace_back(R, t.Coef);
        });
    // The column that appears in exactly the rows of Far with the opposite coefficient
    // (the line's other direction beside a line's flow): a change of both by the same
    // amount leaves every row as it was.
    const auto mirrorOf = [&](const TFarColumn& Far) -> TKxSolverVariable* {
        for (auto& [m, rows] : mirrorRows) {
            if (rows.size() != Far.Rows.size()) continue;
            bool same = true;
            for (size_t k = 0; k < rows.size() && same; ++k)
                same = rows[k].first == Far.Rows[k].first && rows[k].second == -Far.Rows[k].second;
            if (same) return m;
        }
        return nullptr;
    };
    for (int32_t i = 0; i < FVariables.Count(); ++i) {
        TKxSolverVariable& v = FVariables.Items(i);
        if (Added.contains(&v)) continue;
        const double off = PastBound(v, bound, below);
        if (off == 0.0) continue;
        const auto it = far.find(&v);
        // CBC's file gives eight significant digits: half of the last is its reading's own
        // error (101.98155 for a value within its tolerance of 101.9815471).
        const double printed = cbc && v.FValue != 0 ? 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(v.FValue))) - 7) : 0.0;
        const double allowed = (it != far.end() && std::isfinite(it->second.RowScale)
                                    ? tolerance * std::max(1.0, it->second.RowScale)
                                    : tolerance) +
                               printed;
        if (off > allowed && (!cbc || Marked.contains(&v)))
            throw ELpSolutionOutsideBounds(
                QStringLiteral("The value %1 of \"%2\" lies %3 %4 (by %5), further than %6's tolerance allows (%7)")
                    .arg(QString::number(v.FValue, 'g', 10), QString::fromLatin1(v.FName.data(), qsizetype(v.FName.size())),
                         below ? QStringLiteral("below its lower bound") : QStringLiteral("above its upper bound"),
                         QString::number(bound, 'g', 10), QString::number(off, 'g', 6),
                         FSolverEngine == solvEngCbc ? QStringLiteral("CBC") : QStringLiteral("HiGHS"),
                         QString::number(allowed, 'g', 6)));
        // A flow of a line below 0 is the flow of its other direction: that one carries
        // it, where it has room, and no balance moves.
        const double change = bound - v.FValue;
        if (it != far.end())
            if (TKxSolverVariable* m = mirrorOf(it->second)) {
                const double moved = m->FValue + change;
                if (moved >= m->FLowBound && (IsUnboundedHiBound(m->FHiBound) || moved <= m->FHiBound)) m->FValue = moved;
            }
        v.FValue = bound;
    }
}

bool TKxSolverCalc::ReadSol(const QString& solFn, bool allowNewVars)
{
    // Each variable counts once: a name given twice must not make up for a missing one.
    std::unordered_set<const TKxSolverVariable*> read, added, marked;
    auto store = [&](const QString& name, double value, const QString& text, bool allowNew) {
        // "nan", "inf" and "1e999" read as numbers but are no solution values.
        if (!std::isfinite(value))
            throw EConvertError(QStringLiteral("The value '%1' of \"%2\" is not a finite number").arg(text, name));
        const QByteArray n = name.toLatin1();
        const std::string_view key(n.constData(), size_t(n.size()));
        if (allowNew && !FVariables.Find(key)) added.insert(&GetReadVariable(key, true));
        TKxSolverVariable& v = GetReadVariable(key, allowNew);
        v.FValue = value;
        read.insert(&v);
    };
    auto take = [&](const QString& name, const QString& value, bool allowNew) {
        store(name, SolverNumber(value), value, allowNew);
    };
    switch (FSolverEngine) {
    case solvEngCbc: {
        // From the last line up: the columns follow the rows, and the first column has
        // index 0.
        const QStringList lines = SolverFileLines(solFn);
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            QStringList tok = SolverTokens(lines[i]);
            // CBC marks a value outside its bounds with "**" before the line (checked
            // with every other value below).
            const bool mark = tok.size() == 5 && tok[0] == QLatin1String("**");
            if (mark) tok.removeFirst();
            if (tok.size() != 4) continue;
            take(tok[1], tok[2], allowNewVars);
            if (mark) {
                const QByteArray n = tok[1].toLatin1();
                if (const TKxSolverVariable* v = FVariables.Find(std::string_view(n.constData(), size_t(n.size()))))
                    marked.insert(v);
            }
            bool ok = false;
            const int index = tok[0].toInt(&ok);
            if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(tok[0]));
            if (index == 0) break;
        }
        break;
    }
    case solvEngGurobiLocal:
    case solvEngGurobiSpool:
        for (const QString& line : SolverFileLines(solFn)) {
            const QStringList tok = SolverTokens(line);
            if (tok.size() == 2) take(tok[0], tok[1], false);
        }
        break;
    case solvEngCplex: {
        QFile f(solFn);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(solFn, f.errorString()));
        // The elements inside "variables", by their "name" and "value" attributes (an LP
        // solution's variables also carry a reduced cost).
        QXmlStreamReader xml(&f);
        int depth = 0, varsDepth = -1;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType tt = xml.readNext();
            if (tt == QXmlStreamReader::StartElement) {
                ++depth;
                if (varsDepth < 0 && xml.name() == QLatin1String("variables"))
                    varsDepth = depth;
                else if (varsDepth >= 0 && depth == varsDepth + 1) {
                    const QXmlStreamAttributes a = xml.attributes();
                    take(a.value(QLatin1String("name")).toString(), a.value(QLatin1String("value")).toString(), false);
                }
            } else if (tt == QXmlStreamReader::EndElement) {
                if (depth == varsDepth) varsDepth = -1;
                --depth;
            }
        }
        if (xml.hasError())
            throw EConvertError(QStringLiteral("The CPLEX solution \"%1\" is not readable: %2").arg(solFn, xml.errorString()));
        break;
    }
    case solvEngHiGHS: {
        bool objective = false, columns = false;
        for (const QString& line : SolverFileLines(solFn)) {
            if (!objective && line.startsWith(QLatin1String("Objective "))) {
                objective = true;
                const QStringList tok = SolverTokens(line);
                if (tok.size() == 2) {
                    FResultObjective = SolverNumber(tok[1]);
                    if (!std::isfinite(FResultObjective))
                        throw EConvertError(QStringLiteral("The objective '%1' is not a finite number").arg(tok[1]));
                }
                continue;
            }
            if (line.startsWith(QLatin1String("# Rows"))) break;
            if (!columns) {
                columns = line.startsWith(QLatin1String("# Columns"));
                continue;
            }
            const QStringList tok = SolverTokens(line);
            if (tok.size() == 2) take(tok[0], tok[1], allowNewVars);
        }
        break;
    }
    case solvEngExternal: {
        // The values came with the LP result document that CalculateLp read.
        for (const TKxSolverCalcExternalLpItem& item : FExternalResult.Variables())
            store(item.Name, item.Value, QString::number(item.Value), allowNewVars);
        break;
    }
    default:
        throw Exception(QStringLiteral("No reader for the solution of solver kind %1").arg(int(FSolverEngine)));
    }
    TakeValuesAtTheirBounds(added, marked);
    return int32_t(read.size()) == FVariables.Count();
}

// --- the solution in the engine model ---------------------------------------------------------------

double TKxSolverCalc::DeltaOfSingleUnit(TeEngBaseDataLoads* line, int32_t t, double v)
{
    const std::span<double> l = line->GetValue(t);
    const size_t n = l.size();
    if (n < 2) return v > 0 ? 1.0 : 0.0;
    const double e = EngCompareEpsilon;
    if (v >= l[0] - e) return 1.0;
    if (v < l[n - 1] - e) return -1.0;
    if (std::fabs(v - l[n - 1]) <= e) return 0.0;
    const double g = 1.0 / double(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        if (l[i] > v && v >= l[i + 1])
            return 1.0 - double(i + 1) * g + g * (v - l[i + 1]) / (l[i] - l[i + 1]);
    return 0.0;
}

void TKxSolverCalc::SolutionToModel()
{
    FN = FCalcEngine->NumberOfPeriods();
    TeEngNodeList& nodes = FCalcEngine->Nodes();
    TeEngEnergyTypeList& types = FCalcEngine->EnergyTypes();
    for (int32_t t = 0; t < FN; ++t)
        for (int32_t k = 0; k < nodes.Count(); ++k) {
            TeEngEnergyConversionUnitList& units = nodes.Items(k)->EnergyConversionUnits();
            for (int32_t i = 0; i < units.Count(); ++i) {
                TeEngEnergyConversionUnit* u = units.Items(i);
                const TKxSolverVariable* uc = CanChangeUnit(u, t) ? GetUnitChangeVariable(u, t) : nullptr;
                u->SetUnitChange(t, uc && SolverNearOne(uc->FValue));
            }
        }
    for (int32_t e = 0; e < types.Count(); ++e) {
        TeEngEnergyType* et = types.Items(e);
        for (int32_t t = 0; t < FN; ++t)
            for (int32_t k = 0; k < nodes.Count(); ++k) {
                TeEngNode* node = nodes.Items(k);
                TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().GetItemByEnergyType(et);
                if (b && !et->IgnoreWhenDistributingEnergy()) {
                    for (int32_t m = 0; b->StorageDefined() && m < b->Storages().Count(); ++m) {
                        TeEngStorage* st = b->Storages().Items(m);
                        const bool capCost = st->CapacityCost() != KxSolverInfinite;
                        if (capCost && t == 0) st->SetOptimalCapacity(GetStorageCapVariable(et, k, m, st).FValue);
                        if (t > 0)
                            st->SetSTu(t, GetStorageVariable(et, k, m, t, capCost ? st->MaxCapacity() : st->GetSTmax(t)).FValue);
                    }
                    if (t > 0) {
                        if (b->DumpDefined()) b->Dump()->SetDUap(t, GetDumpVariable(et, k, t, b->Dump()).FValue);
                        if (b->SupplyDefined()) {
                            TeEngSupply* su = b->Supply();
                            su->SetUsed(t, GetSupplyVariable(et, k, t, su).FValue);
                            if (t == 1 && su->PeakCost() != KxSolverInfinite && su->PeakCost() != 0.0)
                                su->SetPeakValue(GetSupplyPeakVariable(et, k, su).FValue);
                        }
                        for (TeEngTransmissionList* list : {&b->TransmissionsToOther(), &b->TransmissionsFromOther()})
                            for (int32_t i = 0; i < list->Count(); ++i) {
                                TeEngTransmission* tr = list->Items(i);
                                if (t == 1 && tr->CapacityCost() != KxSolverInfinite)
                                    tr->SetOptimalCapacity(GetTransCapVariable(tr).FValue);
                                if (tr->GetTRmax(t) > 0) tr->SetTRap(t, GetTransmissionVariable(et, tr, t).FValue);
                            }
                    }
                }
                TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
                for (int32_t i = 0; i < units.Count(); ++i) {
                    TeEngEnergyConversionUnit* u = units.Items(i);
                    if (t == 0 && u->CapacityCostAtDeltaEquals1() != KxSolverInfinite)
                        u->SetOptimalCapacityDelta(GetEcuCapVariable(u).FValue);
                    // Step 0 is the state carried in from before the period, which the
                    // model only reads: written back as the model's own (off, the
                    // lowest operating point, a start-up code) it made the first step
                    // count a start against it that the period before never ended in.
                    if (t == 0) continue;
                    if (u->GetUserLocked(t) || u->GetDelta(t) == -1.0 || u->GetMaxDelta(0, t) == 0.0) continue;
                    TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
                    if (!part) continue;
                    TeEngBaseDataLoads* line = part->GetLoads();
                    const int32_t n = int32_t(line->GetValue(t).size());
                    if (IsSelfUseStep(et, t) && !u->IsMarket()) {
                        line->SetMarketLoad(t, GetEcuMarketVariable(u, line, t).FValue);
                        line->SetSelfUseLoad(t, GetEcuSelfUseVariable(u, line, t).FValue);
                    }
                    if (u->GetMustRun(t) && n == 2 && !u->AllowPartialLoad()) {
                        u->SetDelta(t, t > 0 ? 1.0 : 0.0);
                        continue;
                    }
                    if (t == 1 && u->PeakCost() != KxSolverInfinite && u->PeakCost() != 0.0)
                        u->SetPeakValue(GetEcuPeakVariable(u, k).FValue);
                    if (u->IsSpecialSingleInputOutputUnit()) {
                        const double v = t == 0 ? 0.0 : GetDeltaVariable(u, 0, t, line->GetValue(t)[0]).FValue;
                        u->SetDelta(t, std::fabs(v) <= 1e-12 ? -2.0 : DeltaOfSingleUnit(line, t, v));
                        continue;
                    }
                    if (SolverNearOne(GetOnVariable(u, 0, t).FValue)) {
                        const double dmin = u->GetMinDelta(t);
                        double delta = dmin;
                        const bool segments = u->AllowPartialLoad() || u->GetAllowSingleIntervalStart(t) ||
                                              u->GetMaxDelta(0, t) != 1.0;
                        if (segments && n >= 2) {
                            const int32_t s = dmin > 0 ? n - 2 : n - 1;
                            for (int32_t lvl = 1; lvl <= s; ++lvl)
                                if (SolverNearOne(GetOnVariable(u, lvl, t).FValue))
                                    delta += GetDeltaVariable(u, lvl, t, u->GetMaxDelta(0, t)).FValue / double(n - 1);
                        }
                        u->SetDelta(t, delta);
                    } else {
                        const int32_t su = u->StartupPeriodInIntervals();
                        for (int32_t j = 0; j < su && t + j + 1 < FN; ++j)
                            if (SolverNearOne(GetStartVariable(u, t + j + 1).FValue))
                                u->SetDelta(t, double(EngStartupDeltaBase + su - j - 1));
                        const int32_t sd = u->ShutdownPeriodInIntervals();
                        for (int32_t j = 0; j < sd && t - j > 0; ++j)
                            if (SolverNearOne(GetStopVariable(u, t - j, true).FValue))
                                u->SetDelta(t, double(EngShutdownDeltaBase + j));
                    }
                }
            }
    }
}

}  // namespace kx
