/*
 * Keeps the list of transmission lines found in the current document and answers questions about
 * them: lookups by id, carrier or site, capacity and loss at a given time, and the results summed
 * over months and years. UpdateInternalData rebuilds the list from the document's node, and the
 * lookups, counts and sums then read that list, so it has to run before them. Capacity and loss
 * come in two kinds, the entered number or formula and a hydraulic calculation from the pipe data;
 * the project setting picks the kind when a time series is built. Monthly figures lie in the lines
 * themselves, and yearly ones are derived from them on each call. The file also fills the ground
 * temperature series that the hydraulic calculation reads.
 */
#include "sites/TransmissionDataCalc.h"

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ProjectMetaInformation.h"
#include "formula/ArtFormula.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DisabledDataManager.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

QString TransCalcText(const char* S)
{
    return QCoreApplication::translate("TransmissionDataCalc", S);
}

// Gives nullptr while there is no project id object, so callers need a fallback.
TProjectID* TransCalcProjectID()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// The calculation step in minutes; without a project it is 60, one hour.
int32_t TransCalcStep()
{
    const TProjectID* p = TransCalcProjectID();
    return p ? p->CalcPeriodLengthForCalculation() : 60;
}

// Brings a line's name into the form it is registered under: " Line a " becomes "LINE A". Two
// names that differ just in case or outer blanks therefore give the same key.
QString TransCalcKey(const QString& Name)
{
    return Name.trimmed().toUpper();
}

// A demand type without a case of its own is shown as heat.
QString DemandTypeTransmissionText(TDemandType T)
{
    switch (T) {
        case dtElectricity:
            return TransCalcText("Electricity");
        case dtCooling:
            return TransCalcText("Cooling");
        case dtProcHeat:
            return TransCalcText("Proc. heat");
        case dtHeat:
        default:
            return TransCalcText("Heat");
    }
}

}  // namespace

// The lambda keeps Item as a plain pointer, so the line has to outlive the expression's use of
// "Cap".
void SetupFormularsTransmissions(TKXArtExpression& AExpr2, TTransmissionData* Item)
{
    AExpr2.AddUserFunction(
        QStringLiteral("Cap"), 1,
        [Item](TFormulaCalc& c) {
            // Without a given Item the line is looked up at each evaluation by the expression's
            // TransID. If no line is found, "Cap" yields 0 and raises no error.
            TKXArtExpression* e = TKXArtExpression::Of(c);
            TTransmissionData* d = Item;
            if (!d && e)
                if (TTransmissionCalc* calc = GetTransmissionCalc()) d = calc->UIDToData(e->TransID());
            double t = c.ItemN(0);
            // A time argument of 0 stands for the time at which the expression is being evaluated:
            // Cap(0) gives the capacity at that moment.
            if (t == 0 && e) t = e->EvalTime();
            // The nullptr makes CapacityValue2 evaluate the capacity formula in a new expression,
            // so the one now running is not reused in the middle of its own evaluation.
            return NumberItem(d ? d->CapacityValue2(t, nullptr) : 0.0);
        },
        nullptr, false, true);
}

// --- calculation-side object ---------------------------------------------------------------------------

void TTransmissionCalc::Clear()
{
    TRootBaseData::Clear();
    // The list holds plain pointers to items of the document, so emptying it frees no line.
    FData.clear();
}

// Collects the lines anew on each call; pointers and indexes taken from the list earlier should
// not be kept across it. Entries of the node that are not transmission lines are skipped.
void TTransmissionCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    FData.clear();
    TKVMain* m = CurrentKVMain();
    TKVSubData* node = m ? m->SubDataById(ridTransmissionCalc) : nullptr;
    if (node)
        for (int32_t i = 0; i < node->SubData().Count(); ++i)
            if (auto* t = dynamic_cast<TTransmissionData*>(node->SubData().Items(i).BaseData())) FData.push_back(t);
    // A line counts as changed when it was modified after the last stamp. The comparison has to
    // come before the stamp is renewed below.
    const bool changed = std::any_of(FData.begin(), FData.end(),
                                     [this](const TTransmissionData* t) { return t->ModifiedTime() > LastModified; });
    // A calculation period with a begin renews the stamp even when no line was changed. Without
    // either, the stamp and the stored period stay as they were.
    if (changed || CalcBegin > 0) {
        LastModified = Now();
        LastCalcBegin = CalcBegin;
        LastCalcEnd = CalcEnd;
    }
}

// One line with a begin or an end of operation is enough; a date of 0 means that bound is not set.
bool TTransmissionCalc::GetNeedsFullPeriodCalculation() const
{
    return std::any_of(FData.begin(), FData.end(),
                       [](const TTransmissionData* t) { return t->OperationalFrom() > 0 || t->OperationalTo() > 0; });
}

// Gathers from all open projects and alternatives in the list, but writes to the one that was
// current at the start, since pid is fetched before the loop changes the current one.
void TTransmissionCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = CurrentKVMain();
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    // Works on a copy. The transmission types are replaced by the new list, while OptimizeModule
    // can just be switched on here, never off.
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    QStringList types;
    {
        // Declared before the guard and so run after it: the former current document is back in
        // place when the data is written. It also runs when the loop is left by an exception, with
        // the types found so far.
        TFinally writeBack([&] {
            meta.TransmissionTypes = types;
            pid->ProjMetaInfo().Data = meta;
        });
        TCurrentKVMainGuard restore;
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            // GetTransmissionCalc works on the current document, so each one has to be made
            // current before its lines are asked for.
            SetCurrentKVMain(list.Items(a));
            TTransmissionCalc* calc = GetTransmissionCalc();
            if (!calc) continue;
            for (const TTransmissionData* t : calc->FData) {
                if (t->OptiUsed()) meta.OptimizeModule = true;
                const QString text = DemandTypeTransmissionText(t->DemandType()) + TransCalcText(" transmission");
                // Each text is entered once, in the order of first appearance, however many lines
                // share the demand type.
                if (!types.contains(text)) types << text;
            }
        }
    }
}

// --- lookups -------------------------------------------------------------------------------------------

TTransmissionData* TTransmissionCalc::GetData(int32_t Ndx) const
{
    // Throws for an illegal index, whereas the lookups by id below report a miss with nullptr or
    // -1.
    if (Ndx < 0 || Ndx >= GetDataCount()) throw Exception(TransCalcText("Illegal index in transmission"));
    return FData[size_t(Ndx)];
}

TTransmissionData* TTransmissionCalc::UIDToData(uint32_t UID) const
{
    for (TTransmissionData* t : FData)
        if (t->UniqueID() == UID) return t;
    return nullptr;
}

int32_t TTransmissionCalc::UIDToNdx(uint32_t UID) const
{
    for (size_t i = 0; i < FData.size(); ++i)
        if (FData[i]->UniqueID() == UID) return int32_t(i);
    return -1;
}

// Compares pointers, so a copy of a listed line is not found and raises the exception.
// NdxFromDataName is the way to find the listed line for a copy.
int32_t TTransmissionCalc::NdxFromData(const TTransmissionData* lData) const
{
    for (size_t i = 0; i < FData.size(); ++i)
        if (FData[i] == lData) return int32_t(i);
    throw Exception(TransCalcText("Illegal data in transmission"));
}

// Takes the first line with the same name, so the result is unambiguous just while names are
// unique. A null argument throws like an unknown name.
int32_t TTransmissionCalc::NdxFromDataName(const TTransmissionData* lData) const
{
    if (lData)
        for (size_t i = 0; i < FData.size(); ++i)
            if (FData[i]->GetDataName() == lData->GetDataName()) return int32_t(i);
    throw Exception(TransCalcText("Illegal data in transmission"));
}

// Ndx counts within the lines of this carrier, not within the whole list. The counter moves on
// matches alone because && skips n++ otherwise: with carriers 7, 9, 7 and aFuelId 7, Ndx 1 gives
// the third line.
TTransmissionData* TTransmissionCalc::GetDataByFuel(int32_t Ndx, uint32_t aFuelId) const
{
    int32_t n = 0;
    for (TTransmissionData* t : FData)
        if (t->FuelId() == aFuelId && n++ == Ndx) return t;
    return nullptr;
}

// Ndx counts within the lines that touch the site at either end, so it pairs with
// GetDataCountBySite as the upper bound.
TTransmissionData* TTransmissionCalc::GetDataBySite(int32_t Ndx, uint32_t SiteId) const
{
    int32_t n = 0;
    for (TTransmissionData* t : FData)
        if ((t->SiteA() == SiteId || t->SiteB() == SiteId) && n++ == Ndx) return t;
    return nullptr;
}

// aExclude leaves one line out of the search, so that a line can be compared with the others
// without finding itself. With nullptr no line is left out.
TTransmissionData* TTransmissionCalc::GetDataByTypeAndSites(uint32_t aFuelId, uint32_t aFromUID, uint32_t aToUID,
                                                            const TTransmissionData* aExclude) const
{
    for (TTransmissionData* t : FData)
        if (t != aExclude && t->FuelId() == aFuelId && t->IsTransmissionBetween(aFromUID, aToUID)) return t;
    return nullptr;
}

// Looks at no carrier: the first line in list order wins, whatever it carries.
TTransmissionData* TTransmissionCalc::GetTransmissionBetweenSites(uint32_t aFromSite, uint32_t aToSite) const
{
    for (TTransmissionData* t : FData)
        if ((t->SiteA() == aFromSite || t->SiteB() == aFromSite) && t->IsTransmissionBetween(aFromSite, aToSite))
            return t;
    return nullptr;
}

int32_t TTransmissionCalc::GetDataCountByType(uint32_t aFuelId) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [=](auto* t) { return t->FuelId() == aFuelId; }));
}

// A line counts once per site, whichever end touches it, in step with GetDataBySite.
int32_t TTransmissionCalc::GetDataCountBySite(uint32_t SiteID) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(),
                                 [=](auto* t) { return t->SiteA() == SiteID || t->SiteB() == SiteID; }));
}

int32_t TTransmissionCalc::GetDataCountByTypeAndSite(uint32_t aFuelId, uint32_t aSiteID) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [=](auto* t) {
        return t->FuelId() == aFuelId && (t->SiteA() == aSiteID || t->SiteB() == aSiteID);
    }));
}

int32_t TTransmissionCalc::GetDataCountByTransType(TTransType aTransType) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [=](auto* t) { return t->TransType() == aTransType; }));
}

// Finds the first ordered pair of sites with no line of this carrier yet. Both orders of a pair
// are tried: three sites give (0,1), (0,2), (1,0), (1,2) and so on.
bool TTransmissionCalc::GetNextPossibleTransmission(uint32_t aFuelId, uint32_t& aSiteA, uint32_t& aSiteB) const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites) return false;
    const int32_t n = sites->SiteListCount();
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            // The out parameters serve as working variables. After a return of false they hold the
            // last pair tried, or their old values when there were fewer than two sites.
            aSiteA = sites->SiteNdxToUID(i);
            aSiteB = sites->SiteNdxToUID(j);
            if (!IsDataOfTypeBetweenSites(aFuelId, aSiteA, aSiteB, nullptr)) return true;
        }
    return false;
}

// Appends to the list without clearing it. Names and ids are added in step, so the id at a
// position belongs to the name at that position as long as both started with equal length.
void TTransmissionCalc::TransmissionNames(uint32_t aFuelId, TObjectStringList& SL) const
{
    for (const TTransmissionData* t : FData)
        if (t->FuelId() == aFuelId) {
            SL.Strings << t->GetDataName();
            SL.Objects << t->UniqueID();
        }
}

bool TTransmissionCalc::AnyTransmissionsWithLoss() const
{
    return std::any_of(FData.begin(), FData.end(), [](const TTransmissionData* t) { return t->GetLossDefined(); });
}

bool TTransmissionCalc::IncludeTransmissionConstraints() const
{
    const TProjectID* p = TransCalcProjectID();
    return p && p->IncludeTransmissionConstraints();
}

// Needed just while no kind of power or storage series is present. A service that is not installed
// counts as reporting none.
bool TTransmissionCalc::NeedCalculation() const
{
    const TSitesServices& s = SitesServices();
    if (s.AnyPowerTimeseriesPresent && s.AnyPowerTimeseriesPresent()) return false;
    const bool io = s.AnyInputOutPowerTimeseriesPresent && s.AnyInputOutPowerTimeseriesPresent();
    const bool store = s.AnyInletOutStoreTimeSeriesPresent && s.AnyInletOutStoreTimeSeriesPresent();
    return !io && !store;
}

// Fails as soon as one line has its formula switched on with an empty text. Whether a given text
// can be evaluated is found out in PopulateAGroundTemperatures.
bool TTransmissionCalc::PopulateAGroundTemperaturesPossible() const
{
    return std::none_of(FData.begin(), FData.end(), [](const TTransmissionData* t) {
        return t->UseGroundTempEx() && t->GroundTempEx().isEmpty();
    });
}

// --- values of a line at a time ----------------------------------------------------------------------------

double TTransmissionCalc::Capacity(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr,
                                   bool AExcludeNonOper, bool AConvert)
{
    // AExcludeNonOper set to true skips the operation check and gives the capacity outside the
    // operational period too; false gives 0 there.
    if (!AExcludeNonOper && !AData.InOperation(Time)) return 0;
    const double v = AData.CapacityValue2(Time, AArtExpr);
    return AConvert ? v * AData.GetPowerUnitScaleFactor(AData.CapPowerUnitStr()) : v;
}

// The result is always scaled from the line's own loss unit; unlike Capacity there is no switch to
// get the raw value.
double TTransmissionCalc::Loss(TTransmissionData& AData, TDateTime Time, TKXArtExpression* AArtExpr,
                               bool AExcludeNonOper)
{
    if (!AExcludeNonOper && !AData.InOperation(Time)) return 0;
    return AData.LossValue2(Time, AArtExpr) * AData.GetPowerUnitScaleFactor(AData.LossPowerUnitStr());
}

// Copies the 11 points of the water table, 0 to 100 degrees in steps of 10, into the object's
// arrays. The three arrays share the index, so entry 8 of each belongs to 80 degrees.
void TTransmissionCalc::InitPctCpSpecHeatArs()
{
    for (int32_t i = 0; i < 11; ++i) {
        pctValuesAr[i] = TransWaterTable(0)[i];
        cpValuesAr[i] = TransWaterTable(1)[i];
        roValuesAr[i] = TransWaterTable(2)[i];
    }
}

namespace {
// The line's temperatures at a time in degrees Celsius (0 where a series is missing).
struct TTransPipeState {
    double Ts = 0, Tr = 0, Tg = 0;
    bool ReturnHigher = false;
};
// Reads supply and return temperature from site A's hydraulic entry of the carrier and the ground
// temperature from the line. Without such an entry the supply and return stay 0.
TTransPipeState TransPipeStateAt(const TTransmissionData& D, TDateTime Time)
{
    TTransPipeState s;
    TExtCondCalc* ext = GetExtCondCalc();
    // A negative year index, or no calculation period at all, falls back to the series of the
    // first year.
    const int32_t y = ext ? std::max(0, ext->YearNdx(Time)) : 0;
    // The series are kept in the unit of the settings, while the formulas below need Celsius.
    const QString tu = TransSettingUnit(&TSettings::tuTemperatureStr, "Celsius");
    if (const TSitesHydraulicCollItem* h = D.HydraulicItemOfSiteA()) {
        const TTimeValue* sup = h->SupplyTempInZoneTV(y);
        const TTimeValue* ret = h->ReturnTempInZoneTV(y);
        s.Ts = TransConvert(sup ? sup->Value(Time) : 0, tu, "Celsius");
        s.Tr = TransConvert(ret ? ret->Value(Time) : 0, tu, "Celsius");
        s.ReturnHigher = h->ReturnTempIsHigher;
    }
    const TTimeValue* g = D.GetGroundTemperatureTimeSeries(y);
    s.Tg = TransConvert(g ? g->Value(Time) : 0, tu, "Celsius");
    return s;
}
double TransLengthM(const TTransmissionData& D)
{
    return TransConvert(D.LengthOfTransmission(), TransSettingUnit(&TSettings::duLargeStr, "Meters"), "Meters");
}
// Watts per metre of pipe and kelvin, whatever unit the settings show.
double TransHeatLossCoeff(const TTransmissionData& D)
{
    return TransConvert(D.SpecificHeatloss(), TransSettingUnit(&TSettings::cuSpecificHeatLossStr, "W/(m*K)"),
                        "W/(m*K)");
}
}  // namespace

// Derives the capacity from the pipe: it finds the highest velocity that respects both limits,
// turns it into a heat flow and deducts the heat loss. The ground temperature series has to be
// populated beforehand, as it enters the loss.
double TTransmissionCalc::CapacityWithTransmissionConstraints(TTransmissionData& AData, TDateTime Time,
                                                              TKXArtExpression*, bool AExcludeNonOper, bool)
{
    InitPctCpSpecHeatArs();
    if (!AExcludeNonOper && !AData.InOperation(Time)) return 0;
    const TTransPipeState st = TransPipeStateAt(AData, Time);
    const double vmax = TransConvert(AData.MaxVelocity(), TransSettingUnit(&TSettings::veuVelocityStr, "m/s"), "m/s");
    // The diameter is in millimetres, hence the division by 1000 for metres and by 2000 for the
    // radius further down. The roughness k is converted to metres directly.
    const double D = TransConvert(AData.InternalDiameter(),
                                  TransSettingUnit(&TSettings::duDiameterStr, "Millimeters"), "Millimeters");
    const double gmax = TransConvert(AData.MaxPressureGradient(),
                                     TransSettingUnit(&TSettings::prguPressureGradientStr, "pascalPerMeter"),
                                     "pascalPerMeter");
    const double k = TransConvert(AData.PipeRoughness(), TransSettingUnit(&TSettings::duSmallStr, "Millimeters"),
                                  "Meters");
    double U = TransHeatLossCoeff(AData);
    // When the return is the warmer pipe, the sign of the loss is turned. With 6 and 12 degrees in
    // ground of 15 the differences are -9 and -3; the negative coefficient makes the loss positive
    // again.
    if (st.ReturnHigher) U = -U;
    const double L = TransLengthM(AData);
    // Has to come before the divisions by the diameter. Written as a negation so that a value that
    // is not a number ends here too.
    if (!(D > 0)) {
        SitesCalcLogWarning(TransCalcText("%1: the internal diameter must be greater than 0; capacity 0")
                                .arg(AData.GetDataName()));
        return 0;
    }
    // Density and heat capacity are taken at the mean of supply and return: 80 and 40 degrees use
    // the values at 60.
    const double Tm = (st.Ts + st.Tr) / 2;
    const double rho = roTemp(Tm);
    const double cp = CpTemp(Tm);
    // Relative roughness: 0.05 mm in a pipe of 100 mm gives 0.00005 / 0.1 = 0.0005.
    const double eps = k / (D / 1000);
    // Loss of the supply and the return pipe in kW, rounded to whole kW by way of three decimals
    // in MW. With 1000 m, 0.2 W/(m*K), 80 and 40 degrees and ground at 10: 0.2 * 70 + 0.2 * 30 =
    // 20 kW.
    double Hl = RoundTo((L * U / 1000 * (st.Ts - st.Tg) + L * U / 1000 * (st.Tr - st.Tg)) / 1000, -3) * 1000;
    // A line open in both directions has half of the loss deducted for one direction.
    if (AData.SiteACanTransmitToB() && AData.SiteBCanTransmitToA()) Hl /= 2;
    // The viscosity of the water in Pa*s from the absolute supply temperature. At 80 degrees the
    // exponent is about -7.92 and the result about 0.00036; warmer water gives a smaller value.
    const double mu = std::exp((st.Ts + 273.15) * -0.0139 - 3.016);
    double v = vmax;
    double g = 0;
    // The velocity falls in steps of 0.01 m/s until the gradient is admissible; at or
    // below 0 no velocity is, and the line carries nothing.
    do {
        // Checked at the top of each pass, so a maximum velocity of 0 also ends here, before a
        // Reynolds number is formed.
        if (!(v > 0)) {
            SitesCalcLogWarning(TransCalcText("%1: the maximum pressure gradient is not reachable; capacity 0")
                                    .arg(AData.GetDataName()));
            return 0;
        }
        const double Re = rho * v * (D / 1000) / mu;
        const double f = TransFrictionFactor(eps, Re);
        // Darcy-Weisbach pressure loss per metre. With f = 0.02, 100 mm, 1000 kg/m3 and 1 m/s it
        // is 0.02 / 0.1 * 1000 / 2 = 100 Pa/m. A friction factor of 0 gives gradient 0.
        g = f / (D / 1000) * rho * v * v / 2;
        // The velocity is lowered just when another pass follows, so after the loop v is the
        // velocity for which g was found.
        if (g > gmax) v -= 0.01;
    } while (g > gmax);
    // Mass flow times heat capacity times temperature spread, less the loss. At 1 m/s, 1000 kg/m3,
    // 100 mm, 4.2 kJ/(kg*K) and 40 degrees of spread: 7.85 kg/s carry about 1319 kW, and a loss of
    // 20 leaves about 1299. The absolute value serves lines whose return is warmer.
    const double netKW = v * rho * std::numbers::pi * (D / 2000) * (D / 2000) * cp * std::fabs(st.Ts - st.Tr) - Hl;
    const TFuels* fuel = AData.GetFuelData();
    // The result is in the carrier's power unit, or in MW when the line has no carrier data.
    const QString pu = fuel ? fuel->puFuelEnergyStr() : QStringLiteral("MW");
    return TransConvert(netKW / 1000, QStringLiteral("MW"), pu);
}

double TTransmissionCalc::LossWithTransmissionConstraints(TTransmissionData& AData, TDateTime Time,
                                                          TKXArtExpression*, bool AExcludeNonOper, bool)
{
    if (!AExcludeNonOper && !AData.InOperation(Time)) return 0;
    const TTransPipeState st = TransPipeStateAt(AData, Time);
    // Heat loss of one pipe in kW per kelvin; the next line applies it to supply and return and
    // rounds to 0.001 MW. With m = 0.2 and differences of 70 and 30 degrees the loss is 0.02 MW.
    const double m = TransLengthM(AData) * TransHeatLossCoeff(AData) / 1000;
    const double lossMW = RoundTo((m * (st.Ts - st.Tg) + m * (st.Tr - st.Tg)) / 1000, -3);
    const TFuels* fuel = AData.GetFuelData();
    // The power unit is derived from the energy unit the carrier is reported in. Without carrier
    // data, or when no power unit belongs to that energy unit, MW is used.
    QString pu = fuel ? PowerUnitOfEnergyUnit(fuel->GeteuReportUnitStr()) : QStringLiteral("MW");
    if (pu.isEmpty()) pu = QStringLiteral("MW");
    return TransConvert(lossMW, QStringLiteral("MW"), pu);
}

// Zero outside operation; CapacityExNonIOperMW gives the value without that check. Both throw for
// an illegal Ndx.
double TTransmissionCalc::CapacityMW(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr)
{
    TTransmissionData* d = GetData(Ndx);
    return d->InOperation(Time) ? CapacityExNonIOperMW(Ndx, Time, AArtExpr) : 0;
}
double TTransmissionCalc::CapacityExNonIOperMW(int32_t Ndx, TDateTime DT, TKXArtExpression* AArtExpr)
{
    TTransmissionData* d = GetData(Ndx);
    const double v = d->CapacityValue2(DT, AArtExpr);
    // The unit comes from the enum here, not from the unit text that Capacity scales with.
    // Whatever is not MW is taken as kW: 500 becomes 0.5.
    return d->CapacityPowerUnit() == puMW ? v : v * 0.001;
}
double TTransmissionCalc::LossMW(int32_t Ndx, TDateTime Time, TKXArtExpression* AArtExpr)
{
    TTransmissionData* d = GetData(Ndx);
    return d->InOperation(Time) ? LossExNonIOperMW(Ndx, Time, AArtExpr) : 0;
}
double TTransmissionCalc::LossExNonIOperMW(int32_t Ndx, TDateTime DT, TKXArtExpression* AArtExpr)
{
    TTransmissionData* d = GetData(Ndx);
    const double v = d->LossValue2(DT, AArtExpr);
    return d->LossPowerUnit() == puMW ? v : v * 0.001;
}

// Evaluates the capacity just at the times ChangeTimes reports, not at each calculation step.
// Former content of TV is dropped.
void TTransmissionCalc::CapacityTimeSeries(TTransmissionData& AData, TDateTime lStartTime, TDateTime lEndTime,
                                           TTimeValue& TV, bool AExcludeNonOper, bool AConvert)
{
    TV.Clear();
    TDateTimeAr ct;
    AData.ChangeTimes(lStartTime, lEndTime, ct);
    // The project setting is read once, so a series is either hydraulic throughout or taken from
    // the entered values throughout.
    const bool hyd = IncludeTransmissionConstraints();
    for (TDateTime t : ct)
        TV.InsertTimeValue(t, hyd ? CapacityWithTransmissionConstraints(AData, t, nullptr, AExcludeNonOper, AConvert)
                                  : Capacity(AData, t, nullptr, AExcludeNonOper, AConvert));
}

void TTransmissionCalc::LossTimeSeries(TTransmissionData& AData, TDateTime lStartTime, TDateTime lEndTime,
                                       TTimeValue& TV, bool AExcludeNonOper, bool AConvert)
{
    TV.Clear();
    TDateTimeAr ct;
    AData.ChangeTimes(lStartTime, lEndTime, ct);
    const bool hyd = IncludeTransmissionConstraints();
    for (TDateTime t : ct)
        TV.InsertTimeValue(t, hyd ? LossWithTransmissionConstraints(AData, t, nullptr, AExcludeNonOper, AConvert)
                                  : Loss(AData, t, nullptr, AExcludeNonOper));
}

// Tries diameters 1, 2, 3 and so on in the settings' unit until capacity less loss at the
// calculation start reaches FOptiCapCalculated. The result is the first whole diameter that is
// enough, and 0 when the wanted capacity is 0 or less, as the loop is then not entered.
double TTransmissionCalc::HydraulicCapacityToDiameter(TTransmissionData& AData)
{
    const double savedDiameter = AData.InternalDiameter();
    const bool savedChanged = AData.GetCalcChanged();
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    double diameter = 0, net = 0;
    bool reached = true;
    {
        // The search writes its trial diameters into the line itself, because the capacity
        // function reads them there. The old diameter is put back on every way out, and the
        // changed flag after it, so that the setter has no lasting effect on the flag.
        TFinally restore([&] {
            AData.SetInternalDiameter(savedDiameter);
            AData.SetCalcChanged(savedChanged);
        });
        for (int32_t i = 0; AData.FOptiCapCalculated > net; ++i) {
            // A line that cannot carry more (out of operation at the start, no
            // temperature difference) would raise the diameter for ever.
            if (i >= kMaxDiameterSearch) {
                // Tells giving up apart from success; without it the last diameter tried would be
                // returned as an answer.
                reached = false;
                break;
            }
            // Raised before the first evaluation, so a diameter of 0 is never tried.
            diameter += 1;
            AData.SetInternalDiameter(diameter);
            net = CapacityWithTransmissionConstraints(AData, start, nullptr, false) -
                  LossWithTransmissionConstraints(AData, start, nullptr, false);
        }
    }
    if (!reached) {
        SitesCalcLogWarning(TransCalcText("%1: the capacity %2 is not reachable by any diameter")
                                .arg(AData.GetDataName())
                                .arg(AData.FOptiCapCalculated));
        return 0;
    }
    return diameter;
}

// --- results ------------------------------------------------------------------------------------------------

int32_t TTransmissionCalc::MonthIndex(int32_t M) const
{
    // Unless the full period was calculated, the results of one year stand for all years, so month
    // 14 reads entry 2.
    return GetFullPeriodCalculated() ? M : M % 12;
}

// With Ndx 0 or above, one line's value is read and the carrier is ignored. With Ndx -1 the lines
// of the carrier are combined, as a sum or, for Max, as the largest value; the maxima of two lines
// are not added, as they need not occur together.
double TTransmissionCalc::MonthlyRead(int32_t M, int32_t Ndx, uint32_t aFuelId,
                                      const TDoubleAr& (TTransmissionData::*Arr)() const, bool Max) const
{
    // An illegal line or a negative month yields 0 and no exception.
    if (Ndx < -1 || Ndx >= GetDataCount() || M < 0) return 0;
    const int32_t m = MonthIndex(M);
    if (Ndx >= 0) return (FData[size_t(Ndx)]->*Arr)().GetItem(m);
    double r = 0;
    for (const TTransmissionData* t : FData)
        if (t->FuelId() == aFuelId) {
            const double v = (t->*Arr)().GetItem(m);
            r = Max ? std::max(r, v) : r + v;
        }
    return r;
}

// Writes to one line, so the -1 that means all lines when reading is ignored here, like other
// illegal indexes. M is used as given, without the folding of MonthIndex.
void TTransmissionCalc::MonthlyWrite(int32_t M, int32_t Ndx, double Value, TDoubleAr& (TTransmissionData::*Arr)())
{
    if (Ndx < 0 || Ndx >= GetDataCount() || M < 0) return;
    (FData[size_t(Ndx)]->*Arr)().SetItem(M, Value);
}

double TTransmissionCalc::GetMLossAB(int32_t M, int32_t Ndx, uint32_t F) const
{
    // The accessor has a const and a non-const overload; the parameter type of MonthlyRead selects
    // the const one, that of MonthlyWrite the other.
    return MonthlyRead(M, Ndx, F, &TTransmissionData::MLossAB, false);
}
double TTransmissionCalc::GetMLossBA(int32_t M, int32_t Ndx, uint32_t F) const
{
    return MonthlyRead(M, Ndx, F, &TTransmissionData::MLossBA, false);
}
double TTransmissionCalc::GetMTransmittedAB(int32_t M, int32_t Ndx, uint32_t F) const
{
    return MonthlyRead(M, Ndx, F, &TTransmissionData::MTransmittedAB, false);
}
double TTransmissionCalc::GetMTransmittedBA(int32_t M, int32_t Ndx, uint32_t F) const
{
    return MonthlyRead(M, Ndx, F, &TTransmissionData::MTransmittedBA, false);
}
double TTransmissionCalc::GetMMaxTransmitted(int32_t M, int32_t Ndx, uint32_t F) const
{
    return MonthlyRead(M, Ndx, F, &TTransmissionData::MMaxTransmitted, true);
}
double TTransmissionCalc::GetMMaxTransmittedAB(int32_t M, int32_t Ndx) const
{
    // Goes through GetData, so an illegal Ndx throws, -1 included. There is no combined value for
    // a carrier per direction.
    return GetData(Ndx)->MMaxTransmittedAB().GetItem(M);
}
double TTransmissionCalc::GetMMaxTransmittedBA(int32_t M, int32_t Ndx) const
{
    return GetData(Ndx)->MMaxTransmittedBA().GetItem(M);
}
void TTransmissionCalc::SetMLossAB(int32_t M, int32_t Ndx, uint32_t, double V)
{
    MonthlyWrite(M, Ndx, V, &TTransmissionData::MLossAB);
}
void TTransmissionCalc::SetMLossBA(int32_t M, int32_t Ndx, uint32_t, double V)
{
    MonthlyWrite(M, Ndx, V, &TTransmissionData::MLossBA);
}
void TTransmissionCalc::SetMTransmittedAB(int32_t M, int32_t Ndx, uint32_t, double V)
{
    MonthlyWrite(M, Ndx, V, &TTransmissionData::MTransmittedAB);
}
void TTransmissionCalc::SetMTransmittedBA(int32_t M, int32_t Ndx, uint32_t, double V)
{
    MonthlyWrite(M, Ndx, V, &TTransmissionData::MTransmittedBA);
}

// Month index at which calculation year Y begins, counted from the calculation start; without a
// calculation period year 2 begins at month 24.
int32_t TTransmissionCalc::YearFirstMonth(int32_t Y) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 12 * Y;
    return ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * Y));
}

// Combines twelve months from the year's first one, as a sum or as the largest value. If year 1
// starts at month 12 it asks for months 12 to 23, which MonthlyRead folds to entries 0 to 11 when
// just one year was calculated.
template <class F>
double TTransmissionCalc::OverYear(int32_t Y, F&& Monthly, bool Max)
{
    const int32_t m0 = YearFirstMonth(Y);
    // A year that begins before the first month has no results and counts as 0.
    if (m0 < 0 || m0 > INT32_MAX - 11) return 0;
    double r = 0;
    for (int32_t m = m0; m < m0 + 12; ++m) {
        const double v = Monthly(m);
        r = Max ? std::max(r, v) : r + v;
    }
    return r;
}

double TTransmissionCalc::GetALossAB(int32_t Y, int32_t Ndx, uint32_t F)
{
    return OverYear(Y, [&](int32_t m) { return GetMLossAB(m, Ndx, F); }, false);
}
double TTransmissionCalc::GetALossBA(int32_t Y, int32_t Ndx, uint32_t F)
{
    return OverYear(Y, [&](int32_t m) { return GetMLossBA(m, Ndx, F); }, false);
}
double TTransmissionCalc::GetATransmittedAB(int32_t Y, int32_t Ndx, uint32_t F)
{
    return OverYear(Y, [&](int32_t m) { return GetMTransmittedAB(m, Ndx, F); }, false);
}
double TTransmissionCalc::GetATransmittedBA(int32_t Y, int32_t Ndx, uint32_t F)
{
    return OverYear(Y, [&](int32_t m) { return GetMTransmittedBA(m, Ndx, F); }, false);
}
double TTransmissionCalc::GetAMaxTransmitted(int32_t Y, int32_t Ndx, uint32_t F)
{
    return OverYear(Y, [&](int32_t m) { return GetMMaxTransmitted(m, Ndx, F); }, true);
}
double TTransmissionCalc::GetAMaxTransmittedAB(int32_t Y, int32_t Ndx)
{
    return OverYear(Y, [&](int32_t m) { return GetMMaxTransmittedAB(m, Ndx); }, true);
}
double TTransmissionCalc::GetAMaxTransmittedBA(int32_t Y, int32_t Ndx)
{
    return OverYear(Y, [&](int32_t m) { return GetMMaxTransmittedBA(m, Ndx); }, true);
}

// A site id of 0 matches any site. For a line from 5 to 7, From 5 and To 0 count the AB value; 0
// and 0 count both directions, as the two tests are independent. A direction that is not allowed
// adds nothing, even if its array holds values.
double TTransmissionCalc::GetMTransmitted(int32_t M, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId) const
{
    double r = 0;
    for (const TTransmissionData* t : FData) {
        if (t->FuelId() != aFuelId) continue;
        if (t->SiteACanTransmitToB() && (FromUID == 0 || FromUID == t->SiteA()) && (ToUID == 0 || ToUID == t->SiteB()))
            r += t->MTransmittedAB().GetItem(M);
        if (t->SiteBCanTransmitToA() && (FromUID == 0 || FromUID == t->SiteB()) && (ToUID == 0 || ToUID == t->SiteA()))
            r += t->MTransmittedBA().GetItem(M);
    }
    return r;
}

// Selects lines and directions by the same rules as GetMTransmitted, so loss and transmission of
// the same arguments belong together.
double TTransmissionCalc::GetMLoss(int32_t M, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId) const
{
    double r = 0;
    for (const TTransmissionData* t : FData) {
        if (t->FuelId() != aFuelId) continue;
        if (t->SiteACanTransmitToB() && (FromUID == 0 || FromUID == t->SiteA()) && (ToUID == 0 || ToUID == t->SiteB()))
            r += t->MLossAB().GetItem(M);
        if (t->SiteBCanTransmitToA() && (FromUID == 0 || FromUID == t->SiteB()) && (ToUID == 0 || ToUID == t->SiteA()))
            r += t->MLossBA().GetItem(M);
    }
    return r;
}

double TTransmissionCalc::GetATransmitted(int32_t Y, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId)
{
    return OverYear(Y, [&](int32_t m) { return GetMTransmitted(m, FromUID, ToUID, aFuelId); }, false);
}
double TTransmissionCalc::GetALoss(int32_t Y, uint32_t FromUID, uint32_t ToUID, uint32_t aFuelId)
{
    return OverYear(Y, [&](int32_t m) { return GetMLoss(m, FromUID, ToUID, aFuelId); }, false);
}

// Adds up the listed sites as destinations one by one. The wildcard id 0 is not passed on purpose
// of the loop, so each destination contributes through its own pair.
double TTransmissionCalc::GetATransmittedFromSite(int32_t Y, int32_t SiteNdx, uint32_t aFuelId)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites) return 0;
    const uint32_t from = sites->SiteNdxToUID(SiteNdx);
    double r = 0;
    for (int32_t s = 0; s < sites->SiteListCount(); ++s) r += GetATransmitted(Y, from, sites->SiteNdxToUID(s), aFuelId);
    return r;
}

double TTransmissionCalc::GetATransmittedToSite(int32_t Y, int32_t SiteNdx, uint32_t aFuelId)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites) return 0;
    const uint32_t to = sites->SiteNdxToUID(SiteNdx);
    double r = 0;
    for (int32_t s = 0; s < sites->SiteListCount(); ++s) r += GetATransmitted(Y, sites->SiteNdxToUID(s), to, aFuelId);
    return r;
}

// One line without the full period makes the answer false for all of them, and MonthIndex then
// folds the months. An empty list counts as fully calculated.
bool TTransmissionCalc::GetFullPeriodCalculated() const
{
    return std::all_of(FData.begin(), FData.end(), [](const TTransmissionData* t) { return t->FullPeriodCalculated(); });
}

void TTransmissionCalc::SetFullPeriodCalculated(bool Value)
{
    for (TTransmissionData* t : FData) t->SetFullPeriodCalculated(Value);
}

// Discards the earlier results of each line, so it belongs before a calculation writes new ones.
void TTransmissionCalc::InitializeResultArrays(int32_t NMonth)
{
    for (TTransmissionData* t : FData) t->InitializeResultArray(NMonth);
}

// --- formula support ----------------------------------------------------------------------------------------

void TTransmissionCalc::SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const
{
    for (TTransmissionData* t : FData) {
        // Just heat lines can be named in these formulas, and the line given by ExceptID is left
        // out so that its name is not available there.
        if (t->DemandType() != dtHeat || t->UniqueID() == AArtFormula.ExceptID()) continue;
        try {
            // The name stands for the line's unique id, which is how a formula can point to a
            // line.
            AArtFormula.AddUserConstant(TransCalcKey(t->GetDataName()), QString::number(t->UniqueID()));
        } catch (const Exception& e) {
            // A name that cannot be registered is noted at its line and, unless the expression is
            // silent, reported; the remaining lines are still registered.
            t->NameOrSymbolError = e.Message();
            if (!AArtFormula.Silent()) ReportEventMessage(e.Message(), etError);
        }
    }
}

// --- ground temperatures -------------------------------------------------------------------------------------

void TTransmissionCalc::PopulateAGroundTemperatures(TTransmissionData* TD)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    TKXArtExpression expr;
    // Makes the external conditions available to the formulas; it has to be done before the first
    // one is compiled.
    if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(expr);
    const int32_t months = ext->MonthsInCalculationNew();
    const int32_t yearSlots = ext->YearSlotsInCalculation();
    const int32_t step = TransCalcStep();
    // Year slots run from the first day of the month: a calculation starting on 15 March gets
    // slots from 1 March to the next 1 March.
    const TDateTime first = StartOfTheMonth(ext->CalcStartTime());
    // A given line also when it is not listed (an editor's working copy).
    const std::vector<TTransmissionData*> lines = TD ? std::vector<TTransmissionData*>{TD} : FData;
    for (TTransmissionData* t : lines) {
        t->InitializeHydralicResultTimeSeries(months);
        bool compiled = false;
        if (t->UseGroundTempEx()) {
            try {
                // Compiles the formula by evaluating it once at time 0. If that fails, compiled
                // stays false and the line gets a series of zeros instead of an exception.
                expr.ComputeStrN(0, t->GroundTempEx());
                compiled = true;
            } catch (const std::exception&) {
            }
        }
        for (int32_t c = 0; c < yearSlots; ++c) {
            const TDateTime start = IncMonth(first, 12 * c);
            const TDateTime end = IncMonth(start, 12);
            auto tv = std::make_unique<TTimeValue>();
            if (!t->UseGroundTempEx()) {
                // A fixed temperature needs a single point at the start of the year.
                tv->InsertTimeValue(start, t->GroundTemp());
            } else {
                const int64_t startMs = DateTimeToMilliseconds(start);
                TDateTime at = start;
                for (int64_t i = 1; at < end; ++i) {
                    double v = 0;
                    if (compiled) {
                        try {
                            v = expr.ComputeN(at);
                        } catch (const std::exception&) {
                            // A formula that fails at one time gives 0 for that time; the rest of
                            // the series is still calculated.
                            v = 0;
                        }
                    }
                    tv->InsertTimeValue(at, v);
                    // Each time is reckoned from the start in whole milliseconds, so rounding does
                    // not build up over the year. With a step of 60, i = 3 gives 10800000 ms,
                    // three hours after the start. The 64-bit product is needed because a year has
                    // more milliseconds than 32 bits hold.
                    at = MillisecondsToDateTime(startMs + i * int64_t(step) * 60000);
                }
            }
            t->SetGroundTemperatureTimeSeries(c, std::move(tv));
        }
    }
}

// --- moving with the carrier ----------------------------------------------------------------------------------

void TTransmissionCalc::MoveTransmissionsWithEnergyType(uint32_t AFuelId, bool IntoUse)
{
    TKVMain* m = CurrentKVMain();
    TKVSubData* node = m ? m->SubDataById(ridTransmissionCalc) : nullptr;
    if (!m || !node) return;
    auto eval = [AFuelId](TKVSubData* Node, TKVMain* Alt) {
        auto* t = Node ? dynamic_cast<TTransmissionData*>(Node->BaseData()) : nullptr;
        if (!t || t->FuelId() != AFuelId) return false;
        const TKVMain* current = CurrentKVMain();
        // In the reference, or for a line that is not the reference's, the carrier alone decides.
        // The check below is reached just when an alternative is current and the line belongs to
        // the reference.
        if ((current && current->IsReference()) || !Alt->IsReference()) return true;
        const TFuels* f = t->GetFuelData();
        // A reference line follows just while its carrier is unmodified in the alternative;
        // without carrier data it stays where it is.
        return f && !f->ModifiedInAlternative();
    };
    if (IntoUse)
        DisabledDataManager().EnableData(*m, *node, eval);
    else
        DisabledDataManager().DisableData(*m, *node, eval);
}

TTransmissionCalc* GetTransmissionCalc()
{
    return GetRootDataAs<TTransmissionCalc>(ridTransmissionCalc);
}

}  // namespace kx
