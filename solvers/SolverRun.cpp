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

void TKxSolverCalc::TakeCbcValueAtItsBound(const QString& name)
{
    const QByteArray n = name.toLatin1();
    TKxSolverVariable* v = FVariables.Find(std::string_view(n.constData(), size_t(n.size())));
    if (!v) return;
    // Within the solver's feasibility tolerance a value just outside its bound is the
    // bound (a content of -1e-7 is an empty store); further off the solution breaks the
    // model and must not become a result.
    const auto off = [&](double Bound) { return std::abs(v->FValue - Bound) <= 1e-6 * std::max(1.0, std::abs(Bound)); };
    double bound = 0;
    QString side;
    if (v->FLowBound > -KxSolverInfinite && v->FValue < v->FLowBound) {
        bound = v->FLowBound;
        side = QStringLiteral("below its lower bound");
    } else if (v->FHiBound < KxSolverInfinite && v->FValue > v->FHiBound) {
        bound = v->FHiBound;
        side = QStringLiteral("above its upper bound");
    } else {
        return;
    }
    if (!off(bound))
        throw EConvertError(QStringLiteral("The value %1 of \"%2\" lies %3 %4 (by %5)")
                                .arg(QString::number(v->FValue, 'g', 10), name, side, QString::number(bound, 'g', 10),
                                     QString::number(std::abs(v->FValue - bound), 'g', 6)));
    v->FValue = bound;
}

bool TKxSolverCalc::ReadSol(const QString& solFn, bool allowNewVars)
{
    // Each variable counts once: a name given twice must not make up for a missing one.
    std::unordered_set<const TKxSolverVariable*> read;
    auto store = [&](const QString& name, double value, const QString& text, bool allowNew) {
        // "nan", "inf" and "1e999" read as numbers but are no solution values.
        if (!std::isfinite(value))
            throw EConvertError(QStringLiteral("The value '%1' of \"%2\" is not a finite number").arg(text, name));
        const QByteArray n = name.toLatin1();
        TKxSolverVariable& v = GetReadVariable(std::string_view(n.constData(), size_t(n.size())), allowNew);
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
            // CBC marks a value outside its bounds with "**" before the line.
            const bool marked = tok.size() == 5 && tok[0] == QLatin1String("**");
            if (marked) tok.removeFirst();
            if (tok.size() != 4) continue;
            take(tok[1], tok[2], allowNewVars);
            if (marked) TakeCbcValueAtItsBound(tok[1]);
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
