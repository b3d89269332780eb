// The HiGHS launcher the driver starts (build/program/highs): its answers through the
// solver server it keeps are those of a fresh node process, byte for byte, and a server
// that is gone, stuck or busy never fails a solve. Each test has a runtime folder of its
// own, so it meets only the servers it started, and ends them.
#include "solvers/SolverCalc.h"
#include "tests/solvers/MilpFixtures.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::test {
namespace {

struct TLaunch {
    int Code = -1;
    QByteArray Out, Err, Solution;
};

class SolverHighsLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Beside the program, as the build places it: <build>/program/highs.
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        Launcher = QDir::cleanPath(QFileInfo(self).absolutePath() + QStringLiteral("/../../program/highs"));
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            GTEST_SKIP() << "node missing (scripts/install-deps.sh)";
        const QString modules = QDir(DataDir()).filePath(QStringLiteral("../../solvers/highs/node_modules/highs"));
        if (!QFileInfo::exists(modules + QStringLiteral("/package.json")))
            GTEST_SKIP() << "npm package highs missing (scripts/install-deps.sh)";
        ASSERT_TRUE(QFileInfo(Launcher).isExecutable()) << Launcher.toStdString();
        Runtime = NewTempFolder(QStringLiteral("highs-rt"));
        QFile::setPermissions(Runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Folder = NewTempFolder(QStringLiteral("highs-run"));

        std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(ChpBoilerStorePlant(13));
        TKxSolverCalc calc(eng.get(), solvEngHiGHS);
        calc.SetLpRoundTo(0);
        calc.CreateModel();
        Lp = calc.WriteLp(QDir(Folder).filePath(QStringLiteral("m.lp")));
        QFile options(QDir(Folder).filePath(QStringLiteral("m.options")));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write("mip_rel_gap=0.0001\n");
    }
    void TearDown() override
    {
        for (int pid : ServerPids()) kill(pid, SIGKILL);
    }

    QString SocketPath() const
    {
        const QDir dir(Runtime + QStringLiteral("/kalorimax-highs"));
        for (const QString& name : dir.entryList({QStringLiteral("highs-*")}, QDir::System | QDir::Files))
            if (!name.contains(QLatin1Char('.'))) return dir.filePath(name);
        return QString();
    }
    // Waits until a caller holds the server's lock (Held: its model is on the way or being
    // solved) or until no caller holds it.
    bool WaitUntilTheServerSolves(bool Held = true) const
    {
        const auto held = [this] {
            const QString path = SocketPath();
            if (path.isEmpty()) return false;
            const int fd = open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) return false;
            const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0;
            close(fd);
            return taken;
        };
        QElapsedTimer t;
        t.start();
        while (held() != Held) {
            if (t.elapsed() > WaitLimitMs) return false;
            QThread::msleep(10);
        }
        return true;
    }
    // A process's CPU time in clock ticks (user and system), -1 when it is gone.
    static long long CpuTicks(int Pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
    }
    // Waits until the server spends time on a model: a caller holds the lock and the
    // server's CPU time has grown well past Before and past what it had when the lock was
    // taken. A few ticks are not enough: on a busy machine the server may still be
    // finishing the answer before (or reading the request), and a caller stopped then has
    // not handed it the model yet. The big model takes about 2 s of CPU to solve.
    bool WaitUntilBusy(int Server, long long Before) const
    {
        if (!WaitUntilTheServerSolves()) return false;
        const long long from = std::max(Before, CpuTicks(Server));
        QElapsedTimer t;
        t.start();
        while (CpuTicks(Server) < from + 30) {
            if (t.elapsed() > WaitLimitMs) return false;
            QThread::msleep(10);
        }
        return true;
    }
    // The server listening on the socket, by the socket's peer credentials; 0: none.
    int ServerPid() const
    {
        const QByteArray path = QFile::encodeName(SocketPath());
        if (path.isEmpty()) return 0;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        int pid = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            ucred peer{};
            socklen_t size = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
        }
        close(fd);
        return pid;
    }
    std::vector<int> ServerPids() const
    {
        std::vector<int> pids;
        if (const int pid = ServerPid()) pids.push_back(pid);
        pids.insert(pids.end(), Started.begin(), Started.end());
        return pids;
    }

    // One run of the launcher with the driver's command line; Env adds to (or, with an
    // empty value, takes from) the environment.
    TLaunch Run(const QString& Solution, const QStringList& Env = {}, const QString& Model = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
        for (const QString& e : Env) env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(Folder);
        const QString sol = QDir(Folder).filePath(Solution);
        QFile::remove(sol);
        p.start(Launcher, {Model.isEmpty() ? Lp : Model, QStringLiteral("--parallel"), QStringLiteral("on"),
                           QStringLiteral("--solution_file"), Solution, QStringLiteral("--options_file"),
                           QStringLiteral("m.options"), QStringLiteral("--time_limit"), QStringLiteral("60")});
        TLaunch r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the launcher did not end";
            return r;
        }
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = p.readAllStandardOutput();
        r.Err = p.readAllStandardError();
        QFile f(sol);
        if (f.open(QIODevice::ReadOnly)) r.Solution = f.readAll();
        if (const int pid = ServerPid()) Started.push_back(pid);
        return r;
    }
    TLaunch Fresh(const QString& Solution) { return Run(Solution, {QStringLiteral("KX_HIGHS_NO_SERVER=1")}); }

    // An environment in which no node can start: a run that still solves was served.
    QStringList NoNode() const { return {QStringLiteral("PATH=") + Folder}; }

    static void ExpectSame(const TLaunch& Got, const TLaunch& Fresh)
    {
        EXPECT_EQ(Got.Code, Fresh.Code);
        EXPECT_EQ(Got.Err.toStdString(), Fresh.Err.toStdString());
        EXPECT_EQ(Got.Out.toStdString(), Fresh.Out.toStdString());
        EXPECT_TRUE(Got.Solution == Fresh.Solution) << Got.Solution.left(300).toStdString();
    }

    QString Launcher, Runtime, Folder, Lp;
    std::vector<int> Started;
};

TEST_F(SolverHighsLauncher, TheKeptServerAnswersAsAFreshProcess)
{
    const TLaunch fresh = Fresh(QStringLiteral("fresh.sol"));
    ASSERT_EQ(fresh.Code, 0) << fresh.Err.toStdString();
    ASSERT_TRUE(fresh.Solution.startsWith("Model status\nOptimal\n")) << fresh.Solution.left(200).toStdString();
    ASSERT_TRUE(fresh.Out.contains("Model status        : Optimal")) << fresh.Out.toStdString();

    // The first run starts the server; the next ones are served without starting node.
    ExpectSame(Run(QStringLiteral("first.sol")), fresh);
    ASSERT_NE(ServerPid(), 0) << "no server is listening";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectSame(Run(QStringLiteral("served.sol"), NoNode()), fresh);
    }
    // The server's folder and socket are closed to others.
    EXPECT_EQ(QFileInfo(Runtime + QStringLiteral("/kalorimax-highs")).permissions() & 0x0077, 0);

    // Refusals come through unchanged, with the exit code; names are the caller's.
    const TLaunch missing = Run(QStringLiteral("x.sol"), NoNode(), QStringLiteral("missing.lp"));
    EXPECT_EQ(missing.Code, 1);
    EXPECT_TRUE(missing.Err.startsWith("ERROR:   Cannot read the model file " +
                                       QFile::encodeName(QDir(Folder).filePath(QStringLiteral("missing.lp")))))
        << missing.Err.toStdString();
    EXPECT_TRUE(missing.Solution.isEmpty());
    const TLaunch freshMissing = Run(QStringLiteral("x.sol"), {QStringLiteral("KX_HIGHS_NO_SERVER=1")},
                                     QStringLiteral("missing.lp"));
    ExpectSame(missing, freshMissing);
}

TEST_F(SolverHighsLauncher, AServerGoneStuckOrBusyLeavesTheSolveToAFreshProcess)
{
    const TLaunch fresh = Fresh(QStringLiteral("fresh.sol"));
    ASSERT_EQ(fresh.Code, 0) << fresh.Err.toStdString();
    ExpectSame(Run(QStringLiteral("a.sol")), fresh);
    const int first = ServerPid();
    ASSERT_NE(first, 0);

    // Gone: its socket is left behind; the next run starts a new server.
    kill(first, SIGKILL);
    QElapsedTimer gone;
    gone.start();
    while (kill(first, 0) == 0 && gone.elapsed() < WaitLimitMs) QThread::msleep(10);
    ExpectSame(Run(QStringLiteral("b.sol")), fresh);
    const int second = ServerPid();
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);

    // Stuck: it never greets; the run goes fresh and removes the socket, so that the run
    // after it starts another server.
    kill(second, SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    ExpectSame(Run(QStringLiteral("c.sol")), fresh);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(ServerPid(), 0) << "the stuck server's socket was kept";
    kill(second, SIGKILL);
    ExpectSame(Run(QStringLiteral("d.sol")), fresh);
    ASSERT_NE(ServerPid(), 0);

    // Busy with another solve (its lock held): straight to a fresh process, which
    // cannot start here, so the error shows the path taken.
    const QString lockPath = SocketPath() + QStringLiteral(".lock");
    const int lock = open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const TLaunch busy = Run(QStringLiteral("e.sol"), NoNode());
    EXPECT_NE(busy.Code, 0);
    EXPECT_TRUE(busy.Err.contains("Cannot start node")) << busy.Err.toStdString();
    ExpectSame(Run(QStringLiteral("e.sol")), fresh);
    close(lock);
    ExpectSame(Run(QStringLiteral("f.sol"), NoNode()), fresh);
}

TEST_F(SolverHighsLauncher, StoppingTheLauncherEndsTheServersSolve)
{
    // A model that keeps the server busy for a while.
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(StartCostPlant(2000));
    TKxSolverCalc calc(eng.get(), solvEngHiGHS);
    calc.CreateModel();
    const QString big = calc.WriteLp(QDir(Folder).filePath(QStringLiteral("big.lp")));
    ASSERT_EQ(Run(QStringLiteral("a.sol")).Code, 0);
    const int server = ServerPid();
    ASSERT_NE(server, 0);

    // The driver's stop: the launcher's SIGTERM in the middle of the solve (some 4 s).
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    p.setProcessEnvironment(env);
    const long long idle = CpuTicks(server);
    p.start(Launcher, {big, QStringLiteral("--solution_file"), QDir(Folder).filePath(QStringLiteral("big.sol"))});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(WaitUntilBusy(server, idle));
    ASSERT_EQ(p.state(), QProcess::Running) << "the solve ended before the stop";
    p.terminate();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(p.waitForFinished(WaitLimitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // The server's solve ended with it (gone, or a zombie of a parent that reaps late).
    const auto running = [](int Pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        return !text.mid(text.lastIndexOf(')') + 2, 1).startsWith('Z');
    };
    while (running(server) && timer.elapsed() < WaitLimitMs) QThread::msleep(20);
    EXPECT_FALSE(running(server)) << "the server solves on after the stop";
    EXPECT_EQ(ServerPid(), 0);
    // Stopped, not solved to the end: no solution was written.
    EXPECT_FALSE(QFileInfo::exists(QDir(Folder).filePath(QStringLiteral("big.sol"))));
    // The next solve starts a server of its own.
    EXPECT_EQ(Run(QStringLiteral("b.sol")).Code, 0);
    EXPECT_NE(ServerPid(), 0);
}

TEST_F(SolverHighsLauncher, ACallerKilledInTheSolveLeavesTheServerServing)
{
    std::unique_ptr<TeEngCalculation> eng = BuildMilpEngine(StartCostPlant(2000));
    TKxSolverCalc calc(eng.get(), solvEngHiGHS);
    calc.CreateModel();
    const QString big = calc.WriteLp(QDir(Folder).filePath(QStringLiteral("big.lp")));
    const TLaunch fresh = Fresh(QStringLiteral("fresh.sol"));
    ExpectSame(Run(QStringLiteral("a.sol")), fresh);
    const int server = ServerPid();
    ASSERT_NE(server, 0);

    // Killed outright (no stop reaches the server): the server solves on and answers
    // nobody, and then serves the next caller.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    p.setProcessEnvironment(env);
    const long long idle = CpuTicks(server);
    p.start(Launcher, {big, QStringLiteral("--solution_file"), QDir(Folder).filePath(QStringLiteral("big.sol"))});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(WaitUntilBusy(server, idle));
    ASSERT_EQ(p.state(), QProcess::Running) << "the solve ended before the kill";
    p.kill();
    ASSERT_TRUE(p.waitForFinished(WaitLimitMs));
    // Its solve done (the lock is free at once, and a caller meanwhile would go fresh).
    // The solve takes as long as the machine's load makes it: wait while the server
    // still spends time on it, and fail only when it has stopped working for the bound.
    QElapsedTimer still;
    still.start();
    long long ticks = CpuTicks(server);
    while (!QFileInfo::exists(QDir(Folder).filePath(QStringLiteral("big.sol"))) && still.elapsed() < WaitLimitMs) {
        QThread::msleep(50);
        const long long now = CpuTicks(server);
        if (now != ticks) {
            ticks = now;
            still.restart();
        }
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(Folder).filePath(QStringLiteral("big.sol"))));
    ASSERT_TRUE(WaitUntilTheServerSolves(false));
    ASSERT_EQ(ServerPid(), server);
    ExpectSame(Run(QStringLiteral("b.sol"), NoNode()), fresh);
}

TEST_F(SolverHighsLauncher, AServerThatCannotStartCostsNoWait)
{
    const TLaunch fresh = Fresh(QStringLiteral("fresh.sol"));
    ASSERT_EQ(fresh.Code, 0) << fresh.Err.toStdString();
    // A node that runs the wrapper but ends at once as the server.
    const QString bin = NewTempFolder(QStringLiteral("highs-bin"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QFile script(QDir(bin).filePath(QStringLiteral("node")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncase \"$1\" in *highs-server.js) exit 3;; esac\nexec '" + QFile::encodeName(node) +
                 "' \"$@\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QElapsedTimer timer;
    timer.start();
    ExpectSame(Run(QStringLiteral("a.sol"), {QStringLiteral("PATH=") + bin}), fresh);
    // The launcher waits up to 5 s for a server that is starting, not for one that ended.
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_EQ(ServerPid(), 0);
}

}  // namespace
}  // namespace kx::test
