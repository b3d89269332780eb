// One online request from start to end (send, poll, fetch, archive) with an optional
// cancellable progress bar, the retries of every single operation, and the payloads
// of the two request kinds the program sends: the coverage query and the climate job.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/QelTypes.h"
#include "online/client/OnlineDataService.h"
#include "platform/stream/Persistent.h"

namespace kx {

class TStream;

// A request error that would have to be shown off the main thread.
class TErrorInThreadException : public Exception {
public:
    using Exception::Exception;
};

// The first registered request implementation, or none.
IRequestPtr GetRequestImplementation();
// On the main thread an information message; elsewhere TErrorInThreadException.
void ShowRequestError(const QString& Text);

// Repeats each operation of a request implementation up to RetryCount times.
class TRequestHandler {
public:
    explicit TRequestHandler(IRequestPtr Request);

    bool RequestAsync(TStream& MSIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                      QString& RequestID);
    bool GetRequestState(const QString& RequestID, TRequestState& RequestState, int32_t& Progress, QString& StatusText);
    bool GetRequestResult(const QString& RequestID, std::unique_ptr<TStream>& MSOut);
    bool CancelRequest(const QString& RequestID);
    bool ArchiveRequest(const QString& RequestID);
    bool DeleteRequest(const QString& RequestID);
    bool RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID, const QString& MethodID,
                        int32_t Version, const QString& RequestID, int32_t TimeOutSec);

    int32_t RetryCount() const { return FRetryCount; }
    int32_t SleepOnFail() const { return FSleepOnFail; }
    IRequest* Request() const { return FRequest.get(); }

private:
    template <class F>
    bool Retry(const QString& What, F&& Attempt);

    int32_t FRetryCount = 3;
    int32_t FSleepOnFail = 1000;
    IRequestPtr FRequest;
};

using TOnRequestSent = std::function<void(TStream& Request)>;

// Runs one request; true only when the result was fetched and read. Failure, when given,
// receives why it was not (the server's or the connection's words) on a false.
bool ExecuteOnlineRequest(TPersistent* DataIn, TPersistent* DataOut, const QString& ServiceID, const QString& MethodID,
                          int32_t Version, bool Compressed, uint32_t TimeOutSec, bool ShowProgress,
                          const TOnRequestSent& OnSent = {}, QString* Failure = nullptr);

// The climate-data job: point, years and, in the answer, the result files one a line.
struct TClimateRequestProxy_Process {
    double Latitude = 0;
    double Longitude = 0;
    int32_t YearFrom = 0;
    int32_t YearTo = 0;
    QString FileNameID;
};

class TClimate_Process_Ver1 : public TPersistent {
    KX_STREAMED_CLASS(TClimate_Process_Ver1)
public:
    TClimateRequestProxy_Process Data;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

// The coverage answer: whether the source covers the point, and its grid points.
class TCoverageCheckOut : public TPersistent {
    KX_STREAMED_CLASS(TCoverageCheckOut)
public:
    bool Coverage = false;
    TGeoArray CoverGPs;

    void DefineProperties(TFiler& Filer) override;
};

namespace online {
// A geographic point as the coverage query streams it ("Lng", "Lat").
class TGP : public TPersistent {
    KX_STREAMED_CLASS(TGP)
public:
    TGP() = default;
    TGP(double Lng, double Lat) : FLng(Lng), FLat(Lat) {}
    double FLng = 0;
    double FLat = 0;
};
}  // namespace online

// Registers the payload classes for object streaming.
void RegisterOnlinePayloadClasses();

}  // namespace kx
