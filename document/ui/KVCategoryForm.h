// What the group form needs of a category's data-entry form: its context menu (built for
// its node) and its node with the "new items one level down" flag. Every data-entry
// window (TKVBaseForm) is one.
#pragma once

class QMenu;

namespace kx {

class TKVSubData;

class IKVCategoryForm {
public:
    virtual ~IKVCategoryForm() = default;
    virtual TKVSubData* Node() const = 0;
    virtual void SetNode(TKVSubData* Node) = 0;
    virtual bool NewLevel() const = 0;
    virtual void SetNewLevel(bool Value) = 0;
    // Builds the local menu for the node (SetUpMenuLocal).
    virtual void SetUpMenuLocal() = 0;
    virtual QMenu* PopupMenu() = 0;
};

}  // namespace kx
