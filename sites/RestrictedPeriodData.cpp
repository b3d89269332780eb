/*
 * Holds an item's operational period in a record and lets two item bases stream and copy it. The
 * setters store the entered dates, while the getters for the two bounds work out effective dates
 * on each call from the flags and the calculation's time range. A change runs from a setter to the
 * parent's mark, except while an item is being copied. Both bases share the key table and the copy
 * routine through templates, so a change there affects them alike.
 */
#include "sites/RestrictedPeriodData.h"

#include "timeseries/ExtCondCalc.h"

namespace kx {

// --- the record -----------------------------------------------------------------------------------

void TOperationRestrictionData::MarkParent() const
{
    // The parent is null for a free-standing record and while AssignRestricted copies; changes are
    // then stored without a mark.
    if (fParentData) fParentData->SetCalcChanged(true);
}

void TOperationRestrictionData::SetOperationalFromPlanPeriod(bool Value)
{
    if (fUsePlanPeriodStart == Value) return;
    fUsePlanPeriodStart = Value;
    MarkParent();
}

void TOperationRestrictionData::SetOperationalToPlanPeriod(bool Value)
{
    if (fUsePlanPeriodEnd == Value) return;
    fUsePlanPeriodEnd = Value;
    MarkParent();
}

void TOperationRestrictionData::SetOperationalFrom(TDateTime Value)
{
    // The comparison uses the entered date, not the effective one, so a new date marks the parent
    // even while the restriction is off or the bound follows the planning period.
    if (fFromDate == Value) return;
    fFromDate = Value;
    MarkParent();
}

void TOperationRestrictionData::SetOperationalTo(TDateTime Value)
{
    if (fToDate == Value) return;
    fToDate = Value;
    MarkParent();
}

void TOperationRestrictionData::SetRestrictionEnabled(bool Value)
{
    if (fRestrictionEnabled == Value) return;
    fRestrictionEnabled = Value;
    MarkParent();
}

TDateTime TOperationRestrictionData::GetOperationalFrom() const
{
    // The order of the tests matters: a switched-off restriction yields 0 even if the bound
    // follows the planning period. Without external conditions a following bound is 0 as well, so
    // 0 alone does not tell the cases apart.
    if (!fRestrictionEnabled) return 0;
    if (!fUsePlanPeriodStart) return fFromDate;
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

TDateTime TOperationRestrictionData::GetOperationalTo() const
{
    if (!fRestrictionEnabled) return 0;
    if (!fUsePlanPeriodEnd) return fToDate;
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcEndTime() : 0;
}

bool TOperationRestrictionData::SameAs(const TOperationRestrictionData& O) const
{
    return fRestrictionEnabled == O.fRestrictionEnabled && fFromDate == O.fFromDate && fToDate == O.fToDate &&
           fUsePlanPeriodEnd == O.fUsePlanPeriodEnd && fUsePlanPeriodStart == O.fUsePlanPeriodStart;
}

void TOperationRestrictionData::AssignTo(TOperationRestrictionData& Value) const
{
    Value.fRestrictionEnabled = fRestrictionEnabled;
    Value.fFromDate = fFromDate;
    Value.fToDate = fToDate;
    Value.fUsePlanPeriodEnd = fUsePlanPeriodEnd;
    Value.fUsePlanPeriodStart = fUsePlanPeriodStart;
}

void TOperationRestrictionData::CommitTo(TOperationRestrictionData& Value) const
{
    // Must be taken before AssignTo, after which the records are equal and the parent would not be
    // marked.
    const bool differed = !SameAs(Value);
    AssignTo(Value);
    if (differed) Value.MarkParent();
}

// --- the two bases ---------------------------------------------------------------------------------

namespace {
// The five keys of both bases, read and written through the record.
template <class T>
void DeclareRestrictionKeys(TPropertyDecl<T>& p)
{
    p.Prop("RestrictionEnabled", &T::GetRestrictionEnabled, &T::SetRestrictionEnabled);
    p.Prop("OperationalFrom", &T::GetOperationalFrom, &T::SetOperationalFrom);
    p.Prop("OperationalTo", &T::GetOperationalTo, &T::SetOperationalTo);
    p.Prop("OperationalToPlanPeriod", &T::GetOperationalToPlanPeriod, &T::SetOperationalToPlanPeriod);
    p.Prop("OperationalFromPlanPeriod", &T::GetOperationalFromPlanPeriod, &T::SetOperationalFromPlanPeriod);
}

// The parents' copy runs the five setters on the effective dates: it must not mark
// the destination, whose record then takes the stored values unmarked.
template <class T, class ParentCopy>
void AssignRestricted(const T& Source, TPersistent& Dest, ParentCopy&& Copy)
{
    auto* d = dynamic_cast<T*>(&Dest);
    if (!d) {
        Copy();
        return;
    }
    TOperationRestrictionData& target = d->RestrictionRecord();
    TKVBaseData* parent = target.ParentData();
    target.SetParentData(nullptr);
    // Reattaches the parent even if the copy throws; otherwise later edits of the destination
    // would no longer mark it.
    TFinally restore([&] { target.SetParentData(parent); });
    Copy();
    // Has to follow the copy, which leaves effective dates in the record: an entered start of
    // 45000 with the restriction off arrives as 0 and is put back to 45000 here.
    Source.RestrictionRecord().AssignTo(target);
}
}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TPeriodRestrictedBaseData, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TPeriodRestrictedEUnitData, TEnergyTypeUnitData)

void TPeriodRestrictedBaseData::DeclareProperties(TPropertyDecl<TPeriodRestrictedBaseData>& p)
{
    DeclareRestrictionKeys(p);
}

void TPeriodRestrictedEUnitData::DeclareProperties(TPropertyDecl<TPeriodRestrictedEUnitData>& p)
{
    DeclareRestrictionKeys(p);
}

TPeriodRestrictedBaseData::TPeriodRestrictedBaseData()
    : fPeriodRestrictedImpl(std::make_unique<TOperationRestrictionData>(this))
{
}

TPeriodRestrictedBaseData::~TPeriodRestrictedBaseData() = default;

void TPeriodRestrictedBaseData::AssignTo(TPersistent& Dest) const
{
    // The qualified call runs the parent class's copy without virtual dispatch, which would lead
    // back into this method.
    AssignRestricted(*this, Dest, [&] { TKVBaseData::AssignTo(Dest); });
}

TPeriodRestrictedEUnitData::TPeriodRestrictedEUnitData()
    : fPeriodRestrictedImpl(std::make_unique<TOperationRestrictionData>(this))
{
}

TPeriodRestrictedEUnitData::~TPeriodRestrictedEUnitData() = default;

void TPeriodRestrictedEUnitData::AssignTo(TPersistent& Dest) const
{
    AssignRestricted(*this, Dest, [&] { TEnergyTypeUnitData::AssignTo(Dest); });
}

}  // namespace kx
