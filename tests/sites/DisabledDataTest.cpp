// The disabled-data manager: a carrier taken out of use moves its transmissions out of
// every alternative (from the reference) or out of one, and back in their order; the
// kept nodes are copied and dropped with alternatives.
#include "sites/DisabledDataManager.h"
#include "tests/sites/SitesTransFixture.h"

namespace kx::test {
namespace {

class DisabledData : public SitesTransProject {
protected:
    // An alternative with a heat and a gas carrier (same ids everywhere), two sites and
    // lines H1 (heat), G (gas), H2 (heat).
    TSitesAlt MakeAlt()
    {
        TSitesAlt a = AddAlternative();
        AddCarrier(a, "Heat", 100);
        AddCarrier(a, "Gas", 5000);
        TSitedata& s1 = AddSite(a, "S1");
        TSitedata& s2 = AddSite(a, "S2");
        AddLine(a, "H1", 100, s1, s2);
        AddLine(a, "G", 5000, s1, s2);
        AddLine(a, "H2", 100, s2, s1);
        return a;
    }
    static QStringList LineNames(const TSitesAlt& A)
    {
        QStringList names;
        TKVSubData* node = A.Main->SubDataById(ridTransmissionCalc);
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            names << node->SubData().Items(i).BaseData()->GetDataName();
        return names;
    }
    static TFuels& CarrierOf(const TSitesAlt& A, uint32_t Id)
    {
        SetCurrentKVMain(A.Main);
        return *GetFuelDataCalc()->GetDataUID(Id);
    }
};

TEST_F(DisabledData, ReferenceMovesEveryAlternativeAndBackInOrder)
{
    TSitesAlt ref = MakeAlt();
    TSitesAlt alt = MakeAlt();
    TFuels& heat = CarrierOf(ref, 100);
    heat.SetRestrictedTransmission(false);  // taken out of use
    EXPECT_EQ(LineNames(ref), QStringList{"G"});
    EXPECT_EQ(LineNames(alt), QStringList{"G"});
    EXPECT_EQ(CurrentKVMain(), ref.Main);
    EXPECT_EQ(DisabledDataManager().DisabledData(*ref.Main).Count(), 2);
    EXPECT_EQ(DisabledDataManager().DisabledData(*alt.Main).Count(), 2);
    EXPECT_FALSE(MainWindowState().CopyDataInProgess);
    ref.Refresh();
    EXPECT_EQ(LinesOf(ref).GetDataCount(), 1);

    heat.SetRestrictedTransmission(true);
    EXPECT_EQ(LineNames(ref), (QStringList{"G", "H1", "H2"}));
    EXPECT_EQ(LineNames(alt), (QStringList{"G", "H1", "H2"}));
    EXPECT_EQ(DisabledDataManager().DisabledData(*alt.Main).Count(), 0);
    // The lines came back with their items.
    ref.Refresh();
    EXPECT_EQ(LinesOf(ref).GetDataCountByType(100), 2);
    EXPECT_EQ(LinesOf(ref).GetData(1)->FuelId(), 100u);
}

TEST_F(DisabledData, OtherAlternativeTouchesOnlyItself)
{
    TSitesAlt ref = MakeAlt();
    TSitesAlt alt = MakeAlt();
    CarrierOf(alt, 100).SetRestrictedTransmission(false);
    EXPECT_EQ(LineNames(alt), QStringList{"G"});
    EXPECT_EQ(LineNames(ref), (QStringList{"H1", "G", "H2"}));
    EXPECT_FALSE(DisabledDataManager().HasDisabledData(*ref.Main));
}

TEST_F(DisabledData, CopyAndDeleteAlternatives)
{
    MakeAlt();
    TSitesAlt alt = MakeAlt();
    CarrierOf(alt, 100).SetRestrictedTransmission(false);
    TKVMain& third = KVMainList().Add();
    DisabledDataManager().CopyDisabledData(*alt.Main, third);
    ASSERT_EQ(DisabledDataManager().DisabledData(third).Count(), 2);
    EXPECT_EQ(DisabledDataManager().DisabledData(third).Items(0).BaseData()->GetDataName(), "H2");
    DisabledDataManager().DeleteAlternative(*alt.Main);
    EXPECT_FALSE(DisabledDataManager().HasDisabledData(*alt.Main));
    SetCurrentKVMain(alt.Main);
    CarrierOf(alt, 100).SetRestrictedTransmission(true);
    EXPECT_EQ(LineNames(alt), QStringList{"G"});
}

}  // namespace
}  // namespace kx::test
