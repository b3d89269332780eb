// The maker's web API as every client of it sees it: the API's own address and the access
// token that only requests to that address carry (catalogues, online series, the price and
// plant-data services).
#pragma once

#include <QtCore/QString>

namespace kx {

class TQELHttp;

// The access token sent as "X-Auth" (setting "OnlineData", "OnlineDataAuthToken").
// Nothing is built in: without a setting the requests go without the header. The setting
// holds the token sealed for the user; a token an older version wrote in clear is read
// as it stands, and one sealed for another user reads as none.
QString OnlineDataAuthToken();
// Stores the token sealed (an empty token clears the setting).
void WriteOnlineDataAuthToken(const QString& Token);
// The API's own address, scheme, host and port ("OnlineData", "WebApiHost"), without a
// trailing "/"; only requests to it carry the token. None is built in: empty until set,
// and reading it writes nothing.
QString WebApiHost();
// True when Url goes to the API's own scheme, host and port.
bool IsWebApiUrl(const QString& Url);
// The token for Url: empty unless Url goes to the API's host.
QString WebApiAuthFor(const QString& Url);
// Sets "X-Auth" on Http when Url goes to the API's host and a token is set.
void AddWebApiAuth(TQELHttp& Http, const QString& Url);

}  // namespace kx
