/*
 * Carries an online request from an input object to an output object. ExecuteOnlineRequest streams
 * the input into memory, submits it, polls the request's state with growing pauses, then fetches,
 * unpacks and reads the result. Its server calls go through TRequestHandler, which repeats a
 * failed call on the registered IRequest a set number of times. The rest defines how the payload
 * classes are streamed and registered. The request ID filled in by the submit call ties all later
 * calls together, so nothing can be polled, cancelled or archived before it.
 */
#include "online/client/OnlineRequest.h"

#include <zlib.h>

#include "document/ObjectStreaming.h"
#include "foundation/ProgressBar.h"
#include "foundation/QELUtils.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "platform/stream/TypInfo.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TClimate_Process_Ver1, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TCoverageCheckOut, TPersistent)
namespace online {
KX_DEFINE_PERSISTENT_CLASS(TGP, TPersistent)
void TGP::DeclareProperties(TPropertyDecl<TGP>& p)
{
    p.Prop("Lng", &TGP::FLng);
    p.Prop("Lat", &TGP::FLat);
}
}  // namespace online

void TClimate_Process_Ver1::DeclareProperties(TPropertyDecl<TClimate_Process_Ver1>& p)
{
    // The values sit in the nested struct Data, which a plain member pointer of this class cannot
    // reach, hence the getter and setter pairs.
    p.Prop(
        "Latitude", [](const TClimate_Process_Ver1& o) { return o.Data.Latitude; },
        [](TClimate_Process_Ver1& o, double v) { o.Data.Latitude = v; });
    p.Prop(
        "Longitude", [](const TClimate_Process_Ver1& o) { return o.Data.Longitude; },
        [](TClimate_Process_Ver1& o, double v) { o.Data.Longitude = v; });
    p.Prop(
        "YearFrom", [](const TClimate_Process_Ver1& o) { return o.Data.YearFrom; },
        [](TClimate_Process_Ver1& o, int32_t v) { o.Data.YearFrom = v; });
    p.Prop(
        "YearTo", [](const TClimate_Process_Ver1& o) { return o.Data.YearTo; },
        [](TClimate_Process_Ver1& o, int32_t v) { o.Data.YearTo = v; });
    p.Prop(
        "FileNameID", [](const TClimate_Process_Ver1& o) { return o.Data.FileNameID; },
        [](TClimate_Process_Ver1& o, const QString& v) { o.Data.FileNameID = v; });
}

// Copies the whole of Data at once, so a field added to that struct is copied without a change
// here, though it still needs its own property above. Any other kind of target is left to the base
// class.
void TClimate_Process_Ver1::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TClimate_Process_Ver1*>(&Dest)) {
        d->Data = Data;
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TCoverageCheckOut::DeclareProperties(TPropertyDecl<TCoverageCheckOut>& p)
{
    p.Prop("Coverage", &TCoverageCheckOut::Coverage);
}

// Streams the points as one list: a format version, the number of points, then longitude and
// latitude of each. The points (10, 50) and (11, 51) are written as 0, 2, 10, 50, 11, 51. Reader
// and writer must keep the same order.
void TCoverageCheckOut::DefineProperties(TFiler& Filer)
{
    Filer.DefineProperty(
        QStringLiteral("CoverGPs"),
        [this](TReader& r) {
            // Cleared before anything is read, so reading into a used object does not add to its
            // old points, and a list of an unknown version leaves none.
            CoverGPs.clear();
            r.ReadListBegin();
            if (!r.EndOfList()) {
                const int32_t version = r.ReadInteger();
                if (version == 0 && !r.EndOfList()) {
                    const int32_t n = r.ReadInteger();
                    // The count is not relied on alone: the loop also stops at the end of the
                    // list, and values beyond the count are skipped below, so that ReadListEnd
                    // finds the end where it expects it.
                    for (int32_t i = 0; i < n && !r.EndOfList(); ++i) {
                        TGeoPoint gp;
                        gp.Lng = r.ReadFloat();
                        gp.Lat = r.ReadFloat();
                        CoverGPs.push_back(gp);
                    }
                }
                // Whatever another version holds is passed over.
                while (!r.EndOfList()) r.SkipValue();
            }
            r.ReadListEnd();
        },
        [this](TWriter& w) {
            w.WriteListBegin();
            // The version the reader compares with 0. A list in another layout needs another
            // number here, since a reader that knows only 0 then skips it instead of misreading
            // it.
            w.WriteInteger(0);
            w.WriteInteger(int64_t(CoverGPs.size()));
            for (const TGeoPoint& gp : CoverGPs) {
                w.WriteFloat(gp.Lng);
                w.WriteFloat(gp.Lat);
            }
            w.WriteListEnd();
        },
        true);
}

void RegisterOnlinePayloadClasses()
{
    RegisterClass(TClimate_Process_Ver1::StaticClassInfo());
    RegisterClass(TCoverageCheckOut::StaticClassInfo());
}

// Looks at the first registered implementation only. The answer is null when that one is not an
// IRequest, so callers must test it.
IRequestPtr GetRequestImplementation()
{
    return std::dynamic_pointer_cast<IRequest>(RequestRegistry().First());
}

// Returns only on the main thread, after showing the message. On a worker thread the text leaves
// as an exception, so code after the call does not run there.
void ShowRequestError(const QString& Text)
{
    if (!IsMainThread()) throw TErrorInThreadException(Text);
    axsShowMessage(Text);
}

TRequestHandler::TRequestHandler(IRequestPtr Request) : FRequest(std::move(Request))
{
    // Without a settings service (early start-up, tools) the defaults apply.
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        FRetryCount = reg->AXReadInteger(QStringLiteral("map"), QStringLiteral("RequestHandler.RetryCount"), 3, true);
        FSleepOnFail =
            reg->AXReadInteger(QStringLiteral("map"), QStringLiteral("RequestHandler.SleepOnFail"), 1000, true);
    }
}

// Runs Attempt until it succeeds, the tries are used up or the failure is final. The outputs are
// captured by reference in the callers' lambdas, so they hold what the last attempt left in them.
// With a retry count of 0 nothing is tried and the answer is false.
template <class F>
bool TRequestHandler::Retry(const QString& What, F&& Attempt)
{
    bool ok = false;
    for (int32_t i = 1; i <= FRetryCount; ++i) {
        ok = Attempt();
        if (ok) break;
        OnlineDebugLog(QStringLiteral("TRequestHandler: %1 failed on attempt no: %2").arg(What).arg(i));
        // An Abort or a limit of time or size would only be met again.
        if (FRequest->LastFailureIsFinal()) break;
        // With the defaults of 3 tries and 1000 ms, a call that keeps failing spends 3 s in these
        // pauses, on top of the attempts themselves.
        OnlineSleep(FSleepOnFail);
    }
    return ok;
}

bool TRequestHandler::RequestAsync(TStream& MSIn, const QString& ServiceID, const QString& MethodID, int32_t Version,
                                   QString& RequestID)
{
    return Retry(QStringLiteral("RequestASync"),
                 [&] { return FRequest->RequestAsync(MSIn, ServiceID, MethodID, Version, RequestID); });
}

// True means that the query worked, not that the request is finished; that is told by
// RequestState.
bool TRequestHandler::GetRequestState(const QString& RequestID, TRequestState& RequestState, int32_t& Progress,
                                      QString& StatusText)
{
    return Retry(QStringLiteral("GetRequestState: ") + RequestID,
                 [&] { return FRequest->GetRequestState(RequestID, RequestState, Progress, StatusText); });
}

bool TRequestHandler::GetRequestResult(const QString& RequestID, std::unique_ptr<TStream>& MSOut)
{
    return Retry(QStringLiteral("GetRequestResult: ") + RequestID,
                 [&] { return FRequest->GetRequestResult(RequestID, MSOut); });
}

bool TRequestHandler::CancelRequest(const QString& RequestID)
{
    return Retry(QStringLiteral("CancelRequest: ") + RequestID, [&] { return FRequest->CancelRequest(RequestID); });
}

bool TRequestHandler::ArchiveRequest(const QString& RequestID)
{
    return Retry(QStringLiteral("ArchiveRequest: ") + RequestID, [&] { return FRequest->ArchiveRequest(RequestID); });
}

bool TRequestHandler::DeleteRequest(const QString& RequestID)
{
    return Retry(QStringLiteral("DeleteRequest: ") + RequestID, [&] { return FRequest->DeleteRequest(RequestID); });
}

bool TRequestHandler::RequestSyncTxt(const QString& DataIn, QString& DataOut, const QString& ServiceID,
                                     const QString& MethodID, int32_t Version, const QString& RequestID,
                                     int32_t TimeOutSec)
{
    // TimeOutSec is handed to each attempt in full, not shared out among them. The text built here
    // serves the debug log only.
    return Retry(
        QStringLiteral("RequestSyncTxt: ") + ServiceID + QLatin1Char(' ') + MethodID + QLatin1Char(' ') + RequestID,
        [&] { return FRequest->RequestSyncTxt(DataIn, DataOut, ServiceID, MethodID, Version, RequestID, TimeOutSec); });
}

namespace {

// Raw deflate data (no header) inflated; raises on damaged data.
QByteArray InflateRaw(const QByteArray& In)
{
    // Negative window bits tell zlib to expect raw deflate data without header or checksum. The
    // zeroed struct makes it use its default allocator.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Exception(QStringLiteral("The result cannot be unpacked"));
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.constData()));
    z.avail_in = uInt(In.size());
    int rc = Z_OK;
    char buf[65536];
    // Each pass yields at most 64 KB, so 150000 bytes arrive as 65536, 65536 and 18928.
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // Empty input ends here too, because inflate can make no progress. The stream state has no
        // destructor, so each way out must call inflateEnd itself.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw Exception(QStringLiteral("The result of the online request is damaged"));
        }
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
        // Input used up with room left in the buffer means the end mark is missing. A full buffer
        // proves nothing, as more output may be waiting, so the loop goes on.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw Exception(QStringLiteral("The result of the online request ends early"));
        }
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

// Answers true only when the result was fetched and, if there was something to read, read into
// DataOut. Exceptions from unpacking or reading pass through to the caller, so a false answer is
// not the only form of failure.
bool ExecuteOnlineRequest(TPersistent* DataIn, TPersistent* DataOut, const QString& ServiceID, const QString& MethodID,
                          int32_t Version, bool Compressed, uint32_t TimeOutSec, bool ShowProgress,
                          const TOnRequestSent& OnSent, QString* Failure)
{
    if (Failure) Failure->clear();
    // The clock starts before the submit call, so its retries and pauses count against TimeOutSec
    // as well. Seconds are cut to whole ones: 1999 ms count as 1.
    const int64_t started = OnlineElapsedMs();
    auto seconds = [started] { return (OnlineElapsedMs() - started) / 1000; };
    QString requestId;
    std::unique_ptr<TProgressBar> pb;
    if (ShowProgress) {
        pb = TProgressBar::CreateInfiniteProgressBar(true);
        pb->SetProgBarLabelUnCond(QStringLiteral("Adding request to online server queue..."));
    }
    IRequestPtr impl = GetRequestImplementation();
    if (!impl) {
        const QString text = QStringLiteral("No implementations of IRequest found");
        OnlineDebugLog(QStringLiteral("FAILED1: ServiceID:%1 MethodID:%2 Version:%3 RequestID:%4 Error:%5")
                           .arg(ServiceID, MethodID)
                           .arg(Version)
                           .arg(requestId, text));
        // Filled before ShowRequestError, which throws on a worker thread.
        if (Failure) *Failure = text;
        ShowRequestError(text);
        return false;
    }
    // Captures by reference and is evaluated at each use, so lines logged after the submit call
    // carry the request ID.
    auto fields = [&] {
        return QStringLiteral("ServiceID:%1 MethodID:%2 Version:%3 RequestID:%4")
            .arg(ServiceID, MethodID)
            .arg(Version)
            .arg(requestId);
    };
    TMemoryStream msIn;
    // Without an input object the request is still sent, with an empty stream.
    if (DataIn) WriteObjectToStream(msIn, *DataIn);
    TRequestHandler handler(impl);
    bool success = false;
    bool cancelled = false;
    // From here on lastCall tells whether the latest submit, query or fetch worked. That is not
    // success: a request that the server reports as failed leaves it true.
    bool lastCall = handler.RequestAsync(msIn, ServiceID, MethodID, Version, requestId);
    // Kept apart because lastCall is overwritten in the loop, while the failure text must still
    // tell a refused request from one without a result.
    const bool taken = lastCall;
    if (lastCall) {
        if (OnSent) OnSent(msIn);
        int32_t delay = 0;
        // Lets one query through even if TimeOutSec is 0 or submitting has already used up the
        // time.
        bool first = true;
        while (first || seconds() < int64_t(TimeOutSec)) {
            first = false;
            if (pb && pb->GetCancelled()) {
                cancelled = true;
                break;
            }
            TRequestState state = rsReadyToProcess;
            int32_t progress = 0;
            QString status;
            lastCall = handler.GetRequestState(requestId, state, progress, status);
            // Status "Working" with progress 40 shows "Working (40%)". With neither text nor
            // progress the former label stays.
            if (lastCall && pb && (!status.isEmpty() || progress > 0))
                pb->SetProgBarLabel(progress > 0 ? QStringLiteral("%1 (%2%)").arg(status).arg(progress) : status);
            if (!lastCall) break;
            if (state == rsDone) {
                std::unique_ptr<TStream> result;
                lastCall = handler.GetRequestResult(requestId, result);
                // A call that worked but made no stream is no success. An empty stream is one, and
                // leaves DataOut untouched.
                if (lastCall && result) {
                    if (DataOut && result->Size() > 0) {
                        result->Seek(0, TSeekOrigin::soBeginning);
                        if (Compressed) {
                            QByteArray packed(qsizetype(result->Size()), Qt::Uninitialized);
                            result->ReadBuffer(packed.data(), packed.size());
                            TMemoryStream plain(InflateRaw(packed));
                            ReadObjectFromStream(plain, *DataOut, true);
                        } else {
                            ReadObjectFromStream(*result, *DataOut, true);
                        }
                    }
                    success = true;
                    // Comes after the result has been read, so a result that raises on the way is
                    // not archived. Whether archiving works does not change the answer.
                    handler.ArchiveRequest(requestId);
                }
                break;
            }
            if (state == rsFail) {
                OnlineDebugLog(QStringLiteral("RequestState =rsFail: %1 Error:%2").arg(fields(), impl->GetLastError()));
                break;
            }
            // This is the server's own time limit, reported as a state. TimeOutSec is measured
            // here and ends the loop by its condition.
            if (state == rsTimedOut) {
                OnlineDebugLog(
                    QStringLiteral("RequestState = rsTimedOut: %1 Error:%2").arg(fields(), impl->GetLastError()));
                break;
            }
            // Asked again after the query, so that cancelling in the meantime skips the pause.
            if (pb && pb->GetCancelled()) {
                cancelled = true;
                continue;
            }
            // The pauses are 5, 10, 15 ms and so on, up to 2005 ms. Quick requests are noticed at
            // once, while long ones cost few queries: the first 100 pauses add up to about 25 s.
            OnlineSleep(delay + 5);
            if (delay < 2000) delay += 5;
        }
    }
    // The second test catches a cancel that came after the loop's last check.
    if (cancelled || (pb && pb->GetCancelled())) handler.CancelRequest(requestId);
    if (!success && Failure) {
        // The first reason that applies wins: cancelling, then the time limit, then the
        // implementation's own error text, and a general sentence only when that text is empty.
        // With a limit of 30, a failure after 31 s reads "No answer in 30 s" even if an error text
        // exists.
        QString why = impl->GetLastError().trimmed();
        if (cancelled) why = QStringLiteral("Cancelled");
        else if (seconds() > int64_t(TimeOutSec)) why = QStringLiteral("No answer in %1 s").arg(TimeOutSec);
        else if (why.isEmpty() && !taken)
            why = QStringLiteral("The online-data server did not take the request %1 of %2").arg(MethodID, ServiceID);
        else if (why.isEmpty())
            why = QStringLiteral("The online-data server gave no result");
        *Failure = why;
    }
    if (seconds() > int64_t(TimeOutSec))
        OnlineDebugLog(QStringLiteral("swTimeOut.Seconds > TimeOutSec: %1 Error: Timeout").arg(fields()));
    else if (lastCall)
        OnlineDebugLog(QStringLiteral("Done: %1").arg(fields()));
    else
        OnlineDebugLog(
            QStringLiteral("online server call, RequestSync failed: %1 Error:%2").arg(fields(), impl->GetLastError()));
    return success;
}

}  // namespace kx
