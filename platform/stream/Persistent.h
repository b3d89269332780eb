// The persistent-object base and the class registry through which a class name read
// from an object stream is turned back into a class.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

namespace kx {

class TFiler;

// Static description of one streamable class: its name and its parent class.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;

    QString ClassName() const { return QString::fromLatin1(Name); }
    // True for this class itself and for every class derived from Ancestor.
    bool InheritsFrom(const TClassInfo& ancestor) const
    {
        for (const TClassInfo* c = this; c; c = c->Parent)
            if (c == &ancestor) return true;
        return false;
    }
};

// Makes a class findable by its name (letter case ignored). Registering a class twice
// is harmless; a different class under a known name is rejected.
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// The registered class of that name, or nullptr.
const TClassInfo* GetClass(const QString& name);

// Base of every object that can copy itself from another and be stored in an
// object stream.
class TPersistent {
public:
    virtual ~TPersistent() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassType() const { return StaticClassInfo(); }
    QString ClassName() const { return ClassType().ClassName(); }

    // Takes over the contents of Source. The default asks Source to assign itself
    // to this object and raises the assignment error when neither side knows how.
    virtual void Assign(const TPersistent& source);
    // Binary and other non-published properties of the object stream.
    virtual void DefineProperties(TFiler& /*filer*/) {}

protected:
    virtual void AssignTo(TPersistent& dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;

    friend class TFiler;
};

}  // namespace kx

// Declares the class description of a streamable class inside its body ...
#define KX_PERSISTENT_CLASS()                                                  \
public:                                                                        \
    static const ::kx::TClassInfo& StaticClassInfo();                          \
    const ::kx::TClassInfo& ClassType() const override { return StaticClassInfo(); }
// ... and defines it in its source file, with the parent class.
#define KX_DEFINE_PERSISTENT_CLASS(Class, Parent)                              \
    const ::kx::TClassInfo& Class::StaticClassInfo()                           \
    {                                                                          \
        static const ::kx::TClassInfo info{#Class, &Parent::StaticClassInfo()}; \
        return info;                                                           \
    }
