/*
 * Keeps the energy balance of each network node, per energy type and step: demand, supply, dump,
 * stores and the flows to and from other nodes. A node creates a balance on first use;
 * InitializeTransmissionLists then gives each balance pointers to the transmissions that touch it,
 * so sender and receiver work on the same flow values. For one step, RecalcOapAndIap sums the
 * units' loads at their operating points, and GetCalculatedSTu turns these sums, the flows and the
 * previous content into the new content. JoinStorages lets several stores act as one until
 * SplitJointStorage hands the planned content back to them. Backup, rollback and commit treat
 * supply use, dumps, contents and outgoing flows as one trial state.
 */
#include "engine/EngNode.h"

#include <algorithm>

namespace kx {

// --- transmission lists ----------------------------------------------------------------------

TeEngTransmissionList::~TeEngTransmissionList()
{
    Clear();
}

// Deletes the transmissions only where the list owns them. The lists of the balances hold pointers
// taken from the node's common list, so at most one of the lists sharing a transmission may own
// it, or it would be deleted twice.
void TeEngTransmissionList::Clear()
{
    if (FOwns)
        for (TeEngTransmission* t : FItems) delete t;
    FItems.clear();
}

TeEngTransmission* TeEngTransmissionList::Add(TeEngEnergyType* lEnergyType, TeEngNode* lNodeFrom, TeEngNode* lNodeTo,
                                              bool lUseConstValue, bool lInfinite, double lConstValue,
                                              double lLossInitValue, int32_t NumberOfPeriods)
{
    // The unique_ptr keeps the new object from leaking if push_back throws; it is released only
    // once the list holds the pointer.
    auto tr = std::make_unique<TeEngTransmission>(lEnergyType, lNodeFrom, lNodeTo, lUseConstValue, lInfinite,
                                                  lConstValue, lLossInitValue, NumberOfPeriods);
    FItems.push_back(tr.get());
    lEnergyType->IncTransmissionsCount();
    return tr.release();
}

// Takes in an existing transmission and returns its index. The energy type's transmission count
// stays as it is, because the creating overload already counted the object; duplicates are not
// looked for.
int32_t TeEngTransmissionList::Add(TeEngTransmission* TR)
{
    FItems.push_back(TR);
    return int32_t(FItems.size()) - 1;
}

TeEngTransmission* TeEngTransmissionList::Items(int32_t i) const
{
    // The cast turns a negative index into a huge unsigned value, so one comparison catches both
    // ends: -1 becomes 2^64 - 1 and fails like an index past the last item.
    if (static_cast<uint64_t>(i) >= FItems.size()) EngListIndexError(i);
    return FItems[size_t(i)];
}

// Matches by the identity of the energy type and both nodes, not by UID or name, and returns the
// first hit; null when there is none.
TeEngTransmission* TeEngTransmissionList::Get(const TeEngEnergyType* lEnergyType, const TeEngNode* lNodeFrom,
                                              const TeEngNode* lNodeTo) const
{
    for (TeEngTransmission* t : FItems)
        if (t->EnergyType() == lEnergyType && t->NodeFrom() == lNodeFrom && t->NodeTo() == lNodeTo) return t;
    return nullptr;
}

void TeEngTransmissionList::SetLimitTrMax(const TeEngEnergyType* lEnergyType, bool aValue)
{
    for (TeEngTransmission* t : FItems)
        if (t->EnergyType() == lEnergyType) t->SetLimitTrMax(aValue);
}

// --- transmission ----------------------------------------------------------------------------

TeEngTransmission::TeEngTransmission(TeEngEnergyType* lEnergyType, TeEngNode* lNodeFrom, TeEngNode* lNodeTo,
                                     bool lUseConstValue, bool lInfinite, double lConstValue, double lLossInitValue,
                                     int32_t NumberOfPeriods)
    : TeEngBaseData(lEnergyType->UID(), lEnergyType->Name(), lUseConstValue, lInfinite, lConstValue,
                    NumberOfPeriods),
      FEnergyType(lEnergyType), FNodeFrom(lNodeFrom), FNodeTo(lNodeTo),
      FNodeFromSpec(lNodeFrom ? lNodeFrom->EnergyTypes().GetItemByEnergyType(lEnergyType) : nullptr),
      FNodeToSpec(lNodeTo ? lNodeTo->EnergyTypes().GetItemByEnergyType(lEnergyType) : nullptr),
      FTRap(size_t(NumberOfPeriods) + 1, 0.0), FLoss(size_t(NumberOfPeriods) + 1, lLossInitValue),
      FLossDefined(lLossInitValue > 1e-12)
{
}

double TeEngTransmission::GetPrevTRap(int32_t Ndx) const
{
    EngCheckIndex(Ndx, FTRap.Size());
    // Prev is asked only while Depth is above 0; otherwise the previous flow counts as 0.
    return FTRap.Depth() > 0 ? FTRap.Prev(Ndx) : 0.0;
}

void TeEngTransmission::SetLoss(int32_t Ndx, double lValue)
{
    EngCheckIndex(Ndx, FLoss.size());
    FLoss[size_t(Ndx)] = lValue;
    // The flag only ever goes from false to true here: setting the losses back to 0 later leaves
    // it set, and the loss sums then simply read zeros. A value up to 1e-12 does not count as a
    // loss.
    if (!FLossDefined) FLossDefined = lValue > 1e-12;
}

double TeEngTransmission::GetCost(int32_t Ndx) const
{
    // An empty cost array stands for cost 0 in all steps. The index is checked all the same, so a
    // wrong step is noticed whether or not a cost was ever set.
    if (FCost.empty()) {
        EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
        return 0.0;
    }
    EngCheckIndex(Ndx, FCost.size());
    return FCost[size_t(Ndx)];
}

void TeEngTransmission::SetCost(int32_t Ndx, double Value)
{
    EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
    // The first write creates the array for steps 0 to N (25 entries for 24 periods), with 0 in
    // the steps not yet set.
    if (FCost.empty()) FCost.assign(size_t(FNumberOfPeriods) + 1, 0.0);
    FCost[size_t(Ndx)] = Value;
}

// --- balance -----------------------------------------------------------------------------------

// Marks a balance as inside a network walk for the walk's duration.
class TeEngNodeEnergyTypeSpecific::TRecursionGuard {
public:
    // The destructor clears the flag on early returns and exceptions too. The flag marks the
    // balances on the current path, not all those visited, so a balance reached by two routes is
    // asked twice. The walks test FInRecursive before stepping into a neighbour, because a second
    // guard on the same balance would clear the flag when it ends, while the outer walk still
    // needs it.
    explicit TRecursionGuard(TeEngNodeEnergyTypeSpecific* b) : FB(b) { FB->FInRecursive = true; }
    ~TRecursionGuard() { FB->FInRecursive = false; }
    TRecursionGuard(const TRecursionGuard&) = delete;
    TRecursionGuard& operator=(const TRecursionGuard&) = delete;

private:
    TeEngNodeEnergyTypeSpecific* FB;
};

// The step arrays have one entry more than there are periods: index 0 is the state at the start, 1
// to N are the planned steps.
TeEngNodeEnergyTypeSpecific::TeEngNodeEnergyTypeSpecific(TeEngEnergyType* lEnergyType, TeEngNode* lNode,
                                                         int32_t NumberOfPeriods, double PeriodLen)
    : TeEngBase(lEnergyType->UID(), lEnergyType->Name()), FEnergyType(lEnergyType),
      FOap(size_t(NumberOfPeriods) + 1, 0.0), FIap(size_t(NumberOfPeriods) + 1, 0.0), FNode(lNode),
      FPeriodLen(PeriodLen), FNumberOfPeriods(NumberOfPeriods), FOapWrites(size_t(NumberOfPeriods) + 1, 0),
      FOapGen(size_t(NumberOfPeriods) + 1, 0)
{
}

// Takes over the node's units that have a line of this energy type and derives two flags from
// them. The flags describe the lines as they are now; a permission changed on an output afterwards
// shows in them only when the lines are set again.
void TeEngNodeEnergyTypeSpecific::SetUnitLines(std::vector<TUnitLines> lines)
{
    FUnitLines = std::move(lines);
    FUnitLinesValid = true;
    FOapReusable = true;
    FHoldsOutput = false;
    for (const auto& l : FUnitLines) {
        // Provider loads can change without any operating point being written, so sums of such
        // lines cannot be kept from one call to the next.
        if ((l.Out && l.Out->HasProviders()) || (l.In && l.In->HasProviders())) FOapReusable = false;
        // An output that may be stored here but not sent to others is held at the node;
        // SendingRoom limits the sending only where such an output exists.
        if (l.Out && !l.Out->TransmitToOthersAllowed() && l.Out->ProductionToStoreAllowed()) FHoldsOutput = true;
    }
    // Generation 0 marks the sums of all steps as out of date, so that RecalcOapAndIap adds them
    // up from the new lines. This relies on the node's FDeltaGen not being 0.
    std::fill(FOapGen.begin(), FOapGen.end(), 0u);
}

TeEngNodeEnergyTypeSpecific::~TeEngNodeEnergyTypeSpecific() = default;

// The parts of a balance are read with one shared step index, in GetCalculatedSTu by way of
// ValueAt, STuAt and DUapAt after a single check, so they must all have the balance's number of
// steps.
void TeEngNodeEnergyTypeSpecific::CheckPeriods(int32_t NumberOfPeriods) const
{
    if (NumberOfPeriods != FNumberOfPeriods)
        throw ERangeError(QStringLiteral("Range check error: %1 steps in a balance of %2").arg(NumberOfPeriods).arg(FNumberOfPeriods));
}

// A second call replaces the demand and destroys the earlier one, so a pointer returned before is
// no longer valid. Dump and supply behave alike; storages are added instead.
TeEngDemand* TeEngNodeEnergyTypeSpecific::DefineDemand(bool lUseConstValue, bool lInfinite, double lConstValue,
                                                       int32_t NumberOfPeriods)
{
    CheckPeriods(NumberOfPeriods);
    FDemand = std::make_unique<TeEngDemand>(UID(), Name(), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods);
    FDemandDefined = true;
    return FDemand.get();
}

TeEngDump* TeEngNodeEnergyTypeSpecific::DefineDump(bool lUseConstValue, bool lInfinite, double lConstValue,
                                                   int32_t NumberOfPeriods)
{
    CheckPeriods(NumberOfPeriods);
    FDump = std::make_unique<TeEngDump>(UID(), Name(), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods);
    FDumpDefined = true;
    return FDump.get();
}

TeEngSupply* TeEngNodeEnergyTypeSpecific::DefineSupply(bool lUseConstValue, bool lInfinite, double lConstValue,
                                                       int32_t NumberOfPeriods)
{
    CheckPeriods(NumberOfPeriods);
    FSupply = std::make_unique<TeEngSupply>(UID(), Name(), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods);
    FSupplyDefined = true;
    return FSupply.get();
}

// Each call adds another store, and FStorage points to the newest. Stores must be defined before
// JoinStorages, which combines only those present when it is called.
TeEngStorage* TeEngNodeEnergyTypeSpecific::DefineStorage(bool lUseConstValue, bool lInfinite, double lConstValue,
                                                         int32_t NumberOfPeriods)
{
    CheckPeriods(NumberOfPeriods);
    FStorage = FStorages.Add(
        std::make_unique<TeEngStorage>(UID(), Name(), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods));
    FStorageDefined = true;
    return FStorage;
}

namespace {

// A storage's share of the joint content in step j: its given capacity's share, and at the
// period's start its share of the start content (that content is given, not planned).
double JointShare(TeEngStorage& S, const TeEngStorage& Joint, int32_t j)
{
    // With capacities 30 and 10 the shares in a later step are 0.75 and 0.25. At step 0 the given
    // contents count instead: 5 and 15 give 0.25 and 0.75, whatever the capacities are.
    const double whole = j == 0 ? Joint.GetSTu(0) : Joint.GetGivenSTmax(j);
    if (whole > 0) return (j == 0 ? S.GetSTu(0) : S.GetGivenSTmax(j)) / whole;
    // Reached at step 0 when all stores start empty: the capacities then decide the shares.
    // Without any joint capacity the share is 0, which also avoids dividing by 0.
    const double top = Joint.GetGivenSTmax(j);
    return top > 0 ? S.GetGivenSTmax(j) / top : 0.0;
}

// A store's room in the least-loss split of a joint content at step k, which step k + 1
// loses from: its lowest and highest content there and the growth of its loss per MWh of
// content in step k + 1.
struct TStoreRoom {
    double Low, High, Ratio;
    // The store's position in the storage list, needed because the rooms are sorted by Ratio.
    int32_t Index;
};

// The stores' rooms at step k in the order the least-loss split fills them (ascending
// growth of the loss, stores of equal growth in their order); false where every store
// with room loses alike, so that any split loses the same and the straight line is exact.
bool LeastLossRooms(TeEngStorageList& Stores, int32_t k, std::vector<TStoreRoom>& Rooms)
{
    Rooms.clear();
    double least = EngInfinite, most = -EngInfinite;
    for (int32_t i = 0; i < Stores.Count(); ++i) {
        const TeEngStorage& s = *Stores.Items(i);
        // A negative lowest content counts as 0, and High is raised to at least Low, so the room
        // High - Low cannot be negative in the sums that follow.
        const double low = std::max(s.GetSTmin(k), 0.0);
        const double high = std::max(s.GetGivenSTmax(k), low);
        // A store without losses has growth 0 and so is filled before any store with a positive
        // growth. Step k + 1 must exist; both callers pass a k of at most N - 1.
        const double ratio = s.LossDefined() ? s.GetRatio(k + 1) : 0.0;
        Rooms.push_back(TStoreRoom{low, high, ratio, i});
        // A store without capacity keeps its entry, so the split still writes its content, but its
        // growth does not decide whether the stores differ.
        if (high > 0) {
            least = std::min(least, ratio);
            most = std::max(most, ratio);
        }
    }
    // Also false when no store has capacity, since least and most then keep their infinite start
    // values. A true result therefore means that the highest contents sum to more than 0, which
    // the divisions by that sum rely on.
    if (!(most > least)) return false;
    // The stable sort gives the same order for the same input, so the split follows the very order
    // from which the loss pieces were built.
    std::stable_sort(Rooms.begin(), Rooms.end(),
                     [](const TStoreRoom& a, const TStoreRoom& b) { return a.Ratio < b.Ratio; });
    return true;
}

// The sums of the rooms' contents and of their losses' growth at the lowest and the
// highest contents, and the content where the filling in order ends.
struct TRoomSums {
    double Low = 0, High = 0, LowLoss = 0, HighLoss = 0, FilledTo = 0, FilledLoss = 0;
};

// Two rooms serve as the example here and below: A with Low 10, High 40, Ratio 0.01 and B with Low
// 0, High 50, Ratio 0.03. They give Low 10, High 90, LowLoss 0.1 and HighLoss 0.4 + 1.5 = 1.9;
// filling in order ends at 10 + 30 + 50 = 90 with the loss 1.9.
TRoomSums SumsOf(const std::vector<TStoreRoom>& Rooms)
{
    TRoomSums r;
    for (const TStoreRoom& m : Rooms) {
        r.Low += m.Low;
        r.High += m.High;
        r.LowLoss += m.Ratio * m.Low;
        r.HighLoss += m.Ratio * m.High;
    }
    // FilledTo is added up in the same order as the pieces' start points in AppendLossPieces, so
    // the last piece begins exactly where the filling ends, even where rounding makes this differ
    // slightly from High.
    r.FilledTo = r.Low;
    r.FilledLoss = r.LowLoss;
    for (const TStoreRoom& m : Rooms)
        if (m.High > m.Low) {
            r.FilledTo += m.High - m.Low;
            r.FilledLoss += m.Ratio * (m.High - m.Low);
        }
    return r;
}

// The least-loss split's loss as pieces of the content (appended to Pieces): below the
// stores' joint lowest content each holds its share of their lowest contents, then the
// stores fill in order, and above their joint highest content each holds its share of
// their highest contents.
void AppendLossPieces(const std::vector<TStoreRoom>& Rooms, std::vector<TeEngStorage::TLossPiece>& Pieces)
{
    // A piece is a start content, the loss there and the growth from there on. Rooms A and B give
    // {0, 0, 0.01}, {10, 0.1, 0.01}, {40, 0.4, 0.03} and {90, 1.9, 0.0211}. Each piece starts with
    // the loss at which the one before it ends, so the line has no jumps.
    const TRoomSums sums = SumsOf(Rooms);
    if (sums.Low > 0) Pieces.push_back({0.0, 0.0, sums.LowLoss / sums.Low});
    double from = sums.Low, loss = sums.LowLoss;
    for (const TStoreRoom& m : Rooms)
        if (m.High > m.Low) {
            Pieces.push_back({from, loss, m.Ratio});
            from += m.High - m.Low;
            loss += m.Ratio * (m.High - m.Low);
        }
    // This piece has no upper end and so covers contents above the joint capacity as well. High is
    // above 0 here because LeastLossRooms returned true.
    Pieces.push_back({sums.FilledTo, sums.FilledLoss, sums.HighLoss / sums.High});
}

// Each store's content in the least-loss split of the joint content C (Rooms as
// LeastLossRooms left them; C above 0).
void SplitLeastLoss(TeEngStorageList& Stores, const std::vector<TStoreRoom>& Rooms, int32_t k, double C)
{
    // For rooms A and B, C = 60 leaves a rest of 50: A takes 30 and holds 40, B takes 20 and holds
    // 20. C = 5 lies below the joint lowest content 10, so A gets 10 * 0.5 = 5 and B gets 0. C =
    // 99 is 9 above the end of the filling, shared by highest content: 40 + 4 = 44 and 50 + 5 =
    // 55.
    const TRoomSums sums = SumsOf(Rooms);
    double rest = C - sums.Low;
    for (const TStoreRoom& m : Rooms) {
        double c;
        if (C < sums.Low)
            c = m.Low * (C / sums.Low);
        else if (C >= sums.FilledTo)
            c = m.High + (C - sums.FilledTo) * (m.High / sums.High);
        else {
            // The clamp gives the stores later in the order nothing once the rest is used up, and
            // keeps a rest that rounding took just below 0 from lowering a content.
            const double take = std::clamp(rest, 0.0, m.High - m.Low);
            rest -= take;
            c = m.Low + take;
        }
        Stores.Items(m.Index)->SetSTu(k, c);
    }
}

}  // namespace

// Builds one store with the summed limits, contents and losses of all stores and makes it the
// balance's FStorage, so the rest of the balance code need not know of the others. The single
// stores stay in FStorages with their old contents, which are out of date until SplitJointStorage
// writes them. Does nothing for fewer than two stores or when already joined.
void TeEngNodeEnergyTypeSpecific::JoinStorages()
{
    const int32_t count = FStorages.Count();
    if (count < 2 || FJointStorage) return;
    const int32_t N = FNumberOfPeriods;
    auto joint = std::make_unique<TeEngStorage>(UID(), Name(), false, false, 0.0, N);
    bool losses = false;
    for (int32_t j = 0; j <= N; ++j) {
        double top = 0, bottom = 0, content = 0;
        for (int32_t i = 0; i < count; ++i) {
            const TeEngStorage& s = *FStorages.Items(i);
            top += s.GetGivenSTmax(j);
            bottom += s.GetSTmin(j);
            content += s.GetSTu(j);
            losses = losses || s.LossDefined();
        }
        joint->SetSTmax(j, top);
        joint->SetSTmin(j, bottom);
        joint->SetSTu(j, content);
    }
    if (losses)
        // Step j loses from the content at step j - 1: with each storage holding its share
        // of it, the joint loss is the sum of the storages' losses exactly.
        for (int32_t j = 1; j <= N; ++j) {
            // With shares 0.75 and 0.25, growths 0.01 and 0.03 and empty losses 0.2 and 0.1, the
            // joint empty loss is 0.3 and the growth 0.0075 + 0.0075 = 0.015. At a joint capacity
            // of 40 the full loss becomes 0.3 + 0.015 * 40 = 0.9.
            double empty = 0, ratio = 0;
            for (int32_t i = 0; i < count; ++i) {
                TeEngStorage& s = *FStorages.Items(i);
                // A store without losses adds nothing, yet it still lowers the joint growth, since
                // the shares of the others are taken of the whole content.
                if (!s.LossDefined()) continue;
                empty += s.GetLossEmptyStorage(j);
                ratio += s.GetRatio(j) * JointShare(s, *joint, j - 1);
            }
            // The full one first: the ratio follows once the loss is defined.
            joint->SetLossFullStorage(j, empty + ratio * joint->GetGivenSTmax(j));
            joint->SetLossEmptyStorage(j, empty);
        }
    if (losses) {
        // Where the stores lose unequally the dispatch's content is split as loses least
        // (SplitJointStorage), and the joint loss is that split's: a line in pieces. Step 1
        // loses from the given start contents, which its straight line takes exactly.
        std::vector<uint32_t> begin(size_t(N) + 2, 0);
        std::vector<TeEngStorage::TLossPiece> pieces;
        std::vector<TStoreRoom> rooms;
        for (int32_t j = 1; j <= N; ++j) {
            begin[size_t(j)] = uint32_t(pieces.size());
            // The rooms are those at step j - 1, because the loss of step j arises from the
            // content held there. SplitJointStorage pairs the steps the same way.
            if (j >= 2 && LeastLossRooms(FStorages, j - 1, rooms)) AppendLossPieces(rooms, pieces);
        }
        begin[size_t(N) + 1] = uint32_t(pieces.size());
        // Without pieces the joint store keeps the straight line set above, which is then exact
        // for every step.
        if (!pieces.empty()) joint->SetLossPieces(std::move(begin), std::move(pieces));
    }
    double ultimoMax = 0, ultimoMin = 0;
    bool limit = false;
    for (int32_t i = 0; i < count; ++i) {
        const TeEngStorage& s = *FStorages.Items(i);
        ultimoMax += s.UltimoMaxDesired();
        ultimoMin += s.UltimoMinDesired();
        // One limiting store is enough to make the joint store limiting.
        limit = limit || s.LimitStMax();
    }
    joint->SetUltimoMaxDesired(ultimoMax);
    joint->SetUltimoMinDesired(ultimoMin);
    joint->SetLimitStMax(limit);
    // The balance changes only here at the end, so an exception while the joint store is being
    // built leaves the single stores in use.
    FJointStorage = std::move(joint);
    FStorage = FJointStorage.get();
}

// Divides the planned joint content of steps 1 to N among the stores and removes the joint store.
// Step 0 is not written, as each store still has its own given start content. The stores' limits
// and losses must be the same as at JoinStorages, or the divided contents would not have the
// losses the joint store was planned with.
void TeEngNodeEnergyTypeSpecific::SplitJointStorage()
{
    if (!FJointStorage) return;
    const TeEngStorage& joint = *FJointStorage;
    const int32_t N = FNumberOfPeriods;
    // No step loses from the last content: it goes by each storage's wanted end content
    // (up to it, then in proportion to the room above it), which the period's end checks.
    const auto ownEnd = [N](const TeEngStorage& s) {
        // A wanted end content is held between 0 and the store's capacity, so that no store is
        // assigned more than it can hold as its target.
        return std::clamp(s.UltimoMaxDesired(), 0.0, s.GetGivenSTmax(N));
    };
    double wanted = 0;
    for (int32_t i = 0; i < FStorages.Count(); ++i) wanted += ownEnd(*FStorages.Items(i));
    // Example with wanted ends 10 and 30 and capacities 20 and 60, so wanted is 40 and room is 40.
    // An end content of 20 gives 5 and 15, half of each wish. An end content of 60 is 20 above the
    // wishes and gives 10 + 20 * 10 / 40 = 15 and 30 + 20 * 30 / 40 = 45.
    const double end = joint.GetSTu(N), room = joint.GetGivenSTmax(N) - wanted;
    std::vector<TStoreRoom> rooms;
    for (int32_t j = 1; j < N; ++j) {
        // Where the next step's loss has pieces, its least-loss split.
        const double c = joint.GetSTu(j);
        // The three conditions belong together: SplitLeastLoss needs a content above 0 and sorted
        // rooms, and the test for pieces ensures that step j + 1 was planned with the least-loss
        // line. All other steps were planned with the shares of JointShare, and so they are
        // divided by them.
        if (c > 0 && joint.HasLossPiecesAt(j + 1) && LeastLossRooms(FStorages, j, rooms))
            SplitLeastLoss(FStorages, rooms, j, c);
        else
            for (int32_t i = 0; i < FStorages.Count(); ++i) {
                TeEngStorage& s = *FStorages.Items(i);
                s.SetSTu(j, c * JointShare(s, joint, j));
            }
    }
    for (int32_t i = 0; i < FStorages.Count(); ++i) {
        TeEngStorage& s = *FStorages.Items(i);
        // Without steps index N is 0, the given start content, which must stay as it is.
        if (N < 1) continue;
        const double own = ownEnd(s);
        // A branch is taken only where its divisor is above 0. When no store wants an end content,
        // or there is no room above the wishes, the capacity shares decide.
        if (wanted > 0 && end <= wanted)
            s.SetSTu(N, end * own / wanted);
        else if (wanted > 0 && room > 0)
            s.SetSTu(N, own + (end - wanted) * (s.GetGivenSTmax(N) - own) / room);
        else
            s.SetSTu(N, end * JointShare(s, joint, N));
    }
    // Points back to the store added last, as DefineStorage left it. This has to come before the
    // joint store goes, and pointers to the joint store obtained earlier are invalid afterwards.
    FStorage = FStorages.Items(FStorages.Count() - 1);
    FJointStorage.reset();
}

// Checks the step against 0 to N before looking whether the part exists, so a wrong index does not
// pass unnoticed just because a node has no dump or store.
#define KX_CHECK_STEP(Ndx) EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1)

// In this accessor and those below, a part the balance does not have reads as 0, and setting a
// value on it does nothing, so callers need not ask first.
double TeEngNodeEnergyTypeSpecific::GetDE(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FDemand ? FDemand->GetDE(Ndx) : 0.0;
}
double TeEngNodeEnergyTypeSpecific::GetSU(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FSupply ? FSupply->GetSU(Ndx) : 0.0;
}
double TeEngNodeEnergyTypeSpecific::GetDUmax(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FDump ? FDump->GetDUmax(Ndx) : 0.0;
}
double TeEngNodeEnergyTypeSpecific::GetDUap(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FDump ? FDump->GetDUap(Ndx) : 0.0;
}
void TeEngNodeEnergyTypeSpecific::SetDUap(int32_t Ndx, double v)
{
    KX_CHECK_STEP(Ndx);
    if (FDump) FDump->SetDUap(Ndx, v);
}
double TeEngNodeEnergyTypeSpecific::GetPrevDUap(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FDump ? FDump->GetPrevDUap(Ndx) : 0.0;
}
double TeEngNodeEnergyTypeSpecific::GetOrigDUap(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FDump ? FDump->GetOrigDUap(Ndx) : 0.0;
}
// The storage accessors go through FStorage: the joint store while the stores are joined,
// otherwise the store added last.
double TeEngNodeEnergyTypeSpecific::GetSTmax(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FStorage ? FStorage->GetSTmax(Ndx) : 0.0;
}
void TeEngNodeEnergyTypeSpecific::SetSTmax(int32_t Ndx, double v)
{
    KX_CHECK_STEP(Ndx);
    if (FStorage) FStorage->SetSTmax(Ndx, v);
}
double TeEngNodeEnergyTypeSpecific::GetSTmin(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FStorage ? FStorage->GetSTmin(Ndx) : 0.0;
}
void TeEngNodeEnergyTypeSpecific::SetSTmin(int32_t Ndx, double v)
{
    KX_CHECK_STEP(Ndx);
    if (FStorage) FStorage->SetSTmin(Ndx, v);
}
double TeEngNodeEnergyTypeSpecific::GetSTu(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FStorage ? FStorage->GetSTu(Ndx) : 0.0;
}
void TeEngNodeEnergyTypeSpecific::SetSTu(int32_t Ndx, double v)
{
    KX_CHECK_STEP(Ndx);
    if (FStorage) FStorage->SetSTu(Ndx, v);
}
// The content with which step Ndx begins, that is the one at the end of the step before: step 1
// reads index 0. Step 0 has none before it and gives 0.
double TeEngNodeEnergyTypeSpecific::GetSTp(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return Ndx < 1 ? 0.0 : GetSTu(Ndx - 1);
}
double TeEngNodeEnergyTypeSpecific::GetPrevSTu(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FStorage ? FStorage->GetPrevSTu(Ndx) : 0.0;
}
double TeEngNodeEnergyTypeSpecific::GetOrigSTu(int32_t Ndx) const
{
    KX_CHECK_STEP(Ndx);
    return FStorage ? FStorage->GetOrigSTu(Ndx) : 0.0;
}

// --- transmissions of the balance ----------------------------------------------------------

double TeEngNodeEnergyTypeSpecific::GetTRmaxTo(int32_t Ndx, const TeEngNode* lToNode) const
{
    KX_CHECK_STEP(Ndx);
    double r = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (t->NodeTo() == lToNode) r = t->GetTRmax(Ndx);
    }
    return r;
}

double TeEngNodeEnergyTypeSpecific::GetTRapTo(int32_t Ndx, const TeEngNode* lToNode) const
{
    KX_CHECK_STEP(Ndx);
    double r = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (t->NodeTo() == lToNode) r = t->GetTRap(Ndx);
    }
    return r;
}

// The transmission object is also in the receiving balance's list, so the new flow shows there at
// once in GetSumTRapFrom.
void TeEngNodeEnergyTypeSpecific::SetTRapTo(int32_t Ndx, const TeEngNode* lToNode, double Value)
{
    KX_CHECK_STEP(Ndx);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (t->NodeTo() == lToNode) t->SetTRap(Ndx, Value);
    }
}

double TeEngNodeEnergyTypeSpecific::GetPrevTRapTo(int32_t Ndx, const TeEngNode* lToNode) const
{
    KX_CHECK_STEP(Ndx);
    double r = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (t->NodeTo() == lToNode) r = t->GetPrevTRap(Ndx);
    }
    return r;
}

double TeEngNodeEnergyTypeSpecific::GetOrigTRapTo(int32_t Ndx, const TeEngNode* lToNode) const
{
    KX_CHECK_STEP(Ndx);
    double r = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (t->NodeTo() == lToNode) r = t->GetOrigTRap(Ndx);
    }
    return r;
}

double TeEngNodeEnergyTypeSpecific::GetSumTRapTo(int32_t Ndx) const
{
    double s = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) s += FTransmissionsToOther.At(size_t(i))->GetTRap(Ndx);
    return s;
}

double TeEngNodeEnergyTypeSpecific::GetSumTRapToPrev(int32_t Ndx) const
{
    double s = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i)
        s += FTransmissionsToOther.At(size_t(i))->GetPrevTRap(Ndx);
    return s;
}

// How much more the node may send in step Ndx when part of its output has to stay: the load of the
// units allowed to transmit, less what the node already sends net. The answer is unlimited without
// outgoing lines, held output or a store, or when the energy type is left out of the distribution.
double TeEngNodeEnergyTypeSpecific::SendingRoom(int32_t Ndx)
{
    if (FTransmissionsToOther.Count() == 0) return EngInfinite;
    // Has to come before FHoldsOutput is read, since that flag is set together with the unit
    // lines.
    if (!FUnitLinesValid) FNode->PrepareUnitLines();
    if (!FHoldsOutput || !FStorage || FEnergyType->IgnoreWhenDistributingEnergy()) return EngInfinite;
    double may = 0.0;
    for (const auto& l : FUnitLines) {
        if (!l.Out || !l.Out->TransmitToOthersAllowed()) continue;
        const double delta = l.Unit->GetDelta(Ndx);
        // A negative operating point is no load to count, such as that of a unit not yet decided.
        if (delta >= 0.0) may += l.Out->GetLoad(Ndx, delta);
    }
    // Energy received and passed on uses up no room: with 8 allowed, 5 sent and 2 received, the
    // net sending is 3 and 5 remain. The result is negative when more is already being sent than
    // allowed.
    return may - (GetSumTRapTo(Ndx) - GetSumTRapFrom(Ndx));
}

double TeEngNodeEnergyTypeSpecific::GetSumTRapFrom(int32_t Ndx) const
{
    double s = 0.0;
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i)
        s += FTransmissionsFromOther.At(size_t(i))->GetTRap(Ndx);
    return s;
}

double TeEngNodeEnergyTypeSpecific::GetSumTRLossToOther(int32_t Ndx) const
{
    double s = 0.0;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        // Skipping is exact enough: a line without defined losses has no step with a loss above
        // 1e-12.
        if (t->LossDefined()) s += t->GetLoss(Ndx);
    }
    return s;
}

double TeEngNodeEnergyTypeSpecific::GetSumTRLossFromOther(int32_t Ndx) const
{
    double s = 0.0;
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsFromOther.At(size_t(i));
        if (t->LossDefined()) s += t->GetLoss(Ndx);
    }
    return s;
}

// Clears outgoing flows only. Incoming ones are in the outgoing lists of the sending balances and
// are cleared there.
void TeEngNodeEnergyTypeSpecific::ClearTRapToAll(int32_t Idx)
{
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) FTransmissionsToOther.At(size_t(i))->SetTRap(Idx, 0.0);
}

// --- questions -------------------------------------------------------------------------------

bool TeEngNodeEnergyTypeSpecific::HasDemandOrLoss() const
{
    if (FDemandDefined) return true;
    if (FStorage && FStorage->LossDefined()) return true;
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i)
        if (FTransmissionsToOther.At(size_t(i))->LossDefined()) return true;
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i)
        if (FTransmissionsFromOther.At(size_t(i))->LossDefined()) return true;
    return false;
}

bool TeEngNodeEnergyTypeSpecific::HasRoom(const TeEngTransmission* tr, int32_t Ndx)
{
    return EngCompareValue(tr->GetTRmax(Ndx) - tr->GetTRap(Ndx), 0.0) > 0;
}

// Follows the outgoing lines from node to node until a dump is found. It asks only whether a way
// exists, not whether its lines have room. The guard ends the walk on rings: in A to B to A, B
// finds A marked and does not enter it again.
bool TeEngNodeEnergyTypeSpecific::AnyDumpsICanUse()
{
    if (FDump) return true;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsToOther.At(size_t(i))->NodeToSpec();
        if (b && !b->FInRecursive && b->AnyDumpsICanUse()) return true;
    }
    return false;
}

// Walks outgoing and incoming lines alike, so it finds a unit anywhere in the connected network,
// even where no energy could flow from here to the unit.
bool TeEngNodeEnergyTypeSpecific::ECUConnectedToMe(const TeEngEnergyConversionUnit* ecu)
{
    if (FNode && FNode->HasECU(ecu)) return true;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsToOther.At(size_t(i))->NodeToSpec();
        if (b && !b->FInRecursive && b->ECUConnectedToMe(ecu)) return true;
    }
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsFromOther.At(size_t(i))->NodeFromSpec();
        if (b && !b->FInRecursive && b->ECUConnectedToMe(ecu)) return true;
    }
    return false;
}

// Searches in the direction of the flow, from this balance to its receivers;
// AnyStoragesDeliveringToMe goes the other way. This balance's own store counts in both.
bool TeEngNodeEnergyTypeSpecific::AnyStoragesImDeliveringTo()
{
    if (FStorage) return true;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsToOther.At(size_t(i))->NodeToSpec();
        if (b && !b->FInRecursive && b->AnyStoragesImDeliveringTo()) return true;
    }
    return false;
}

bool TeEngNodeEnergyTypeSpecific::AnyStoragesDeliveringToMe()
{
    if (FStorage) return true;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsFromOther.At(size_t(i))->NodeFromSpec();
        if (b && !b->FInRecursive && b->AnyStoragesDeliveringToMe()) return true;
    }
    return false;
}

bool TeEngNodeEnergyTypeSpecific::AnyStoragesImDeliveringToWithCapacity(int32_t Ndx, double Cap)
{
    // The capacity must exceed Cap; an equal one is not enough. A balance without a store has
    // capacity 0.
    if (EngCompareValue(GetSTmax(Ndx), Cap) > 0) return true;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        // A line already at its limit in this step leads nowhere, so stores behind it count only
        // if another route with room reaches them.
        if (!HasRoom(t, Ndx)) continue;
        TeEngNodeEnergyTypeSpecific* b = t->NodeToSpec();
        if (b && !b->FInRecursive && b->AnyStoragesImDeliveringToWithCapacity(Ndx, Cap)) return true;
    }
    return false;
}

bool TeEngNodeEnergyTypeSpecific::AnyStoragesImDeliveringToWithCapacityInPeriod(int32_t StartNdx, int32_t EndNdx,
                                                                                double Cap)
{
    // Both ends belong to the period. One step with enough capacity suffices, and a start after
    // the end gives false.
    for (int32_t k = StartNdx; k <= EndNdx; ++k)
        if (AnyStoragesImDeliveringToWithCapacity(k, Cap)) return true;
    return false;
}

// noAsFull decides about nodes without a store: when true they count as full and the walk goes on
// past them; when false a single such node on the way, this one included, makes the answer false.
bool TeEngNodeEnergyTypeSpecific::AllStoragesThatDeliverToMeAreFull(int32_t Ndx, bool noAsFull)
{
    const double cap = GetSTmax(Ndx);
    if (noAsFull) {
        // Full means at least 99.99 % of the capacity: with 100, a content of 99.995 is full and
        // 99.9 is not. The test for capacity 0 comes first, as the content is divided by it.
        if (!EngSameValue(cap, 0.0) && GetSTu(Ndx) / cap < 0.9999) return false;
    } else {
        if (EngSameValue(cap, 0.0)) return false;
        if (GetSTu(Ndx) / cap < 0.9999) return false;
    }
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsFromOther.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FTransmissionsFromOther.At(size_t(i))->NodeFromSpec();
        if (b && !b->FInRecursive && !b->AllStoragesThatDeliverToMeAreFull(Ndx, noAsFull)) return false;
    }
    return true;
}

bool TeEngNodeEnergyTypeSpecific::AllStoragesThatImDelivingToAreEmpty(int32_t Ndx, double aBottomLimit)
{
    const double cap = GetSTmax(Ndx);
    // Empty means a content of at most aBottomLimit, an amount and not a share of the capacity. A
    // node without a store counts as empty.
    if (!EngSameValue(cap, 0.0, EngCompareEpsilon) && GetSTu(Ndx) > aBottomLimit) return false;
    TRecursionGuard guard(this);
    for (int32_t i = 0; i < FTransmissionsToOther.Count(); ++i) {
        const TeEngTransmission* t = FTransmissionsToOther.At(size_t(i));
        if (!HasRoom(t, Ndx)) continue;
        TeEngNodeEnergyTypeSpecific* b = t->NodeToSpec();
        if (b && !b->FInRecursive && !b->AllStoragesThatImDelivingToAreEmpty(Ndx, aBottomLimit)) return false;
    }
    return true;
}

double TeEngNodeEnergyTypeSpecific::GetCalculatedSTu(int32_t Ndx)
{
    KX_CHECK_STEP(Ndx);
    const size_t k = size_t(Ndx);
    const double L = FPeriodLen;
    TeEngStorage* st = FStorage;
    // The previous content is also what the store's loss of this step is taken from.
    const double prev = st && Ndx > 0 ? st->STuAt(k - 1) : 0.0;
    // Absent terms add nothing (a sum with 0 is the sum without it).
    double out = FDemand ? FDemand->ValueAt(k) : 0.0;
    out += FIap[k];
    if (FTransmissionsToOther.Count() > 0) out += GetSumTRapTo(Ndx);
    // The receiving node bears a line's losses. Adding those of the outgoing lines here as well
    // would count each loss twice in the network.
    if (FTransmissionsFromOther.Count() > 0) out += GetSumTRLossFromOther(Ndx);
    if (FDump) out += FDump->DUapAt(k);
    double c = prev - out * L;
    if (st && st->LossDefined()) c -= st->GetLossAt(Ndx, prev) * L;
    double su = 0.0;
    if (FSupply) {
        su = FSupply->ValueAt(k);
        const double cap = st ? st->GetSTmax(Ndx) : 0.0;
        // The used supply is what still fits under the store's limit before the units' output is
        // counted. With a content of 4 after the outflows, a capacity of 10, a step of 1 hour and
        // a supply of 8 this is 6. Without a store the limit is 0, so only a shortfall is covered.
        const double m = std::min(su, std::max((cap - c) / L, 0.0));
        const double u = FSupply->GetPrevUsed(Ndx);
        // The use never falls below the value recorded before. It is a record only: the balance
        // below counts the supply in full.
        FSupply->SetUsed(Ndx, std::max(m, u));
    }
    double in = su + FOap[k];
    if (FTransmissionsFromOther.Count() > 0) in += GetSumTRapFrom(Ndx);
    return c + in * L;
}

#undef KX_CHECK_STEP

TeEngNodeEnergyTypeSpecific* TeEngNodeEnergyTypeSpecificList::GetItemByEnergyTypeDef(TeEngEnergyType* ET,
                                                                                     TeEngNode* lNode,
                                                                                     int32_t NumberOfPeriods)
{
    // Returns the existing balance so that there is one per energy type and node. New ones are
    // held by unique_ptr, so pointers to balances stay valid when the list grows.
    if (TeEngNodeEnergyTypeSpecific* b = GetItemByEnergyType(ET)) return b;
    FItems.push_back(std::make_unique<TeEngNodeEnergyTypeSpecific>(ET, lNode, NumberOfPeriods, FPeriodLen));
    return FItems.back().get();
}

// --- node --------------------------------------------------------------------------------------

TeEngNode::TeEngNode(int32_t lUID, QString lName, TeEngTransmissionList* lTransmissions, int32_t lNumberOfPeriods,
                     int32_t lNodeIndex, double lPeriodLength)
    : TeEngBase(lUID, std::move(lName)), FTransmissions(lTransmissions), FEnergyTypes(lPeriodLength),
      FNumberOfPeriods(lNumberOfPeriods), FNodeIndex(lNodeIndex), FPeriodLength(lPeriodLength),
      FDeltaWrites(size_t(std::max(lNumberOfPeriods, 0)) + 1, 0)
{
}

TeEngNode::~TeEngNode() = default;

TeEngEnergyConversionUnit* TeEngNode::AddEnergyConversionUnit(int32_t lUID, const QString& lName)
{
    // The gathered lines name the node's units, so they have to be gathered anew once a unit is
    // added.
    InvalidateUnitLines();
    TeEngEnergyConversionUnit* u = FEnergyConversionUnits.Add(
        std::make_unique<TeEngEnergyConversionUnit>(lUID, lName, this, FNumberOfPeriods, FPeriodLength));
    // A new unit starts undecided in all steps.
    u->SetAllDeltas(EngUndecidedDelta);
    return u;
}

// Creates the node's balance for the energy type if this is its first part; the other Add methods
// for dump, storage and supply do so too.
TeEngDemand* TeEngNode::AddDemand(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite,
                                  double lConstValue)
{
    return FEnergyTypes.GetItemByEnergyTypeDef(lEnergyType, this, FNumberOfPeriods)
        ->DefineDemand(lUseConstValue, lInfinite, lConstValue, FNumberOfPeriods);
}

TeEngDump* TeEngNode::AddDump(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite, double lConstValue)
{
    return FEnergyTypes.GetItemByEnergyTypeDef(lEnergyType, this, FNumberOfPeriods)
        ->DefineDump(lUseConstValue, lInfinite, lConstValue, FNumberOfPeriods);
}

TeEngStorage* TeEngNode::AddStorage(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite,
                                    double lConstValue)
{
    TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.GetItemByEnergyTypeDef(lEnergyType, this, FNumberOfPeriods);
    b->DefineStorage(lUseConstValue, lInfinite, lConstValue, FNumberOfPeriods);
    return b->Storages().Items(b->Storages().Count() - 1);
}

TeEngSupply* TeEngNode::AddSupply(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite,
                                  double lConstValue)
{
    return FEnergyTypes.GetItemByEnergyTypeDef(lEnergyType, this, FNumberOfPeriods)
        ->DefineSupply(lUseConstValue, lInfinite, lConstValue, FNumberOfPeriods);
}

void TeEngNode::InitializeStartupPriorityLists()
{
    for (int32_t i = 0; i < FEnergyConversionUnits.Count(); ++i)
        FEnergyConversionUnits.At(size_t(i))->InitializeStartupPriorityLists();
}

// Asks only this node's own balance; the nodes at the other end of transmissions are not searched.
// The demand has to be unlimited in all periods, one limited step makes the answer false.
bool TeEngNode::HasOrIsConnectedToInfiniteDemand(const TeEngEnergyType* lEnergyType) const
{
    const TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.GetItemByEnergyType(lEnergyType);
    return b && b->DemandDefined() && b->Demand()->InfiniteInAllPeriods();
}

bool TeEngNode::HasOrIsConnectedToInfiniteSupply(const TeEngEnergyType* lEnergyType) const
{
    const TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.GetItemByEnergyType(lEnergyType);
    return b && b->SupplyDefined() && b->Supply()->InfiniteInAllPeriods();
}

bool TeEngNode::HasECU(const TeEngEnergyConversionUnit* lECU) const
{
    for (int32_t i = 0; i < FEnergyConversionUnits.Count(); ++i)
        if (FEnergyConversionUnits.At(size_t(i)) == lECU) return true;
    return false;
}

void TeEngNode::TransmissionToListForEnergyType(int32_t lUID, const QString& lName, TeEngTransmissionList& TR) const
{
    // Emptying the list first lets the lists be built again without doubling entries. TR must be a
    // list that does not own its items, as it receives pointers from the common list.
    TR.Clear();
    if (!FTransmissions) return;
    for (int32_t i = 0; i < FTransmissions->Count(); ++i) {
        TeEngTransmission* t = FTransmissions->At(size_t(i));
        // The type is compared by UID and name, both of which a transmission takes from its energy
        // type when it is made.
        if (t->NodeFrom() == this && t->UID() == lUID && t->Name() == lName) TR.Add(t);
    }
}

void TeEngNode::TransmissionFromListForEnergyType(int32_t lUID, const QString& lName,
                                                  TeEngTransmissionList& TR) const
{
    TR.Clear();
    if (!FTransmissions) return;
    for (int32_t i = 0; i < FTransmissions->Count(); ++i) {
        TeEngTransmission* t = FTransmissions->At(size_t(i));
        if (t->NodeTo() == this && t->UID() == lUID && t->Name() == lName) TR.Add(t);
    }
}

// To be called once all balances and transmissions exist: a balance or line added later is missing
// from the lists, and its flows then count in no sum until this runs again.
void TeEngNode::InitializeTransmissionLists()
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.At(size_t(i));
        TransmissionToListForEnergyType(b->UID(), b->Name(), b->TransmissionsToOther());
        TransmissionFromListForEnergyType(b->UID(), b->Name(), b->TransmissionsFromOther());
    }
}

// Saves the values a trial may change, to be followed by either the rollback or the commit. Flows
// are shared between two nodes, so a trial that changes them concerns the nodes at both ends.
void TeEngNode::BackupDynamicParameters()
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.At(size_t(i));
        if (b->SupplyDefined()) b->Supply()->BackupUsed();
        if (b->DumpDefined()) b->Dump()->BackupDUAps();
        // Storage() is the joint store while the stores are joined, so joining or splitting must
        // not happen between a backup and its rollback or commit.
        if (b->StorageDefined() && b->Storage()) b->Storage()->BackupSTus();
        // Only outgoing lines are saved. Each of them is also an incoming line of another balance,
        // and saving it from both sides would back up the same flow twice.
        for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t) b->TransmissionsToOther().At(size_t(t))->BackupTRaps();
    }
}

// Must visit the same parts as BackupDynamicParameters, or some values would keep the trial's
// state while the rest go back.
void TeEngNode::RollbackDynamicParameters()
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.At(size_t(i));
        if (b->SupplyDefined()) b->Supply()->RollbackUsed();
        if (b->DumpDefined()) b->Dump()->RollbackDUAps();
        if (b->StorageDefined() && b->Storage()) b->Storage()->RollbackSTus();
        for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t)
            b->TransmissionsToOther().At(size_t(t))->RollbackTRaps();
    }
}

// Keeps the trial's values. Like the rollback, it has to cover exactly the parts that were backed
// up.
void TeEngNode::CommitDynamicParameters()
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = FEnergyTypes.At(size_t(i));
        if (b->SupplyDefined()) b->Supply()->CommitUsed();
        if (b->DumpDefined()) b->Dump()->CommitDUAps();
        if (b->StorageDefined() && b->Storage()) b->Storage()->CommitSTus();
        for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t) b->TransmissionsToOther().At(size_t(t))->CommitTRaps();
    }
}

// Gathers, per balance, the units that have an output or input of its energy type, so that
// RecalcOapAndIap need not search every unit in every step. Units without such a line are left
// out.
void TeEngNode::PrepareUnitLines()
{
    for (int32_t b = 0; b < FEnergyTypes.Count(); ++b) {
        TeEngNodeEnergyTypeSpecific* bal = FEnergyTypes.At(size_t(b));
        std::vector<TeEngNodeEnergyTypeSpecific::TUnitLines> lines;
        for (int32_t i = 0; i < FEnergyConversionUnits.Count(); ++i) {
            TeEngEnergyConversionUnit* u = FEnergyConversionUnits.At(size_t(i));
            // The lookup that does not add an entry is used so that searching leaves the units
            // unchanged.
            TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(bal->EnergyType());
            if (part && (part->Output() || part->Input())) lines.push_back({u, part->Output(), part->Input()});
        }
        bal->SetUnitLines(std::move(lines));
    }
}

void TeEngNode::InvalidateUnitLines()
{
    for (int32_t b = 0; b < FEnergyTypes.Count(); ++b) FEnergyTypes.At(size_t(b))->InvalidateUnitLines();
}

// Sums the output and input of the node's units in step Ndx at their current operating points and
// stores both in the balance. With gathered unit lines it can reuse earlier sums; otherwise it
// looks up each unit's lines on the spot and records no stamp for reuse.
void TeEngNode::RecalcOapAndIap(int32_t Ndx, TeEngNodeEnergyTypeSpecific* lEnergyType)
{
    if (!lEnergyType) return;
    const TeEngEnergyType* et = lEnergyType->EnergyType();
    double oap = 0.0;
    double iap = 0.0;
    if (lEnergyType->UnitLinesValid()) {
        const bool ignored = et->IgnoreWhenDistributingEnergy();
        const size_t k = size_t(Ndx);
        // The arrays below are indexed directly, so this check must precede them. The balance has
        // the same number of steps, as the node passes its own when creating it.
        EngCheckIndex(Ndx, FDeltaWrites.size());
        // The stored sums still hold if no operating point was written since. If they were made at
        // write count 7 of this step and the count is now 8, they are added up again; a changed
        // generation has the same effect for all steps.
        if (lEnergyType->FOapReusable && !ignored && lEnergyType->FOapGen[k] == FDeltaGen &&
            lEnergyType->FOapWrites[k] == FDeltaWrites[k])
            return;
        for (const auto& l : lEnergyType->UnitLines()) {
            const double delta = l.Unit->GetDelta(Ndx);
            // Written as a negated comparison so that a NaN operating point is skipped as well as
            // a negative one.
            if (!(delta >= 0.0) || ignored) continue;
            // CachedLoad: GetLoad with its step cache's answer inline.
            if (l.Out) oap += l.Out->CachedLoad(Ndx, delta);
            if (l.In) iap += l.In->CachedLoad(Ndx, delta);
        }
        lEnergyType->FOap[k] = oap;
        lEnergyType->FIap[k] = iap;
        // The stamps are taken together with the sums they describe; RecalcOapAndIap compares them
        // at its next call for this step.
        lEnergyType->FOapGen[k] = FDeltaGen;
        lEnergyType->FOapWrites[k] = FDeltaWrites[k];
        return;
    }
    for (int32_t i = 0; i < FEnergyConversionUnits.Count(); ++i) {
        TeEngEnergyConversionUnit* u = FEnergyConversionUnits.At(size_t(i));
        const double delta = u->GetDelta(Ndx);
        if (!(delta >= 0.0)) continue;
        TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
        if (!part) continue;
        if (TeEngOutput* out = part->Output(); out && !out->IgnoreWhenDistributingEnergy())
            oap += out->CachedLoad(Ndx, delta);
        if (TeEngInput* in = part->Input(); in && !in->IgnoreWhenDistributingEnergy()) iap += in->CachedLoad(Ndx, delta);
    }
    lEnergyType->SetOap(Ndx, oap);
    lEnergyType->SetIap(Ndx, iap);
}

// --- node list ---------------------------------------------------------------------------------

TeEngNode* TeEngNodeList::AddNode(int32_t lUID, const QString& lName, TeEngTransmissionList* lTransmissions,
                                  int32_t lNumberOfPeriods, double lPeriodLength)
{
    // Indices count up in the order of adding and start at 0 again once the list has been emptied,
    // so the first node has index 0.
    if (FItems.empty()) fNextIndex = 0;
    FItems.push_back(
        std::make_unique<TeEngNode>(lUID, lName, lTransmissions, lNumberOfPeriods, fNextIndex, lPeriodLength));
    ++fNextIndex;
    return FItems.back().get();
}

TeEngNode* TeEngNodeList::GetNodeFromUID(int32_t lUID) const noexcept
{
    for (const auto& n : FItems)
        if (n->UID() == lUID) return n.get();
    return nullptr;
}

void TeEngNodeList::SetLimitStMax(const TeEngEnergyType* lEnergyType, bool aValue)
{
    for (const auto& n : FItems) {
        TeEngNodeEnergyTypeSpecific* b = n->EnergyTypes().GetItemByEnergyType(lEnergyType);
        if (b && b->Storage()) b->Storage()->SetLimitStMax(aValue);
    }
}

// Goes by the balances' outgoing lists, which meets each transmission once. The lists must have
// been built by InitializeTransmissionLists, or nothing is set.
void TeEngNodeList::SetLimitTrMax(const TeEngEnergyType* lEnergyType, bool aValue)
{
    for (const auto& n : FItems) {
        TeEngNodeEnergyTypeSpecific* b = n->EnergyTypes().GetItemByEnergyType(lEnergyType);
        if (!b) continue;
        for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t)
            b->TransmissionsToOther().At(size_t(t))->SetLimitTrMax(aValue);
    }
}

// One such unit at one node is enough; a list without nodes gives false.
bool TeEngNodeList::HasAnyMustRunUnitsWithInput(const TeEngEnergyType* lEnergyType) const
{
    for (const auto& n : FItems)
        if (n->EnergyConversionUnits().HasAnyMustRunUnitsWithInput(lEnergyType)) return true;
    return false;
}

bool TeEngNodeList::HasAnyMustRunUnitsWithOutput(const TeEngEnergyType* lEnergyType) const
{
    for (const auto& n : FItems)
        if (n->EnergyConversionUnits().HasAnyMustRunUnitsWithOutput(lEnergyType)) return true;
    return false;
}

}  // namespace kx
