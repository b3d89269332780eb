// The tag and fact lines of a project's meta information: automatic tags and facts are
// derived from the record each time the meta information is filled, the user's tags
// (a leading "#") stay; and whether stored meta information predates the current format.
#pragma once

#include "document/ProjectMetaInformation.h"

#include <QtCore/QStringList>

#include <array>
#include <cstdint>

namespace kx {

using TMetaLinesCollector = QStringList (*)(const TProjMetaInformationData& Data);

// Removes the derived lines of List (longer than one character, no leading "#") and
// appends what Collector makes of Data.
void CollectMetaLines(QStringList* List, TMetaLinesCollector Collector, const TProjMetaInformationData& Data);
QStringList CollectMetaTags(const TProjMetaInformationData& Data);
QStringList CollectMetaStatics(const TProjMetaInformationData& Data);

// The version of the meta format this program writes.
inline constexpr const char* CurrentMetaVersion = "1.1.1";
// Major, minor and release; missing parts are 0, parts after the third are ignored.
// A part that is no whole number raises EConvertError.
std::array<int32_t, 3> ParseMetaVersion(const QString& Text);
bool MetaVersionOlderThan(const std::array<int32_t, 3>& Version, const QString& Text);
// True when Data.MetaVersion is older than the current format. A version that cannot be
// read counts as outdated too, so one bad file never stops a list from filling.
bool IsMetaVersionOutdated(const TProjMetaInformationData& Data);

// The generator of the tag and fact lists the project identification runs.
void InstallMetaTextGenerators();

}  // namespace kx
