// One index series of the external conditions: a constant annual increase, annual
// increase rates by date, or the index values themselves, and the index series
// calculated from them (monthly or yearly points).
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"

namespace kx {

KX_ENUM(TIndexType, itConstAnnualIncrease, itAnnualIncrease, itIndex)

class TIndexData : public TKVBaseData {
    KX_STREAMED_CLASS(TIndexData)
public:
    TIndexData();
    ~TIndexData() override;

    TIndexType IndexType() const { return FIndexType; }
    void SetIndexType(TIndexType Value);
    const TTimeValue& Indexvalues() const { return FIndexValues; }
    TTimeValue& Indexvalues() { return FIndexValues; }
    void SetIndexvalues(const TTimeValue& Value);
    const QString& Symbol() const { return FSymbol; }
    void SetSymbol(const QString& Value);
    TTimeValue& CalcIndexvalues() { return FCalcIndexValues; }
    const TTimeValue& CalcIndexvalues() const { return FCalcIndexValues; }

    // Fills CalcIndexvalues from StartIndexDate to EndIndexDate (widened to the
    // entered data for rates and index values). No entered values give no points.
    void CalculateIndexValues(TDateTime StartIndexDate, TDateTime EndIndexDate);
    TStatus GetStatus() override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TIndexType FIndexType = itConstAnnualIncrease;
    TTimeValue FIndexValues;
    QString FSymbol;
    TTimeValue FCalcIndexValues;
};

}  // namespace kx
