// The stored form of the energy conversion unit: every stored key written and read
// back, checked against Free Pascal's reading and writing of object streams; the
// stored-rules by kind; the legacy keys of older files.
#include "platform/stream/ObjectText.h"
#include "platform/stream/Streams.h"
#include "tests/support/FreePascalText.h"
#include "tests/units/EnergyPlantFixture.h"

namespace kx::test {
namespace {

// Fixture for the tests of the stored form. FullUnit supplies one richly filled unit, which is
// written to bytes, read into a second unit and written again. Equal bytes then stand for equal
// content, also for keys that are not checked one by one.
class EnergyPlantStreaming : public UnitProject {
protected:
    // A production unit with a value other than the default in every stored key.
    TEnergyPlant& FullUnit()
    {
        // The levy keys set further down are stored only when the project prioritises electricity
        // demand, so this must be on before the unit is written.
        Pid->SetAllowPrioritizingOfElecDemand(true);
        TEnergyPlant& u = AddUnit("CHP 1");
        u.SetAutoPrioType(aptLow);
        u.SetEnergyPlantName("Engine hall");
        u.SetStorageType(stHydro);
        TOperState& st = *u.State0();
        // This type decides which equipment part is stored. With it the heat pump part is written,
        // and the solar, wind and electrolyser parts must be missing from the text.
        st.SetProductionUnitType(puElHeatPump);
        st.SetSingleEnergyOutputType("Heat");
        st.SetEnableFormulars(true);
        st.OperOnlyNoProdIDs().SetItem(0, 7);
        st.OperOnlyProdIDs().SetItem(1, 8);
        st.PrioritiesNew().SetItem(2, 4.5);
        st.SetPriorityFunc("1\t5");
        st.MaxAllowedPrioNew().SetItem(0, 9.25);
        st.SetMaxAllowedFunc("3");
        // The flags are stored as one number; these two together appear as 24 in the text form.
        st.SetControlFlags(kCtrlPartialLoad | kCtrlChronoProd);
        st.PPDepControlFlags().SetItem(0, 3);
        st.SetAllowedStorage(100, true);
        st.SetAllowedTransmit(103, true);
        st.FuelInputIDs().SetItem(0, 103);
        st.FuelOutputIDs().SetItem(0, 100);
        st.SetPrioritizeEmptyStorage(false);
        st.SetLoadChangeRestriction(pTimestep);
        st.SetLoadChangeRestrictionChecked(true);
        st.SetLoadChgMaxRampUp("2");
        st.SetLoadChgMaxRampDown("3");
        st.SetLoadChgEnergyType("Gas_FuelCons");
        TPowerCurve& pc = st.PowerCurve().Items(0);
        // The numbers in this unit, such as 4.5, 2.5 and 1.25, have an exact binary form, so they
        // can be compared for equality after passing through fields of different precision.
        pc.SetColumnValue(pvHeatProd, 4.5f);
        pc.SetColumnEx(pvElCon, "Temp(_)*2");
        pc.SetUseFunction(pvElCon, true);
        pc.SetColumnUnit(pvCoolProd, "kW");
        pc.SetMinState(true);
        pc.SetLoadChgMaxUp("1");
        // The third value is the input and the fourth the output. The input number is also stored
        // as an expression, which is why the text holds Input.ValueEx = '2.5' although no input
        // expression is set here.
        TenergyType& e = AddEntry(pc, "Electricity", 2.5, 0);
        e.Output().SetUseEX(true);
        e.Output().SetValueEx("Temp(_)");
        e.Input().SetColWidth(40);
        e.Input().SetpcIndex(3);
        e.MProd().SetItem(1, 6);
        // A second point makes the stored list longer than the one that a new unit starts with, so
        // reading must add an item.
        AddEntry(st.PowerCurve().Add(), "Heat", 0, 8);
        // The members are reached by the names under which they are stored. Writing to index 1 of
        // rows and columns, and to index 2 in the arrays below, makes the reader restore the
        // dimensions as well as the values.
        for (const char* k : {"MFuelConsumption2", "MFuelProduction2", "MElecProduction", "MOperTime",
                              "MFuelProdCap2", "MElecConsumptionPeakP", "MCoolingBlowOffElecCons"})
            u.MMatrix(k)->SetItem(1, 1, 2.5);
        for (const char* k : {"MHeatProduction", "MCO2Prod", "MStops", "MStorageInput", "MElecConsumptionCap",
                              "MEEGNetUmlage", "MImport", "MEEGFullLoadHoursWithSpotPriceRestriction"})
            u.MArray(k)->SetItem(2, 1.25);
        u.SetFullPeriodCalculated(true);
        u.SetStartUpPeriod(30);
        u.SetShutDownPeriod(15);
        u.SetSiteID(77);
        u.SetMinimumOperatingTime(2.5f);
        u.SetMinimumNonOperatingTime(3);
        u.SetLoadChangeFrequency(4);
        // The id is larger than a signed 32-bit number can hold. It appears in the text as
        // 3000000000 - 4294967296 = -1294967296 and must come back as 3000000000.
        u.SetElectricityMarketID(3000000000u);
        u.HeatPump().SetCOP(3.5);
        u.HeatPump().SetHeatedToExprStr("70");
        TConnectedMarket& cm = u.ConnectedMarkets().GetItems(0);
        cm.SetMarketType(mmtRegPowerUp);
        cm.SetMarketID(12);
        cm.SetBiddingPriceAsFormula("Temp(_)");
        u.SetOperationInFixedPeriods(true);
        u.SetMustRunUnit(true);
        u.SetMustRunUnitTSUID(55);
        u.TSHistMapList() << "Heat=12";
        u.SetTradePriceIndep(true);
        u.SetTradeMaxEffectCalc(false);
        u.SetTradeDayAheadParticipate(false);
        u.SetEEGMarketID(66);
        u.SetEEGUmlage(eegumNet);
        u.SetEEGUmlagePriority(2);
        u.SetUseInBoilerSubstitutionKaloriMarkt(true);
        u.SetHeatBlowOffStrategy(bosAll);
        u.SetProcHeatBlowOffStrategy(bosOnlyNegative);
        u.SetCoolingBlowOffStrategy(bosAll);
        u.NonAvailableTimes().SetPeriod(0, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 3), rpNone);
        u.SetOptiUsed(true);
        u.SetOptiEnergyType("Heat");
        u.SetOptiLifeTime(20);
        u.SetOptiUpperValue(12.5);
        u.SetOptiSpecInvestmentPerUnit(1000);
        u.SetOptiResultDelta(0.5);
        // Two records are made first and the second is then changed, so a reader that mixed up the
        // records or lost a field would return a different plan.
        u.ClearTradeAr(2, EncodeDate(2024, 1, 1), 4, true);
        u.TradeAr()[1].SpotWon = swPartialWonLower;
        u.TradeAr()[1].PlannedElecProdPrioReduction = -3;
        u.SetRestrictionEnabled(true);
        u.SetOperationalFrom(EncodeDate(2024, 2, 1));
        return u;
    }
};

TEST_F(EnergyPlantStreaming, EveryStoredKeyReadsBackAndFreePascalReadsAndWritesTheSameStream)
{
    TEnergyPlant& u = FullUnit();
    const QByteArray bytes = UnitStreamBytes(u);
    // The reading unit is not initialised, so its state, both power curve points and the connected
    // market can only come from the stream.
    TEnergyPlant back;
    ReadUnitStream(bytes, back);
    EXPECT_EQ(back.EnergyPlantName(), "Engine hall");
    EXPECT_EQ(back.AutoPrioType(), aptLow);
    // The counts are asserted before the items are used, since the checks below index into both
    // lists.
    ASSERT_EQ(back.OperState().Count(), 1);
    ASSERT_EQ(back.State0()->PowerCurve().Count(), 2);
    EXPECT_EQ(back.State0()->PowerCurve().Items(0).energyTypes().Items(0).Output().GetValueEx(), "Temp(_)");
    EXPECT_EQ(back.State0()->OperOnlyProdIDs()[1], 8);
    EXPECT_EQ(back.ElectricityMarketID(), 3000000000u);
    EXPECT_EQ(back.TradeAr(), u.TradeAr());
    EXPECT_EQ(back.ConnectedMarkets().GetItems(0).MarketType(), mmtRegPowerUp);
    EXPECT_EQ(back.HeatPump().COP(), 3.5);
    EXPECT_EQ(back.MMatrix("MOperTime")->GetItem(1, 1), 2.5);
    EXPECT_EQ(back.MArray("MEEGNetUmlage")->GetItem(2), 1.25);
    EXPECT_EQ(back.GetOperationalFrom(), EncodeDate(2024, 2, 1));
    // Whatever the reader took, the writer gives back the same bytes.
    back.SetModifiedTime(u.ModifiedTime());
    EXPECT_EQ(UnitStreamBytes(back), bytes);

    const QString text = FreePascalText(bytes);
    // An empty text means that the Free Pascal compiler is not there. The test is then reported as
    // skipped, but the round trip through our own reader and writer has already been checked
    // above.
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    // Our own text form of the stream (the engineering window's file view) is the platform's.
    {
        TMemoryStream in(bytes);
        EXPECT_EQ(ObjectResourceToText(in), text);
    }
    // The fragments also fix the way values are spelled. A fraction is printed with all its digits
    // and an exponent, a whole number in such a field stays plain, as in MinimumNonOperatingTime =
    // 3, and the tab in the priority function becomes #9 between two quoted pieces.
    for (const char* s :
         {"AutoPrioType = aptLow", "EnergyPlantName = 'Engine hall'", "EnergyPlantType = eptProdUnit",
          "StorageType = stHydro", "ProductionUnitType = puElHeatPump", "PriorityFunc = '1'#9'5'",
          "ControlFlags = 24", "AllowedToStoreFuelIDs.TLongWordAr", "LoadChangeRestriction = pTimestep",
          "LoadChgEnergyType = 'Gas_FuelCons'", "HeatProd =  4.50000000000000000000E+0000", "UseElConEx = True",
          "ElConEx = 'Temp(_)*2'", "puCoolProdAsStr = 'kW'", "MinState = True", "eName = 'Electricity'",
          "eType = 'Fuel'", "Input.ColWidth = 40", "Input.pcIndex = 3", "Output.UseEX = True",
          "Output.ValueEx = 'Temp(_)'", "Input.ValueEx = '2.5'", "MProd.TDoubleAr", "MFuelConsumption2.TDoubleMat",
          "MEEGNetUmlage.TDoubleAr", "FullPeriodCalculated = True", "StartUpPeriod = 30", "ShutDownPeriod = 15",
          "SiteID = 77", "MinimumOperatingTime =  2.50000000000000000000E+0000", "MinimumNonOperatingTime = 3",
          "LoadChangeFrequency = 4", "ElectricityMarketID = -1294967296", "HeatPump.COP", "ConnectedMarkets = <",
          "MarketType = mmtRegPowerUp", "OperationInFixedPeriods = True", "MustRunUnit = True",
          "MustRunUnitTSUID = 55", "TSHistMapList.Strings = (", "'Heat=12'", "TradePriceIndep = True",
          "TradeMaxEffectCalc = False", "TradeDayAheadParticipate = False", "EEGMarketID = 66",
          "EEGUmlage = eegumNet", "EEGUmlagePriority = 2", "UseInBoilerSubstitutionKaloriMarkt = True",
          "HeatBlowOffStrategy = bosAll", "ProcHeatBlowOffStrategy = bosOnlyNegative",
          "NonAvailableTimes.StartEndTimes.TDoubleMat", "OptiUsed = True", "OptiEnergyType = 'Heat'",
          "OptiLifeTime = 20", "OptiUpperValue =  1.25000000000000000000E+0001", "OptiResultDelta",
          "TradeAr = {", "RestrictionEnabled = True"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    // Keys read from older files only, and parts of other kinds, are not written.
    for (const char* s : {"StorageVolume", "TempDiff", "HeatStorageData", "MFuelConsumption.", "TaxFormula",
                          "PowerUnit", "WindFarm", "SolarUnit", "HydroStore", "RejectionData", "Electrolyzer",
                          "PrimoStorage", "NonOperTimes", "PCTableCollumnWidth", "MElecSale", "MarketProdMonthly",
                          "OperOnlyProdID =", "PowerCurveType", "ElConUnit", "isInput", "TSHistElProd"})
        EXPECT_FALSE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();

    // Free Pascal's own writing of that text reads back into the same unit.
    if (qEnvironmentVariableIsSet("KX_DUMP_UNIT_TEXT")) std::fprintf(stderr, "%s", text.toUtf8().constData());
    // The circle is closed the other way round: the text is turned into binary by Free Pascal,
    // read by our reader and written by our writer, and must end in the bytes it started from.
    const QByteArray fpcBytes = FreePascalBinary(text);
    TEnergyPlant again;
    ReadUnitStream(fpcBytes, again);
    again.SetModifiedTime(u.ModifiedTime());
    EXPECT_EQ(UnitStreamBytes(again), bytes);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Keys that only older files hold, written by Free Pascal from their text form.
TEST_F(EnergyPlantStreaming, LegacyKeysOfOlderFilesAreRead)
{
    // Each key stands below Obj, the object inside the envelope. Several of them, such as
    // TaxFormula, AnnualTurnOns, PCDepExpr, HeatProdEff and the empty MarketProdMonthly list, have
    // no value check below; for these it is enough that the reader gets past them and still reads
    // the keys that follow.
    const QString text = QStringLiteral(
        "object Root: TEnvelope\n"
        "  Obj.DataName = 'Old store'\n"
        "  Obj.EnergyPlantType = eptHeatStorage\n"
        "  Obj.StorageVolume = 500\n"
        "  Obj.TempDiff = 30\n"
        "  Obj.StorageUtilization = 80\n"
        "  Obj.PrimoStorage = 1.5\n"
        "  Obj.TaxFormula = afCProRata\n"
        "  Obj.WindID = 5\n"
        "  Obj.WindAmountMWh = 120.5\n"
        "  Obj.WindProdVariation = pvWorstCase\n"
        "  Obj.BlowOffCapacity = 2.5\n"
        "  Obj.OwnElDemand = 1.5\n"
        "  Obj.BlowOffStrategy = bosAll\n"
        "  Obj.PowerUnit = puMW\n"
        "  Obj.TSHistElProd = 9\n"
        "  Obj.TSHistHeatProd = 10\n"
        "  Obj.HeatStorageData.IncludeLoss = True\n"
        "  Obj.HeatBlowOffData.BlowOffCapacity = 3\n"
        "  Obj.MarketProdMonthly = <>\n"
        "  Obj.NonOperTimes = <\n"
        "    item\n"
        "      StartTime = 45300\n"
        "      EndTime = 45301.5\n"
        "      Planned = True\n"
        "    end>\n"
        "  Obj.OperState = <\n"
        "    item\n"
        "      FuelID = 4\n"
        "      FuelOutPutID = 5\n"
        "      PowerCurveType = pctNonLinear\n"
        "      OperationDep = True\n"
        "      OperOnlyNoProdID = 6\n"
        "      OperOnlyProdID = 7\n"
        "      AnnualTurnOns = 3\n"
        "      AnnualHeatProduction = 1.5\n"
        "      PCDepExpr = 'x'\n"
        "      PCOnlyFuelHeat = True\n"
        "      OperOnlyProd = 'y'\n"
        "      Fuel = 'Gas'\n"
        "      PowerCurve = <\n"
        "        item\n"
        "          HeatProdEff = 0.9\n"
        "          ElConEff = 0.5\n"
        "          ElConUnit = puMW\n"
        "          CoolProdUnit = puMW\n"
        "          energyTypes = <\n"
        "            item\n"
        "              eName = 'Gas'\n"
        "              Input.isInput = True\n"
        "            end>\n"
        "        end>\n"
        "    end>\n"
        "end\n");
    // The reader takes the binary form, so the text has to pass through Free Pascal first. Without
    // the compiler there are no bytes and nothing to test.
    const QByteArray bytes = FreePascalBinary(text);
    if (bytes.isEmpty()) GTEST_SKIP() << "fpc not installed";
    TEnergyPlant u;
    ReadUnitStream(bytes, u);
    EXPECT_EQ(u.EnergyPlantType(), eptHeatStorage);
    // The volume was stored on the unit itself but is now found in the heat storage part, so the
    // reader moves it there.
    EXPECT_EQ(u.HeatStorageData().StorageVolume(), 500);
    // A stored difference of 30 becomes a pair of temperatures: the top is 90 and the bottom 90 -
    // 30 = 60. GetTempDiff then gives the stored 30 again.
    EXPECT_EQ(u.HeatStorageData().GetTempTop(), 90);
    EXPECT_EQ(u.HeatStorageData().GetTempBottom(), 60);
    EXPECT_EQ(u.GetTempDiff(), 30);
    EXPECT_EQ(u.GetStorageUtilization(), 80);
    EXPECT_TRUE(u.HeatStorageData().IncludeLoss());
    EXPECT_EQ(u.PrimoStorage(), 1.5);
    EXPECT_EQ(u.WindID(), 5u);
    EXPECT_EQ(u.WindAmountMWh(), 120.5);
    EXPECT_EQ(u.WindProdVariation(), pvWorstCase);
    EXPECT_EQ(u.BlowOffCapacity(), 2.5f);
    EXPECT_EQ(u.OwnElDemand(), 1.5f);
    EXPECT_EQ(u.BlowOffStrategy(), bosAll);
    EXPECT_EQ(u.PowerUnit(), puMW);
    EXPECT_EQ(u.TSHistElProd(), 9u);
    EXPECT_EQ(u.TSHistHeatProd(), 10u);
    // Two capacities with the same name are kept apart: 2.5 on the unit itself, checked above, and
    // 3 in the heat blow-off part.
    EXPECT_EQ(u.HeatBlowOffData().BlowOffCapacity(), 3.0f);
    ASSERT_EQ(u.NonOperTimes().Count(), 1);
    EXPECT_EQ(u.NonOperTimes().GetItems(0).EndTime, 45301.5);
    EXPECT_TRUE(u.NonOperTimes().GetItems(0).Planned);
    // Initialize gives a heat storage no operation state, but one that is present in the file is
    // still read and kept.
    ASSERT_EQ(u.OperState().Count(), 1);
    const TOperState& st = *u.State0();
    // These single ids are fields of their own beside the id lists that FullUnit fills, and each
    // must keep the value from the file.
    EXPECT_EQ(st.FuelID(), 4u);
    EXPECT_EQ(st.FuelOutPutID(), 5u);
    EXPECT_EQ(st.PowerCurveType(), pctNonLinear);
    EXPECT_TRUE(st.OperationDep());
    EXPECT_EQ(st.OperOnlyNoProdID(), 6u);
    EXPECT_EQ(st.OperOnlyProdID(), 7u);
    EXPECT_EQ(st.Fuel(), "Gas");
    ASSERT_EQ(st.PowerCurve().Count(), 1);
    EXPECT_EQ(st.PowerCurve().Items(0).energyTypes().Items(0).eName(), "Gas");
    // None of them is written again.
    const QString again = FreePascalText(UnitStreamBytes(u));
    // The equal sign in "OperOnlyProdID =" matters: without it the search would also match the
    // list OperOnlyProdIDs, which is a key in present use.
    for (const char* s : {"StorageVolume", "TempDiff", "WindID", "BlowOffCapacity", "OperOnlyProdID =", "ElConUnit",
                          "HeatProdEff", "isInput", "TaxFormula", "NonOperTimes"})
        EXPECT_FALSE(again.contains(QLatin1String(s))) << s;
    EXPECT_TRUE(again.contains(QLatin1String("PrimoStorage =  1.50000000000000000000E+0000")));  // a store writes it
}

// Which parts and keys a unit writes follows its kind and its production-unit type.
TEST_F(EnergyPlantStreaming, PartsAndKindKeysAreWrittenForTheirKindsOnly)
{
    // Written names the one part that the unit must store, as the prefix of its keys, and an empty
    // text means no part at all. Primo tells whether the storage key is expected, which is so for
    // the two storage kinds, 1 and 3.
    struct TStoredCase {
        int32_t DType;
        TProductionUnitType Type;
        const char* Written;
        bool Primo;
    };
    const TStoredCase cases[] = {
        {0, puSolarPV, "SolarUnit.", false},        {0, puSolarCollector, "SolarUnit.", false},
        {0, puTubeSolarCollector, "SolarUnit.", false}, {0, puWindfarm, "WindFarm.", false},
        {0, puElHeatPump, "HeatPump.", false},      {0, puElectrolyzer, "Electrolyzer.", false},
        {3, puCHP, "HydroStore.", true},            {20, puCHP, "RejectionData.", false},
        {1, puCHP, "", true},
    };
    const char* parts[] = {"SolarUnit.", "WindFarm.", "HeatPump.", "Electrolyzer.", "HydroStore.", "RejectionData."};
    for (const TStoredCase& c : cases) {
        TEnergyPlant& u = AddUnit("U", c.DType);
        // Storage and rejection units have no operation state and therefore no production-unit
        // type. Their rows carry puCHP only as filler, and their part follows from the kind alone.
        if (u.State0()) u.State0()->SetProductionUnitType(c.Type);
        // These three values are set in each case, also where the kind has no use for them. When
        // such a key is missing from the bytes, the kind is the reason and not an unset value.
        u.SetPrimoStorage(2);
        u.HydroStore().SetHeightDiff(10);
        u.SolarUnit().SetDiffuseRadTSID(4);
        const QByteArray bytes = UnitStreamBytes(u);
        // Key names stand as plain text in the binary stream, so a byte search is enough. Each
        // part is looked for in each case, which proves that the expected one is there and also
        // that the other five are not.
        for (const char* p : parts)
            EXPECT_EQ(bytes.contains(p), QByteArray(p) == c.Written) << c.DType << " " << c.Type << " " << p;
        EXPECT_EQ(bytes.contains("PrimoStorage"), c.Primo) << c.DType;
        EXPECT_FALSE(bytes.contains("EEGUmlage"));  // the project does not prioritise electricity demand
    }
}

}  // namespace
}  // namespace kx::test
