// Names in formulas of the started program's district-heating plant: a unit's or a
// market's rename in the data tree (what every window's rename runs) reaches every kind
// of item whose formula names it, in every place of a list; a formula that names what is
// no longer there is refused naming that name.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

using namespace examples;

class FormulaRename : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        SetCurrentKVMain(&Alt());
        BuildDistrictHeatingPlant(Alt(), {});
        Market = GetMarketsCalc()->GetData(mmtWholesale, 0)->GetDataName();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TKVSubData* Named(const QString& Name)
    {
        TKVSubData* found = nullptr;
        for (int32_t i = 0; i < Alt().Root().Count() && !found; ++i)
            ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& N) {
                if (!found && N.GetOwner() && N.BaseData() && N.BaseData()->GetDataName() == Name) found = &N;
            });
        return found;
    }
    static TKVSubData& Child(TKVSubData& Parent, const char* DataClass)
    {
        for (int32_t i = 0; i < Parent.SubData().Count(); ++i)
            if (Parent.SubData().Items(i).DataClassName() == QLatin1String(DataClass)) return Parent.SubData().Items(i);
        throw std::runtime_error(std::string("no ") + DataClass);
    }
    // A payment group of Kind named Name below Parent, with one payment of Kind in it.
    static TEconomyData& InGroup(TKVSubData& Parent, const char* DataClass, TPaymentType Group, TPaymentType Kind,
                                 const QString& Formula)
    {
        auto& g = NewItem<TEconomyData>(Alt(), Parent, 0, DataClass, QStringLiteral("Group"));
        g.SetPaymentType(Group);
        auto& p = NewItem<TEconomyData>(Alt(), *Alt().GetSubData(&g), 0, DataClass, QStringLiteral("In group"));
        p.SetPaymentType(Kind);
        p.SetPaymentSelectFormular(Formula);
        return p;
    }
    QString Market;
};

// Every kind of item with a formula that can name a unit or a market: the formula
// names the CHP unit in the middle and at the start of a list and the market alone;
// both renamed in the tree, the formula names them anew in each place and still passes
// its check.
TEST_F(FormulaRename, AUnitsAndAMarketsRenameReachEveryFormulaThatNamesThem)
{
    const QString formula = QStringLiteral("Input(%1;%2;Gas)+Output(%2;Electricity)*2+Export(%3)")
                                .arg(dh::Boiler, dh::Chp, Market);
    struct TKind {
        const char* Kind;
        // Makes the item with Formula; reads its formula and its check.
        std::function<std::function<QString()>(const QString&)> Make;
    };
    auto payment = [](TEconomyData& P) {
        return [&P] { return P.GetStatus() == stOk ? P.PaymentSelectFormular() : P.ErrorList().join(' '); };
    };
    const TKind kinds[] = {
        {"revenue", [&](const QString& F) { return payment(AddPayment(Alt(), "Revenues", "Sale", F, 1, QString())); }},
        {"expenditure in a group",
         [&](const QString& F) {
             TKVSubData& eco = Node(Alt(), 800);
             TKVSubData* opex = Named(QStringLiteral("Operation expenditures"));
             return payment(InGroup(opex ? *opex : eco, "TEconomyData", ptPaymentGroup, ptPayment, F));
         }},
        {"environment item",
         [&](const QString& F) {
             return payment(InGroup(*Alt().SubDataById(750), "TEnvironmentdata", ptEnvironmentGroup, ptEnvironment, F));
         }},
        {"key figure",
         [&](const QString& F) {
             auto* base = dynamic_cast<TecoExtCondBaseData*>(Node(Alt(), 800).BaseData());
             base->Ratios().Add().SetFormula(F);
             const int32_t at = base->Ratios().Count() - 1;
             return std::function<QString()>([base, at] { return base->Ratios()[at].Formula(); });
         }},
        {"environment method",
         [&](const QString& F) {
             TKVSubData& methods = Child(*Alt().SubDataById(750), "TEnvirMethodsBaseData");
             auto& m = NewItem<TEnvirMethodsData>(Alt(), methods, 0, "TEnvirMethodsData", QStringLiteral("Method"));
             m.SetenvMethodFormula(F);
             return std::function<QString()>([&m] {
                 return m.GetStatus() == stOk ? m.envMethodFormula() : m.ErrorList().join(' ');
             });
         }},
    };
    std::vector<std::pair<const char*, std::function<QString()>>> made;
    for (const TKind& k : kinds) made.emplace_back(k.Kind, k.Make(formula));
    for (const auto& [kind, read] : made) ASSERT_EQ(read(), formula) << kind;

    ASSERT_TRUE(Alt().SetName(Named(dh::Chp), QStringLiteral("Gas engine 2"), false, true, true));
    ASSERT_TRUE(Alt().SetName(Named(Market), QStringLiteral("Power exchange"), false, true, true));
    const QString renamed =
        QStringLiteral("Input(%1;Gas engine 2;Gas)+Output(Gas engine 2;Electricity)*2+Export(Power exchange)")
            .arg(dh::Boiler);
    for (const auto& [kind, read] : made) EXPECT_EQ(read(), renamed) << kind;
}

// A payment that names a unit no longer there (deleted, or renamed outside the tree) is
// refused with the formula as it stands and the name it misses, as the name is written.
TEST_F(FormulaRename, AFormulaThatNamesAGoneUnitIsRefusedNamingIt)
{
    TEconomyData& sale = AddPayment(Alt(), "Revenues", "Heat sale", QStringLiteral("Output(Boiler;Old chp;Heat)"), 1,
                                    QString());
    EXPECT_EQ(sale.GetStatus(), stError);
    EXPECT_EQ(sale.ErrorList().join('\n'),
              "Heat sale: Error in function \"Output(Boiler;Old chp;Heat)\": Unknown identifier 'Old chp'");

    // The gas of the example is bought for both units; the CHP unit deleted.
    TKVSubData* chp = Named(dh::Chp);
    ASSERT_NE(chp, nullptr);
    Alt().DelData(chp, false);
    auto* gas = dynamic_cast<TEconomyData*>(Named(QStringLiteral("Gas purchase"))->BaseData());
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->GetStatus(), stError);
    EXPECT_TRUE(gas->ErrorList().join('\n').endsWith(QStringLiteral(": Unknown identifier 'CHP'")))
        << gas->ErrorList().join('\n').toStdString();
}

}  // namespace
}  // namespace kx
