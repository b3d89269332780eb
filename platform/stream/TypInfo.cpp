/*
 * Implements the tables that describe streamed data: enumeration names, property lists with name
 * lookup, and the generic copy driven by them. Declarations fill a TPropList through Append;
 * CopyProperties then walks the list and moves each value through the accessors that belong to its
 * kind. Collections copy item by item, and nested objects through their own Assign, so a copy
 * descends through the whole object tree. Name lookups go through upper-cased hash keys and so
 * ignore letter case.
 */
#include "platform/stream/TypInfo.h"

namespace kx {

// ---- enumerations ---------------------------------------------------------------

TEnumInfo::TEnumInfo(const char* typeName, const char* commaSeparatedNames)
    : FTypeName(QString::fromUtf8(typeName))
{
    // UTF-8: a few stored value names carry letters beyond ASCII.
    const QString all = QString::fromUtf8(commaSeparatedNames);
    for (const QString& part : all.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;  // a trailing comma
        // The names stand for 0, 1, 2, ...: an explicit value would shift them.
        if (name.contains(QLatin1Char('=')))
            throw Exception(QStringLiteral("Enumeration %1: streamed enumerations have consecutive values from 0 (%2)")
                                .arg(FTypeName, name));
        // The list size before appending is the value: "etNone, etAllways" gives 0 and 1. The
        // insert must therefore come before the append.
        FByUpperName.insert(name.toUpper(), int32_t(FNames.size()));
        FNames << name;
    }
}

QString TEnumInfo::Name(int32_t value) const
{
    return value >= 0 && value < FNames.size() ? FNames.at(value) : QString();
}

int32_t TEnumInfo::Value(const QString& name) const
{
    return FByUpperName.value(name.toUpper(), -1);
}

// ---- collections ----------------------------------------------------------------

const TClassInfo& TCollection::StaticClassInfo()
{
    static const TClassInfo info{"TCollection", &TPersistent::StaticClassInfo()};
    return info;
}

TPersistent& TCollection::AddItem()
{
    // CreateInstance raises an exception for an item class without a factory, before the list
    // changes. TCollectionOf overrides this method and needs no factory.
    FItems.emplace_back(FItemClass->CreateInstance());
    return *FItems.back();
}

void TCollection::Assign(const TPersistent& source)
{
    const auto* s = dynamic_cast<const TCollection*>(&source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    // Without this test, Clear would destroy the very items about to be copied.
    if (s == this) return;
    Clear();
    for (int32_t i = 0; i < s->Count(); ++i) {
        // The virtual AddItem lets a descendant choose how items are made; each item then copies
        // itself.
        TPersistent& item = AddItem();
        item.Assign(s->Item(i));
    }
}

// ---- property table -------------------------------------------------------------

bool TPropInfo::HoldsDefault(const TPersistent& obj) const
{
    switch (Kind) {
    case TPropKind::pkInteger:
    case TPropKind::pkInt64:
    case TPropKind::pkBoolean:
    case TPropKind::pkChar:
    case TPropKind::pkEnum:
    // An ordinal without a declared default is never left out, not even at 0. With Default(2), a 2
    // is omitted and a 0 is written.
    case TPropKind::pkSet: return Default && GetOrd(obj) == *Default;
    case TPropKind::pkFloat: return GetFloat(obj) == 0.0;
    case TPropKind::pkString: return GetStr(obj).isEmpty();
    case TPropKind::pkStrings: return GetStrings(const_cast<TPersistent&>(obj))->isEmpty();
    case TPropKind::pkObject:
    // Only a missing object counts as default; an existing one does not, even when it is an empty
    // collection.
    case TPropKind::pkCollection: return GetObj(const_cast<TPersistent&>(obj)) == nullptr;
    }
    return false;
}

int32_t TPropInfo::EnumValue(const QString& ident) const
{
    const int32_t v = Enum ? Enum->Value(ident) : -1;
    if (v >= 0) return v;
    // Current names were tried first, so an old name cannot hide a current one.
    for (const auto& [name, value] : OldNames)
        if (name.compare(ident, Qt::CaseInsensitive) == 0) return value;
    return -1;
}

const TPropInfo* TPropList::Find(const QString& name) const
{
    const auto it = FByUpperName.constFind(name.toUpper());
    return it == FByUpperName.constEnd() ? nullptr : FProps[size_t(*it)].get();
}

TPropInfo& TPropList::Append(TPropInfo info)
{
    bool valid = !info.Name.isEmpty() && !info.Name.front().isDigit();
    // isLetterOrNumber also accepts letters beyond ASCII, hence the separate limit of 127.
    for (const QChar c : info.Name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) valid = false;
    if (!valid) throw Exception(QStringLiteral("Invalid streamed property name: \"%1\"").arg(info.Name));
    const QString key = info.Name.toUpper();
    if (FByUpperName.contains(key))
        throw Exception(QStringLiteral("Streamed property %1 is declared twice").arg(info.Name));
    FByUpperName.insert(key, int32_t(FProps.size()));
    // Each entry has its own allocation, so the returned reference, which TPropModifier keeps,
    // stays valid while the vector grows.
    FProps.push_back(std::make_unique<TPropInfo>(std::move(info)));
    return *FProps.back();
}

// ---- copying ----------------------------------------------------------------------

void CopyProperties(const TPersistent& source, TPersistent& dest)
{
    if (&source == &dest) return;
    const TClassInfo& sc = source.ClassType();
    const TClassInfo& dc = dest.ClassType();
    // Picks the less derived of the two classes, whose properties both objects have; the accessors
    // cast to the declaring class without a check and rely on this.
    const TClassInfo* shared = dc.InheritsFrom(sc) ? &sc : sc.InheritsFrom(dc) ? &dc : nullptr;
    if (!shared)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sc.ClassName(), dc.ClassName()));
    // The object and string list getters take a non-const object; the source is only read through
    // them.
    auto& src = const_cast<TPersistent&>(source);
    for (const auto& p : shared->Properties()) {
        switch (p->Kind) {
        case TPropKind::pkFloat: p->SetFloat(dest, p->GetFloat(source)); break;
        case TPropKind::pkString: p->SetStr(dest, p->GetStr(source)); break;
        case TPropKind::pkStrings: *p->GetStrings(dest) = *p->GetStrings(src); break;
        case TPropKind::pkObject:
        case TPropKind::pkCollection: {
            TPersistent* s = p->GetObj(src);
            TPersistent* d = p->GetObj(dest);
            // If either side has no object, dest's side stays as it is: nothing is created or
            // removed.
            if (s && d) d->Assign(*s);
            break;
        }
        // The remaining kinds are the ordinals, all carried as int64_t.
        default: p->SetOrd(dest, p->GetOrd(source)); break;
        }
    }
    // Runs after the last setter, so values that depend on each other are applied once all are
    // set.
    dest.Loaded();
}

}  // namespace kx
