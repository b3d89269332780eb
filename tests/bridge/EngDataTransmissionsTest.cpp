// The transmissions between the site nodes of a period's model.
#include "BridgeLinkFakes.h"

#include "bridge/MySemaphore.h"
#include "platform/rtl/SysUtils.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

using test::TLinkFakeTransmission;
using test::TLinkFixture;

struct TTransFixture : TLinkFixture {
    TLinkFakeTransmission Item;

    explicit TTransFixture(int32_t Sites = 3) : TLinkFixture(12, Sites)
    {
        Src.FuelList = {{100, QStringLiteral("Heat"), QStringLiteral("Heat"), false},
                        {103, QStringLiteral("Electricity"), QStringLiteral("Electricity"), true},
                        {102, QStringLiteral("Cooling"), QStringLiteral("Cooling"), true},
                        {101, QStringLiteral("ProcessHeat"), QStringLiteral("ProcessHeat"), true},
                        {600, QStringLiteral("Gas"), QStringLiteral("Gas"), true}};
        Item.UID = 77;
        Item.EnergyTypeName = QStringLiteral("Gas");
        Item.SiteANdx = 1;
        Item.SiteBNdx = 2;
        Item.SiteAUID = 501;
        Item.SiteBUID = 502;
    }
    TeEngTransmission* Tr(const char* type, int32_t from, int32_t to)
    {
        return Eng().Transmissions().Get(Type(type), Eng().Nodes().Items(from), Eng().Nodes().Items(to));
    }
};

TEST(EngDataTransmissions, FreeLinksFromTheFirstSite)
{
    TTransFixture f;
    f.B().AddingTransmissions();
    // Heat is the only carrier without restriction: site 0 to 1 and 2 and back.
    EXPECT_EQ(f.Eng().Transmissions().Count(), 4);
    for (auto [a, b] : {std::pair{0, 1}, {1, 0}, {0, 2}, {2, 0}}) {
        TeEngTransmission* t = f.Tr("Heat", a, b);
        ASSERT_TRUE(t) << a << b;
        EXPECT_EQ(t->GetTRmax(3), EngInfinite);
    }
    EXPECT_FALSE(f.Tr("Heat", 1, 2));
    TTransFixture one(1);
    one.B().AddingTransmissions();
    EXPECT_EQ(one.Eng().Transmissions().Count(), 0);
}

TEST(EngDataTransmissions, CapacityAndLossPerDirection)
{
    struct TCase {
        const char* Name;
        bool AToB, BToA;
        double LossAB, MaxAB, MaxBA;
    };
    const TCase cases[] = {
        {"both ways: half the loss each, the maximum carries the whole loss", true, true, 1, 12, 12},
        {"one way: the whole loss, the reverse stays closed", true, false, 2, 12, 0},
    };
    for (const TCase& c : cases) {
        TTransFixture f;
        f.Item.AToB = c.AToB;
        f.Item.BToA = c.BToA;
        f.Src.TransmissionList = {&f.Item};
        f.B().AddingTransmissions();
        TeEngTransmission* ab = f.Tr("Gas", 1, 2);
        TeEngTransmission* ba = f.Tr("Gas", 2, 1);
        ASSERT_TRUE(ab && ba) << c.Name;
        for (int32_t k = 0; k < f.N; ++k) {
            EXPECT_DOUBLE_EQ(ab->GetLoss(k), c.LossAB) << c.Name << k;
            EXPECT_DOUBLE_EQ(ab->GetTRmax(k), c.MaxAB) << c.Name << k;
            EXPECT_DOUBLE_EQ(ba->GetTRmax(k), c.MaxBA) << c.Name << k;
        }
        EXPECT_TRUE(ab->LossDefined()) << c.Name;
        EXPECT_EQ(ab->TransmissionNdx(), 0) << c.Name;
        EXPECT_EQ(ab->OwnerObject(), f.Item.Item) << c.Name;
        // Each direction gets its solver cost (the solver's transmission payments are set
        // up once per direction); step 0 has none.
        EXPECT_EQ(std::count(f.Src.SetUpTypes.begin(), f.Src.SetUpTypes.end(), int32_t(ectSolverTransmissionCost)),
                  c.BToA ? 2 : 1)
            << c.Name;
        EXPECT_EQ(ab->GetCost(0), 0) << c.Name;
    }
}

// A line whose sending site has only units that may not hand their production to other
// sites stays idle; the calculation log says so, and a site that makes none of the
// line's carrier (a store or another line feeds it) is no reason for a notice.
TEST(EngDataTransmissions, AnIdleDirectionIsNamedInTheLog)
{
    QStringList log;
    SitesServices().CalcLogWarning = [&log](const QString& W, bool Once) {
        if (!Once || !log.contains(W)) log << W;
    };
    struct TCase {
        const char* Name;
        bool MayTransmit;
        int Notices;
    };
    for (const TCase& c : {TCase{"may not transmit", false, 1}, {"may transmit", true, 0}}) {
        log.clear();
        TTransFixture f;
        f.Item.AToB = true;
        f.Item.BToA = true;
        f.Src.TransmissionList = {&f.Item};
        f.Eng().Nodes().Items(1)->SetName(QStringLiteral("North"));
        TeEngEnergyConversionUnit* u = f.Eng().AddEnergyConversionUnit(1, QStringLiteral("Boiler"), 0);
        u->AddOutput(f.Type("Gas"), 2, {1, 0}, {}, c.MayTransmit);
        for (int run = 0; run < 2; ++run) f.B().AddingTransmissions();
        EXPECT_EQ(log.size(), c.Notices) << c.Name;
        if (c.Notices) {
            EXPECT_TRUE(log.front().contains("no unit at North may transmit Gas")) << log.front().toStdString();
        }
    }
    SitesServices().CalcLogWarning = nullptr;
}

// The model has one link per carrier and pair of sites: an item of an unrestricted
// carrier on the first site takes over the free link, whose flow the collation finds
// by the item.
TEST(EngDataTransmissions, AnItemOnAFreeLinkOwnsItsDirections)
{
    TFlagScope noSites(LoadingSitesFromFile, true);  // an item without a project
    TTransmissionData line;
    for (bool both : {true, false}) {
        TTransFixture f;
        f.Item.Item = &line;
        f.Item.EnergyTypeName = QStringLiteral("Heat");
        f.Item.SiteANdx = 0;
        f.Item.SiteBNdx = 1;
        f.Item.BToA = both;
        f.Src.TransmissionList = {&f.Item};
        f.B().AddingTransmissions();
        EXPECT_EQ(f.Eng().Transmissions().Count(), 4) << both;
        TeEngTransmission* ab = f.Tr("Heat", 0, 1);
        TeEngTransmission* ba = f.Tr("Heat", 1, 0);
        ASSERT_TRUE(ab && ba);
        EXPECT_EQ(ab->OwnerObject(), &line) << both;
        EXPECT_DOUBLE_EQ(ab->GetTRmax(3), 12) << both;
        // A direction the item does not allow stays the free link.
        EXPECT_EQ(ba->OwnerObject(), both ? &line : nullptr) << both;
        EXPECT_DOUBLE_EQ(ba->GetTRmax(3), both ? 12 : EngInfinite) << both;
        EXPECT_EQ(f.Tr("Heat", 0, 2)->OwnerObject(), nullptr) << both;
    }
    // A second item between the same sites finds the link owned by the first.
    TTransmissionData second;
    TTransFixture f;
    TLinkFakeTransmission other;
    for (TLinkFakeTransmission* t : {&f.Item, &other}) {
        t->EnergyTypeName = QStringLiteral("Heat");
        t->SiteANdx = 0;
        t->SiteBNdx = 1;
    }
    f.Item.Item = &line;
    other.Item = &second;
    f.Src.TransmissionList = {&f.Item, &other};
    f.B().AddingTransmissions();
    EXPECT_EQ(f.Tr("Heat", 0, 1)->OwnerObject(), &line);
}

TEST(EngDataTransmissions, OptimisedDirectionsShareTheirData)
{
    struct TCase {
        const char* Name;
        bool Hydraulic;
        double MaxCapacity, CapacityCost;
    };
    // Upper value 40 in a capacity unit of factor 1000, specific cost 6.
    const TCase cases[] = {{"simple", false, 40000, 6.0 / 1000}, {"hydraulic", true, 30, 6.0 / 1000 / 30 * 40}};
    for (const TCase& c : cases) {
        TTransFixture f;
        f.Src.F.OptiCalculationInProgress = true;
        f.Item.OptiUsed = true;
        f.Item.OptiAnnuitizedSpecInvestCost = 6;
        f.Item.OptiUpperValue = 40;
        f.Item.CapacityUnitFactor = 1000;
        f.Item.HydraulicWithConstraints = c.Hydraulic;
        TLinkFakeTransmission other;
        other.EnergyTypeName = QStringLiteral("Gas");
        other.SiteANdx = 0;
        other.SiteBNdx = 1;
        f.Src.TransmissionList = {&other, &f.Item};
        f.B().AddingTransmissions();
        for (auto [a, b] : {std::pair{1, 2}, {2, 1}}) {
            TeEngTransmission* t = f.Tr("Gas", a, b);
            EXPECT_EQ(t->TransmissionNdx(), 1) << c.Name;
            EXPECT_DOUBLE_EQ(t->MaxCapacity(), c.MaxCapacity) << c.Name;
            EXPECT_DOUBLE_EQ(t->CapacityCost(), c.CapacityCost) << c.Name;
        }
    }
    // Without capacity at the largest diameter no cost is divided by zero.
    TTransFixture f;
    f.Src.F.OptiCalculationInProgress = true;
    f.Item.OptiUsed = true;
    f.Item.OptiAnnuitizedSpecInvestCost = 6;
    f.Item.HydraulicWithConstraints = true;
    f.Item.HydraulicCap = 0;
    f.Src.TransmissionList = {&f.Item};
    f.B().AddingTransmissions();
    EXPECT_EQ(f.Tr("Gas", 1, 2)->MaxCapacity(), 0);
    EXPECT_EQ(f.Tr("Gas", 1, 2)->CapacityCost(), EngInfinite);
}

TEST(EngDataTransmissions, RunsUnderTheRunWideLockAndReleasesItOnFailure)
{
    TMySemaphore glb;
    TTransFixture f;
    f.Ctx.GlbMutex = &glb;
    f.Src.TransmissionList = {&f.Item};
    uintptr_t heldBy = 0;
    f.Src.OnPrepareTransmissions = [&] { heldBy = glb.Holder(); };
    f.Item.OnCapacity = [] { throw Exception(QStringLiteral("formula error")); };
    EXPECT_THROW(f.B().AddingTransmissions(), Exception);
    EXPECT_EQ(heldBy, f.Ctx.ChainHolder());
    EXPECT_FALSE(glb.HasLock());
    // An unknown carrier raises the lookup's error, and the lock is free again.
    TTransFixture g;
    g.Ctx.GlbMutex = &glb;
    g.Item.EnergyTypeName = QStringLiteral("Steam");
    g.Src.TransmissionList = {&g.Item};
    try {
        g.B().AddingTransmissions();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot find resource: \"Steam\""));
    }
    EXPECT_FALSE(glb.HasLock());
}

TEST(EngDataTransmissions, OptimisedHydraulicCapacityRestoresTheDiameter)
{
    TTransmissionCalc calc;
    TFlagScope noSites(LoadingSitesFromFile, true);  // an item without a project
    TTransmissionData data;
    data.SetInternalDiameter(150);
    data.SetOptiUpperValue(400);
    data.SetCalcChanged(false);
    TBridgeTransmissionItem item(calc, data, EncodeDate(2026, 1, 1), nullptr, nullptr);
    double seen = 0;
    item.HydraulicCapacityAt = [&](TDateTime) {
        seen = data.InternalDiameter();
        return 12.5;
    };
    EXPECT_EQ(item.OptimisedHydraulicCapacity(), 12.5);
    EXPECT_EQ(seen, 400);
    EXPECT_EQ(data.InternalDiameter(), 150);
    EXPECT_FALSE(data.GetCalcChanged());
    // Also when the hydraulic calculation fails.
    item.HydraulicCapacityAt = [](TDateTime) -> double { throw Exception(QStringLiteral("no zone")); };
    data.SetCalcChanged(true);
    EXPECT_THROW(item.OptimisedHydraulicCapacity(), Exception);
    EXPECT_EQ(data.InternalDiameter(), 150);
    EXPECT_TRUE(data.GetCalcChanged());
}

}  // namespace
}  // namespace kx
