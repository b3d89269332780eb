// Older project files hold thermal, hydro, battery and electric-car storages of classes
// of their own; after loading, each becomes a general storage with the same identity,
// inputs and monthly results, so that the calculation sees one storage class only.
#pragma once

#include <memory>

namespace kx {

class TKVBaseData;
class TKVMain;
class TKVSubData;
class TStStorageBaseData;
class TStStorageFuelData;

// A new general storage standing for the older item; nullptr when Legacy is of none of
// the older classes.
std::unique_ptr<TStStorageFuelData> ConvertLegacyStorage(TStStorageBaseData& Legacy);
// The flags of the item in its alternative and its links to diagram components, from
// one item to the one that stands for it.
void TakeOverStorageIdentity(TKVBaseData& From, TKVBaseData& To);
// Replaces the node's item (and those of its children) when it is an older storage;
// the number of items replaced.
int ConvertLegacyStorageNode(TKVSubData& Node);
// The same for the storages node of the alternative.
int ConvertLegacyStorages(TKVMain& Alt);

}  // namespace kx
