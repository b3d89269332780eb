// Nodes, transmissions and the balance of a node: accessors, network walks, the
// content a step leaves.
#include "engine/EngCalculation.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// A small engine with one energy type and two nodes. The members heat, a and b are indexes into
// the engine's lists, not pointers, and are looked up through eng at each use.
struct TTwoNodes {
    explicit TTwoNodes(int32_t n = 10)
    {
        // The number and length of the periods are set before the nodes are added; the steps then
        // run from 0 to n.
        eng.SetNumberOfPeriods(n);
        eng.SetPeriodLength(1.0);
        heat = eng.AddEnergyType(QStringLiteral("Heat"));
        a = eng.AddNode(QStringLiteral("A"));
        b = eng.AddNode(QStringLiteral("B"));
    }
    // The balance of one node for heat, which most tests below work on.
    TeEngNodeEnergyTypeSpecific* Bal(int32_t node)
    {
        return eng.Nodes().Items(node)->EnergyTypes().GetItemByEnergyType(eng.EnergyTypes().Items(heat));
    }
    // Prepares the transmission lists of the nodes. The tests that look at transmissions through a
    // balance call it once their transmissions have been added.
    void Init()
    {
        for (int32_t i = 0; i < eng.Nodes().Count(); ++i) eng.Nodes().Items(i)->InitializeTransmissionLists();
    }
    TeEngCalculation eng;
    int32_t heat, a, b;
};

// An emptied list starts numbering at 0 again, and a lookup by the reused UID finds the new node
// C, not the earlier A.
TEST(EngNode, NodeIndexesRestartInAnEmptyList)
{
    TeEngTransmissionList trs;
    TeEngNodeList list;
    EXPECT_EQ(list.AddNode(0, QStringLiteral("A"), &trs, 4, 1.0)->NodeIndex(), 0);
    EXPECT_EQ(list.AddNode(1, QStringLiteral("B"), &trs, 4, 1.0)->NodeIndex(), 1);
    list.Clear();
    EXPECT_EQ(list.AddNode(0, QStringLiteral("C"), &trs, 4, 1.0)->NodeIndex(), 0);
    EXPECT_EQ(list.GetNodeFromUID(0)->Name(), QStringLiteral("C"));
}

TEST(EngNode, TransmissionsInBothDirections)
{
    TTwoNodes m;
    // One call creates two transmissions. The reverse one comes first in the list and is closed,
    // with a maximum of 0; the one asked for comes second, is unlimited and is returned.
    TeEngTransmission* t = m.eng.AddTransmission(m.heat, m.a, m.b, false, nullptr);
    ASSERT_EQ(m.eng.Transmissions().Count(), 2);
    TeEngTransmission* rev = m.eng.Transmissions().Items(0);
    EXPECT_EQ(rev->NodeFrom()->NodeIndex(), 1);
    EXPECT_EQ(rev->GetTRmax(3), 0.0);
    EXPECT_EQ(t, m.eng.Transmissions().Items(1));
    EXPECT_EQ(t->GetTRmax(3), EngInfinite);
    // Asking for the same pair again returns the existing transmission and adds nothing.
    EXPECT_EQ(m.eng.AddTransmission(m.heat, m.a, m.b, false, nullptr), t);
    EXPECT_EQ(m.eng.Transmissions().Count(), 2);
    EXPECT_EQ(m.eng.EnergyTypes().Items(m.heat)->TransmissionsCount(), 2);
    // Index errors before anything is created.
    EXPECT_TRUE(test::Raises<EListError>([&] { m.eng.AddTransmission(m.heat, m.a, 5, false, nullptr); }));
    EXPECT_EQ(m.eng.Transmissions().Count(), 2);
}

TEST(EngTransmission, LimitsLossesCostsUndo)
{
    TTwoNodes m;
    TeEngTransmission* t = m.eng.AddTransmission(m.heat, m.a, m.b, false, nullptr);
    t->SetTRmax(4, 7.0);
    // The limit hides the maximum but does not overwrite it: step 4 reads 0 while it is on and 7
    // again afterwards.
    t->SetLimitTrMax(true);
    EXPECT_EQ(t->GetTRmax(4), 0.0);
    t->SetLimitTrMax(false);
    EXPECT_EQ(t->GetTRmax(4), 7.0);
    EXPECT_FALSE(t->LossDefined());
    // Writing a loss of 0 does not count as defining one; only the 0.5 does.
    t->SetLoss(2, 0.0);
    EXPECT_FALSE(t->LossDefined());
    t->SetLoss(2, 0.5);
    EXPECT_TRUE(t->LossDefined());
    for (int32_t k = 0; k <= 10; ++k) EXPECT_EQ(t->GetCost(k), 0.0);
    t->SetTRap(4, 3.0);
    EXPECT_EQ(t->GetPrevTRap(4), 0.0);  // no backup open
    EXPECT_EQ(t->GetOrigTRap(4), 3.0);
    // From here the previous value is the one at the time of the backup, 3, while new writes go to
    // the current value. The commit keeps the 5.
    t->BackupTRaps();
    t->SetTRap(4, 5.0);
    EXPECT_EQ(t->GetPrevTRap(4), 3.0);
    t->CommitTRaps();
    EXPECT_EQ(t->GetTRap(4), 5.0);
}

TEST(EngNode, TwoStoragesInOneBalance)
{
    TTwoNodes m;
    TeEngStorage* s1 = m.eng.AddStorage(m.a, m.heat, true, false, 10.0);
    TeEngStorage* s2 = m.eng.AddStorage(m.a, m.heat, true, false, 20.0);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    EXPECT_EQ(bal->Storages().Count(), 2);
    // The storage added last is the current one; the first stays in the list only.
    EXPECT_EQ(bal->Storage(), s2);
    // Only the current storage is reached by the node's undo.
    m.eng.Nodes().Items(m.a)->BackupDynamicParameters();
    EXPECT_EQ(s2->STuSteps().Depth(), 1);
    EXPECT_EQ(s1->STuSteps().Depth(), 0);
    // Closes the backup opened above, so that the two calls stay paired.
    m.eng.Nodes().Items(m.a)->CommitDynamicParameters();
}

// Stores on one balance that lose unequally: the joint loss is that of the split that
// loses least (each store its lowest content, then the rest in ascending order of the
// loss's growth, each up to its highest content of the step), and the split hands each
// store exactly that content, so that the stores' own losses add up to the joint loss.
TEST(EngNode, JointStoresLoseAsTheirLeastLossSplit)
{
    TTwoNodes m(4);
    // A: 40 MWh, 0.04 MW empty, 0.1 MW full (0.0015 MW per MWh); B: 20 MWh (10 MWh in
    // step 2), lossless; C: 10 MWh, 0 / 0.05 MW (0.005 MW per MWh), at least 2 MWh.
    TeEngStorage* a = m.eng.AddStorage(m.a, m.heat, true, false, 40.0);
    TeEngStorage* b = m.eng.AddStorage(m.a, m.heat, true, false, 20.0);
    TeEngStorage* c = m.eng.AddStorage(m.a, m.heat, true, false, 10.0);
    a->SetLoss(0.04, 0.1);
    c->SetLoss(0.0, 0.05);
    b->SetSTmax(2, 10.0);
    for (int32_t k = 0; k <= 4; ++k) c->SetSTmin(k, 2.0);
    // The start contents are 10, 5 and 5, 20 MWh together. They are given and not chosen by a
    // least-loss split, which is why step 1 is treated apart below.
    a->SetSTu(0, 10.0);
    b->SetSTu(0, 5.0);
    c->SetSTu(0, 5.0);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    // From here Storage() returns a joint storage in place of C, until SplitJointStorage puts C
    // back.
    bal->JoinStorages();
    const TeEngStorage* joint = bal->Storage();
    ASSERT_NE(joint, c);
    // Step 1 loses from the given start contents: the straight line through them.
    EXPECT_FALSE(joint->HasLossPiecesAt(1));
    // With 10 MWh in A and 5 in C this is 0.04 + 0.015 + 0.025 = 0.08 MW.
    EXPECT_NEAR(joint->GetLossAt(1, 20.0), 0.04 + 0.0015 * 10 + 0.005 * 5, 1e-12);
    // Step 3 loses from step 2's content: C's 2 MWh, B's 10, A's 40, C's other 8.
    struct TRow {
        double Content, Loss;
    };
    // For 30 MWh: C takes its 2, the lossless B its 10 and A the remaining 18, so the loss is 0.04
    // + 0.01 + 0.027 = 0.077. At 56, A is full too and the last 4 go to C. Beyond the 60 that fit,
    // the loss goes on along the line from empty to full, and below 0 it stays at that of empty
    // stores.
    for (const TRow& r : {TRow{1, 0.04 + 0.005 * 1}, TRow{7, 0.04 + 0.01}, TRow{30, 0.04 + 0.01 + 0.0015 * 18},
                          TRow{56, 0.04 + 0.07 + 0.005 * 4}, TRow{66, 0.04 + 0.11 * 66 / 60}, TRow{-3, 0.04}})
        EXPECT_NEAR(joint->GetLossAt(3, r.Content), r.Loss, 1e-12) << r.Content;
    // Step 2 from step 1's content, where B holds 20 MWh.
    EXPECT_NEAR(joint->GetLossAt(2, 30.0), 0.04 + 0.01 + 0.0015 * 8, 1e-12);
    // The split of the dispatch's contents.
    TeEngStorage* mutableJoint = bal->Storage();
    // Entry 0 is only a placeholder: the loop starts at step 1 and leaves the start contents
    // alone.
    const double contents[] = {0, 30, 30, 66};
    for (int32_t k = 1; k <= 3; ++k) mutableJoint->SetSTu(k, contents[k]);
    // The joint losses must be read before the split, since afterwards the balance goes back to
    // the single stores.
    double jointLoss[5] = {};
    for (int32_t k = 2; k <= 4; ++k) jointLoss[k] = joint->GetLossAt(k, contents[k - 1]);
    bal->SplitJointStorage();
    EXPECT_EQ(bal->Storage(), c);
    struct TSplitRow {
        int32_t Step;
        double A, B, C;
    };
    // Step 1 holds 30: C 2, B 20 and A 8. In step 2 B may hold only 10, so A takes 18. In step 3
    // the 66 fill B and A, and C gets 4 on top of its 2.
    for (const TSplitRow& r : {TSplitRow{1, 8, 20, 2}, TSplitRow{2, 18, 10, 2}, TSplitRow{3, 40, 20, 6}}) {
        EXPECT_NEAR(a->GetSTu(r.Step), r.A, 1e-12) << r.Step;
        EXPECT_NEAR(b->GetSTu(r.Step), r.B, 1e-12) << r.Step;
        EXPECT_NEAR(c->GetSTu(r.Step), r.C, 1e-12) << r.Step;
    }
    for (int32_t k = 2; k <= 4; ++k) {
        double own = 0;
        // The loss of step k comes from the content at the end of step k - 1, as in the joint
        // losses collected above.
        for (const TeEngStorage* s : {a, b, c}) own += s->GetLossAt(k, s->GetSTu(k - 1));
        EXPECT_NEAR(own, jointLoss[k], 1e-12) << k;
    }
}

// Stores that lose alike keep the straight joint loss and the split by capacity.
TEST(EngNode, JointStoresThatLoseAlikeKeepTheLine)
{
    TTwoNodes m(3);
    TeEngStorage* a = m.eng.AddStorage(m.a, m.heat, true, false, 40.0);
    TeEngStorage* b = m.eng.AddStorage(m.a, m.heat, true, false, 20.0);
    // Both lose 0.0025 MW per MWh (0.1 / 40 and 0.05 / 20), so no split is better than another and
    // no pieces are needed.
    a->SetLoss(0.0, 0.1);
    b->SetLoss(0.0, 0.05);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    bal->JoinStorages();
    EXPECT_FALSE(bal->Storage()->HasLossPieces());
    EXPECT_NEAR(bal->Storage()->GetLossAt(2, 30.0), 0.0025 * 30, 1e-12);
    bal->Storage()->SetSTu(1, 30.0);
    bal->SplitJointStorage();
    // The 30 MWh are divided 40 to 20 by capacity, which gives 20 and 10.
    EXPECT_DOUBLE_EQ(a->GetSTu(1), 20.0);
    EXPECT_DOUBLE_EQ(b->GetSTu(1), 10.0);
}

// An operating point of -1 means off and delivers nothing, whereas 0 means running at the lowest
// load, here 4. The two must not be confused.
TEST(EngNode, UnitsDeliverOnlyWhenRunning)
{
    TTwoNodes m;
    TeEngEnergyType* heat = m.eng.EnergyTypes().Items(m.heat);
    TeEngEnergyConversionUnit* u = m.eng.AddEnergyConversionUnit(m.a, QStringLiteral("U"), 0);
    u->AddOutput(heat, 2, {10, 4});
    TeEngNode* node = m.eng.Nodes().Items(m.a);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    u->SetDelta(3, -1.0);
    node->SetOapAndIapBasedOnECUs(3, bal);
    EXPECT_EQ(bal->GetOap(3), 0.0);
    u->SetDelta(3, 0.0);
    // The sum has to be formed again after a change of the operating point before GetOap is read.
    node->SetOapAndIapBasedOnECUs(3, bal);
    EXPECT_EQ(bal->GetOap(3), 4.0);
    // With this flag on the energy type the running unit still has its load, but it no longer
    // counts in the balance.
    heat->SetIgnoreWhenDistributingEnergy(true);
    node->SetOapAndIapBasedOnECUs(3, bal);
    EXPECT_EQ(bal->GetOap(3), 0.0);
}

TEST(EngBalance, ContentOfAStep)
{
    TTwoNodes m;
    TeEngEnergyConversionUnit* u = m.eng.AddEnergyConversionUnit(m.a, QStringLiteral("U"), 0);
    u->AddOutput(m.eng.EnergyTypes().Items(m.heat), 2, {5, 5});
    m.eng.AddDemand(m.a, m.heat, true, false, 2.0);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    u->SetDelta(0, 1.0);
    u->SetDelta(4, 1.0);
    // The unit's loads have to be brought into the balance first; the content is then worked out
    // from them.
    for (int32_t k : {0, 4}) m.eng.Nodes().Items(m.a)->SetOapAndIapBasedOnECUs(k, bal);
    // Without a storage only the surplus of the step remains: 5 - 2 = 3. Step 0, which has no step
    // before it, gives the same.
    EXPECT_DOUBLE_EQ(bal->GetCalculatedSTu(0), 3.0);
    EXPECT_DOUBLE_EQ(bal->GetCalculatedSTu(4), 3.0);
    // With a storage: content before, losses of the earlier content.
    TeEngStorage* st = m.eng.AddStorage(m.a, m.heat, true, false, 100.0);
    st->SetLoss(1.0, 3.0);
    st->SetSTu(3, 50.0);
    // The loss rises from 1 to 3 over 100 MWh, 0.02 per MWh, and is taken from the 50 of step 3:
    // 50 - 2 - 2 + 5 = 51.
    EXPECT_DOUBLE_EQ(bal->GetCalculatedSTu(4), 50.0 - 2.0 - (1.0 + 0.02 * 50.0) + 5.0);
}

TEST(EngBalance, UnlimitedSupplyIsUsedUpToTheRoomLeft)
{
    TTwoNodes m;
    m.eng.AddSupply(m.a, m.heat, true, true, 0.0);
    m.eng.AddDemand(m.a, m.heat, true, false, 2.0);
    TeEngStorage* st = m.eng.AddStorage(m.a, m.heat, true, false, 10.0);
    st->SetSTu(2, 4.0);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    // This call also records how much of the supply is used, so it must come before GetUsed is
    // read.
    const double c = bal->GetCalculatedSTu(3);
    // Room after consumption: 10 - (4 - 2) = 8.
    EXPECT_DOUBLE_EQ(bal->Supply()->GetUsed(3), 8.0);
    // The returned content is not cut to the storage's 10: it contains the whole unlimited supply,
    // and only the used amount is limited to the room.
    EXPECT_EQ(c, 4.0 - 2.0 + EngInfinite);
}

TEST(EngBalance, WalksOverTransmissionsEnd)
{
    TTwoNodes m;
    const int32_t c = m.eng.AddNode(QStringLiteral("C"));
    // The transmissions form circles, A-B-A and A-B-C-A. A walk that did not keep track of the
    // nodes it has visited would never end here.
    for (auto [f, t] : {std::pair{m.a, m.b}, std::pair{m.b, m.a}, std::pair{m.b, c}, std::pair{c, m.a}}) {
        TeEngTransmission* tr = m.eng.AddTransmission(m.heat, f, t, false, nullptr);
        // Needed for B to A in particular: it was created closed, as the reverse of A to B, and is
        // opened here.
        for (int32_t k = 0; k <= 10; ++k) tr->SetTRmax(k, 5.0);
    }
    m.Init();
    TeEngNodeEnergyTypeSpecific* ba = m.Bal(m.a);
    // Nothing to find yet, so these walks pass through the whole network before they can answer
    // no.
    EXPECT_FALSE(ba->AnyDumpsICanUse());
    EXPECT_FALSE(ba->AnyStoragesImDeliveringTo());
    EXPECT_FALSE(ba->AnyStoragesImDeliveringToWithCapacityInPeriod(1, 10, 0.0));
    // The dump and the storage are at C, which A reaches only by way of B, so a look at the direct
    // neighbours would not be enough.
    m.eng.AddDump(c, m.heat, true, false, 1.0);
    TeEngStorage* st = m.eng.AddStorage(c, m.heat, true, false, 10.0);
    EXPECT_TRUE(ba->AnyDumpsICanUse());
    EXPECT_TRUE(ba->AnyStoragesImDeliveringTo());
    EXPECT_TRUE(ba->AnyStoragesDeliveringToMe());
    EXPECT_TRUE(ba->AnyStoragesImDeliveringToWithCapacity(3, 0.0));
    // A period that ends before it starts contains no step, so the answer is no although the
    // storage is within reach.
    EXPECT_FALSE(ba->AnyStoragesImDeliveringToWithCapacityInPeriod(5, 4, 0.0));
    // No room on the way: the storage is out of reach for capacity questions.
    m.eng.Transmissions().Get(m.eng.EnergyTypes().Items(m.heat), m.eng.Nodes().Items(m.a),
                              m.eng.Nodes().Items(m.b))
        ->SetTRap(3, 5.0);
    // The flow of 5 uses up the maximum of 5 from A to B, and the direct way from A to C is
    // closed.
    EXPECT_FALSE(ba->AnyStoragesImDeliveringToWithCapacity(3, 0.0));
    // Full storages: 99.99 % counts, 99.98 % does not.
    st->SetSTu(4, 9.999);
    EXPECT_TRUE(ba->AllStoragesThatDeliverToMeAreFull(4, true));
    st->SetSTu(4, 9.998);
    EXPECT_FALSE(ba->AllStoragesThatDeliverToMeAreFull(4, true));
    EXPECT_FALSE(ba->AllStoragesThatImDelivingToAreEmpty(4, 0.0));
    st->SetSTu(4, 0.0);
    EXPECT_TRUE(ba->AllStoragesThatImDelivingToAreEmpty(4, 0.0));
    TeEngEnergyConversionUnit* u = m.eng.AddEnergyConversionUnit(c, QStringLiteral("U"), 0);
    EXPECT_TRUE(ba->ECUConnectedToMe(u));
}

// With no storage to look at, the second argument is itself the answer, so a caller must choose
// what a missing storage should mean.
TEST(EngBalance, WithoutStorageFullDependsOnTheQuestion)
{
    TTwoNodes m;
    m.eng.AddDemand(m.a, m.heat, true, false, 1.0);
    TeEngNodeEnergyTypeSpecific* bal = m.Bal(m.a);
    EXPECT_TRUE(bal->AllStoragesThatDeliverToMeAreFull(2, true));
    EXPECT_FALSE(bal->AllStoragesThatDeliverToMeAreFull(2, false));
    EXPECT_TRUE(bal->HasDemandOrLoss());
}

TEST(EngBalance, TransmissionAccessors)
{
    TTwoNodes m;
    TeEngTransmission* t = m.eng.AddTransmission(m.heat, m.a, m.b, false, nullptr);
    m.Init();
    TeEngNodeEnergyTypeSpecific* ba = m.Bal(m.a);
    TeEngNodeEnergyTypeSpecific* bb = m.Bal(m.b);
    TeEngNode* nb = m.eng.Nodes().Items(m.b);
    t->SetTRmax(2, 6.0);
    EXPECT_EQ(ba->GetTRmaxTo(2, nb), 6.0);
    t->SetLimitTrMax(true);
    EXPECT_EQ(ba->GetTRmaxTo(2, nb), 0.0);
    // The limit applies to the maximum that is read, not to the flow that is written: 4 is
    // accepted although the maximum now reads 0.
    ba->SetTRapTo(2, nb, 4.0);
    EXPECT_EQ(ba->GetSumTRapTo(2), 4.0);
    // Both balances look at the same transmission: what A sends is what B receives, and the loss
    // of 0.5 is likewise seen from both ends.
    EXPECT_EQ(bb->GetSumTRapFrom(2), 4.0);
    // No backup is open, so the previous flow reads 0 and not 4.
    EXPECT_EQ(ba->GetPrevTRapTo(2, nb), 0.0);
    t->SetLoss(2, 0.5);
    EXPECT_EQ(bb->GetSumTRLossFromOther(2), 0.5);
    EXPECT_EQ(ba->GetSumTRLossToOther(2), 0.5);
    ba->ClearTRapToAll(2);
    EXPECT_EQ(ba->GetTRapTo(2, nb), 0.0);
    // The steps run from 0 to 10; 11 raises an error instead of returning 0.
    EXPECT_TRUE(test::Raises<ERangeError>([&] { (void)ba->GetDE(11); }));
}

}  // namespace
}  // namespace kx
