/*
 * Publishes the fields of one carpet record as streamed properties and copies that record between
 * set-ups. Each property reads and writes straight through to TimeSeriesCarpetSetup, so the object
 * holds no second copy that would have to be kept in step.
 */
#include "timeseries/TimeSeriesSetupPersistent.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TTimeSeriesSetupPersistent, TPersistent)

void TTimeSeriesSetupPersistent::DeclareProperties(TPropertyDecl<TTimeSeriesSetupPersistent>& p)
{
    using T = TTimeSeriesSetupPersistent;
    // Builds the getter and setter of one record field from its member pointer. Both lambdas
    // capture the pointer by value because they are returned and outlive the argument it came in.
    auto field = [](auto member) {
        return std::make_pair([member](const T& o) { return o.TimeSeriesCarpetSetup.*member; },
                              [member](T& o, auto v) { o.TimeSeriesCarpetSetup.*member = v; });
    };
    auto prop = [&](const char* name, auto member) {
        auto [get, set] = field(member);
        return p.Prop(name, get, set);
    };
    prop("CPColorHigh", &TCarpetSetupParams::ColorHigh).Color();
    prop("CPColorMid", &TCarpetSetupParams::ColorMid).Color();
    prop("CPColorLow", &TCarpetSetupParams::ColorLow).Color();
    prop("CPDatesOnVertAxis", &TCarpetSetupParams::DatesOnVertAxis);
    prop("CPVertAxisStartsFromTop", &TCarpetSetupParams::VertAxisStartsFromTop);
    prop("CPNumOfLegends", &TCarpetSetupParams::NumOfLegends);
    prop("CPExtremeValues", &TCarpetSetupParams::ExtremeValues);
    prop("CPExtremeAbove", &TCarpetSetupParams::ExtremeAbove);
    prop("CPExtremeBelow", &TCarpetSetupParams::ExtremeBelow);
}

void TTimeSeriesSetupPersistent::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TTimeSeriesSetupPersistent*>(&Dest)) d->TimeSeriesCarpetSetup = TimeSeriesCarpetSetup;
}

}  // namespace kx
