// The connection to the online-data service: the remote interface with its wire
// names, the request interface the program's online code uses, the connection module
// with its settings (an ini file next to the program, else section "Map"), and the
// small hooks through which tests move the clock and read the debug log.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/FileChangeMonitor.h"
#include "foundation/QELInterface.h"
#include "online/client/OnlineMessage.h"

namespace kx {

class TStream;

// The server's request states, in the numbers the server sends.
enum TRequestState : int32_t {
    rsReadyToProcess = 0,
    rsProcessing = 1,
    rsTimedOut = 2,
    rsDone = 3,
    rsFail = 4,
    rsCancelled = 5,
    rsArchive = 6,
};

// The remote interface "OnlineDataService" (library "OnlineDataLibrary"). Every method
// answers whether the server did it; a server exception is raised as
// EROServerException.
class IOnlineDataService {
public:
    virtual ~IOnlineDataService() = default;
    virtual bool RequestAsync(const QByteArray& DataIn, const QString& ServiceID, const QString& MethodID,
                              int32_t Version, QString& RequestID) = 0;
    virtual bool RequestAsync2(const QByteArray& DataIn, const QString& ServiceID, const QString& MethodID,
                               int32_t Version, QString& RequestID) = 0;
    virtual bool RequestAsyncTxt(const QString& DataIn, const QString& ServiceID, const QString& MethodID,
                                 int32_t Version, QString& RequestID) = 0;
    virtual bool RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID,
                                const QString& MethodID, int32_t Version, const QString& RequestID,
                                int32_t TimeOutSec) = 0;
    virtual bool GetRequestState(const QString& RequestID, int32_t& RequestState, int32_t& Progress,
                                 QString& StatusText) = 0;
    virtual bool GetRequestResult(const QString& RequestID, QByteArray& DataOut) = 0;
    virtual bool GetRequestResultTxt(const QString& RequestId, QString& DataOut) = 0;
    virtual bool CancelRequest(const QString& RequestID) = 0;
    virtual bool ArchiveRequest(const QString& RequestID) = 0;
    virtual bool DownloadFileSequence(const QString& Filename, int32_t Sequence, QByteArray& Filedata,
                                      int64_t& FileSize) = 0;
    virtual bool UploadFileSequence(int32_t UploadId, const QByteArray& Filedata) = 0;
    virtual bool UploadFileInit(QString& Filename, int32_t& UploadId) = 0;
    virtual bool UploadFileDone(int32_t UploadId) = 0;
    virtual bool ValidateConnection(QString& ValidationText) = 0;
};
using IOnlineDataServicePtr = std::shared_ptr<IOnlineDataService>;

// The request interface of the online code; implementations live in the request
// registry (RegisterRequestImplementation).
class IRequestBase : public IQELInterface {
public:
    virtual bool RequestAsync(TStream& MSIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                              QString& RequestID) = 0;
    virtual bool GetRequestState(const QString& RequestID, TRequestState& RequestState, int32_t& Progress,
                                 QString& StatusText) = 0;
    // MSOut: the result, made by the call.
    virtual bool GetRequestResult(const QString& RequestID, std::unique_ptr<TStream>& MSOut) = 0;
    virtual bool CancelRequest(const QString& RequestID) = 0;
    virtual bool ArchiveRequest(const QString& RequestID) = 0;
    virtual bool DeleteRequest(const QString& RequestID) = 0;
};

class IRequest : public IRequestBase {
public:
    virtual bool RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID,
                                const QString& MethodID, int32_t Version, const QString& RequestID,
                                int32_t TimeOutSec) = 0;
    virtual bool RetrieveFile(const QString& FileName_Remote, const QString& FileName_Local, bool AllowCancel) = 0;
    virtual bool TransmitFile(const QString& FileName_Local, QString& FileName_Remote, bool AllowCancel) = 0;
    virtual void Setup() = 0;
    virtual bool ValidateConnection() = 0;
    virtual QString GetLastError() = 0;
    // The last failure was the user's Abort or a limit of time or size: trying again would
    // only meet it again.
    virtual bool LastFailureIsFinal() { return false; }
};
using IRequestPtr = std::shared_ptr<IRequest>;

// The channel's access types, in the numbers the settings store.
enum TROAccessType : int32_t { atPreconfig = 0, atDirect = 1, atProxy = 2, atPreconfig_with_no_autoproxy = 3 };

// What the channel uses; read from the ini file or the settings, changed by the
// settings form.
struct TROChannelSettings {
    int32_t AccessType = atPreconfig;
    bool UseCompression = true;
    bool InitializeAutoProxy = true;
    QString TargetUrl;
    int32_t TimeoutMs = 10000;
    // The proxy login goes to the channel only when UseProxy is on.
    bool UseProxy = true;
    QString ProxyUserName;
    QString ProxyPassword;
};

// The built-in address of the service's binary-message endpoint.
QString BuiltInOnlineDataUrl();

// The settings section and names.
inline constexpr const char* kOnlineSection = "Map";
// Where the sealed proxy password is kept in section "Map".
inline constexpr const char* kProxyPasswordSealed = "OnlineData_ProxyPassword_Sealed";
// The clear value older versions wrote; read only when no sealed value exists.
inline constexpr const char* kProxyPasswordClear = "OnlineData_ProxyPasword_tmp_1";

// The settings of section "Map" (each created with its default when missing).
TROChannelSettings ReadOnlineChannelSettingsFromRegistry();
// The proxy password as stored: the sealed value, else an older clear one. A sealed
// value that does not open reads as empty.
QString ReadOnlineProxyPassword();
void WriteOnlineProxyPassword(const QString& Password);
// Setting "OnlineData_ExtendedDebugging" of section "Map" (default false, created).
bool OnlineExtendedDebugging();

// The data module of the connection: channel settings and the remote service.
class TROCompModule {
public:
    TROCompModule();
    ~TROCompModule();

    // The settings the channel uses now; the settings form changes them in place.
    TROChannelSettings& Channel() { return FChannel; }
    const TROChannelSettings& Channel() const { return FChannel; }
    bool SettingsFromIni() const { return FFromIni; }
    // The remote service bound to this module's channel.
    IOnlineDataServicePtr RemoteService();

    // One call: posts the message to the target address beside the window (the status
    // "Waiting for <host>" and its Abort, EServerCallAborted) within the shared limits of
    // time and size (EHttpLimit), and answers the decoded answer; a server exception raises
    // EROServerException, another transport failure QELHttpException.
    TROBinMessage Call(const TROBinMessage& Message);

    // Reads the ini file or the settings into the channel (done at creation).
    void ApplySettings();

private:
    TROChannelSettings FChannel;
    bool FFromIni = false;
};

// The process's module, made on first use (and again after the ini file changed).
TROCompModule* GetROCompModule();
// Frees the module (shutdown, tests).
void FreeROCompModule();

// The ini file next to the program: the program's name with ".ini". Tests name
// another file.
QString OnlineIniFileName();
void SetOnlineIniFileName(const QString& FileName);
// Whether a watcher of the ini file exists.
bool OnlineIniWatcherExists();
// Whether that watcher has read the file's time once, so that a rewrite from now on is
// seen (its reader thread runs at idle priority: on a busy machine this takes a while).
bool OnlineIniWatcherArmed();

// The clock the request loop and the retries pause and measure with (empty: the real
// one). Tests move it by hand.
void SetOnlineClock(std::function<void(int32_t Milliseconds)> Sleep, std::function<int64_t()> ElapsedMs);
void OnlineSleep(int32_t Milliseconds);
int64_t OnlineElapsedMs();

// The debug-log lines of the online code: WriteDebugLog, and a sink for tests.
void OnlineDebugLog(const QString& Line);
void SetOnlineDebugLogSink(std::function<void(const QString&)> Sink);

}  // namespace kx
