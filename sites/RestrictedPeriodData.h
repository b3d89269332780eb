// The operational period of energy conversion units, demands and storages: they take
// part in a calculation only from a start to an end date, where either bound may
// follow the planning period instead. One record per item, reached through the
// interface IOperationRestrictionData; the two bases carry it for the unit item
// (TPeriodRestrictedBaseData) and for the carrier-bound demands and storages
// (TPeriodRestrictedEUnitData). The restricted-period frame of the data forms edits a
// free-standing record and commits it back.
#pragma once

#include <memory>

#include "platform/rtl/DateUtils.h"
#include "sites/EnergyTypeUnitData.h"

namespace kx {

class IOperationRestrictionData {
public:
    virtual ~IOperationRestrictionData() = default;
    virtual void SetOperationalFromPlanPeriod(bool Value) = 0;
    virtual bool GetOperationalFromPlanPeriod() const = 0;
    virtual void SetOperationalToPlanPeriod(bool Value) = 0;
    virtual bool GetOperationalToPlanPeriod() const = 0;
    virtual void SetOperationalFrom(TDateTime Value) = 0;
    // The effective start: 0 while the restriction is off, the calculation start when
    // it follows the planning period, else the date entered.
    virtual TDateTime GetOperationalFrom() const = 0;
    virtual void SetOperationalTo(TDateTime Value) = 0;
    virtual TDateTime GetOperationalTo() const = 0;
    virtual bool GetRestrictionEnabled() const = 0;
    virtual void SetRestrictionEnabled(bool Value) = 0;
};

class TOperationRestrictionData : public IOperationRestrictionData {
public:
    explicit TOperationRestrictionData(TKVBaseData* ParentData = nullptr) : fParentData(ParentData) {}

    // Setters store a differing value and mark the parent calculation-changed.
    void SetOperationalFromPlanPeriod(bool Value) override;
    bool GetOperationalFromPlanPeriod() const override { return fUsePlanPeriodStart; }
    void SetOperationalToPlanPeriod(bool Value) override;
    bool GetOperationalToPlanPeriod() const override { return fUsePlanPeriodEnd; }
    void SetOperationalFrom(TDateTime Value) override;
    TDateTime GetOperationalFrom() const override;
    void SetOperationalTo(TDateTime Value) override;
    TDateTime GetOperationalTo() const override;
    bool GetRestrictionEnabled() const override { return fRestrictionEnabled; }
    void SetRestrictionEnabled(bool Value) override;

    // The dates as entered.
    TDateTime FromDate() const { return fFromDate; }
    TDateTime ToDate() const { return fToDate; }
    TKVBaseData* ParentData() const { return fParentData; }
    void SetParentData(TKVBaseData* Value) { fParentData = Value; }

    // The five values into Value's record, no change mark.
    void AssignTo(TOperationRestrictionData& Value) const;
    // The same; Value's parent is marked calculation-changed when anything differed.
    void CommitTo(TOperationRestrictionData& Value) const;

private:
    TDateTime fFromDate = 0;
    TDateTime fToDate = 0;
    bool fUsePlanPeriodEnd = false;
    bool fUsePlanPeriodStart = false;
    bool fRestrictionEnabled = false;
    TKVBaseData* fParentData = nullptr;

    void MarkParent() const;
    bool SameAs(const TOperationRestrictionData& Other) const;
};

// The base of the energy conversion unit item.
class TPeriodRestrictedBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TPeriodRestrictedBaseData)
public:
    ~TPeriodRestrictedBaseData() override;
    IOperationRestrictionData& OperationRestriction() { return *fPeriodRestrictedImpl; }
    TOperationRestrictionData& RestrictionRecord() { return *fPeriodRestrictedImpl; }
    const TOperationRestrictionData& RestrictionRecord() const { return *fPeriodRestrictedImpl; }

    bool GetRestrictionEnabled() const { return fPeriodRestrictedImpl->GetRestrictionEnabled(); }
    void SetRestrictionEnabled(bool Value) { fPeriodRestrictedImpl->SetRestrictionEnabled(Value); }
    TDateTime GetOperationalFrom() const { return fPeriodRestrictedImpl->GetOperationalFrom(); }
    void SetOperationalFrom(TDateTime Value) { fPeriodRestrictedImpl->SetOperationalFrom(Value); }
    TDateTime GetOperationalTo() const { return fPeriodRestrictedImpl->GetOperationalTo(); }
    void SetOperationalTo(TDateTime Value) { fPeriodRestrictedImpl->SetOperationalTo(Value); }
    bool GetOperationalToPlanPeriod() const { return fPeriodRestrictedImpl->GetOperationalToPlanPeriod(); }
    void SetOperationalToPlanPeriod(bool Value) { fPeriodRestrictedImpl->SetOperationalToPlanPeriod(Value); }
    bool GetOperationalFromPlanPeriod() const { return fPeriodRestrictedImpl->GetOperationalFromPlanPeriod(); }
    void SetOperationalFromPlanPeriod(bool Value) { fPeriodRestrictedImpl->SetOperationalFromPlanPeriod(Value); }

protected:
    TPeriodRestrictedBaseData();
    // The parents' copy, then (same family) the record without change mark.
    void AssignTo(TPersistent& Dest) const override;

private:
    std::unique_ptr<TOperationRestrictionData> fPeriodRestrictedImpl;
};

// The base of the demands and the storages.
class TPeriodRestrictedEUnitData : public TEnergyTypeUnitData {
    KX_STREAMED_CLASS(TPeriodRestrictedEUnitData)
public:
    ~TPeriodRestrictedEUnitData() override;
    IOperationRestrictionData& OperationRestriction() { return *fPeriodRestrictedImpl; }
    TOperationRestrictionData& RestrictionRecord() { return *fPeriodRestrictedImpl; }
    const TOperationRestrictionData& RestrictionRecord() const { return *fPeriodRestrictedImpl; }

    bool GetRestrictionEnabled() const { return fPeriodRestrictedImpl->GetRestrictionEnabled(); }
    void SetRestrictionEnabled(bool Value) { fPeriodRestrictedImpl->SetRestrictionEnabled(Value); }
    TDateTime GetOperationalFrom() const { return fPeriodRestrictedImpl->GetOperationalFrom(); }
    void SetOperationalFrom(TDateTime Value) { fPeriodRestrictedImpl->SetOperationalFrom(Value); }
    TDateTime GetOperationalTo() const { return fPeriodRestrictedImpl->GetOperationalTo(); }
    void SetOperationalTo(TDateTime Value) { fPeriodRestrictedImpl->SetOperationalTo(Value); }
    bool GetOperationalToPlanPeriod() const { return fPeriodRestrictedImpl->GetOperationalToPlanPeriod(); }
    void SetOperationalToPlanPeriod(bool Value) { fPeriodRestrictedImpl->SetOperationalToPlanPeriod(Value); }
    bool GetOperationalFromPlanPeriod() const { return fPeriodRestrictedImpl->GetOperationalFromPlanPeriod(); }
    void SetOperationalFromPlanPeriod(bool Value) { fPeriodRestrictedImpl->SetOperationalFromPlanPeriod(Value); }

protected:
    TPeriodRestrictedEUnitData();
    void AssignTo(TPersistent& Dest) const override;

private:
    std::unique_ptr<TOperationRestrictionData> fPeriodRestrictedImpl;
};

}  // namespace kx
