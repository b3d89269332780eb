// The site item and the sites object: hydraulic defaults per carrier, the relation of
// supply and return temperature, validation, copy and diagram reset, the imbalance
// series and their lookup after a stream read, lookups with their failure values, the
// temperature zones and their series, the missing-energy cache and the site pictures.
#include <QtGui/QImage>

#include "document/ProjectMetaInformation.h"
#include "formula/KXArtExpression.h"
#include "tests/sites/SitesTransFixture.h"

namespace kx::test {
namespace {

// Gives the tests their own suite name on top of the shared fixture with carriers and lines.
class Sites : public SitesTransProject {};

TEST_F(Sites, NewSiteHasOneHydraulicItemPerCarrier)
{
    TSitesAlt a = AddAlternative();
    // Both carriers exist before the site does, so the site starts with an item for each, in this
    // order. The cooling carrier 102 gets 30 for return and 10 for supply, the other one 40 and
    // 60.
    AddCarrier(a, "Cooling", 102, false);
    AddCarrier(a, "Gas", 5000, false);
    TSitedata& s = AddSite(a, "North");
    TSitesHydraulicColl& h = s.HydraulicSiteDataColl();
    ASSERT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Items(0).FuelId(), 102u);
    EXPECT_EQ(h.Items(0).DeliveredReturnTempMin(), "30");
    EXPECT_EQ(h.Items(0).RequiredSupplyTempMin(), "10");
    EXPECT_EQ(h.Items(1).DeliveredReturnTempMin(), "40");
    EXPECT_EQ(h.Items(1).RequiredSupplyTempMin(), "60");
    // -1 stands for a carrier that has not been put in a zone yet.
    EXPECT_EQ(h.Items(1).TempZoneNdx, -1);
    EXPECT_EQ(h.Items(1).SupplyTempInZoneTV(0), nullptr);
    // A carrier added later: appended with 40/60, also for the cooling id.
    TSitedata bare;
    // Emptying the collection forces the lookup by carrier to append an item.
    bare.HydraulicSiteDataColl().Clear();
    TSitesHydraulicCollItem& late = bare.HydraulicSiteDataColl().GetItemByFuelID(102);
    EXPECT_EQ(late.DeliveredReturnTempMin(), "40");
    EXPECT_EQ(late.RequiredSupplyTempMin(), "60");
    // A second lookup finds the appended item instead of adding another one.
    EXPECT_EQ(&bare.HydraulicSiteDataColl().GetItemByFuelID(102), &late);
    // Writing a series to a zone index that does not exist throws, whereas reading one above gave
    // null.
    EXPECT_THROW(late.SetSupplyTempInZoneTV(0, nullptr), ERangeError);
}

TEST_F(Sites, RelationOfSupplyAndReturnTemperature)
{
    AddAlternative();
    struct TRelationCase {
        const char* Supply;
        const char* Return;
        bool SupplyHigher, ReturnHigher;
    };
    // One side counts as higher only if it is so at all times; equal or crossing series set
    // neither flag. RAMP(_)+1 against RAMP(_) shows that values are compared time by time: the
    // ranges 51 to 71 and 50 to 70 overlap, yet supply is higher throughout.
    const TRelationCase cases[] = {
        {"70", "40", true, false},        {"40", "40", false, false},     {"40", "70", false, true},
        {"RAMP(_)", "60", false, false},  // 50 .. 70 around 60
        {"RAMP(_)", "45", true, false},   {"RAMP(_)", "75", false, true}, {"80", "RAMP(_)", true, false},
        {"RAMP(_)+1", "RAMP(_)", true, false}, {"RAMP(_)", "RAMP(_)", false, false},
    };
    for (const TRelationCase& c : cases) {
        TSitesHydraulicCollItem it;
        it.SetRequiredSupplyTempMin(c.Supply);
        it.SetDeliveredReturnTempMin(c.Return);
        it.DetermineRelationOfSupplyAndReturnTemp();
        EXPECT_EQ(it.SupplyTempIsHigher, c.SupplyHigher) << c.Supply << " / " << c.Return;
        EXPECT_EQ(it.ReturnTempIsHigher, c.ReturnHigher) << c.Supply << " / " << c.Return;
    }
}

TEST_F(Sites, ValidationUnderTransmissionConstraints)
{
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "District heat", 100);
    TSitedata& s1 = AddSite(a, "S1");
    TSitedata& s2 = AddSite(a, "S2");
    TSitesHydraulicCollItem& h1 = s1.HydraulicSiteDataColl().GetItemByFuelID(100);
    TSitesHydraulicCollItem& h2 = s2.HydraulicSiteDataColl().GetItemByFuelID(100);
    // A negative supply temperature is invalid, but it counts only once constraints are switched
    // on and a line carries the heat. The next three status checks add these conditions one at a
    // time.
    h1.SetRequiredSupplyTempMin("-5");
    EXPECT_EQ(s1.GetStatus(), stOk);  // no constraints in the project
    a.Pid->SetIncludeTransmissionConstraints(true);
    EXPECT_EQ(s1.GetStatus(), stOk);  // no line of the carrier yet
    AddLine(a, "L", 100, s1, s2);
    // The list is emptied by hand before a status call, so that the exact comparison sees the
    // messages of that call alone.
    s1.ErrorList().clear();
    EXPECT_EQ(s1.GetStatus(), stError);
    EXPECT_EQ(s1.ErrorList(), QStringList{"S1: No Supply Temperature specified. Must be a non-negative value."});

    h1.SetRequiredSupplyTempMin("40");
    // Equal temperatures of 40 leave the direction of flow and return undecided, which is an error
    // of its own.
    h1.SetDeliveredReturnTempMin("40");
    s1.ErrorList().clear();
    EXPECT_EQ(s1.GetStatus(), stError);
    EXPECT_EQ(s1.ErrorList(), QStringList{"S1: Inconsistency in definition of flow and return temperature for "
                                          "District heat. One must be strictly greater than the other."});

    // The unclosed bracket makes the formula unreadable. Only the first message is compared here,
    // so others may follow it.
    h1.SetRequiredSupplyTempMin("BOGUS(");
    h1.SetDeliveredReturnTempMin("40");
    s1.ErrorList().clear();
    EXPECT_EQ(s1.GetStatus(), stError);
    EXPECT_EQ(s1.ErrorList().first(), "S1: Error in function, BOGUS(");

    // The first site has supply higher, the second return higher.
    h1.SetRequiredSupplyTempMin("70");
    h2.SetRequiredSupplyTempMin("30");
    // S1 has 70 over 40 and S2 has 30 under 50. Each is valid by itself, but they disagree in
    // direction; the error falls on S2, and its text carries no site name.
    h2.SetDeliveredReturnTempMin("50");
    s1.ErrorList().clear();
    EXPECT_EQ(s1.GetStatus(), stOk);
    EXPECT_EQ(s2.GetStatus(), stError);
    EXPECT_EQ(s2.ErrorList(), QStringList{"Inconsistency for flow and return temperature for District heat across "
                                          "sites. Either flow or return temperature must be greater for all sites."});

    // The branch's own item is never checked; a name error is the one error.
    EXPECT_EQ(SitesOf(a).SiteBaseData()->GetStatus(), stOk);
    s1.NameOrSymbolError = "bad name";
    s1.ErrorList().clear();
    EXPECT_EQ(s1.GetStatus(), stError);
    EXPECT_EQ(s1.ErrorList(), QStringList{"S1: bad name"});
}

TEST_F(Sites, CopyDiagramResetImageAndImbalanceStream)
{
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "Heat", 100, false);
    TSitedata& s = AddSite(a, "S");
    s.SetZoomFactor(150);
    s.SetBackgroundColor(0x123456);
    s.SetSiteElevationM(312.5);
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    s.SetBackgroundImage(img);
    // The collection takes ownership of the series, so tv must not be used after the move.
    auto tv = std::make_unique<TTimeValue>();
    tv->InsertTimeValue(EncodeDate(2024, 1, 1), 2.5);
    s.AInternalMissingProduction().Add(100, 0, std::move(tv));
    // The key (100, 0) is already taken, and the call throws instead of replacing the entry; the
    // 2.5 read back further down is still the first series' value.
    EXPECT_THROW(s.AInternalMissingProduction().Add(100, 0, nullptr), EListError);

    TSitedata copy;
    // Assign takes over the elevation and the imbalance series but leaves zoom and picture at
    // their defaults.
    copy.Assign(s);
    EXPECT_EQ(copy.SiteElevationM(), 312.5);
    EXPECT_EQ(copy.ZoomFactor(), 100);  // diagram settings are not copied
    EXPECT_TRUE(copy.BitmapData().isEmpty());
    EXPECT_TRUE(copy.AInternalMissingProduction().ContainsKey(100, 0));

    // Stream round trip: the lookup answers at once, the image bytes come back.
    TSitedata back;
    // Unlike Assign, the stream also carries the diagram settings.
    ReadStreamedInto(StreamedBytes(s), back);
    EXPECT_EQ(back.ZoomFactor(), 150);
    EXPECT_EQ(back.BackgroundColor(), 0x123456);
    EXPECT_TRUE(back.AInternalMissingProduction().ContainsKey(100, 0));
    // Both parts of the key count: the same carrier with 1 as second part is not found.
    EXPECT_FALSE(back.AInternalMissingProduction().ContainsKey(100, 1));
    EXPECT_EQ(back.AInternalMissingProduction().GetValue(100, 0)->Value(EncodeDate(2024, 1, 1)), 2.5);
    EXPECT_EQ(back.BackgroundImage().size(), QSize(4, 3));

    // Only the diagram goes back to its defaults, zoom 100, white and no picture. The imbalance
    // series and the hydraulic item must survive.
    back.ClearGraphical();
    EXPECT_EQ(back.ZoomFactor(), 100);
    EXPECT_EQ(back.BackgroundColor(), 0xFFFFFF);
    EXPECT_TRUE(back.BackgroundImage().isNull());
    EXPECT_TRUE(back.AInternalMissingProduction().ContainsKey(100, 0));
    EXPECT_EQ(back.HydraulicSiteDataColl().Count(), 1);
    // Bytes that are no image give a null picture and no exception.
    back.SetBitmapData("not an image");
    EXPECT_TRUE(back.BackgroundImage().isNull());
}

TEST_F(Sites, LookupsAndTheirFailureValues)
{
    TSitesAlt a = AddAlternative();
    a.Refresh();
    TSitesDataCalc& c = SitesOf(a);
    EXPECT_EQ(GetSitesDataCalc(), &c);
    // The count is 1 even though no site has been added, so a loop up to SiteCount must expect
    // null from GetSiteData.
    EXPECT_EQ(c.SiteCount(), 1);
    EXPECT_EQ(c.GetSiteData(0), nullptr);
    EXPECT_EQ(c.SiteNdxToUID(0), 0u);
    EXPECT_EQ(c.UIDToSiteNdx(0), -1);
    EXPECT_EQ(c.UidToData(0), nullptr);
    EXPECT_EQ(c.UidToSiteName(0), "-1");
    EXPECT_EQ(c.SiteNameToUid("x"), 0u);
    // Without sites an index out of range gives 0; once sites exist, the same call throws, as
    // checked below.
    EXPECT_EQ(c.UniqueId(5), 0u);

    TSitedata& n = AddSite(a, "North Site");
    TSitedata& s = AddSite(a, "South");
    EXPECT_EQ(c.SiteCount(), 2);
    // The search by name ignores case and surrounding blanks.
    EXPECT_EQ(c.SiteNameToUid("  north SITE "), n.UniqueID());
    EXPECT_EQ(c.UIDToSiteNdx(s.UniqueID()), 1);
    EXPECT_EQ(c.UidToSiteName(s.UniqueID()), "South");
    EXPECT_THROW(c.SiteName(2), ERangeError);
    EXPECT_THROW(c.UniqueId(2), ERangeError);
    // The neighbour service must report the active site as it is set here, without a refresh in
    // between.
    c.ActiveSiteUID = s.UniqueID();
    EXPECT_EQ(NeighbourServices().ActiveSiteUID(), s.UniqueID());

    TKXArtExpression e;
    c.SetUpFunctionsToEconomy(e);
    // Site names become symbols of the expression whose value is the site's unique id, again
    // without regard to case.
    EXPECT_EQ(e.ComputeStrN("south"), double(s.UniqueID()));
}

TEST_F(Sites, ThreeSitesGroupIntoZones)
{
    TSitesAlt a = AddAlternative();
    AddCarrier(a, "Heat", 100);
    TSitedata& s1 = AddSite(a, "S1");
    TSitedata& s2 = AddSite(a, "S2");
    TSitedata& s3 = AddSite(a, "S3");
    TTransmissionData& l = AddLine(a, "L12", 100, s1, s2);
    TSitesDataCalc& c = SitesOf(a);
    // Recomputes the zones on each call and returns the zone indexes of S1, S2 and S3 in that
    // order.
    auto zones = [&] {
        c.CalcTemperatureZones();
        std::vector<int32_t> z;
        for (TSitedata* s : {&s1, &s2, &s3}) z.push_back(s->HydraulicSiteDataColl().GetItemByFuelID(100).TempZoneNdx);
        return z;
    };
    // The line joins S1 and S2 in zone 0; S3 has no line and gets a zone to itself.
    EXPECT_EQ(zones(), (std::vector<int32_t>{0, 0, 1}));
    // With one direction closed the two ends no longer share a zone. The numbers also shift: S1
    // gets 1, S2 gets 0 and S3 gets 2.
    l.SetSiteBCanTransmitToA(false);
    EXPECT_EQ(zones(), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_TRUE(c.PopulateSupplyAndReturnTemperaturesPossible(100));

    // A line to a site that is gone is left out with a warning; the pass goes on.
    l.SetSiteBCanTransmitToA(true);
    l.SetSiteB(987654);
    // With its far end unknown the line joins nothing, so the three sites get three zones.
    EXPECT_EQ(zones(), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(LogWarnings.size(), 1);
    EXPECT_TRUE(LogWarnings[0].contains("L12"));
}

TEST_F(Sites, ZoneSeriesTakeMaxOrMinOfTheZonesFormulas)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    AddCarrier(a, "Heat", 100);
    TSitedata& s1 = AddSite(a, "S1");
    TSitedata& s2 = AddSite(a, "S2");
    TSitedata& s3 = AddSite(a, "S3");
    AddLine(a, "L12", 100, s1, s2);
    TSitesHydraulicCollItem& h1 = s1.HydraulicSiteDataColl().GetItemByFuelID(100);
    TSitesHydraulicCollItem& h3 = s3.HydraulicSiteDataColl().GetItemByFuelID(100);
    h1.SetRequiredSupplyTempMin("70");
    s2.HydraulicSiteDataColl().GetItemByFuelID(100).SetRequiredSupplyTempMin("75");
    // S3 is left without formulas on purpose: the feasibility check below must then say no, while
    // the series are still built, with 0.
    h3.SetRequiredSupplyTempMin("");
    h3.SetDeliveredReturnTempMin("");
    // The series are computed from working copies, so formulas changed after this call need
    // another refresh to take effect.
    a.Refresh();  // working copies
    TSitesDataCalc& c = SitesOf(a);
    c.CalcTemperatureZones();
    EXPECT_FALSE(c.PopulateSupplyAndReturnTemperaturesPossible(100));
    c.PopulateSupplyAndReturnTemperatures();
    const TTimeValue* sup = h1.SupplyTempInZoneTV(0);
    ASSERT_NE(sup, nullptr);
    // One value per hour of the planning period: 2024 is a leap year, so 366 * 24 = 8784.
    EXPECT_EQ(sup->Count(), 366 * 24);
    EXPECT_EQ(sup->Times().front(), EncodeDate(2024, 1, 1));
    // The zone takes the higher of 70 and 75. ASSERT stops at the first wrong value, where EXPECT
    // could report thousands.
    for (double v : sup->ValuesArray()) ASSERT_EQ(v, 75);
    EXPECT_EQ(h1.ReturnTempInZoneTV(0)->Value(EncodeDate(2024, 6, 1)), 40);
    // A zone without formulas is 0 throughout.
    for (double v : h3.SupplyTempInZoneTV(0)->ValuesArray()) ASSERT_EQ(v, 0);
    EXPECT_EQ(h3.SupplyTempInZoneTV(0)->Count(), 366 * 24);

    // With return as the higher side the zone takes the minimum of the supply formulas, so the
    // result drops from 75 to 70. The one day asked for gives 24 values.
    h1.ReturnTempIsHigher = true;
    auto minSeries = c.GetSupplyTempInZone(100, h1.TempZoneNdx, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), 0);
    EXPECT_EQ(minSeries->Count(), 24);
    EXPECT_EQ(minSeries->ValuesArray().back(), 70);

    // The check of the series: return above supply is an error of the site.
    c.ApplyHydraulicTemperatureDefaults();
    EXPECT_EQ(h3.RequiredSupplyTempMin(), "60");
    EXPECT_EQ(h3.DeliveredReturnTempMin(), "40");
    // The zone's return temperature becomes the higher of 40 and 90, which lies above its supply
    // of 75 and so provokes the error.
    s2.HydraulicSiteDataColl().GetItemByFuelID(100).SetDeliveredReturnTempMin("90");
    a.Refresh();
    // Puts back the direction changed above, so that supply is again expected to be the higher
    // side.
    h1.ReturnTempIsHigher = false;
    c.PopulateSupplyAndReturnTemperatures();
    // The argument is the site's index counted from 0, so 1 is S2 and 2 is S3. S3 passes because
    // the defaults gave it 60 over 40.
    c.SpecialStatusTest(1);
    EXPECT_EQ(s2.StatusSpecial, stError);
    EXPECT_EQ(s2.ErrorList(), QStringList{"S2: Calculated supply temperature must be higher than calculated return "
                                          "temperature, in transmission zone : 1"});
    c.SpecialStatusTest(2);
    EXPECT_EQ(s3.StatusSpecial, stOk);
}

TEST_F(Sites, MissingEnergyTotalsAreCachedUntilReset)
{
    TSitesAlt a = AddAlternative();
    TSitedata& s1 = AddSite(a, "S1");
    TSitedata& s2 = AddSite(a, "S2");
    TSitesDataCalc& c = SitesOf(a);
    // This first query finds no series, and the null result itself is cached. That is why the
    // series added next do not show in the second query.
    EXPECT_EQ(c.GetTotalAMissingDemand(100, 0), nullptr);
    auto point = [](double v) {
        auto tv = std::make_unique<TTimeValue>();
        tv->InsertTimeValue(EncodeDate(2024, 1, 1), v);
        return tv;
    };
    s1.AInternalMissingProduction().Add(100, 0, point(2));
    s2.AInternalMissingProduction().Add(100, 0, point(3));
    s2.AInternalMissingConsumption().Add(100, 0, point(7));
    EXPECT_EQ(c.GetTotalAMissingDemand(100, 0), nullptr);  // cached
    // Drops the cached totals and the sites' series alike, so the series have to be added again
    // before the totals are queried.
    c.InitializeResultTimeSeries(12);
    EXPECT_FALSE(s1.AInternalMissingProduction().ContainsKey(100, 0));
    s1.AInternalMissingProduction().Add(100, 0, point(2));
    s2.AInternalMissingProduction().Add(100, 0, point(3));
    s2.AInternalMissingConsumption().Add(100, 0, point(7));
    ASSERT_NE(c.GetTotalAMissingDemand(100, 0), nullptr);
    // The names cross over: missing production inside the sites adds up to the missing demand, 2 +
    // 3 = 5, and missing consumption gives the missing production, 7.
    EXPECT_EQ(c.GetTotalAMissingDemand(100, 0)->Value(EncodeDate(2024, 1, 1)), 5);
    EXPECT_EQ(c.GetTotalAMissingProduction(100, 0)->Value(EncodeDate(2024, 1, 1)), 7);
}

TEST_F(Sites, SitePicturesAndSiteCountInTheMetaInformation)
{
    TSitesAlt a = AddAlternative();
    AddSite(a, "Only");
    SitesServices().SiteDiagramPng = [](TKVMain&, uint32_t) { return QByteArray("png"); };
    SitesOf(a).FillMetaInformation();
    TProjMetaInformation& meta = a.Pid->ProjMetaInfo();
    // A single site yields just its own picture, with no overview.
    ASSERT_EQ(meta.SiteImages.size(), 1);
    EXPECT_EQ(meta.SiteImages[0].Filename, "SiteImages/000.png");
    EXPECT_EQ(meta.SiteImages[0].Description, "Only");
    EXPECT_EQ(meta.Data.NumOfSites, 1);
    EXPECT_FALSE(meta.Data.RegionsModule);

    AddSite(a, "Second");
    SitesOf(a).FillMetaInformation();
    // From two sites on, an overview comes first and takes number 000, so there are 1 + 2 = 3
    // pictures and the second site's is 002.
    ASSERT_EQ(meta.SiteImages.size(), 3);
    EXPECT_EQ(meta.SiteImages[0].Filename, "SiteImages/000.png");
    EXPECT_EQ(meta.SiteImages[0].Description, "Overview");
    EXPECT_EQ(meta.SiteImages[2].Filename, "SiteImages/002.png");
    EXPECT_EQ(meta.SiteImages[2].Description, "Second");
    EXPECT_TRUE(meta.Data.RegionsModule);
    // Filling the meta information must leave the same alternative current as before.
    EXPECT_EQ(CurrentKVMain(), a.Main);
}

}  // namespace
}  // namespace kx::test
