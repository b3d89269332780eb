// A renamed time series reaches every formula of the sites and transmissions that names
// it: the hydraulic temperature formulas of a site (stored and working copies) and the
// ground temperature of a line, besides its capacity and loss.
#include "tests/sites/SitesTransFixture.h"

namespace kx::test {
namespace {

TEST_F(SitesTransProject, SeriesRenameRewritesHydraulicAndGroundTemperatureFormulas)
{
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "Heat", 100);
    TSitedata& s1 = AddSite(a, "S1");
    TSitedata& s2 = AddSite(a, "S2");
    TTransmissionData& line = AddLine(a, "L", 100, s1, s2);
    TSitesHydraulicCollItem& hyd = s1.HydraulicSiteDataColl().GetItemByFuelID(100);
    hyd.SetRequiredSupplyTempMin(QStringLiteral("OUT(_)+60"));
    hyd.SetDeliveredReturnTempMin(QStringLiteral("Max(40;out(_))"));
    hyd.RequiredSupplyTempMinUnsaved = QStringLiteral("OUT(_)+60");
    line.SetGroundTempEx(QStringLiteral("OUT(_)*0.5"));
    line.SetCapacityEx(QStringLiteral("OUTSIDE(_)+OUT(_)"));

    a.Main->WeatherSymbolUpdateAnyWhere(7, 7, QStringLiteral("OUT"), QStringLiteral("AMB"));

    EXPECT_EQ(hyd.RequiredSupplyTempMin(), QStringLiteral("AMB(_)+60"));
    EXPECT_EQ(hyd.DeliveredReturnTempMin(), QStringLiteral("Max(40;AMB(_))"));
    EXPECT_EQ(hyd.RequiredSupplyTempMinUnsaved, QStringLiteral("AMB(_)+60"));
    EXPECT_EQ(line.GroundTempEx(), QStringLiteral("AMB(_)*0.5"));
    // Only whole references move: a longer symbol that starts alike stays.
    EXPECT_EQ(line.CapacityExStored(), QStringLiteral("OUTSIDE(_)+AMB(_)"));
}

}  // namespace
}  // namespace kx::test
