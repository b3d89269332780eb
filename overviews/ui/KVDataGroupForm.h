// User-made groups (folders) of a category's items in the data tree, and the form
// that edits a group's node: its context menu offers the commands of the category
// the group lives in (new items go into the group), and its delete can keep the
// group's contents by moving them one level up.
#pragma once

#include "document/KVBaseData.h"
#include "document/ui/KVCategoryForm.h"

#include <QtWidgets/QWidget>

#include <functional>

class QMenu;
class QAction;

namespace kx {

class TKVSubData;
class TKVMain;

// A group: a data item with the base properties only.
class TKVDataGroup : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};

// The category forms by form class name; empty: no category commands are offered.
using TCategoryFormLookup = std::function<IKVCategoryForm*(const QString& FormClassName)>;
TCategoryFormLookup& CategoryFormLookup();

class TKVDataGroupForm : public QWidget {
    Q_OBJECT
public:
    explicit TKVDataGroupForm(QWidget* parent = nullptr);

    void SetNode(TKVSubData* Node)
    {
        FNode = Node;
        FNodeIsCategory = false;
    }
    // The node whose own commands the menu offers (a category or folder shown as a list):
    // its form is the category form, and new items go below the node.
    void SetCategory(TKVSubData* Node)
    {
        FNode = Node;
        FNodeIsCategory = true;
    }
    TKVSubData* Node() const { return FNode; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    QAction* CopyItem() const { return FCopyItem; }
    QAction* DeleteItem() const { return FDeleteItem; }
    IKVCategoryForm* RootForm() const { return fRootForm; }

    // The group's category node: the first node above it that is no group.
    static TKVSubData* CategoryNode(TKVSubData* GroupNode);
    // The context menu is opening: the category's commands, a separator, "Copy", "Delete".
    void PopupMenuPopup();
    // Deletes the group; with contents, asks whether to keep them (moved one level up).
    void DeleteItemClick();

private:
    void RunCategoryItem(int Position);

    TKVSubData* FNode = nullptr;
    bool FNodeIsCategory = false;
    IKVCategoryForm* fRootForm = nullptr;
    QMenu* FPopupMenu = nullptr;
    QAction* FCopyItem = nullptr;
    QAction* FDeleteItem = nullptr;
};

// Registers the group class for streaming and the group form in the form register.
void RegisterDataGroupClasses();

}  // namespace kx
