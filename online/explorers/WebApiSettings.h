// Settings and checks shared by everything that talks to the maker's web API: the access
// token, the API's own address, and the guard that keeps downloads in their folders.
#pragma once

#include <QtCore/QString>

namespace kx {

class TQELHttp;

// Section of the catalogue addresses and the version parameter.
inline constexpr const char* DatalinksSection = "OnlineData\\Datalinks";

// The access token sent as "X-Auth" (setting "OnlineData", "OnlineDataAuthToken").
// Nothing is built in: without a setting the requests go without the header.
QString OnlineDataAuthToken();
// The API's own address, scheme, host and port ("OnlineData", "WebApiHost"); only requests
// to it carry the token.
QString WebApiHost();
// True when Url goes to the API's own scheme, host and port.
bool IsWebApiUrl(const QString& Url);
// The token for Url: empty unless Url goes to the API's host.
QString WebApiAuthFor(const QString& Url);
// Sets "X-Auth" on Http when Url goes to the API's host and a token is set.
void AddWebApiAuth(TQELHttp& Http, const QString& Url);
// The version parameter of the catalogue addresses ("?version=5_1", written when missing).
QString WebApiVersionParameter();

// A file name that stays in its folder: not empty, no "/" or "\", no "..", not "." alone.
bool IsSafeLeafName(const QString& Name);
// Base + ".ext" when free, else Base + " (n).ext" for the first free n from 1.
QString FirstFreeFileName(const QString& Base, const QString& Ext);

}  // namespace kx
