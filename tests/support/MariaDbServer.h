// A real MariaDB server of a test's own: a data folder made by mariadb-install-db in a
// temporary folder, mariadbd on a free port of 127.0.0.1 (never the system's service),
// set up with SQL through the mariadb client, stopped when the object goes.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx::test {

// Sets up, starts and stops a private MariaDB server around the lifetime of one object. The
// constructor does all the work and blocks: it installs the data folder, picks a port, launches
// mariadbd and then repeats a trivial query through Sql() until one succeeds. It reports failure
// by leaving Started() false, so a test checks that before it uses the port or runs SQL. Sql()
// goes through the socket file in the server's own folder, while Port() serves clients that
// connect over TCP.
class MariaDbServer {
public:
    MariaDbServer()
    {
        FFolder = NewTempFolder(QStringLiteral("mariadb"));
        const QString data = FFolder + QStringLiteral("/data");
        QProcess install;
        install.start(QStringLiteral("mariadb-install-db"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                       QStringLiteral("--user=root"), QStringLiteral("--auth-root-authentication-method=normal"),
                       QStringLiteral("--skip-test-db")});
        // waitForFinished() is also false when the installer could not be started, so a missing
        // program ends here too.
        if (!install.waitForFinished(WaitLimitMs) || install.exitCode() != 0) {
            FError = QString::fromLocal8Bit(install.readAllStandardError());
            return;
        }
        FPort = FreePort();
        // Merging puts the server's error output into server.log as well; both settings take
        // effect only if made before start().
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setStandardOutputFile(FFolder + QStringLiteral("/server.log"));
        FProcess.start(QStringLiteral("/usr/sbin/mariadbd"),
                       {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                        QStringLiteral("--user=root"), QStringLiteral("--bind-address=127.0.0.1"),
                        QStringLiteral("--port=%1").arg(FPort), QStringLiteral("--socket=") + Socket(),
                        QStringLiteral("--pid-file=") + FFolder + QStringLiteral("/server.pid"),
                        QStringLiteral("--skip-name-resolve"), QStringLiteral("--skip-log-bin"),
                        QStringLiteral("--innodb-buffer-pool-size=16M")});
        if (!FProcess.waitForStarted()) return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < WaitLimitMs && FProcess.state() == QProcess::Running) {
            // A running process may not accept connections yet, so failed attempts are expected
            // here and only an answered query counts as started.
            if (Sql(QStringLiteral("SELECT 1"))) {
                FStarted = true;
                return;
            }
            QThread::msleep(200);
        }
        QFile log(FFolder + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly)) FError = QString::fromLocal8Bit(log.readAll());
    }
    ~MariaDbServer()
    {
        if (FProcess.state() == QProcess::Running) {
            // SIGTERM lets mariadbd shut down in order; after 20 s without an end it is killed.
            FProcess.terminate();
            if (!FProcess.waitForFinished(20000)) {
                FProcess.kill();
                FProcess.waitForFinished();
            }
        }
    }
    bool Started() const { return FStarted; }
    int Port() const { return FPort; }
    qint64 Pid() const { return FProcess.processId(); }
    const QString& Error() const { return FError; }
    // Unix limits a socket path to roughly 100 bytes, so FFolder has to stay short.
    QString Socket() const { return FFolder + QStringLiteral("/server.sock"); }

    // Runs SQL as root through the server's socket; true when the client succeeded.
    bool Sql(const QString& statements, QString* output = nullptr) const
    {
        QProcess c;
        c.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + Socket(),
                                            QStringLiteral("-uroot"), QStringLiteral("--batch"),
                                            QStringLiteral("--skip-column-names")});
        if (!c.waitForStarted()) return false;
        c.write(statements.toUtf8());
        // The client reads statements until end of input; without this close it would wait for
        // more and never exit.
        c.closeWriteChannel();
        if (!c.waitForFinished(WaitLimitMs)) return false;
        // Filled even when the SQL fails, errors after results, but left untouched when the client
        // does not start or times out.
        if (output) *output = QString::fromUtf8(c.readAllStandardOutput()) + QString::fromUtf8(c.readAllStandardError());
        return c.exitStatus() == QProcess::NormalExit && c.exitCode() == 0;
    }

private:
    // Binding to port 0 makes the kernel choose a free port, which getsockname() reads back;
    // closing the socket releases it for mariadbd. The result is 0 if either call fails.
    static int FreePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof(a);
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    QString FFolder;
    QString FError;
    QProcess FProcess;
    int FPort = 0;
    bool FStarted = false;
};

}  // namespace kx::test
