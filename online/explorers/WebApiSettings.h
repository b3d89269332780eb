// Settings and checks of the web API's catalogues: the version parameter of their
// addresses and the guard that keeps downloads in their folders (the token and the API's
// own address: foundation/WebApiAuth.h).
#pragma once

#include <QtCore/QString>

#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/WebApiAuth.h"

namespace kx {

// Section of the catalogue addresses and the version parameter.
inline constexpr const char* DatalinksSection = "OnlineData\\Datalinks";

// The version parameter of the catalogue addresses ("?version=5_1" unless set).
QString WebApiVersionParameter();
// A catalogue's address (a format text with one "%s"): its own setting in DatalinksSection,
// else the web API's host followed by Path; empty while neither is set. Nothing is written.
QString WebApiCatalogueUrl(const QString& Ident, const QString& Path);
// What the explorers say while no address of the web API is set.
QString WebApiAddressNeeded(const QString& What);

// A file name that stays in its folder: not empty, no "/" or "\", no "..", not "." alone.
bool IsSafeLeafName(const QString& Name);
// Base + ".ext" when free, else Base + " (n).ext" for the first free n from 1.
QString FirstFreeFileName(const QString& Base, const QString& Ext);

}  // namespace kx
