// The step for data saved up to version 4.8.17: an operation state gets lists of input
// and output fuels, each power-curve point one energy type per fuel, and formulas that
// named a unit's fuel by the unit alone name the fuel as well.
#include "interchange/ConversionSteps.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "economy/RatioType.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

namespace kx {

namespace {

// Moves a project from one fuel per unit to lists of fuels, changing it in place. If the
// conversion carries a node, only that unit is converted; otherwise the whole project is: fuel
// lists first, then power curves, then the formulas of payments, ratios and environment items, and
// last the demands. Both paths build one helper that collects units and fuels once, fills the
// curve points and rewrites the text. Old fuel columns are emptied as they are copied, so a second
// run over the same points would copy only the emptied values.
bool Contains(const QString& Text, const QString& Pattern) { return Text.contains(Pattern, Qt::CaseInsensitive); }

QString ReplacedAll(const QString& Text, const QString& Old, const QString& New)
{
    // QString::replace works in place, so it runs on a copy and the caller's text stays as it was.
    return QString(Text).replace(Old, New, Qt::CaseInsensitive);
}

// The units with an operation state, in tree order.
std::vector<TEnergyPlant*> UnitsWithState(TKVMain& Alt)
{
    std::vector<TEnergyPlant*> units;
    // Units without an operation state are left out here. The code that walks this list
    // dereferences FirstOperState without a null check and depends on that.
    ForEachEnergyPlant(Alt, [&units](TEnergyPlant& u) {
        if (FirstOperState(u)) units.push_back(&u);
    });
    return units;
}

// Holds the units and fuels of one project, collected once at construction. It keeps plain
// pointers and a reference and owns none of them, so it must not outlive the project or a change
// to its set of units or fuels. The methods are const for the helper itself, yet they do write to
// the project's items.
class TMultiFuel {
public:
    explicit TMultiFuel(TKVMain& Alt) : FAlt(Alt), FUnits(UnitsWithState(Alt)), FFuels(ProjectFuels(Alt, false)) {}

    // "PAPFUEL(<unit>)" and "PAPFUEL(<unit id>)" name the unit's fuel as well.
    QString RewritePapFuel(const QString& Text) const
    {
        QString result = Text;
        for (TEnergyPlant* u : FUnits) {
            const QString name = u->GetDataName();
            QString pattern = QStringLiteral("PAPFUEL(") + name + QStringLiteral(")");
            // The name form is tried first and the id form only if the name does not occur. Both
            // end up with the name: for unit 17 "Boiler" burning "Gas", "PAPFUEL(17)" becomes
            // "PAPFUEL(Boiler;Gas)".
            if (!Contains(Text, pattern)) pattern = QStringLiteral("PAPFUEL(") + QString::number(u->UniqueID()) + QStringLiteral(")");
            if (!Contains(result, pattern)) continue;
            // If the unit's fuel id finds no fuel, the reference stays as it is.
            if (TFuels* f = FuelOfId(FAlt, FirstOperState(*u)->FuelID()))
                result = ReplacedAll(result, pattern, QStringLiteral("PAPFUEL(") + name + QStringLiteral(";") + f->GetDataName() + QStringLiteral(")"));
        }
        return result;
    }

    // One formula with the unit references of Symbol ("FC(", "FP(", "FCCAP(", "FPCAP(").
    QString AddFuelToSymbol(const QString& Formula, const QString& Symbol) const
    {
        QString f = Formula;
        // The symbol decides which fuel id counts: FC and FCCAP take the unit's input fuel, FP and
        // FPCAP its output fuel. With any other symbol both flags are false and the formula comes
        // back unchanged.
        const bool consumed = Symbol == QLatin1String("FC(") || Symbol == QLatin1String("FCCAP(");
        const bool produced = Symbol == QLatin1String("FP(") || Symbol == QLatin1String("FPCAP(");
        for (TEnergyPlant* u : FUnits) {
            const QString name = u->GetDataName();
            // The closing parenthesis belongs to the pattern. It keeps "FC(Boiler)" from matching
            // "FC(Boiler 2)", and it keeps a reference already turned into "FC(Boiler;Gas)" from
            // being extended again.
            const QString pattern = Symbol + name + QStringLiteral(")");
            if (!Contains(f, pattern)) continue;
            const TOperState* s = FirstOperState(*u);
            for (TFuels* fuel : FFuels) {
                // A unit whose id matches no project fuel leaves its reference without a fuel
                // name.
                const bool qualifies = (consumed && fuel->UniqueID() == s->FuelID()) || (produced && fuel->UniqueID() == s->FuelOutPutID());
                if (qualifies && Contains(f, pattern))
                    f = ReplacedAll(f, pattern, Symbol + name + QStringLiteral(";") + fuel->GetDataName() + QStringLiteral(")"));
            }
        }
        return f;
    }

    // A payment or environment item, and below groups their children.
    void AddFuelToUnitSymbol(TKVSubData& Node, const QString& Symbol) const
    {
        // Nodes whose data is not an economy item are skipped, together with everything below
        // them.
        auto* e = dynamic_cast<TEconomyData*>(Node.BaseData());
        if (!e) return;
        switch (e->PaymentType()) {
        case ptPaymentGroup:
        case ptEnvironmentGroup:
            // Groups have no formula rewritten themselves; the recursion reaches payments at any
            // depth of nested groups.
            for (int32_t i = 0; i < Node.SubData().Count(); ++i) AddFuelToUnitSymbol(Node.SubData().Items(i), Symbol);
            break;
        case ptPayment:
        case ptEnvironment: {
            const QString f = AddFuelToSymbol(e->PaymentSelectFormular(), Symbol);
            // The setter is called only when the text really changed, so untouched items are not
            // written to.
            if (f != e->PaymentSelectFormular()) e->SetPaymentSelectFormular(f);
            break;
        }
        default:
            break;
        }
    }

    // An environment method's formula: only the fuel consumption.
    void RewriteMethod(TEnvirMethodsData& M) const
    {
        QString f = M.envMethodFormula();
        for (TEnergyPlant* u : FUnits) {
            // Same closing-parenthesis rule as in AddFuelToSymbol, but the fuel is looked up by id
            // in the project instead of in the collected fuel list.
            const QString pattern = QStringLiteral("FC(") + u->GetDataName() + QStringLiteral(")");
            if (!Contains(f, pattern)) continue;
            if (TFuels* fuel = FuelOfId(FAlt, FirstOperState(*u)->FuelID()))
                f = ReplacedAll(f, pattern, QStringLiteral("FC(") + u->GetDataName() + QStringLiteral(";") + fuel->GetDataName() + QStringLiteral(")"));
        }
        if (f != M.envMethodFormula()) M.SetenvMethodFormula(f);
    }

    // The energy types of one point for every fuel: Input (Output) takes the point's
    // old fuel (production) column when asked; the column is then emptied to Reset.
    void FillEnergyTypes(TPowerCurve& P, const TPowerCurve& P0, const std::function<bool(const TFuels&)>& Appended,
                         const std::function<bool(const TFuels&)>& FillInput, const std::function<bool(const TFuels&)>& FillOutput,
                         const QString& Reset) const
    {
        // Clearing first keeps the list at no more than one entry per fuel, in the order of the
        // fuel list.
        P.energyTypes().Clear();
        for (TFuels* f : FFuels) {
            if (!Appended(*f)) continue;
            TenergyType& et = P.energyTypes().Add();
            et.SeteName(f->GetDataName());
            et.SeteType(kEnergyTypeFuel);
            // Fill empties the column it copies. If the test accepts several fuels, the first gets
            // the point's value and the later ones get 0 and the Reset text.
            if (FillInput(*f)) Fill(et.Input(), P, P0, pvFuel, Reset);
            if (FillOutput(*f)) Fill(et.Output(), P, P0, pvFuelProd, Reset);
        }
    }

    const std::vector<TEnergyPlant*>& Units() const { return FUnits; }
    const std::vector<TFuels*>& Fuels() const { return FFuels; }

private:
    void Fill(TPowerCurveElement& Cell, TPowerCurve& P, const TPowerCurve& P0, TPowerValue Column, const QString& Reset) const
    {
        // Unit and width come from the curve's first point P0, value and expression from the point
        // itself. P0 and P may be the same object, which works because the lines below reset only
        // value and expression.
        Cell.SetpuAsString(P0.ColumnUnit(Column));
        Cell.SetUseEX(P.UseFunctionInPowerCurve(Column));
        Cell.SetValue(P.ColumnValue(Column));
        Cell.SetValueEx(RewritePapFuel(P.ColumnEx(Column)));
        Cell.SetColWidth(P0.ColumnWidth(Column));
        // Must come after the copies above, or the cell would receive the emptied column.
        P.SetColumnValue(Column, 0);
        P.SetColumnEx(Column, Reset);
    }

    TKVMain& FAlt;
    std::vector<TEnergyPlant*> FUnits;
    std::vector<TFuels*> FFuels;
};

void SetSingleId(TLongWordAr& List, uint32_t Id)
{
    List.SetCount(1);
    List.SetItem(0, Id);
}

void ConvertUnitNode(TKVMain& Alt, TKVSubData& Node)
{
    auto* u = dynamic_cast<TEnergyPlant*>(Node.BaseData());
    // Both the stored class name and the actual type have to fit, and the unit needs an operation
    // state; otherwise the node is left alone.
    if (Node.DataClassName() != QLatin1String("TEnergyPlant") || !u || !FirstOperState(*u)) return;
    TOperState& s = *FirstOperState(*u);
    const TMultiFuel mf(Alt);
    // A single node starts with the project's first fuel as both input and output, or with 0 when
    // the project has no fuels. The unit's old input fuel id is not consulted here.
    const uint32_t first = mf.Fuels().empty() ? 0 : mf.Fuels().front()->UniqueID();
    SetSingleId(s.FuelInputIDs(), first);
    SetSingleId(s.FuelOutputIDs(), first);
    const bool output = s.FuelOutPutID() != 0;
    // Null for an empty curve. The loop below then makes no pass, so p0 is not dereferenced.
    const TPowerCurve* p0 = s.PowerCurve().Count() > 0 ? &s.PowerCurve().Items(0) : nullptr;
    for (int32_t i = 0; i < s.PowerCurve().Count(); ++i)
        mf.FillEnergyTypes(
            s.PowerCurve().Items(i), *p0, [](const TFuels&) { return true; }, [](const TFuels&) { return true; },
            [output](const TFuels&) { return output; }, QString());
}

}  // namespace

void SeveralFuelsPerUnit(TVersionConversion& C)
{
    if (C.Node) {
        ConvertUnitNode(*C.Alt, *C.Node);
        return;
    }
    const TMultiFuel mf(*C.Alt);
    for (TEnergyPlant* u : mf.Units()) {
        TOperState& s = *FirstOperState(*u);
        // An old id of 0 is stored too, so both lists have exactly one entry afterwards.
        SetSingleId(s.FuelInputIDs(), s.FuelID());
        SetSingleId(s.FuelOutputIDs(), s.FuelOutPutID());
    }
    for (TEnergyPlant* u : mf.Units()) {
        TOperState& s = *FirstOperState(*u);
        const uint32_t in = s.FuelID(), out = s.FuelOutPutID();
        if (s.PowerCurve().Count() == 0) continue;
        const TPowerCurve& p0 = s.PowerCurve().Items(0);
        for (int32_t i = 0; i < s.PowerCurve().Count(); ++i) {
            TPowerCurve& p = s.PowerCurve().Items(i);
            // A unit with either fuel gets an entry for every project fuel, but only the matching
            // ones are filled. With in = 3 and out = 5, fuel 3 takes the fuel column as Input,
            // fuel 5 the production column as Output, and the rest stay unfilled. With both ids 0
            // the list ends up empty and the old columns are kept.
            mf.FillEnergyTypes(
                p, p0, [in, out](const TFuels&) { return in != 0 || out != 0; },
                [in](const TFuels& f) { return f.UniqueID() == in; }, [out](const TFuels& f) { return f.UniqueID() == out; },
                QStringLiteral("0"));
            // The fuel columns are not in this list, because Fill rewrites their expressions while
            // moving them.
            for (TPowerValue pv : {pvElProd, pvElCon, pvHeatProd, pvHeatCon, pvProcHeatProd, pvProcHeatCon, pvCoolProd})
                p.SetColumnEx(pv, mf.RewritePapFuel(p.ColumnEx(pv)));
        }
    }
    // These four do not match inside one another: "FC(" does not occur in "FCCAP(", since the
    // parenthesis is part of the symbol.
    static const QString symbols[] = {QStringLiteral("FC("), QStringLiteral("FP("), QStringLiteral("FCCAP("), QStringLiteral("FPCAP(")};
    // A formula that cannot be rewritten ends the formula part only; the demands are
    // converted all the same.
    try {
        // Formulas already rewritten when an exception arrives keep their new text. Fuel lists and
        // curves are done before the try block, so a failure there is not caught here.
        for (int32_t group : {0, 1}) {
            TKVSubData* node = GroupNode(*C.Alt, 800, group);
            if (!node) continue;
            for (int32_t i = 0; i < node->SubData().Count(); ++i)
                for (const QString& sym : symbols) mf.AddFuelToUnitSymbol(node->SubData().Items(i), sym);
        }
        if (auto* eco = dynamic_cast<TecoExtCondBaseData*>(C.Alt->GetDataLevel0(800)))
            for (int32_t r = 0; r < eco->Ratios().Count(); ++r) {
                TRatioType& ratio = eco->Ratios().Items(r);
                QString f = ratio.Formula();
                // Each symbol works on the result of the one before, and the ratio is written once
                // at the end.
                for (const QString& sym : symbols) f = mf.AddFuelToSymbol(f, sym);
                if (f != ratio.Formula()) ratio.SetFormula(f);
            }
        if (TKVSubData* env = CategoryNode(*C.Alt, 750))
            for (int32_t i = 0; i < env->SubData().Count(); ++i) {
                TKVSubData& child = env->SubData().Items(i);
                // The category mixes two kinds of children: environment items go through all four
                // symbols, method collections only through the input-fuel rewrite of
                // RewriteMethod.
                if (dynamic_cast<TEnvironmentdata*>(child.BaseData())) {
                    for (const QString& sym : symbols) mf.AddFuelToUnitSymbol(child, sym);
                } else if (dynamic_cast<TEnvirMethodsBaseData*>(child.BaseData())) {
                    ForEachItem(&child, [&mf](TKVBaseData& d) {
                        if (auto* m = dynamic_cast<TEnvirMethodsData*>(&d)) mf.RewriteMethod(*m);
                    });
                }
            }
    } catch (const Exception& e) {
        LogConversionWarning(QStringLiteral("The fuel references of the formulas could not all be converted: %1").arg(e.Message()));
    } catch (const std::exception& e) {
        LogConversionWarning(QStringLiteral("The fuel references of the formulas could not all be converted: %1")
                                 .arg(QString::fromLocal8Bit(e.what())));
    }
    const TSettings* settings = Settings();
    ForEachItem(CategoryNode(*C.Alt, 500), [settings](TKVBaseData& d) {
        auto* m = dynamic_cast<TDemandData*>(&d);
        if (!m) return;
        m->SetDemandInputType(m->ShowAsTimeSeries() ? ditTimeSeries : ditNormal);
        // Without settings the input type is still converted and the power unit stays as stored.
        if (settings) m->SetPowerUnitAsStr(settings->GetPowerUnitStrByDemandType(m->DemandType(), QString()));
    });
}

}  // namespace kx
