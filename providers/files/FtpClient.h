// A small FTP client on libcurl for the providers that fetch files from a vendor's server:
// log in, list the names of the login folder, download one file, ask for its time. Every
// failure raises an Exception whose message names the server without a password.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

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

    // Connects and logs in.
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
    QByteArray UrlOf(const QString& Name) const;
    void Prepare(const QByteArray& Url);
    void Perform(const QString& What);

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
    void* FEasy = nullptr;
    QByteArray FUserBytes, FPasswordBytes, FCaBytes, FUrlBytes;
    char FErrorBuffer[256] = {};
};

}  // namespace kx
