/*
 * Gives old stream keys somewhere to go, so that a reader consumes their values instead of meeting
 * unknown names. DefineLegacyKeys registers a read callback per name; when the stream holds that
 * key, the callback turns the value into a QVariant and files it in the store under the
 * upper-cased name. The colour key bypasses the store and works directly on the caller's integer.
 */
#include "document/LegacyKeys.h"

#include "platform/stream/ColorIdents.h"

namespace kx {

QVariant TDeprecatedValueStore::Get(const QString& Name) const
{
    const auto it = FValues.constFind(Name.toUpper());
    // A stored integer -1 cannot be told from a missing key.
    return it == FValues.constEnd() ? QVariant(int32_t(-1)) : it->Value;
}

void TDeprecatedValueStore::Set(const QString& Name, const QVariant& Value)
{
    // A repeated name, even in other letter case, replaces the earlier value.
    FValues.insert(Name.toUpper(), TDeprecatedValueContainer(Value));
}

QVariant ReadLegacyValue(TReader& Reader)
{
    switch (Reader.NextValue()) {
    case vaInt8:
    case vaInt16:
    case vaInt32: return QVariant(Reader.ReadInteger());
    case vaExtended:
    case vaDouble: return QVariant(Reader.ReadFloat());
    case vaString:
    case vaLString:
    case vaWString: return QVariant(Reader.ReadString());
    case vaIdent: return QVariant(Reader.ReadIdent());
    case vaFalse:
    case vaTrue: return QVariant(Reader.ReadBoolean());
    // ReadValue consumes the nil marker, so reading continues at the next item.
    case vaNil: Reader.ReadValue(); return QVariant(QStringLiteral("nil"));
    case vaCurrency: return QVariant(Reader.ReadFloat());
    case vaInt64: return QVariant(qlonglong(Reader.ReadInt64()));
    default: Reader.SkipValue(); return QVariant(QString::fromLatin1(UnsupportedLegacyValue));
    }
}

void DefineLegacyKeys(TFiler& Filer, const QStringList& Names, TDeprecatedValueStore& Store)
{
    // Each callback copies its name but only refers to Store, which must outlive the reading.
    for (const QString& name : Names)
        Filer.DefineProperty(
            name, [name, &Store](TReader& r) { Store.Set(name, ReadLegacyValue(r)); }, nullptr, false);
}

void DefineColorKey(TFiler& Filer, const QString& Name, int32_t& Color)
{
    Filer.DefineProperty(
        Name,
        [&Color](TReader& r) {
            switch (r.NextValue()) {
            case vaInt8:
            case vaInt16:
            case vaInt32: Color = r.ReadInteger(); return;
            case vaIdent: {
                int32_t c = 0;
                Color = IdentToColor(r.ReadIdent(), c) ? c : 0;
                return;
            }
            default: throw EFilerError(QStringLiteral("Error reading color"));
            }
        },
        [&Color](TWriter& w) { w.WriteInteger(Color); }, true);
}

}  // namespace kx
