/*
 * Carries the calls of the online-data service to its server over HTTP. One module per process
 * holds the channel settings, taken from the ini file if that names a URL and otherwise from the
 * registry; service objects made from it turn each method into a named message, and the module
 * posts it and decodes the answer. GetROCompModule is the point where a changed ini file takes
 * effect: it drops the old module and builds a new one. Service objects keep a plain pointer to
 * their module, so they are to be fetched anew for each operation and not stored. The clock, the
 * log sink and the ini name can be replaced from outside.
 */
#include "online/client/OnlineDataService.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include "foundation/DownloadBeside.h"
#include "foundation/QELDataProtection.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELHttp.h"
#include "foundation/QELUtils.h"
#include "foundation/QELVerRegDm.h"
#include "online/client/ProxyDetection.h"

namespace kx {
namespace {

const QString kMap = QString::fromLatin1(kOnlineSection);
const QString kInterface = QStringLiteral("OnlineDataService");

// The sole owner of the module; everyone else holds plain pointers that end with a reset here.
std::unique_ptr<TROCompModule>& ModuleRef()
{
    static std::unique_ptr<TROCompModule> module;
    return module;
}

// The watcher of the ini file: when the file's age changes the module is discarded
// before its next use, so a call in progress never loses it.
struct TSetupFileChangeHandler {
    QString Filename;
    IFileChangeHandlerPtr Monitor;
    bool Changed = false;
};
std::unique_ptr<TSetupFileChangeHandler>& WatcherRef()
{
    static std::unique_ptr<TSetupFileChangeHandler> watcher;
    return watcher;
}

QString& IniOverride()
{
    static QString name;
    return name;
}

std::function<void(const QString&)>& LogSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

// Text that is empty or not a whole number gives Default, while " 5 " gives 5.
int32_t IniInteger(const QString& Text, int32_t Default)
{
    bool ok = false;
    const int32_t v = Text.trimmed().toInt(&ok);
    return ok ? v : Default;
}

void WatchIniFile(const QString& FileName)
{
    auto w = std::make_unique<TSetupFileChangeHandler>();
    w->Filename = FileName;
    // The callback keeps this plain pointer. It stays valid when the unique_ptr moves into
    // WatcherRef, because the object itself does not move on the heap.
    TSetupFileChangeHandler* raw = w.get();
    // The monitor needs the main thread's timer; a module made on another thread keeps
    // its settings until it is made again.
    if (IsMainThread()) w->Monitor = CreateFileChangeMonitor(FileName, [raw](const QString&) { raw->Changed = true; });
    WatcherRef() = std::move(w);
}

// Each method packs its inputs under fixed names, lets the module make the call, and reads the
// outputs and "Result" from the answer. The method and parameter names are part of the message, so
// renaming a string here changes what the server receives. An exception from the call passes
// through before any output argument is assigned.
class TOnlineDataService_Proxy : public IOnlineDataService {
public:
    explicit TOnlineDataService_Proxy(TROCompModule* Module) : FModule(Module) {}

    bool RequestAsync(const QByteArray& DataIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                      QString& RequestID) override
    {
        // The request ID is only an output here; RequestAsync2 and RequestAsyncTxt also send the
        // caller's value and then overwrite it.
        TROBinMessage m = Msg("RequestAsync");
        m.AddBinary("DataIn", DataIn);
        AddIds(m, ServiceID, MethodID, Version);
        const TROBinMessage a = FModule->Call(m);
        RequestID = a.GetAnsiString("RequestID");
        return a.GetBoolean("Result");
    }
    bool RequestAsync2(const QByteArray& DataIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                       QString& RequestID) override
    {
        TROBinMessage m = Msg("RequestAsync2");
        m.AddBinary("DataIn", DataIn);
        AddIds(m, ServiceID, MethodID, Version);
        m.AddAnsiString("RequestID", RequestID);
        const TROBinMessage a = FModule->Call(m);
        RequestID = a.GetAnsiString("RequestID");
        return a.GetBoolean("Result");
    }
    bool RequestAsyncTxt(const QString& DataIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                         QString& RequestID) override
    {
        TROBinMessage m = Msg("RequestAsyncTxt");
        m.AddUnicodeString("DataIn", DataIn);
        AddIds(m, ServiceID, MethodID, Version);
        m.AddAnsiString("RequestID", RequestID);
        const TROBinMessage a = FModule->Call(m);
        RequestID = a.GetAnsiString("RequestID");
        return a.GetBoolean("Result");
    }
    bool RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID, const QString& MethodID,
                        int32_t Version, const QString& RequestID, int32_t TimeOutSec) override
    {
        TROBinMessage m = Msg("RequestSyncTxt");
        m.AddUnicodeString("DataIn", DataIn);
        AddIds(m, ServiceID, MethodID, Version);
        m.AddAnsiString("RequestID", RequestID);
        m.AddInteger("TimeOutSec", TimeOutSec);
        const TROBinMessage a = FModule->Call(m);
        DataOut = a.GetUnicodeString("DataOut");
        return a.GetBoolean("Result");
    }
    bool GetRequestState(const QString& RequestID, int32_t& RequestState, int32_t& Progress,
                         QString& StatusText) override
    {
        TROBinMessage m = Msg("GetRequestState");
        m.AddAnsiString("RequestID", RequestID);
        const TROBinMessage a = FModule->Call(m);
        RequestState = a.GetInteger("RequestState");
        Progress = a.GetInteger("Progress");
        StatusText = a.GetAnsiString("StatusText");
        return a.GetBoolean("Result");
    }
    bool GetRequestResult(const QString& RequestID, QByteArray& DataOut) override
    {
        TROBinMessage m = Msg("GetRequestResult");
        m.AddAnsiString("RequestID", RequestID);
        const TROBinMessage a = FModule->Call(m);
        DataOut = a.GetBinary("DataOut");
        return a.GetBoolean("Result");
    }
    bool GetRequestResultTxt(const QString& RequestId, QString& DataOut) override
    {
        TROBinMessage m = Msg("GetRequestResultTxt");
        // This name ends in "Id" where the other methods send "RequestID". It goes into the
        // message as written, so making the spelling uniform would alter the call.
        m.AddAnsiString("RequestId", RequestId);
        const TROBinMessage a = FModule->Call(m);
        DataOut = a.GetUnicodeString("DataOut");
        return a.GetBoolean("Result");
    }
    bool CancelRequest(const QString& RequestID) override { return Simple("CancelRequest", RequestID); }
    bool ArchiveRequest(const QString& RequestID) override { return Simple("ArchiveRequest", RequestID); }
    bool DownloadFileSequence(const QString& Filename, int32_t Sequence, QByteArray& Filedata,
                              int64_t& FileSize) override
    {
        TROBinMessage m = Msg("DownloadFileSequence");
        m.AddUnicodeString("Filename", Filename);
        m.AddInteger("Sequence", Sequence);
        const TROBinMessage a = FModule->Call(m);
        Filedata = a.GetBinary("Filedata");
        // Read as 64 bits, so that sizes above 2147483647 bytes fit.
        FileSize = a.GetInt64("FileSize");
        return a.GetBoolean("Result");
    }
    bool UploadFileSequence(int32_t UploadId, const QByteArray& Filedata) override
    {
        TROBinMessage m = Msg("UploadFileSequence");
        m.AddInteger("UploadId", UploadId);
        m.AddBinary("Filedata", Filedata);
        return FModule->Call(m).GetBoolean("Result");
    }
    // Both arguments go in and come back: the answer replaces the name as well as the upload ID,
    // so the caller must go on with the returned values.
    bool UploadFileInit(QString& Filename, int32_t& UploadId) override
    {
        TROBinMessage m = Msg("UploadFileInit");
        m.AddUnicodeString("Filename", Filename);
        m.AddInteger("UploadId", UploadId);
        const TROBinMessage a = FModule->Call(m);
        Filename = a.GetUnicodeString("Filename");
        UploadId = a.GetInteger("UploadId");
        return a.GetBoolean("Result");
    }
    bool UploadFileDone(int32_t UploadId) override
    {
        TROBinMessage m = Msg("UploadFileDone");
        m.AddInteger("UploadId", UploadId);
        return FModule->Call(m).GetBoolean("Result");
    }
    bool ValidateConnection(QString& ValidationText) override
    {
        const TROBinMessage a = FModule->Call(Msg("ValidateConnection"));
        ValidationText = a.GetAnsiString("ValidationText");
        return a.GetBoolean("Result");
    }

private:
    static TROBinMessage Msg(const char* Method)
    {
        TROBinMessage m;
        m.Kind = TROMessageKind::mkCall;
        m.InterfaceName = kInterface;
        m.MethodName = QString::fromLatin1(Method);
        return m;
    }
    static void AddIds(TROBinMessage& m, const QString& ServiceID, const QString& MethodID, int32_t Version)
    {
        m.AddAnsiString("ServiceID", ServiceID);
        m.AddAnsiString("MethodID", MethodID);
        m.AddInteger("Version", Version);
    }
    bool Simple(const char* Method, const QString& RequestID)
    {
        TROBinMessage m = Msg(Method);
        m.AddAnsiString("RequestID", RequestID);
        return FModule->Call(m).GetBoolean("Result");
    }

    // Not owned. The pointer dangles once the module is freed or rebuilt, which limits the life of
    // this object to that of its module.
    TROCompModule* FModule;
};

}  // namespace

QString BuiltInOnlineDataUrl()
{
    return QStringLiteral("https://onlinedata.qel.example/BIN");
}

// The sealed value wins whenever there is one. If it cannot be unsealed the result is empty, and
// the clear value is not consulted; that one counts only when no sealed value is stored.
QString ReadOnlineProxyPassword()
{
    TQELVerReg* reg = QELVerReg();
    const QString sealed = reg->AXReadString(kMap, QString::fromLatin1(kProxyPasswordSealed), QString(), false);
    if (!sealed.isEmpty()) {
        try {
            return UnprotectUserSecret(sealed);
        } catch (const EQELDataProtection&) {
            return QString();
        }
    }
    return reg->AXReadString(kMap, QString::fromLatin1(kProxyPasswordClear), QString(), false);
}

void WriteOnlineProxyPassword(const QString& Password)
{
    TQELVerReg* reg = QELVerReg();
    // Sealing happens before either value is written, so an exception from it leaves both stored
    // values as they were.
    reg->AXWriteString(kMap, QString::fromLatin1(kProxyPasswordSealed), ProtectUserSecret(Password));
    // The clear copy of an older version goes once the sealed one is written.
    if (!reg->AXReadString(kMap, QString::fromLatin1(kProxyPasswordClear), QString(), false).isEmpty())
        reg->AXWriteString(kMap, QString::fromLatin1(kProxyPasswordClear), QString());
}

TROChannelSettings ReadOnlineChannelSettingsFromRegistry()
{
    TQELVerReg* reg = QELVerReg();
    TROChannelSettings s;
    s.AccessType = reg->AXReadInteger(kMap, QStringLiteral("OnlineData_AccessType_2"), 0, true);
    s.UseCompression = reg->AXReadBoolean(kMap, QStringLiteral("OnlineData_UseCompression_1"), true, true);
    s.InitializeAutoProxy = reg->AXReadBoolean(kMap, QStringLiteral("OnlineData_InitializeAutoProxy_1"), true, true);
    s.TargetUrl = reg->AXReadString(kMap, QStringLiteral("OnlineDataNew_URL"), BuiltInOnlineDataUrl(), true);
    s.TimeoutMs = reg->AXReadInteger(kMap, QStringLiteral("OnlineData_Timeout_1"), 10000, true);
    s.UseProxy = reg->AXReadBoolean(kMap, QStringLiteral("OnlineData_UseProxy_1"), true, true);
    // Without proxy use the name and password stay empty and the stored password is not even
    // unsealed.
    if (s.UseProxy) {
        s.ProxyUserName = reg->AXReadString(kMap, QStringLiteral("OnlineData_ProxyLogin_1"), QString(), true);
        s.ProxyPassword = ReadOnlineProxyPassword();
    }
    return s;
}

bool OnlineExtendedDebugging()
{
    // The registry object may not exist yet; the answer is then false, so this can be asked early.
    TQELVerReg* reg = QELVerRegOrNil();
    return reg && reg->AXReadBoolean(kMap, QStringLiteral("OnlineData_ExtendedDebugging"), false, true);
}

TROCompModule::TROCompModule()
{
    ApplySettings();
}

TROCompModule::~TROCompModule() = default;

// The ini file counts only as a whole: without a URL that is more than blanks, its other keys are
// ignored and the registry supplies everything. In that case no watcher is set either, so a URL
// added to the file later is noticed only when the module is next built for another reason.
void TROCompModule::ApplySettings()
{
    // Starting from fresh settings keeps proxy names or passwords of an earlier source from
    // surviving.
    FChannel = TROChannelSettings();
    FFromIni = false;
    const QString ini = OnlineIniFileName();
    QString url;
    if (QFileInfo::exists(ini)) url = ReadFromApplIni(QStringLiteral("OnlineDataNew_URL"), ini, false);
    if (!url.trimmed().isEmpty()) {
        auto value = [&ini](const char* Name) { return ReadFromApplIni(QString::fromLatin1(Name), ini, false); };
        FChannel.AccessType = IniInteger(value("OnlineDataAccessType"), 0);
        // Only the number 1 switches this on: 0 and 2 both give false, while text such as "yes" is
        // no number and falls back to 1, which is true. The other switches below work alike.
        FChannel.UseCompression = IniInteger(value("OnlineDataUseCompression"), 1) == 1;
        FChannel.InitializeAutoProxy = IniInteger(value("OnlineDataInitializeAutoProxy"), 1) == 1;
        FChannel.TargetUrl = url.trimmed();
        FChannel.TimeoutMs = IniInteger(value("OnlineData_Timeout_1"), 1000);
        FChannel.UseProxy = IniInteger(value("RegPathUseProxy"), 1) == 1;
        if (FChannel.UseProxy) {
            FChannel.ProxyUserName = value("RegPathProxyUsername");
            FChannel.ProxyPassword = value("RegPathProxyPassword");
        }
        FFromIni = true;
        WatchIniFile(ini);
        return;
    }
    FChannel = ReadOnlineChannelSettingsFromRegistry();
}

IOnlineDataServicePtr TROCompModule::RemoteService()
{
    return std::make_shared<TOnlineDataService_Proxy>(this);
}

// Uses a new HTTP object for each call, so proxy and login never carry over from an earlier one.
// Returns only an answer that belongs to the message sent; a server exception, a wrong kind of
// message or another method's answer is thrown instead.
TROBinMessage TROCompModule::Call(const TROBinMessage& Message)
{
    auto http = std::make_shared<TQELHttp>();
    http->SetCustomUserAgent(QStringLiteral("RemObjects SDK"));
    http->Request()->SetContentType(QStringLiteral("application/binary"));
    // Zero or a negative value leaves the timeouts of the HTTP object untouched; a negative one
    // would otherwise turn into a huge unsigned number.
    if (FChannel.TimeoutMs > 0) {
        http->SetConnectTimeout(uint32_t(FChannel.TimeoutMs));
        http->SetReadTimeout(uint32_t(FChannel.TimeoutMs));
    }
    // Three outcomes: direct access, a detected proxy, or the HTTP object's own default. The
    // default also remains when detection finds no server, or when the access type is neither of
    // the two tested.
    if (FChannel.AccessType == atDirect) {
        http->SetProxy(TQELHttp::TProxyMode::pmDirect);
    } else if (FChannel.AccessType == atPreconfig && FChannel.InitializeAutoProxy) {
        const TQELProxyInformation proxy = ParseProxyURL(DetectedProxyForUrl(FChannel.TargetUrl).ProxyURL);
        if (!proxy.Server.isEmpty())
            http->SetProxy(TQELHttp::TProxyMode::pmFixed, proxy.Server + QLatin1Char(':') + QString::number(proxy.Port));
    }
    // The login depends on UseProxy alone and not on the access type, so it is also set when the
    // proxy is the HTTP object's default one.
    if (FChannel.UseProxy && !FChannel.ProxyUserName.isEmpty())
        http->SetProxyLogin(FChannel.ProxyUserName, FChannel.ProxyPassword);
    // Beside the window (the status shows the wait and its Abort) within the shared limits of
    // time and size: a server that trickles or never ends holds neither the window nor memory.
    const QString url = FChannel.TargetUrl;
    // The callback shares ownership of both buffers and has its own copy of the URL, so it needs
    // nothing from this stack frame or from the module while it runs.
    auto request = std::make_shared<QByteArray>(Message.Encode(FChannel.UseCompression));
    auto reply = std::make_shared<QByteArray>();
    RunHttpBeside(http, url, QStringLiteral("The call to the online-data server %1 was aborted"),
                  [url, request, reply](TQELHttp& Http) {
                      QBuffer in(request.get());
                      in.open(QIODevice::ReadOnly);
                      QBuffer out(reply.get());
                      out.open(QIODevice::WriteOnly);
                      Http.Post(url, in, out);
                  });
    // Relies on the post having finished when RunHttpBeside returns, since the reply buffer is
    // read at once.
    TROBinMessage answer = TROBinMessage::Decode(*reply);
    // The server reports its own errors as a message of this kind. A parameter it leaves out gives
    // an empty class name or text, but the exception is thrown all the same.
    if (answer.Kind == TROMessageKind::mkException) {
        QString cls, text;
        for (const TROParam& p : answer.Params) {
            if (p.Name == QLatin1String("ExceptionClass")) cls = p.Text;
            if (p.Name == QLatin1String("Message")) text = p.Text;
        }
        throw EROServerException(cls, text);
    }
    // Guards the service methods, which would otherwise look for their output parameters in an
    // answer to some other call.
    if (answer.Kind != TROMessageKind::mkAnswer || answer.MethodName != Message.MethodName)
        throw EROMessageError(QStringLiteral("The server answered another call than %1").arg(Message.MethodName));
    return answer;
}

// Builds the module on first use and after a change of the ini file. The pointer returned is good
// until a later call finds such a change or FreeROCompModule runs.
TROCompModule* GetROCompModule()
{
    std::unique_ptr<TSetupFileChangeHandler>& watcher = WatcherRef();
    if (watcher && watcher->Changed) {
        ModuleRef().reset();
        watcher.reset();
    }
    if (!ModuleRef()) {
        // A module from the settings has no watcher; an earlier one goes.
        watcher.reset();
        // The constructor may set a new watcher in the same place, so the reset has to come before
        // it; afterwards it would remove the new one. If the constructor throws, no module is
        // stored and the next call tries again.
        ModuleRef() = std::make_unique<TROCompModule>();
    }
    return ModuleRef().get();
}

// Also the way to make changed registry settings count, since they are read only when a module is
// built.
void FreeROCompModule()
{
    WatcherRef().reset();
    ModuleRef().reset();
}

QString OnlineIniFileName()
{
    if (!IniOverride().isEmpty()) return IniOverride();
    const QFileInfo exe(ExecutableFileName());
    // Only the last suffix is replaced: "Prog.exe" gives "Prog.ini", and "Prog.x64.exe" gives
    // "Prog.x64.ini".
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

// An existing module keeps its settings; the name counts from the next module built. An empty name
// brings back the default beside the executable.
void SetOnlineIniFileName(const QString& FileName)
{
    IniOverride() = FileName;
}

bool OnlineIniWatcherExists()
{
    return WatcherRef() != nullptr;
}

bool OnlineIniWatcherArmed()
{
    const std::unique_ptr<TSetupFileChangeHandler>& watcher = WatcherRef();
    // A watcher made off the main thread has no monitor; the cast then gives null and the result
    // is false.
    const auto* monitor = watcher ? dynamic_cast<const TFileChangeMonitor*>(watcher->Monitor.get()) : nullptr;
    return monitor && monitor->LastFileAge() != 0;
}

namespace {
// Each function is used only if set, so one can be replaced while the other stays real, and empty
// ones restore the real clock.
struct TOnlineClock {
    std::function<void(int32_t)> Sleep;
    std::function<int64_t()> ElapsedMs;
};
TOnlineClock& OnlineClock()
{
    static TOnlineClock clock;
    return clock;
}
}  // namespace

void SetOnlineClock(std::function<void(int32_t Milliseconds)> Sleep, std::function<int64_t()> ElapsedMs)
{
    OnlineClock().Sleep = std::move(Sleep);
    OnlineClock().ElapsedMs = std::move(ElapsedMs);
}

void OnlineSleep(int32_t Milliseconds)
{
    if (OnlineClock().Sleep) {
        // The replacement also receives zero and negative times, which the real sleep below skips.
        OnlineClock().Sleep(Milliseconds);
        return;
    }
    // Without the test, -1 would convert to 4294967295 ms, a sleep of about 49 days.
    if (Milliseconds > 0) QThread::msleep(uint32_t(Milliseconds));
}

int64_t OnlineElapsedMs()
{
    if (OnlineClock().ElapsedMs) return OnlineClock().ElapsedMs();
    // Starts at the first call, which therefore returns about 0. Only the difference between two
    // readings has a meaning.
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}

void OnlineDebugLog(const QString& Line)
{
    WriteDebugLog(Line);
    // The sink gets the line in addition to the debug log, not in place of it.
    if (LogSink()) LogSink()(Line);
}

void SetOnlineDebugLogSink(std::function<void(const QString&)> Sink)
{
    LogSink() = std::move(Sink);
}

}  // namespace kx
