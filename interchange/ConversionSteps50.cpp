// The steps for data saved up to version 5.0.380 (but the diagram steps): project
// remarks as meta information, series names in functions, pounds and storage loss
// formulas, series colours, built-in production functions, the reference's project
// identification, operation restrictions and hydraulic data per carrier.
#include "interchange/ConversionSteps.h"

#include "document/GraphicalComponent.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectMetaInformation.h"
#include "document/RootDataRegister.h"
#include "document/Setting.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/ElectrolyzerData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageTempTopBottomData.h"

#include <cmath>
#include <limits>
#include <typeinfo>

namespace kx {

namespace {

// Gives null when entry 100 is absent or is of another type, so callers test the result before
// using it.
TProjectID* ProjectIdentOf(TKVMain& Alt) { return dynamic_cast<TProjectID*>(Alt.GetDataLevel0(100)); }

// Puts the break between the added lines only. An empty Text with the lines "a" and "b" becomes
// "a\r\nb", and an empty list leaves Text as it was.
void AppendLines(QString& Text, const QStringList& Lines)
{
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (i > 0) Text += QStringLiteral("\r\n");
        Text += Lines.at(i);
    }
}

// Collects the weather series of one group under category 200, in tree order. Items of another
// class are skipped. The pointers are borrowed from the tree, so the list must not outlive the
// nodes or be used to delete them.
std::vector<TExtCondWeather*> GroupSeries(TKVMain& Alt, int32_t Index)
{
    std::vector<TExtCondWeather*> list;
    ForEachItem(GroupNode(Alt, 200, Index), [&list](TKVBaseData& d) {
        if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) list.push_back(w);
    });
    return list;
}

// The operation restriction of every unit, then every storage, then every demand.
void ForEachRestriction(TKVMain& Alt, const std::function<void(TOperationRestrictionData&)>& Visit)
{
    ForEachEnergyPlant(Alt, [&Visit](TEnergyPlant& u) { Visit(u.RestrictionRecord()); });
    for (int32_t base : {650, 500})
        ForEachItem(CategoryNode(Alt, base), [&Visit](TKVBaseData& d) {
            // Items that carry no period restriction fail the cast and are passed over, so Visit
            // gets a valid record.
            if (auto* r = dynamic_cast<TPeriodRestrictedEUnitData*>(&d)) Visit(r->RestrictionRecord());
        });
}

// The call of a production function in a formula text: from the function's name (with
// an "xyz" before it) up to its closing parenthesis when an argument list follows.
void CallSpan(const QString& Text, const QString& Name, qsizetype& Start, qsizetype& End)
{
    // Name must occur in Text, which ProductionFunction checks first; otherwise Start would be -1.
    // For "2*xyzSolarHeatProd(1)+3" the name is found at 5, the prefix moves Start back to 2 and
    // the parenthesis at 20 sets End to 21, which leaves "2*" and "+3" outside the span.
    Start = Text.indexOf(Name, 0, Qt::CaseInsensitive);
    End = Start + Name.size();
    if (Start >= 3 && Text.mid(Start - 3, 3).compare(QLatin1String("xyz"), Qt::CaseInsensitive) == 0) Start -= 3;
    if (End < Text.size() && Text.at(End) == QLatin1Char('(')) {
        const qsizetype close = Text.indexOf(QLatin1Char(')'), End);
        // Without a closing parenthesis the call is taken to run to the end of the text.
        End = close < 0 ? Text.size() : close + 1;
    }
}

// The production function takes the whole text of a column that names it; anything
// else the text held is dropped, and the log names it.
void ProductionFunction(const TEnergyPlant& U, TPowerCurve& P, int32_t PointNo, const QString& Name, const QString& Suffix)
{
    // Suffix is either empty or an argument list, so the third heat pump point gets
    // "xyzElHeatPumpProd(2)".
    const QString text = QStringLiteral("xyz") + Name + Suffix;
    const QString lower = Name.toLower();
    // Only writes the log and changes no column. It needs the old text, so the callers below read
    // it before they store the new one.
    const auto replaced = [&](const QString& Old, const QString& What) {
        qsizetype start = 0, end = 0;
        CallSpan(Old, Name, start, end);
        const QString dropped = (Old.left(start) + Old.mid(end)).trimmed();
        // The trimmed remainder only decides whether to warn: a column that held just the call,
        // perhaps with blanks around it, is replaced silently. The message quotes the remainder
        // untrimmed and counts points from 1, while PointNo counts from 0.
        if (!dropped.isEmpty())
            LogConversionWarning(QStringLiteral("Unit \"%1\", power-curve point %2, %3: the formula %4 became %5; the text \"%6\" "
                                                "of the old formula was dropped")
                                     .arg(U.GetDataName())
                                     .arg(PointNo + 1)
                                     .arg(What, Old, text, Old.left(start) + Old.mid(end)));
    };
    for (TPowerValue pv : {pvElProd, pvElCon, pvHeatProd, pvProcHeatProd, pvCoolProd}) {
        const QString old = P.ColumnEx(pv);
        // The name is matched without regard to case, as in CallSpan, so a match here guarantees
        // that CallSpan finds a start position.
        if (!old.toLower().contains(lower)) continue;
        replaced(old, TPowerCurve::PowerCurveAsText(pv, true));
        P.SetColumnEx(pv, text);
    }
    // Outputs per energy type are stored outside the fixed columns above and need the same
    // replacement in a loop of their own.
    for (int32_t i = 0; i < P.energyTypes().Count(); ++i) {
        TPowerCurveElement& out = P.energyTypes().Items(i).Output();
        const QString old = out.StoredValueEx();
        if (!old.toLower().contains(lower)) continue;
        replaced(old, QStringLiteral("output of %1").arg(P.energyTypes().Items(i).eName()));
        out.SetValueEx(text);
    }
}

// Recognises the largest double used as a coordinate value. The tolerance is relative, about
// 1.8e296, because an absolute one would be lost at this size. Ordinary coordinates such as 0 or
// 180 are far outside it, and infinity and NaN give false.
bool IsLargestDouble(double V)
{
    const double max = std::numeric_limits<double>::max();
    return std::abs(V - max) <= 1e-12 * max;
}

}  // namespace

// Moves the identification and remark lines into the meta information, then replaces the thousand
// separator in the electrolyzers' capacity and heat output texts.
void ProjectDescriptionTexts(TVersionConversion& C)
{
    if (TProjectID* pid = ProjectIdentOf(*C.Alt)) {
        TProjMetaInformationData& meta = pid->ProjMetaInfo().Data;
        AppendLines(meta.ShortDesc, pid->ID());
        // The source is emptied once its lines are copied, so the text lives in one place and a
        // repeated run would append nothing more.
        pid->SetID({});
        AppendLines(meta.LongDesc, pid->ExtRem());
        pid->SetExtRem({});
    }
    const QChar sep = FormatSettings().ThousandSeparator;
    // The separator comes from the current format settings, not from the project data. With
    // anything but a comma or a point, such as a blank, the texts stay unchanged.
    if (sep != QLatin1Char(',') && sep != QLatin1Char('.')) return;
    ForEachEnergyPlant(*C.Alt, [sep](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->ProductionUnitType() != puElectrolyzer) return;
        TElectrolyzerData& e = u.Electrolyzer();
        // The replacement works in place, so it is done on a copy that is then stored. With a
        // comma as separator, "1,500" becomes "1", a tab and "500".
        e.SetElectricCapacity(QString(e.ElectricCapacity()).replace(sep, QLatin1Char('\t')));
        e.SetHeatOutPutStr(QString(e.HeatOutPutStr()).replace(sep, QLatin1Char('\t')));
    });
}

// Replaces the ids of series and functions by their names, in both formula texts of each function
// in group 1. Both lists are gathered once beforehand, as only formulas change here, not the tree.
void SeriesNamesInFunctions(TVersionConversion& C)
{
    const std::vector<TExtCondWeather*> series = GroupSeries(*C.Alt, 0);
    const std::vector<TExtCondWeather*> functions = GroupSeries(*C.Alt, 1);
    // Only an id that stands as a whole number names a series: the 12 of 125 or of 1.12
    // is no id 12. Each replacement is stored before the next id is looked for.
    const auto rename = [&](TExtCondWeather& F, bool Second) {
        for (const std::vector<TExtCondWeather*>* of : {&series, &functions})
            for (TExtCondWeather* x : *of) {
                // The text is read again for each candidate, so that a formula with several ids
                // keeps the names already put in.
                const QString text = Second ? F.FuncFormular2Param() : F.FuncFormular();
                const QString id = QString::number(x->UniqueID());
                // A quick test that spares most candidates the whole-number search. It also lets
                // partial matches through, which the comparison with the unchanged text then
                // filters out.
                if (!text.toLower().contains(id)) continue;
                const QString named = ReplaceWholeNumber(text, id, x->GetDataName());
                if (named == text) continue;
                if (Second) F.SetFuncFormular2Param(named);
                else F.SetFuncFormular(named);
            }
    };
    for (TExtCondWeather* f : functions) {
        rename(*f, false);
        rename(*f, true);
    }
}

void PoundsAndStorageLossFormulas(TVersionConversion& C)
{
    // This is a program setting rather than a value of the alternative being converted, and it may
    // be missing. The comparison ignores case, so "LB" is changed too.
    if (TSettings* s = Settings(); s && s->muMassCO2Str.compare(QLatin1String("lb"), Qt::CaseInsensitive) == 0)
        s->muMassCO2Str = QStringLiteral("Pounds");
    const QChar mark = FormatSettings().DecimalSeparator;
    ForEachItem(CategoryNode(*C.Alt, 650), [mark](TKVBaseData& d) {
        const std::type_info& t = typeid(d);
        // Compares exact classes, so a class derived from one of these three is not converted. The
        // unchecked cast below relies on this test.
        if (t != typeid(TStStorageHeatData) && t != typeid(TStStorageCoolData) && t != typeid(TStStorageProcHeatData)) return;
        auto& s = static_cast<TStStorageTempTopBottomData&>(d);
        // The default formulas must be filled in before the replacement below, so that decimal
        // marks in them are converted as well. User-defined formulas keep their content apart from
        // the mark.
        if (!s.UserDefinedLossFormulars()) {
            s.SetFormularFullStorage(s.GetDefaultFormularForLossAtFull());
            s.SetFormularEmptyStorage(s.GetDefaultFormularForLossAtEmpty());
        }
        // With a point as decimal mark, "0.5" becomes "0", a tab and "5".
        s.SetFormularFullStorage(QString(s.GetFormularFullStorage()).replace(mark, QLatin1Char('\t')));
        s.SetFormularEmptyStorage(QString(s.FormularEmptyStorage()).replace(mark, QLatin1Char('\t')));
    });
}

// Maps the colours of all items in the groups under category 200 to the active colour list: the
// old colour is turned into an index, and the list's colour at that index is stored.
void SeriesColoursOnActiveList(TVersionConversion& C)
{
    IKXV5GraphicData* graphics = KXV5GraphicData();
    TKVSubData* ext = CategoryNode(*C.Alt, 200);
    if (!graphics || !ext) return;
    for (int32_t g = 0; g < ext->SubData().Count(); ++g)
        ForEachItem(&ext->SubData().Items(g), [graphics](TKVBaseData& d) {
            d.SetColorIndex(-1);
            int32_t c = d.Color();
            // Colour 0 counts as not set here, and a weather series then supplies its own colour.
            // For other classes 0 goes on to the lookup.
            if (c == 0)
                if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) c = w->AGetColor();
            const int32_t i = graphics->ExchangeColorToDefaultIndex(c);
            // An index of -1 means that the colour has no counterpart, and the item keeps the
            // colour it has.
            if (i != -1) d.SetColor(graphics->GetColor(i));
        });
}

void BuiltInProductionFunctions(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        // Done in a pass of its own, before any power curve is touched. Units that produce
        // electricity keep their fuel connections.
        if (!u.Elproduction()) DeleteFuelConsumerConnections(u);
    });
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        // The first point is taken right below, so an empty curve has to be left out here.
        if (!s || s->PowerCurve().Count() == 0) return;
        TPowerCurve& first = s->PowerCurve().Items(0);
        switch (s->ProductionUnitType()) {
        case puWindfarm:
            // Wind and solar units have only their first power curve point converted, with a call
            // that takes no arguments.
            ProductionFunction(u, first, 0, QStringLiteral("WindPowerProdNow"), QString());
            break;
        case puSolarCollector:
        case puTubeSolarCollector:
            ProductionFunction(u, first, 0, QStringLiteral("SolarHeatProd"), QString());
            break;
        case puSolarPV:
            ProductionFunction(u, first, 0, QStringLiteral("SolarElecProd"), QString());
            break;
        case puElHeatPump:
            // A heat pump gets a call per point, with the point's zero-based index as argument. A
            // column that names both functions ends up with the production call, since the first
            // replacement removes the text the second one looks for.
            for (int32_t j = 0; j < s->PowerCurve().Count(); ++j) {
                const QString suffix = QStringLiteral("(%1)").arg(j);
                ProductionFunction(u, s->PowerCurve().Items(j), j, QStringLiteral("ElHeatPumpProd"), suffix);
                ProductionFunction(u, s->PowerCurve().Items(j), j, QStringLiteral("ElHeatPumpCon"), suffix);
            }
            break;
        default:
            break;
        }
    });
}

// Takes over the identification of the first project in the list, the reference, unless this
// alternative has modified its own. The alternative's meta information survives, while the
// description comes from the reference.
void ProjectIdentFromReference(TVersionConversion& C)
{
    TKVSubData* node = CategoryNode(*C.Alt, 100);
    auto* pid = node ? dynamic_cast<TProjectID*>(node->BaseData()) : nullptr;
    if (!pid || pid->ModifiedInAlternative() || KVMainList().Count() == 0) return;
    TKVSubData* ref = KVMainList().Items(0)->GetSubDataByIdAndBaseData(pid);
    auto* refPid = ref ? dynamic_cast<TProjectID*>(ref->BaseData()) : nullptr;
    if (!refPid) return;
    TProjMetaInformation meta;
    // Assign below would overwrite the meta information, so it is saved first and put back
    // afterwards.
    meta.Assign(pid->ProjMetaInfo());
    const QString description = refPid->Description();
    // When the alternative is itself the reference, both pointers are equal and there is nothing
    // to copy.
    if (refPid != pid) pid->Assign(*refPid);
    pid->SetProjMetaInfo(meta);
    pid->SetDescription(description);
    // Set after the copy, so that the flag reads unmodified whatever the reference carried.
    pid->SetModifiedInAlternative(false);
    pid->SetCalcChanged(true);
    C.Alt->RootDataRegister().UpdateInternalData(0, 0);
}

void RestrictionPlanPeriods(TVersionConversion& C)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Without a calculation object both limits are 0, and open ends below are then filled with 0.
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
    ForEachRestriction(*C.Alt, [start, end](TOperationRestrictionData& r) {
        r.SetRestrictionEnabled(true);
        r.SetOperationalToPlanPeriod(false);
        r.SetOperationalFromPlanPeriod(false);
        // A date of 0 marks an open end. With only the start date 0, the from flag is set and the
        // start takes the beginning of the calculation period, while the given end stays. With
        // both dates 0 neither flag is set and neither limit is written.
        if (r.ToDate() != 0 || r.FromDate() != 0) {
            r.SetOperationalToPlanPeriod(r.ToDate() == 0);
            r.SetOperationalFromPlanPeriod(r.FromDate() == 0);
        }
        if (r.GetOperationalToPlanPeriod()) r.SetOperationalTo(end);
        if (r.GetOperationalFromPlanPeriod()) r.SetOperationalFrom(start);
    });
}

void SiteHydraulicDataOfThreeCarriers(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 350), [](TKVBaseData& d) {
        auto* site = dynamic_cast<TSitedata*>(&d);
        if (!site) return;
        TSitesHydraulicColl& coll = site->HydraulicSiteDataColl();
        // Emptied first so that the site ends up with exactly the three items below and no carrier
        // twice.
        coll.Clear();
        // The order is return, supply, fuel. Heat inherits the site's old values, the other two
        // get fixed texts. For cooling the return of 20 is above the supply of 10, the reverse of
        // process heat.
        const std::tuple<QString, QString, uint32_t> items[] = {
            {site->DeliveredReturnTempMinOld(), site->RequiredSupplyTempMinOld(), kHeatFuelID},
            {QStringLiteral("60"), QStringLiteral("80"), kProcHeatFuelID},
            {QStringLiteral("20"), QStringLiteral("10"), kCoolingFuelID}};
        for (const auto& [ret, supply, fuel] : items) {
            TSitesHydraulicCollItem& item = coll.Add();
            item.SetDeliveredReturnTempMin(ret);
            item.SetRequiredSupplyTempMin(supply);
            item.SetFuelId(fuel);
        }
    });
    const TProjectID* pid = ProjectIdentOf(*C.Alt);
    const bool hydraulic = pid && pid->IncludeTransmissionConstraints();
    ForEachItem(CategoryNode(*C.Alt, 375), [hydraulic](TKVBaseData& d) {
        auto* t = dynamic_cast<TTransmissionData*>(&d);
        if (!t) return;
        // Electricity lines keep the fuel id they have; the others get the one that belongs to
        // their demand type.
        if (t->DemandType() != dtElectricity) t->SetFuelId(DemandTypeFuelID(t->DemandType()));
        // The project's choice applies to all transmissions alike. Without a project
        // identification they become simple ones.
        t->SetTransType(hydraulic ? ttHydraulic : ttSimple);
    });
    for (TExtCondWeather* w : GroupSeries(*C.Alt, 0)) {
        if (!w->LocationDefined()) continue;
        // Longitude and latitude are tested separately, so a valid value is kept even if the other
        // is reset to 0.
        if (IsLargestDouble(w->Longitude())) w->SetLongitude(0);
        if (IsLargestDouble(w->Latitude())) w->SetLatitude(0);
    }
}

// Switches off restrictions that cover the whole calculation period, since they restrict nothing.
// The rest are switched on.
void RestrictionsSpanningPeriod(TVersionConversion& C)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
    ForEachRestriction(*C.Alt, [start, end](TOperationRestrictionData& r) {
        r.SetRestrictionEnabled(true);
        // Both limits must match exactly, so a restriction that starts even a minute after the
        // period does stays enabled.
        if (r.GetOperationalTo() == end && r.GetOperationalFrom() == start) r.SetRestrictionEnabled(false);
    });
}

}  // namespace kx
