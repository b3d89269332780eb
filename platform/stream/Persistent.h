// The persistent-object base and the class registry through which a class name read
// from an object stream is turned back into a class (and, with its factory, into a
// new object of that class).
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <type_traits>

namespace kx {

class TFiler;
class TPersistent;
class TPropList;
template <class T>
class TPropertyDecl;

// Static description of one streamable class: its name, its parent class, how to make
// a default instance and which streamed properties it declares itself.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    // A new default instance; nullptr for abstract classes and classes without a
    // public default constructor.
    TPersistent* (*Factory)() = nullptr;
    // Adds the class's own streamed properties (not those of its parents).
    void (*DeclareOwn)(TPropList&) = nullptr;

    QString ClassName() const { return QString::fromLatin1(Name); }
    // True for this class itself and for every class derived from Ancestor.
    bool InheritsFrom(const TClassInfo& ancestor) const
    {
        for (const TClassInfo* c = this; c; c = c->Parent)
            if (c == &ancestor) return true;
        return false;
    }
    // Every streamed property: the parents' first, each class's in declaration order.
    // Built on first use, then shared (read-only) by every thread.
    const TPropList& Properties() const;
    // Raises EClassNotFound-like Exception when the class has no factory.
    TPersistent* CreateInstance() const;

    mutable std::atomic<const TPropList*> FProperties{nullptr};
};

// Makes a class findable by its name (letter case ignored). Registering a class twice
// is harmless; a different class under a known name is rejected.
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// The registered class of that name, or nullptr.
const TClassInfo* GetClass(const QString& name);
// The names of every registered class, sorted.
QStringList RegisteredClassNames();

// Base of every object that can copy itself from another and be stored in an
// object stream.
class TPersistent {
public:
    virtual ~TPersistent() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassType() const { return StaticClassInfo(); }
    QString ClassName() const { return ClassType().ClassName(); }
    bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }

    // Takes over the contents of Source. The default asks Source to assign itself
    // to this object and raises the assignment error when neither side knows how.
    virtual void Assign(const TPersistent& source);
    // Keys of the object stream beyond the declared properties (binary values,
    // legacy keys, values in a form of their own).
    virtual void DefineProperties(TFiler& /*filer*/) {}
    // Called when a reader has set the keys of one stored object (the binary reader at
    // the end of the object's key list, nested objects its dotted keys reached before
    // their owner; the XML reader; CopyProperties). Keys whose setters act on each
    // other are kept as read and applied here in the order of their meaning, so the
    // order of the keys in a stream does not change the value.
    virtual void Loaded() {}

protected:
    virtual void AssignTo(TPersistent& dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;

    friend class TFiler;
};

namespace detail {
template <class C>
TPersistent* MakeInstance()
{
    return new C;
}
template <class C>
constexpr TPersistent* (*FactoryOf())()
{
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        return &MakeInstance<C>;
    else
        return nullptr;
}
template <class C>
void DeclareOwnOf(TPropList& list);
template <class C>
constexpr void (*DeclarerOf())(TPropList&)
{
    if constexpr (requires(TPropertyDecl<C>& d) { C::DeclareProperties(d); })
        return &DeclareOwnOf<C>;
    else
        return nullptr;
}
}  // namespace detail

}  // namespace kx

// Declares the class description of a streamable class inside its body ...
#define KX_PERSISTENT_CLASS()                                                  \
public:                                                                        \
    static const ::kx::TClassInfo& StaticClassInfo();                          \
    const ::kx::TClassInfo& ClassType() const override { return StaticClassInfo(); }

// ... or, for a class with streamed properties, the description together with the
// function that declares them (defined in the source file, see TypInfo.h):
//     void TMyItem::DeclareProperties(TPropertyDecl<TMyItem>& p) { p.Prop("Name", &TMyItem::FName); }
#define KX_STREAMED_CLASS(Class)                                               \
    KX_PERSISTENT_CLASS()                                                      \
    static void DeclareProperties(::kx::TPropertyDecl<Class>& p);

// Defines the description in the class's source file, with the parent class. The
// source file must include "platform/stream/TypInfo.h" when the class declares
// properties.
#define KX_DEFINE_PERSISTENT_CLASS(Class, Parent)                                          \
    static_assert(std::is_base_of_v<Parent, Class>, #Class " must derive from " #Parent); \
    const ::kx::TClassInfo& Class::StaticClassInfo()                                       \
    {                                                                                      \
        static const ::kx::TClassInfo info{#Class, &Parent::StaticClassInfo(),             \
                                           ::kx::detail::FactoryOf<Class>(),               \
                                           ::kx::detail::DeclarerOf<Class>()};             \
        return info;                                                                       \
    }
