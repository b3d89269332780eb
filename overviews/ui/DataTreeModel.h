// The item model of an alternative's data tree for a QTreeView. It mirrors the tree of
// TKVSubData nodes in entries of its own and follows the document's edits: Sync walks
// the alternative's tree and brings the mirror in line (new nodes inserted, moved ones
// moved, vanished ones removed, texts and looks refreshed), so expanded entries and the
// selection survive. Entries only compare their node pointers with the document's
// live nodes and never read a node the document may have freed: texts and looks are
// copied into the entry when it is synced.
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtGui/QColor>

#include <memory>
#include <vector>

namespace kx {

class TKVMain;
class TKVSubData;
class TKVSubDataColl;

class TKXDataTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The node of an entry.
    static constexpr int NodeRole = Qt::UserRole + 1;
    // The status image number of an entry (0 selected, 1 not evaluated, 2 ok, 3 error;
    // plus 4 below the economy).
    static constexpr int StatusImageRole = Qt::UserRole + 2;

    explicit TKXDataTreeModel(TKVMain& Alt, QObject* parent = nullptr);
    ~TKXDataTreeModel() override;

    // Brings the whole mirror in line with the alternative's tree.
    void Sync();
    // Forgets Node and the entries below it (before the document frees them).
    void Release(TKVSubData* Node);
    // Re-reads the text and look of Node's entry.
    void NodeChanged(TKVSubData* Node);
    // Re-reads texts and looks of every entry (status images after a check).
    void RefreshLooks();

    QModelIndex IndexOf(TKVSubData* Node) const;
    TKVSubData* NodeOf(const QModelIndex& Index) const;
    bool Shows(TKVSubData* Node) const { return FByNode.contains(Node); }
    int EntryCount() const { return FByNode.size(); }
    // The selected node (status image 0); the view tells it.
    void SetSelectedNode(TKVSubData* Node);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The in-place rename (the item menu's "Rename"): the alternative renames the node.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct TEntry {
        TKVSubData* Node = nullptr;
        TEntry* Parent = nullptr;
        std::vector<std::unique_ptr<TEntry>> Children;
        QString Text;
        bool Bold = false;
        bool Modified = false;
        int StatusVal = 1;
        int RootID = 0;
    };
    void SyncChildren(TEntry& E, const QModelIndex& EIndex, TKVSubDataColl& Coll);
    void ReadLook(TEntry& E);
    void Unindex(TEntry& E);
    QModelIndex IndexOfEntry(const TEntry* E) const;
    int RowOf(const TEntry* E) const;
    TEntry* EntryOf(const QModelIndex& Index) const;

    TKVMain& FAlt;
    TEntry FRoot;
    QHash<TKVSubData*, TEntry*> FByNode;
    TKVSubData* FSelected = nullptr;
};

}  // namespace kx
