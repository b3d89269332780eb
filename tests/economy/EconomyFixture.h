// One alternative with the economy's part of the data tree: the project
// identification, the economy root with its revenue, operation-expenditure,
// investment, financing and taxation groups, and the environment root with the group
// of the environment methods; the economy object (id 800) registered; a planning
// period set through the economy's services. What the tests of this folder share.
#pragma once

#include "document/DocumentUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "economy/EnvironmentMethods.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondData.h"

#include <vector>

namespace kx::test {

// Builds a fresh data tree before each test and tears it down afterwards, so that tests do not
// share process-wide state such as the main list, the current main, the root callbacks and the
// economy services. SetUp registers the classes and calculation objects first, then creates the
// nodes by class name and keeps pointers to the groups. A test hangs its own items below those
// groups with the Add helpers, may replace the planning period, and then calls Eco() to refresh
// the calculation object from the finished tree.
class EconomyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data classes are registered ahead of the nodes because AddRoot and AddChild pick a
        // node's data object by class name, and the casts below rely on getting that type.
        RegisterSubDataClasses();
        RegisterProjectIDDataUnit();
        RegisterExtCondClasses();
        // Old callbacks are dropped before the calculation units register theirs; clearing later
        // would remove the new ones too.
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterEconomyUnits();
        RegisterFurtherCalculationObjects();
        KVMainList().Clear();
        // The reset replaces the whole services object, so it has to precede SetPlanningPeriod,
        // whose two functions it would otherwise wipe out.
        EconomyServices() = TEconomyServices{};
        SetPlanningPeriod(EncodeDate(2024, 1, 1), EncodeDate(2027, 1, 1));
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        Main = &m;
        auto& pidNode = AddRoot("TProjectID", 100);
        Pid = static_cast<TProjectID*>(pidNode.BaseData());
        auto& eco = AddRoot("TecoExtCondBaseData", 800);
        EcoBase = static_cast<TecoExtCondBaseData*>(eco.BaseData());
        Revenues = AddPaymentGroup(eco, "Revenues");
        Operation = AddPaymentGroup(eco, "Operation expenditures");
        InvestmentsNode = &AddChild(eco, "TKVBaseData", "Investments");
        FinanceNode = &AddChild(eco, "TEcoFinanceBaseData", "Financing");
        Finance = static_cast<TEcoFinanceBaseData*>(FinanceNode->BaseData());
        TaxNode = &AddChild(eco, "TKVBaseData", "Taxation");
        auto& env = AddRoot("TEnvironmentdata", 750);
        static_cast<TEconomyData*>(env.BaseData())->SetPaymentType(ptEnvironmentGroup);
        MethodsNode = &AddChild(env, "TEnvirMethodsBaseData", "CO2 and PEF intensity calculation");
    }
    void TearDown() override
    {
        // The current main is unset while its object still exists, so nothing is left pointing at
        // an item that Clear() removes.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeEconomyUnits();
        ClearRootDataCBs();
        EconomyServices() = TEconomyServices{};
    }

    // Calculation-side objects of other folders a test needs in its alternatives.
    virtual void RegisterFurtherCalculationObjects() {}

    // Both dates are captured by value, so the stored functions stay valid after the call. A test
    // may call this again to override the default of SetUp. End is the day after the last year: 1
    // January 2024 to 1 January 2027 gives three years.
    void SetPlanningPeriod(TDateTime Start, TDateTime End)
    {
        EconomyServices().CalcStartTime = [Start] { return Start; };
        EconomyServices().CalcEndTime = [End] { return End; };
    }

    TKVSubData& AddRoot(const char* DataClass, int32_t BaseID)
    {
        auto& node = static_cast<TKVSubData&>(Main->Root().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        node.SetBaseID(BaseID);
        return node;
    }
    static TKVSubData& AddChild(TKVSubData& Parent, const char* DataClass, const QString& Name)
    {
        // The class name is set before BaseData() is used, since the data object that takes the
        // name depends on it.
        auto& node = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        node.BaseData()->SetDataName(Name);
        return node;
    }
    static TKVSubData* AddPaymentGroup(TKVSubData& Parent, const QString& Name)
    {
        TKVSubData& n = AddChild(Parent, "TEconomyData", Name);
        static_cast<TEconomyData*>(n.BaseData())->SetPaymentType(ptPaymentGroup);
        return &n;
    }
    // A payment below Group whose monthly cash, income and account results are the
    // given values (month 0 first).
    static TEconomyData& AddPayment(TKVSubData& Group, const QString& Name, const std::vector<double>& Cash,
                                    const std::vector<double>& Income = {}, const std::vector<double>& Account = {})
    {
        auto& p = *static_cast<TEconomyData*>(AddChild(Group, "TEconomyData", Name).BaseData());
        p.SetPaymentType(ptPayment);
        auto fill = [](TDoubleAr& a, const std::vector<double>& v) {
            // An empty list still gets one element; 72 values get months 0 to 71.
            a.SetCount(v.empty() ? 1 : int32_t(v.size()));
            a.Clear();
            for (size_t i = 0; i < v.size(); ++i) a.SetItem(int32_t(i), v[i]);
        };
        fill(p.MCash(), Cash);
        // Without an income list the cash values serve as income too, whereas an omitted account
        // list has no such fallback and no value is written for it.
        fill(p.MIncome(), Income.empty() ? Cash : Income);
        fill(p.MAccount(), Account);
        return p;
    }
    TInvestmentData& AddInvestment(const QString& Name)
    {
        return *static_cast<TInvestmentData*>(AddChild(*InvestmentsNode, "TInvestmentData", Name).BaseData());
    }
    TTaxationData& AddTaxation(const QString& Name)
    {
        return *static_cast<TTaxationData*>(AddChild(*TaxNode, "TTaxationData", Name).BaseData());
    }
    TEnvirMethodsData& AddMethod(const QString& Name)
    {
        return *static_cast<TEnvirMethodsData*>(AddChild(*MethodsNode, "TEnvirMethodsData", Name).BaseData());
    }

    // The economy object after a refresh of the tree.
    TEconomyDataCalc& Eco()
    {
        TEconomyDataCalc* e = GetEconomyDataCalc();
        EXPECT_NE(e, nullptr);
        // The refresh sees only what the tree holds now, so items added afterwards need another
        // call.
        e->UpdateInternalData(0, 0);
        e->PaymentsChildrenAddInit();
        return *e;
    }

    // These pointers do not own anything: they refer into the tree held by KVMainList() and are
    // valid from SetUp until TearDown clears it.
    TKVMain* Main = nullptr;
    TProjectID* Pid = nullptr;
    TecoExtCondBaseData* EcoBase = nullptr;
    TKVSubData* Revenues = nullptr;
    TKVSubData* Operation = nullptr;
    TKVSubData* InvestmentsNode = nullptr;
    TKVSubData* FinanceNode = nullptr;
    TEcoFinanceBaseData* Finance = nullptr;
    TKVSubData* TaxNode = nullptr;
    TKVSubData* MethodsNode = nullptr;
};

}  // namespace kx::test
