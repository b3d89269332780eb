// The start page's list of recently used project files, or of the folders they lie in:
// a selected row shows in the preview, a double click opens it, and the list can be
// exported to and imported from a JSON file with the page's column sizes.
#pragma once

#include "app/MRUReaderWriter.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

class TBackStageContainer;
class TProjMetaInformation;
class TProjectPreviewForm;

class TRecentFilesNFoldersForm : public QWidget {
    Q_OBJECT
public:
    explicit TRecentFilesNFoldersForm(QWidget* Parent = nullptr);
    ~TRecentFilesNFoldersForm() override;

    void LoadRecentFiles();
    void LoadRecentFolders();
    void SetItems(const std::vector<TMRUItem>& Items);
    void FormResize();
    // The export and import commands: ask for the file, then write or read it.
    void ExportMRUFiles();
    void ImportMRUFiles();
    // The file halves of them. Import: false (and nothing changed) when the file is no
    // JSON object or an entry lacks one of its fields; the reason is shown.
    bool ExportMRUFilesTo(const QString& FileName) const;
    bool ImportMRUFilesFrom(const QString& FileName);

    void SetPreviewForm(TProjectPreviewForm* Preview) { FPreviewForm = Preview; }
    QTabBar* TabBar() const { return tcRecent; }
    QTreeWidget* List() const { return lvRecentList; }
    // The widget the start page moves into its container (tabs and list).
    QWidget* TabControl() const { return FTabControl; }
    const std::vector<TMRUItem>& StoredMRUItems() const { return FStoredMRUItems; }
    int CurrentRecentTabIndex = 0;
    bool AnItemSelected = false;
    int RecentListSize = 0;
    double colNameRelativeSize = 0.3, colDateRelativeSize = 0.2, colLocRelativeSize = 0.5;
    QString SelectedPathToOpen;

    std::function<void(const QString& FileName)> OnOpenFile;
    std::function<void(QObject* Sender)> OpenKXLoadBtnForward;
    std::function<void(QObject* Sender, int Row, bool Selected)> OnItemSelected;

    // Column indexes of the list.
    enum { colCaption = 0, colName, colDate, colLocation };

    // The folder part of a location, up to and including its last "/".
    static QString FolderOf(const QString& Location);
    // Whether an entry belongs in the list: its file exists, or its drive or share cannot
    // be looked at now.
    static bool EntryAvailable(const QString& Location);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void ColumnSizeChanged(int Column);
    void ApplyColumnWidths();
    void SelectItem(QTreeWidgetItem* Item, bool Selected);
    void DoubleClick();
    QWidget* FTabControl = nullptr;
    QTabBar* tcRecent = nullptr;
    QTreeWidget* lvRecentList = nullptr;
    TBackStageContainer* recentPanel = nullptr;
    TProjectPreviewForm* FPreviewForm = nullptr;
    std::unique_ptr<TProjMetaInformation> FLatestMETALoaded;
    std::vector<TMRUItem> FStoredMRUItems;
    bool FSettingWidths = false;
};

}  // namespace kx
