// The explorer of a web-API catalogue: a tree of groups, folders and items filled by a
// loader thread, its search and search bar, and the panel that joins the two.
#pragma once

#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "online/explorers/ExplorerDataLoadThread.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

inline constexpr const char* SearchResultsText = "Search results";

// The item a node stands for (nullptr for groups and folders).
TPersistent* NodeData(const QTreeWidgetItem* Node);

class TGenericExplorerForm : public QWidget {
public:
    explicit TGenericExplorerForm(QWidget* Parent = nullptr);
    ~TGenericExplorerForm() override;

    virtual void StartLoading(const TLoadThreadData& LoadData) = 0;
    virtual void ShowPreview(QTreeWidgetItem* Node) = 0;
    // Fetches the item and answers its local file; raises on a failure.
    virtual QString GetItemFile(QTreeWidgetItem* Node) = 0;
    virtual int GetItemImageIndex(QTreeWidgetItem* Node);
    virtual void CustomizeNode(QTreeWidgetItem*) {}

    void LoadExamples(const QString& Group);
    void DataLoaded(TExplorerDataLoadThread* Sender);
    void ShowGroup(const QString& Group);
    void SetItems(QTreeWidgetItem* TreeNode);
    void ApplyNodeImages(QTreeWidgetItem* Node);
    void SetStatus(const QString& Text);
    QString StatusText() const;
    void DeSelectItems();
    QTreeWidgetItem* GetTreerootNode() const;
    void NodeSelected(QTreeWidgetItem* Node);
    void OpenNode(QTreeWidgetItem* Node);
    // Puts one catalogue item below its group node, folders first.
    void AddItemNode(QTreeWidgetItem* GroupNode, const QString& Path, const QString& Name, TPersistent* Data);
    // The header's menu: one check item per column but the name column, each showing or
    // hiding its column; opened by a right click on the header.
    void ShowHeaderPopup(const QPoint& Global);
    // The further columns that fit beside the width the names need (those ticked in the
    // header's menu): the rest are hidden until the tree is wide enough again.
    void FitColumns();
    // The name column's width: the widest name + 28 per tree level + 70.
    int NeededNameWidth() const;

    QWidget* panBody = nullptr;
    QTreeWidget* tlItems = nullptr;
    QLabel* lbStatus = nullptr;
    QMenu* popupHeader = nullptr;
    std::vector<std::unique_ptr<TPersistent>> FDataList;
    bool isFetchingData = false;
    TLoadThreadData LoadData;
    std::function<void(const QString& FileName)> OnOpenFile;
    std::function<void(TGenericExplorerForm*)> OnLoad;
    QComboBox* groupCombo = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void AddItems(std::vector<TCatalogueItem>& Items);
    // The menu's items for the columns the tree has now (a descendant adds columns after
    // the base is made).
    void UpdateHeaderItems();
    std::vector<std::unique_ptr<TPersistent>> FArrived;
};

struct TSearchParams {
    virtual ~TSearchParams() = default;
    QString searchString;
};

class TGenericSearch {
public:
    virtual ~TGenericSearch() = default;
    virtual bool Matches(QTreeWidgetItem* Node, const TSearchParams& Params);
    void Search(std::unique_ptr<TSearchParams> Params);

    QTreeWidgetItem* rootSearchNode = nullptr;
    QTreeWidgetItem* rootTreelistNode = nullptr;
    std::unique_ptr<TSearchParams> searchParams;
    std::function<void(QTreeWidgetItem* ResultNode)> OnSearch;
    std::function<void()> OnSearchStart;
    std::function<QTreeWidgetItem*()> GetTreerootFunc;

private:
    bool MarkMatches(QTreeWidgetItem* Node);
    void Flatten(QTreeWidgetItem* Node);
};

class TExplorerSearchForm : public QWidget {
public:
    explicit TExplorerSearchForm(QWidget* Parent = nullptr);
    virtual std::unique_ptr<TSearchParams> SetSearchParams();

    void SetSearchType(std::unique_ptr<TGenericSearch> Search);
    TGenericSearch* SearchType() const { return fSearchType.get(); }
    void SetGetTreerootFunc(std::function<QTreeWidgetItem*()> F);
    void SetOnSearch(std::function<void(QTreeWidgetItem*)> F);
    std::function<void()> OnBackButtonClick;
    std::function<void()> OnSearchStart;
    std::function<void(bool& Allowed)> BeforeSearch;
    void RunSearch();

    QWidget* panTop = nullptr;
    QLineEdit* teSearchBar = nullptr;
    QToolButton* btAdvanced = nullptr;
    QPushButton* btSearch = nullptr;
    QToolButton* imBackButton = nullptr;
    QWidget* panBot = nullptr;
    QGroupBox* gbSorting = nullptr;
    QWidget* panBody = nullptr;

private:
    std::unique_ptr<TGenericSearch> fSearchType;
    std::function<QTreeWidgetItem*()> FGetTreeroot;
    std::function<void(QTreeWidgetItem*)> FOnSearch;
};

class TExplorerWithSearchPanel : public QWidget {
public:
    TExplorerWithSearchPanel(QWidget* Owner, TGenericExplorerForm* Explorer, TExplorerSearchForm* SearchForm);
    TGenericExplorerForm* Explorer() const { return fExplorer; }
    TExplorerSearchForm* SearchForm() const { return fSearchForm; }
    bool UpdatingValues() const { return fUpdatingValues; }
    std::function<void()> OnSearch;

private:
    TGenericExplorerForm* fExplorer;
    TExplorerSearchForm* fSearchForm;
    bool fUpdatingValues = false;
};

}  // namespace kx
