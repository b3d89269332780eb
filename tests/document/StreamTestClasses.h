// Data classes of the object-stream tests, with the published properties of the Free
// Pascal reference program (tests/data/object_stream/ObjectStreamReference.pas).
#pragma once

#include "document/LegacyKeys.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/TypInfo.h"

namespace kx::test {

KX_ENUM(TRefKind, rkNone, rkBoiler, rkHeatPump)
KX_ENUM(TRefFlag, rfA, rfB, rfC)

class TRefPoint : public TPersistent {
    KX_STREAMED_CLASS(TRefPoint)
public:
    double X = 0, Y = 0;
    int32_t Tag = 0;
};

class TRefCurve : public TPersistent {
    KX_STREAMED_CLASS(TRefCurve)
public:
    QString Title;
    TCollectionOf<TRefPoint> Points;
};

// A base class with a colour key and legacy keys, as data items have them.
class TRefBase : public TPersistent, public IDeprecatedDataPropertiesInterface {
    KX_STREAMED_CLASS(TRefBase)
public:
    bool ShowAsTimeSeries = false;
    double ModifiedTime = 0;
    QString DataName;
    uint32_t UniqueID = 0;
    // Starts at -1, the same value DeclareProperties gives as default, so an item that never had
    // it set counts as default.
    int32_t SubDataType = -1;
    bool Expanded = false;
    QString Description;
    TSet<TRefFlag> MiscFlags;
    int32_t ColorIndex = 0;
    int32_t Color = 0;
    TDeprecatedValueStore Legacy;

    // Single source of the old key names: the interface method reports them and DefineProperties
    // hands the same list to DefineLegacyKeys, so the two cannot drift apart.
    static QStringList LegacyNames() { return {QStringLiteral("OldKey"), QStringLiteral("Fuelid")}; }
    void GetDeprecatedDataPropertyNames(QStringList& SL) override { SL << LegacyNames(); }
    void DefineProperties(TFiler& filer) override
    {
        TPersistent::DefineProperties(filer);
        // Color is not among the declared properties; it reaches the stream by this call alone.
        DefineColorKey(filer, QStringLiteral("Color"), Color);
        DefineLegacyKeys(filer, LegacyNames(), Legacy);
    }
};

class TRefItem : public TRefBase {
    KX_STREAMED_CLASS(TRefItem)
public:
    TRefKind Kind = rkBoiler;
    double Power = 0, EmptyPower = 0;
    int64_t Big = 0;
    int16_t Small = 0;
    int32_t Mid = 0;
    QStringList Lines, NoLines;
    TRefCurve Curve;
    QString Long;
    // Declared with Stored(false), yet filled with 5 by FillReferenceItem, so that a value which
    // must stay out of the stream is there to be left out.
    int32_t Hidden = 0;
    TMemoryStream Blob;

    void DefineProperties(TFiler& filer) override
    {
        // Goes through TRefBase rather than straight to TPersistent; otherwise the colour key and
        // the legacy keys would be lost for items of this class.
        TRefBase::DefineProperties(filer);
        // The last argument tells whether there is data to write: an empty Blob gives no key at
        // all. Both lambdas work on this object's own Blob through the captured pointer.
        filer.DefineBinaryProperty(
            QStringLiteral("Blob"), [this](TStream& s) { Blob.LoadFromStream(s); },
            [this](TStream& s) { Blob.SaveToStream(s); }, Blob.Size() > 0);
    }
};

// The item the reference program streams.
void FillReferenceItem(TRefItem& item);

}  // namespace kx::test
