// Which data items of an alternative use each time series of the external conditions:
// the list the prognoses window shows, one entry per series at the series' index.
#pragma once

#include <QtCore/QStringList>

#include <vector>

namespace kx {

class TKVMain;

struct TUsedTS {
    bool Used = false;
    // The names of the items that use the series, in the order found.
    QStringList Items;
};
using TUsedTSList = std::vector<TUsedTS>;

// Storages, transmissions, demands and production units count only while the market
// module is on; payment items and spot markets always.
TUsedTSList BuildUsedTSList(TKVMain& Alt);

}  // namespace kx
