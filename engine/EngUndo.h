// The journaled undo of the engine's per-step quantities.
//
// The engine opens a backup on every dynamic quantity before it tries a start and keeps
// (commit) or takes back (rollback) all of them together; backups nest. A journal level
// records, for each entry written while it is the most recent level, the value the
// entry had before its first write: a sparse index-to-old-value map. So a trial costs
// what it writes, not the length of the arrays. A level holds a place among the records
// only from its first record on: most quantities are backed up, committed or rolled
// back by a trial without a write, and that costs a counter.
//
// - Rollback restores the recorded entries of the most recent level and closes it.
// - Commit merges the most recent level into the one below; where both recorded an
//   entry, the lower level's (older) value stays; a level below without records takes
//   the records over. Closing the last level drops it.
// - Prev(i): the value at the most recent open backup: that level's record of i, else
//   the current value. Orig(i): the value before the oldest open backup: the record of
//   the lowest level holding i, else the current value.
// These are exactly the results of a stack of whole-array snapshots (the form the
// tests keep as reference).
#pragma once

#include "engine/EngBase.h"

#include <cstdint>
#include <vector>

namespace kx {

// TeJournalUndoLog is declared with the step array in EngBase.h.

}  // namespace kx
