// The libcurl transfer loop shared by the HTTP client and the plain download;
// not meant for use outside the foundation.
#pragma once

#include <QtCore/QString>

#include <curl/curl.h>

#include <cstdint>
#include <functional>

namespace kx::foundation_private {

// curl_global_init, once per process.
void EnsureCurlInitialised();

// The options every transfer of the foundation sets: HTTP and HTTPS only (also
// for redirects, which are followed), HTTP/1.1, no signals, verified TLS.
void SetCommonCurlOptions(CURL* easy);

// Where TLS peers are checked against: OwnCAFile when given, else the setting
// "qelhttp"\"CAFile" when set, else the system's store; and the revocation check of
// "qelhttp"\"CheckCertificateRevokation".
void SetTlsTrustOptions(CURL* easy, const QString& OwnCAFile);

// The redirect policy of every transfer: what a 3xx answer's Location line means for a
// request that started at OriginUrl and is now at CurrentUrl.
enum class TRedirectVerdict {
    Follow,      // on to Target
    Downgrade,   // https to http: refused
    LeftOrigin   // credentials would leave their scheme, host and port
};
struct TRedirect {
    TRedirectVerdict Verdict = TRedirectVerdict::Follow;
    QString Target;  // absolute
};
TRedirect JudgeRedirect(const QString& OriginUrl, const QString& CurrentUrl, const QString& Location,
                        bool Credentials);
// True for a header line "Location: ..." (any case); Location gets its value.
bool IsLocationLine(const char* Data, size_t Size, QString& Location);
// The refusal of a redirect from https to http.
QString DowngradeRefusal(const QString& Url, const QString& Target);

enum class TCurlLoopEnd {
    Done,        // the transfer ended; Code tells how
    Stopped,     // Stop() asked to end it
    ReadTimeout  // nothing moved for the read time-out after the connection stood
};

struct TCurlLoopResult {
    TCurlLoopEnd End = TCurlLoopEnd::Done;
    CURLcode Code = CURLE_OK;
    bool Connected = false;  // the connection (TLS included) was established
};

// Runs the easy handle on the multi handle until it ends. Stop is asked between
// waits; curl_multi_wakeup on the multi handle interrupts a wait at once.
// ReadTimeoutMs 0 sets no limit of our own.
TCurlLoopResult RunCurlTransfer(CURLM* multi, CURL* easy, uint32_t ReadTimeoutMs, const std::function<bool()>& Stop);

}  // namespace kx::foundation_private
