// A streamable list of objects of mixed classes: each item is stored with its class
// name and its keys inside one binary key of the owning object, and recreated by
// class name (through the class registry) when the stream is read.
#pragma once

#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace kx {

// An item of a persistent object list: a persistent object that can be made by name
// (its class is registered) and cloned as a default instance of its own class.
class TVirtualPersistent : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    // A new default instance of this object's class (the data are not copied).
    std::unique_ptr<TVirtualPersistent> CreateClone() const;
};

class TPersistentObjectList : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    int32_t Count() const { return int32_t(FList.size()); }
    // The item at Ndx; nullptr outside the list; EInvalidCast for an item that is no
    // TVirtualPersistent.
    TVirtualPersistent* GetItem(int32_t Ndx) const;
    // Takes ownership.
    void Add(std::unique_ptr<TPersistent> Item) { FList.push_back(std::move(Item)); }
    void Clear() { FList.clear(); }
    // Removes (and frees) the item at Ndx; nothing outside the list.
    void Delete(int32_t Ndx)
    {
        if (Ndx >= 0 && Ndx < Count()) FList.erase(FList.begin() + Ndx);
    }
    // The keys the last read could not place.
    const QStringList& ErrorList() const { return FErrorList; }

    // Copies the items as new objects of their registered classes; "Unknown class: "
    // ... ": CLASS MUST BE REGISTERED." for an item whose class is not registered.
    void Assign(const TPersistent& Source) override;
    virtual int32_t SaveDataSize() const { return 0; }
    // One binary key named after the list's class, written when the list has items.
    void DefineProperties(TFiler& Filer) override;

private:
    void ReadData(TStream& S);
    void WriteData(TStream& S) const;

    std::vector<std::unique_ptr<TPersistent>> FList;
    QStringList FErrorList;
};

}  // namespace kx
