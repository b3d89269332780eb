/*
 * Gives a test program its private sandbox, its test data, a Python reference solver and child
 * copies of itself. RunTests has to come first: it creates or adopts the sandbox, builds the
 * application object, then runs either one registered child body or the tests. Child bodies
 * register during static initialization, before main, and StartChild later starts the same
 * executable with a name that RunTests looks up. The sandbox path is one shared string here and
 * reaches children through KX_TEST_SANDBOX, so parent and child work in one folder tree.
 */
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace kx::test {

namespace {

std::map<std::string, TChildMain>& children()
{
    // Built on first use, because KX_TEST_CHILD registers from static initializers of other
    // translation units, whose order against this one is not fixed.
    static std::map<std::string, TChildMain> map;
    return map;
}

QString& sandbox()
{
    static QString dir;
    return dir;
}

// Points every per-user location at the sandbox so that no test reads or
// writes the real home folder or settings.
void enterSandbox(const QString& dir)
{
    sandbox() = dir;
    // The runtime folder is then narrowed to mode 0700, which the XDG rules demand of
    // XDG_RUNTIME_DIR.
    const QStringList subs{"home", "config", "data", "cache", "state", "runtime", "tmp"};
    for (const QString& s : subs)
        QDir().mkpath(dir + QLatin1Char('/') + s);
    ::chmod(QFile::encodeName(dir + QStringLiteral("/runtime")).constData(), 0700);
    qputenv("HOME", QFile::encodeName(dir + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir + QStringLiteral("/cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir + QStringLiteral("/state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(dir + QStringLiteral("/tmp")));
    // Child processes inherit this; RunTests finds it set and adopts the folder instead of making
    // a second one.
    qputenv("KX_TEST_SANDBOX", QFile::encodeName(dir));
    // The start page's embedded browser stays off unless a test turns it on; a test
    // that does runs it without Chromium's sandbox, which refuses to start as root and
    // in containers without user namespaces.
    qputenv("KX_NO_WEB_VIEW", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qunsetenv("KX_SETTINGS_FILE");
}

// The source folder recorded in the CMakeCache.txt of the nearest folder above the
// running program that has one (the build tree the program belongs to).
QString sourceDirOfBuildTree()
{
    // Cuts off the file name: /b/tests/prog becomes /b/tests. Reading /proc needs no application
    // object.
    QDir dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    do {
        QFile cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
        if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString key = QStringLiteral("CMAKE_HOME_DIRECTORY:INTERNAL=");
            QTextStream in(&cache);
            for (QString line; in.readLineInto(&line);)
                if (line.startsWith(key))
                    return line.mid(key.size());
            // The nearest cache decides even when it lacks the key; folders further up are not
            // tried.
            return QString();
        }
    } while (dir.cdUp());
    return QString();
}

}  // namespace

QString DataDir()
{
    // Worked out once, at the first call; a later change of the environment variable has no effect
    // in this process.
    static const QString dir = [] {
        QString found = qEnvironmentVariable("KX_TEST_DATA_DIR");
        if (found.isEmpty()) {
            const QString source = sourceDirOfBuildTree();
            if (!source.isEmpty())
                found = source + QStringLiteral("/tests/data");
        }
        // A missing folder is only reported here; the path is still returned, so the test fails
        // when it opens its file.
        if (!QFileInfo(found).isDir()) {
            std::fprintf(stderr, "cannot find the test data folder tests/data (tried \"%s\"); "
                                 "set KX_TEST_DATA_DIR to it\n", qPrintable(found));
            std::fflush(stderr);
        }
        return found;
    }();
    return dir;
}

QString DataFile(const QString& relative)
{
    return DataDir() + QLatin1Char('/') + relative;
}

QString SandboxDir()
{
    return sandbox();
}

QString NewTempFolder(const QString& hint)
{
    // The random 12 hex digits keep folders apart when tests, or a parent and its child, use the
    // same hint.
    const QString dir = sandbox() + QStringLiteral("/work/") + hint + QLatin1Char('-')
                        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(dir);
    return dir;
}

QString Python3()
{
    static const QString python = [] {
        const QString system = QStringLiteral("/usr/bin/python3");
        if (QFileInfo(system).isExecutable())
            return system;
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // The bare name lets the start itself fail, which SolveReference reports through Error.
        return onPath.isEmpty() ? QStringLiteral("python3") : onPath;
    }();
    return python;
}

// Error is written only on failure and not cleared on success, so pass in an empty string and test
// it afterwards.
QJsonObject SolveReference(const QString& Script, const QJsonObject& Problem, QString& Error)
{
    QProcess py;
    // With -I python ignores PYTHON* variables and the user's site-packages, and leaves the
    // script's own folder off the import path.
    py.start(Python3(), {QStringLiteral("-I"), DataFile(Script)});
    if (!py.waitForStarted(WaitLimitMs)) {
        Error = QStringLiteral("python3 did not start");
        return {};
    }
    py.write(QJsonDocument(Problem).toJson(QJsonDocument::Compact));
    // The channel closes once the buffered problem is written; a script that reads its input to
    // the end would otherwise wait forever.
    py.closeWriteChannel();
    // A year's mixed-integer reference (an on/off decision per hour) takes minutes on a
    // loaded machine; one that does not finish is an error, never an empty answer.
    constexpr int referenceLimitMs = 15 * 60 * 1000;
    if (!py.waitForFinished(referenceLimitMs)) {
        py.kill();
        // kill() only sends the signal; this wait collects the process before py is destroyed.
        py.waitForFinished(WaitLimitMs);
        Error = QStringLiteral("%1 did not finish within %2 s").arg(Script).arg(referenceLimitMs / 1000);
        return {};
    }
    if (py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0) {
        Error = QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError());
        if (Error.isEmpty()) Error = QStringLiteral("%1 ended with exit code %2").arg(Script).arg(py.exitCode());
        return {};
    }
    // Output that is not a JSON object becomes an empty object, has no "status" and so ends as an
    // error below.
    const QJsonObject a = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    if (a["status"].toString() != QLatin1String("ok"))
        Error = a["message"].toString().isEmpty() ? QStringLiteral("%1 answered no result").arg(Script)
                                                  : a["message"].toString();
    return a;
}

QJsonArray JsonArray(const std::vector<double>& V)
{
    QJsonArray a;
    for (double x : V) a.append(x);
    return a;
}

bool RegisterChild(const char* name, TChildMain body)
{
    // A second registration under the same name replaces the first. The result is true merely so
    // that a static variable's initializer can make the call.
    children()[name] = std::move(body);
    return true;
}

QProcess* StartChild(const QString& name, const QStringList& args, QObject* parent)
{
    return StartChild(name, args, QProcessEnvironment::systemEnvironment(), parent);
}

// Returns without waiting for the start; a failed start shows up in ChildSucceeded. Without a
// parent the caller owns the process. An env lacking KX_TEST_SANDBOX makes the child create, and
// remove, a sandbox of its own.
QProcess* StartChild(const QString& name, const QStringList& args, const QProcessEnvironment& env, QObject* parent)
{
    auto* p = new QProcess(parent);
    // Puts stderr into the same stream, so that readAll() in ChildSucceeded returns both outputs.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--kx-child"), name} + args);
    return p;
}

QString LowTlsPolicyOpenSslConf()
{
    const QString file = NewTempFolder(QStringLiteral("lowtls")) + QStringLiteral("/openssl.cnf");
    QFile f(file);
    // The sections lead from openssl_conf over init and ssl to low. SECLEVEL=0 is needed besides
    // MinProtocol, since OpenSSL 3 refuses TLS 1.0 and 1.1 at higher levels.
    if (f.open(QIODevice::WriteOnly))
        f.write("openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = low\n[low]\n"
                "CipherString = DEFAULT:@SECLEVEL=0\nMinProtocol = TLSv1\n");
    return file;
}

::testing::AssertionResult ChildSucceeded(QProcess& child, int timeoutMs)
{
    // QProcess also answers false for a process whose end it has already handled, so call this
    // once, on a child nothing else has waited for.
    if (!child.waitForFinished(timeoutMs))
        return ::testing::AssertionFailure() << "child did not finish: " << child.errorString().toStdString();
    // After a crash on Unix exitCode() holds the signal number: 11 is reported as a segmentation
    // fault.
    if (child.exitStatus() == QProcess::CrashExit)
        return ::testing::AssertionFailure() << "child ended by signal " << child.exitCode() << " ("
                                             << ::strsignal(child.exitCode()) << "):\n" << child.readAll().toStdString();
    if (child.exitCode() != 0)
        return ::testing::AssertionFailure() << "child failed with code " << child.exitCode() << ":\n"
                                             << child.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ChildSucceededOrRetried(const std::function<QProcess*()>& Start, int timeoutMs)
{
    std::unique_ptr<QProcess> first(Start());
    // A child that timed out still has exitStatus() NormalExit, so it is not retried either; the
    // unique_ptr's destructor kills it. Each try gets the full timeoutMs.
    const ::testing::AssertionResult once = ChildSucceeded(*first, timeoutMs);
    // Only a child that a signal ended gets a second try: on a busy machine a program
    // that cannot get a thread, memory or a helper process in time is ended by its own
    // checks (a web engine by a trap); a child that answered with a code did not crash.
    if (once || first->exitStatus() != QProcess::CrashExit) return once;
    std::unique_ptr<QProcess> second(Start());
    const ::testing::AssertionResult again = ChildSucceeded(*second, timeoutMs);
    if (again) return again;
    return ::testing::AssertionFailure() << "twice ended; first: " << once.message() << "\nthen: " << again.message();
}

}  // namespace kx::test

int kx::test::RunTests(int argc, char** argv, TMakeApplication makeApplication)
{
    // Declared before app, so it is destroyed after it and the folder outlives the application
    // object. It stays null in a child, whose end therefore leaves the parent's sandbox in place.
    std::unique_ptr<QTemporaryDir> owned;
    const QString inherited = qEnvironmentVariable("KX_TEST_SANDBOX");
    if (inherited.isEmpty()) {
        owned = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kx-test-XXXXXX"));
        if (!owned->isValid()) {
            std::fprintf(stderr, "cannot create the test sandbox\n");
            return 2;
        }
        kx::test::enterSandbox(owned->path());
    } else {
        kx::test::sandbox() = inherited;
    }

    // The environment must point at the sandbox by now, since Qt reads it while the application is
    // built. Qt keeps a reference to argc, which lives until RunTests returns.
    std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    kx::SetCommandLine(QStringList{QCoreApplication::applicationFilePath()});

    // Comes before InitGoogleTest, so a child runs no tests and its arguments are not taken for
    // gtest flags. Exit code 2 means an unknown name, 3 an exception from the body.
    if (argc >= 3 && std::string(argv[1]) == "--kx-child") {
        const auto it = kx::test::children().find(argv[2]);
        if (it == kx::test::children().end()) {
            std::fprintf(stderr, "unknown child %s\n", argv[2]);
            return 2;
        }
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        try {
            return it->second(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %s failed: %s\n", argv[2], e.what());
            return 3;
        }
    }

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
