/*
 * Fills the list with the entries TMRUReaderWriter returns, or with the distinct folders they lie
 * in, and passes the current row on to the preview and the callbacks. Both loads and the import go
 * through SetItems, which rebuilds the rows and FStoredMRUItems together, so a row's index is also
 * the index of its entry. A resize of FTabControl drives FormResize, which sets the column widths
 * first and then reloads, because the location texts are shortened to the column's width. Column
 * widths are kept as fractions of RecentListSize, and FSettingWidths separates widths set by the
 * code from those dragged by the user.
 */
#include "app/ui/RecentFilesNFoldersFrm.h"

#include "app/ui/BackstageContainer.h"
#include "app/ui/MainFormInternal.h"
#include "app/ui/PathTrimmer.h"
#include "app/ui/ProjectPreviewFrm.h"
#include "document/ProjectMetaInformation.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {
// The constructor reads the column sizes from this section and ColumnSizeChanged writes them
// there, so both must keep using the same one.
const QString UiSection = QStringLiteral("UI");

// The date as the export file holds it: ISO 8601 in local time with its UTC offset.
QString JsonDateText(TDateTime Value)
{
    return TMRUReaderWriter::IsoLocalText(DateTimeToLocalQDateTime(Value));
}

// Leaves Date untouched when it returns false. The text is converted to this machine's local time:
// 10:00 with offset +02:00, read on a machine at UTC, gives 08:00.
bool ReadJsonDate(const QJsonValue& Value, TDateTime& Date)
{
    if (!Value.isString()) return false;
    QDateTime dt = QDateTime::fromString(Value.toString(), Qt::ISODateWithMs);
    // Second try for a text the format with milliseconds does not accept.
    if (!dt.isValid()) dt = QDateTime::fromString(Value.toString(), Qt::ISODate);
    if (!dt.isValid()) return false;
    Date = QDateTimeToDateTime(dt.toLocalTime());
    return true;
}
}  // namespace

// Without a "/" lastIndexOf gives -1, so the result is empty. "C:/Jobs/A/x.kxpx" gives
// "C:/Jobs/A/", and a folder that already ends in "/" comes back unchanged, which SelectItem
// relies on for the folder rows.
QString TRecentFilesNFoldersForm::FolderOf(const QString& Location)
{
    return Location.left(Location.lastIndexOf(QLatin1Char('/')) + 1);
}

// A missing file alone does not rule an entry out. For "/mnt/jobs/a.kxpx" the top is "/mnt": if
// that is a directory, the file is really gone and the answer is false; if "/mnt" itself is not
// there, the file may return with it and the entry is kept.
bool TRecentFilesNFoldersForm::EntryAvailable(const QString& Location)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = Location.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    if (QFileInfo(Location).isFile()) return true;
    // The split drops the leading "/", so it is put back; otherwise "mnt" would be looked up
    // relative to the working directory.
    const QString top = (Location.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString()) + parts.front();
    return !QFileInfo(top).isDir();
}

TRecentFilesNFoldersForm::TRecentFilesNFoldersForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("RecentFilesNFoldersForm"));
    TQELVerReg* reg = QELVerReg();
    // The defaults 0.3, 0.2 and 0.5 add up to 1, the whole of RecentListSize.
    colNameRelativeSize = reg->AXReadFloat(UiSection, QStringLiteral("MRUNameSize"), 0.3, false);
    colDateRelativeSize = reg->AXReadFloat(UiSection, QStringLiteral("MRUDateSize"), 0.2, false);
    colLocRelativeSize = reg->AXReadFloat(UiSection, QStringLiteral("MRULocationSize"), 0.5, false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FTabControl = new QWidget(this);
    FTabControl->setObjectName(QStringLiteral("tcRecent"));
    // The tabs and list can be moved out of this form into another container, so their size is
    // followed on FTabControl itself, through eventFilter.
    FTabControl->installEventFilter(this);
    auto* tabLayout = new QVBoxLayout(FTabControl);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    tcRecent = new QTabBar(FTabControl);
    tcRecent->setObjectName(QStringLiteral("tcRecentTabs"));
    tcRecent->addTab(QStringLiteral("Recent Files"));
    tcRecent->addTab(QStringLiteral("Recent Folders"));
    tcRecent->setExpanding(false);
    tabLayout->addWidget(tcRecent);
    auto* panRecentBody = new QWidget(FTabControl);
    panRecentBody->setObjectName(QStringLiteral("panRecentBody"));
    tabLayout->addWidget(panRecentBody, 1);
    recentPanel = new TBackStageContainer(panRecentBody, 1, 1, 0, 0);
    recentPanel->setObjectName(QStringLiteral("recentPanel"));
    lvRecentList = new QTreeWidget(recentPanel);
    lvRecentList->setObjectName(QStringLiteral("lvRecentList"));
    lvRecentList->setRootIsDecorated(false);
    lvRecentList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecentList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRecentList->setHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Name"), QStringLiteral("Date Accessed"),
                                   QStringLiteral("Location")});
    // A stretched last section would fill whatever width is left and override the location width
    // that ApplyColumnWidths sets.
    lvRecentList->header()->setStretchLastSection(false);
    lvRecentList->setColumnWidth(colCaption, 1);
    lvRecentList->setColumnHidden(colCaption, true);
    lvRecentList->setFrameShape(QFrame::NoFrame);
    auto* listLayout = new QVBoxLayout(recentPanel);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->addWidget(lvRecentList);
    outer->addWidget(FTabControl);

    // With this policy the list's own actions form its context menu, so adding an action to the
    // list is enough to show it there.
    lvRecentList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* exportAction = new QAction(QStringLiteral("Export recent files"), lvRecentList);
    exportAction->setObjectName(QStringLiteral("bbtExportRecent"));
    exportAction->setToolTip(QStringLiteral("Export recent files and settings"));
    auto* importAction = new QAction(QStringLiteral("Import recent files"), lvRecentList);
    importAction->setObjectName(QStringLiteral("bbtImportRecent"));
    importAction->setToolTip(QStringLiteral("Import recent files and settings"));
    lvRecentList->addAction(exportAction);
    lvRecentList->addAction(importAction);
    connect(exportAction, &QAction::triggered, this, &TRecentFilesNFoldersForm::ExportMRUFiles);
    connect(importAction, &QAction::triggered, this, &TRecentFilesNFoldersForm::ImportMRUFiles);

    // Connected after the tabs are added: adding the first tab already changes the current index
    // and would load the list in the middle of construction.
    connect(tcRecent, &QTabBar::currentChanged, this, [this](int Index) {
        if (Index == 0)
            LoadRecentFiles();
        else
            LoadRecentFolders();
    });
    connect(lvRecentList->header(), &QHeaderView::sectionResized, this,
            [this](int Column, int, int) { ColumnSizeChanged(Column); });
    connect(lvRecentList, &QTreeWidget::itemDoubleClicked, this, [this] { DoubleClick(); });
    // The row left is reported before the row entered, so AnItemSelected ends as true when the
    // selection merely moves.
    connect(lvRecentList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
                if (Previous && Previous != Current) SelectItem(Previous, false);
                if (Current) SelectItem(Current, true);
            });
}

// Defined here, where TProjMetaInformation is a complete type; the header only declares it, and
// the unique_ptr member needs the full type to delete its object.
TRecentFilesNFoldersForm::~TRecentFilesNFoldersForm() = default;

// Reads the stored entries anew on each call. CurrentRecentTabIndex changes only after SetItems,
// so an OnItemSelected handler called during the fill still sees the former value.
void TRecentFilesNFoldersForm::LoadRecentFiles()
{
    {
        // Without the block, changing the tab would emit currentChanged and load the list a second
        // time from inside this call.
        const QSignalBlocker block(tcRecent);
        tcRecent->setCurrentIndex(0);
    }
    SetItems(TMRUReaderWriter().GetMRUItems());
    CurrentRecentTabIndex = 0;
}

// Derives the folders from the file entries; nothing is stored for them. Folders are compared as
// exact text, and each keeps the date of the first entry found in it.
void TRecentFilesNFoldersForm::LoadRecentFolders()
{
    std::vector<TMRUItem> folders;
    QStringList seen;
    for (const TMRUItem& item : TMRUReaderWriter().GetMRUItems()) {
        const QString folder = FolderOf(item.Location);
        if (seen.contains(folder)) continue;
        seen << folder;
        const QStringList parts = folder.split(QLatin1Char('/'));
        TMRUItem f;
        // The trailing "/" leaves an empty last part, so the folder's own name is the one before
        // it: "C:/Jobs/A/" splits into "C:", "Jobs", "A" and "", and gives "A".
        f.Name = parts.size() >= 2 ? parts[parts.size() - 2] : folder;
        f.Date = item.Date;
        f.Location = folder;
        folders.push_back(f);
    }
    {
        const QSignalBlocker block(tcRecent);
        tcRecent->setCurrentIndex(1);
    }
    SetItems(folders);
    CurrentRecentTabIndex = 1;
}

// Replaces the whole content of the list. Rows are added in the order of Items and must stay so:
// SelectItem and DoubleClick look entries up by row number, and sorting the widget alone would
// make them pick the wrong entry.
void TRecentFilesNFoldersForm::SetItems(const std::vector<TMRUItem>& Items)
{
    int select = 0;
    const int rows = lvRecentList->topLevelItemCount();
    const int focused = lvRecentList->currentItem() ? lvRecentList->indexOfTopLevelItem(lvRecentList->currentItem()) : 0;
    // The focused row is kept if the first name is unchanged, as in a reload after a resize.
    // Another first name, for example after a change of tab, puts the selection back on the first
    // row.
    if (rows > 0 && !Items.empty())
        select = Items.front().Name == lvRecentList->topLevelItem(0)->text(colName) ? focused : 0;
    else if (Items.empty())
        select = focused;
    // A shorter list may no longer have the focused row.
    if (select < 0 || size_t(select) >= Items.size()) select = 0;

    // Stored before any row is made current, since setCurrentItem below leads to SelectItem, which
    // reads the entry from here.
    FStoredMRUItems = Items;
    {
        // Keeps the clearing from reporting a deselection for a row that is about to be deleted.
        const QSignalBlocker block(lvRecentList);
        lvRecentList->clear();
    }
    // Counts about 8.2 pixels per character. A column of 410 pixels gives n = 50, so a folder of
    // up to 54 characters stays whole and a longer one goes to TrimPath.
    const int n = int(std::lround(lvRecentList->columnWidth(colLocation) / 8.2));
    QList<QTreeWidgetItem*> made;
    for (const TMRUItem& item : Items) {
        QString folder = FolderOf(item.Location);
        if (folder.size() > n + 4 && folder.contains(QLatin1Char('/'))) folder = TrimPath(folder, n, 0.2, true);
        auto* row = new QTreeWidgetItem({QStringLiteral("Caption ") + item.Name, item.Name, PreviewDateText(item.Date),
                                         folder});
        // The cell may hold a shortened folder, so the full location is kept in the tip.
        row->setToolTip(colLocation, item.Location);
        made << row;
    }
    {
        const QSignalBlocker block(lvRecentList);
        lvRecentList->addTopLevelItems(made);
    }
    if (lvRecentList->topLevelItemCount() > 0 && lvRecentList->width() > 0) {
        QTreeWidgetItem* row = lvRecentList->topLevelItem(select);
        // Done outside the signal block on purpose: currentItemChanged is what brings the preview
        // up to date with the new list.
        lvRecentList->setCurrentItem(row);
        row->setSelected(true);
    }
}

// Needs RecentListSize to be set. With 970 and the default fractions the columns become 291, 194
// and 485 pixels wide.
void TRecentFilesNFoldersForm::ApplyColumnWidths()
{
    // setColumnWidth emits sectionResized at once; without the flag ColumnSizeChanged would take
    // these rounded widths for a user's drag and save them.
    FSettingWidths = true;
    lvRecentList->setColumnWidth(colName, int(std::lround(RecentListSize * colNameRelativeSize)));
    lvRecentList->setColumnWidth(colDate, int(std::lround(RecentListSize * colDateRelativeSize)));
    lvRecentList->setColumnWidth(colLocation, int(std::lround(RecentListSize * colLocRelativeSize)));
    FSettingWidths = false;
}

// Called for each resize of FTabControl. A width of 1000 gives tabs of 333 pixels and a
// RecentListSize of 970.
void TRecentFilesNFoldersForm::FormResize()
{
    const int w = FTabControl->width();
    QFont f = tcRecent->font();
    f.setPointSize(12);
    tcRecent->setFont(f);
    tcRecent->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; height: 40px; }").arg(std::max(40, w / 3)));
    RecentListSize = int(std::lround(0.97 * w));
    ApplyColumnWidths();
    // Reloaded after the widths are set, because SetItems shortens the folders to the location
    // column's current width.
    if (CurrentRecentTabIndex != 0)
        LoadRecentFolders();
    else
        LoadRecentFiles();
}

// Turns a drag of the name or date column into new fractions and saves them; the location column
// takes the rest. At a RecentListSize of 970, a name of 388 and a date of 194 pixels give 0.4 and
// 0.2, so the location gets 0.4.
void TRecentFilesNFoldersForm::ColumnSizeChanged(int Column)
{
    if (FSettingWidths || Column == colCaption || Column == colLocation) return;
    RecentListSize = int(std::lround(0.97 * FTabControl->width()));
    // The fractions below divide by this value.
    if (RecentListSize <= 0) return;
    colNameRelativeSize = double(lvRecentList->columnWidth(colName)) / RecentListSize;
    colDateRelativeSize = double(lvRecentList->columnWidth(colDate)) / RecentListSize;
    // The location keeps at least a tenth of the list, even when the other two columns fill it;
    // the three fractions then add up to more than 1.
    colLocRelativeSize = std::max(1 - (colNameRelativeSize + colDateRelativeSize), 0.1);
    FSettingWidths = true;
    lvRecentList->setColumnWidth(colLocation, int(std::lround(RecentListSize * colLocRelativeSize)));
    FSettingWidths = false;
    TQELVerReg* reg = QELVerReg();
    reg->AXWriteFloat(UiSection, QStringLiteral("MRUNameSize"), colNameRelativeSize);
    reg->AXWriteFloat(UiSection, QStringLiteral("MRUDateSize"), colDateRelativeSize);
    reg->AXWriteFloat(UiSection, QStringLiteral("MRULocationSize"), colLocRelativeSize);
}

// OnItemSelected is told of each change, with or without a preview, while AnItemSelected follows
// only when a preview is set. A deselection leaves the preview's content as it is.
void TRecentFilesNFoldersForm::SelectItem(QTreeWidgetItem* Item, bool Selected)
{
    const int row = lvRecentList->indexOfTopLevelItem(Item);
    if (OnItemSelected) OnItemSelected(this, row, Selected);
    if (!FPreviewForm) return;
    AnItemSelected = Selected;
    if (!Selected || row < 0 || size_t(row) >= FStoredMRUItems.size()) return;
    const TMRUItem& entry = FStoredMRUItems[size_t(row)];
    const bool dated = Item->text(colDate) != QLatin1String("No Date Registered");
    // A row whose date cell reads "No Date Registered" passes 1 January 1900 to the preview
    // instead of its stored date.
    FPreviewForm->SetDate(dated ? entry.Date : EncodeDateTime(1900, 1, 1, 0, 0, 0, 0));
    const QString name = Item->text(colName);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // Takes the text from the last dot on, in lower case: "Plant.v2.KXPX" gives ".kxpx".
    const QString ext = dot >= 0 ? name.mid(dot).toLower() : QString();
    if (ext == QLatin1String(".kxpx") || ext == QLatin1String(".kmpx")) {
        // The preview keeps a pointer: drop it before the old object goes.
        FPreviewForm->SetMETAInformation(nullptr);
        QString error;
        // This member owns the object the preview points to, so it must live until the preview is
        // given another pointer.
        FLatestMETALoaded = LoadProjMetaInformationFromFile(entry.Location, true, error);
        FPreviewForm->SetMETAInformation(FLatestMETALoaded.get());
    } else if (ext.isEmpty()) {
        FPreviewForm->SetAsFolderPreview(FolderOf(entry.Location));
    } else {
        FPreviewForm->SetMETAInformation(nullptr);
    }
    FPreviewForm->SetProjectTitle(name);
    FPreviewForm->SetItemPath(entry.Location);
}

void TRecentFilesNFoldersForm::DoubleClick()
{
    QTreeWidgetItem* current = lvRecentList->currentItem();
    if (!current || !current->isSelected()) return;
    const int row = lvRecentList->indexOfTopLevelItem(current);
    if (row < 0 || size_t(row) >= FStoredMRUItems.size()) return;
    // A copy, because the callbacks may reload the list and replace FStoredMRUItems while the
    // location is still in use.
    const QString location = FStoredMRUItems[size_t(row)].Location;
    if (CurrentRecentTabIndex == 0) {
        if (OnOpenFile) OnOpenFile(location);
    } else if (OpenKXLoadBtnForward) {
        // The callback receives only the sender, so the path has to be in place before the call.
        SelectedPathToOpen = location;
        OpenKXLoadBtnForward(this);
    }
}

bool TRecentFilesNFoldersForm::ExportMRUFilesTo(const QString& FileName) const
{
    // The sizes are fractions, not pixels, so they also fit a list of another width.
    QJsonObject sizes{{QStringLiteral("Name"), colNameRelativeSize},
                      {QStringLiteral("Date"), colDateRelativeSize},
                      {QStringLiteral("Location"), colLocRelativeSize}};
    QJsonArray files;
    for (const TMRUItem& item : FStoredMRUItems)
        files.append(QJsonObject{{QStringLiteral("Name"), item.Name},
                                 {QStringLiteral("Date"), JsonDateText(item.Date)},
                                 {QStringLiteral("Location"), item.Location}});
    const QJsonObject root{{QStringLiteral("Sizes"), sizes}, {QStringLiteral("MRU files"), files}};
    try {
        WriteWholeFile(FileName, QJsonDocument(root).toJson(QJsonDocument::Indented));
    } catch (const EWholeFileError& e) {
        axsShowMessage(QStringLiteral("Cannot write %1: %2").arg(FileName, e.Reason()));
        return false;
    }
    return true;
}

// Returns true only when the entries were taken over. The sizes are handled separately: a file
// without an entry array still applies its sizes, yet the result is false.
bool TRecentFilesNFoldersForm::ImportMRUFilesFrom(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        axsShowMessage(QStringLiteral("Cannot read %1: %2").arg(FileName, f.errorString()));
        return false;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        axsShowMessage(QStringLiteral("%1 is not a recent-files export (no JSON object); nothing was imported.")
                           .arg(QFileInfo(FileName).fileName()));
        return false;
    }
    const QJsonObject root = doc.object();
    bool imported = false;
    if (root.value(QStringLiteral("MRU files")).isArray()) {
        // Every entry is checked before anything changes: one bad entry imports nothing.
        std::vector<TMRUItem> items;
        int index = 0;
        for (const QJsonValue& v : root.value(QStringLiteral("MRU files")).toArray()) {
            // A value that is no object yields an empty one here, so the lookups below are
            // harmless and the check rejects it.
            const QJsonObject o = v.toObject();
            TMRUItem item;
            const QJsonValue loc = o.value(QStringLiteral("Location"));
            const QJsonValue name = o.value(QStringLiteral("Name"));
            if (!v.isObject() || !loc.isString() || !name.isString() ||
                !ReadJsonDate(o.value(QStringLiteral("Date")), item.Date)) {
                axsShowMessage(QStringLiteral("Entry %1 of %2 lacks its \"Location\", \"Name\" or \"Date\"; nothing was "
                                              "imported.")
                                   .arg(index + 1)
                                   .arg(QFileInfo(FileName).fileName()));
                return false;
            }
            ++index;
            item.Location = loc.toString();
            item.Name = name.toString();
            // An entry whose file is gone is left out without a message and does not stop the
            // import.
            if (EntryAvailable(item.Location)) items.push_back(item);
        }
        // Stored as well as shown: the next resize or change of tab reads the entries from
        // TMRUReaderWriter again and would otherwise drop the imported ones.
        TMRUReaderWriter().WriteMRUItems(items);
        SetItems(items);
        imported = true;
    } else {
        axsShowMessage(QStringLiteral("No file data found in MRU file"));
    }
    if (root.value(QStringLiteral("Sizes")).isObject()) {
        const QJsonObject s = root.value(QStringLiteral("Sizes")).toObject();
        // A size that is missing or no number keeps its current value.
        colNameRelativeSize = s.value(QStringLiteral("Name")).toDouble(colNameRelativeSize);
        colDateRelativeSize = s.value(QStringLiteral("Date")).toDouble(colDateRelativeSize);
        colLocRelativeSize = s.value(QStringLiteral("Location")).toDouble(colLocRelativeSize);
        ApplyColumnWidths();
    }
    return imported;
}

void TRecentFilesNFoldersForm::ExportMRUFiles()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdSave;
    // FileName goes in as the proposed name and is read back as the chosen one; a refused dialog
    // or an empty name ends the command without a message.
    request.FileName = QDir(QELVerReg()->RootWorkDirFromReg()).filePath(QStringLiteral("RecentFilesExport"));
    if (!MainFormFileDialog(request) || request.FileName.isEmpty()) return;
    ExportMRUFilesTo(request.FileName);
}

void TRecentFilesNFoldersForm::ImportMRUFiles()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    request.FileName = QDir(QELVerReg()->RootWorkDirFromReg()).filePath(QStringLiteral("RecentFilesExport"));
    if (!MainFormFileDialog(request) || request.FileName.isEmpty()) return;
    ImportMRUFilesFrom(request.FileName);
}

// Does no layout of its own; FormResize hangs on FTabControl's size, not on this form's.
void TRecentFilesNFoldersForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

// Only observes the resize: the base class's result is returned, so FTabControl still handles the
// event itself.
bool TRecentFilesNFoldersForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == FTabControl && e->type() == QEvent::Resize) FormResize();
    return QWidget::eventFilter(Watched, e);
}

}  // namespace kx
