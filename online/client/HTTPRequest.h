// The program's one implementation of IRequest: every online request, file download
// and upload of the online-data service goes through it.
#pragma once

#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "foundation/DownloadBeside.h"
#include "online/client/OnlineDataService.h"

namespace kx {

class TProgressBar;
class TQELHttp;

class THTTPRequest : public IRequest {
public:
    THTTPRequest();

    QString GetImplementationID() override { return QStringLiteral("OnlineData HTTP REM Objects"); }
    QString GetLongDescription() override { return QString(); }
    QString GetShortDescription() override { return QStringLiteral("Connects to QEL online data server"); }
    static constexpr int32_t ImplementationVersion = 4;

    bool RequestAsync(TStream& MSIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                      QString& RequestID) override;
    bool GetRequestState(const QString& RequestID, TRequestState& RequestState, int32_t& Progress,
                         QString& StatusText) override;
    bool GetRequestResult(const QString& RequestID, std::unique_ptr<TStream>& MSOut) override;
    bool CancelRequest(const QString& RequestID) override;
    bool ArchiveRequest(const QString& RequestID) override;
    // Raises: the service has no such operation.
    bool DeleteRequest(const QString& RequestID) override;
    bool RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID, const QString& MethodID,
                        int32_t Version, const QString& RequestID, int32_t TimeOutSec) override;
    bool RetrieveFile(const QString& FileName_Remote, const QString& FileName_Local, bool AllowCancel) override;
    bool TransmitFile(const QString& FileName_Local, QString& FileName_Remote, bool AllowCancel) override;
    void Setup() override {}
    bool ValidateConnection() override;
    QString GetLastError() override { return FLastError; }
    bool LastFailureIsFinal() override { return FFinal; }

    const QString& LastError() const { return FLastError; }
    int32_t RetryCount() const { return FRetryCount; }
    int32_t SleepOnFail() const { return FSleepOnFail; }

    // The service of the process's connection module, taken anew for each operation.
    static IOnlineDataServicePtr OnlineDataService();
    // The address the HTTP way requests for a remote name beginning with "http".
    static QString DownloadAddress(const QString& FileName_Remote);

private:
    template <class F>
    bool Forward(F&& Call);
    // The server error text of a failed operation, with the channel's address.
    void SetServerError(const QString& Message);
    // One chunk, retried; false when no attempt brought one.
    bool DownloadChunk(const QString& FileName, int32_t Sequence, QByteArray& Chunk, int64_t& FileSize);

    QString FLastError;
    bool FFinal = false;
    int32_t FRetryCount = 3;
    int32_t FSleepOnFail = 1000;
};

// A plain HTTP download into a local file, beside the window (the status's Abort) within the
// downloads' limits of time and size; the file is written whole or not at all.
class TDownloader {
public:
    bool doDownload(TProgressBar* PB, const QString& Url, const QString& FileName_Local);
    // Why the last download failed (empty after one that went through).
    const QString& LastError() const { return FLastError; }

private:
    QString FLastError;
};

// A multipart upload of one file on a thread of its own; the main thread polls it.
class TUploader {
public:
    TUploader(const QString& Url, const QString& LocalFile, const QString& RemoteFileName);
    ~TUploader();
    TUploader(const TUploader&) = delete;
    TUploader& operator=(const TUploader&) = delete;

    void Start();
    void Cancel() { FCancelled = true; }
    bool Done() const { return FDone; }
    uint64_t UploadedBytes() const { return FUploadedBytes; }
    uint64_t TotalBytes() const { return FTotalBytes; }
    // The server's name of the file once done (empty when the upload failed).
    QString RemoteFileName() const;

private:
    void Execute();

    std::shared_ptr<TQELHttp> FHttp;
    TDownloadLimits FLimits;
    QString FUrl;
    QString FLocalFile;
    QString FRemoteFileName;
    std::atomic<bool> FCancelled{false};
    std::atomic<bool> FDone{false};
    std::atomic<uint64_t> FUploadedBytes{0};
    uint64_t FTotalBytes = 0;
    std::thread FThread;
};

// The maker's upload endpoint; tests name their own.
QString OnlineUploadUrl();
void SetOnlineUploadUrl(const QString& Url);

}  // namespace kx
