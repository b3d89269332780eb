// A small FTP client on libcurl for the providers that fetch files from a vendor's server:
// log in, list the names of the login folder, download one file, ask for its time. Every
// failure raises an Exception whose message names the server without a password.
//
// Every command runs beside the window, on the client's own server-call thread: the status
// says "Waiting for <host>" and, after a second, offers Abort ("The call to the FTP server
// <host> was aborted", EServerCallAborted; the client is spent then). Each command ends
// within the downloads' time limit ("OnlineData", "DownloadTimeLimitSeconds") however the
// server trickles, and a download stops at their size cap ("DownloadLimitMB").
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

class TServerCallThread;

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // "host" or "host:port"; names are taken relative to the login folder.
    void SetHost(const QString& Value) { FHost = Value; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    void SetPassword(const QString& Value) { FPassword = Value; }
    void SetPassive(bool Value) { FPassive = Value; }
    void SetBinary(bool Value) { FBinary = Value; }
    // Explicit TLS (AUTH TLS) on control and data, the server checked against CaFile
    // only when one is given, else against the system's store.
    void SetRequireTls(bool Value) { FRequireTls = Value; }
    void SetCaFile(const QString& Value) { FCaFile = Value; }
    void SetTimeoutSeconds(int Value) { FTimeoutSeconds = Value; }
    // The folder the names are taken in: "/a/b" from the server's root, "a/b" from the
    // login folder, empty the login folder. Each part travels as one path segment.
    void SetFolder(const QString& Value) { FFolder = Value; }
    const QString& Folder() const { return FFolder; }

    // Connects and logs in; a failure names the host and whether the connection or the
    // login failed.
    void Connect();
    bool Connected() const { return FConnected; }
    QStringList ListNames();
    // Downloads Name to LocalPath, replacing a file there only once the transfer is whole.
    void Get(const QString& Name, const QString& LocalPath);
    // The time the server reports for Name, as local wall-clock time.
    TDateTime FileDate(const QString& Name);
    // The same, false when the server reports no time for Name (no such file, or its
    // folder cannot be entered); other failures raise.
    bool TryFileDate(const QString& Name, TDateTime& Value);
    void Disconnect();

    // "ftp://host/" as shown in messages.
    QString DisplayUrl() const;

private:
    struct TSession;
    QByteArray UrlOf(const QString& Name) const;
    // The session of the next command, with the common options set for Url.
    TSession& Prepare(const QByteArray& Url);
    // Runs the prepared command beside the window, the answer's bytes into Body or (whole
    // or not at all) into the file LocalPath; answers libcurl's code. Abort raises.
    int Run(const std::shared_ptr<QByteArray>& Body = nullptr, const QString& LocalPath = QString());
    // The message of a command that ended with Code.
    [[noreturn]] void Fail(const QString& What, int Code) const;

    QString FHost;
    QString FFolder;
    QString FUserName;
    QString FPassword;
    QString FCaFile;
    bool FPassive = true;
    bool FBinary = true;
    bool FRequireTls = false;
    bool FConnected = false;
    int FTimeoutSeconds = 60;
    std::shared_ptr<TSession> FSession;
    std::unique_ptr<TServerCallThread> FCalls;
};

}  // namespace kx
