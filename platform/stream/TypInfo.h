// Streamed properties: the one table through which every data class names the keys
// it stores in an object stream, with their kinds, defaults and stored rules, plus
// enumerations with value names, sets of them, and collections.
//
// A class declares its properties once, in declaration order:
//
//     class TBoiler : public TKVBaseData {
//         KX_STREAMED_CLASS(TBoiler)
//         ...
//     };
//     KX_DEFINE_PERSISTENT_CLASS(TBoiler, TKVBaseData)
//     void TBoiler::DeclareProperties(TPropertyDecl<TBoiler>& p)
//     {
//         p.Prop("Power", &TBoiler::FPower);                        // field, kind from its type
//         p.Prop("Symbol", &TBoiler::FSymbol, &TBoiler::SetSymbol); // field read, setter write
//         p.Prop("Mode", &TBoiler::GetMode, &TBoiler::SetMode).Default(bmAuto);
//         p.Prop("Curve", &TBoiler::FCurve);                        // nested object or collection
//         p.Prop("Cache", &TBoiler::FCache).Stored(false);          // copied, never written
//     }
//
// The writer writes the parents' properties first, then each class's in this order,
// then the defined keys of DefineProperties. A property is written unless its stored
// rule says no or it holds its default: ordinals (integers, Booleans, enumerations,
// sets, characters) only have a default when one is declared; strings default to
// empty, floats to 0; objects write their own keys behind "Name.", collections and
// string lists are always / when not empty written.
#pragma once

#include "platform/stream/Persistent.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kx {

// ---------------------------------------------------------------------------------
// Enumerations with value names

// The names of an enumeration's values 0, 1, 2, ... as the stream stores them.
class TEnumInfo {
public:
    // Names as the enumeration's source text lists them: "etNone, etAllways, ...".
    TEnumInfo(const char* typeName, const char* commaSeparatedNames);
    const QString& TypeName() const { return FTypeName; }
    int32_t Count() const { return int32_t(FNames.size()); }
    // The name of Value, empty when out of range.
    QString Name(int32_t value) const;
    // The value of Name (case ignored), or -1.
    int32_t Value(const QString& name) const;

private:
    QString FTypeName;
    QStringList FNames;
    QHash<QString, int32_t> FByUpperName;
};

// The value table of an enumeration declared with KX_ENUM; found by argument-dependent
// lookup, so it works for enumerations of any namespace.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { KxEnumInfo(e) } -> std::same_as<const TEnumInfo&>;
};
template <NamedEnum E>
const TEnumInfo& EnumInfo()
{
    return KxEnumInfo(E{});
}

// A set of the values of an enumeration (at most 32), stored as the names of its
// members.
template <NamedEnum E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E m : members) Include(m);
    }
    static constexpr TSet FromBits(uint32_t bits)
    {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool Contains(E m) const { return (FBits >> unsigned(m)) & 1u; }
    constexpr void Include(E m) { FBits |= 1u << unsigned(m); }
    constexpr void Exclude(E m) { FBits &= ~(1u << unsigned(m)); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool operator==(const TSet&) const = default;

private:
    uint32_t FBits = 0;
};

// ---------------------------------------------------------------------------------
// Collections

// An owning list of items of one class, streamed as a collection value (each item as a
// list of its own keys). Descendants may declare properties of the collection itself;
// those are written as dotted keys before the items.
class TCollection : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    explicit TCollection(const TClassInfo& itemClass) : FItemClass(&itemClass) {}
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    TCollection(TCollection&&) = default;
    TCollection& operator=(TCollection&&) = default;

    const TClassInfo& ItemClass() const { return *FItemClass; }
    int32_t Count() const { return int32_t(FItems.size()); }
    TPersistent& Item(int32_t index) { return *FItems.at(size_t(index)); }
    const TPersistent& Item(int32_t index) const { return *FItems.at(size_t(index)); }
    // Appends a new default item of the item class.
    virtual TPersistent& AddItem();
    void Delete(int32_t index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }
    // Replaces the items by copies of Source's items (same item class or derived).
    void Assign(const TPersistent& source) override;

protected:
    std::vector<std::unique_ptr<TPersistent>> FItems;

private:
    const TClassInfo* FItemClass;
};

// A collection whose items are of class T.
template <class T>
class TCollectionOf : public TCollection {
public:
    TCollectionOf() : TCollection(T::StaticClassInfo()) {}
    T& Add() { return static_cast<T&>(AddItem()); }
    TPersistent& AddItem() override
    {
        FItems.push_back(std::make_unique<T>());
        return *FItems.back();
    }
    T& Items(int32_t index) { return static_cast<T&>(Item(index)); }
    const T& Items(int32_t index) const { return static_cast<const T&>(Item(index)); }
    T& operator[](int32_t index) { return Items(index); }
    const T& operator[](int32_t index) const { return Items(index); }
};

// ---------------------------------------------------------------------------------
// The property table

enum class TPropKind : uint8_t {
    pkInteger,     // integers up to 32 bits (signed or unsigned)
    pkInt64,       // 64-bit integers
    pkBoolean,     // False/True
    pkChar,        // one character, stored as a string
    pkEnum,        // an identifier of the enumeration's value names
    pkSet,         // a set of identifiers
    pkFloat,       // double (floats and dates)
    pkString,      // text
    pkObject,      // a nested object: its keys behind "Name."
    pkCollection,  // a collection value
    pkStrings,     // a string list: "Name.Strings" as a list of strings
};

// One streamed property. Accessors take the object as TPersistent; the declaration
// (TPropertyDecl) casts to the declaring class.
struct TPropInfo {
    QString Name;
    TPropKind Kind = TPropKind::pkInteger;
    const TEnumInfo* Enum = nullptr;     // pkEnum, pkSet
    int64_t MinValue = 0, MaxValue = 0;  // the range of an integer type
    double MaxMagnitude = 0;             // a float type's largest finite value (3.4E38 for single)
    std::optional<int64_t> Default;      // ordinals: omitted when equal
    bool StoredFlag = true;
    bool ColorIdents = false;  // a colour: named colours travel as identifiers
    // Marks of the property's meaning that code walking the table asks for (a unit
    // text, ...); a bit set whose bits the data classes' folders define. Not streamed.
    uint32_t Markers = 0;
    std::function<bool(const TPersistent&)> StoredFn;
    // Renamed identifiers of enumerations: old name -> value.
    std::vector<std::pair<QString, int32_t>> OldNames;

    std::function<int64_t(const TPersistent&)> GetOrd;
    std::function<void(TPersistent&, int64_t)> SetOrd;
    std::function<double(const TPersistent&)> GetFloat;
    std::function<void(TPersistent&, double)> SetFloat;
    std::function<QString(const TPersistent&)> GetStr;
    std::function<void(TPersistent&, const QString&)> SetStr;
    std::function<TPersistent*(TPersistent&)> GetObj;  // pkObject, pkCollection
    std::function<QStringList*(TPersistent&)> GetStrings;

    bool IsOrdinal() const { return Kind <= TPropKind::pkSet; }
    // The stored rule alone (not the default).
    bool IsStored(const TPersistent& obj) const { return StoredFn ? StoredFn(obj) : StoredFlag; }
    // True when the writer leaves the key out because the value is the default.
    bool HoldsDefault(const TPersistent& obj) const;
    // The value of an enumeration identifier (current or renamed), or -1.
    int32_t EnumValue(const QString& ident) const;
};

// The properties of one class with its parents', in stream order, found by name
// with letter case ignored.
class TPropList {
public:
    int32_t Count() const { return int32_t(FProps.size()); }
    const TPropInfo& operator[](int32_t i) const { return *FProps[size_t(i)]; }
    auto begin() const { return FProps.begin(); }
    auto end() const { return FProps.end(); }
    const TPropInfo* Find(const QString& name) const;

    // Used while the table is built: raises on a repeated or malformed name.
    TPropInfo& Append(TPropInfo info);

private:
    std::vector<std::unique_ptr<TPropInfo>> FProps;
    QHash<QString, int32_t> FByUpperName;
};

// Fluent modifiers of the property just declared.
template <class T>
class TPropModifier {
public:
    explicit TPropModifier(TPropInfo& info) : FInfo(info) {}
    // Ordinals: not written while the value equals Value.
    template <class V>
    TPropModifier& Default(V value)
    {
        if (!FInfo.IsOrdinal()) throw Exception(QStringLiteral("Only ordinal properties have defaults: %1").arg(FInfo.Name));
        if constexpr (std::is_enum_v<V>)
            FInfo.Default = int64_t(value);
        else if constexpr (requires { value.Bits(); })
            FInfo.Default = int64_t(value.Bits());
        else
            FInfo.Default = int64_t(value);
        return *this;
    }
    TPropModifier& Stored(bool stored)
    {
        FInfo.StoredFlag = stored;
        return *this;
    }
    // A stored rule of the object, e.g. &TItem::IsCurveStored.
    TPropModifier& Stored(bool (T::*rule)() const)
    {
        FInfo.StoredFn = [rule](const TPersistent& o) { return (static_cast<const T&>(o).*rule)(); };
        return *this;
    }
    // A colour number (0x00BBGGRR or a system colour): written as the original
    // platform's colour identifier when it has one (clRed), read from either form.
    TPropModifier& Color()
    {
        if (FInfo.Kind != TPropKind::pkInteger) throw Exception(QStringLiteral("Colours are integers: %1").arg(FInfo.Name));
        FInfo.ColorIdents = true;
        return *this;
    }
    // Adds marker bits (see TPropInfo::Markers).
    TPropModifier& Marker(uint32_t bits)
    {
        FInfo.Markers |= bits;
        return *this;
    }
    // Identifiers that older versions wrote for values of an enumeration.
    TPropModifier& OldNames(std::initializer_list<std::pair<const char*, int32_t>> names)
    {
        for (const auto& [n, v] : names) FInfo.OldNames.emplace_back(QString::fromLatin1(n), v);
        return *this;
    }

private:
    TPropInfo& FInfo;
};

namespace detail {
template <class X>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {
    using Enum = E;
};
template <class X>
struct IsUniquePtr : std::false_type {};
template <class X>
struct IsUniquePtr<std::unique_ptr<X>> : std::true_type {
    using Elem = X;
};

// Reads the value through a getter (member function, data member or callable).
template <class T, class G>
decltype(auto) Get(const T& obj, const G& getter)
{
    return std::invoke(getter, obj);
}
template <class T, class S, class V>
void Set(T& obj, const S& setter, V&& value)
{
    if constexpr (std::is_member_object_pointer_v<S>)
        obj.*setter = std::forward<V>(value);
    else
        std::invoke(setter, obj, std::forward<V>(value));
}
}  // namespace detail

// The declaration of a class's own properties (the argument of DeclareProperties).
template <class T>
class TPropertyDecl {
public:
    explicit TPropertyDecl(TPropList& list) : FList(list) {}

    // A field: read and written directly. Its type chooses the kind; fields that hold
    // a persistent object (by value or unique_ptr), a collection or a QStringList are
    // streamed as such.
    template <class F>
        requires std::is_member_object_pointer_v<F>
    TPropModifier<T> Prop(const char* name, F field)
    {
        using V = std::remove_cvref_t<decltype(std::declval<T&>().*field)>;
        if constexpr (std::is_base_of_v<TPersistent, V>) {
            return Object(name, [field](T& o) -> V* { return &(o.*field); });
        } else if constexpr (detail::IsUniquePtr<V>::value) {
            static_assert(std::is_base_of_v<TPersistent, typename detail::IsUniquePtr<V>::Elem>);
            return Object(name, [field](T& o) { return (o.*field).get(); });
        } else if constexpr (std::is_same_v<V, QStringList>) {
            TPropInfo info = Base(name, TPropKind::pkStrings);
            info.GetStrings = [field](TPersistent& o) { return &(static_cast<T&>(o).*field); };
            return TPropModifier<T>(FList.Append(std::move(info)));
        } else {
            return Prop(name, field, field);
        }
    }

    // A value read through Getter and written through Setter: member functions,
    // fields or callables taking the object (const T& / T&, value).
    template <class G, class S>
    TPropModifier<T> Prop(const char* name, G getter, S setter)
    {
        using V = std::remove_cvref_t<decltype(detail::Get(std::declval<const T&>(), getter))>;
        TPropInfo info = Base(name, KindOf<V>());
        if constexpr (std::is_same_v<V, bool>) {
            info.GetOrd = [getter](const TPersistent& o) { return int64_t(detail::Get(Self(o), getter)); };
            info.SetOrd = [setter](TPersistent& o, int64_t v) { detail::Set(Self(o), setter, v != 0); };
        } else if constexpr (NamedEnum<V>) {
            info.Enum = &EnumInfo<V>();
            info.GetOrd = [getter](const TPersistent& o) { return int64_t(detail::Get(Self(o), getter)); };
            info.SetOrd = [setter](TPersistent& o, int64_t v) { detail::Set(Self(o), setter, V(v)); };
        } else if constexpr (detail::IsTSet<V>::value) {
            info.Enum = &EnumInfo<typename detail::IsTSet<V>::Enum>();
            info.GetOrd = [getter](const TPersistent& o) { return int64_t(detail::Get(Self(o), getter).Bits()); };
            info.SetOrd = [setter](TPersistent& o, int64_t v) { detail::Set(Self(o), setter, V::FromBits(uint32_t(v))); };
        } else if constexpr (std::is_same_v<V, QChar>) {
            info.GetOrd = [getter](const TPersistent& o) { return int64_t(detail::Get(Self(o), getter).unicode()); };
            info.SetOrd = [setter](TPersistent& o, int64_t v) { detail::Set(Self(o), setter, QChar(char16_t(v))); };
        } else if constexpr (std::is_integral_v<V>) {
            static_assert(sizeof(V) <= 4 || std::is_signed_v<V>, "unsigned 64-bit properties are not streamable");
            info.MinValue = int64_t(std::numeric_limits<V>::min());
            info.MaxValue = int64_t(std::numeric_limits<V>::max());
            info.GetOrd = [getter](const TPersistent& o) { return int64_t(detail::Get(Self(o), getter)); };
            info.SetOrd = [setter](TPersistent& o, int64_t v) { detail::Set(Self(o), setter, V(v)); };
        } else if constexpr (std::is_floating_point_v<V>) {
            info.MaxMagnitude = double(std::numeric_limits<V>::max());
            info.GetFloat = [getter](const TPersistent& o) { return double(detail::Get(Self(o), getter)); };
            info.SetFloat = [setter](TPersistent& o, double v) { detail::Set(Self(o), setter, V(v)); };
        } else if constexpr (std::is_same_v<V, QString>) {
            info.GetStr = [getter](const TPersistent& o) { return QString(detail::Get(Self(o), getter)); };
            info.SetStr = [setter](TPersistent& o, const QString& v) { detail::Set(Self(o), setter, v); };
        }
        return TPropModifier<T>(FList.Append(std::move(info)));
    }

    // A nested object or collection owned by the object; Getter returns a pointer to
    // it (nullptr: nothing to write or read).
    template <class G>
    TPropModifier<T> Object(const char* name, G getter)
    {
        using P = std::remove_pointer_t<std::remove_cvref_t<decltype(std::invoke(getter, std::declval<T&>()))>>;
        TPropInfo info = Base(name, std::is_base_of_v<TCollection, P> ? TPropKind::pkCollection : TPropKind::pkObject);
        info.GetObj = [getter](TPersistent& o) -> TPersistent* { return std::invoke(getter, static_cast<T&>(o)); };
        return TPropModifier<T>(FList.Append(std::move(info)));
    }

private:
    static const T& Self(const TPersistent& o) { return static_cast<const T&>(o); }
    static T& Self(TPersistent& o) { return static_cast<T&>(o); }

    template <class V>
    static constexpr TPropKind KindOf()
    {
        if constexpr (std::is_same_v<V, bool>)
            return TPropKind::pkBoolean;
        else if constexpr (NamedEnum<V>)
            return TPropKind::pkEnum;
        else if constexpr (detail::IsTSet<V>::value)
            return TPropKind::pkSet;
        else if constexpr (std::is_same_v<V, QChar>)
            return TPropKind::pkChar;
        else if constexpr (std::is_integral_v<V>)
            return sizeof(V) > 4 ? TPropKind::pkInt64 : TPropKind::pkInteger;
        else if constexpr (std::is_floating_point_v<V>)
            return TPropKind::pkFloat;
        else if constexpr (std::is_same_v<V, QString>)
            return TPropKind::pkString;
        else
            static_assert(sizeof(V) == 0, "no streamed kind for this property type");
    }
    static TPropInfo Base(const char* name, TPropKind kind)
    {
        TPropInfo info;
        info.Name = QString::fromLatin1(name);
        info.Kind = kind;
        return info;
    }

    TPropList& FList;
};

namespace detail {
template <class C>
void DeclareOwnOf(TPropList& list)
{
    TPropertyDecl<C> decl(list);
    C::DeclareProperties(decl);
}
}  // namespace detail

// Copies every declared property (stored or not) of Source's class that Dest's class
// also has, nested objects, collections and string lists included. Dest must be of
// Source's class or derived from it, or the other way round (the shared part is copied).
void CopyProperties(const TPersistent& source, TPersistent& dest);

}  // namespace kx

// Declares an enumeration with consecutive values from 0 whose names the object
// stream uses, at namespace scope:   KX_ENUM(TExpandType, etNone, etAllways, ...)
#define KX_ENUM(Name, ...)                                                         \
    enum Name : int32_t { __VA_ARGS__ };                                           \
    inline const ::kx::TEnumInfo& KxEnumInfo(Name)                                 \
    {                                                                              \
        static const ::kx::TEnumInfo info(#Name, #__VA_ARGS__);                    \
        return info;                                                               \
    }
// The same inside a class body.
#define KX_NESTED_ENUM(Name, ...)                                                  \
    enum Name : int32_t { __VA_ARGS__ };                                           \
    friend const ::kx::TEnumInfo& KxEnumInfo(Name)                                 \
    {                                                                              \
        static const ::kx::TEnumInfo info(#Name, #__VA_ARGS__);                    \
        return info;                                                               \
    }
