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

// A storage whose wanted content was not met, with its site and, where the collation
// knew them (Known), the content it ended with and the one wanted (MWh).
struct TStorageContentItem {
    QString Storage;
    QString Site;
    bool Known = false;
    double Content = 0, Wanted = 0;
    bool operator==(const TStorageContentItem&) const = default;
};

}  // namespace kx
