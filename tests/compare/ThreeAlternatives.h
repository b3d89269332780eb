// A project with three alternatives made as the program makes them (the main window's
// "Create alternative"), each with what the compare overview lists; shared by the
// comparison tests and the journey that opens the window.
#pragma once

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/DateUtils.h"
#include "sites/DemandData.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace kx::test {

using namespace kx::examples;

// The first node of that name in the category BaseId (the category node included).
inline TKVSubData& NodeNamed(TKVMain& Alt, int32_t BaseId, const QString& Name)
{
    TKVSubData* found = nullptr;
    ForEachNodePreOrder(Node(Alt, BaseId), [&](TKVSubData& n) {
        if (!found && n.BaseData() && n.BaseData()->GetDataName() == Name) found = &n;
    });
    if (!found) throw std::runtime_error("no node " + Name.toStdString());
    return *found;
}

inline TDemandData& AddDemand(TKVMain& Alt, const char* Name)
{
    SetCurrentKVMain(&Alt);
    return AddMonthlyHeatDemand(Alt, EncodeDate(2026, 1, 1), FirstSiteId(Alt), QString::fromLatin1(Name),
                                std::vector<double>(12, 100.0));
}

inline TEconomyData& AddPaymentIn(TKVMain& Alt, const char* Group, const char* Name)
{
    SetCurrentKVMain(&Alt);
    return AddPayment(Alt, QString::fromLatin1(Group), QString::fromLatin1(Name), QStringLiteral("1"), 10, QString());
}

// An edit of the item as its window makes it: the alternative's changed flags kept
// around the edit and the edit carried on (to the alternatives, or marked modified).
inline void Edit(TKVMain& Alt, const std::function<void()>& Change)
{
    SetCurrentKVMain(&Alt);
    Alt.BackupDataChanged();
    Change();
    Alt.RestoreDataChanged([&Alt](TKVBaseData* d) { Alt.PropagateEditToAlternatives(d); });
}

// The reference with two demands and a payment in each of revenues and operation
// expenditures, copied twice by "Create alternative"; then in alternative 1 a demand
// added, the gas bill edited, an emission method added and the project identification
// taken out of the synchronisation; in alternative 2 a demand deleted and a payment
// group with a payment and a single payment added.
struct TThreeAlternatives {
    TKVMain* Ref = nullptr;
    TKVMain* A1 = nullptr;
    TKVMain* A2 = nullptr;

    explicit TThreeAlternatives(TKXMainForm& Form)
    {
        Ref = KVMainList().Items(0);
        AddDemand(*Ref, "Town");
        AddDemand(*Ref, "Village");
        AddPaymentIn(*Ref, "Revenues", "Heat sales");
        AddPaymentIn(*Ref, "Operation expenditures", "Gas bill");
        SetCurrentKVMain(Ref);
        Form.btCreateAlternativeClick();
        Form.btCreateAlternativeClick();
        if (KVMainList().Count() != 3) throw std::runtime_error("the alternatives were not made");
        A1 = KVMainList().Items(1);
        A2 = KVMainList().Items(2);

        AddDemand(*A1, "Suburb");
        auto* gas = dynamic_cast<TEconomyData*>(NodeNamed(*A1, 800, "Gas bill").BaseData());
        Edit(*A1, [gas] { gas->SetAmount(12); });
        SetCurrentKVMain(A1);
        TKVSubData& methods = NodeNamed(*A1, 750, "CO2 and PEF intensity calculation");
        NewItem<TEnvirMethodsData>(*A1, methods, 0, "TEnvirMethodsData", QStringLiteral("Carnot"))
            .SetenvMethodFormula(QStringLiteral("1"));
        Node(*A1, 100).BaseData()->SetModifiedInAlternative(true);

        SetCurrentKVMain(A2);
        A2->DelData(&NodeNamed(*A2, 500, "Village"), false);
        AddPaymentIn(*A2, "Operation expenditures", "Storage fee");
        TKVSubData& oper = NodeNamed(*A2, 800, "Operation expenditures");
        auto& group = NewItem<TEconomyData>(*A2, oper, 1, "TEconomyData", QStringLiteral("Extras"));
        NewItem<TEconomyData>(*A2, *A2->GetSubData(&group), 0, "TEconomyData", QStringLiteral("Service"))
            .SetPaymentType(ptPayment);
        SetCurrentKVMain(Ref);
    }
};

}  // namespace kx::test
