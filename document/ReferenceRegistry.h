// Which data items each editable item refers to, for the "Uses" and "Used by" menus.
// Rebuilt on demand; the edits of the tree do not keep it up to date.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kx {

class TKVBaseData;

class TReferenceRegistry {
public:
    TReferenceRegistry() = default;
    TReferenceRegistry(const TReferenceRegistry&) = delete;
    TReferenceRegistry& operator=(const TReferenceRegistry&) = delete;

    void Clear() { FReferences.clear(); }
    // Records the items Data refers to (each once, no empty entries); nothing when
    // there are none. Raises when Data already has an entry.
    void AddReference(TKVBaseData* Data);
    void DelReference(const TKVBaseData* Data);
    void DelReferencesToData(const TKVBaseData* Data);
    QList<TKVBaseData*> GetReferences(const TKVBaseData* Data) const;
    QList<TKVBaseData*> GetReferencesToData(const TKVBaseData* Data) const;
    // The text "All editable data:" with one line per entry; empty for an empty registry.
    QString ContentText() const;
    // Shows ContentText in a message box when there is anything.
    void ShowContent() const;
    int32_t Count() const { return int32_t(FReferences.size()); }

private:
    // In order of recording (the enumeration order of the lists above).
    std::vector<std::pair<TKVBaseData*, QList<TKVBaseData*>>> FReferences;
};

}  // namespace kx
