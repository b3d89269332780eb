#include "online/client/HTTPRequest.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <atomic>
#include <limits>

#include "foundation/DownloadBeside.h"
#include "foundation/ProgressBar.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ServerCallThread.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/Streams.h"

namespace kx {
namespace {

QString& UploadUrlOverride()
{
    static QString url;
    return url;
}

QString MessageOf(const std::exception& E)
{
    if (const auto* k = dynamic_cast<const Exception*>(&E)) return k->Message();
    return QString::fromUtf8(E.what());
}

// The user's Abort or a limit of time or size ended the call.
bool IsFinal(const std::exception& E)
{
    return dynamic_cast<const EServerCallAborted*>(&E) || dynamic_cast<const EHttpLimit*>(&E);
}

QString OneDecimal(double Value)
{
    return FormatFloat(QStringLiteral("0.0"), Value);
}

QString TransferText(int64_t Bytes, int64_t Total, double Seconds)
{
    const double kb = double(Bytes) / 1024.0;
    return QStringLiteral("Now transferred is %1 of %2 kBytes at %3 kBytes/second")
        .arg(OneDecimal(kb), OneDecimal(double(Total) / 1024.0), OneDecimal(Seconds > 0 ? kb / Seconds : 0.0));
}

// Writes the whole file or nothing: a failed write leaves no partial file behind.
bool SaveBytes(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(Bytes) != Bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

}  // namespace

QString OnlineUploadUrl()
{
    return UploadUrlOverride().isEmpty() ? QStringLiteral("https://www.qel.example/uploads/") : UploadUrlOverride();
}

void SetOnlineUploadUrl(const QString& Url)
{
    UploadUrlOverride() = Url;
}

THTTPRequest::THTTPRequest()
{
    // Without a settings service (early start-up, tools) the defaults apply.
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        FRetryCount = reg->AXReadInteger(QStringLiteral("map"), QStringLiteral("RequestHandler.RetryCount"), 3, true);
        FSleepOnFail =
            reg->AXReadInteger(QStringLiteral("map"), QStringLiteral("RequestHandler.SleepOnFail"), 1000, true);
    }
}

IOnlineDataServicePtr THTTPRequest::OnlineDataService()
{
    return GetROCompModule()->RemoteService();
}

void THTTPRequest::SetServerError(const QString& Message)
{
    FLastError = QStringLiteral("An error occurred contacting the QEL server: ") + Message + QLatin1Char(' ') +
                 TQELHttp::UrlForDisplay(GetROCompModule()->Channel().TargetUrl);
}

template <class F>
bool THTTPRequest::Forward(F&& Call)
{
    FLastError.clear();
    FFinal = false;
    try {
        return Call(*OnlineDataService());
    } catch (const std::exception& e) {
        if (OnlineExtendedDebugging()) throw Exception(QStringLiteral("OnlineData Exception: ") + MessageOf(e));
        FFinal = IsFinal(e);
        SetServerError(MessageOf(e));
        return false;
    }
}

bool THTTPRequest::RequestAsync(TStream& MSIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                                QString& RequestID)
{
    return Forward([&](IOnlineDataService& s) {
        QByteArray data(qsizetype(MSIn.Size()), Qt::Uninitialized);
        MSIn.Seek(0, TSeekOrigin::soBeginning);
        MSIn.ReadBuffer(data.data(), data.size());
        return s.RequestAsync2(data, ServiceID, MethodID, Version, RequestID);
    });
}

bool THTTPRequest::GetRequestState(const QString& RequestID, TRequestState& RequestState, int32_t& Progress,
                                   QString& StatusText)
{
    return Forward([&](IOnlineDataService& s) {
        int32_t state = 0;
        const bool ok = s.GetRequestState(RequestID, state, Progress, StatusText);
        if (ok) RequestState = TRequestState(state);
        return ok;
    });
}

bool THTTPRequest::GetRequestResult(const QString& RequestID, std::unique_ptr<TStream>& MSOut)
{
    return Forward([&](IOnlineDataService& s) {
        QByteArray data;
        const bool ok = s.GetRequestResult(RequestID, data);
        MSOut = std::make_unique<TMemoryStream>(data);
        return ok;
    });
}

bool THTTPRequest::CancelRequest(const QString& RequestID)
{
    return Forward([&](IOnlineDataService& s) { return s.CancelRequest(RequestID); });
}

bool THTTPRequest::ArchiveRequest(const QString& RequestID)
{
    return Forward([&](IOnlineDataService& s) { return s.ArchiveRequest(RequestID); });
}

bool THTTPRequest::DeleteRequest(const QString&)
{
    throw Exception(QStringLiteral("THTTPRequest.DeleteRequest is not implemented yet"));
}

bool THTTPRequest::RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID,
                                  const QString& MethodID, int32_t Version, const QString& RequestID,
                                  int32_t TimeOutSec)
{
    DataOut.clear();
    return Forward([&](IOnlineDataService& s) {
        return s.RequestSyncTxt(DataIn, DataOut, ServiceID, MethodID, Version, RequestID, TimeOutSec);
    });
}

bool THTTPRequest::ValidateConnection()
{
    return Forward([&](IOnlineDataService& s) {
        QString text;
        return s.ValidateConnection(text);
    });
}

QString THTTPRequest::DownloadAddress(const QString& FileName_Remote)
{
    QString s = FileName_Remote;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s.replace(QLatin1Char('#'), QStringLiteral("_H_A_S_H_T_A_G_"));
    // The characters of an address's structure stay; everything else is encoded.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(s, ":/?&=;,+@!$'()*[]~%"));
    encoded.replace(QStringLiteral("_H_A_S_H_T_A_G_"), QStringLiteral("%23"));
    return encoded;
}

bool THTTPRequest::DownloadChunk(const QString& FileName, int32_t Sequence, QByteArray& Chunk, int64_t& FileSize)
{
    QString lastMessage;
    for (int32_t attempt = 0; attempt < FRetryCount; ++attempt) {
        try {
            if (OnlineDataService()->DownloadFileSequence(FileName, Sequence, Chunk, FileSize)) return true;
            lastMessage = QStringLiteral("The server did not send part %1 of %2").arg(Sequence).arg(FileName);
        } catch (const std::exception& e) {
            if (OnlineExtendedDebugging()) throw;
            lastMessage = MessageOf(e);
            FFinal = IsFinal(e);
            if (FFinal) break;
            OnlineSleep(FSleepOnFail);
        }
    }
    SetServerError(lastMessage.isEmpty() ? QStringLiteral("No attempt to fetch the file was made") : lastMessage);
    return false;
}

bool THTTPRequest::RetrieveFile(const QString& FileName_Remote, const QString& FileName_Local, bool AllowCancel)
{
    FLastError.clear();
    FFinal = false;
    std::unique_ptr<TProgressBar> pb = TProgressBar::CreateSimpleProgressBar(AllowCancel);
    try {
        if (FileName_Remote.left(4).toLower() == QLatin1String("http")) {
            TDownloader d;
            const bool ok = d.doDownload(pb.get(), DownloadAddress(FileName_Remote), FileName_Local);
            FLastError = d.LastError();
            return ok;
        }
        // The chunks come whole into memory: no more than the downloads' size cap.
        const TDownloadLimits limits = DownloadLimits();
        const int64_t started = OnlineElapsedMs();
        const QString shortName = QFileInfo(FileName_Local).fileName();
        QByteArray whole;
        QByteArray chunk;
        int64_t fileSize = 0;
        int32_t sequence = 1;
        if (!DownloadChunk(FileName_Remote, sequence, chunk, fileSize)) return false;
        // Counted in 64 bits: files of 2 GiB and more are received whole.
        int64_t received = 0;
        int64_t displayed = chunk.size();
        while (!chunk.isEmpty()) {
            if (limits.MaxBytes > 0 && received + chunk.size() > limits.MaxBytes) {
                FFinal = true;
                SetServerError(QStringLiteral("The file %1 is larger than the limit of %2 MB; it was broken off.")
                                   .arg(FileName_Remote)
                                   .arg(double(limits.MaxBytes) / (1024.0 * 1024.0), 0, 'g', 4));
                return false;
            }
            whole.append(chunk);
            received += chunk.size();
            chunk.clear();
            ++sequence;
            if (!DownloadChunk(FileName_Remote, sequence, chunk, fileSize)) return false;
            displayed += chunk.size();
            const double seconds = double(OnlineElapsedMs() - started) / 1000.0;
            pb->SetProgBarLabel(QStringLiteral("Downloading file >>> %1 <<< ").arg(shortName) +
                                TransferText(displayed, fileSize, seconds));
            pb->SetMinVal(0);
            pb->SetMaxVal(double(fileSize));
            pb->SetCurVal(double(displayed));
            if (pb->GetCancelled()) return false;
        }
        if (whole.isEmpty() || received != fileSize) {
            FLastError = QStringLiteral("The file %1 arrived with %2 of %3 bytes")
                             .arg(FileName_Remote)
                             .arg(received)
                             .arg(fileSize);
            return false;
        }
        return SaveBytes(FileName_Local, whole) && QFileInfo::exists(FileName_Local);
    } catch (const std::exception& e) {
        SetServerError(MessageOf(e));
        return false;
    }
}

bool TDownloader::doDownload(TProgressBar* PB, const QString& Url, const QString& FileName_Local)
{
    FLastError.clear();
    const QString name = QFileInfo(FileName_Local).fileName();
    if (PB) PB->SetProgBarLabel(QStringLiteral("Downloading file >>> %1 <<<").arg(name));
    // The transfer counts what came; the waiting thread shows it on the bar and turns the
    // bar's cancel into a disconnect.
    struct TCount {
        std::atomic<int64_t> Received{0};
        std::atomic<int64_t> Length{-1};
    };
    auto count = std::make_shared<TCount>();
    auto http = std::make_shared<TQELHttp>();
    http->SetOnWork([count](TQELHttp* Sender, TQELHttpWorkMode Mode, int64_t Received) {
        if (Mode != TQELHttpWorkMode::wmRead) return;
        count->Length = Sender->Response()->ContentLength();
        count->Received = Received;
    });
    const int64_t started = OnlineElapsedMs();
    bool cancelled = false;
    const auto show = [&] {
        if (!PB) return;
        if (!cancelled && PB->GetCancelled()) {
            cancelled = true;
            http->Disconnect();
        }
        const int64_t length = count->Length, received = count->Received;
        if (length <= 0 || received <= 0) return;
        PB->SetMaxVal(double(length));
        const int64_t elapsed = OnlineElapsedMs() - started;
        if (elapsed > 0)
            PB->SetProgBarLabel(QStringLiteral("Downloading file >>> %1 <<< ").arg(name) +
                                TransferText(received, length, double(elapsed) / 1000.0));
        PB->SetCurVal(double(received));
    };
    try {
        // Beside the window (the status's Abort) within the downloads' limits, through a save
        // file: a failed, cancelled or aborted download leaves no file.
        if (PB && PB->GetCancelled()) throw EAbort(QStringLiteral("Cancelled"));
        DownloadFileBeside(http, Url, FileName_Local, show);
        show();
        return true;
    } catch (const std::exception& e) {
        FLastError = cancelled ? QStringLiteral("Cancelled") : MessageOf(e);
        return false;
    }
}

bool THTTPRequest::TransmitFile(const QString& FileName_Local, QString& FileName_Remote, bool AllowCancel)
{
    FLastError.clear();
    if (!QFileInfo::exists(FileName_Local)) return false;
    try {
        auto pb = std::make_unique<TProgressBar>();
        TUploader up(OnlineUploadUrl(), FileName_Local, FileName_Local);
        pb->SetMinVal(0);
        pb->SetMaxVal(double(up.TotalBytes()));
        pb->SetAllowCancel(AllowCancel);
        up.Start();
        QElapsedTimer sinceLabel;
        sinceLabel.start();
        uint64_t bytesAtLabel = 0;
        while (!up.Done()) {
            QThread::msleep(100);
            if (sinceLabel.elapsed() > 1000) {
                const uint64_t now = up.UploadedBytes();
                const double rate = double(now - bytesAtLabel) / 1000.0 / double(sinceLabel.elapsed());
                pb->SetProgBarLabel(QStringLiteral("Uploading file %1. \n%2 Mb/Sec")
                                        .arg(FileName_Local, QString::number(rate, 'f', 3)));
                bytesAtLabel = now;
                sinceLabel.restart();
            }
            pb->SetCurVal(double(up.UploadedBytes()));
            if (pb->GetCancelled()) up.Cancel();
        }
        FileName_Remote = up.RemoteFileName();
        return !FileName_Remote.isEmpty();
    } catch (const std::exception& e) {
        SetServerError(MessageOf(e));
        return false;
    }
}

TUploader::TUploader(const QString& Url, const QString& LocalFile, const QString& RemoteFileName)
    : FHttp(std::make_shared<TQELHttp>()), FLimits(DownloadLimits()), FUrl(Url), FLocalFile(LocalFile),
      FRemoteFileName(RemoteFileName)
{
    FTotalBytes = uint64_t(std::max<qint64>(0, QFileInfo(LocalFile).size()));
    FHttp->SetOnWork([this](TQELHttp* Sender, TQELHttpWorkMode Mode, int64_t Count) {
        if (Mode != TQELHttpWorkMode::wmWrite) return;
        if (FCancelled) {
            Sender->Disconnect();
            return;
        }
        FUploadedBytes = std::min<uint64_t>(uint64_t(std::max<int64_t>(0, Count)), FTotalBytes);
    });
}

TUploader::~TUploader()
{
    if (FThread.joinable()) {
        FCancelled = true;
        FThread.join();
    }
}

void TUploader::Start()
{
    FThread = std::thread([this] { Execute(); });
}

QString TUploader::RemoteFileName() const
{
    return FDone ? FRemoteFileName : QString();
}

void TUploader::Execute()
{
    QString answer;
    try {
        // On this thread a plain wait, within the limits read when the upload was made.
        auto name = std::make_shared<QString>();
        RunHttpBeside(FHttp, FUrl, QStringLiteral("The upload to %1 was aborted"), FLimits,
                      [url = FUrl, local = FLocalFile, remote = FRemoteFileName, name](TQELHttp& Http) {
                          TQELMultipartFormDataStream form;
                          QFile f(local);
                          if (!f.open(QIODevice::ReadOnly)) return;
                          form.AddBytes(QStringLiteral("file"), QFileInfo(remote).fileName(), f.readAll(),
                                        QStringLiteral("application/octet-stream"));
                          f.close();
                          form.open(QIODevice::ReadOnly);
                          *name = Http.Post(url, form).trimmed();
                      });
        answer = *name;
    } catch (const std::exception&) {
        // The caller sees the failure as an empty name.
        answer.clear();
    }
    FRemoteFileName = answer;
    FDone = true;
}

}  // namespace kx
