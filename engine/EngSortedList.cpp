#include "engine/EngSortedList.h"

#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/systools/LargeBlocks.h"

#include <QtCore/QFile>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <new>

namespace kx {

namespace {
constexpr size_t BlockSize = 64;  // a block splits above twice this
}

// --- TSortInfo -------------------------------------------------------------------------------

TSortInfo::TSortInfo(const TSortInfo& o)
    : FSStartup(o.FSStartup), FSBlockCloser(o.FSBlockCloser), FSPrio(o.FSPrio), FPrioKey(o.FPrioKey),
      FSMinPeriods(o.FSMinPeriods),
      FSNdx(o.FSNdx), FSECU(o.FSECU), FStartupAlreadyAttempted(o.FStartupAlreadyAttempted), FRight(o.FRight),
      FOrigNdx(o.FOrigNdx), FPrioState(o.FPrioState), FUploader(o.FUploader)
{
}

[[gnu::always_inline]] inline int TSortInfo::Order(const TSortInfo& a, const TSortInfo& b) noexcept
{
    if (a.FPrioKey != b.FPrioKey) return a.FPrioKey < b.FPrioKey ? -1 : 1;
    if (a.FSBlockCloser != b.FSBlockCloser) return a.FSBlockCloser ? -1 : 1;
    if (a.FSStartup != b.FSStartup) return a.FSStartup ? 1 : -1;
    if (a.FSMinPeriods != b.FSMinPeriods) return a.FSMinPeriods > b.FSMinPeriods ? -1 : 1;
    const TeEngEnergyConversionUnit* ua = a.FSECU;
    const TeEngEnergyConversionUnit* ub = b.FSECU;
    if (ua != ub) {
        if (ua->OrderIndex() != ub->OrderIndex()) return ua->OrderIndex() < ub->OrderIndex() ? -1 : 1;
        const int32_t na = ua->Node() ? ua->Node()->NodeIndex() : -1;
        const int32_t nb = ub->Node() ? ub->Node()->NodeIndex() : -1;
        if (na != nb) return na < nb ? -1 : 1;
        if (ua->UID() != ub->UID()) return ua->UID() < ub->UID() ? -1 : 1;
        return ua < ub ? -1 : 1;
    }
    if (a.FSNdx != b.FSNdx) {
        const bool earlier = a.FSNdx < b.FSNdx;
        return ua->UseReverseChronological() ? (earlier ? 1 : -1) : (earlier ? -1 : 1);
    }
    if (a.FPrioState != b.FPrioState) return a.FPrioState < b.FPrioState ? -1 : 1;
    if (a.FUploader != b.FUploader) return a.FUploader ? 1 : -1;
    if (a.FRight != b.FRight) return a.FRight ? 1 : -1;
    return 0;
}

int TSortInfo::Compare(const TSortInfo& b) const
{
    return Order(*this, b);
}

bool TSortInfo::Equals(const TSortInfo& o) const
{
    return Order(*this, o) == 0;
}

bool TSortInfo::IsBlockInBlock(int32_t StartNdx, int32_t Len) const noexcept
{
    if (StartNdx >= FSNdx) return StartNdx == FSNdx || StartNdx < FSNdx + FSMinPeriods;
    return FSNdx < StartNdx + Len;
}

double TSortInfo::EnergyConsumed(const TeEngECUEnergyTypeSpecific* lEnergyType) const
{
    if (!lEnergyType || !lEnergyType->Input()) return 0.0;
    double s = 0.0;
    for (int32_t i = FSNdx; i < FSNdx + FSMinPeriods; ++i) s += lEnergyType->Input()->GetLoad(i, FSECU->GetDelta(i));
    return s;
}

double TSortInfo::ProducedEnergy(const TeEngEnergyType* lEnergyType) const
{
    const TeEngECUEnergyTypeSpecific* part = FSECU->EnergyTypes().GetItemByEnergyTypeNoAdd(lEnergyType);
    if (!part || !part->Output()) return 0.0;
    double s = 0.0;
    for (int32_t i = FSNdx; i < FSNdx + FSMinPeriods; ++i) s += part->Output()->GetLoad(i, FSECU->GetDelta(i));
    return s;
}

TDumpAllowedEngType TSortInfo::DumpAllowedInBlock() const
{
    TDumpAllowedEngType r;
    for (int32_t p = 0; p < FSECU->EnergyTypes().Count(); ++p) {
        const TeEngECUEnergyTypeSpecific* part = FSECU->EnergyTypes().At(size_t(p));
        const TeEngOutput* out = part->Output();
        if (!out) continue;
        // A block of one step (most trials) takes its step's permission: 1 / 1 >= 0.5.
        if (FSMinPeriods == 1) {
            r.SetAllowDump(part->EnergyType(), out->GetDumpAllowed(FSNdx));
            continue;
        }
        int32_t count = 0;
        for (int32_t i = FSNdx; i < FSNdx + FSMinPeriods; ++i)
            if (out->GetDumpAllowed(i)) ++count;
        r.SetAllowDump(part->EnergyType(), FSMinPeriods > 0 && double(count) / double(FSMinPeriods) >= 0.5);
    }
    return r;
}

inline int32_t TSortInfo::FirstRunningStep() const
{
    return FSStartup ? FSNdx + FSECU->StartupPeriodInIntervals() : FSNdx;
}

inline int32_t TSortInfo::LastRunningStep() const
{
    return FSStartup ? FSNdx + FSMinPeriods - FSECU->ShutdownPeriodInIntervals() - 1 : FSNdx + FSMinPeriods - 1;
}

bool TSortInfo::IsReallyRunningInAllPeriods() const
{
    if (FSECU->GetMinDelta(FSNdx) == 0.0 && FSMinPeriods > 1) return true;
    for (int32_t k = LastRunningStep(); k >= FirstRunningStep(); --k) {
        const double delta = FSECU->GetDelta(k);
        // A unit that gives something runs where it gives it: at a point that makes
        // nothing (an electrolyser's minimum-load row) it would only take its inputs.
        bool gives = false, makes = false, takes = false;
        for (int32_t p = 0; p < FSECU->EnergyTypes().Count(); ++p) {
            const TeEngECUEnergyTypeSpecific* part = FSECU->EnergyTypes().At(size_t(p));
            if (part->Output()) {
                gives = true;
                if (part->Output()->CachedLoad(k, delta) > EngCompareEpsilon) makes = true;
            }
            if (part->Input() && part->Input()->CachedLoad(k, delta) > EngCompareEpsilon) takes = true;
        }
        if (gives ? !makes : !takes) return false;
    }
    return true;
}

bool TSortInfo::AllPeriodsRunningAtFullLoad(int32_t numPeriods) const
{
    const int32_t first = FirstRunningStep();
    for (int32_t k = std::min(numPeriods, LastRunningStep()); k >= first; --k) {
        if (FSECU->GetILocked(FPrioState, k)) continue;
        if (!EngSameValue(FSECU->GetDelta(k), FSECU->GetMaxDelta(0, k), EngCompareEpsilon)) return false;
    }
    return true;
}

bool TSortInfo::GetMinDelta(bool extend, double& MinDelta) const
{
    MinDelta = FSECU->GetMinDelta(FSNdx);
    bool result = FSECU->AllowPartialLoad() || EngSameValue(MinDelta, 0.0);
    if (!extend || FSStartup) return result;
    const int32_t N = FSECU->NumberOfPeriods();
    // Steps outside the period count as off.
    auto deltaAt = [&](int32_t k) { return k < 0 || k > N ? -1.0 : FSECU->GetDelta(k); };
    auto runs = [&](double d) { return d >= MinDelta - EngCompareEpsilon; };
    auto off = [&](double d) { return d < -EngCompareEpsilon; };
    if (FSBlockCloser) {
        if (FSMinPeriods == 1 && runs(deltaAt(FSNdx - 1)) && runs(deltaAt(FSNdx + 1))) {
            MinDelta = 0.0;
            return true;
        }
        return result;
    }
    const double run = FRight ? deltaAt(FSNdx - 1) : deltaAt(FSNdx + 1);
    const double far = FRight ? deltaAt(FSNdx + 1) : deltaAt(FSNdx - 1);
    if (runs(run) && (off(far) || runs(far))) {
        MinDelta = 0.0;
        return true;
    }
    return result;
}

// --- TSortedList -------------------------------------------------------------------------------

std::function<void(const QString&)> TSortedList::ClipboardHook;

TSortedList::TSortedList(TDateTime lStartTime, double lPeriodLength)
    : FCalcStartTime(lStartTime), FPeriodLength(lPeriodLength)
{
}

namespace {
// The step buckets a list of this thread left, for the next list: every period of a run
// builds a list of the same steps, and each bucket's first allocations (some 750 a month
// at hourly steps, and the growth of those that inserts fill) were a tenth of a set-up.
// The spare is flagged once the thread's copy is destroyed (a list freed later, at exit,
// frees its buckets itself).
using TStepBuckets = std::vector<std::vector<TSortInfo*>>;
thread_local bool SpareBucketsGone = false;
struct TSpareBuckets {
    TStepBuckets Buckets;
    TSpareBuckets() = default;
    TSpareBuckets(const TSpareBuckets&) = delete;
    TSpareBuckets& operator=(const TSpareBuckets&) = delete;
    ~TSpareBuckets() { SpareBucketsGone = true; }
};
thread_local TSpareBuckets SpareBuckets;

// Keeps the larger of the spare and the given buckets (emptied by Clear) as the spare.
void GiveSpareBuckets(TStepBuckets& buckets) noexcept
{
    if (SpareBucketsGone || buckets.size() <= SpareBuckets.Buckets.size()) return;
    SpareBuckets.Buckets.swap(buckets);
}

void TakeSpareBuckets(TStepBuckets& buckets) noexcept
{
    if (!buckets.empty() || SpareBucketsGone) return;
    buckets.swap(SpareBuckets.Buckets);
}
}  // namespace

TSortedList::~TSortedList()
{
    Clear();
    GiveSpareBuckets(FByStep);
}

TDateTime TSortedList::GetDateTimeForInterval(int32_t lNdx) const
{
    return FCalcStartTime + double(lNdx - 1) * FPeriodLength / 24.0;
}

namespace {
constexpr size_t FirstPoolChunkSlots = 1000;
constexpr std::align_val_t PoolChunkAlign{size_t(2) << 20};  // whole huge pages

// The large chunks the models gave back, for the next models: each period of a run
// builds a model of the same size, and the first touch of fresh huge pages (the kernel
// zeroing them) cost more than the items' set-up, the more so with several periods in
// flight. Shared by all threads (a parallel run frees a model on whichever thread is
// free) and kept up to a bound.
class TLargeChunkCache {
public:
    static constexpr size_t MaxChunks = 16;
    TLargeChunkCache() = default;
    TLargeChunkCache(const TLargeChunkCache&) = delete;
    TLargeChunkCache& operator=(const TLargeChunkCache&) = delete;
    ~TLargeChunkCache()
    {
        Gone.store(true);
        for (void* p : FChunks) ::operator delete(p, PoolChunkAlign);
    }
    // Set once the cache is destroyed at exit (a model freed later by another static
    // gives its chunks straight back).
    static inline std::atomic<bool> Gone{false};
    void* Take() noexcept
    {
        std::lock_guard lock(FMutex);
        if (FChunks.empty()) return nullptr;
        void* p = FChunks.back();
        FChunks.pop_back();
        return p;
    }
    void Give(void* p) noexcept
    {
        {
            std::lock_guard lock(FMutex);
            if (FChunks.size() < MaxChunks) {
                FChunks.push_back(p);  // room reserved: cannot throw
                return;
            }
        }
        ::operator delete(p, PoolChunkAlign);
    }

private:
    std::mutex FMutex;
    std::vector<void*> FChunks = [] {
        std::vector<void*> v;
        v.reserve(MaxChunks);
        return v;
    }();
};

TLargeChunkCache* LargeChunkCache()
{
    if (TLargeChunkCache::Gone.load()) return nullptr;
    static TLargeChunkCache Cache;
    return &Cache;
}
}  // namespace

TSortedList::TItemPool::~TItemPool()
{
    Release();
}

void TSortedList::TItemPool::Release() noexcept
{
    for (const TChunk& c : FChunks) {
        if (c.Count == FirstPoolChunkSlots)
            ::operator delete(c.Slots);
        else if (TLargeChunkCache* cache = LargeChunkCache())
            cache->Give(c.Slots);
        else
            ::operator delete(c.Slots, PoolChunkAlign);
    }
    FChunks.clear();
    Reset();
}

void* TSortedList::TItemPool::Take()
{
    if (FFree) {
        TFreeSlot* s = FFree;
        FFree = s->Next;
        return s;
    }
    if (FChunk < FChunks.size() && FUsed == FChunks[FChunk].Count) {
        ++FChunk;
        FUsed = 0;
    }
    if (FChunk == FChunks.size()) {
        const size_t large = (LargeBlockBytes + sizeof(TSlot) - 1) / sizeof(TSlot);  // advised from this size on
        FChunks.reserve(FChunks.size() + 1);  // so that the push below cannot lose a chunk
        if (FChunks.empty()) {
            FChunks.push_back(
                TChunk{static_cast<TSlot*>(::operator new(FirstPoolChunkSlots * sizeof(TSlot))), FirstPoolChunkSlots});
        } else {
            TLargeChunkCache* cache = LargeChunkCache();
            auto* mem = static_cast<TSlot*>(cache ? cache->Take() : nullptr);
            if (!mem) {
                mem = static_cast<TSlot*>(::operator new(large * sizeof(TSlot), PoolChunkAlign));
                AdviseHugePages(mem, large * sizeof(TSlot));
            }
            FChunks.push_back(TChunk{mem, large});
        }
    }
    return &FChunks[FChunk].Slots[FUsed++];
}

void TSortedList::Clear()
{
    ++FLayoutStamp;
    for (auto& b : FBlocks)
        for (TSortInfo* it : b->Items) it->~TSortInfo();
    for (TSortInfo* it : FRemoved) it->~TSortInfo();
    FRemoved.clear();
    FPool.Reset();
    FBlocks.clear();
    FCount = 0;
    for (auto& bucket : FByStep) bucket.clear();  // the buckets keep their room
    FParkChunks.clear();
    FRunWatches.clear();
    std::fill(FParkStampOf.begin(), FParkStampOf.end(), 0u);
    FParkedCount = 0;
    FActiveFrom = nullptr;
    FMaxMinPeriods = 0;
}

void TSortedList::ReleaseMemory()
{
    Clear();
    FPool.Release();
    FBlocks.shrink_to_fit();
    GiveSpareBuckets(FByStep);
    FByStep = {};
    FParkChunks = {};
    FRunWatches = {};
    FParkStampOf = {};
    FParkedItemOf = {};
    FNextId = 1;  // the items are gone, and so are the tables their ids index
    FRemoved.shrink_to_fit();
}

void TSortedList::FreeRemoved()
{
    for (TSortInfo* it : FRemoved) FreeItem(it);
    FRemoved.clear();
}

TSortInfo* TSortedList::Items(int32_t Index) const
{
    if (Index < 0 || Index >= FCount) EngListIndexError(Index);
    int32_t i = Index;
    for (const auto& b : FBlocks) {
        if (i < int32_t(b->Items.size())) return b->Items[size_t(i)];
        i -= int32_t(b->Items.size());
    }
    EngListIndexError(Index);
}

TSortInfo* TSortedList::FirstActive() noexcept
{
    if (FParkedCount == 0) return First();
    TSortInfo* item = NextActive(FActiveFrom ? FActiveFrom : First());
    FActiveFrom = item;
    return item;
}

TSortInfo* TSortedList::NextActive(TSortInfo* item) const noexcept
{
    if (!item) return nullptr;
    const TSortBlock* b = item->FBlock;
    size_t off = TSortBlock::PosOf(item);
    for (;;) {
        if (b->Active > 0)
            for (; off < b->Items.size(); ++off)
                if (!b->Items[off]->FParked) return b->Items[off];
        const size_t nb = size_t(b->Index) + 1;
        if (nb >= FBlocks.size()) return nullptr;
        b = FBlocks[nb].get();
        off = 0;
    }
}

std::vector<TSortInfo*> TSortedList::ToVector() const
{
    std::vector<TSortInfo*> v;
    v.reserve(size_t(FCount));
    for (const auto& b : FBlocks) v.insert(v.end(), b->Items.begin(), b->Items.end());
    return v;
}

void TSortedList::RenumberBlocks(size_t from)
{
    ++FLayoutStamp;
    for (size_t i = from; i < FBlocks.size(); ++i) FBlocks[i]->Index = int32_t(i);
}

void TSortedList::UnparkPredecessors(const TSortBlock* b, size_t offset)
{
    // A parked candidate reads the two items after it: they change here.
    if (FParkedCount == 0) return;
    for (int n = 0; n < 2; ++n) {
        while (offset == 0) {
            if (!b || b->Index == 0) {
                // An item that comes first may be active (an unparked item before the
                // place moves FActiveFrom itself, an active one is not before it).
                if (n == 0) FActiveFrom = nullptr;
                return;
            }
            b = FBlocks[size_t(b->Index) - 1].get();
            offset = b->Items.size();
        }
        --offset;
        Unpark(b->Items[offset]);
    }
}

void TSortedList::InsertAt(TSortBlock* b, size_t offset, TSortInfo* item)
{
    ++FLayoutStamp;
    if (!b) {
        if (FBlocks.empty() || FBlocks.back()->Items.size() >= 2 * BlockSize) {
            FBlocks.push_back(std::make_unique<TSortBlock>());
            FBlocks.back()->Index = int32_t(FBlocks.size()) - 1;
        }
        b = FBlocks.back().get();
        offset = b->Items.size();
    }
    UnparkPredecessors(b, offset);
    if (FTracker) FTracker->Touch(item->FSNdx);
    b->Items.insert(offset, item);
    // The items after the place move one on: renumbered, or the base moves back and the
    // items before it are renumbered, whichever side is shorter.
    const size_t n = b->Items.size();
    if (offset < n - 1 - offset) {
        --b->Base;
        for (size_t i = 0; i < offset; ++i) --b->Items[i]->FOffset;
    } else {
        for (size_t i = offset + 1; i < n; ++i) ++b->Items[i]->FOffset;
    }
    item->FBlock = b;
    item->FOffset = int32_t(offset) + b->Base;
    if (!item->FParked) ++b->Active;
    ++FCount;
    FMaxMinPeriods = std::max(FMaxMinPeriods, item->FSMinPeriods);
    AddToBucket(item);
    if (b->Items.size() > 2 * BlockSize) SplitBlock(b);
}

void TBlockItems::insert(size_t pos, TSortInfo* item)
{
    if (FHead > 0 && pos < size() - pos) {
        --FHead;
        TSortInfo** d = FStore.data() + FHead;
        std::copy(d + 1, d + 1 + pos, d);
        d[pos] = item;
        return;
    }
    // A full store gives up the room before the first item before it grows.
    if (FHead > 0 && FStore.size() == FStore.capacity()) {
        FStore.erase(FStore.begin(), FStore.begin() + std::ptrdiff_t(FHead));
        FHead = 0;
    }
    FStore.insert(FStore.begin() + std::ptrdiff_t(FHead + pos), item);
}

void TBlockItems::erase(size_t pos)
{
    if (pos + 1 < size() - pos) {
        TSortInfo** d = FStore.data() + FHead;
        std::copy_backward(d, d + pos, d + pos + 1);
        ++FHead;
        return;
    }
    FStore.erase(FStore.begin() + std::ptrdiff_t(FHead + pos));
    if (FStore.size() == FHead) {
        FStore.clear();
        FHead = 0;
    }
}

void TSortedList::SplitBlock(TSortBlock* b)
{
    ++FLayoutStamp;
    auto nb = std::make_unique<TSortBlock>();
    const size_t half = b->Items.size() / 2;
    nb->Items.assign(b->Items.begin() + std::ptrdiff_t(half), b->Items.end());
    b->Items.truncate(half);
    for (size_t i = 0; i < nb->Items.size(); ++i) {
        nb->Items[i]->FBlock = nb.get();
        nb->Items[i]->FOffset = int32_t(i);  // the new block's base is 0
        if (!nb->Items[i]->FParked) {
            ++nb->Active;
            --b->Active;
        }
    }
    const size_t at = size_t(b->Index) + 1;
    FBlocks.insert(FBlocks.begin() + std::ptrdiff_t(at), std::move(nb));
    RenumberBlocks(at);
}

void TSortedList::EraseFromBlock(TSortInfo* item)
{
    ++FLayoutStamp;
    TSortBlock* b = item->FBlock;
    const size_t off = TSortBlock::PosOf(item);
    UnparkPredecessors(b, off);
    // (Unparking the item before it has moved FActiveFrom off it while items are parked;
    // this keeps it valid when none are.)
    if (item == FActiveFrom) FActiveFrom = Next(item);
    if (FTracker) FTracker->Touch(item->FSNdx);
    b->Items.erase(off);
    // The items after the place move one back: renumbered, or the base moves on and the
    // items before it are renumbered, whichever side is shorter.
    const size_t n = b->Items.size();
    if (off < n - off) {
        ++b->Base;
        for (size_t i = 0; i < off; ++i) ++b->Items[i]->FOffset;
    } else {
        for (size_t i = off; i < n; ++i) --b->Items[i]->FOffset;
    }
    if (!item->FParked) --b->Active;
    --FCount;
    item->FBlock = nullptr;
    item->FOffset = -1;
    if (b->Items.empty()) {
        const size_t at = size_t(b->Index);
        FBlocks.erase(FBlocks.begin() + std::ptrdiff_t(at));
        RenumberBlocks(at);
    }
}

std::pair<TSortBlock*, size_t> TSortedList::UpperBound(const TSortInfo& item) const
{
    // The first block whose last item item sorts before.
    auto bit = std::upper_bound(FBlocks.begin(), FBlocks.end(), &item,
                                [](const TSortInfo* x, const std::unique_ptr<TSortBlock>& blk) {
                                    return TSortInfo::Order(*x, *blk->Items.back()) < 0;
                                });
    if (bit == FBlocks.end()) return {nullptr, 0};
    TSortBlock* b = bit->get();
    auto it = std::upper_bound(b->Items.begin(), b->Items.end(), &item,
                               [](const TSortInfo* x, const TSortInfo* y) { return TSortInfo::Order(*x, *y) < 0; });
    return {b, size_t(it - b->Items.begin())};
}

std::pair<TSortBlock*, size_t> TSortedList::LowerBound(const TSortInfo& item) const
{
    auto bit = std::lower_bound(FBlocks.begin(), FBlocks.end(), &item,
                                [](const std::unique_ptr<TSortBlock>& blk, const TSortInfo* x) {
                                    return TSortInfo::Order(*blk->Items.back(), *x) < 0;
                                });
    if (bit == FBlocks.end()) return {nullptr, 0};
    TSortBlock* b = bit->get();
    auto it = std::lower_bound(b->Items.begin(), b->Items.end(), &item,
                               [](const TSortInfo* x, const TSortInfo* y) { return TSortInfo::Order(*x, *y) < 0; });
    return {b, size_t(it - b->Items.begin())};
}

void TSortedList::AddToBucket(TSortInfo* item)
{
    ++FLayoutStamp;
    const int32_t k = std::max(item->FSNdx, 0);
    if (size_t(k) >= FByStep.size()) [[unlikely]] {
        TakeSpareBuckets(FByStep);
        if (size_t(k) >= FByStep.size()) FByStep.resize(size_t(k) + 1);
    }
    auto& bucket = FByStep[size_t(k)];
    item->FBucketPos = int32_t(bucket.size());
    bucket.push_back(item);
}

void TSortedList::RemoveFromBucket(TSortInfo* item)
{
    ++FLayoutStamp;
    auto& bucket = FByStep[size_t(std::max(item->FSNdx, 0))];
    const size_t pos = size_t(item->FBucketPos);
    bucket[pos] = bucket.back();
    bucket[pos]->FBucketPos = int32_t(pos);
    bucket.pop_back();
    item->FBucketPos = -1;
}

const std::vector<TSortInfo*>& TSortedList::ItemsAt(int32_t step) const
{
    static const std::vector<TSortInfo*> none;
    if (step < 0 || size_t(step) >= FByStep.size()) return none;
    return FByStep[size_t(step)];
}

TSortInfo* TSortedList::Add(double lSPrio, int32_t lPrioState, bool lSStartup, bool lRight, int32_t lSMinPeriods,
                            int32_t lSNdx, TeEngEnergyConversionUnit* lSECU)
{
    TSortInfo* item = NewItem(lSPrio, lPrioState, lSStartup, lRight, lSMinPeriods, lSNdx, lSECU);
    InsertAt(nullptr, 0, item);
    return item;
}

namespace {

bool ItemLess(const TSortInfo* a, const TSortInfo* b)
{
    return TSortInfo::Order(*a, *b) < 0;
}

// Merges the sorted neighbours [lo, mid) and [mid, hi) stably. Only the part where they
// interleave moves: the items of the first not after the second's first, and those of
// the second not before the first's last, stay where they are.
void MergeRuns(TSortInfo** lo, TSortInfo** mid, TSortInfo** hi, std::vector<TSortInfo*>& buf)
{
    if (!ItemLess(*mid, *(mid - 1))) return;
    lo = std::upper_bound(lo, mid, *mid, ItemLess);
    hi = std::lower_bound(mid, hi, *(mid - 1), ItemLess);
    if (mid - lo <= hi - mid) {
        buf.assign(lo, mid);
        auto a = buf.begin();
        TSortInfo** b = mid;
        TSortInfo** out = lo;
        while (a != buf.end() && b != hi) *out++ = ItemLess(*b, *a) ? *b++ : *a++;
        std::copy(a, buf.end(), out);
    } else {
        buf.assign(mid, hi);
        auto b = buf.end();
        TSortInfo** a = mid;
        TSortInfo** out = hi;
        while (a != lo && b != buf.begin()) *--out = ItemLess(*(b - 1), *(a - 1)) ? *--a : *--b;
        std::copy_backward(buf.begin(), b, out);
    }
}

// A stable sort that takes the runs already in order as they are (the result is that of
// std::stable_sort: a stable order of a strict weak order is unique). The start-up list
// comes unit by unit and step by step, and a unit whose priority is the same at every
// step gives a run as long as the period; the others give short runs, each first made
// up to a few dozen items by inserts, then all merged in pairs.
void StableSortRuns(std::vector<TSortInfo*>& v)
{
    const size_t n = v.size();
    if (n < 2) return;
    constexpr size_t MinRun = 32;
    TSortInfo** d = v.data();
    std::vector<size_t> bounds;  // where each run starts, then n
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n && ItemLess(d[j], d[i])) {
            // Falling: reversed (no two of its items are equal, so no order of equals changes).
            while (j + 1 < n && ItemLess(d[j + 1], d[j])) ++j;
            ++j;
            std::reverse(d + i, d + j);
        } else {
            while (j < n && !ItemLess(d[j], d[j - 1])) ++j;
        }
        for (const size_t end = std::min(n, i + MinRun); j < end; ++j) {
            TSortInfo* x = d[j];
            TSortInfo** at = std::upper_bound(d + i, d + j, x, ItemLess);  // after its equals
            std::move_backward(at, d + j, d + j + 1);
            *at = x;
        }
        bounds.push_back(i);
        i = j;
    }
    bounds.push_back(n);
    std::vector<TSortInfo*> buf;
    while (bounds.size() > 2) {
        const size_t runs = bounds.size() - 1;
        size_t w = 0;
        for (size_t r = 0; r < runs; r += 2) {
            if (r + 1 < runs) MergeRuns(d + bounds[r], d + bounds[r + 1], d + bounds[r + 2], buf);
            bounds[w++] = bounds[r];
        }
        bounds[w++] = n;
        bounds.resize(w);
    }
}

}  // namespace

void TSortedList::Fill(std::vector<TSortInfo*>& lItems, bool lSort)
{
    if (FCount > 0 && !lSort) {
        // Appends leave the buckets as they are: only an empty list is laid out anew.
        for (TSortInfo* it : lItems) InsertAt(nullptr, 0, it);
        return;
    }
    if (FCount > 0) {
        std::vector<TSortInfo*> all = ToVector();
        all.insert(all.end(), lItems.begin(), lItems.end());
        lItems.swap(all);
    }
    if (lSort && lItems.size() >= 2) {
        UnparkAll();
        StableSortRuns(lItems);
    }
    Rebuild(lItems);
}

bool TSortedList::InsertAfterSort(TSortInfo* lItem, bool lCheckEqual)
{
    if (lCheckEqual) {
        const auto [b, off] = LowerBound(*lItem);
        if (b && off < b->Items.size() && b->Items[off]->Equals(*lItem)) {
            FreeItem(lItem);
            return false;
        }
        // Without an equal item the first item not before this one comes after it: that
        // place is also the upper bound.
        InsertAt(b, off, lItem);
        return true;
    }
    const auto [b, off] = UpperBound(*lItem);
    InsertAt(b, off, lItem);
    return true;
}

void TSortedList::InsertAfterSort(int32_t lOrigNdx, double lSPrio, int32_t lPrioState, bool lSStartup, bool lRight,
                                  int32_t lSMinPeriods, int32_t lSNdx, TeEngEnergyConversionUnit* lSECU,
                                  bool lBlockClose, bool lUploader)
{
    if (!lBlockClose && !lSECU->GetAllowSingleIntervalStart(lSNdx) && !lSECU->AllowBlocksAcrossMidnight()) {
        const double second = OneSecond;
        const double t1 = GetDateTimeForInterval(std::min(lOrigNdx, lSNdx)) + (lRight ? -second : second);
        const double t2 = GetDateTimeForInterval(std::max(lOrigNdx, lSNdx)) + (lRight ? second : -second);
        if (std::trunc(t1) != std::trunc(t2)) {
            const int32_t G = lSECU->StartGroupLengths().empty() ? 1 : lSECU->StartGroupLengths().front();
            if (lRight)
                InsertBlockAftermidnight(lSECU, lSNdx, lSNdx + G, true);
            else
                InsertBlockAftermidnight(lSECU, lSNdx - G + 1, lSNdx + 1, false);
            return;
        }
    }
    InsertAfterSort(NewItem(lSPrio, lPrioState, lSStartup, lRight, lSMinPeriods, lSNdx, lSECU, lBlockClose, lUploader),
                    true);
}

void TSortedList::DeleteAndInsertAfterSort(double lSPrio, int32_t lPrioState, bool lSStartup, int32_t lSMinPeriods,
                                           int32_t lSNdx, TeEngEnergyConversionUnit* lSECU, bool lDoDelete,
                                           bool lBlockCloser, bool lRight)
{
    TSortInfo* item = NewItem(lSPrio, lPrioState, lSStartup, lRight, lSMinPeriods, lSNdx, lSECU, lBlockCloser, false);
    if (lDoDelete) {
        std::vector<TSortInfo*> doomed;
        const int32_t lo = std::max(0, lSNdx - FMaxMinPeriods + 1);
        const int32_t hi = std::max(lSNdx, lSNdx + lSMinPeriods - 1);
        for (int32_t k = lo; k <= hi; ++k)
            for (TSortInfo* other : ItemsAt(k))
                if (other->FSECU == lSECU && other->FPrioState == lPrioState && !other->FUploader &&
                    other->IsBlockInBlock(lSNdx, lSMinPeriods))
                    doomed.push_back(other);
        for (TSortInfo* other : doomed) Remove(other);
    }
    InsertAfterSort(item, false);
}

void TSortedList::InsertUploaders(const TSortInfo* lItem)
{
    const int32_t s = lItem->FPrioState;
    if (s < 1) return;
    TeEngEnergyConversionUnit* u = lItem->FSECU;
    for (int32_t k = lItem->FSNdx; k < lItem->FSNdx + lItem->FSMinPeriods; ++k)
        InsertAfterSort(lItem->FOrigNdx, u->GetPriority(s - 1, k), s - 1, false, false, 1, k, u, true, true);
}

void TSortedList::InsertBlockAftermidnight(TeEngEnergyConversionUnit* ECU, int32_t blockFrom, int32_t blockTo,
                                           bool lRight)
{
    blockFrom = std::max(blockFrom, 1);
    blockTo = std::min(blockTo, ECU->NumberOfPeriods() - 1);
    if (blockFrom >= blockTo) return;
    const double reduction = ECU->PriorityReduction();
    for (int32_t s = 0; s < ECU->GetNumberOfPriorityStates(); ++s) {
        double sum = 0.0;
        for (int32_t k = blockFrom; k < blockTo; ++k) sum += ECU->GetPriority(s, k);
        const double price = (sum - reduction) / double(blockTo - blockFrom);
        DeleteAndInsertAfterSort(price, s, false, blockTo - blockFrom, blockFrom, ECU, true, false, lRight);
    }
}

void TSortedList::InsertBlockCloser(TeEngEnergyConversionUnit* ECU, int32_t blockFrom, int32_t blockTo)
{
    if (blockFrom >= blockTo) return;
    const double reduction = ECU->PriorityReduction();
    for (int32_t s = 0; s < ECU->GetNumberOfPriorityStates(); ++s) {
        double sum = 0.0;
        for (int32_t k = blockFrom; k < blockTo; ++k) {
            const double p = ECU->GetPriority(s, k);
            if (EngSameValue(p, EngPriorityBlocked)) return;
            sum += p;
        }
        const int32_t len = blockTo - blockFrom;
        DeleteAndInsertAfterSort((sum - reduction) / double(len), s, false, len, blockFrom, ECU,
                                 len == ECU->MinTimeBetweenStarts(), true, false);
    }
}

void TSortedList::CheckForBlockCloser(TeEngEnergyConversionUnit* ECU, int32_t Idx, int32_t MinPeriods, bool Startup,
                                      bool Left, bool Right)
{
    const int32_t M = ECU->MinTimeBetweenStarts();
    if (M < 1) return;
    int32_t C = M;
    if (ECU->StartGroupLengths().size() >= 2) C = ECU->StartGroupLengths().back();
    if (C < M) return;
    const int32_t S = ECU->StartupPeriodInIntervals();
    const int32_t D = ECU->ShutdownPeriodInIntervals();
    const int32_t N = ECU->NumberOfPeriods();
    bool leftOpen = Startup || Left;
    bool rightOpen = Startup || Right;
    for (int32_t gap = M; gap <= C && (leftOpen || rightOpen); ++gap) {
        if (leftOpen) {
            const int32_t from = Idx - gap - S;
            if (from - 1 >= 0 && !(ECU->GetDelta(from - 1) < 0.0)) {
                InsertBlockCloser(ECU, from, from + gap);
                leftOpen = false;
            }
        }
        if (rightOpen) {
            const int32_t e = Idx + MinPeriods + D;
            if (e + gap < N && !(ECU->GetDelta(e + gap) < 0.0)) {
                InsertBlockCloser(ECU, e - D, e + gap + D);
                rightOpen = false;
            }
        }
    }
}

void TSortedList::ChangePrios(int32_t ndx, int32_t minPeriods)
{
    std::vector<TSortInfo*> hit;
    const int32_t lo = std::max(0, ndx - FMaxMinPeriods + 1);
    const int32_t hi = std::max(ndx, ndx + minPeriods - 1);
    for (int32_t k = lo; k <= hi; ++k)
        for (TSortInfo* it : ItemsAt(k))
            if (it->IsBlockInBlock(ndx, minPeriods)) hit.push_back(it);
    for (TSortInfo* it : hit) {
        TeEngEnergyConversionUnit* u = it->FSECU;
        if (it->FSStartup) {
            double sum = 0.0;
            bool blocked = false;
            for (int32_t k = it->FSNdx; k < it->FSNdx + it->FSMinPeriods && !blocked; ++k) {
                sum += u->GetPriority(it->FPrioState, k);
                if (EngSameValue(sum, EngPriorityBlocked)) blocked = true;
            }
            it->SetSPrio(blocked ? EngPriorityBlocked : sum / double(it->FSMinPeriods));
        } else {
            it->SetSPrio(u->GetPriority(it->FPrioState, it->FSNdx));
        }
    }
    // Every re-priced item goes to its sorted place (after its equals).
    for (TSortInfo* it : hit) {
        const bool parked = it->FParked;
        if (parked) Unpark(it);
        RemoveFromBucket(it);
        EraseFromBlock(it);
    }
    for (TSortInfo* it : hit) {
        const auto [b, off] = UpperBound(*it);
        InsertAt(b, off, it);
    }
}

void TSortedList::Rebuild(const std::vector<TSortInfo*>& items)
{
    ++FLayoutStamp;
    // The blocks (reused where there are some) hold 2 * BlockSize items each, as the
    // appends of InsertAt fill them; room for one more, so that the first insert does
    // not grow a block before it splits. The items lie all over memory: they are read
    // and written in one walk, which also gives each its place in its step's bucket
    // and keeps the steps in a flat array for filling the buckets after.
    const size_t full = 2 * BlockSize;
    const size_t nBlocks = (items.size() + full - 1) / full;
    FBlocks.resize(nBlocks);
    TakeSpareBuckets(FByStep);
    for (auto& bucket : FByStep) bucket.clear();
    std::vector<uint32_t> perStep(FByStep.size(), 0);
    std::vector<uint32_t> bucketOf(items.size());
    for (size_t bi = 0; bi < nBlocks; ++bi) {
        if (!FBlocks[bi]) FBlocks[bi] = std::make_unique<TSortBlock>();
        TSortBlock* b = FBlocks[bi].get();
        const auto from = items.begin() + std::ptrdiff_t(bi * full);
        const auto to = items.begin() + std::ptrdiff_t(std::min(items.size(), (bi + 1) * full));
        b->Items.clear();
        b->Items.reserve(full + 1);
        b->Items.assign(from, to);
        b->Index = int32_t(bi);
        b->Active = 0;
        b->Base = 0;
        for (size_t i = 0; i < b->Items.size(); ++i) {
            TSortInfo* it = b->Items[i];
            it->FBlock = b;
            it->FOffset = int32_t(i);
            if (!it->FParked) ++b->Active;
            FMaxMinPeriods = std::max(FMaxMinPeriods, it->FSMinPeriods);
            if (FTracker) FTracker->Touch(it->FSNdx);
            const size_t k = size_t(std::max(it->FSNdx, 0));  // negative steps go to bucket 0
            if (k >= perStep.size()) perStep.resize(k + 1, 0);
            it->FBucketPos = int32_t(perStep[k]++);
            bucketOf[bi * full + i] = uint32_t(k);
        }
    }
    FCount = int32_t(items.size());
    // Every bucket sized once (to the capacity its appends would have grown to), then
    // filled in list order.
    if (perStep.size() > FByStep.size()) FByStep.resize(perStep.size());
    for (size_t k = 0; k < perStep.size(); ++k)
        if (perStep[k] > 0) FByStep[k].reserve(std::bit_ceil(perStep[k]));
    for (size_t p = 0; p < items.size(); ++p) FByStep[bucketOf[p]].push_back(items[p]);
}

void TSortedList::Retain(const std::function<bool(const TSortInfo&)>& lKeep)
{
    UnparkAll();
    std::vector<TSortInfo*> kept;
    kept.reserve(size_t(FCount));
    for (const auto& b : FBlocks)
        for (TSortInfo* it : b->Items) {
            if (lKeep(*it)) {
                kept.push_back(it);
                continue;
            }
            if (FTracker) FTracker->Touch(it->FSNdx);
            it->FBlock = nullptr;
            it->FOffset = -1;
            it->FBucketPos = -1;
            FRemoved.push_back(it);
        }
    Rebuild(kept);
}

void TSortedList::Sort()
{
    if (FCount < 2) return;
    UnparkAll();
    std::vector<TSortInfo*> items = ToVector();
    StableSortRuns(items);
    Rebuild(items);
}

void TSortedList::Remove(TSortInfo* item)
{
    if (!item->FBlock) return;
    if (item->FParked) Unpark(item);
    // The step's bucket is mostly cold here (a trial ran since it was last read): its
    // entries are fetched while the block is erased.
    const std::vector<TSortInfo*>& bucket = FByStep[size_t(std::max(item->FSNdx, 0))];
    __builtin_prefetch(bucket.data() + item->FBucketPos);
    __builtin_prefetch(bucket.data() + bucket.size() - 1);
    EraseFromBlock(item);
    RemoveFromBucket(item);
    FRemoved.push_back(item);
}

QString TSortedList::DumpText() const
{
    QString text = QStringLiteral("Prio\tStartup\tMinPeriods\tNdx\tECU\n");
    for (const auto& b : FBlocks)
        for (const TSortInfo* it : b->Items)
            text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                        .arg(FloatToStr(it->FSPrio))
                        .arg(it->FSStartup ? QStringLiteral("True") : QStringLiteral("False"))
                        .arg(it->FSMinPeriods)
                        .arg(it->FSNdx)
                        .arg(it->FSECU->Name());
    return text;
}

void TSortedList::Dump(const QString& fn) const
{
    const QString text = DumpText();
    if (fn.isEmpty()) {
        if (ClipboardHook) ClipboardHook(text);
        return;
    }
    WriteWholeFile(fn, text.toUtf8());
}

// --- parking -----------------------------------------------------------------------------------

namespace {
constexpr int32_t ChunkShift = 6;
}

void TSortedList::CompactChunk(std::vector<TParkEntry>& v)
{
    size_t w = 0;
    for (const TParkEntry& e : v)
        if (FParkStampOf[e.Id] == e.Stamp) v[w++] = e;
    v.resize(w);
}

void TSortedList::Push(TParkChunk& chunk, const TParkEntry& e)
{
    chunk.Entries.push_back(e);
    if (chunk.Entries.size() >= chunk.NextCompact) [[unlikely]]
        CompactAfterPush(chunk);
}

void TSortedList::CompactAfterPush(TParkChunk& chunk)
{
    CompactChunk(chunk.Entries);
    chunk.NextCompact = std::max<size_t>(64, 2 * chunk.Entries.size());
}

void TSortedList::AddWindow(TSortInfo* item, int32_t lo, int32_t hi)
{
    lo = std::max(lo, 0);
    hi = std::max(hi, lo);
    const uint32_t id = item->FId;
    const uint32_t stamp = FParkStampOf[id];
    const size_t c1 = size_t(hi >> ChunkShift);
    if (c1 >= FParkChunks.size()) FParkChunks.resize(c1 + 1);
    for (size_t c = size_t(lo >> ChunkShift); c <= c1; ++c) {
        TParkChunk& chunk = FParkChunks[c];
        // A window that overlaps or adjoins the item's last one in the chunk widens it:
        // steps meet the union of two such windows exactly when they meet one of them,
        // and most windows of one park do (fewer entries to write and to scan).
        if (!chunk.Entries.empty()) {
            TParkEntry& last = chunk.Entries.back();
            if (last.Id == id && last.Stamp == stamp && lo <= last.Hi + 1 && hi + 1 >= last.Lo) {
                last.Lo = std::min(last.Lo, lo);
                last.Hi = std::max(last.Hi, hi);
                continue;
            }
        }
        // Push written out: the call was most of the cost of a park.
        chunk.Entries.push_back(TParkEntry{id, stamp, lo, hi});
        if (chunk.Entries.size() >= chunk.NextCompact) [[unlikely]]
            CompactAfterPush(chunk);
    }
}

uint32_t TSortedList::StartPark(TSortInfo* item)
{
    if (item->FId == 0) {
        item->FId = FNextId++;
        FParkStampOf.resize(FNextId, 0);
        FParkedItemOf.resize(FNextId, nullptr);
        FParkedItemOf[item->FId] = item;
    }
    if (FParkedCount == 0) FActiveFrom = nullptr;
    item->FParked = true;
    const uint32_t stamp = FNextStamp++;
    FParkStampOf[item->FId] = stamp;
    --item->FBlock->Active;
    ++FParkedCount;
    return stamp;
}

void TSortedList::Park(TSortInfo* item, int32_t lo, int32_t hi)
{
    if (item->FParked || !item->FBlock) return;
    const uint32_t stamp = StartPark(item);
    lo = std::max(lo, 0);
    FileWindow(item->FId, stamp, lo, std::max(hi, lo));
}

void TSortedList::Park(TSortInfo* item, TParkWindow* windows, int count)
{
    if (count <= 0 || item->FParked || !item->FBlock) return;
    // As AddWindow takes them; then sorted and joined where they overlap or adjoin (a
    // change meets the union exactly when it meets one of them), so that the windows
    // filed are apart and none needs the join with a chunk's last entry.
    for (int i = 0; i < count; ++i) {
        const int32_t lo = std::max(windows[i].Lo, 0);
        const int32_t hi = std::max(windows[i].Hi, lo);
        int k = i;
        for (; k > 0 && windows[k - 1].Lo > lo; --k) windows[k] = windows[k - 1];
        windows[k] = TParkWindow{lo, hi};
    }
    const uint32_t stamp = StartPark(item);
    const uint32_t id = item->FId;
    int32_t lo = windows[0].Lo;
    int32_t hi = windows[0].Hi;
    for (int i = 1; i < count; ++i) {
        if (windows[i].Lo <= hi + 1) {
            hi = std::max(hi, windows[i].Hi);
            continue;
        }
        FileWindow(id, stamp, lo, hi);
        lo = windows[i].Lo;
        hi = windows[i].Hi;
    }
    FileWindow(id, stamp, lo, hi);
}

void TSortedList::FileWindow(uint32_t id, uint32_t stamp, int32_t lo, int32_t hi)
{
    const size_t c1 = size_t(hi >> ChunkShift);
    if (c1 >= FParkChunks.size()) FParkChunks.resize(c1 + 1);
    for (size_t c = size_t(lo >> ChunkShift); c <= c1; ++c) {
        TParkChunk& chunk = FParkChunks[c];
        chunk.Entries.push_back(TParkEntry{id, stamp, lo, hi});
        if (chunk.Entries.size() >= chunk.NextCompact) [[unlikely]]
            CompactAfterPush(chunk);
    }
}

void TSortedList::WatchAlso(TSortInfo* item, int32_t lo, int32_t hi)
{
    if (item->FParked) AddWindow(item, lo, hi);
}

void TSortedList::WatchRun(TSortInfo* item, const TeEngEnergyConversionUnit* unit, int32_t lo, int32_t hi)
{
    if (!item->FParked || hi < lo) return;
    const TParkEntry e{item->FId, FParkStampOf[item->FId], lo, hi};
    for (auto& [u, chunk] : FRunWatches)
        if (u == unit) {
            Push(chunk, e);
            return;
        }
    FRunWatches.emplace_back(unit, TParkChunk{});
    Push(FRunWatches.back().second, e);
}

void TSortedList::UnparkRuns(const TeEngEnergyConversionUnit* unit, int32_t lo, int32_t hi)
{
    for (auto& [u, chunk] : FRunWatches) {
        if (u != unit) continue;
        // A run watch is wide and the changed steps few: the stamp (a look-up elsewhere)
        // is read only for the watches that meet them; stale ones that do not are left
        // to the compaction of Push.
        auto& v = chunk.Entries;
        size_t w = 0;
        for (const TParkEntry& e : v) {
            if (e.Lo <= hi && e.Hi >= lo) {
                if (FParkStampOf[e.Id] == e.Stamp) Unpark(FParkedItemOf[e.Id]);
            } else {
                v[w++] = e;
            }
        }
        v.resize(w);
        return;
    }
}

void TSortedList::Unpark(TSortInfo* item)
{
    if (!item->FParked) return;
    FParkStampOf[item->FId] = 0;
    item->FParked = false;
    if (item->FBlock) {
        ++item->FBlock->Active;
        if (FActiveFrom && Precedes(item, FActiveFrom)) FActiveFrom = item;
    }
    --FParkedCount;
}

void TSortedList::UnparkSteps(int32_t lo, int32_t hi)
{
    if (FParkedCount == 0 || hi < lo || FParkChunks.empty()) return;
    lo = std::max(lo, 0);
    if (hi < lo) return;
    const size_t c1 = std::min(size_t(hi >> ChunkShift), FParkChunks.size() - 1);
    for (size_t c = size_t(lo >> ChunkShift); c <= c1; ++c) {
        auto& v = FParkChunks[c].Entries;
        size_t w = 0;
        for (const TParkEntry& e : v) {
            if (FParkStampOf[e.Id] != e.Stamp) continue;
            if (e.Lo <= hi && e.Hi >= lo)
                Unpark(FParkedItemOf[e.Id]);
            else
                v[w++] = e;
        }
        v.resize(w);
    }
}

void TSortedList::UnparkAll()
{
    if (FParkedCount > 0)
        for (auto& chunk : FParkChunks)
            for (const TParkEntry& e : chunk.Entries)
                if (FParkStampOf[e.Id] == e.Stamp) Unpark(FParkedItemOf[e.Id]);
    FParkChunks.clear();
    FRunWatches.clear();
}

}  // namespace kx
