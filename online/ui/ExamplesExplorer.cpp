/*
 * Shows the online examples as a tree, one language group at a time, with a preview, a search and
 * a download of the chosen item. A node is an example when its data is a TOnlineMetaInformation
 * and is handled as a folder otherwise; preview, icon, columns, search and download all branch on
 * that test. TExamplesPane joins the parts: the language box picks the group, the explorer shows
 * it, and the search's back button loads it again.
 */
#include "online/ui/ExamplesExplorer.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "app/ui/ProjectPreviewFrm.h"
#include "platform/rtl/DateUtils.h"

namespace kx {

namespace {
// Null when the node's data is missing or of another type, which callers take to mean a folder.
TOnlineMetaInformation* MetaOf(QTreeWidgetItem* Node)
{
    return dynamic_cast<TOnlineMetaInformation*>(NodeData(Node));
}
}  // namespace

TExampleExplorerForm::TExampleExplorerForm(QWidget* Parent) : TGenericExplorerForm(Parent)
{
    tlItems->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Language"), QStringLiteral("Date")});
    // Qt would otherwise stretch the last column; here the name takes the free width and the other
    // two stay at 80 pixels.
    tlItems->header()->setStretchLastSection(false);
    tlItems->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tlItems->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tlItems->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    tlItems->setColumnWidth(1, 80);
    tlItems->setColumnWidth(2, 80);
}

void TExampleExplorerForm::StartLoading(const TLoadThreadData& LoadData)
{
    new TLoadExamplesThread(LoadData);
}

void TExampleExplorerForm::ShowPreview(QTreeWidgetItem* Node)
{
    if (!Preview) return;
    TOnlineMetaInformation* meta = MetaOf(Node);
    if (meta) {
        Preview->SetDate(meta->Data.SaveDate);
        Preview->SetMETAInformation(meta);
        Preview->SetProjectTitle(Node->text(0));
        Preview->SetItemPath(meta->Filename());
    } else {
        // Only direct children with example data are listed; a subfolder gives null and is
        // skipped, and its own contents are not searched.
        QStringList files;
        for (int i = 0; i < Node->childCount(); ++i)
            if (TOnlineMetaInformation* child = MetaOf(Node->child(i))) files << child->Filename();
        Preview->SetMETAInformation(nullptr);
        Preview->SetAsFolderPreview(files);
        Preview->SetProjectTitle(Node->text(0));
    }
}

// Gives an empty string for a folder, which has nothing to download. The local name is built from
// the node's title, not from the file name in its data.
QString TExampleExplorerForm::GetItemFile(QTreeWidgetItem* Node)
{
    TOnlineMetaInformation* meta = MetaOf(Node);
    if (!meta) return QString();
    return DownloadExample(*meta, OnlineProjectsFileBase(Node->text(0)));
}

// Zero means no icon, for folders and unknown extensions alike. Case is ignored and only the last
// suffix counts, so "Demo.v2.KMPX" gives 1. CustomizeNode relies on the order: 1 and 2 get one
// icon, 3 and 4 the other.
int TExampleExplorerForm::GetItemImageIndex(QTreeWidgetItem* Node)
{
    TOnlineMetaInformation* meta = MetaOf(Node);
    if (!meta) return 0;
    const QString ext = QFileInfo(meta->Filename()).suffix().toLower();
    if (ext == QLatin1String("kmpx")) return 1;
    if (ext == QLatin1String("kmp")) return 2;
    if (ext == QLatin1String("kxpx")) return 3;
    if (ext == QLatin1String("kxp")) return 4;
    return 0;
}

void TExampleExplorerForm::CustomizeNode(QTreeWidgetItem* Node)
{
    TOnlineMetaInformation* meta = MetaOf(Node);
    const int image = GetItemImageIndex(Node);
    Node->setIcon(0, image ? style()->standardIcon(image <= 2 ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon)
                           : QIcon());
    Node->setText(1, meta ? meta->Data.Language : QString());
    // A date of zero or less counts as unset and leaves the column blank.
    Node->setText(2, meta && meta->Data.SaveDate > 0
                         ? DateTimeToQDateTime(meta->Data.SaveDate).date().toString(Qt::ISODate)
                         : QString());
    Node->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

// Plain substring search without regard to case. A folder can match by its title alone, an example
// also by its module, descriptions, tags and statics. An empty search text matches every node.
bool TExampleSearch::Matches(QTreeWidgetItem* Node, const TSearchParams& Params)
{
    const QString needle = Params.searchString.toLower();
    QStringList texts{Node->text(0)};
    if (TOnlineMetaInformation* meta = MetaOf(Node))
        texts << meta->Data.MainModule << meta->Data.ShortDesc << meta->Data.LongDesc << meta->Tags << meta->Statics;
    for (const QString& t : texts)
        if (t.toLower().contains(needle)) return true;
    return false;
}

TExampleSearchForm::TExampleSearchForm(QWidget* Parent) : TExplorerSearchForm(Parent)
{
    SetSearchType(std::make_unique<TExampleSearch>());
}

TExamplesPane::TExamplesPane(QWidget* Parent, TProjectPreviewForm* Preview, std::function<void(const QString&)> Open)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("ExamplesPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cbLanguage = new QComboBox(this);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setAccessibleName(QStringLiteral("Language"));
    layout->addWidget(cbLanguage);
    auto* explorer = new TExampleExplorerForm;
    explorer->Preview = Preview;
    explorer->groupCombo = cbLanguage;
    explorer->OnOpenFile = std::move(Open);
    Panel = new TExplorerWithSearchPanel(this, explorer, new TExampleSearchForm);
    Panel->SearchForm()->OnBackButtonClick = [this] { Reload(); };
    connect(cbLanguage, &QComboBox::currentTextChanged, this, [this, explorer](const QString& Text) {
        // currentTextChanged also fires when code changes the box, so updates by the panel, an
        // emptied box and the search-results entry are ignored; none of them is a language picked
        // by the user.
        if (Panel->UpdatingValues() || Text.isEmpty() || Text == QLatin1String(SearchResultsText)) return;
        explorer->LoadData.TargetGroup = Text;
        explorer->ShowGroup(Text);
        explorer->isFetchingData = false;
    });
}

TExampleExplorerForm* TExamplesPane::Explorer() const
{
    // The cast holds because the constructor gives the panel a TExampleExplorerForm.
    return static_cast<TExampleExplorerForm*>(Panel->Explorer());
}

void TExamplesPane::Reload()
{
    // The box may be empty or still show the search-results entry, neither of which is a group to
    // load, so English stands in.
    const QString group = cbLanguage->currentText();
    Explorer()->LoadExamples(group.isEmpty() || group == QLatin1String(SearchResultsText) ? QStringLiteral("English")
                                                                                          : group);
}

}  // namespace kx
