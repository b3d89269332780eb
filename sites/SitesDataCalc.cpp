/*
 * Keeps the list of the current alternative's sites and derives from it lookups by index, UID and
 * name, the carriers exchanged between sites, the temperature zones of transmissions and the
 * unbalanced energy summed over the sites. UpdateInternalData collects the site pointers from the
 * document tree, and a site's index is its position in that list. SpecialStatusTest for site 0
 * finds the zones first and then their yearly supply and return series, which the tests of the
 * sites read. Totals of unbalanced energy are summed on first request and cached under a mutex
 * until InitializeResultTimeSeries empties the caches.
 */
#include "sites/SitesDataCalc.h"

#include <QtCore/QCoreApplication>
#include <algorithm>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ProjectMetaInformation.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "sites/Tarjan.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

QString SitesCalcText(const char* S)
{
    // Qt returns the source text itself when the context "SitesDataCalc" has no translation for
    // it, so a changed literal silently falls back to the untranslated text.
    return QCoreApplication::translate("SitesDataCalc", S);
}

// A name as the lookups and constants take it: without the blanks and control
// characters around it, in capitals.
QString SiteLookupKey(const QString& Name)
{
    // The half-open range b..e shrinks from both ends, so " Plant a" followed by a tab becomes
    // "PLANT A", and a name of blanks only ends with b == e and gives an empty key.
    qsizetype b = 0, e = Name.size();
    while (b < e && Name.at(b) <= QLatin1Char(' ')) ++b;
    while (e > b && Name.at(e - 1) <= QLatin1Char(' ')) --e;
    return Name.mid(b, e - b).toUpper();
}

// The calculation step in minutes; 60 stands in when there is no project data. ZoneSeries
// multiplies it by 60000 to get milliseconds.
int32_t SitesCalcStep()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data ? data->CalcPeriodLengthForCalculation() : 60;
}

}  // namespace

TSitesDataCalc::~TSitesDataCalc()
{
    Clear();
}

// The list holds plain pointers to data items that belong to the document's nodes, so clearing
// drops the references and deletes no site.
void TSitesDataCalc::Clear()
{
    TRootBaseData::Clear();
    SiteData.clear();
    FSiteBaseData = nullptr;
}

void TSitesDataCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    TRootBaseData::UpdateInternalData(CalcBegin, CalcEnd);
    // Emptied before the node is looked up, so that an alternative without a sites node ends with
    // an empty list and not with pointers from the previous update.
    SiteData.clear();
    TKVMain* m = CurrentKVMain();
    TKVSubData* node = m ? m->SubDataById(ridSitesDataCalc) : nullptr;
    FSiteBaseData = node ? dynamic_cast<TSitedata*>(node->BaseData()) : nullptr;
    if (!node) return;
    for (int32_t i = 0; i < node->SubData().Count(); ++i)
        if (auto* s = dynamic_cast<TSitedata*>(node->SubData().Items(i).BaseData())) {
            // Refreshes the working copies of the hydraulic formulas. ZoneSeries reads those
            // copies, so a changed formula reaches the zone series only after this update.
            s->UpdateInternal(CalcBegin, CalcEnd);
            SiteData.push_back(s);
        }
}

// --- lookups ----------------------------------------------------------------------------------------------

TSitedata* TSitesDataCalc::GetSiteData(int32_t Ndx) const
{
    // The tolerant access: any index outside the list, including the -1 of UIDToSiteNdx, gives
    // nullptr. UidToData relies on this for unknown UIDs.
    return Ndx >= 0 && Ndx < SiteListCount() ? SiteData[size_t(Ndx)] : nullptr;
}

uint32_t TSitesDataCalc::SiteNdxToUID(int32_t Ndx) const
{
    const TSitedata* s = GetSiteData(Ndx);
    return s ? s->UniqueID() : 0;
}

int32_t TSitesDataCalc::UIDToSiteNdx(uint32_t UID) const
{
    for (size_t i = 0; i < SiteData.size(); ++i)
        if (SiteData[i]->UniqueID() == UID) return int32_t(i);
    return -1;
}

TSitedata* TSitesDataCalc::UidToData(uint32_t AUId) const
{
    return GetSiteData(UIDToSiteNdx(AUId));
}

QString TSitesDataCalc::UidToSiteName(uint32_t AUid) const
{
    const TSitedata* s = UidToData(AUid);
    // An unknown UID yields the text "-1", not an empty string, so callers cannot detect a missing
    // site by testing for emptiness.
    return s ? s->GetDataName() : QStringLiteral("-1");
}

uint32_t TSitesDataCalc::UniqueId(int32_t AIndex) const
{
    // An empty list gives 0 for whatever index is passed; only with sites present does a bad index
    // raise ERangeError. SiteNdxToUID, in contrast, returns 0 in both cases.
    if (SiteData.empty()) return 0;
    if (AIndex < 0 || AIndex >= SiteListCount()) throw ERangeError(QStringLiteral("Range check error"));
    return SiteData[size_t(AIndex)]->UniqueID();
}

QString TSitesDataCalc::SiteName(int32_t ASiteNdx) const
{
    if (ASiteNdx < 0 || ASiteNdx >= SiteListCount()) throw ERangeError(QStringLiteral("Range check error"));
    return SiteData[size_t(ASiteNdx)]->GetDataName();
}

uint32_t TSitesDataCalc::SiteNameToUid(const QString& ASiteName) const
{
    // Upper and lower case and surrounding whitespace do not count. If two sites share a name, the
    // first in list order wins; 0 means that no site matched.
    const QString key = ASiteName.trimmed().toUpper();
    for (const TSitedata* s : SiteData)
        if (s->GetDataName().trimmed().toUpper() == key) return s->UniqueID();
    return 0;
}

void TSitesDataCalc::SiteNames(TObjectStringList& SL) const
{
    for (const TSitedata* s : SiteData) {
        // Names and UIDs are appended in step, so entry i of one list belongs to entry i of the
        // other as long as both had equal length on entry. Earlier content stays.
        SL.Strings << s->GetDataName();
        SL.Objects << s->UniqueID();
    }
}

// OriginSiteID 0 takes all transmissions of the site; another value keeps only those between the
// two sites. Pairs are collected per transmission without removing duplicates, so a carrier
// arriving over two lines can appear twice.
std::vector<TFuelColorPair> TSitesDataCalc::GetSiteInputFuels(const TSitedata& aSiteData, uint32_t OriginSiteID) const
{
    std::vector<TFuelColorPair> out;
    TTransmissionCalc* trans = GetTransmissionCalc();
    if (!trans) return out;
    const uint32_t id = aSiteData.UniqueID();
    for (int32_t i = 0; i < trans->GetDataCountBySite(id); ++i) {
        TTransmissionData* t = trans->GetDataBySite(i, id);
        if (!t || (OriginSiteID != 0 && !t->IsTransmissionBetween(id, OriginSiteID))) continue;
        // What a transmission puts out at this site is an input of the site; GetSiteOutputFuels
        // mirrors this with GetInputFuels.
        for (const TFuelColorPair& p : t->GetOutputFuels(id)) out.push_back(p);
    }
    return out;
}

std::vector<TFuelColorPair> TSitesDataCalc::GetSiteOutputFuels(const TSitedata& aSiteData,
                                                               uint32_t OriginSiteID) const
{
    std::vector<TFuelColorPair> out;
    TTransmissionCalc* trans = GetTransmissionCalc();
    if (!trans) return out;
    const uint32_t id = aSiteData.UniqueID();
    for (int32_t i = 0; i < trans->GetDataCountBySite(id); ++i) {
        TTransmissionData* t = trans->GetDataBySite(i, id);
        if (!t || (OriginSiteID != 0 && !t->IsTransmissionBetween(id, OriginSiteID))) continue;
        for (const TFuelColorPair& p : t->GetInputFuels(id)) out.push_back(p);
    }
    return out;
}

void TSitesDataCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    // Sites enter formulas as constants whose value is their UID. 0 is free for "All Sites"
    // because the lookups here use 0 for "no particular site".
    AArtFormula.AddUserConstant(QStringLiteral("All Sites"), QStringLiteral("0"));
    for (TSitedata* s : SiteData) {
        // Caught per site, so one name that the formula object rejects does not keep the remaining
        // sites from being registered. The message stays with the site even when the formula is
        // silent.
        try {
            AArtFormula.AddUserConstant(SiteLookupKey(s->GetDataName()), QString::number(s->UniqueID()));
        } catch (const Exception& e) {
            if (!AArtFormula.Silent()) ReportEventMessage(e.Message(), etError);
            s->NameOrSymbolError = e.Message();
        }
    }
}

// --- temperature zones ----------------------------------------------------------------------------------

void TSitesDataCalc::CalcTemperatureZones()
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    if (!fuels || SiteData.empty()) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t fuelId = fuels->NdxToUid(f);
        // Each carrier gets a graph of its own, with the site indexes as nodes, since two sites
        // may be linked for one carrier and separate for another.
        TTarjan graph(SiteCount());
        if (trans)
            for (int32_t i = 0; i < trans->GetDataCount(); ++i) {
                const TTransmissionData* t = trans->GetData(i);
                if (t->FuelId() != fuelId) continue;
                const int32_t a = UIDToSiteNdx(t->SiteA());
                const int32_t b = UIDToSiteNdx(t->SiteB());
                if (a < 0 || b < 0) {
                    // A line to a site that is not in the list joins no zone.
                    SitesCalcLogWarning(
                        SitesCalcText("Transmission %1 connects a site that does not exist; it is left out of "
                                      "the temperature zones")
                            .arg(t->GetDataName()));
                    continue;
                }
                // Edges are directed, and a zone is a strongly connected component: sites that can
                // reach each other both ways. A line that only carries from A to B leaves them in
                // two zones, while A to B, B to C and C to A join all three.
                if (t->SiteACanTransmitToB()) graph.AddEdge(a, b);
                if (t->SiteBCanTransmitToA()) graph.AddEdge(b, a);
            }
        // The components must be complete before the loop below reads them. That loop also appends
        // a default hydraulic item to a site that has none for the carrier.
        graph.SCC();
        for (int32_t s = 0; s < SiteListCount(); ++s)
            SiteData[size_t(s)]->HydraulicSiteDataColl().GetItemByFuelID(fuelId).TempZoneNdx = graph.GetResultNdx(s);
    }
}

// True only if each site has a zone and both stored formulas for the carrier. The lookup creates a
// missing item, whose zone is still -1, so such a site gives false. An empty list gives true.
bool TSitesDataCalc::PopulateSupplyAndReturnTemperaturesPossible(uint32_t AfuelID)
{
    for (TSitedata* s : SiteData) {
        const TSitesHydraulicCollItem& it = s->HydraulicSiteDataColl().GetItemByFuelID(AfuelID);
        if (it.TempZoneNdx == -1 || it.RequiredSupplyTempMin().isEmpty() || it.DeliveredReturnTempMin().isEmpty())
            return false;
    }
    return true;
}

std::unique_ptr<TTimeValue> TSitesDataCalc::ZoneSeries(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB,
                                                       TDateTime adtE, int32_t AYearNdx, bool Supply) const
{
    auto result = std::make_unique<TTimeValue>();
    if (SiteData.empty()) return result;
    TSitesHydraulicCollItem& first = SiteData[0]->HydraulicSiteDataColl().GetItemByFuelID(AFuelID);
    // One expression is built for the whole zone: sites with "60" and "70" give "Max(60;70)". The
    // flag of the first site's item decides between Min and Max for the supply and the return
    // series alike, whichever zone is asked for.
    QString text = first.ReturnTempIsHigher ? QStringLiteral("Min(") : QStringLiteral("Max(");
    bool any = false;
    for (TSitedata* s : SiteData) {
        const TSitesHydraulicCollItem& it = s->HydraulicSiteDataColl().GetItemByFuelID(AFuelID);
        const QString& f = Supply ? it.RequiredSupplyTempMinUnsaved : it.DeliveredReturnTempMinUnsaved;
        if (it.TempZoneNdx != ZoneNdx || f.isEmpty()) continue;
        text += f + QLatin1Char(';');
        any = true;
    }
    // Removes the semicolon after the last argument, which would otherwise leave an empty argument
    // before the bracket.
    if (any) text.chop(1);
    text += QLatin1Char(')');
    const int32_t step = SitesCalcStep();
    if (!any) {
        const int64_t startMs = DateTimeToMilliseconds(AdtB);
        TDateTime t = AdtB;
        // With no formula in the zone the series is 0 at each step from AdtB up to, but not
        // including, adtE; a day at 60 minutes gives 24 points. Times are computed from the start
        // and not by repeated addition, so rounding does not build up. The step must be positive
        // for the loop to end.
        for (int64_t i = 1; t < adtE; ++i) {
            result->InsertTimeValue(t, 0);
            t = MillisecondsToDateTime(startMs + i * int64_t(step) * 60000);
        }
        return result;
    }
    TKXArtExpression expr;
    expr.SetecoCalcType(ectUpdateTS);
    expr.SetYndx(AYearNdx);
    // The external-condition symbols have to be registered before Compile, because the site
    // formulas may refer to time series by symbol.
    if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(expr);
    expr.SetSilent(true);
    expr.Compile(text);
    return expr.ComputeToTimeValue(AdtB, adtE, step);
}

std::unique_ptr<TTimeValue> TSitesDataCalc::GetSupplyTempInZone(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB,
                                                                TDateTime adtE, int32_t AYearNdx) const
{
    return ZoneSeries(AFuelID, ZoneNdx, AdtB, adtE, AYearNdx, true);
}

std::unique_ptr<TTimeValue> TSitesDataCalc::GetReturnTempInZone(uint32_t AFuelID, int32_t ZoneNdx, TDateTime AdtB,
                                                                TDateTime adtE, int32_t AYearNdx) const
{
    return ZoneSeries(AFuelID, ZoneNdx, AdtB, adtE, AYearNdx, false);
}

void TSitesDataCalc::PopulateSupplyAndReturnTemperatures()
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const int32_t months = ext->MonthsInCalculationNew();
    const int32_t yearSlots = ext->YearSlotsInCalculation();
    // Year slots count from the first day of the starting month, not from January: with a start in
    // April, slot 0 runs from April to the next April and slot 1 follows directly.
    const TDateTime first = StartOfTheMonth(ext->CalcStartTime());
    for (TSitedata* s : SiteData) {
        TSitesHydraulicColl& coll = s->HydraulicSiteDataColl();
        for (int32_t i = 0; i < coll.Count(); ++i) {
            TSitesHydraulicCollItem& it = coll.Items(i);
            // Frees the old series and sizes the slots by months: 18 months give (18 - 1) div 12 +
            // 1 = 2 slots. The setters below raise ERangeError outside them, hence the second
            // limit in the loop.
            it.ResetZoneSeries(months);
            for (int32_t y = 0; y < yearSlots && y < it.ZoneSeriesSlots(); ++y) {
                const TDateTime b = IncMonth(first, 12 * y);
                const TDateTime e = IncMonth(b, 12);
                auto sup = std::make_unique<TTimeValue>();
                auto ret = std::make_unique<TTimeValue>();
                // TempZoneNdx must already be set by CalcTemperatureZones, as it selects the sites
                // whose formulas are combined. Sites in the same zone evaluate the same
                // expression, and each item owns its own result.
                sup->AddTimeValue(*GetSupplyTempInZone(it.FuelId(), it.TempZoneNdx, b, e, y), nullptr);
                ret->AddTimeValue(*GetReturnTempInZone(it.FuelId(), it.TempZoneNdx, b, e, y), nullptr);
                it.SetSupplyTempInZoneTV(y, std::move(sup));
                it.SetReturnTempInZoneTV(y, std::move(ret));
            }
        }
    }
}

void TSitesDataCalc::SpecialStatusTest(int32_t ASiteNdx)
{
    TSitedata* site = GetSiteData(ASiteNdx);
    if (!site) return;
    site->StatusSpecial = stOk;
    TTransmissionCalc* trans = GetTransmissionCalc();
    // The zone work covers all sites at once and is therefore done only in the test of site 0.
    // That site has to be tested first, or the others compare series from an earlier run.
    if (ASiteNdx == 0 && trans && trans->IncludeTransmissionConstraints()) {
        CalcTemperatureZones();
        trans->PopulateAGroundTemperatures();
        PopulateSupplyAndReturnTemperatures();
    }
    TExtCondCalc* ext = GetExtCondCalc();
    const int32_t years = ext ? ext->YearsInCalculation() : 0;
    TSitesHydraulicColl& coll = site->HydraulicSiteDataColl();
    for (int32_t i = 0; i < coll.Count(); ++i) {
        const TSitesHydraulicCollItem& it = coll.Items(i);
        const bool constants = IsNumericFormula(it.RequiredSupplyTempMin()) && IsNumericFormula(it.DeliveredReturnTempMin());
        for (int32_t y = 0; y < years; ++y) {
            const TTimeValue* sup = it.SupplyTempInZoneTV(y);
            const TTimeValue* ret = it.ReturnTempInZoneTV(y);
            // Years without series are skipped, which includes the case that the zone series have
            // never been populated.
            if (!sup || !ret || sup->Count() < 2) continue;
            const int32_t n = constants ? 1 : std::min(sup->Count(), ret->Count());
            for (int32_t p = 0; p < n; ++p)
                if (ret->ValuesArray()[size_t(p)] > sup->ValuesArray()[size_t(p)]) {
                    site->StatusSpecial = stError;
                    // Zones count from 0 internally and from 1 in the message, so TempZoneNdx 0 is
                    // reported as zone 1.
                    site->ErrorlistAdd(site->GetDataName(),
                                       SitesCalcText("Calculated supply temperature must be higher than calculated "
                                                     "return temperature, in transmission zone : %1")
                                           .arg(it.TempZoneNdx + 1));
                    break;
                }
            // Ends the year loop after the first violation, so a carrier adds at most one message
            // per site.
            if (site->StatusSpecial == stError) break;
        }
    }
}

void TSitesDataCalc::ApplyHydraulicTemperatureDefaults()
{
    for (TSitedata* s : SiteData) {
        TSitesHydraulicColl& coll = s->HydraulicSiteDataColl();
        for (int32_t i = 0; i < coll.Count(); ++i) {
            TSitesHydraulicCollItem& it = coll.Items(i);
            // Only empty formulas are filled, each on its own: a carrier with a supply formula but
            // no return formula keeps the former and gets a default for the latter.
            if (it.DeliveredReturnTempMin().isEmpty()) it.SetDeliveredReturnTempMin(DefaultReturnTempMin(it.FuelId()));
            if (it.RequiredSupplyTempMin().isEmpty()) it.SetRequiredSupplyTempMin(DefaultSupplyTempMin(it.FuelId()));
        }
    }
}

// --- unbalanced energy -----------------------------------------------------------------------------------

void TSitesDataCalc::InitializeResultTimeSeries(int32_t NMonth)
{
    {
        // The totals are owned by the caches, so pointers handed out by TotalOf may dangle after
        // this. The lock covers the caches only; the sites' collections are emptied after it is
        // released.
        std::lock_guard lock(FCacheMutex);
        FTotalMissingConsumption.clear();
        FTotalMissingProduction.clear();
    }
    for (TSitedata* s : SiteData) s->InitializeResultTimeSeries(NMonth);
}

// Cache and Coll must name the same quantity, because the key holds only carrier and year. The
// lock is held while summing, so threads asking for the same total wait and the sum is built once.
TTimeValue* TSitesDataCalc::TotalOf(QHash<TImbalanceKey, std::shared_ptr<TTimeValue>>& Cache, uint32_t AFuelId,
                                    int32_t AYearNdx, TImbalanceCollection& (TSitedata::*Coll)())
{
    const TImbalanceKey key{AFuelId, AYearNdx};
    std::lock_guard lock(FCacheMutex);
    const auto it = Cache.constFind(key);
    if (it != Cache.cend()) return it.value().get();
    std::vector<const TTimeValue*> parts;
    for (TSitedata* s : SiteData)
        if (const TTimeValue* v = (s->*Coll)().GetValue(AFuelId, AYearNdx)) parts.push_back(v);
    std::shared_ptr<TTimeValue> sum;
    if (!parts.empty()) {
        // The step series added point by point: at every time of any part the sum of
        // the parts' values there (a part counts 0 before its first point).
        sum = std::make_shared<TTimeValue>();
        std::vector<double> times;
        for (const TTimeValue* p : parts) times.insert(times.end(), p->Times().begin(), p->Times().end());
        std::sort(times.begin(), times.end());
        // Removes only neighbouring equal values, so it needs the sort above. For example, a part
        // with 10 from time 0 and 20 from time 2, plus a part with 5 from time 1, gives 10, 15 and
        // 25 at times 0, 1 and 2.
        times.erase(std::unique(times.begin(), times.end()), times.end());
        for (double t : times) {
            double v = 0;
            for (const TTimeValue* p : parts)
                if (p->Count() > 0 && t >= p->Times().front()) v += p->Value(t);
            sum->InsertTimeValue(t, v);
        }
    }
    // A null sum is stored too, so a key without any series is not searched again. Series added to
    // a site later do not show until the caches are cleared.
    Cache.insert(key, sum);
    return sum.get();
}

TTimeValue* TSitesDataCalc::GetTotalAMissingDemand(uint32_t AFuelId, int32_t AYearNdx)
{
    return TotalOf(FTotalMissingProduction, AFuelId, AYearNdx, &TSitedata::AInternalMissingProduction);
}

TTimeValue* TSitesDataCalc::GetTotalAMissingProduction(uint32_t AFuelId, int32_t AYearNdx)
{
    return TotalOf(FTotalMissingConsumption, AFuelId, AYearNdx, &TSitedata::AInternalMissingConsumption);
}

// --- meta information ---------------------------------------------------------------------------------------

void TSitesDataCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = CurrentKVMain();
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    TProjMetaInformation& meta = pid->ProjMetaInfo();
    meta.SiteImages.clear();
    const auto& png = SitesServices().SiteDiagramPng;
    int32_t counter = 0;
    {
        // The loop switches the current alternative because GetSitesDataCalc depends on it; the
        // guard puts the previous one back when the block ends, also on an exception.
        TCurrentKVMainGuard restore;
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            TKVMain* alt = list.Items(a);
            SetCurrentKVMain(alt);
            const TSitesDataCalc* calc = GetSitesDataCalc();
            if (!calc) continue;
            const QString prefix = a == 0 ? QString() : alt->GetAltName() + QStringLiteral(" - ");
            auto addPicture = [&](uint32_t SiteId, int32_t Number, const QString& Description) {
                const QByteArray bytes = png ? png(*alt, SiteId) : QByteArray();
                // Without a picture no entry is made, but the callers advance the counter anyway,
                // so file numbers may have gaps and do not depend on which pictures succeeded.
                if (bytes.isEmpty()) return;
                TProjMetaImage img;
                img.Filename = QString::asprintf("SiteImages/%.3d.png", Number);
                img.Description = Description;
                img.PngImage = bytes;
                meta.SiteImages << img;
            };
            // Site id 0 requests the overview, which exists only with several sites. A first
            // alternative with three sites uses 000 for it and 001 to 003 for the sites; a second
            // one with a single site continues at 004.
            if (calc->SiteListCount() > 1) {
                addPicture(0, counter, prefix + SitesCalcText("Overview"));
                ++counter;
            }
            // The start number is fixed here because counter itself grows in the loop; b + s
            // therefore equals counter at each pass.
            const int32_t b = counter;
            for (int32_t s = 0; s < calc->SiteListCount(); ++s) {
                addPicture(calc->SiteNdxToUID(s), b + s, prefix + calc->SiteName(s));
                ++counter;
            }
        }
    }
    meta.Data.NumOfSites = SiteCount();
    meta.Data.RegionsModule = SiteCount() > 1;
}

TSitesDataCalc* GetSitesDataCalc()
{
    return GetRootDataAs<TSitesDataCalc>(ridSitesDataCalc);
}

}  // namespace kx
