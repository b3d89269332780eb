// The result layer of the storages: year slots and annual sums, recording values, the
// content series shared with the base, the inlet/outlet names, the market lookup, and
// the "ResultValues" key read back by Free Pascal's object reader and by ours.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <cmath>
#include <cstring>

#include "document/ObjectStreaming.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"
#include "tests/support/TestSupport.h"
#include "tests/units/StoragesFixture.h"

namespace kx::test {
namespace {

using StorageResults = StoragesProject;

TEST_F(StorageResults, AnnualSumsRecordingAndSharedContentSeries)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    // 18 months need two year slots: slot 0 covers months 0 to 11 and slot 1 the remaining six,
    // hence the 2 series slots per value kind.
    s.InitializeResultArray(18);
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) {
        EXPECT_EQ(s.ResultValues().GetMonthly(TInletOutletValue(k)).Count(), 18);
        EXPECT_EQ(s.ResultValues().GetAsTS(TInletOutletValue(k)).size(), 2u);
    }
    // Month m holds m + 1, so slot 0 sums 1 to 12 = 78 and slot 1 sums 13 to 18 = 93. A sum that
    // took one month too many or too few would show.
    for (int32_t m = 0; m < 18; ++m) s.GetMInput().SetItem(m, m + 1);
    EXPECT_EQ(s.GetAInput(0), 78);            // months 0..11
    EXPECT_EQ(s.GetAInput(1), 13 + 14 + 15 + 16 + 17 + 18);  // months 12..17 only
    // Reading a year past the last slot gives 0, while recording into it throws, as the
    // ERangeError check below shows.
    EXPECT_EQ(s.GetAInput(2), 0);

    s.SetAInput(0, EncodeDate(2024, 1, 1), 1);
    // The pointer is kept to show that a second value of the same year goes into the existing
    // series instead of a new one.
    TTimeValue* first = s.GetAInputTimeSeries(0);
    s.SetAInput(0, EncodeDate(2024, 1, 2), 2);
    EXPECT_EQ(s.GetAInputTimeSeries(0), first);
    EXPECT_EQ(first->Count(), 2);
    // A year's series is made by its first recorded value, so slot 1 is still null here.
    EXPECT_EQ(s.GetAInputTimeSeries(1), nullptr);
    EXPECT_THROW(s.SetAInput(2, EncodeDate(2024, 1, 1), 1), ERangeError);

    s.SetAStorageContent(1, EncodeDate(2025, 1, 5), 7);
    EXPECT_EQ(s.GetAStorageContentTimeSeries(1), s.ResultValues().GetAnnualAsTS(1, iovStorageContent));
    // The value recorded on 5 January is still read on the 6th: a series holds its value after the
    // recorded time.
    EXPECT_EQ(s.GetAStorageContentTimeSeries(1)->Value(EncodeDate(2025, 1, 6)), 7);
    // A new set-up frees every series once (the content series belongs to the base).
    s.InitializeResultArray(12);
    // Pointers taken before the new set-up, such as first, are dangling from here on and must not
    // be read.
    EXPECT_EQ(s.GetAStorageContentTimeSeries(0), nullptr);
    EXPECT_EQ(s.GetAInput(1), 0);
}

TEST_F(StorageResults, InsideSeriesReadTheOutsideOnesUntilTheNextSetUp)
{
    // A store on the node: its inside series are its outside ones, kept once. A value
    // recorded inside makes the year's own series; a new set-up ends the sharing.
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.InitializeResultArray(24);
    s.ResultValues().ReadInsideAsOutside();
    s.SetAInput(0, EncodeDate(2024, 1, 1), 3);
    s.SetAOutput(0, EncodeDate(2024, 1, 1), 4);
    // The comparison is of pointers: the inside getter hands out the very series of the outside,
    // not a copy with equal values.
    EXPECT_EQ(s.GetAInternalInputTimeSeries(0), s.GetAInputTimeSeries(0));
    EXPECT_EQ(s.GetAInternalOutputTimeSeries(0), s.GetAOutputTimeSeries(0));
    EXPECT_EQ(s.GetAInternalInputTimeSeries(1), nullptr);
    // The inside value is recorded before the outside one on purpose. Year 1 then has an inside
    // series of its own, and the later outside value must not end up in it.
    s.SetAInternalInput(1, EncodeDate(2025, 1, 1), 5);
    s.SetAInput(1, EncodeDate(2025, 1, 1), 6);
    ASSERT_NE(s.GetAInternalInputTimeSeries(1), s.GetAInputTimeSeries(1));
    EXPECT_EQ(s.GetAInternalInputTimeSeries(1)->Value(EncodeDate(2025, 1, 1)), 5);
    // A count of 1 shows that the inside value 5 did not also land in the outside series.
    EXPECT_EQ(s.GetAInputTimeSeries(1)->Count(), 1);
    s.InitializeResultArray(24);
    // An outside value is needed here. Without it both getters could be null, and the check would
    // not tell an ended sharing from an empty slot.
    s.SetAInput(0, EncodeDate(2024, 1, 1), 3);
    EXPECT_EQ(s.GetAInternalInputTimeSeries(0), nullptr);
}

TEST_F(StorageResults, CyclesAccumulateOverYearsAndNamesFollowCharging)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("B"), 5);
    s.InitializeResultArray(12);
    // Twelve months of 0.5 cycles give 6 for the year. With a single year the accumulated figure
    // is the same 6.
    for (int32_t m = 0; m < 12; ++m) s.GetMCycles().SetItem(m, 0.5);
    EXPECT_EQ(s.GetACycles(0), 6);
    EXPECT_EQ(s.GetACyclesAccumulated(0), 6);
    EXPECT_EQ(s.GetEnergyTypeStr(), QStringLiteral("Electricity_B_FuelStore"));
    EXPECT_EQ(s.GetInletName(), QStringLiteral("B Electricity_B_FuelStore_Inlet"));
    // Without charging, the name is built from the carrier alone, so the "B_FuelStore" part drops
    // out of it.
    s.SetUseCharging(false);
    EXPECT_EQ(s.GetOutletName(), QStringLiteral("B Electricity_Outlet"));
}

TEST_F(StorageResults, SettersMarkOnlyDifferingValues)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.SetCalcChanged(false);
    // Initialize(5) has already set 95, so this call changes nothing and must leave the flag down.
    s.SetInletEfficiency(95);
    EXPECT_FALSE(s.GetCalcChanged());
    s.SetInletEfficiency(std::nan(""));
    EXPECT_TRUE(s.GetCalcChanged());
    s.SetCalcChanged(false);
    // NaN compares unequal even to itself, so setting it over a NaN still counts as a difference
    // and raises the flag again.
    s.SetInletEfficiency(std::nan(""));
    EXPECT_TRUE(s.GetCalcChanged());
}

TEST_F(StorageResults, FirstWholesaleMarketIsTakenAndKept)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& before = AddStorage(a, QStringLiteral("Before"), 5);
    // The alternative has no markets folder yet, so the lookup finds nothing and the ID stays 0.
    EXPECT_EQ(before.GetElectricityMarketID(), 0u);
    auto& markets = static_cast<TKVSubData&>(a.Main->Root().AddItem());
    markets.SetDataClassName(QStringLiteral("TKVBaseData"));
    markets.SetBaseID(ridPriorityPeriodsCalc);
    uint32_t ids[2] = {0, 0};
    for (uint32_t& id : ids) {
        auto& n = static_cast<TKVSubData&>(markets.SubData().AddItem());
        n.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto* market = dynamic_cast<TPriorityPeriods*>(n.BaseData());
        ASSERT_NE(market, nullptr);
        // Both markets carry electricity, so what tells them apart is the hook's answer below.
        market->SetFuelId(kElectricityFuelID);
        id = market->UniqueID();
    }
    // The hook accepts the second market alone, so taking simply the first one listed would fail.
    // It refers to the local ids and must not outlive this test.
    SitesServices().IsWholesaleMarket = [&](const TKVBaseData* m) { return m->UniqueID() == ids[1]; };
    EXPECT_EQ(AddStorage(a, QStringLiteral("New"), 5).GetElectricityMarketID(), ids[1]);
    // The older store had 0 until now; it looks the market up when it is asked, not just when it
    // is created.
    EXPECT_EQ(before.GetElectricityMarketID(), ids[1]);
    SitesServices().IsWholesaleMarket = {};
    EXPECT_EQ(before.GetElectricityMarketID(), ids[1]);  // kept
}

TEST_F(StorageResults, NumericInletIsTakenAsItIsAndAFormulaAtItsMaximum)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.SetInletCapacityEx(QStringLiteral("12.5"));
    // RAMP gives 3 before 1 April 2024 and 5 from then on, so its maximum over the calculation
    // period is 5.
    s.SetOutletCapacityEx(QStringLiteral("RAMP(_)"));
    // The maxima are worked out here, from the texts set just above; the getters below are read
    // after it.
    s.CalcMaxInletAndOutLet();
    EXPECT_EQ(s.GetMaxInletCalculated(), 12.5);
    EXPECT_EQ(s.GetOutletCapacityInProjectUnits(), 5);
    EXPECT_EQ(s.GetInletCapacityInProjectUnits(), 12.5);
}

// The monthly results as the ten vectors' class name, count and elements' bits.
QString StorageExpectedVectors(TStStorageFuelData& S)
{
    QString text;
    for (int32_t k = 0; k < kInletOutletValueCount; ++k) {
        const TDoubleAr& a = S.ResultValues().GetMonthly(TInletOutletValue(k));
        text += QStringLiteral("TDoubleAr %1").arg(a.Count());
        for (int32_t i = 0; i < a.Count(); ++i) {
            const double v = a.GetItem(i);
            uint64_t bits = 0;
            // The bits are compared instead of decimal texts, so no rounding can hide a
            // difference. A value of 1.0 reads 3FF0000000000000.
            std::memcpy(&bits, &v, 8);
            text += QStringLiteral(" %1").arg(bits, 16, 16, QLatin1Char('0')).toUpper();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// Compiles the Pascal reader in a fresh temporary folder, runs it on the bytes and returns what it
// prints. An empty text means that no fpc was found, which the caller turns into a skipped test.
QString StorageFreePascalVectors(const QByteArray& Bytes)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty()) return QString();
    const QString dir = NewTempFolder(QStringLiteral("fpc"));
    QFile::copy(kx::test::DataFile(QStringLiteral("storages/ResultValuesReader.pas")), dir + "/ResultValuesReader.pas");
    QFile f(dir + "/item.bin");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    // The file must be closed before the other process opens it, or buffered bytes could be
    // missing.
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(fpc, {"-Mobjfpc", "-v0", "ResultValuesReader.pas"});
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    p.start(dir + "/ResultValuesReader", {dir + "/item.bin"});
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(StorageResults, ResultValuesRoundTripThroughFreePascalAndBack)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.InitializeResultArray(14);
    // Each vector and month gets its own value, such as 200.333... for k = 2 and m = 1. Most
    // thirds have no exact binary form, so a loss of precision would change the bits.
    for (int32_t k = 0; k < kInletOutletValueCount; ++k)
        for (int32_t m = 0; m < 14; ++m) s.ResultValues().GetMonthly(TInletOutletValue(k)).SetItem(m, k * 100 + m / 3.0);
    s.ResultValues().GetMonthly(iovCycles).SetCount(3);  // arrays of their own lengths
    // A year series is recorded so that its absence after reading back shows that it was left out
    // of the stream.
    s.SetAInput(0, EncodeDate(2024, 1, 1), 9);
    const QByteArray bytes = StorageStreamBytes(s);

    const QString expected = StorageExpectedVectors(s);
    const QString fpc = StorageFreePascalVectors(bytes);
    if (fpc.isEmpty()) GTEST_SKIP() << "fpc is not installed";
    EXPECT_EQ(fpc, expected);

    // This store gets no InitializeResultArray call, so its vector lengths, 14 and 3, can come
    // from the stream alone.
    TStStorageFuelData& back = AddStorage(a, QStringLiteral("Back"));
    StorageReadBytes(bytes, back);
    EXPECT_EQ(StorageExpectedVectors(back), expected);
    // The year series are not stored.
    EXPECT_EQ(back.ResultValues().GetAnnualAsTS(0, iovInput), nullptr);
}

TEST_F(StorageResults, DamagedResultValuesAreReportedAndLoseNothing)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.InitializeResultArray(2);
    s.GetMInput().SetItem(1, 4);
    QByteArray bytes = StorageStreamBytes(s);
    // The first vector's class name inside the block becomes unknown.
    const qsizetype at = bytes.indexOf("TDoubleAr", bytes.indexOf("ResultValues"));
    ASSERT_GT(at, 0);
    // One byte is replaced by another, so the length of the name and the position of all that
    // follows stay as they were.
    bytes[at] = 'X';
    TStStorageFuelData& back = AddStorage(a, QStringLiteral("Back"));
    back.InitializeResultArray(2);
    // The stream holds 0 for month 0, since the source set month 1 alone. A 7 left here after the
    // read therefore means that the old vector was not replaced.
    back.GetMInput().SetItem(0, 7);
    TMemoryStream in(bytes);
    UnknownDataFields().clear();
    bool refused = false;
    // Either outcome is accepted, an exception or an entry in the list of unknown fields; a silent
    // read is not.
    try {
        ReadObjectFromStream(in, back, true);
    } catch (const Exception&) {
        refused = true;
    }
    EXPECT_TRUE(refused || !UnknownDataFields().isEmpty());
    EXPECT_EQ(back.GetMInput().GetItem(0), 7);
}

}  // namespace
}  // namespace kx::test
