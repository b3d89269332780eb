// The markets a unit is connected to, and the heat-store and wind-farm parts of a
// unit: keys and defaults, change flags, copies, the default loss formulas, the symbol
// use of the heat store, and the wind farm's power curve with height correction and
// scaling over a wind series of the external conditions.
#include <array>
#include <cmath>
#include <memory>

#include "formula/KVCTimeValue.h"
#include "sites/ConnectedMarket.h"
#include "sites/HeatStorageData.h"
#include "sites/WindFarmData.h"
#include "sites/PriorityPeriods.h"
#include "tests/sites/SitesFixture.h"
#include "tests/support/FreePascalText.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {

// A unit's collection of connected markets as the unit streams it.
class TConnectedMarketsHolder : public TPersistent {
    KX_STREAMED_CLASS(TConnectedMarketsHolder)
public:
    TConnectedMarketsColl FMarkets;
};
KX_DEFINE_PERSISTENT_CLASS(TConnectedMarketsHolder, TPersistent)
void TConnectedMarketsHolder::DeclareProperties(TPropertyDecl<TConnectedMarketsHolder>& p)
{
    // The key is ConnectedMarkets although the member is called FMarkets; reading depends on the
    // key alone.
    p.Prop("ConnectedMarkets", &TConnectedMarketsHolder::FMarkets);
}

// A unit as far as it streams these parts.
class TMarketPartsUnit : public TKVBaseData {
    KX_STREAMED_CLASS(TMarketPartsUnit)
public:
    // The unit passes itself as the owner of both parts. A heat-store setter that changes a value
    // marks this owner as changed for the calculation.
    THeatStorageData HeatStorageData{this};
    TWindFarmData WindFarm{this};
    TConnectedMarketsColl ConnectedMarkets;
};
KX_DEFINE_PERSISTENT_CLASS(TMarketPartsUnit, TKVBaseData)
void TMarketPartsUnit::DeclareProperties(TPropertyDecl<TMarketPartsUnit>& p)
{
    p.Prop("HeatStorageData", &TMarketPartsUnit::HeatStorageData);
    p.Prop("WindFarm", &TMarketPartsUnit::WindFarm);
    p.Prop("ConnectedMarkets", &TMarketPartsUnit::ConnectedMarkets);
}

namespace {

TEST(ConnectedMarketRecord, ChangeFlagLetterCaseAndYearSeries)
{
    TConnectedMarket m;
    EXPECT_EQ(m.MarketType(), mmtWholesale);
    EXPECT_EQ(m.ASpotBiddingPriceYearCount(), 1);
    // A new record has one year, so index 0 is valid and empty, while 1 and -1 are out of range
    // and must throw.
    EXPECT_EQ(m.GetASpotBiddingPriceTimeSeries(0), nullptr);
    EXPECT_THROW(m.GetASpotBiddingPriceTimeSeries(1), ERangeError);
    EXPECT_THROW(m.SetASpotBiddingPriceTimeSeries(-1, nullptr), ERangeError);

    m.SetBiddingPriceAsFormula(QStringLiteral("spot(_)*1\t1"));
    EXPECT_TRUE(m.Lchanged());
    // The flag is only ever raised by the setters used here, so it is cleared by hand before the
    // next setter is tried.
    m.SetLchanged(false);
    m.SetBiddingPriceAsFormula(QStringLiteral("SPOT(_)*1\t1"));  // letter case alone
    EXPECT_FALSE(m.Lchanged());
    // The setter ignores letter case when comparing and leaves the old text in place, so the
    // lower-case spelling is still there.
    EXPECT_EQ(m.BiddingPriceAsFormula(), QStringLiteral("spot(_)*1\t1"));
    // 0 is already the value of a new record for both fields, so neither call counts as a change.
    m.SetMarketID(0);
    m.SetBiddingPrice(0);
    EXPECT_FALSE(m.Lchanged());
    m.SetMarketType(mmtRegPowerDown);
    EXPECT_TRUE(m.Lchanged());

    TTimeValue series;
    // Three years make the indexes 0 to 2 valid, so the last one can be set below.
    m.SetASpotBiddingPriceYearCount(3);
    // The record keeps the bare pointer and does not own the series. Here series is destroyed
    // before m, so the destructor of m must leave the pointer alone.
    m.SetASpotBiddingPriceTimeSeries(2, &series);
    EXPECT_EQ(m.GetASpotBiddingPriceTimeSeries(2), &series);
}

TEST(ConnectedMarketRecord, CopyAndStoredFormInTheCollection)
{
    TConnectedMarketsHolder out;
    TConnectedMarket& a = out.FMarkets.Add();
    a.SetMarketID(4711);
    a.SetMarketType(mmtRegPowerUp);
    a.SetBiddingPrice(12.5);
    a.SetBiddingPriceAsTimeSeries(true);
    a.SetBiddingPriceAsTimeSeriesID(99);
    a.SetMinNumOfIntervalsInBid(4);
    a.SetBiddingPriceAsFormula(QStringLiteral("10\t5"));
    TTimeValue series;
    // Set on the source so that the null pointer found in the copy proves something.
    a.SetASpotBiddingPriceTimeSeries(0, &series);

    TConnectedMarket copy;
    copy.SetLchanged(true);
    copy.Assign(a);
    EXPECT_TRUE(copy.Lchanged());  // the destination's flag stays as it was
    EXPECT_EQ(copy.GetASpotBiddingPriceTimeSeries(0), nullptr);  // the series is not copied
    EXPECT_EQ(copy.MarketID(), 4711);
    EXPECT_EQ(copy.MinNumOfIntervalsInBid(), 4);
    EXPECT_EQ(copy.BiddingPriceAsFormula(), QStringLiteral("10\t5"));
    TKVBaseData other;
    // A plain TKVBaseData cannot take over a market, and Assign has to refuse with an exception
    // instead of silently copying nothing.
    EXPECT_THROW(other.Assign(a), Exception);

    const QByteArray bytes = StreamedBytes(out);
    for (const char* key : {"BiddingPrice", "BiddingPriceAsFormula", "BiddingPriceAsTimeSeriesID", "MarketID",
                            "MarketType", "MinNumOfIntervalsInBid"})
        EXPECT_TRUE(bytes.contains(key)) << key;
    TConnectedMarketsHolder back;
    ReadStreamedInto(bytes, back);
    ASSERT_EQ(back.FMarkets.Count(), 1);
    const TConnectedMarket& r = back.FMarkets.GetItems(0);
    EXPECT_EQ(r.MarketType(), mmtRegPowerUp);
    // Also proves the BiddingPrice key itself, whose text occurs inside the longer keys as well.
    EXPECT_EQ(r.BiddingPrice(), 12.5);
    EXPECT_TRUE(r.BiddingPriceAsTimeSeries());
    EXPECT_EQ(r.BiddingPriceAsTimeSeriesID(), 99);
    EXPECT_EQ(r.MarketID(), 4711);
    EXPECT_EQ(r.BiddingPriceAsFormula(), QStringLiteral("10\t5"));
}

// --- heat store ---------------------------------------------------------------------------

TEST(HeatStorePart, DefaultsLossFormulasAndStoredForm)
{
    THeatStorageData h;
    EXPECT_EQ(h.GetTempTop(), 90.0f);
    EXPECT_EQ(h.GetTempBottom(), 50.0f);
    EXPECT_EQ(h.StorageHeight(), -2.0f);
    EXPECT_EQ(h.IsolationThichness(), 300.0f);
    // The fields are single precision, so the literal needs its f: the double 0.037 is a different
    // number and would not compare equal.
    EXPECT_EQ(h.ThermalConductivity(), 0.037f);
    EXPECT_EQ(h.AmbientTemperature(), 20.0f);
    EXPECT_EQ(h.StorageUtilization(), 0.0f);
    EXPECT_FALSE(h.UseTempTopEx());
    EXPECT_TRUE(h.GetTempTopEx().isEmpty());
    EXPECT_EQ(h.MHeatStorageLoss().Count(), 1);
    // A fresh store has the volume 0 and still answers 1 here, not 0.
    EXPECT_EQ(h.StorageCapacity(45000, true), 1);

    const QString full = THeatStorageData::GetDefaultFormularForLossAtFull();
    // sqrt(V/(h*pi)) is the radius r of a cylinder, so pi*r*(2*h+r) is its side plus one end. With
    // r = 5 and h = 10, V is 785.4 and the area is 314.2 + 78.5 = 392.7.
    EXPECT_EQ(full, QStringLiteral("(Lambda*1000/s)*pi*sqrt(V/(h*pi))*(2*h+sqrt(V/(h*pi)))*(Tt(_)-Ta(_))/10^6"));
    // Not const, because replace changes the string in place. With Tb exchanged for Tt both texts
    // must agree, so the two formulas differ in nothing but the store temperature they use.
    QString empty = THeatStorageData::GetDefaultFormularForLossAtEmpty();
    EXPECT_EQ(empty.replace(QStringLiteral("Tb(_)"), QStringLiteral("Tt(_)")), full);

    THeatStorageData s;
    s.SetTempBottomEx(QStringLiteral("RET(_)+0\t5"));
    s.SetStorageVolume(1500);
    s.SetIncludeLoss(true);
    s.SetAmbientTemperatureWeather(77);
    s.SetFormularFullStorage(full);
    // Index 2 lies beyond the single entry of a fresh store, so the array has grown by the time it
    // is streamed.
    s.MHeatStorageLoss().SetItem(2, 4.5);
    THeatStorageData back;
    ReadStreamedInto(StreamedBytes(s), back);
    EXPECT_TRUE(back.UseTempBottomEx());
    // While the formula is in use the plain number reads as 0, and this state has to survive the
    // stream as well.
    EXPECT_EQ(back.GetTempBottom(), 0.0f);
    EXPECT_EQ(back.GetTempBottomEx(), QStringLiteral("RET(_)+0\t5"));
    EXPECT_EQ(back.StorageVolume(), 1500.0f);
    EXPECT_EQ(back.GetAmbientTemperatureWeather(), 77u);
    EXPECT_EQ(back.FormularFullStorage(), full);
    EXPECT_EQ(back.MHeatStorageLoss().GetItem(2), 4.5);

    // The copy carries the owner and the inputs, not the volume and the utilisation.
    TKVBaseData owner;
    // The owner is declared before both parts and so outlives them, which matters because they
    // keep a pointer to it.
    THeatStorageData src(&owner);
    src.SetStorageVolume(10);
    src.SetStorageUtilization(100);
    src.SetTempTop(85);
    THeatStorageData dst;
    dst.Assign(src);
    // The copy reports to the owner of its source, not to one of its own.
    EXPECT_EQ(dst.DataOwner(), &owner);
    EXPECT_EQ(dst.GetTempTop(), 85.0f);
    EXPECT_EQ(dst.StorageVolume(), 0.0f);
    EXPECT_EQ(dst.StorageUtilization(), 0.0f);
    EXPECT_THROW(owner.Assign(src), Exception);
}

TEST(HeatStorePart, FormulaTwinsAmbientSwitchAndOwnerMark)
{
    TKVBaseData owner;
    THeatStorageData h(&owner);
    // Cleared before each probe, so that a mark seen afterwards comes from the setter just called.
    owner.SetCalcChanged(false);
    h.SetTempTopEx(QStringLiteral("SUP(_)"));
    EXPECT_TRUE(owner.GetCalcChanged());
    EXPECT_TRUE(h.UseTempTopEx());
    EXPECT_EQ(h.GetTempTop(), 0.0f);
    h.SetTempTopEx(QString());  // an empty text leaves the formula switched on
    EXPECT_TRUE(h.GetTempTopEx().isEmpty());
    EXPECT_TRUE(h.UseTempTopEx());
    // Setting the number switches the formula off again: of the two forms, the one set last with a
    // real value is in force.
    h.SetTempTop(80);
    EXPECT_FALSE(h.UseTempTopEx());
    EXPECT_EQ(h.GetTempTop(), 80.0f);

    owner.SetCalcChanged(false);
    h.SetTempTop(80);
    // 0.037f is the initial value, so this is an equal value even though the test has not set it
    // before.
    h.SetThermalConductivity(0.037f);
    EXPECT_FALSE(owner.GetCalcChanged());  // equal values mark nothing
    // NaN is unequal to every number, so it has to count as a change. A setter that tested whether
    // the difference exceeds a tolerance would miss it, as any such comparison with NaN is false.
    h.SetThermalConductivity(std::nanf(""));
    EXPECT_TRUE(owner.GetCalcChanged());

    h.SetAmbientTemperatureWeather(12);
    EXPECT_TRUE(h.UseAmbientTemperatureWeather());
    h.SetAmbientTemperatureWeather(0);  // leaves the switch as it was
    EXPECT_TRUE(h.UseAmbientTemperatureWeather());
    EXPECT_EQ(h.GetAmbientTemperatureWeather(), 0u);
    h.SetAmbientTemperatureWeather(12);
    // Switching off hides the id but does not erase it: the getter answers 0 now and 12 again once
    // the switch is back on.
    h.SetUseAmbientTemperatureWeather(false);
    EXPECT_EQ(h.GetAmbientTemperatureWeather(), 0u);
    h.SetUseAmbientTemperatureWeather(true);
    EXPECT_EQ(h.GetAmbientTemperatureWeather(), 12u);
}

// Shared by the heat-store and wind-farm tests, since both parts find their series in the project
// by id.
class HeatStoreAndWindSeries : public SitesProject {
protected:
    // A time series of the external conditions with a calculated series in year 0 (and,
    // when given, year 1).
    TExtCondWeather& AddSeries(TSitesAlt& A, const QString& Symbol, uint32_t Id, std::unique_ptr<TTimeValue> Y0,
                               std::unique_ptr<TTimeValue> Y1 = nullptr)
    {
        TKVSubData* ext = A.Main->SubDataById(ridExtCondCalc);
        TKVSubData* group = nullptr;
        // Looks for an existing group first, so that a second series, such as WIND after AMB,
        // joins the group of the first one instead of opening another.
        for (int32_t i = 0; i < ext->SubData().Count(); ++i)
            if (static_cast<TKVSubData&>(ext->SubData().Item(i)).DataClassName() == "TExtCondSubDataTimeSeries")
                group = &static_cast<TKVSubData&>(ext->SubData().Item(i));
        if (!group) {
            group = &static_cast<TKVSubData&>(ext->SubData().AddItem());
            group->SetDataClassName(QStringLiteral("TExtCondSubDataTimeSeries"));
        }
        auto& node = static_cast<TKVSubData&>(group->SubData().AddItem());
        // The class name has to be set before BaseData() is used: the cast in the next line is
        // unchecked and relies on the node holding a TExtCondWeather.
        node.SetDataClassName(QStringLiteral("TExtCondWeather"));
        auto& w = *static_cast<TExtCondWeather*>(node.BaseData());
        w.SetDataName(Symbol);
        w.SetSymbol(Symbol);
        w.SetUniqueID(Id);
        // The reference w is used after the refresh and returned to the caller, so the refresh
        // must leave this node in place.
        A.Refresh();
        w.SetACalcWeatherData(0, std::move(Y0));
        // Without Y1 the second year stays without a series, which the power-curve test uses for
        // its missing year.
        if (Y1) w.SetACalcWeatherData(1, std::move(Y1));
        return w;
    }
    static std::unique_ptr<TTimeValue> Constant(TDateTime From, TDateTime To, double Value)
    {
        auto ts = std::make_unique<TTimeValue>();
        // Two equal entries mark the start and end of the span. The value never changes between
        // them, so the series adds no change time.
        ts->InsertTimeValue(From, Value);
        ts->InsertTimeValue(To, Value);
        return ts;
    }
};

TEST_F(HeatStoreAndWindSeries, SymbolUseChangeTimesAndAmbientValue)
{
    TSitesAlt a = AddAlternative();
    auto amb = std::make_unique<TTimeValue>();
    // An entry holds until the next one: 5 applies from January, 8 from March. The last entry
    // repeats 8 and only closes the year, so 1 March is the one real change.
    amb->InsertTimeValue(EncodeDate(2024, 1, 1), 5);
    amb->InsertTimeValue(EncodeDate(2024, 3, 1), 8);
    amb->InsertTimeValue(EncodeDate(2025, 1, 1), 8);
    AddSeries(a, QStringLiteral("AMB"), 501, std::move(amb));
    AddSeries(a, QStringLiteral("WIND"), 502, Constant(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), 7));

    THeatStorageData h;
    h.SetFormularFullStorage(QStringLiteral("WIND(_)*2"));
    EXPECT_FALSE(h.SymbolUsed(QStringLiteral("WIND")));  // losses are off
    h.SetIncludeLoss(true);
    // Symbols are matched without regard to letter case; the formula spells it WIND.
    EXPECT_TRUE(h.SymbolUsed(QStringLiteral("wind")));
    EXPECT_FALSE(h.SymbolUsed(QStringLiteral("AMB")));
    // No formula mentions AMB. It becomes a used symbol solely because the ambient temperature now
    // comes from the series with the id 501.
    h.SetAmbientTemperatureWeather(501);
    EXPECT_TRUE(h.SymbolUsed(QStringLiteral("AMB")));
    EXPECT_EQ(h.AmbientTempValue(EncodeDate(2024, 2, 1)), 5);
    EXPECT_EQ(h.AmbientTempValue(EncodeDate(2024, 4, 1)), 8);
    h.SetUseAmbientTemperatureWeather(false);
    // With the switch off the fixed ambient temperature applies, which is still the initial 20.
    EXPECT_EQ(h.AmbientTempValue(EncodeDate(2024, 4, 1)), 20);
    h.SetUseAmbientTemperatureWeather(true);

    TDateTimeAr ct;
    // The window starts after the first entry and ends before the last one, so neither end of the
    // series can be reported as a change.
    h.ChangeTimes(EncodeDate(2024, 1, 2), EncodeDate(2024, 12, 1), ct);
    EXPECT_EQ(ct, TDateTimeAr{EncodeDate(2024, 3, 1)});  // the ambient series; WIND is constant
    h.SetIncludeLoss(false);
    // Emptied so that the date found before cannot be taken for a result of the second call.
    ct.clear();
    h.ChangeTimes(EncodeDate(2024, 1, 2), EncodeDate(2024, 12, 1), ct);
    EXPECT_TRUE(ct.empty());
}

// --- wind farm ------------------------------------------------------------------------------

void SetWindCurve(TWindFarmData& W, std::initializer_list<std::pair<double, double>> Rows)
{
    TConversion c;
    for (const auto& [in, out] : Rows) {
        TConversionItem& r = c.TableElements().Add();
        r.SetConvInput(in);
        r.SetConvOutput(out);
    }
    // The table is local to this function, so the wind farm has to take a copy of it.
    W.SetConversiontable(c);
}

TEST_F(HeatStoreAndWindSeries, PowerCurveHeightCorrectionAndScaling)
{
    // Two years are planned but the series covers just the first, so inYear1 is a valid time
    // without wind data.
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    auto wind = std::make_unique<TTimeValue>();
    // Gives each month its own speed, with m - 1 as the array index: 8 from January, 20 from
    // February, 2 from March, 13 from April.
    for (int m = 1; m <= 4; ++m) wind->InsertTimeValue(EncodeDate(2024, m, 1), std::array{8.0, 20.0, 2.0, 13.0}[m - 1]);
    wind->InsertTimeValue(EncodeDate(2025, 1, 1), 13);
    AddSeries(a, QStringLiteral("WS"), 900, std::move(wind));  // year 1 has no series
    // The probes lie in the middle of a month, well away from the steps.
    const TDateTime at8 = EncodeDate(2024, 1, 15), at20 = EncodeDate(2024, 2, 15), at2 = EncodeDate(2024, 3, 15),
                    at13 = EncodeDate(2024, 4, 15), inYear1 = EncodeDate(2025, 6, 1);

    TWindFarmData w;
    SetWindCurve(w, {{3, 0}, {13, 2000}});
    w.SetWindTSID(900);
    // A new part has the factor 0. With 1 the expected powers are the plain values of the curve.
    w.SetModificationFactor(1);
    struct TWindCase {
        TDateTime At;
        double Power;
    };
    // Between the rows the curve is linear: speed 8 gives (8 - 3) / 10 * 2000 = 1000. Speeds 20
    // and 2 lie outside the table and take the last and first row. The time 0.5 is long before the
    // project and gives 0.
    for (const TWindCase& k : {TWindCase{at8, 1000}, {at20, 2000}, {at2, 0}, {0.5, 0}})
        EXPECT_DOUBLE_EQ(w.CalcValues(k.At), k.Power) << k.At;

    // Hub 100 m, measured at 10 m, exponent 0.2: the speed times 10^0.2.
    w.SetMeasureHeight(10);
    w.SetHellmannExp(0.2);
    const double corrected = 8 * std::pow(10.0, 0.2);
    EXPECT_NEAR(corrected, 12.68, 0.01);
    // The corrected speed of about 12.68 gives about 1936, against 1000 for the uncorrected 8.
    EXPECT_DOUBLE_EQ(w.CalcValues(at8), (corrected - 3) / 10 * 2000);
    // Measuring height equal to hub height and exponent 0 make the height factor 1, so the
    // following cases see the plain speeds again.
    w.SetMeasureHeight(100);
    w.SetHellmannExp(0);

    // A missing year reads the speed -1: the curve's first row.
    SetWindCurve(w, {{3, 50}, {13, 2000}});
    // The first row now gives 50, so a missing year (50) can be told from a missing series (0,
    // below). With the earlier curve both would read 0.
    EXPECT_DOUBLE_EQ(w.CalcValues(inYear1), 50);
    w.SetWindTSID(901);  // no such series
    EXPECT_EQ(w.CalcValues(at13), 0);
    w.SetWindTSID(900);
    SetWindCurve(w, {{3, 0}, {13, 2000}});

    // Scaling applies only with wProdCalc and Advanced.
    w.SetScaleType(scMW);
    w.SetScaleValue(3);
    EXPECT_DOUBLE_EQ(w.CalcValues(at13), 2000);
    EXPECT_DOUBLE_EQ(w.MaxPowerCurvekW(), 2000);
    w.SetAdvanced(true);
    // The curve's highest power, 2000, is mapped to the scale value 3, and the rest follows in
    // proportion: speed 8 gives 1000 / 2000 * 3 = 1.5.
    EXPECT_DOUBLE_EQ(w.CalcValues(at13), 3);
    EXPECT_DOUBLE_EQ(w.CalcValues(at8), 1.5);
    EXPECT_DOUBLE_EQ(w.MaxPowerCurvekW(), 3);
    w.SetScaleType(scPCT);
    w.SetScaleValue(50);
    // A percentage applies to the curve itself: 50 percent of 2000 is 1000, and the maximum
    // shrinks in the same way.
    EXPECT_DOUBLE_EQ(w.CalcValues(at13), 1000);
    EXPECT_DOUBLE_EQ(w.MaxPowerCurvekW(), 1000);
    // Advanced and the 50 percent are still set; the calculation type alone switches the scaling
    // off.
    w.SetWindFarmCalcType(wProdFixed);
    EXPECT_DOUBLE_EQ(w.CalcValues(at13), 2000);
    EXPECT_DOUBLE_EQ(w.MaxPowerCurvekW(), 2000);

    // A curve without power scaled to a rated power gives 0, not a division by 0.
    w.SetWindFarmCalcType(wProdCalc);
    // Calculated production and rated scaling are both on again, otherwise the division by the
    // curve's maximum would never be reached.
    w.SetScaleType(scMW);
    SetWindCurve(w, {{3, 0}, {13, 0}});
    EXPECT_EQ(w.CalcValues(at13), 0);
}

TEST(WindFarmPart, DefaultsFlagsCopyAndStoredForm)
{
    TWindFarmData w;
    EXPECT_EQ(w.HubHeight(), 100);
    EXPECT_EQ(w.MeasureHeight(), 100);
    EXPECT_EQ(w.WindFarmCalcType(), wProdCalc);
    EXPECT_EQ(w.ScaleType(), scMW);
    EXPECT_EQ(w.ModificationFactor(), 0);
    EXPECT_EQ(w.Conversiontable().TableElements().Count(), 0);
    EXPECT_FALSE(w.Lchanged());
    w.SetHubHeight(100);
    EXPECT_FALSE(w.Lchanged());
    w.SetMeasureHeight(0);
    // The height correction divides the hub height by this value, so the setter raises 0 to 1.
    EXPECT_EQ(w.MeasureHeight(), 1);
    EXPECT_TRUE(w.Lchanged());

    TKVBaseData owner;
    TWindFarmData src(&owner);
    src.SetWindTSID(42);
    src.SetHellmannExp(0.14);
    src.SetAnnualProduction(1234.5);
    src.SetWindFarmCalcType(wProdFixed);
    src.SetScaleType(scPCT);
    src.SetEnergyType(dtElectricity);
    src.SetModificationFactor(1.2);
    // The flat end from 12 to 25 gives a third row, so the counts below also show that rows of
    // equal power are kept.
    SetWindCurve(src, {{4, 0}, {12, 3000}, {25, 3000}});
    TWindFarmData copy;
    copy.Assign(src);
    EXPECT_EQ(copy.DataOwner(), &owner);
    EXPECT_EQ(copy.WindTSID(), 42u);
    EXPECT_EQ(copy.Conversiontable().TableElements().Count(), 3);
    EXPECT_EQ(copy.ModificationFactor(), 0);  // set before each calculation, not copied

    TWindFarmData back;
    ReadStreamedInto(StreamedBytes(src), back);
    EXPECT_EQ(back.WindTSID(), 42u);
    EXPECT_EQ(back.HellmannExp(), 0.14);
    EXPECT_EQ(back.AnnualProduction(), 1234.5);
    EXPECT_EQ(back.WindFarmCalcType(), wProdFixed);
    EXPECT_EQ(back.ScaleType(), scPCT);
    EXPECT_EQ(back.EnergyType(), dtElectricity);
    EXPECT_EQ(back.HubHeight(), 100);
    // Stops the test if rows are missing, as the next line reads row 1, the one for the speed 12.
    ASSERT_EQ(back.Conversiontable().TableElements().Count(), 3);
    EXPECT_EQ(back.Conversiontable().TableElements()[1].ConvOutput(), 3000);
}

TEST_F(HeatStoreAndWindSeries, FreePascalReadsTheMarketAndTheUnitParts)
{
    TSitesAlt a = AddAlternative();
    // The cast is unchecked and relies on the class name passed to AddItemNode.
    auto& m = *static_cast<TPriorityPeriods*>(
        AddItemNode(a, ridPriorityPeriodsCalc, "TPriorityPeriods", QStringLiteral("Spot")).BaseData());
    m.SetMarketType(mtSpotMarketAuto);
    m.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Off")});
    TPrioType& p = m.Periods().Add();
    p.SetName(QStringLiteral("Peak"));
    p.SetTimeStart(EncodeTime(8, 0, 0, 0));
    const QString marketText = FreePascalText(StreamedBytes(m));
    // Without the Free Pascal compiler the unit parts below are skipped too.
    if (marketText.isEmpty()) GTEST_SKIP() << "fpc not installed";
    // Most of these values are never set here, GateClosure and muCO2Str for instance, so they show
    // that initial values reach the stream.
    for (const char* k : {"MarketType = mtSpotMarketAuto", "MainMarketType = mmtWholesale", "CO2ImportFactorEx = '0'#9'0'",
                          "GateClosure =  5.00000000000000000000E-0001", "MaxExportCapacityEX = '0'",
                          "muCO2Str = 'Grams'", "MElecPurchase.TDoubleMat", "OptiCapacityDir = etDirExport"})
        EXPECT_TRUE(marketText.contains(QLatin1String(k))) << k << "\n" << marketText.toStdString();
    for (const char* k : {"'Peak'", "'Off'", "Periods = <"})
        EXPECT_TRUE(marketText.contains(QLatin1String(k))) << k;
    EXPECT_FALSE(marketText.contains(QLatin1String("TimeIntervalOfMarket =")));

    TMarketPartsUnit u;
    // Only the formula is set, yet UseTempTopEx = True is expected below, because the setter turns
    // the switch on.
    u.HeatStorageData.SetTempTopEx(QStringLiteral("SUP(_)"));
    u.WindFarm.SetHubHeight(120);
    TConversionItem& row = u.WindFarm.Conversiontable().TableElements().Add();
    row.SetConvInput(13);
    row.SetConvOutput(2000);
    TConnectedMarket& c = u.ConnectedMarkets.Add();
    c.SetMarketType(mmtRegPowerUp);
    c.SetBiddingPriceAsFormula(QStringLiteral("40\t5"));
    const QString text = FreePascalText(StreamedBytes(u));
    // The long ThermalConductivity is the single-precision number nearest to 0.037, printed in
    // full, so the field must stay a float for this text to match.
    for (const char* k : {"HeatStorageData.TempTopEx = 'SUP(_)'", "HeatStorageData.UseTempTopEx = True",
                          "HeatStorageData.ThermalConductivity =  3.70000004768371582031E-0002",
                          "WindFarm.HubHeight = 120", "WindFarm.MeasureHeight = 100", "WindFarm.WindFarmCalcType = wProdCalc",
                          "ConvInput =  1.30000000000000000000E+0001", "ConnectedMarkets = <",
                          "MarketType = mmtRegPowerUp", "BiddingPriceAsFormula = '40'#9'5'"})
        EXPECT_TRUE(text.contains(QLatin1String(k))) << k << "\n" << text.toStdString();
}

}  // namespace
}  // namespace kx::test
