/*
 * Builds a browser window for online time series: an explorer tree with search on the left, the
 * details of one series on the right. A node handed to ShowPreview travels through UpdateTSPreview
 * to ShowMeta, which fills the labels and remembers the item for AddToProject. The button and the
 * explorer's OnOpenFile both end in OpenDownloadedFile, which passes the file to the
 * LoadSeriesFile hook. That hook must be set beforehand, or a downloaded file goes nowhere.
 */
#include "online/ui/OnlineTimeSeriesForm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/QELDialogs.h"

namespace kx {

void TTSExplorerForm::StartLoading(const TLoadThreadData& LoadData)
{
    new TLoadTSThread(LoadData);
}

void TTSExplorerForm::ShowPreview(QTreeWidgetItem* Node)
{
    // The cast gives null for a node that carries no time series; the null is passed on
    // deliberately, because ShowMeta answers it by clearing the details.
    if (UpdateTSPreview) UpdateTSPreview(dynamic_cast<TOnlineTSJSON*>(NodeData(Node)));
}

// Downloads the node's series to a file named after the node text and returns the name as it
// stands after DownloadTo. An empty string means the node has no series; an exception from the
// download passes through to the caller.
QString TTSExplorerForm::GetItemFile(QTreeWidgetItem* Node)
{
    auto* item = dynamic_cast<TOnlineTSJSON*>(NodeData(Node));
    if (!item) return QString();
    QString fileBase = OnlineTimeSeriesFileBase(Node->text(0));
    item->DownloadTo(fileBase);
    return fileBase;
}

int TTSExplorerForm::GetItemImageIndex(QTreeWidgetItem* Node)
{
    auto* item = dynamic_cast<TOnlineTSJSON*>(NodeData(Node));
    if (!item) return 0;
    // Only the part after the last dot counts, in any case: "Wind.KXWJ" gets image 5, "wind.csv"
    // gets 0.
    return QFileInfo(item->Filename).suffix().compare(QLatin1String("kxwj"), Qt::CaseInsensitive) == 0 ? 5 : 0;
}

bool TOnlineTSSearch::Matches(QTreeWidgetItem* Node, const TSearchParams& Params)
{
    const QString needle = Params.searchString.toLower();
    // An empty search string matches here for every node, since any text contains the empty one.
    // Nodes without a series can match by their text alone.
    if (Node->text(0).toLower().contains(needle)) return true;
    auto* item = dynamic_cast<TOnlineTSJSON*>(NodeData(Node));
    return item && (item->Comment.toLower().contains(needle) || item->Symbol.toLower().contains(needle) ||
                    item->UnitStr.toLower().contains(needle));
}

TOnlineTSSearchForm::TOnlineTSSearchForm(QWidget* Parent) : TExplorerSearchForm(Parent)
{
    SetSearchType(std::make_unique<TOnlineTSSearch>());
}

TOnlineTimeSeriesForm::TOnlineTimeSeriesForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("OnlineTimeSeriesForm"));
    setWindowTitle(QStringLiteral("Online Time Series"));
    // An accepted close deletes the window, so a pointer from ShowOnlineTimeSeries is good only
    // until then.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 480);
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);
    panLeft = new QWidget(splitter);
    panLeft->setObjectName(QStringLiteral("panLeft"));
    auto* left = new QVBoxLayout(panLeft);
    left->setContentsMargins(0, 0, 0, 0);
    panRight = new QWidget(splitter);
    panRight->setObjectName(QStringLiteral("panRight"));
    auto* right = new QVBoxLayout(panRight);
    lbTitle = new QLabel(QStringLiteral("Time series title"), panRight);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont big = lbTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lbTitle->setFont(big);
    lbTitle->setWordWrap(true);
    lbSymbol = new QLabel(QStringLiteral("Symbol"), panRight);
    lbSymbol->setObjectName(QStringLiteral("lbSymbol"));
    lbUnit = new QLabel(QStringLiteral("Unit"), panRight);
    lbUnit->setObjectName(QStringLiteral("lbUnit"));
    lbCommentTitle = new QLabel(QStringLiteral("Comment:"), panRight);
    lbCommentText = new QLabel(panRight);
    lbCommentText->setObjectName(QStringLiteral("lbCommentText"));
    lbCommentText->setWordWrap(true);
    btAdd = new QPushButton(QStringLiteral("Add to project"), panRight);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    for (QWidget* w : {static_cast<QWidget*>(lbTitle), static_cast<QWidget*>(lbSymbol), static_cast<QWidget*>(lbUnit),
                       static_cast<QWidget*>(lbCommentTitle), static_cast<QWidget*>(lbCommentText)})
        right->addWidget(w);
    right->addStretch(1);
    right->addWidget(btAdd, 0, Qt::AlignRight);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* explorer = new TTSExplorerForm;
    ExplorerWithSearchPanel = new TExplorerWithSearchPanel(panLeft, explorer, new TOnlineTSSearchForm);
    ExplorerWithSearchPanel->SearchForm()->OnBackButtonClick = [explorer] {
        explorer->LoadExamples(QLatin1String(OnlineTimeSeriesGroup));
    };
    // The callbacks are set before LoadExamples below, so nodes that arrive from the load find
    // them in place.
    explorer->UpdateTSPreview = [this](TOnlineTSJSON* Item) { ShowMeta(Item); };
    explorer->OnOpenFile = [this](const QString& File) { OpenDownloadedFile(File); };
    connect(btAdd, &QPushButton::clicked, this, &TOnlineTimeSeriesForm::AddToProject);
    explorer->LoadExamples(QLatin1String(OnlineTimeSeriesGroup));
    // Removes the placeholder texts given to the labels above and disables the button until a
    // series is shown.
    ClearMeta();
}

TTSExplorerForm* TOnlineTimeSeriesForm::Explorer() const
{
    // The static cast holds because the constructor puts a TTSExplorerForm into the panel.
    return static_cast<TTSExplorerForm*>(ExplorerWithSearchPanel->Explorer());
}

void TOnlineTimeSeriesForm::ClearMeta()
{
    for (QLabel* l : {lbTitle, lbSymbol, lbUnit, lbCommentText}) l->clear();
    // The caption is hidden, not cleared, because its text is set only once, in the constructor.
    lbCommentTitle->hide();
    btAdd->setEnabled(false);
    SelectedFileMeta = nullptr;
}

void TOnlineTimeSeriesForm::ShowMeta(TOnlineTSJSON* Item)
{
    if (!Item) {
        ClearMeta();
        return;
    }
    lbTitle->setText(Item->Name);
    lbSymbol->setText(Item->Symbol);
    lbUnit->setText(Item->UnitStr);
    lbCommentText->setText(Item->Comment);
    lbCommentTitle->setVisible(!Item->Comment.isEmpty());
    btAdd->setEnabled(true);
    // Only the pointer is kept, not a copy: the item must stay alive for as long as it is the
    // selected one.
    SelectedFileMeta = Item;
}

void TOnlineTimeSeriesForm::AddToProject()
{
    if (!SelectedFileMeta) return;
    try {
        // The title label still holds the item's Name from ShowMeta, so the file is named after
        // the series.
        QString fileBase = OnlineTimeSeriesFileBase(lbTitle->text());
        SelectedFileMeta->DownloadTo(fileBase);
        OpenDownloadedFile(fileBase);
    } catch (const std::exception& e) {
        // A failed download lands here before OpenDownloadedFile is reached, so no partial result
        // is handed to the hook.
        GetQelDialogs()->ShowMessage(QString::fromUtf8(e.what()), QString(), false);
    }
}

void TOnlineTimeSeriesForm::OpenDownloadedFile(const QString& File)
{
    // Files with another suffix are dropped without a message; so are all files while the hook is
    // unset.
    if (QFileInfo(File).suffix().compare(QLatin1String("kxwj"), Qt::CaseInsensitive) != 0) return;
    if (OnlineTimeSeriesHooks().LoadSeriesFile) OnlineTimeSeriesHooks().LoadSeriesFile(File);
}

void TOnlineTimeSeriesForm::closeEvent(QCloseEvent* Event)
{
    // Closing is refused only if all three conditions hold: a status text, an online load and a
    // fetch in progress. An offline load does not hold the window back.
    TTSExplorerForm* explorer = Explorer();
    // A running load hands its items to this window: it stays until the load is over.
    if (!explorer->StatusText().isEmpty() && !explorer->LoadData.isOffline && explorer->isFetchingData) {
        Event->ignore();
        return;
    }
    Event->accept();
}

TOnlineTimeSeriesHooks& OnlineTimeSeriesHooks()
{
    static TOnlineTimeSeriesHooks hooks;
    return hooks;
}

namespace {
QPointer<TOnlineTimeSeriesForm>& Window()
{
    // The QPointer turns null by itself when its window is deleted, so OnlineTimeSeriesWindow
    // returns null after the latest window closes, even if an earlier one is still open.
    static QPointer<TOnlineTimeSeriesForm> w;
    return w;
}
}  // namespace

TOnlineTimeSeriesForm* ShowOnlineTimeSeries()
{
    // Each call makes another window without a parent; earlier ones stay open but are no longer
    // the tracked one.
    auto* form = new TOnlineTimeSeriesForm;
    form->move(600, 400);
    form->show();
    Window() = form;
    return form;
}

TOnlineTimeSeriesForm* OnlineTimeSeriesWindow()
{
    return Window();
}

}  // namespace kx
