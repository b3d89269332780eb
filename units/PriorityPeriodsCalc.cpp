/*
 * Keeps a flat list of pointers to the market items found in the data tree and answers lookups by
 * kind, index, id, name and fuel by scanning that list in tree order. UpdateInternalData must have
 * run before the lookups mean anything, and again after the tree changes, because the list holds
 * plain pointers that the tree's own nodes back. Most index-based methods go through Wholesale,
 * which raises for a bad index, while the GetData and Uid lookups report a miss through their
 * result. RegisterPriorityPeriodsCalc hands the same answers to neighbouring libraries as
 * callbacks, which find the current container at each call, and FinalizePriorityPeriodsCalc takes
 * them out again.
 */
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>

#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "units/UnitsServices.h"

namespace kx {

TMarketsCalcServices& MarketsCalcServices()
{
    // A function-local static is built on first use, so a library may install its members during
    // start-up in whatever order the libraries register.
    static TMarketsCalcServices services;
    return services;
}

// Looks the container up afresh on each call, so the answer follows the current alternative.
// Callers must handle nullptr, which also comes back when the object under the id has another
// type.
TPriorityPeriodsCalc* GetPriorityPeriodsCalc()
{
    TRootDataRegister* reg = CurrentRootDataRegister();
    return reg ? dynamic_cast<TPriorityPeriodsCalc*>(reg->GetFromId(ridPriorityPeriodsCalc)) : nullptr;
}

namespace {

// A market's name as a formula constant: blanks and control characters around
// removed, upper case.
QString MarketConstantName(const QString& S)
{
    // The bounds test comes first in both loops, so a text of nothing but blanks ends with b equal
    // to e and gives an empty name.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32) ++b;
    while (e > b && S[e - 1].unicode() <= 32) --e;
    return S.mid(b, e - b).toUpper();
}

// Name comparison of the name searches: blanks around trimmed, case ignored.
QString MarketNameKey(const QString& S)
{
    // Strips the space character alone, unlike MarketConstantName: a leading tab stays part of the
    // key here but is dropped from the formula constant.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b] == QLatin1Char(' ')) ++b;
    while (e > b && S[e - 1] == QLatin1Char(' ')) --e;
    return S.mid(b, e - b).toUpper();
}

}  // namespace

TPriorityPeriodsCalc::TPriorityPeriodsCalc() : TRootBaseData(ridPriorityPeriodsCalc)
{
    // Stands in for the market of a project without wholesale markets.
    FDummyMarketData = std::make_unique<TPriorityPeriods>();
    // The dummy lives outside FData, so counts, indexes and id searches do not meet it.
    FDummyMarketData->SetMarketType(mtNone);
    FDummyMarketData->SetPeriodNames({});
}

TPriorityPeriodsCalc::~TPriorityPeriodsCalc()
{
    // Frees the series this object owns; the market pointers are merely dropped, since the items
    // belong to the data tree.
    ClearTimeSeries();
    FData.clear();
}

// Finds the alternative whose register holds this very object, which need not be the current one
// when several are open. The result is cached, so the list is searched until the first hit and not
// afterwards.
TKVMain* TPriorityPeriodsCalc::Owner() const
{
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        // Compares object identity, because each alternative can have its own container under the
        // same id.
        if (m->RootDataRegister().GetFromId(ridPriorityPeriodsCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    // The fallback is deliberately not stored in FOwner: the current alternative may change, and
    // the next call should search again for the real owner.
    return CurrentKVMain();
}

// Leaves the dummy market, the cached owner and the setting that keeps the CO2 series in place;
// only the market list, its count and the result series go.
void TPriorityPeriodsCalc::Clear()
{
    TRootBaseData::Clear();
    ClearTimeSeries();
    FData.clear();
    FDatacountD = 0;
}

// Works in two modes. With a zero in either time it only rebuilds the pointer list and stamps
// LastModified; with both set it also refreshes the CO2 and tariff index series. The two times act
// as a switch here: the range handed to the markets comes from the external conditions, not from
// the arguments.
void TPriorityPeriodsCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    // Old pointers go first, so a market removed from the tree, or a missing owner or node, leaves
    // no stale entry behind.
    FData.clear();
    TKVMain* alt = Owner();
    TKVSubData* node = alt ? alt->SubDataById(ridPriorityPeriodsCalc) : nullptr;
    if (node)
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            if (auto* m = dynamic_cast<TPriorityPeriods*>(node->SubData().Items(i).BaseData())) FData.push_back(m);
    // Zero means that no range is known. The loop at the end tests start for it and then skips
    // rebuilding the index series.
    TDateTime start = 0, end = 0;
    if (CalcBegin != 0 && CalcEnd != 0) {
        // Has to follow the rebuilding of FData, since the CO2 series are filled for the markets
        // in that list.
        if (!FKeepCO2Series) PopulateACO2InputValues();
        // The tariff index series always cover the whole calculation.
        auto* ext = alt ? dynamic_cast<TExtCondCalc*>(alt->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
        if (ext) {
            start = ext->CalcStartTime();
            end = ext->CalcEndTime();
        }
        // Empties the series of markets of every kind, while only wholesale markets are refilled
        // below. Without external conditions the start stays 0 and the wholesale series remain
        // empty too.
        for (TPriorityPeriods* m : FData) m->PriorityGroupNdxTV().Clear();
    }
    for (TPriorityPeriods* m : FData) {
        if (m->MainMarketType() != mmtWholesale) continue;
        if (start > 0) m->UpdateInternal(start, end);
        LastModified = Now();
    }
}

// Only the first wholesale market decides; an automatic type on a later one does not change the
// answer.
bool TPriorityPeriodsCalc::GetNeedsFullPeriodCalculation() const
{
    const TPriorityPeriods* first = GetData(mmtWholesale, 0);
    return first && (first->MarketType() == mtFixedTariffsAuto || first->MarketType() == mtSpotMarketAuto);
}

// --- counts and market access -------------------------------------------------------------

int32_t TPriorityPeriodsCalc::GetMarketCount(TMainMarketType mt) const
{
    int32_t n = 0;
    for (const TPriorityPeriods* m : FData) n += m->MainMarketType() == mt ? 1 : 0;
    return n;
}

// Turns an index within one kind into a market. For a list of upward regulation, wholesale A,
// wholesale B, the call with mmtWholesale and 1 skips the first entry without counting it, passes
// A with k at 0 and returns B with k at 1. The order of the two conditions matters: k may advance
// only on a market of the wanted kind.
TPriorityPeriods* TPriorityPeriodsCalc::GetData(TMainMarketType mt, int32_t Ndx) const
{
    if (Ndx < 0) return nullptr;
    int32_t k = 0;
    for (TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mt && k++ == Ndx) return m;
    return nullptr;
}

// The raising counterpart of GetData, for callers to whom a missing market is an error. Methods
// that must accept an index of -1 or a project without wholesale markets test for that before
// calling it.
TPriorityPeriods& TPriorityPeriodsCalc::Wholesale(int32_t AMarketNdx) const
{
    TPriorityPeriods* m = GetData(mmtWholesale, AMarketNdx);
    if (!m) throw ERangeError();
    return *m;
}

bool TPriorityPeriodsCalc::MoreMarkets() const
{
    return GetMarketCount(mmtWholesale) > 1;
}

int32_t TPriorityPeriodsCalc::OtherMarketsCount() const
{
    return GetMarketCount(mmtPowerOptionUp) + GetMarketCount(mmtRegPowerUp) + GetMarketCount(mmtRegPowerDown);
}

bool TPriorityPeriodsCalc::IsMarketTypeFound(TMarketType AmarketType) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->MarketType() == AmarketType) return true;
    return false;
}

// An id that belongs to a market of another kind also gives mtNone, because only wholesale markets
// are compared.
TMarketType TPriorityPeriodsCalc::MarketType(uint32_t AId) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->UniqueID() == AId) return m->MarketType();
    return mtNone;
}

TPrioTypeColl& TPriorityPeriodsCalc::Periods(int32_t AMarketNdx) const
{
    return Wholesale(AMarketNdx).Periods();
}

// --- names, unique ids and indexes ------------------------------------------------------------

QString TPriorityPeriodsCalc::MarketName(int32_t AMarketNdx) const
{
    return Wholesale(AMarketNdx).GetDataName();
}

// Both lists grow in step, so a name and its id share a position as long as the caller passes
// lists of equal length. Nothing is cleared first.
void TPriorityPeriodsCalc::MarketNames(QStringList& SL, std::vector<uint32_t>& Ids) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale) {
            SL.append(m->GetDataName());
            Ids.push_back(m->UniqueID());
        }
}

void TPriorityPeriodsCalc::ElectricityMarketNames(QStringList& SL, TMainMarketType mt) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mt) SL.append(m->GetDataName());
}

// Searches markets of every kind, so a regulation market standing earlier in the tree can win over
// a wholesale market of the same name.
TPriorityPeriods* TPriorityPeriodsCalc::DataNameToData(const QString& ADataName) const
{
    const QString key = MarketNameKey(ADataName);
    for (TPriorityPeriods* m : FData)
        if (MarketNameKey(m->GetDataName()) == key) return m;
    return nullptr;
}

double TPriorityPeriodsCalc::DataNameToUid(const QString& ADataName) const
{
    const TPriorityPeriods* m = DataNameToData(ADataName);
    // A double holds every 32-bit id exactly and still leaves room for -1 as the answer for no
    // match.
    return m ? double(m->UniqueID()) : -1.0;
}

TPriorityPeriods* TPriorityPeriodsCalc::UidToData(uint32_t AId) const
{
    for (TPriorityPeriods* m : FData)
        if (m->UniqueID() == AId) return m;
    return nullptr;
}

QString TPriorityPeriodsCalc::UidToDataName(uint32_t AId) const
{
    const TPriorityPeriods* m = UidToData(AId);
    return m ? m->GetDataName() : QStringLiteral("-1");
}

// An id without a market falls back to the name of the electricity carrier, and to an empty text
// when the fuel data or that carrier is absent.
QString TPriorityPeriodsCalc::UidToEnergyType(uint32_t AId) const
{
    if (const TPriorityPeriods* m = UidToData(AId)) return m->getEnergyTypeName();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* elec = fuels ? fuels->GetDataUID(DemandTypeFuelID(dtElectricity)) : nullptr;
    return elec ? elec->GetDataName() : QString();
}

int32_t TPriorityPeriodsCalc::UidToIndex(uint32_t AId) const
{
    return UidToIndex(AId, mmtWholesale);
}

// The inverse of UniqueIdByMainMarket for the same kind: k advances only on markets of that kind,
// so the index fits GetData and the result arrays directly.
int32_t TPriorityPeriodsCalc::UidToIndex(uint32_t AId, TMainMarketType AMainMarketType) const
{
    int32_t k = 0;
    for (const TPriorityPeriods* m : FData) {
        if (m->MainMarketType() != AMainMarketType) continue;
        if (m->UniqueID() == AId) return k;
        ++k;
    }
    return -1;
}

double TPriorityPeriodsCalc::UidToElecPriceTSID(uint32_t AId) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->UniqueID() == AId) return double(m->ExternID());
    return -1.0;
}

uint32_t TPriorityPeriodsCalc::IndexToUId(int32_t ANdx) const
{
    return UniqueIdByMainMarket(mmtWholesale, ANdx);
}

uint32_t TPriorityPeriodsCalc::UniqueIdByMainMarket(TMainMarketType mt, int32_t AIndex) const
{
    const TPriorityPeriods* m = GetData(mt, AIndex);
    return m ? m->UniqueID() : 0u;
}

// Counts through markets of all kinds, so its index must not be mixed with a wholesale index. A
// negative index or an empty list gives 0, while a position past the end of a filled list raises.
uint32_t TPriorityPeriodsCalc::UniqueId(int32_t AIndex) const
{
    if (AIndex < 0 || FData.empty()) return 0;
    if (size_t(AIndex) >= FData.size()) throw ERangeError();
    return FData[size_t(AIndex)]->UniqueID();
}

uint32_t TPriorityPeriodsCalc::ExternID() const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && IsSpotMarket(m->MarketType())) return m->ExternID();
    return 0;
}

// --- energy carriers ----------------------------------------------------------------------------

int32_t TPriorityPeriodsCalc::MarketFuelCount(uint32_t AFuelID) const
{
    int32_t n = 0;
    for (const TPriorityPeriods* m : FData) n += m->FuelId() == AFuelID ? 1 : 0;
    return n;
}

// The same counting as in GetData, but by carrier: the index runs from 0 to MarketFuelCount minus
// 1 across all kinds.
TPriorityPeriods* TPriorityPeriodsCalc::FuelMarketData(uint32_t AFuelID, int32_t Ndx) const
{
    if (Ndx < 0) return nullptr;
    int32_t k = 0;
    for (TPriorityPeriods* m : FData)
        if (m->FuelId() == AFuelID && k++ == Ndx) return m;
    return nullptr;
}

// Goes through the project's fuel list, so markets whose carrier is not in that list are not
// compared with each other.
bool TPriorityPeriodsCalc::MultipleMarketsWithSameFuel() const
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return false;
    for (int32_t i = 0; i < fuels->FuelCount(); ++i)
        if (MarketFuelCount(fuels->NdxToUid(i)) > 1) return true;
    return false;
}

void TPriorityPeriodsCalc::UpdateSiteForMarketsWithFuel(uint32_t aFuelId, bool IsFuelRestricted)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    // The first site is used only when the fuel is restricted and a site exists; in every other
    // case the markets get 0, which also overwrites a site set earlier.
    const uint32_t site = IsFuelRestricted && sites && sites->SiteListCount() > 0 ? sites->SiteNdxToUID(0) : 0;
    for (TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->FuelId() == aFuelId) m->SetSiteID(site);
}

// --- priority groups ------------------------------------------------------------------------------

int32_t TPriorityPeriodsCalc::PriorityGroupCount(int32_t AMarketIdx) const
{
    // Answers 1 rather than raising, so callers that loop over groups or size arrays by them still
    // have one group without a market. With wholesale markets present, an index past the last one
    // raises.
    if (GetMarketCount(mmtWholesale) == 0 || AMarketIdx < 0) return 1;
    return Wholesale(AMarketIdx).ResultGroupCount();
}

int32_t TPriorityPeriodsCalc::PriorityMaxCount() const
{
    // Starts at 1 to agree with PriorityGroupCount, so the maximum is usable as an array size even
    // without wholesale markets.
    int32_t n = 1;
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale) n = std::max(n, m->ResultGroupCount());
    return n;
}

int32_t TPriorityPeriodsCalc::PriorityGroupNdx(int32_t AMarketNdx, TDateTime ATime) const
{
    if (AMarketNdx < 0) return 0;
    // The series stores group indexes as floating-point values; rounding turns 1.9999999 into 2,
    // where a plain cast would give 1.
    return int32_t(std::lround(Wholesale(AMarketNdx).PriorityGroupNdxTV().Value(ATime)));
}

void TPriorityPeriodsCalc::PriorityGroupNdxAt(int32_t AMarketNdx, std::span<const TDateTime> Times,
                                              std::span<int32_t> Out) const
{
    if (AMarketNdx < 0) {
        std::fill(Out.begin(), Out.end(), 0);
        return;
    }
    const TTimeValue& groups = Wholesale(AMarketNdx).PriorityGroupNdxTV();
    // The walk carries its place in the series from one time to the next, which is why Times must
    // rise. Times needs at least as many entries as Out, since the loop runs over Out.
    TTimeValue::TValueWalk walk;
    for (size_t i = 0; i < Out.size(); ++i) Out[i] = int32_t(std::lround(walk.Value(groups, Times[i])));
}

QString TPriorityPeriodsCalc::PriorityName(int32_t AMarketNdx, int32_t Ndx) const
{
    // This test must precede Wholesale, which would raise in a project without wholesale markets.
    // A market without named elements also gives an empty text for any index; the range check
    // applies only once names exist.
    if (GetMarketCount(mmtWholesale) == 0) return QString();
    const TPriorityPeriods& m = Wholesale(AMarketNdx);
    if (m.PeriodNamesCount() == 0) return QString();
    if (Ndx < 0 || Ndx >= m.PeriodNamesCount()) throw ERangeError();
    return m.PeriodNames().at(Ndx);
}

void TPriorityPeriodsCalc::PriorityNames(QStringList& SL, int32_t AMarketNdx) const
{
    // One empty entry stands for the single unnamed group that PriorityGroupCount reports for a
    // negative index. Other negative values reach Wholesale and raise.
    if (AMarketNdx == -1) {
        SL.append(QString());
        return;
    }
    SL.append(Wholesale(AMarketNdx).PeriodNames());
}

void TPriorityPeriodsCalc::PrioPeriodsNames(QStringList& SL) const
{
    SL.clear();
    try {
        for (const TPriorityPeriods* m : FData)
            if (m->MainMarketType() == mmtWholesale && IsFixedTariffMarket(m->MarketType()))
                for (const QString& n : m->PeriodNames()) SL.append(n.toUpper());
    } catch (const std::exception&) {
        // Drops names gathered before the failure, so the caller sees either the full list or an
        // empty one, never a part.
        SL.clear();
    }
}

void TPriorityPeriodsCalc::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale) m->PriorityGroupNdxTV().ChangeTimes(StartTime, EndTime, CT);
}

void TPriorityPeriodsCalc::ChangeTimesMarket(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT,
                                             int32_t AMarketNdx) const
{
    // CT stays untouched without wholesale markets. When some exist, a negative or too large index
    // raises.
    if (GetMarketCount(mmtWholesale) == 0) return;
    Wholesale(AMarketNdx).PriorityGroupNdxTV().ChangeTimes(StartTime, EndTime, CT);
}

// --- dependencies and restrictions ------------------------------------------------------------------

bool TPriorityPeriodsCalc::AnyMarketWithMarktRestrictionsPresent() const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->IsMarketRestrictionsPresent()) return true;
    return false;
}

bool TPriorityPeriodsCalc::AnyMarketWithOperationDependencies() const
{
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->GetOperationDependencies()) return true;
    return false;
}

// A dependency binds both sides. If market 0 has operation dependencies and lists market 2, the
// answer is true for 0 through its own flag and for 2 through the search below, but false for an
// unlisted market 1 without dependencies of its own.
bool TPriorityPeriodsCalc::IsMarketInvolvedInOperationDependencies(int32_t AMarketNdx) const
{
    const TPriorityPeriods& own = Wholesale(AMarketNdx);
    if (own.GetOperationDependencies()) return true;
    const uint32_t id = own.UniqueID();
    auto lists = [id](const TLongWordAr& A) {
        for (int32_t i = 0; i < A.Count(); ++i)
            if (A.GetItem(i) == id) return true;
        return false;
    };
    const int32_t n = GetMarketCount(mmtWholesale);
    for (int32_t d = 0; d < n; ++d) {
        if (d == AMarketNdx) continue;
        const TPriorityPeriods& other = Wholesale(d);
        // Lists of a market whose dependencies are switched off do not count, even if they still
        // hold ids.
        if (!other.GetOperationDependencies()) continue;
        if (lists(other.ImportDependsOnMarkets()) || lists(other.ExportDependsOnMarkets())) return true;
    }
    return false;
}

bool TPriorityPeriodsCalc::IsPrivateWire(int32_t AMarketNdx) const
{
    if (AMarketNdx < 0) return false;
    return Wholesale(AMarketNdx).IsPrivateWireMarket();
}

bool TPriorityPeriodsCalc::DayAheadCreationRestriction() const
{
    TKVMain* alt = Owner();
    // Asks the owner's register rather than the current alternative, so the module choice and the
    // markets in FData come from the same project.
    auto* pid = alt ? dynamic_cast<TProjectIDCalc*>(alt->RootDataRegister().GetFromId(ridProjectIDCalc)) : nullptr;
    const TProjectID* data = pid ? pid->GetData() : nullptr;
    // The limit applies only with the market module selected; missing project data counts as no
    // limit.
    if (!data || !data->MarketModuleSelected()) return false;
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && IsSpotMarket(m->MarketType())) return true;
    return false;
}

// An empty result is the signal that nothing is to be shown, and AddMarketRestrictionDialog relies
// on it. The English texts serve as lookup keys for Qt translations, so rewording one loses its
// translation until the catalogues are updated.
QString TPriorityPeriodsCalc::MarketRestrictionText(TMainMarketType mt, TMarketRestriction mrMsg)
{
    if (mrMsg == msgMarketModuleSelectedRestriction) {
        switch (mt) {
            case mmtWholesale:
                return QCoreApplication::translate("PriorityPeriodsCalc",
                                                   "You can only have 1 day-ahead market in a project using gate closure.");
            case mmtRegPowerUp:
                return QCoreApplication::translate("PriorityPeriodsCalc",
                                                   "You can only have one upward regulation market in a project.");
            case mmtRegPowerDown:
                return QCoreApplication::translate("PriorityPeriodsCalc",
                                                   "You can only have one downward regulation market in a project.");
            default: return QString();
        }
    }
    if (mrMsg == msgNoMoreEnergyTypes && mt == mmtWholesale)
        return QCoreApplication::translate("PriorityPeriodsCalc",
                                           "A market for all currently available fuels has already been created.");
    return QString();
}

void TPriorityPeriodsCalc::AddMarketRestrictionDialog(TMainMarketType mt, TMarketRestriction mrMsg) const
{
    const QString text = MarketRestrictionText(mt, mrMsg);
    const auto& show = MarketsCalcServices().ShowMessage;
    // Having no energy type left is passed as information; the other refusal goes to the plain
    // message box. Without an installed ShowMessage the refusal stays silent.
    if (!text.isEmpty() && show) show(text, mrMsg == msgNoMoreEnergyTypes);
}

// --- formula symbols ----------------------------------------------------------------------------------

void TPriorityPeriodsCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    // Each constant has its own try block, so one rejected name does not keep the remaining
    // markets and tariff elements out of the formula.
    auto add = [&AArtFormula](TPriorityPeriods& M, const QString& Name, uint64_t Value) {
        try {
            AArtFormula.AddUserConstant(Name, QString::number(Value), false);
        } catch (const std::exception& e) {
            // The formula set-up runs in calculations too, in every period: the message
            // goes to the log once and stays with the market for its window.
            const QString msg = QString::fromUtf8(e.what());
            M.NameOrSymbolError = msg;
            SitesCalcLogWarningOnce(M.GetDataName() + QStringLiteral(": ") + msg);
        }
    };
    for (TPriorityPeriods* m : FData) {
        // A market with id 5000 and three tariff elements gives the constants 5000 for its name
        // and 5001, 5002 and 5003 for the elements. The sum is formed in 64 bits, so an id near
        // the 32-bit limit does not wrap to a small number.
        add(*m, MarketConstantName(m->GetDataName()), m->UniqueID());
        if (m->MainMarketType() == mmtWholesale && IsFixedTariffMarket(m->MarketType()))
            for (int32_t k = 0; k < m->PeriodNamesCount(); ++k)
                add(*m, m->PeriodNames().at(k).toUpper(), uint64_t(m->UniqueID()) + uint64_t(k) + 1);
    }
}

// --- registration -------------------------------------------------------------------------------------

namespace {

// Which of the neighbours' members the container installed (it leaves members that
// others set before it alone).
struct TMarketsCalcInstalled {
    // The flags are only ever raised during registration, so registering twice does not forget
    // what the first pass installed.
    bool PeriodNames = false, ForEachWholesale = false;
};
TMarketsCalcInstalled& MarketsCalcInstalled()
{
    static TMarketsCalcInstalled installed;
    return installed;
}

}  // namespace

// The hooks capture nothing and look the container up when called, so they keep working as
// alternatives are opened, switched or closed. Some members are overwritten unconditionally,
// others are filled only when still empty; the flags record the second sort for
// FinalizePriorityPeriodsCalc.
void RegisterPriorityPeriodsCalc()
{
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TPriorityPeriodsCalc); });
    TMarketsCalcInstalled& installed = MarketsCalcInstalled();
    UnitsServices().CO2FactorCheckedFromFuel = [](uint32_t FuelId) {
        const TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc();
        return calc && calc->GetCO2FactorCheckedFromFuel(FuelId);
    };
    // A market loaded from its own file gets tariff names that no fixed-tariff market
    // of the alternative uses.
    TNeighbourServices& ns = NeighbourServices();
    // The three members form one set and are installed only when all of them are empty, so
    // functions of two different owners are not mixed.
    if (!ns.FixedTariffPeriodNames && !ns.MarketPeriodNames && !ns.SetMarketPeriodName) {
        ns.FixedTariffPeriodNames = [](QStringList& Names) {
            TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc();
            if (!calc) return false;
            // Zero times rebuild the market list without touching the CO2 or tariff index series.
            calc->UpdateInternalData(0, 0);  // the tree may have changed since the last refresh
            calc->PrioPeriodsNames(Names);
            return !Names.isEmpty();
        };
        ns.MarketPeriodNames = [](const TKVBaseData* Market) {
            const auto* m = dynamic_cast<const TPriorityPeriods*>(Market);
            // An item that is not a market gives an empty list, and the setter below ignores such
            // an item.
            return m ? m->PeriodNames() : QStringList();
        };
        ns.SetMarketPeriodName = [](TKVBaseData* Market, int32_t Index, const QString& Name) {
            if (auto* m = dynamic_cast<TPriorityPeriods*>(Market)) m->SetPeriodName(Index, Name);
        };
        installed.PeriodNames = true;
    }
    // Report windows leave out the tariff groups when a market is an automatic spot market.
    ReportServices().AnySpotMarketAuto = [] {
        const TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc();
        // A missing container counts as zero markets, so the loop does not run and calc is not
        // dereferenced.
        const int32_t n = calc ? calc->GetMarketCount(mmtWholesale) : 0;
        for (int32_t i = 0; i < n; ++i)
            if (const TPriorityPeriods* m = calc->GetData(mmtWholesale, i); m && m->MarketType() == mtSpotMarketAuto)
                return true;
        return false;
    };
    // A refused new market is said by the dialog facade (recorded, not shown, in batch runs).
    MarketsCalcServices().ShowMessage = [](const QString& Text, bool Information) {
        if (Information)
            axsMessageDlg(Text, mtInformation, TMsgDlgButtons{mbOK}, 0);
        else
            axsShowMessage(Text);
    };
    TExtCondServices& ext = ExtCondServices();
    if (!ext.ForEachWholesaleMarket) {
        ext.ForEachWholesaleMarket = [](const std::function<void(uint32_t ExternID, bool SpotMarket)>& Visit) {
            const TPriorityPeriodsCalc* calc = GetPriorityPeriodsCalc();
            const int32_t n = calc ? calc->GetMarketCount(mmtWholesale) : 0;
            for (int32_t i = 0; i < n; ++i) {
                const TPriorityPeriods* m = calc->GetData(mmtWholesale, i);
                // m needs no null test, because GetMarketCount and GetData select by the same kind
                // from the same list. This holds only while Visit leaves the market list alone, as
                // n is taken once before the loop.
                Visit(m->ExternID(), IsSpotMarket(m->MarketType()));
            }
        };
        installed.ForEachWholesale = true;
    }
}

// Undoes the registration of the hooks; the factory given to RegisterRootDataCB is not withdrawn
// here.
void FinalizePriorityPeriodsCalc()
{
    // Empties the whole structure, including PrepareNPCPayment, which another library installs; it
    // must be installed again before payments are compiled.
    MarketsCalcServices() = {};
    ReportServices().AnySpotMarketAuto = {};
    UnitsServices().CO2FactorCheckedFromFuel = {};
    TMarketsCalcInstalled& installed = MarketsCalcInstalled();
    // Only members that this container filled are emptied, so functions set by another owner
    // survive.
    if (installed.PeriodNames) {
        TNeighbourServices& ns = NeighbourServices();
        ns.FixedTariffPeriodNames = {};
        ns.MarketPeriodNames = {};
        ns.SetMarketPeriodName = {};
    }
    if (installed.ForEachWholesale) ExtCondServices().ForEachWholesaleMarket = {};
    // Lowering the flags lets a later registration start afresh and keeps a second finalize from
    // emptying members that others have set since.
    installed = {};
}

}  // namespace kx
