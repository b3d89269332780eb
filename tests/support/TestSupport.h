// Shared helpers of the test programs: a private sandbox for every process and
// child processes for tests that need a second program instance.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <ostream>

class QCoreApplication;

// Readable QString values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace kx::test {

// The longest a test waits for something that must happen: a timer's event,
// another thread's or process's answer, a window. Only a hang detector: every
// wait ends as soon as the awaited thing happened, so a loaded or stalled
// machine makes a test slower, never failed. Tests assert order, counts and
// lower bounds of real time, never that something happened within a short
// while.
constexpr int WaitLimitMs = 60000;

// The folder that stands in for the user's home, config, data and temporary
// folders while the tests run; it is removed when the test program ends.
QString SandboxDir();

// The checkout's tests/data folder (reference files), found at run time so that
// no compiled test holds the checkout's path and a clone in another folder builds
// from the compiler cache: the environment variable KX_TEST_DATA_DIR (CTest sets
// it), else the source folder named in the CMakeCache.txt of the build tree that
// holds the running program.
QString DataDir();
// DataDir() + "/" + relative.
QString DataFile(const QString& relative);

// A fresh, empty folder below the sandbox.
QString NewTempFolder(const QString& hint = QStringLiteral("t"));

// A function that a test program runs instead of its tests when started as
// "<program> --kx-child <name> <args...>". Its return value is the exit code.
using TChildMain = std::function<int(const QStringList& args)>;
bool RegisterChild(const char* name, TChildMain body);

// Starts this test program as a child running the named function (with the given
// environment, else this process's).
QProcess* StartChild(const QString& name, const QStringList& args, QObject* parent = nullptr);
QProcess* StartChild(const QString& name, const QStringList& args, const QProcessEnvironment& env,
                     QObject* parent = nullptr);

// An OpenSSL configuration file (for OPENSSL_CONF) of a machine whose own policy still
// allows TLS 1.0 and 1.1: with it only a client's own floor refuses an old server.
QString LowTlsPolicyOpenSslConf();
// Waits for a child and reports its output when it failed.
::testing::AssertionResult ChildSucceeded(QProcess& child, int timeoutMs = WaitLimitMs);
// The same for a child that Start starts, started once more when a signal ended it the
// first time (a child that cannot get what it needs on a busy machine ends that way);
// the failure names both ends.
::testing::AssertionResult ChildSucceededOrRetried(const std::function<QProcess*()>& Start,
                                                   int timeoutMs = WaitLimitMs);

// The body of every test program's main: the sandbox, the application object
// (made by makeApplication: a QCoreApplication, or a QApplication for window
// tests), then a child body or the tests.
using TMakeApplication = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
int RunTests(int argc, char** argv, TMakeApplication makeApplication);

}  // namespace kx::test

// Test data is reached through kx::test::DataDir()/DataFile(), no longer through a
// compiled-in path.
#pragma GCC poison KX_TEST_DATA_DIR

#define KX_TEST_CHILD(name)                                                                     \
    static int kxChild_##name(const QStringList& args);                                        \
    static const bool kxChildRegistered_##name = ::kx::test::RegisterChild(#name, &kxChild_##name); \
    static int kxChild_##name([[maybe_unused]] const QStringList& args)
