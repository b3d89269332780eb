// The warnings a period's collation leaves for the calculation log, as records.
#pragma once

#include <QtCore/QString>

namespace kx {

// A demand that was not met: its energy carrier and, in projects with more than one
// site, the site (empty otherwise).
struct TMissDemandItem {
    QString Carrier;
    QString Site;
    bool operator==(const TMissDemandItem&) const = default;
};

// A storage whose wanted content was not met, with its site.
struct TStorageContentItem {
    QString Storage;
    QString Site;
    bool operator==(const TStorageContentItem&) const = default;
};

}  // namespace kx
