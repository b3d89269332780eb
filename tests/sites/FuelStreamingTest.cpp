// The fuel item and the unit parts in object streams: every key written is read back,
// the stored rules of the delivery keys, the keys never written, the legacy keys of
// older files, the copy of a fuel, and Free Pascal's reader printing the same values.
#include "sites/NonAvailableTimesData.h"
#include "sites/RejectionData.h"
#include "tests/sites/SitesFixture.h"
#include "tests/support/FreePascalText.h"

namespace kx::test {

// The keys an older version wrote for a fuel.
class TOldFuelKeys : public TPersistent {
    // Derives from TPersistent and not from TFuels, so an instance can be streamed with just the
    // three properties declared below.
    KX_STREAMED_CLASS(TOldFuelKeys)
public:
    QString DataName;
    double CO2Factor = 0;
    bool UseMeassureUnit = false;
};
KX_DEFINE_PERSISTENT_CLASS(TOldFuelKeys, TPersistent)
void TOldFuelKeys::DeclareProperties(TPropertyDecl<TOldFuelKeys>& p)
{
    // The quoted texts are what the stream carries and what the reader matches, so they keep the
    // old spelling, the doubled s of UseMeassureUnit included.
    p.Prop("DataName", &TOldFuelKeys::DataName);
    p.Prop("CO2Factor", &TOldFuelKeys::CO2Factor);
    p.Prop("UseMeassureUnit", &TOldFuelKeys::UseMeassureUnit);
}

// A unit's parts as nested objects.
class TUnitPartsHolder : public TKVBaseData {
    KX_STREAMED_CLASS(TUnitPartsHolder)
public:
    // Both parts receive the holder's address. The TKVBaseData base is complete by then, since
    // members are initialised after the base class.
    TNonAvailableTimesData NonAvailableTimes{this};
    TRejectionData RejectionData{this};
};
KX_DEFINE_PERSISTENT_CLASS(TUnitPartsHolder, TKVBaseData)
void TUnitPartsHolder::DeclareProperties(TPropertyDecl<TUnitPartsHolder>& p)
{
    // A part's keys appear under this name and a dot, as in NonAvailableTimes.StartEndTimes, which
    // the Free Pascal test looks up.
    p.Prop("NonAvailableTimes", &TUnitPartsHolder::NonAvailableTimes);
    p.Prop("RejectionData", &TUnitPartsHolder::RejectionData);
}

namespace {

// Three tests compare against the literals set in FullFuel, so a value changed here has to be
// changed in their expectations too.
class FuelStreaming : public SitesProject {
protected:
    // A user-unit carrier with restricted monthly deliveries and a further unit.
    TFuels& FullFuel(TSitesAlt& A)
    {
        TFuels& f = AddFuel(A, "Wood chips");
        // With a built-in unit the getters answer "MWh" and a thermal value of 1, and those
        // computed reads are what is streamed. The unit "t" and the 3.5 reach the stream only with
        // the user unit on.
        f.SetUseUserUnit(true);
        f.SetUnitName("t");
        f.SetHeatValueChecked(true);
        f.SetThermalValue(3.5f);
        f.SeteuHeatUnitStr("MWh");
        f.SetGraphUnitStr("GJ");
        f.SeteuReportUnitStr("kWh");
        auto more = std::make_unique<TFuelUnitCollection>();
        TFuelUnitItem& kg = more->Add();
        kg.NameStr = "kg";
        kg.Value = 1000;
        // std::move gives the collection away, so its item is filled before this call.
        f.SetMoreUnits(std::move(more));
        // Without the switches the delivery keys are left out of the stream, as
        // DeliveryKeysFollowTheirSwitches shows.
        f.SetAdvanced(true);
        f.SetFuelInputType(fitMonthly);
        f.SetMonthlyFuelAmount(2, 120.5);
        f.SetFuncFormular("2\t5*3");
        // This text and the energy unit below differ from what a fresh fuel reports ("0.0000" and
        // euDeprecated), so the read-back can tell that neither was stored.
        f.SetThermalValueEx("3\t5");
        f.SetEnergyUnit(euGJ);
        f.SetVisibleStorageInProductionGraphic(true);
        f.SetUseWeekConservation(true);
        f.SetRestrictedTransmission(true);
        f.SetOptiUsed(true);
        f.SetOptiLifeTime(20);
        f.SetOptiUpperValue(500);
        f.SetOptiSpecInvestmentPerUnit(12.25);
        f.SetOptiResultSize(77);
        // Gives the consumption array 24 entries, which puts index 13 of the next line in range.
        f.InitializeResultArray(24);
        f.MFuelConsumption().SetItem(13, 9.75);
        f.SetFullPeriodCalculated(true);
        return f;
    }
};

TEST_F(FuelStreaming, EveryKeyIsReadBack)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = FullFuel(a);
    const QByteArray bytes = StreamedBytes(f);
    // The search covers the raw bytes, so a longer key that contains one of these texts would fail
    // it as well.
    for (const char* never : {"ThermalValueEx", "EnergyUnit", "_Deliveries"})
        EXPECT_FALSE(bytes.contains(never)) << never;
    TFuels back;
    ReadStreamedInto(bytes, back);
    EXPECT_EQ(back.GetDataName(), "Wood chips");
    EXPECT_TRUE(back.UseUserUnit());
    EXPECT_EQ(back.GetUnitName(), "t");
    EXPECT_EQ(back.GetThermalValue(), 3.5f);
    EXPECT_TRUE(back.GetHeatValueChecked());
    EXPECT_EQ(back.GetGraphUnitStr(), "GJ");
    EXPECT_EQ(back.GeteuReportUnitStr(), "kWh");
    // Stops the test here if the collection came back empty, because the next two lines read item
    // 0.
    ASSERT_EQ(back.MoreUnits().Count(), 1);
    EXPECT_EQ(back.MoreUnits().GetItems(0).NameStr, "kg");
    EXPECT_EQ(back.MoreUnits().GetItems(0).Value, 1000);
    EXPECT_EQ(back.FuelInputType(), fitMonthly);
    EXPECT_EQ(back.GetMonthlyFuelAmount(2), 120.5);
    EXPECT_EQ(back.FuncFormular(), "2\t5*3");
    EXPECT_EQ(back.ThermalValueEx(), "0.0000");
    EXPECT_EQ(back.EnergyUnit(), euDeprecated);
    EXPECT_TRUE(back.VisibleStorageInProductionGraphic());
    EXPECT_TRUE(back.UseWeekConservation());
    EXPECT_TRUE(back.RestrictedTransmission());
    EXPECT_TRUE(back.OptiUsed());
    EXPECT_EQ(back.OptiLifeTime(), 20);
    EXPECT_EQ(back.OptiUpperValue(), 500);
    EXPECT_EQ(back.OptiSpecInvestmentPerUnit(), 12.25);
    EXPECT_EQ(back.OptiResultSize(), 77);
    EXPECT_EQ(back.MFuelConsumption().Count(), 24);
    EXPECT_EQ(back.MFuelConsumption()[13], 9.75);
    EXPECT_TRUE(back.FullPeriodCalculated());
    // The modification time is taken over first so that it cannot decide the byte comparison. The
    // comparison then catches a stored key that was lost on reading but has no check of its own
    // above.
    back.SetModifiedTime(f.ModifiedTime());
    EXPECT_EQ(StreamedBytes(back), bytes);
}

TEST_F(FuelStreaming, DeliveryKeysFollowTheirSwitches)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Gas");
    TTimeValue s;
    s.InsertTimeValue(EncodeDate(2024, 1, 1), 5);
    f.Set_Deliveries(s);
    // Set while the switches are still off: the formula is held by the fuel but must not show up
    // in the stream.
    f.SetFuncFormular("7");
    const QByteArray plain = StreamedBytes(f);
    EXPECT_FALSE(plain.contains("FuelAmount"));
    EXPECT_FALSE(plain.contains("FuncFormular"));
    EXPECT_FALSE(plain.contains("_Deliveries"));
    f.SetAdvanced(true);
    f.SetShowAsTimeSeries(true);
    TFuels back;
    // The same fuel is streamed again with both switches on. Nothing but the switches has changed,
    // so the formula "7" and the single delivery entry were kept all along.
    ReadStreamedInto(StreamedBytes(f), back);
    EXPECT_EQ(back.FuncFormular(), "7");
    EXPECT_EQ(back.Deliveries().Count(), 1);
    EXPECT_EQ(back.FuelAmount().Count(), 12);

    // Keys of older versions are taken silently and kept for the conversion steps.
    TOldFuelKeys old;
    old.DataName = "Old coal";
    old.CO2Factor = 0.34;
    old.UseMeassureUnit = true;
    TFuels oldBack;
    // The stream comes from another class than the object it is read into, so the key names alone
    // tie the two together.
    ReadStreamedInto(StreamedBytes(old), oldBack);
    EXPECT_EQ(oldBack.GetDataName(), "Old coal");
    EXPECT_EQ(oldBack.GetDeprecatedPropertyValue("CO2Factor").toDouble(), 0.34);
}

TEST_F(FuelStreaming, CopyTakesTheStoredUnitSettings)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = FullFuel(a);
    f.SetUseUserUnit(false);  // the user unit stays stored behind the built-in unit
    TFuels copy;
    bool restricted = false;
    // The lambda refers to copy and restricted, so it may be called only while these locals exist.
    SitesServices().MoveTransmissionsWithEnergyType = [&](uint32_t Id, bool Value) {
        // Compared at the moment of the call, so it holds whether or not Assign has already taken
        // over the id of f.
        EXPECT_EQ(Id, copy.UniqueID());
        restricted = Value;
    };
    copy.Assign(f);
    EXPECT_TRUE(restricted);  // through the setter
    // These checks use the stored reads, because with the built-in unit in force GetUnitName and
    // GetThermalValue would hide "t" and 3.5.
    EXPECT_EQ(copy.GetUserUnitString(), "t");
    EXPECT_EQ(copy.StoredThermalValue(), 3.5f);
    EXPECT_EQ(copy.ThermalValueEx(), "3\t5");
    EXPECT_EQ(copy.MoreUnits().Count(), 1);
    EXPECT_EQ(copy.MFuelConsumption()[13], 9.75);
    EXPECT_EQ(copy.GetDataName(), "Wood chips");
    EXPECT_EQ(copy.UniqueID(), f.UniqueID());
    EXPECT_EQ(copy.OptiResultSize(), 0);  // not among the copied values
}

TEST_F(FuelStreaming, FreePascalReadsTheFuelAndTheUnitParts)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = FullFuel(a);
    const QString fuelText = FreePascalText(StreamedBytes(f));
    // An empty text means the Free Pascal compiler is missing. The skip ends the whole test,
    // including the unit parts further down.
    if (fuelText.isEmpty()) GTEST_SKIP() << "fpc not installed";
    // The texts follow Free Pascal's notation: a positive real has a blank in the sign position,
    // hence two blanks after the equals sign, and a tab inside a string is printed as #9.
    for (const char* s : {"Obj.UnitName = 't'", "ThermalValue =  3.50000000000000000000E+0000", "UseUserUnit = True",
                          "HeatValueChecked = True", "NameStr = 'kg'", "Value =  1.00000000000000000000E+0003",
                          "euReportUnitStr = 'kWh'", "FuelAmount.TDoubleAr", "FuelInputType = fitMonthly",
                          "FuncFormular = '2'#9'5*3'", "RestrictedTransmission = True", "OptiLifeTime = 20"})
        EXPECT_TRUE(fuelText.contains(QLatin1String(s))) << s << "\n" << fuelText.toStdString();

    TUnitPartsHolder parts;
    parts.SetDataName("Boiler");
    parts.NonAvailableTimes.SetPeriod(0, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 8), rpWeekly);
    parts.NonAvailableTimes.SetNonAvailPeriodsUsed(true);
    parts.RejectionData.SetElecStateType(estFixed);
    parts.RejectionData.SetBlowOffCapacity(2.5f);
    parts.RejectionData.SetRejectionPowerUnitStr("kW");
    const QByteArray bytes = StreamedBytes(parts);
    TUnitPartsHolder back;
    ReadStreamedInto(bytes, back);
    EXPECT_EQ(back.NonAvailableTimes.GetRepeatFrequency(0), rpWeekly);
    EXPECT_EQ(back.NonAvailableTimes.PeriodEnd(0), EncodeDate(2024, 5, 8));
    EXPECT_EQ(back.RejectionData.BlowOffCapacity(), 2.5f);
    const QString text = FreePascalText(bytes);
    // FuelID, ElecInputID and DemandType are not set above, so their lines show that initial
    // values are written too.
    for (const char* s :
         {"NonAvailableTimes.NonAvailPeriodsUsed = True", "NonAvailableTimes.StartEndTimes.TDoubleMat",
          "NonAvailableTimes.RepeatPattern.TLongintAr", "RejectionData.ElecStateType = estFixed",
          "RejectionData.BlowOffCapacity =  2.50000000000000000000E+0000", "RejectionData.RejectionPowerUnitStr = 'kW'",
          "RejectionData.FuelID = 100", "RejectionData.ElecInputID = 103", "RejectionData.DemandType = dtHeat"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

}  // namespace
}  // namespace kx::test
