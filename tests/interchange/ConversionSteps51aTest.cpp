// Projects saved by versions 5.0.9x and 5.1.0xx in the started program: an electricity
// carrier per wholesale market and power curves of energy types, the general storage
// class in place of the older storage kinds and of the fuels' own storages, and the
// units of measure of the fuels. Older keys are read from object streams, as the
// loader reads them.
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "examples/PlantBuilding.h"
#include "foundation/QELVerRegDm.h"
#include "interchange/ConversionSteps.h"
#include "interchange/ConversionSteps51a.h"
#include "interchange/VersionConversion.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "platform/stream/TypInfo.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "units/ElectrolyzerData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"
#include "app/ui/KXRibbon.h"
#include "tests/app/MainWindowFilesFixture.h"

namespace kx {

// Keys that older versions wrote and today's classes only read: identifiers, texts
// and Booleans, each written as those versions wrote it.
class TOldKeys51 : public TPersistent {
    KX_STREAMED_CLASS(TOldKeys51)
public:
    // Idents go out as identifiers, the form of an enumeration value such as pukW, and Texts as
    // strings, so a key has to be put in the list that matches the way its reader takes it.
    QList<QPair<QString, QString>> Idents, Texts;
    QList<QPair<QString, bool>> Flags;
    // Writes the listed keys and reads none: each is defined without a reader, and the closing
    // true writes it whatever its value, so a false flag or a "0" still reaches the stream. The
    // lambdas hold their value by copy and do not depend on the loop variables.
    void DefineProperties(TFiler& Filer) override
    {
        TPersistent::DefineProperties(Filer);
        for (const auto& [key, value] : Idents)
            Filer.DefineProperty(key, nullptr, [value](TWriter& w) { w.WriteIdent(value); }, true);
        for (const auto& [key, value] : Texts)
            Filer.DefineProperty(key, nullptr, [value](TWriter& w) { w.WriteString(value); }, true);
        for (const auto& [key, value] : Flags)
            Filer.DefineProperty(key, nullptr, [value](TWriter& w) { w.WriteBoolean(value); }, true);
    }
};
// Declares no properties of its own, so what this class adds to a stream is just the keys put into
// its lists.
KX_DEFINE_PERSISTENT_CLASS(TOldKeys51, TPersistent)
void TOldKeys51::DeclareProperties(TPropertyDecl<TOldKeys51>&) {}

namespace {

using examples::NewItem;
using examples::Node;

// Builds small projects in the main window's first alternative, runs the conversion steps on them
// and compares what the tree holds afterwards. Objects are looked up by name after a run, because
// a storage that changes its class has to be a new object and an earlier reference would still
// mean the old one.
class ConversionSteps51a : public MainWindowFiles {
protected:
    // The reference alternative; alternatives created by the ribbon action follow at index 1.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    // The driver's list up to Last, on a project saved by Saved: of the steps up to
    // Last, those of thresholds from Saved on run.
    TVersionConversion ConvertAs(const QString& Saved, const char* Last)
    {
        // The saved version is set before the steps run, as it decides which of them apply. A
        // second call with a later version therefore leaves out the earlier steps, which is how
        // one test runs 5.1.058 and then 5.1.160 on the same project.
        Settings()->SaveVersion = Saved;
        std::vector<TConversionStep> steps;
        // Copies a step before comparing its threshold, so the step of Last is part of the list.
        // The loop ends at the first match: of several steps with that threshold the first is
        // taken, and a Last that matches none leaves the whole list.
        for (const TConversionStep& s : ConversionSteps()) {
            steps.push_back(s);
            if (QLatin1String(s.Threshold) == QLatin1String(Last)) break;
        }
        return ConvertProjectVersionWith(steps, nullptr, false);
    }
    // Sends the keys through a stream into an object of another class, which picks them up by name
    // with its own readers. A second stream over the written bytes makes the reading start at the
    // beginning.
    static void ReadOldKeys(TOldKeys51& Keys, TPersistent& Into)
    {
        TMemoryStream bytes;
        WriteObjectToStream(bytes, Keys);
        TMemoryStream in(bytes.Bytes());
        ReadObjectFromStream(in, Into, true);
    }
    TFuels& Fuel(const QString& Name) { return NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", Name); }
    TPriorityPeriods& Market(const QString& Name)
    {
        auto& m = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                            "TPriorityPeriods", Name);
        m.SetMainMarketType(mmtWholesale);
        return m;
    }
    // The production unit type belongs to the first operation state, not to the plant itself. Form
    // replaces the form class name of the tree node when given; otherwise the node keeps the one
    // it was created with.
    TEnergyPlant& Unit(const QString& Name, TProductionUnitType Type, const QString& Form = QString())
    {
        auto& u = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
        u.State0()->SetProductionUnitType(Type);
        if (!Form.isEmpty()) Alt().GetSubData(&u)->FormClassName = Form;
        return u;
    }
    // Class and T have to name the same class: the text goes to NewItem beside the type, and the
    // compiler cannot compare the two.
    template <class T>
    T& Storage(const char* Class, const QString& Name)
    {
        return NewItem<T>(Alt(), Node(Alt(), ridStorageDataCalc), 0, Class, Name);
    }
    // Searches the direct children of the node and stops at the first with that name. Null means
    // either that the name is absent or that the object is of another type, so a lookup as
    // TStStorageFuelData also proves that an older storage has been replaced.
    template <class T>
    static T* Named(TKVMain& A, int32_t BaseId, const QString& Name)
    {
        TKVSubData& n = Node(A, BaseId);
        for (int32_t i = 0; i < n.SubData().Count(); ++i)
            if (n.SubData().Items(i).GetName() == Name) return dynamic_cast<T*>(n.SubData().Items(i).BaseData());
        return nullptr;
    }
    // Keeps the order of the tree and any duplicates, so tests can check both the position of a
    // new item and that it was added once.
    static QStringList NamesBelow(TKVMain& A, int32_t BaseId)
    {
        QStringList names;
        TKVSubData& n = Node(A, BaseId);
        for (int32_t i = 0; i < n.SubData().Count(); ++i) names << n.SubData().Items(i).GetName();
        return names;
    }
    // Copies the list into a QList so that content, order and length are compared in one
    // expectation.
    static QList<uint32_t> Ids(const TLongWordAr& List)
    {
        QList<uint32_t> ids;
        for (int32_t i = 0; i < List.Count(); ++i) ids << List.GetItem(i);
        return ids;
    }
    // A column holds a number, a text and a flag that says whether the text is used as a formula.
    // A plain 10 is set as 10, "10" and false; a formula without a number as 0, "Q*2" and true.
    static void SetColumn(TPowerCurve& P, TPowerValue Column, float Value, const QString& Ex, bool Use = false)
    {
        P.SetColumnValue(Column, Value);
        P.SetColumnEx(Column, Ex);
        P.SetUseFunction(Column, Use);
    }
    // Empties the eight older columns and the energy types, so that what a test finds after the
    // conversion comes from the columns it set itself. Column units and the minimum state are left
    // as they are.
    static void ClearColumns(TPowerCurve& P)
    {
        for (TPowerValue v : {pvFuel, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvCoolProd, pvHeatCon, pvProcHeatCon})
            SetColumn(P, v, 0, "0");
        P.energyTypes().Clear();
    }
};

// --- 5.1.030 ------------------------------------------------------------------------------------

TEST_F(ConversionSteps51a, EveryWholesaleMarketAfterTheFirstTradesItsOwnElectricity)
{
    // The order of creation matters: Spot becomes the first market and keeps the built-in
    // electricity, while Intraday as the second gets a carrier.
    TPriorityPeriods& spot = Market("Spot");
    TPriorityPeriods& intraday = Market("Intraday");
    // Two demands that differ in their market alone: Office on the second market has to move to
    // the new carrier, Hall on the first has to stay as it is.
    auto& office = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Office");
    office.SetDemandType(dtElectricity);
    office.SetFuelId(kElectricityFuelID);
    office.SetMarketID(intraday.UniqueID());
    auto& onSpot = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Hall");
    onSpot.SetDemandType(dtElectricity);
    onSpot.SetFuelId(kElectricityFuelID);
    onSpot.SetMarketID(spot.UniqueID());
    auto& battery = Storage<TStStorageBatteryData>("TStStorageBatteryData", "Battery");
    battery.SetElectricityMarketID(intraday.UniqueID());

    // A CHP on the intraday market: heat and electricity at full load; at part load no
    // heat number but a heat formula.
    TEnergyPlant& chp = Unit("CHP", puCHP);
    chp.SetElectricityMarketID(intraday.UniqueID());
    TOperState& s = *chp.State0();
    // The curve needs a second point, since units and formulas are expected to be handled across
    // points and not just within one.
    s.PowerCurve().Add();
    s.FuelOutputIDs().SetCount(1);
    // An id of 0 that names no fuel. The converted list is expected to hold heat and the carrier,
    // so this entry must be replaced and not kept beside them.
    s.FuelOutputIDs().SetItem(0, 0);
    TPowerCurve& full = s.PowerCurve().Items(0);
    TPowerCurve& part = s.PowerCurve().Items(1);
    ClearColumns(full);
    ClearColumns(part);
    // Units are set on the first point alone. The two differ, kW and MW, so a mix-up of the heat
    // and electricity units would show.
    full.SetColumnUnit(pvHeatProd, "kW");
    full.SetColumnUnit(pvElProd, "MW");
    SetColumn(full, pvFuel, 25, "25");
    SetColumn(full, pvHeatProd, 10, "10");
    SetColumn(full, pvElProd, 8, "8");
    full.SetMinState(true);
    // The number is 0 and the formula carries the output. A conversion that looked at numbers
    // alone would lose the heat of this point.
    SetColumn(part, pvHeatProd, 0, "Q*2", true);
    SetColumn(part, pvElProd, 4, "4");
    // A further operation state keeps its older columns.
    TOperState& second = chp.OperState().Add();
    second.PowerCurve().Add();
    SetColumn(second.PowerCurve().Items(0), pvHeatProd, 7, "7");

    // Created as a CHP and then made a rejection plant, so its market has to end up as the
    // electricity input of the rejection data and not in an output list.
    TEnergyPlant& rejection = Unit("Cooler", puCHP);
    rejection.SetEnergyPlantType(eptRejection);
    rejection.RejectionData().SetDemandType(dtProcHeat);
    rejection.SetElectricityMarketID(intraday.UniqueID());
    // Has no market, so the built-in electricity is expected as its input.
    TEnergyPlant& electrolyser = Unit("Electrolyser", puElectrolyzer);
    Pid().SetUseMilpSolver(false);

    const TVersionConversion c = ConvertAs("Kalorimax 5.1.030", "5.1.030");
    // Without this step the expectations below would say nothing, so the test stops here if it did
    // not run.
    ASSERT_TRUE(c.Ran.contains("5.1.030"));

    // One carrier, right after the built-in electricity; the first market keeps that.
    const QStringList fuels = NamesBelow(Alt(), ridFuelDataCalc);
    // Demand, battery, CHP and cooler all refer to Intraday, yet they have to share one carrier.
    ASSERT_EQ(fuels.count("Electricity_Intraday"), 1) << fuels.join(", ").toStdString();
    // indexOf compares whole names, so "Electricity" does not match the new carrier.
    EXPECT_EQ(fuels.indexOf("Electricity_Intraday"), fuels.indexOf("Electricity") + 1);
    auto* carrier = Named<TFuels>(Alt(), ridFuelDataCalc, "Electricity_Intraday");
    ASSERT_NE(carrier, nullptr);
    const uint32_t id = carrier->UniqueID();
    // The carrier needs an id outside the built-in range, or it would be taken for one of the
    // program's own fuels.
    EXPECT_FALSE(IsBuiltInFuelID(id));
    EXPECT_TRUE(carrier->GetUserUnitString().isEmpty());
    EXPECT_EQ(spot.FuelId(), kElectricityFuelID);
    EXPECT_EQ(intraday.FuelId(), id);
    EXPECT_EQ(office.FuelId(), id);
    // The carrier now stands for the market, so the reference to the market is dropped. Hall,
    // which stays on the built-in electricity, keeps its market id.
    EXPECT_EQ(office.MarketID(), 0u);
    EXPECT_EQ(onSpot.FuelId(), kElectricityFuelID);
    EXPECT_EQ(onSpot.MarketID(), spot.UniqueID());
    // The steps up to 5.1.030 already turn a battery into a general storage, which can hold the
    // carrier as its fuel.
    auto* store = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Battery");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->FuelId(), id);
    // No market of its own any more: a general storage reads that as the first one.
    EXPECT_EQ(store->GetElectricityMarketID(), spot.UniqueID());

    // The curve: heat and the market's electricity per point, each id once.
    EXPECT_EQ(Ids(s.FuelOutputIDs()), (QList<uint32_t>{kHeatFuelID, id}));
    // The name of the single output is the carrier's name with _FuelProd added, even though the
    // unit also produces heat.
    EXPECT_EQ(s.SingleEnergyOutputType(), "Electricity_Intraday_FuelProd");
    EXPECT_EQ(chp.ElectricityMarketID(), 0u);
    // Both points get the same types in the same order, matching the output ids. The older columns
    // must be back at zero, or the same output would be held twice, once as a column and once as
    // an energy type.
    for (TPowerCurve* p : {&full, &part}) {
        ASSERT_EQ(p->energyTypes().Count(), 2);
        EXPECT_EQ(p->energyTypes().Items(0).eName(), "Heat");
        EXPECT_EQ(p->energyTypes().Items(1).eName(), "Electricity_Intraday");
        EXPECT_EQ(p->energyTypes().Items(0).eType(), "Fuel");
        for (TPowerValue v : {pvFuel, pvHeatProd, pvElProd}) {
            EXPECT_EQ(p->ColumnValue(v), 0);
            EXPECT_EQ(p->ColumnEx(v), "0");
            EXPECT_FALSE(p->UseFunctionInPowerCurve(v));
        }
        // The full-load point was marked as minimum state before the run; the mark has to be gone
        // afterwards.
        EXPECT_FALSE(p->MinState());
    }
    // Number and unit move together without recalculation: 10 stays 10 with kW, and 8 stays 8 with
    // MW.
    const TPowerCurveElement& heat = full.energyTypes().Items(0).Output();
    EXPECT_EQ(heat.Value(), 10);
    EXPECT_EQ(heat.puAsString(), "kW");
    EXPECT_EQ(full.energyTypes().Items(1).Output().Value(), 8);
    EXPECT_EQ(full.energyTypes().Items(1).Output().puAsString(), "MW");
    const TPowerCurveElement& formula = part.energyTypes().Items(0).Output();
    EXPECT_EQ(formula.Value(), 0);
    EXPECT_EQ(formula.StoredValueEx(), "Q*2");
    EXPECT_TRUE(formula.UseEX());
    EXPECT_EQ(formula.puAsString(), "kW");  // the first point's unit
    // The added state shows that the step is limited to the first one: its 7 stays in the older
    // heat column and no "Heat" type appears.
    EXPECT_EQ(second.PowerCurve().Items(0).ColumnValue(pvHeatProd), 7);
    EXPECT_EQ(second.PowerCurve().Items(0).energyTypes().getItemByTypeName("Heat"), nullptr);

    EXPECT_EQ(rejection.RejectionData().FuelID(), kProcHeatFuelID);
    EXPECT_EQ(rejection.RejectionData().ElecInputID(), id);
    EXPECT_EQ(rejection.ElectricityMarketID(), 0u);
    EXPECT_EQ(electrolyser.Electrolyzer().ElectricityInputID(), kElectricityFuelID);
    EXPECT_EQ(electrolyser.Electrolyzer().HeatOutputID(), kHeatFuelID);
    // Was switched off before the run, so the true comes from the step.
    EXPECT_TRUE(Pid().UseMilpSolver());
    EXPECT_TRUE(Pid().FuelProducingUnitsSelected());
}

TEST_F(ConversionSteps51a, AnAlternativeTakesTheReferencesCarriersAndFuelStorages)
{
    // Again the second market is the one that gets a carrier; its id is what the two alternatives
    // have to agree on.
    Market("Spot");
    Market("Intraday");
    TFuels& wood = Fuel("Wood chips");
    wood.SetAdvanced(true);
    TOldKeys51 keys;
    keys.Texts = {{"FuelStorageEx", "500"}, {"FuelContentPrimoEx", "100"}, {"FuelContentUltimoEx", "50"}};
    ReadOldKeys(keys, wood);
    // The alternative is created before the conversion, so both hold the older data and each has
    // to be converted on its own.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    TKVMain& a1 = *KVMainList().Items(1);
    // The alternative's fuel holds a capacity of its own.
    auto* altWood = Named<TFuels>(a1, ridFuelDataCalc, "Wood chips");
    ASSERT_NE(altWood, nullptr);
    TOldKeys51 own;
    // Only the capacity differs from the reference, 600 against 500, which makes it visible whose
    // text the converted storage took.
    own.Texts = {{"FuelStorageEx", "600"}, {"FuelContentPrimoEx", "100"}, {"FuelContentUltimoEx", "50"}};
    ReadOldKeys(own, *altWood);
    // The two steps are called directly, once per alternative and with that alternative made
    // current. The reference comes first, because the alternative takes over the ids that were
    // given there.
    for (TKVMain* a : {&Alt(), &a1}) {
        SetCurrentKVMain(a);
        TVersionConversion c;
        c.Alt = a;
        PerMarketElectricityCarriers(c);
        GeneralStorageClass(c);
    }
    // Makes the reference current again after the loop left the alternative selected.
    SetCurrentKVMain(&Alt());
    auto* reference = Named<TFuels>(Alt(), ridFuelDataCalc, "Electricity_Intraday");
    auto* other = Named<TFuels>(a1, ridFuelDataCalc, "Electricity_Intraday");
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(other, nullptr);
    // Two objects with one id: each alternative owns its carrier, and the shared id is what links
    // them.
    EXPECT_NE(reference, other);
    EXPECT_EQ(other->UniqueID(), reference->UniqueID());
    EXPECT_EQ(NamesBelow(a1, ridFuelDataCalc).count("Electricity_Intraday"), 1);
    auto* refStore = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Wood chips Storage");
    auto* altStore = Named<TStStorageFuelData>(a1, ridStorageDataCalc, "Wood chips Storage");
    ASSERT_NE(refStore, nullptr);
    ASSERT_NE(altStore, nullptr);
    EXPECT_EQ(altStore->UniqueID(), refStore->UniqueID());
    // The alternative keeps its own 600 while sharing the id of the reference's storage, and is
    // marked as modified.
    EXPECT_EQ(altStore->MaxCapacityEx(), "600");
    EXPECT_TRUE(altStore->ModifiedInAlternative());
}

TEST_F(ConversionSteps51a, AProjectOf5_1_029OpensWithOneCarrierPerMarketInEveryAlternative)
{
    Market("Spot");
    TPriorityPeriods& intraday = Market("Intraday");
    TEnergyPlant& chp = Unit("CHP", puCHP);
    chp.SetElectricityMarketID(intraday.UniqueID());
    TPowerCurve& full = chp.State0()->PowerCurve().Items(0);
    ClearColumns(full);
    SetColumn(full, pvHeatProd, 10, "10");
    SetColumn(full, pvElProd, 8, "8");
    // Comes after the CHP is complete, so the alternative starts with the same unit and curve.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    // A storage of the older kind in both alternatives, as the older version saved it.
    SetCurrentKVMain(&Alt());
    Storage<TStStorageBatteryData>("TStStorageBatteryData", "Battery").SetElectricityMarketID(intraday.UniqueID());
    // Adding the battery to the reference also gives the alternative one of its own; the market is
    // set on each object separately.
    auto* altBattery = Named<TStStorageBatteryData>(*KVMainList().Items(1), ridStorageDataCalc, "Battery");
    ASSERT_NE(altBattery, nullptr);
    altBattery->SetElectricityMarketID(intraday.UniqueID());
    // The version lies below the 5.1.030 threshold, so loading the file runs that step through the
    // normal path of the program, without ConvertAs.
    const QString file = SaveAsVersionAndClose("old.kxpx", "5.1.029");
    ASSERT_FALSE(file.isEmpty());

    ASSERT_TRUE(FForm->LoadProject(file, false));
    ASSERT_EQ(KVMainList().Count(), 2);
    // The project was closed and loaded anew, so nothing from before the save is used from here
    // on. The reference's carrier gives the id that both alternatives are measured against.
    auto* carrier = Named<TFuels>(Alt(), ridFuelDataCalc, "Electricity_Intraday");
    ASSERT_NE(carrier, nullptr);
    for (int32_t a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        TKVMain& alt = *KVMainList().Items(a);
        // Guards against a doubled carrier, as would arise if an alternative added one beside the
        // one taken from the reference.
        EXPECT_EQ(NamesBelow(alt, ridFuelDataCalc).count("Electricity_Intraday"), 1);
        auto* own = Named<TFuels>(alt, ridFuelDataCalc, "Electricity_Intraday");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->UniqueID(), carrier->UniqueID());
        auto* unit = Named<TEnergyPlant>(alt, ridEnergyPlantCalc, "CHP");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(Ids(unit->State0()->FuelOutputIDs()), (QList<uint32_t>{kHeatFuelID, carrier->UniqueID()}));
        const TenergyType* type = unit->State0()->PowerCurve().Items(0).energyTypes().getItemByTypeName("Electricity_Intraday");
        ASSERT_NE(type, nullptr);
        // The 8 of the older electricity column has to arrive in both alternatives.
        EXPECT_EQ(type->Output().Value(), 8);
        auto* battery = Named<TStStorageFuelData>(alt, ridStorageDataCalc, "Battery");
        ASSERT_NE(battery, nullptr);
        EXPECT_EQ(battery->FuelId(), carrier->UniqueID());
    }
}

// --- 5.1.034 ------------------------------------------------------------------------------------

TEST_F(ConversionSteps51a, OlderStoragesBecomeGeneralStoragesWithTheirIdentity)
{
    auto& tank = Storage<TStStorageHeatData>("TStStorageHeatData", "Tank");
    // A fixed id that can be recognised later; the check after it makes sure the setter took it
    // before the test relies on it.
    tank.SetUniqueID(42);
    ASSERT_EQ(tank.UniqueID(), 42u);
    tank.Initialize(0);
    tank.SetStorageVolume(1000);
    // One temperature as a formula and one as a number, since both forms have to survive the
    // change of class.
    tank.SetTempTopEx("RAMP(_)*30");
    tank.SetTempBottom(45);
    tank.SetStorageHeight(12);
    tank.AddedInAlternative = true;
    TKVGraphComponent& symbol = static_cast<TKVGraphComponent&>(tank.GetPrimaryGraphComponents().AddItem());
    symbol.GraphicalComponent()->SetLegacyColorIndex(-1);
    symbol.GraphicalComponent()->SetLegacyColor(0x00FF00);
    symbol.GraphicalComponent()->SetIconFilename("tank.png");
    auto& cold = Storage<TStStorageCoolData>("TStStorageCoolData", "Cold");
    cold.Initialize(0);
    cold.SetUserDefinedStorage(true);
    cold.SetCapacityEx("V*2");
    // A minimum of 10 percent leaves 100 - 10 = 90 percent usable, which the general storage holds
    // as its utilization.
    cold.SetMinStorageCapPct(10);
    auto& battery = Storage<TStStorageBatteryData>("TStStorageBatteryData", "Battery");
    battery.SetMaxBatteryCapacityEx("");
    // Written straight to the field, after the text; the converted storage has to report this 5 as
    // its capacity.
    battery.MaxBatteryCapacity = 5;
    battery.SetElectricityMarketID(77);  // a project without markets
    TOldKeys51 kilowatts;
    // The power unit is an enumeration value in the stream and so goes into Idents. From kW the
    // converted storage gets kWh as its unit of capacity.
    kilowatts.Idents = {{"PowerUnit", "pukW"}};
    ReadOldKeys(kilowatts, battery);
    // Already of the general class, so the step has to leave it alone; the end of the test
    // compares the address, not just the name.
    auto& general = Storage<TStStorageFuelData>("TStStorageFuelData", "General");
    general.SetMaxCapacityEx("3");

    const TVersionConversion c = ConvertAs("Kalorimax 5.1.034", "5.1.034");
    ASSERT_TRUE(c.Ran.contains("5.1.034"));
    TKVSubData& storages = Node(Alt(), ridStorageDataCalc);
    for (int32_t i = 0; i < storages.SubData().Count(); ++i) {
        SCOPED_TRACE(storages.SubData().Items(i).GetName().toStdString());
        EXPECT_NE(dynamic_cast<TStStorageFuelData*>(storages.SubData().Items(i).BaseData()), nullptr);
        // The first three items are the converted ones and need the form of the general storage.
        // This relies on the step keeping the order of the tree.
        if (i < 3) {
            EXPECT_EQ(storages.SubData().Items(i).FormClassName, "TStStorageFuelForm");
        }
    }
    EXPECT_EQ(NamesBelow(Alt(), ridStorageDataCalc), (QStringList{"Tank", "Cold", "Battery", "General"}));

    auto* t = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Tank");
    ASSERT_NE(t, nullptr);
    // The id has to survive the replacement, because other data refers to a storage by it.
    EXPECT_EQ(t->UniqueID(), 42u);
    EXPECT_EQ(t->TempTopEx(), "RAMP(_)*30");
    EXPECT_EQ(t->GetTempBottom(), 45);
    EXPECT_EQ(t->StorageVolume(), 1000);
    EXPECT_EQ(t->StorageHeight(), 12);
    // The older class implied heat; the general one has to name its fuel.
    EXPECT_EQ(t->FuelId(), kHeatFuelID);
    EXPECT_TRUE(t->AddedInAlternative);
    // The colour of its older symbol, as a storage of the tree takes that colour.
    auto& probe = Storage<TStStorageFuelData>("TStStorageFuelData", "Probe");
    probe.SetColor(0x00FF00);
    EXPECT_EQ(t->Color(), probe.Color());
    ASSERT_EQ(t->GetPrimaryGraphComponents().Count(), 1);
    // A converted storage keeps the icon of its symbol, unlike the storage made from a fuel
    // further down.
    EXPECT_EQ(t->GetPrimaryGraphComponents().Items(0).GraphicalComponent()->IconFilename(), "tank.png");

    auto* k = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Cold");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->CapacityType(), ctSimple);
    EXPECT_EQ(k->MaxCapacityEx(), "V*2");
    EXPECT_EQ(k->StorageUtilization(), 90);

    auto* b = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Battery");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->CapacityType(), ctBattery);
    EXPECT_EQ(b->GetMaxCapacity(), 5);
    EXPECT_EQ(b->CapacityUnitStr(), "kWh");
    EXPECT_EQ(b->GetElectricityMarketID(), 0u);
    // The same object as before the run, with its capacity text unchanged.
    EXPECT_EQ(Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "General"), &general);
    EXPECT_EQ(general.MaxCapacityEx(), "3");
}

TEST_F(ConversionSteps51a, AStorageKeepsItsMarketWhenTheProjectHasMarkets)
{
    Market("Spot");
    TPriorityPeriods& intraday = Market("Intraday");
    auto& lake = Storage<TStStorageHydroData>("TStStorageHydroData", "Lake");
    // The run starts at 5.1.034, so the step that makes carriers is left out and the market has to
    // remain a market id. The battery above lost its 77 because no market existed there.
    lake.SetElectricityMarketID(intraday.UniqueID());
    lake.SetHeightDiff(100);
    lake.SetWaterReservoirMax(1e6);
    ConvertAs("Kalorimax 5.1.034", "5.1.034");
    auto* g = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Lake");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetElectricityMarketID(), intraday.UniqueID());
    EXPECT_EQ(g->CapacityType(), ctHydro);
    EXPECT_EQ(g->HeightDiff(), 100);
    // The reservoir's maximum becomes the storage volume, and the height difference is taken over
    // under its own name.
    EXPECT_EQ(g->StorageVolume(), 1e6);
}

TEST_F(ConversionSteps51a, AnAdvancedFuelWithAStorageTextGainsItsStorage)
{
    // One fuel with its older key and whether a storage is expected from it.
    struct TCase {
        const char* Name;
        bool Advanced;
        const char* Capacity;  // nullptr: no key
        bool Gains;
    };
    // Just the first row gains a storage. Pellets has a capacity of 0, Coal is not an advanced
    // fuel, and Oil was saved without the key.
    const TCase cases[] = {
        {"Wood chips", true, "500", true},
        {"Pellets", true, "0", false},
        {"Straw", true, "", false},
        {"Coal", false, "500", false},
        {"Oil", true, nullptr, false},
    };
    for (const TCase& c : cases) {
        TFuels& f = Fuel(c.Name);
        f.SetAdvanced(c.Advanced);
        f.SetUnitName("t");
        TOldKeys51 keys;
        // The null test comes first because no text can be made from a null capacity; Oil then
        // reads a stream without any older keys.
        if (c.Capacity) keys.Texts = {{"FuelStorageEx", c.Capacity}, {"FuelContentPrimoEx", "Start(_)"}};
        ReadOldKeys(keys, f);
        // The fuel that gains a storage also has a symbol with an icon, to check which parts of it
        // the new storage takes over.
        if (c.Gains) {
            TKVGraphComponent& symbol = static_cast<TKVGraphComponent&>(f.GetPrimaryGraphComponents().AddItem());
            symbol.GraphicalComponent()->SetIconFilename("wood.png");
        }
    }
    ConvertAs("Kalorimax 5.1.034", "5.1.034");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* s = Named<TStStorageFuelData>(Alt(), ridStorageDataCalc, QString::fromLatin1(c.Name) + " Storage");
        // An expectation and not an assertion, so the remaining fuels are still checked; the next
        // line skips those without a storage before the pointer is used.
        EXPECT_EQ(s != nullptr, c.Gains);
        if (!s) continue;
        EXPECT_EQ(s->MaxCapacityEx(), "500");
        // The start content is a formula and has to arrive as text, not as a calculated number.
        EXPECT_EQ(s->PrimoStorageEx(), "Start(_)");
        EXPECT_EQ(s->FuelId(), Named<TFuels>(Alt(), ridFuelDataCalc, c.Name)->UniqueID());
        EXPECT_EQ(s->CapacityUnitStr(), "t");
        ASSERT_EQ(s->GetPrimaryGraphComponents().Count(), 1);
        const TGraphicalComponent& g = *s->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
        // The new symbol is that of a store and does not take the fuel's icon, wood.png.
        EXPECT_EQ(g.UnitType(), gutStore);
        EXPECT_TRUE(g.IconFilename().isEmpty());
    }
}

// --- 5.1.058, 5.1.160 and 5.1.274 ----------------------------------------------------------------

TEST_F(ConversionSteps51a, FuelsGetTheirUnitsOfMeasure)
{
    // Two different units, so that a fuel given the electricity unit by mistake would be noticed.
    Settings()->euElectricityStr = "kWh";
    Settings()->euFuelStr = "MWh";
    // The visibility flags differ too: electricity has to come out hidden and heat visible.
    Pid().SetGraphElectricityVisible(false);
    Pid().SetGraphHeatVisible(true);
    TFuels& gas = Fuel("Gas");
    // GJ has to move to the heat unit, while the energy unit is filled with MWh from the settings.
    gas.SeteuFuelEnergyStr("GJ");
    TFuels& wood = Fuel("Wood");
    wood.SetUnitName("m3");
    // Set to false although the fuel has a unit of its own; the step has to derive true from m3.
    // Gas, which is given no such unit, stays at false.
    wood.SetUseUserUnit(false);
    // 5.1.160: the graph unit of a fuel of a user unit follows the older key; the
    // report unit is the energy unit.
    struct TGraphCase {
        const char* Name;
        bool InGraph;
        const char* Graph;
    };
    const TGraphCase graphs[] = {{"In graph", true, "t"}, {"Not in graph", false, "MWh"}};
    for (const TGraphCase& g : graphs) {
        TFuels& f = Fuel(g.Name);
        f.SetUnitName("t");
        f.SetHeatValueChecked(true);
        TOldKeys51 keys;
        keys.Flags = {{"UseUnitInGraph", g.InGraph}, {"UseMeassureUnit", true}};
        // Read before the first conversion, so the fuel has to hold on to the graph key until the
        // later 5.1.160 run uses it.
        ReadOldKeys(keys, f);
    }
    ConvertAs("Kalorimax 5.1.058", "5.1.058");
    EXPECT_FALSE(gas.UseUserUnit());
    EXPECT_TRUE(wood.UseUserUnit());
    EXPECT_EQ(gas.euHeatUnitStr(), "GJ");
    EXPECT_EQ(gas.GeteuFuelEnergyStr(), "MWh");
    EXPECT_TRUE(gas.VisibleInProductionGraphic());
    TFuels& electricity = *Named<TFuels>(Alt(), ridFuelDataCalc, "Electricity");
    EXPECT_EQ(electricity.GeteuFuelEnergyStr(), "kWh");
    EXPECT_FALSE(electricity.VisibleInProductionGraphic());
    EXPECT_TRUE(Named<TFuels>(Alt(), ridFuelDataCalc, "Heat")->VisibleInProductionGraphic());

    // Prepares the second run. The report unit is set to kWh, different from the energy unit MWh,
    // so the MWh expected later can only come from the step. The assertion secures that these
    // fuels use their own unit.
    for (const TGraphCase& g : graphs) {
        TFuels& f = *Named<TFuels>(Alt(), ridFuelDataCalc, g.Name);
        ASSERT_TRUE(f.UseUserUnit());
        f.SeteuFuelEnergyStr("MWh");
        f.SeteuReportUnitStr("kWh");
    }
    // With no index in the project, the id 1234 set below refers to nothing, and the step has to
    // reset it to 0.
    ASSERT_EQ(GetExtCondCalc()->IndexCount(), 0);
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_NE(base, nullptr);
    base->SetIndexID(1234);
    ConvertAs("Kalorimax 5.1.160", "5.1.160");
    for (const TGraphCase& g : graphs) {
        SCOPED_TRACE(g.Name);
        TFuels& f = *Named<TFuels>(Alt(), ridFuelDataCalc, g.Name);
        // "In graph" keeps its own unit t, and "Not in graph" falls back to the energy unit MWh.
        EXPECT_EQ(f.GetGraphUnitStr(), g.Graph);
        EXPECT_EQ(f.GeteuReportUnitStr(), "MWh");
    }
    EXPECT_EQ(base->IndexID(), 0u);
}

TEST_F(ConversionSteps51a, WeatherUnitsTakeTheFuelOfTheirSingleOutput)
{
    // The output names electricity but its id is still 0, so the step has to fill in the id from
    // the name.
    TEnergyPlant& pv = Unit("PV", puSolarPV, "TEUSolarVoltaicform");
    pv.State0()->SetSingleEnergyOutputType("Electricity");
    pv.State0()->FuelOutputIDs().SetCount(1);
    pv.State0()->FuelOutputIDs().SetItem(0, 0);
    TEnergyPlant& wind = Unit("Wind", puWindfarm, "TEUWindfarmfrm");
    // The name matches no fuel, so the id already there, 4711, must not be overwritten.
    wind.State0()->SetSingleEnergyOutputType("Nothing");
    wind.State0()->FuelOutputIDs().SetCount(1);
    wind.State0()->FuelOutputIDs().SetItem(0, 4711);
    // Has the same output name and zero id as the solar unit but is no weather unit, so its id has
    // to stay 0.
    TEnergyPlant& boiler = Unit("Boiler", puBoiler, "TEUProductionUnit");
    boiler.State0()->SetSingleEnergyOutputType("Electricity");
    boiler.State0()->FuelOutputIDs().SetCount(1);
    boiler.State0()->FuelOutputIDs().SetItem(0, 0);
    ConvertAs("Kalorimax 5.1.274", "5.1.274");
    EXPECT_EQ(pv.State0()->FuelOutputIDs().GetItem(0), kElectricityFuelID);
    EXPECT_EQ(wind.State0()->FuelOutputIDs().GetItem(0), 4711u);
    EXPECT_EQ(boiler.State0()->FuelOutputIDs().GetItem(0), 0u);
}

}  // namespace
}  // namespace kx
