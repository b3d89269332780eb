/*
 * Streams a chart's four axis limits as plain numbers and copies them between objects of the
 * class, without checking that a maximum lies above its minimum.
 */
#include "sites/GraphSettingData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TGraphSettingData, TPersistent)

void TGraphSettingData::DeclareProperties(TPropertyDecl<TGraphSettingData>& p)
{
    using T = TGraphSettingData;
    p.Prop("KXButtomAxisMax", &T::KXButtomAxisMax);
    p.Prop("KXButtomAxisMin", &T::KXButtomAxisMin);
    p.Prop("KXLeftAxisMax", &T::KXLeftAxisMax);
    p.Prop("KXLeftAxisMin", &T::KXLeftAxisMin);
}

void TGraphSettingData::AssignTo(TPersistent& Dest) const
{
    // A destination of another class is left to the base method.
    auto* d = dynamic_cast<TGraphSettingData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->KXButtomAxisMax = KXButtomAxisMax;
    d->KXButtomAxisMin = KXButtomAxisMin;
    d->KXLeftAxisMax = KXLeftAxisMax;
    d->KXLeftAxisMin = KXLeftAxisMin;
}

}  // namespace kx
