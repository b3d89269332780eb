// Until the single-item files' unit offers the matching market, copying a fuel offers
// nothing. A weak definition: the real one replaces it when linked.
#include "document/KVMain.h"

namespace kx {

[[gnu::weak]] void AskAddMatchingMarket(TKVBaseData* /*Fuel*/) {}

}  // namespace kx
