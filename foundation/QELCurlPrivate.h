// The libcurl transfer loop shared by the HTTP client and the plain download;
// not meant for use outside the foundation.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>

namespace kx::foundation_private {

// curl_global_init, once per process.
void EnsureCurlInitialised();

// The options every transfer of the foundation sets: HTTP and HTTPS only (also
// for redirects, which are followed), HTTP/1.1, no signals, verified TLS.
void SetCommonCurlOptions(CURL* easy);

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
