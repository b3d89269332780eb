// The steps for data saved up to version 4.5.340, and the ids of the category and
// group nodes that a final pass makes one across the alternatives.
#include "interchange/ConversionSteps.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyData.h"
#include "economy/EconomyFinancingData.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/WindFarmData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageInletOutletData.h"

#include <algorithm>

namespace kx {

// --- reaching the data ---------------------------------------------------------------------

TKVSubData* CategoryNode(TKVMain& Alt, int32_t BaseId) { return Alt.SubDataById(BaseId); }

// Gives null when the category is absent or Index lies outside 0 to Count - 1. The walkers below
// treat a null node as an empty one, so a step can pass the result straight on.
TKVSubData* GroupNode(TKVMain& Alt, int32_t BaseId, int32_t Index)
{
    TKVSubData* category = CategoryNode(Alt, BaseId);
    if (!category || Index < 0 || Index >= category->SubData().Count()) return nullptr;
    return &category->SubData().Items(Index);
}

// Visits the direct children only, in list order, and passes over nodes without data. Visit must
// not add or remove children, because the loop goes by position and rereads the count on each
// pass.
void ForEachItem(TKVSubData* Node, const std::function<void(TKVBaseData&)>& Visit)
{
    if (!Node) return;
    for (int32_t i = 0; i < Node->SubData().Count(); ++i)
        if (TKVBaseData* item = Node->SubData().Items(i).BaseData()) Visit(*item);
}

// Goes down through payment groups, depth first. A group is handed to Visit before the payments
// inside it, so a Visit that wants plain payments has to test PaymentType itself. For the list A,
// G(B, C), D the order is A, G, B, C, D.
void ForEachPayment(TKVSubData* Node, const std::function<void(TKVBaseData&)>& Visit)
{
    if (!Node) return;
    for (int32_t i = 0; i < Node->SubData().Count(); ++i) {
        TKVSubData& child = Node->SubData().Items(i);
        TKVBaseData* item = child.BaseData();
        if (!item) continue;
        Visit(*item);
        if (auto* e = dynamic_cast<TEconomyData*>(item); e && e->PaymentType() == ptPaymentGroup)
            ForEachPayment(&child, Visit);
    }
}

void ForEachEnergyPlant(TKVMain& Alt, const std::function<void(TEnergyPlant&)>& Visit)
{
    ForEachItem(CategoryNode(Alt, 600), [&Visit](TKVBaseData& d) {
        if (auto* u = dynamic_cast<TEnergyPlant*>(&d)) Visit(*u);
    });
}

void ForEachProductionUnit(TKVMain& Alt, const std::function<void(TEnergyPlant&)>& Visit)
{
    ForEachEnergyPlant(Alt, [&Visit](TEnergyPlant& u) {
        if (u.EnergyPlantType() == eptProdUnit) Visit(u);
    });
}

// Gives null for a unit without operating states, so callers test it first. The pointer leads into
// the unit's own collection.
TOperState* FirstOperState(TEnergyPlant& Unit)
{
    return Unit.OperState().Count() > 0 ? &Unit.OperState().Items(0) : nullptr;
}

// Finds Old without regard to case, but inserts New exactly as written and only at the first place
// found: "month(1)" with "Month(" and "IfMonth(" gives "IfMonth(1)". Text without Old comes back
// equal, which lets callers compare before and after to see whether there is anything to store.
QString ReplaceFirst(const QString& Text, const QString& Old, const QString& New)
{
    const qsizetype at = Text.indexOf(Old, 0, Qt::CaseInsensitive);
    if (at < 0) return Text;
    QString s = Text;
    s.replace(at, Old.size(), New);
    return s;
}

// Folds case for ASCII letters only; other letters must match exactly. So "HOCH" equals "Hoch",
// while "HØJ" differs from "Høj", since Ø and ø lie above 127 and are not folded.
bool SameAsciiText(const QString& A, const QString& B)
{
    if (A.size() != B.size()) return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        QChar a = A.at(i), b = B.at(i);
        if (a.unicode() < 128) a = a.toLower();
        if (b.unicode() < 128) b = b.toLower();
        if (a != b) return false;
    }
    return true;
}

namespace {

TProjectID* ProjectIdent()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

bool OneOf(const QString& Text, std::initializer_list<const char*> Words)
{
    // Words such as "Høj" hold letters outside ASCII and have to be decoded as UTF-8 before the
    // comparison, or they would match nothing.
    for (const char* w : Words)
        if (SameAsciiText(Text, QString::fromUtf8(w))) return true;
    return false;
}

void MoveToMonthStart(TTimeValue& Series)
{
    // Both copies have to be taken before Clear empties the series. They run in parallel: 100 on
    // 15 March and 50 on 20 March end as one entry of 150 on 1 March.
    const std::vector<double> times = Series.Times();
    const std::vector<double> values = Series.ValuesArray();
    Series.Clear();
    // Two amounts of one month are both kept: they add up on its first day.
    for (size_t i = 0; i < times.size(); ++i) Series.InsertOrAddTimeValue(StartOfTheMonth(times[i]), values[i]);
}

}  // namespace

// --- the steps ---------------------------------------------------------------------------------

void MoveInvestmentsToMonthStart(TVersionConversion& C)
{
    ForEachItem(GroupNode(*C.Alt, 800, 3), [](TKVBaseData& d) {
        if (auto* f = dynamic_cast<TFinancingData*>(&d)) MoveToMonthStart(f->Disbursement());
    });
    ForEachItem(GroupNode(*C.Alt, 800, 2), [](TKVBaseData& d) {
        if (auto* i = dynamic_cast<TInvestmentData*>(&d)) MoveToMonthStart(i->Investment());
    });
}

void SetDataProviderClass(TVersionConversion& C)
{
    TKVSubData* ext = CategoryNode(*C.Alt, 200);
    if (!ext) return;
    for (int32_t i = 0; i < ext->SubData().Count(); ++i) {
        TKVSubData& n = ext->SubData().Items(i);
        // The first node with this form gets the class name and ends the search; later nodes with
        // the same form stay as they are.
        if (n.FormClassName != QLatin1String("TDataProviderBaseForm")) continue;
        n.SetDataClassName(QStringLiteral("TDataProviderBaseBaseData"));
        return;
    }
}

void ExtendShortCalcPeriod(TVersionConversion& C)
{
    auto* ext = dynamic_cast<TExtCond*>(C.Alt->GetDataLevel0(200));
    const TProjectID* pid = ProjectIdent();
    // The period is lengthened only when it covers less than 365 days and the project uses one of
    // the three modules. The start stays, and a CalcYear below 1 counts as 1. With a start on 1
    // January and CalcYear 3, the end falls 36 months later, again on 1 January.
    if (ext && pid && ext->StoredCalcEnd() - ext->StoredCalcStart() < 365 &&
        (pid->DesignModuleSelected() || pid->InvestModuleSelected() || pid->BudgetModuleSelected())) {
        const int32_t years = ext->CalcYear >= 1 ? ext->CalcYear : 1;
        ext->SetCalcEnd(IncMonth(ext->StoredCalcStart(), 12 * years));
    }
    ForEachItem(CategoryNode(*C.Alt, 400), [](TKVBaseData& d) {
        auto* f = dynamic_cast<TFuels*>(&d);
        if (!f) return;
        // A fuel that is not advanced becomes simple even when ShowAsTimeSeries is set, because
        // both other cases ask for Advanced first.
        if (f->Advanced() && f->ShowAsTimeSeries()) f->SetFuelInputType(fitTimeSeries);
        else if (f->Advanced()) f->SetFuelInputType(fitMonthly);
        else f->SetFuelInputType(fitSimple);
    });
}

void RenamePrivateWireSymbols(TVersionConversion& C)
{
    const auto rename = [](TKVBaseData& d) {
        auto* e = dynamic_cast<TEconomyData*>(&d);
        if (!e || e->PaymentType() != ptPayment) return;
        QString f = e->PaymentSelectFormular();
        f = ReplaceFirst(f, QStringLiteral("KWK2016_EPExported"), QStringLiteral("PrivateWire_EPExported"));
        f = ReplaceFirst(f, QStringLiteral("KWK2016_EPCoveringOwnDemand"), QStringLiteral("PrivateWire_EPCoveringOwnDemand"));
        f = ReplaceFirst(f, QStringLiteral("Month("), QStringLiteral("IfMonth("));
        // The setter is called only when a replacement took place, so formulas without the old
        // names are not written again.
        if (f != e->PaymentSelectFormular()) e->SetPaymentSelectFormular(f);
    };
    ForEachPayment(GroupNode(*C.Alt, 800, 0), rename);
    ForEachPayment(GroupNode(*C.Alt, 800, 1), rename);
}

void ReplacePriorityWords(TVersionConversion& C)
{
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s) return;
        // High turns into a large negative number and Low into a large positive one, so the lower
        // number stands for the higher priority. The second test can follow without an else,
        // because the number just written matches none of the words.
        if (OneOf(s->PriorityFunc(), {"High", "Høj", "Hoch"})) s->SetPriorityFunc(QStringLiteral("-999999999"));
        if (OneOf(s->PriorityFunc(), {"Low", "lav", "niedrig"})) s->SetPriorityFunc(QStringLiteral("999999999"));
    });
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s) return;
        if (OneOf(s->MaxAllowedFunc(), {"Høj", "Hoch"})) s->SetMaxAllowedFunc(QStringLiteral("High"));
        else if (OneOf(s->MaxAllowedFunc(), {"lav", "niedrig"})) s->SetMaxAllowedFunc(QStringLiteral("Low"));
    });
}

void SortWindConversionTables(TVersionConversion& C)
{
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->ProductionUnitType() != puWindfarm) return;
        TConversionColl& rows = u.WindFarm().Conversiontable().TableElements();
        // The pairs are copied out, sorted by input and written back into the same row objects, so
        // the number of rows stays the same. Rows (5, 50) and (3, 30) become (3, 30) and (5, 50).
        // The sort is stable: rows with equal input keep their former order.
        std::vector<std::pair<double, double>> pairs;
        for (int32_t i = 0; i < rows.Count(); ++i) pairs.emplace_back(rows.Items(i).ConvInput(), rows.Items(i).ConvOutput());
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int32_t i = 0; i < rows.Count(); ++i) {
            rows.Items(i).SetConvInput(pairs[size_t(i)].first);
            rows.Items(i).SetConvOutput(pairs[size_t(i)].second);
        }
    });
}

void RenewPaymentUniqueIds(TVersionConversion& C)
{
    for (TKVSubData* n : {GroupNode(*C.Alt, 800, 0), GroupNode(*C.Alt, 800, 1), CategoryNode(*C.Alt, 750)})
        if (n) n->ResetUniqueID();
}

void FillEmptyPriorities(TVersionConversion& C)
{
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        if (TOperState* s = FirstOperState(u); s && s->PriorityFunc().isEmpty()) s->SetPriorityFunc(QStringLiteral("0"));
    });
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        if (TOperState* s = FirstOperState(u); s && s->MaxAllowedFunc().isEmpty())
            s->SetMaxAllowedFunc(QStringLiteral("0"));
    });
    ForEachItem(GroupNode(*C.Alt, 200, 1), [](TKVBaseData& d) {
        if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) w->SetUseWeekConservation(false);
    });
}

void RenameTaxFunctions(TVersionConversion& C)
{
    ForEachItem(GroupNode(*C.Alt, 800, 4), [](TKVBaseData& d) {
        auto* t = dynamic_cast<TTaxationData*>(&d);
        if (!t) return;
        QString f = t->TaxFormular();
        // Replaces all occurrences, not just the first, in any letter case: "Inc(Year(x))" becomes
        // "Increment(FiscalYear(x))". Text just inserted is not searched again within the same
        // call, so the "Year(" inside "FiscalYear(" is left alone.
        f.replace(QStringLiteral("Inc("), QStringLiteral("Increment("), Qt::CaseInsensitive);
        f.replace(QStringLiteral("Year("), QStringLiteral("FiscalYear("), Qt::CaseInsensitive);
        if (f != t->TaxFormular()) t->SetTaxFormular(f);
    });
}

void TidyWeatherDependence(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 500), [](TKVBaseData& d) {
        auto* m = dynamic_cast<TDemandData*>(&d);
        if (!m) return;
        // Demand without weather dependence loses all the settings that go with it. User-defined
        // ratios lose only the outdoor temperature symbol and the reference temperature, and the
        // other kinds keep both.
        if (!m->WeatherDependend()) {
            m->SetDaylyWeatherRatios(dwrTempDep);
            m->SetWeatherDependend(false);
            m->SetWeatherDepFraction(0);
            m->SetOutDoorTempSymbol(QString());
            m->SetReferenceTemperature(0);
        } else if (m->DaylyWeatherRatios() == dwrUserDefined) {
            m->SetOutDoorTempSymbol(QString());
            m->SetReferenceTemperature(0);
        }
        // Comes last, so that the flag ends up off whatever the setters before it do to it.
        m->SetCalcChanged(false);
    });
}

void TakeFirstPointPowerUnits(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->PowerCurve().Count() == 0) return;
        // Only the first point gets the unit of the plant. EnergyPlantUnitTexts reads these same
        // columns of the first point when it writes the units as texts, so all nine are filled.
        TPowerCurve& point = s->PowerCurve().Items(0);
        for (TPowerValue pv : {pvFuel, pvFuelProd, pvElCon, pvElProd, pvHeatCon, pvHeatProd, pvProcHeatCon,
                               pvProcHeatProd, pvCoolProd})
            point.SetLegacyColumnUnit(pv, u.PowerUnit());
    });
}

void StorageCapacitiesAsTexts(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 400), [](TKVBaseData& d) {
        auto* f = dynamic_cast<TFuels*>(&d);
        if (!f) return;
        if (f->Advanced()) {
            // A file without the key gives the loader's -1, kept as the text "-1".
            const double v = f->GetDeprecatedPropertyValue(QStringLiteral("FuelStorage")).toDouble();
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelStorageEx"), FloatToStr(v));
        } else {
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelStorageEx"), QStringLiteral("0"));
        }
    });
    ForEachItem(CategoryNode(*C.Alt, 650), [](TKVBaseData& d) {
        if (auto* b = dynamic_cast<TStStorageBatteryData*>(&d)) b->SetMaxBatteryCapacityEx(FloatToStr(b->MaxBatteryCapacity));
    });
}

// Works on the one TExtCondCalc of the program and not on C. Items of the series group lose their
// formula text, while those of the function group keep theirs and only get the type.
void SetTimeSeriesDataTypes(TVersionConversion&)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    ForEachItem(ext->GetTimeSeriesSubData(), [](TKVBaseData& d) {
        if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) {
            w->SetWeatherDataType(wdtTimeseries);
            w->SetFuncFormular(QString());
        }
    });
    ForEachItem(ext->GetTimeSeriesFunctionSubData(), [](TKVBaseData& d) {
        if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) w->SetWeatherDataType(wdtTSFunctions);
    });
}

void EnablePrivateWireOperation(TVersionConversion&)
{
    if (TProjectID* pid = ProjectIdent()) pid->SetPrivateWireOperationEnabled(true);
}

// Gives nodes at the same position one id across the alternatives. The first alternative has to be
// done first: SetUniqueID(0) drops its old ids for new ones, and the others then copy those.
// Pairing goes by position alone and stops at the end of the shorter list.
void UnifyCategoryUniqueIDs(TVersionConversion&)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    const TFormDataRegister& reg = FormDataRegister();
    const auto isGroup = [&reg](const QString& FormClassName) {
        // The first entry with this class name decides, and a class that is not registered counts
        // as no group.
        for (const TFormDataRegisterData& e : reg.Entries())
            if (e.FormClassName == FormClassName) return e.RootBaseID != -1;
        return false;
    };
    TKVMain& ref = *list.Items(0);
    TCurrentKVMainGuard keep;
    for (int32_t a = 0; a < list.Count(); ++a) {
        TKVMain& alt = *list.Items(a);
        SetCurrentKVMain(&alt);
        for (int32_t i = 0; i < alt.Root().Count() && i < ref.Root().Count(); ++i) {
            TKVSubData& own = alt.Root().Items(i);
            TKVSubData& theirs = ref.Root().Items(i);
            if (!own.BaseData() || !theirs.BaseData()) continue;
            const auto unify = [&](TKVSubData& o, TKVSubData& t) {
                if (&alt == &ref) o.BaseData()->SetUniqueID(0);
                else o.BaseData()->SetUniqueID(t.BaseData()->UniqueID());
            };
            unify(own, theirs);
            for (int32_t k = 0; k < own.SubData().Count() && k < theirs.SubData().Count(); ++k) {
                TKVSubData& oc = own.SubData().Items(k);
                TKVSubData& tc = theirs.SubData().Items(k);
                // Below the top level only groups take the common id; other items keep the one
                // they have.
                if (oc.BaseData() && tc.BaseData() && isGroup(oc.FormClassName)) unify(oc, tc);
            }
        }
    }
}

}  // namespace kx
