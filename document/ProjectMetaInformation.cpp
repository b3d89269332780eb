/*
 * Defines how the meta information is streamed and copied. Streaming covers only the descriptive
 * texts, the main module and the two lists, while assignment carries over the whole record and the
 * site pictures too. A new field of the record is therefore copied automatically but streamed only
 * once it is declared here.
 */
#include "document/ProjectMetaInformation.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TProjMetaInformation, TPersistent)

void TProjMetaInformation::DeclareProperties(TPropertyDecl<TProjMetaInformation>& p)
{
    p.Prop("MetaVersion", [](const TProjMetaInformation& o) { return o.Data.MetaVersion; },
           [](TProjMetaInformation& o, const QString& v) { o.Data.MetaVersion = v; });
    p.Prop("ShortDesc", [](const TProjMetaInformation& o) { return o.Data.ShortDesc; },
           [](TProjMetaInformation& o, const QString& v) { o.Data.ShortDesc = v; });
    p.Prop("LongDesc", [](const TProjMetaInformation& o) { return o.Data.LongDesc; },
           [](TProjMetaInformation& o, const QString& v) { o.Data.LongDesc = v; });
    p.Prop("MainModule", [](const TProjMetaInformation& o) { return o.Data.MainModule; },
           [](TProjMetaInformation& o, const QString& v) { o.Data.MainModule = v; });
    p.Prop("Tags", &TProjMetaInformation::Tags);
    p.Prop("Statics", &TProjMetaInformation::Statics);
}

void TProjMetaInformation::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TProjMetaInformation*>(&Dest);
    // A destination of another type is left to the base class.
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->Data = Data;
    d->Tags = Tags;
    d->Statics = Statics;
    d->SiteImages = SiteImages;
}

std::function<void(const TProjMetaInformationData&, QStringList&, QStringList&)> OnGenerateProjMetaTexts;

}  // namespace kx
