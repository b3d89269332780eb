// The item of the "Prognoses" node. It stores only the graph's zoom; at run time it
// carries a series and its prognosis as point arrays for the graph window, which draws
// them over the calculation period.
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"

#include <QtCore/QString>

#include <array>

namespace kx {

class TPrognosesBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TPrognosesBaseData)
public:
    TPrognosesBaseData();

    int32_t ZoomFactor() const { return FZoomFactor; }
    void SetZoomFactor(int32_t Value) { FZoomFactor = Value; }
    TStatus GetStatus() override { return stOk; }
    void AssignTo(TPersistent& Dest) const override;

    // Fills TTVA with the calculated values of the series with id SeriesId (index 0) and
    // of the series with id PrognosisId (index 1), year after year over the calculation
    // period, each stretched to its start and end with its first and last value. A
    // series that cannot be found, or a year not yet calculated, ends the building with
    // what was built so far.
    void BuildPrognosisGraphData(uint32_t SeriesId, uint32_t PrognosisId);
    // The whole years of the calculation period: days / 365.25, a half to the even
    // neighbour, at least 1.
    static int32_t GraphYears(TDateTime Start, TDateTime End);

    // Not stored: overwritten by each graph request.
    std::array<TTimeValueAr, 2> TTVA;
    std::array<QString, 2> Titles;
    QString GraphTitle;

private:
    int32_t FZoomFactor = 100;
};

void RegisterPrognosesDataClass();

}  // namespace kx
