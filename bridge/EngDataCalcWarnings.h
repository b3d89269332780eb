// The warnings a period's collation leaves for the calculation log, as records.
#pragma once

#include <QtCore/QString>

namespace kx {

// A demand that was not met: its energy carrier and, in projects with more than one
// site, the site (empty otherwise).
struct TMissDemandItem {
    QString Carrier;
    QString Site;
    // The start of the first step that misses the demand and the end of the last one;
    // 0: not known (the whole period is named).
    double From = 0, To = 0;
    // Of a store's own carrier: the MWh of the store's outflow series nothing served.
    double OutflowNotMet = 0;
    bool operator==(const TMissDemandItem&) const = default;
    bool SameDemand(const TMissDemandItem& O) const { return Carrier == O.Carrier && Site == O.Site; }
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
