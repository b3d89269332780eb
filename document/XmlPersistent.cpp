/*
 * Fills a persistent object from XML by looking up the tag of each child element among the
 * streamed properties of the object's class. Control runs from the parsed document element into
 * ReadObjectFromXmlNode, which recurses for nested objects and collection items and hands plain
 * values to SetValue for conversion by property kind. Values are written as their elements are
 * met, so an exception halfway leaves the earlier ones in place.
 */
#include "document/XmlPersistent.h"

#include "foundation/DynamicArrays.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/TypInfo.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <cmath>

namespace kx {

namespace {

// QDomElement::text() joins the text of all descendants, so <a>1<b>2</b></a> yields "12".
QString ElementValue(const QDomElement& e) { return e.text(); }

double XmlFloat(const QString& Text)
{
    // Always "." whatever the user's decimal separator.
    static const TFormatSettings invariant = TFormatSettings::Invariant();
    return StrToFloat(Text, invariant);
}

// Blank text gives 0 before the range check is reached. The declared bounds apply to pkInteger
// alone: with bounds 0 to 255, "300" raises ERangeError, while a pkInt64 property is limited just
// by what toLongLong can parse.
int64_t XmlInteger(const QString& Text, const TPropInfo& Prop)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int64_t v = t.toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    if (Prop.Kind == TPropKind::pkInteger && (v < Prop.MinValue || v > Prop.MaxValue))
        throw ERangeError(QStringLiteral("Range check error: %1 for %2").arg(t, Prop.Name));
    return v;
}

void SetValue(TPersistent& Obj, const TPropInfo& Prop, const QString& Text)
{
    switch (Prop.Kind) {
        case TPropKind::pkInteger:
        case TPropKind::pkInt64:
            Prop.SetOrd(Obj, XmlInteger(Text, Prop));
            break;
        case TPropKind::pkBoolean: {
            const QString t = Text.trimmed();
            // Blank counts as false, and anything but the two words must be an integer: "2" and
            // "-1" both store 1, "yes" raises EConvertError.
            if (t.isEmpty() || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) Prop.SetOrd(Obj, 0);
            else if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) Prop.SetOrd(Obj, 1);
            else Prop.SetOrd(Obj, XmlInteger(t, Prop) != 0);
            break;
        }
        case TPropKind::pkEnum: {
            const QString t = Text.trimmed();
            if (t.isEmpty()) {
                Prop.SetOrd(Obj, 0);
                break;
            }
            // The name is tried first, then the ordinal. For an enumeration of three values "2" is
            // accepted, while "3" and "-1" are refused.
            int32_t v = Prop.EnumValue(t);
            if (v < 0) {
                bool ok = false;
                v = t.toInt(&ok);
                if (!ok || v < 0 || v >= Prop.Enum->Count())
                    throw EConvertError(QStringLiteral("Invalid enumeration value '%1' for %2").arg(t, Prop.Name));
            }
            Prop.SetOrd(Obj, v);
            break;
        }
        case TPropKind::pkChar:
            // Not trimmed, so a space is a valid character; text after the first UTF-16 unit is
            // ignored.
            Prop.SetOrd(Obj, Text.isEmpty() ? 0 : Text.at(0).unicode());
            break;
        case TPropKind::pkString:
            Prop.SetStr(Obj, Text);
            break;
        case TPropKind::pkFloat: {
            // Beyond the range (1e400) or no number (NaN) a value would reach the
            // calculation as a word of a formula ("INF") no one could place.
            const double v = XmlFloat(Text);
            if (!std::isfinite(v))
                throw EConvertError(QStringLiteral("'%1' is no finite number for %2").arg(Text.trimmed(), Prop.Name));
            // A single-precision field would hold an infinity (1e39 as "INF").
            if (Prop.MaxMagnitude > 0 && std::fabs(v) > Prop.MaxMagnitude)
                throw EConvertError(QStringLiteral("'%1' is out of range for %2: it holds numbers up to %3 either way")
                                        .arg(Text.trimmed(), Prop.Name, FloatToStrF(Prop.MaxMagnitude, ffGeneral, 3, 0, TFormatSettings::Invariant())));
            // A MaxMagnitude of 0 sets no bound, so such a property takes any finite double.
            Prop.SetFloat(Obj, v);
            break;
        }
        default:
            break;
    }
}

// The tags of the children are not looked at: each element becomes one new item, in document
// order. An item is added before it is read, so one that fails stays in the collection.
void ReadCollection(const QDomElement& Node, TCollection& Coll)
{
    for (QDomElement child = Node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        ReadObjectFromXmlNode(child, Coll.AddItem());
}

}  // namespace

void ReadObjectFromXmlNode(const QDomElement& Node, TPersistent& Obj)
{
    if (auto* coll = dynamic_cast<TCollection*>(&Obj)) {
        ReadCollection(Node, *coll);
        return;
    }
    const TPropList& props = Obj.ClassType().Properties();
    for (QDomElement child = Node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const TPropInfo* prop = props.Find(child.tagName());
        if (!prop) throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(child.tagName()));
        switch (prop->Kind) {
            case TPropKind::pkObject:
            case TPropKind::pkCollection: {
                TPersistent* sub = prop->GetObj(Obj);
                // Without a sub-object the whole element is skipped, and unknown tags inside it
                // raise nothing.
                if (!sub) break;
                if (auto* coll = dynamic_cast<TCollection*>(sub)) {
                    ReadCollection(child, *coll);
                } else if (auto* singles = dynamic_cast<TSingleAr*>(sub)) {
                    // Position alone decides the index: three elements fill items 0, 1 and 2,
                    // whatever their tags.
                    int32_t i = 0;
                    for (QDomElement e = child.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                        singles->SetItem(i++, float(XmlFloat(ElementValue(e))));
                } else {
                    ReadObjectFromXmlNode(child, *sub);
                }
                break;
            }
            case TPropKind::pkStrings: {
                // Appends without clearing, so strings already in the list stay in front.
                QStringList* list = prop->GetStrings(Obj);
                for (QDomElement e = child.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                    list->append(ElementValue(e));
                break;
            }
            case TPropKind::pkSet:
                break;  // sets are passed over
            default:
                SetValue(Obj, *prop, ElementValue(child));
                break;
        }
    }
    // Runs after all properties are set, and nested objects get their call before the one holding
    // them. An exception above skips it.
    Obj.Loaded();
}

void LoadObjectFromXmlText(const QString& XmlText, TPersistent& Obj, const QString& RootName)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    // The whole text is parsed before Obj is touched, so malformed XML leaves the object
    // unchanged.
    if (!doc.setContent(XmlText, &message, &line, &column))
        throw EXmlParseError(QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column));
    const QDomElement root = doc.documentElement();
    // The comparison is case-sensitive; an empty RootName accepts any document element.
    if (!RootName.isEmpty() && root.tagName() != RootName) throw EAbort();
    ReadObjectFromXmlNode(root, Obj);
}

}  // namespace kx
