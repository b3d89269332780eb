// The priority list of the dispatch: candidate starts (TSortInfo), kept sorted so that
// the cheapest candidate comes first, with the inserts the dispatch makes while it
// proceeds (extensions of running blocks, block closers, uploaders, blocks that must
// not cross midnight) and the re-pricing after priorities changed.
//
// The order (Compare) is a strict weak order: priorities compare on a 40-bit rounding
// of their value (so values within the engine's relative tolerance of 1e-12 tie), then
// block closers first, items that are not start-ups first, longer blocks first, the
// unit's order index, the unit itself (node index, identity), the step (the later first
// for a reverse-chronological unit), the state, uploaders, the side. Items with the same
// key are equal (Equals); sorting is stable and an insert goes after the equal items, so
// the order is reproducible.
//
// The list is kept in blocks of a few hundred items: inserts and removals cost the size
// of a block, a sorted insert a binary search. Items are also kept by step for the
// partner searches of the start trial. A removed item is freed when the list is next
// told to (FreeRemoved), so that pointers held during a pass stay valid. The items come
// from the list's own pool (NewItem): a set-up makes some 100 000 of them at once.
#pragma once

#include "engine/EngBase.h"
#include "platform/rtl/DateUtils.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kx {

class TeEngEnergyConversionUnit;
class TeEngECUEnergyTypeSpecific;
class TSortedList;
struct TSortBlock;

// The priority rounded so that values within 1e-12 relative tie (see above). Inline:
// every item made and re-priced takes it.
inline double EngPriorityKey(double p) noexcept
{
    if (!(std::fabs(p) >= 1e-12)) return 0.0;
    if (!std::isfinite(p)) return p;
    // Round the 52-bit mantissa to 40 bits, halves to even (a carry moves into the
    // exponent as it should).
    uint64_t bits = std::bit_cast<uint64_t>(p);
    bits = (bits + 0x7FF + ((bits >> 12) & 1)) & ~uint64_t(0xFFF);
    return std::bit_cast<double>(bits);
}

class TSortInfo {
public:
    TSortInfo(double lSPrio, int32_t lPrioState, bool lSStartup, bool lRight, int32_t lSMinPeriods, int32_t lSNdx,
              TeEngEnergyConversionUnit* lSECU, bool lBlockCloser = false, bool lUploader = false)
        : FSStartup(lSStartup), FSBlockCloser(lBlockCloser), FSPrio(lSPrio), FPrioKey(EngPriorityKey(lSPrio)),
          FSMinPeriods(lSMinPeriods), FSNdx(lSNdx), FSECU(lSECU), FRight(lRight), FPrioState(lPrioState),
          FUploader(lUploader)
    {
    }
    // Copies the item's description (not its retry data, not its place in a list).
    explicit TSortInfo(const TSortInfo& lOther);
    TSortInfo& operator=(const TSortInfo&) = delete;

    bool Equals(const TSortInfo& Obj) const;
    // Negative: this item before Obj.
    int Compare(const TSortInfo& Obj) const;
    static bool Less(const TSortInfo& a, const TSortInfo& b) { return a.Compare(b) < 0; }
    // Compare(a, b) taken in place by the list's own searches and sorts: defined in the
    // list's file, so only they can call it (the position-independent build keeps an
    // out-of-line call to Compare for every comparison).
    static inline int Order(const TSortInfo& a, const TSortInfo& b) noexcept;
    bool IsIndexInBlock(int32_t Ndx) const noexcept { return FSNdx <= Ndx && Ndx < FSNdx + FSMinPeriods; }
    bool IsBlockInBlock(int32_t StartNdx, int32_t Len) const noexcept;
    double EnergyConsumed(const TeEngECUEnergyTypeSpecific* lEnergyType) const;
    double ProducedEnergy(const TeEngEnergyType* lEnergyType) const;
    TDumpAllowedEngType DumpAllowedInBlock() const;
    bool IsReallyRunningInAllPeriods() const;
    bool AllPeriodsRunningAtFullLoad(int32_t numPeriods) const;
    bool GetMinDelta(bool extend, double& MinDelta) const;
    // The running steps: without the start-up and shut-down steps of a start-up item.
    // Inline, defined with the list: its searches and tests call them many times a step,
    // and an inline function is not interposable in the position-independent build.
    inline int32_t FirstRunningStep() const;
    inline int32_t LastRunningStep() const;

    bool SStartup() const noexcept { return FSStartup; }
    bool SBlockCloser() const noexcept { return FSBlockCloser; }
    double SPrio() const noexcept { return FSPrio; }
    // Changing the priority of an item in a list breaks its order: the list re-sorts
    // the items it re-prices itself (ChangePrios).
    void SetSPrio(double v) noexcept
    {
        FSPrio = v;
        FPrioKey = EngPriorityKey(v);
    }
    int32_t SMinPeriods() const noexcept { return FSMinPeriods; }
    int32_t SNdx() const noexcept { return FSNdx; }
    TeEngEnergyConversionUnit* SECU() const noexcept { return FSECU; }
    bool StartupAlreadyAttempted() const noexcept { return FStartupAlreadyAttempted; }
    void SetStartupAlreadyAttempted(bool v) noexcept { FStartupAlreadyAttempted = v; }
    bool Right() const noexcept { return FRight; }
    int32_t SOrigNdx() const noexcept { return FOrigNdx; }
    void SetSOrigNdx(int32_t v) noexcept { FOrigNdx = v; }
    int32_t SPrioState() const noexcept { return FPrioState; }
    bool SUploader() const noexcept { return FUploader; }
    bool STryAgain() const noexcept { return FTryAgain; }
    void SetSTryAgain(bool v) noexcept { FTryAgain = v; }
    bool LimitedByOutput() const noexcept { return FLimitedByOutput; }
    void SetLimitedByOutput(bool v) noexcept { FLimitedByOutput = v; }
    bool LimitedByInput() const noexcept { return FLimitedByInput; }
    void SetLimitedByInput(bool v) noexcept { FLimitedByInput = v; }
    std::vector<double>& TryAgainDeltas() noexcept { return FTryAgainDeltas; }
    // Still in its list (false once removed or before it was inserted).
    bool InList() const noexcept { return FBlock != nullptr; }

    // Waiting-state of the dispatch loop (see TeEngCalculation).
    bool Parked() const noexcept { return FParked; }

private:
    bool FSStartup;
    bool FSBlockCloser;
    double FSPrio;
    double FPrioKey;
    int32_t FSMinPeriods;
    int32_t FSNdx;
    TeEngEnergyConversionUnit* FSECU;
    bool FStartupAlreadyAttempted = false;
    bool FRight;
    int32_t FOrigNdx = 0;
    int32_t FPrioState;
    bool FUploader;
    bool FTryAgain = false;
    bool FLimitedByOutput = false;
    bool FLimitedByInput = false;
    std::vector<double> FTryAgainDeltas;

    // Place in the list: the position in its block is FOffset - FBlock->Base.
    TSortBlock* FBlock = nullptr;
    int32_t FOffset = -1;
    int32_t FBucketPos = -1;
    bool FParked = false;
    uint32_t FId = 0;  // given by the list at the first insert

    friend class TSortedList;
    friend class TeEngCalculation;
    friend struct TSortBlock;
};

// A block's items in order: a vector whose first item may lie past the start of its
// storage, so that an erase or an insert moves the items on the shorter side of its
// place (the walk takes items from the top of a block, which then moves nothing).
class TBlockItems {
public:
    size_t size() const noexcept { return FStore.size() - FHead; }
    bool empty() const noexcept { return FStore.size() == FHead; }
    TSortInfo* operator[](size_t i) const noexcept { return FStore[FHead + i]; }
    TSortInfo* front() const noexcept { return FStore[FHead]; }
    TSortInfo* back() const noexcept { return FStore.back(); }
    TSortInfo* const* begin() const noexcept { return FStore.data() + FHead; }
    TSortInfo* const* end() const noexcept { return FStore.data() + FStore.size(); }
    template <class TIt>
    void assign(TIt from, TIt to)
    {
        FHead = 0;
        FStore.assign(from, to);
    }
    void clear() noexcept
    {
        FHead = 0;
        FStore.clear();
    }
    void reserve(size_t n) { FStore.reserve(FHead + n); }
    // Keeps the first n items.
    void truncate(size_t n) { FStore.resize(FHead + n); }
    void insert(size_t pos, TSortInfo* item);
    void erase(size_t pos);

private:
    std::vector<TSortInfo*> FStore;
    size_t FHead = 0;  // FStore's items before this one are gone
};

struct TSortBlock {
    TBlockItems Items;
    int32_t Index = 0;
    int32_t Active = 0;  // items not parked
    // What the items' offsets are counted from: an insert or erase moves this base and
    // renumbers the items on the shorter side of its place, not all those after it (the
    // walk takes items from the top of the list, and the items lie all over memory).
    int32_t Base = 0;
    static size_t PosOf(const TSortInfo* item) noexcept { return size_t(item->FOffset - item->FBlock->Base); }
};

class TSortedList {
public:
    TSortedList(TDateTime lStartTime = 0.0, double lPeriodLength = 0.0);
    ~TSortedList();
    TSortedList(const TSortedList&) = delete;
    TSortedList& operator=(const TSortedList&) = delete;

    void SetTimes(TDateTime lStartTime, double lPeriodLength)
    {
        FCalcStartTime = lStartTime;
        FPeriodLength = lPeriodLength;
    }
    TDateTime GetDateTimeForInterval(int32_t lNdx) const;
    TDateTime CalcStartTime() const noexcept { return FCalcStartTime; }
    double PeriodLength() const noexcept { return FPeriodLength; }

    int32_t Count() const noexcept { return FCount; }
    // The item at a position (range-checked; walks the blocks).
    TSortInfo* Items(int32_t Index) const;
    // Inline: the walk, the parking and the candidates' rules step through the list.
    TSortInfo* First() const noexcept { return FBlocks.empty() ? nullptr : FBlocks.front()->Items.front(); }
    TSortInfo* Next(const TSortInfo* item) const noexcept
    {
        const TSortBlock* b = item->FBlock;
        const size_t pos = TSortBlock::PosOf(item);
        if (pos + 1 < b->Items.size()) return b->Items[pos + 1];
        const size_t nb = size_t(b->Index) + 1;
        return nb < FBlocks.size() ? FBlocks[nb]->Items.front() : nullptr;
    }
    // A key of the item's position, valid until the list next changes.
    int64_t OrderOf(const TSortInfo* item) const noexcept
    {
        return (int64_t(item->FBlock->Index) << 32) | int64_t(uint32_t(TSortBlock::PosOf(item)));
    }

    // A new item of this list, not yet in it (for InsertAfterSort or Fill, which take
    // it over; the list frees it).
    template <class... TArgs>
    TSortInfo* NewItem(TArgs&&... args)
    {
        return new (FPool.Take()) TSortInfo(std::forward<TArgs>(args)...);
    }
    // Appends without sorting.
    TSortInfo* Add(double lSPrio, int32_t lPrioState, bool lSStartup, bool lRight, int32_t lSMinPeriods,
                   int32_t lSNdx, TeEngEnergyConversionUnit* lSECU);
    // Appends the items (made by NewItem) in their order and, with lSort, sorts the
    // list: the same as Add of each and Sort, without the work of one insert each.
    void Fill(std::vector<TSortInfo*>& lItems, bool lSort);
    // Inserts lItem (made by NewItem) after the items it does not sort before; with
    // lCheckEqual an equal item already in the list wins and lItem is freed. Gives
    // whether it was inserted.
    bool InsertAfterSort(TSortInfo* lItem, bool lCheckEqual);
    // The full form: the midnight rule, then a new item inserted with the check.
    void InsertAfterSort(int32_t lOrigNdx, double lSPrio, int32_t lPrioState, bool lSStartup, bool lRight,
                         int32_t lSMinPeriods, int32_t lSNdx, TeEngEnergyConversionUnit* lSECU, bool lBlockClose,
                         bool lUploader);
    void DeleteAndInsertAfterSort(double lSPrio, int32_t lPrioState, bool lSStartup, int32_t lSMinPeriods,
                                  int32_t lSNdx, TeEngEnergyConversionUnit* lSECU, bool lDoDelete, bool lBlockCloser,
                                  bool lRight);
    void InsertUploaders(const TSortInfo* lItem);
    void CheckForBlockCloser(TeEngEnergyConversionUnit* ECU, int32_t Idx, int32_t MinPeriods, bool Startup, bool Left,
                             bool Right);
    void InsertBlockCloser(TeEngEnergyConversionUnit* ECU, int32_t blockFrom, int32_t blockTo);
    void InsertBlockAftermidnight(TeEngEnergyConversionUnit* ECU, int32_t blockFrom, int32_t blockTo, bool lRight);
    void ChangePrios(int32_t ndx, int32_t minPeriods);
    void Sort();
    // Empties the list (as Clear) and gives its memory back: the item chunks to the next
    // models, the step buckets to the next list of this thread, the other per-step tables
    // to the heap.
    void ReleaseMemory();

    // Takes the item out of the list; it is freed by FreeRemoved.
    void Remove(TSortInfo* item);
    // Removes, in one walk, every item lKeep refuses (freed by FreeRemoved); the others
    // keep their order. Wakes every parked item, as Sort does.
    void Retain(const std::function<bool(const TSortInfo&)>& lKeep);
    void FreeRemoved();
    // Empties the list (frees every item; the step buckets keep their room).
    void Clear();

    // The items whose SNdx is the step (in no particular order).
    const std::vector<TSortInfo*>& ItemsAt(int32_t step) const;
    // The longest block of any item ever inserted.
    int32_t MaxMinPeriods() const noexcept { return FMaxMinPeriods; }
    // Changes whenever an item is inserted, removed or moved (OrderOf and ItemsAt may
    // then answer differently): a search that keeps the candidates it read checks it.
    uint64_t LayoutStamp() const noexcept { return FLayoutStamp; }
    // Every item in list order (for tests and debug views).
    std::vector<TSortInfo*> ToVector() const;

    // "Prio\tStartup\tMinPeriods\tNdx\tECU" and one line per item.
    QString DumpText() const;
    // Writes the text to the file; an empty name hands it to ClipboardHook.
    void Dump(const QString& fn) const;
    static std::function<void(const QString&)> ClipboardHook;

    // Told of the step of every item inserted or removed (candidates read the items of
    // a step).
    void SetTracker(TeChangeTracker* t) noexcept { FTracker = t; }

    // --- parking of the dispatch loop's waiting candidates --------------------------------
    // Parks the item: it waits until a value changes in the steps lo .. hi (or in a
    // further window given by WatchAlso), or the operating points of the unit of
    // WatchRun change in its steps.
    void Park(TSortInfo* item, int32_t lo, int32_t hi);
    void WatchAlso(TSortInfo* item, int32_t lo, int32_t hi);
    // Park with the windows at once (the same as Park with the first and WatchAlso with
    // the others); windows that overlap or adjoin are watched as one.
    struct TParkWindow {
        int32_t Lo;
        int32_t Hi;
    };
    void Park(TSortInfo* item, TParkWindow* windows, int count);
    void WatchRun(TSortInfo* item, const TeEngEnergyConversionUnit* unit, int32_t lo, int32_t hi);
    void Unpark(TSortInfo* item);
    // Wakes every parked item whose watched steps meet lo .. hi.
    void UnparkSteps(int32_t lo, int32_t hi);
    // Wakes the items watching a run of the unit that meets lo .. hi.
    void UnparkRuns(const TeEngEnergyConversionUnit* unit, int32_t lo, int32_t hi);
    void UnparkAll();
    // The first item at or after item that is not parked (null at the end).
    TSortInfo* NextActive(TSortInfo* item) const noexcept;
    // NextActive(First()), without walking the parked items at the top again.
    TSortInfo* FirstActive() noexcept;
    int32_t ParkedCount() const noexcept { return FParkedCount; }

private:
    void InsertAt(TSortBlock* b, size_t offset, TSortInfo* item);
    void UnparkPredecessors(const TSortBlock* b, size_t offset);
    // a comes before b (both in the list).
    static bool Precedes(const TSortInfo* a, const TSortInfo* b) noexcept
    {
        // (In one block the offsets share the base.)
        return a->FBlock == b->FBlock ? a->FOffset < b->FOffset : a->FBlock->Index < b->FBlock->Index;
    }
    void EraseFromBlock(TSortInfo* item);
    void SplitBlock(TSortBlock* b);
    void RenumberBlocks(size_t from);
    // The block and offset of the first item that item sorts before (end: null block).
    std::pair<TSortBlock*, size_t> UpperBound(const TSortInfo& item) const;
    std::pair<TSortBlock*, size_t> LowerBound(const TSortInfo& item) const;
    void AddToBucket(TSortInfo* item);
    void RemoveFromBucket(TSortInfo* item);
    // Lays the items out in this order: blocks filled as appends leave them, every
    // step's bucket in list order.
    void Rebuild(const std::vector<TSortInfo*>& items);
    void FreeItem(TSortInfo* item) noexcept
    {
        item->~TSortInfo();
        FPool.Give(item);
    }
    // Slots for the items, in chunks; a freed slot is reused first. Reset forgets every
    // slot at once (the list has destroyed its items) and keeps the chunks. The first
    // chunk is small; the others are large blocks advised for huge pages, since the
    // first touch of fresh memory was most of what a set-up's items cost.
    class TItemPool {
    public:
        TItemPool() = default;
        TItemPool(const TItemPool&) = delete;
        TItemPool& operator=(const TItemPool&) = delete;
        ~TItemPool();
        void* Take();
        void Give(void* slot) noexcept { FFree = new (slot) TFreeSlot{FFree}; }
        void Reset() noexcept
        {
            FFree = nullptr;
            FChunk = 0;
            FUsed = 0;
        }
        // Reset, and the chunks given back (the large ones to the cache of the next models).
        void Release() noexcept;

    private:
        struct TFreeSlot {
            TFreeSlot* Next;
        };
        struct TSlot {
            alignas(TSortInfo) std::byte Bytes[sizeof(TSortInfo)];
        };
        struct TChunk {
            TSlot* Slots;
            size_t Count;
        };
        std::vector<TChunk> FChunks;
        size_t FChunk = 0;  // the chunk slots are taken from, FUsed of it so far
        size_t FUsed = 0;
        TFreeSlot* FFree = nullptr;
    };
    // One watched window of a parked item in a chunk; the item is FParkedItemOf[Id].
    struct TParkEntry {
        uint32_t Id;
        uint32_t Stamp;
        int32_t Lo;
        int32_t Hi;
    };
    // Marks the item parked under a new stamp (given) with no windows yet.
    uint32_t StartPark(TSortInfo* item);
    void AddWindow(TSortInfo* item, int32_t lo, int32_t hi);
    // A window (lo >= 0, hi >= lo) of a park that meets none of the park's others.
    void FileWindow(uint32_t id, uint32_t stamp, int32_t lo, int32_t hi);
    struct TParkChunk {
        std::vector<TParkEntry> Entries;
        size_t NextCompact = 64;  // compacted when it grows to this size
    };
    void Push(TParkChunk& chunk, const TParkEntry& e);
    void CompactAfterPush(TParkChunk& chunk);
    void CompactChunk(std::vector<TParkEntry>& v);

    TDateTime FCalcStartTime;
    double FPeriodLength;
    TeChangeTracker* FTracker = nullptr;
    TItemPool FPool;
    std::vector<std::unique_ptr<TSortBlock>> FBlocks;
    int32_t FCount = 0;
    std::vector<std::vector<TSortInfo*>> FByStep;
    std::vector<TSortInfo*> FRemoved;
    int32_t FMaxMinPeriods = 0;
    uint64_t FLayoutStamp = 0;
    // Parked items in every chunk of 64 steps their watch meets; an entry counts while
    // its stamp is the item's (entries of items woken or freed are dropped lazily).
    // Windows of one park that overlap or adjoin share an entry (16 bytes).
    std::vector<TParkChunk> FParkChunks;
    std::vector<uint32_t> FParkStampOf;  // by item id, 0: not parked
    std::vector<TSortInfo*> FParkedItemOf;  // by item id (read only through a live stamp)
    std::vector<std::pair<const TeEngEnergyConversionUnit*, TParkChunk>> FRunWatches;
    uint32_t FNextId = 1;
    uint32_t FNextStamp = 1;
    int32_t FParkedCount = 0;
    // While items are parked, no item before this one is active (null: none known, walk
    // from the first). Every pass starts at the top of the list, which is mostly parked.
    TSortInfo* FActiveFrom = nullptr;
};

}  // namespace kx
