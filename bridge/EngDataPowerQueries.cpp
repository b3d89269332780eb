/*
 * Answers power questions by walking the model's nodes and units and reading their load lines at
 * the current operating points. EngOwnerUid gives the id by which the walk selects units, and
 * EngQueryUid turns a formula's number into such an id. EngConsPowerNow only sums, while
 * EngInternalElPowerNow also moves the return unit's operating point, so a second call in the same
 * step starts from the changed point.
 */
#include "bridge/EngDataPowerQueries.h"

#include "document/KVBaseData.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace kx {

uint32_t EngOwnerUid(const TeEngBase& E)
{
    const auto* item = dynamic_cast<const TKVBaseData*>(E.OwnerObject());
    return item ? item->UniqueID() : 0;
}

double EngConsPowerNow(TeEngCalculation* Model, const TEngPowerQueryRef& Ref, uint32_t lUID,
                       const QString& AEnergyType, bool aIsInput)
{
    if (!Model) return 0;
    const int32_t s = Ref.Step;
    double sum = 0;
    TeEngNodeList& nodes = Model->Nodes();
    for (int32_t n = 0; n < nodes.Count(); ++n) {
        TeEngEnergyConversionUnitList& units = nodes.Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u) {
            TeEngEnergyConversionUnit* E = units.Items(u);
            if (!E->OwnerObject()) continue;
            const uint32_t uid = EngOwnerUid(*E);
            // The bound is strict: with MaxPrio 5 a unit of priority 4 counts and one of exactly 5
            // does not.
            const bool selected = lUID != 0 ? uid == lUID
                                            : (uid != Ref.Uid && Ref.MaxPrio > E->GetPriority(0, s));
            if (!selected || E->GetDelta(s) < 0) continue;
            const double f = E->DeltaSteps().Depth() > 0 ? E->GetPrevDelta(s) : E->GetDelta(s);
            const auto& parts = E->EnergyTypes();
            for (int32_t i = 0; i < parts.Count(); ++i) {
                TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
                if (p->EnergyType()->Name() != AEnergyType) continue;
                if (!aIsInput && p->Output()) sum += p->Output()->GetLoad(s, f);
                if (aIsInput && p->Input()) sum += p->Input()->GetLoad(s, f);
            }
        }
    }
    return sum;
}

uint32_t EngQueryUid(double lEA)
{
    const double r = std::nearbyint(lEA);
    // The test is negated so that NaN, which fails every comparison, raises the error too.
    if (!(r >= 0 && r <= 4294967295.0)) throw ERangeError();
    return uint32_t(r);
}

double EngInternalElPowerNow(TeEngEnergyConversionUnit* ReturnUnit, TeEngEnergyConversionUnit* Source, int32_t k)
{
    if (!ReturnUnit || !Source) throw EListError(QStringLiteral("Item not found"));
    double a = 0, r = 0;
    const double fa = ReturnUnit->GetDelta(k);
    // A return unit that is not running leaves a at 0, so a running source sets its point to 0
    // below.
    if (fa > 0 && ReturnUnit->EnergyTypes().Count() > 0 && ReturnUnit->EnergyTypes().At(0)->Output())
        a = ReturnUnit->EnergyTypes().At(0)->Output()->GetLoad(k, fa);
    const double fb = Source->GetDelta(k);
    if (fb > 0 && Source->EnergyTypes().Count() > 0 && Source->EnergyTypes().At(0)->Input())
        r = Source->EnergyTypes().At(0)->Input()->GetLoad(k, fb);
    // With a = 30 and r = 40 the point becomes 0.75; with a = 50 it is capped at 1. When r is 0
    // the division is skipped and the point stays as it was.
    if (r > 0) ReturnUnit->SetDelta(k, std::min(1.0, a / r));
    return r;
}

}  // namespace kx
