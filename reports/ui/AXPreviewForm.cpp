/*
 * Shows a finished report page by page in its own window, where the user can zoom, copy, save,
 * print or run it again. The request hands over the pages, renderers and table data, which then
 * belong to the window. Page and zoom changes each go through one clamping setter that redraws the
 * page image and then brings the spin boxes and actions into step. The set-up actions find the
 * report window by its ID, close this preview and let the report gather its data again. A shared
 * list of previews lets a report opened again for the same source and year replace its earlier
 * modeless preview.
 */
#include "reports/ui/AXPreviewForm.h"

#include "document/KVMain.h"
#include "economy/EcoReportState.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/QELFormState.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/report/ReportRenderers.h"
#include "platform/report/ReportSnapshot.h"
#include "platform/rtl/SysUtils.h"
#include "reports/engine/BaseRPReport.h"
#include "reports/engine/ReportSetupValues.h"
#include "reports/ui/AXSetupForm.h"
#include "reports/ui/ReportDesignForms.h"
#include "reports/ui/ReportPrinting.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The key under which the placement is stored on closing and looked up on opening; both sides must
// use the same one.
const QString kPreviewClass = QStringLiteral("TAXPreviewForm");
// The screen resolution at zoom 100.
constexpr double kScreenDpi = 96;
constexpr double kZoomStep = 10;

// Every preview built and not yet destroyed, in order of creation. The entries are QPointers, so
// one whose window has gone reads as null instead of dangling.
std::vector<QPointer<TAXPreviewForm>>& Previews()
{
    static std::vector<QPointer<TAXPreviewForm>> list;
    return list;
}

// Qt's form of a filter entry: "<name> (<patterns separated by blanks>)".
QStringList QtNameFilters(const QString& Filter, QStringList* Suffixes)
{
    // The filter text alternates names and patterns, so entries are taken in pairs and an odd last
    // part is dropped. "Rave Snapshot Files (*.ndr)|*.ndr" gives the one filter "Rave Snapshot
    // Files (*.ndr)" and the suffix "ndr".
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // A pattern list already in the name is cut off, or it would appear twice once the real
        // patterns are appended.
        const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
        if (open > 0)
            name = name.left(open);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Filters and suffixes grow together, so an index into one holds for the other. For
        // "*.htm;*.html" the filter shows both patterns and the suffix is that of the first,
        // "htm".
        filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
        if (Suffixes)
            *Suffixes << parts[i + 1].section(QLatin1Char(';'), 0, 0).section(QLatin1Char('.'), 1);
    }
    return filters;
}

// Builds an action and adds it to the window itself, so that its shortcut works whether or not a
// menu or bar shows it. SP_CustomBase stands for "no icon".
QAction* NewAction(QWidget* Owner, const QString& Name, const QString& Caption, const QString& Hint = QString(),
                   const QKeySequence& Shortcut = QKeySequence(), QStyle::StandardPixmap Icon = QStyle::SP_CustomBase)
{
    auto* a = new QAction(Caption, Owner);
    a->setObjectName(Name);
    if (!Hint.isEmpty()) {
        a->setToolTip(Hint);
        a->setStatusTip(Hint);
    }
    if (!Shortcut.isEmpty()) {
        a->setShortcut(Shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (Icon != QStyle::SP_CustomBase)
        a->setIcon(Owner->style()->standardIcon(Icon));
    Owner->addAction(a);
    return a;
}

}  // namespace

// The order matters: the document must be in place before BuildBars reads the page count, the
// actions must exist before the bars and SetClipData use them, and ShowPage needs the page image
// that BuildBars creates. Document, renderers and table data are moved out of the request, so the
// caller can't use them afterwards.
TAXPreviewForm::TAXPreviewForm(TReportPreviewRequest&& Request, QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("AXPreviewForm"));
    setProperty("HelpContext", 9600);
    FDocument = std::move(Request.Document);
    FRenderers = std::move(Request.Renderers);
    FReportID = Request.ReportID;
    FYearNdx = Request.YearNdx;
    FSource = Request.Source;
    FReportSystemId = Request.ReportSystemId;
    FModal = Request.Modal;
    setWindowTitle(Request.Caption);
    // A closed modeless preview goes (after storing its placement and freeing its
    // report object); a modal one is freed by the routine that showed it.
    setAttribute(Qt::WA_DeleteOnClose, !FModal);
    BuildActions();
    BuildBars();
    actnFile_EcoDesign->setVisible(Request.EcoSetupVisible);
    actnFile_StrategySetup->setVisible(Request.StrategySetupVisible);
    actnFile_ResourceSelect->setVisible(Request.ResourceSelectVisible);
    SetClipData(std::move(Request.ClipData));
    FormCreate();
    Previews().push_back(this);
    ShowPage(1);
}

TAXPreviewForm::~TAXPreviewForm()
{
    // The QPointer to this window is still set here, as Qt clears it only in the base destructors,
    // so the entry is matched by address. Entries already null are swept out on the way.
    auto& list = Previews();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.isNull() || p == this; }),
               list.end());
}

// Creates the actions and connects them; BuildBars places them in menus and bars later. Ctrl+P
// belongs to bbtPrint, which prints without the set-up dialog, while actnFile_Print opens it
// first.
void TAXPreviewForm::BuildActions()
{
    actnFile_Open = NewAction(this, QStringLiteral("actnFile_Open"), QStringLiteral("&Open..."),
                              QStringLiteral("Open a report snapshot"), {}, QStyle::SP_DialogOpenButton);
    actnFile_Save = NewAction(this, QStringLiteral("actnFile_Save"), QStringLiteral("&Save..."),
                              QStringLiteral("Save the report"), {}, QStyle::SP_DialogSaveButton);
    actnFile_Print = NewAction(this, QStringLiteral("actnFile_Print"), QStringLiteral("P&rint..."),
                               QStringLiteral("Print with set-up"));
    actnFile_EcoDesign = NewAction(this, QStringLiteral("actnFile_EcoDesign"), QStringLiteral("Economy Report Setup"));
    actnFile_StrategySetup =
        NewAction(this, QStringLiteral("actnFile_StrategySetup"), QStringLiteral("Operation Strategy Report Setup"));
    actnFile_ResourceSelect = NewAction(this, QStringLiteral("actnFile_ResourceSelect"), QStringLiteral("Resource setup"));
    actnFile_Exit = NewAction(this, QStringLiteral("actnFile_Exit"), QStringLiteral("E&xit"),
                              QStringLiteral("Close the preview"), {}, QStyle::SP_DialogCloseButton);
    EditCopy1 = NewAction(this, QStringLiteral("EditCopy1"), QStringLiteral("&Copy as Image"),
                          QStringLiteral("Copy to clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCopyAsData = NewAction(this, QStringLiteral("EditCopyAsData"), QStringLiteral("Copy as Data"),
                               QStringLiteral("Copy as Data to Clipboard"));
    actnPage_First = NewAction(this, QStringLiteral("actnPage_First"), QStringLiteral("&First Page"),
                               QStringLiteral("First page"), {}, QStyle::SP_MediaSkipBackward);
    actnPage_Prior = NewAction(this, QStringLiteral("actnPage_Prior"), QStringLiteral("&Previous Page"),
                               QStringLiteral("Previous page"), {}, QStyle::SP_MediaSeekBackward);
    actnPage_Next = NewAction(this, QStringLiteral("actnPage_Next"), QStringLiteral("&Next Page"),
                              QStringLiteral("Next page"), {}, QStyle::SP_MediaSeekForward);
    actnPage_Last = NewAction(this, QStringLiteral("actnPage_Last"), QStringLiteral("&Last Page"),
                              QStringLiteral("Last page"), {}, QStyle::SP_MediaSkipForward);
    actnPage_GotoPage = NewAction(this, QStringLiteral("actnPage_GotoPage"), QStringLiteral("&Go to Page #"),
                                  QString(), QKeySequence(Qt::CTRL | Qt::Key_G));
    actnZoom_In = NewAction(this, QStringLiteral("actnZoom_In"), QStringLiteral("Zoom &In"), QStringLiteral("Zoom in"));
    actnZoom_Out = NewAction(this, QStringLiteral("actnZoom_Out"), QStringLiteral("Zoom &Out"), QStringLiteral("Zoom out"));
    actnZoom_PageWidth = NewAction(this, QStringLiteral("actnZoom_PageWidth"), QStringLiteral("Page &Width"),
                                   QStringLiteral("Zoom to the page width"));
    actnZoom_WholePage = NewAction(this, QStringLiteral("actnZoom_WholePage"), QStringLiteral("&Whole Page"),
                                   QStringLiteral("Zoom to the whole page"));
    bbtPrint = NewAction(this, QStringLiteral("bbtPrint"), QStringLiteral("&Print"), QStringLiteral("Print report"),
                         QKeySequence(Qt::CTRL | Qt::Key_P));

    connect(actnFile_Open, &QAction::triggered, this, [this] { actnFile_OpenExecute(); });
    connect(actnFile_Save, &QAction::triggered, this, [this] { actnFile_SaveExecute(); });
    connect(actnFile_Print, &QAction::triggered, this, [this] { actnFile_PrintExecute(); });
    connect(bbtPrint, &QAction::triggered, this, [this] { ToolButton3Click(); });
    connect(actnFile_EcoDesign, &QAction::triggered, this, [this] { actnFile_EcoDesignExecute(); });
    connect(actnFile_StrategySetup, &QAction::triggered, this, [this] { actnFile_StrategySetupExecute(); });
    connect(actnFile_ResourceSelect, &QAction::triggered, this, [this] { actnFile_ResourceSelectExecute(); });
    connect(actnFile_Exit, &QAction::triggered, this, [this] { close(); });
    connect(EditCopy1, &QAction::triggered, this, [this] { EditCopy1Execute(); });
    connect(EditCopyAsData, &QAction::triggered, this, [this] { EditCopyAsDataExecute(); });
    connect(actnPage_First, &QAction::triggered, this, [this] { ShowPage(1); });
    // The page and zoom actions pass on their target unchecked, as ShowPage and SetZoom bring it
    // into range.
    connect(actnPage_Prior, &QAction::triggered, this, [this] { ShowPage(FCurrentPage - 1); });
    connect(actnPage_Next, &QAction::triggered, this, [this] { ShowPage(FCurrentPage + 1); });
    connect(actnPage_Last, &QAction::triggered, this, [this] { ShowPage(PageCount()); });
    connect(actnPage_GotoPage, &QAction::triggered, this, [this] { actnPage_GotoPageExecute(); });
    connect(actnZoom_In, &QAction::triggered, this, [this] { SetZoom(FZoom + kZoomStep); });
    connect(actnZoom_Out, &QAction::triggered, this, [this] { SetZoom(FZoom - kZoomStep); });
    connect(actnZoom_PageWidth, &QAction::triggered, this, [this] {
        if (!FDocument || PageCount() == 0) return;
        const TReportPage& page = FDocument->Pages[size_t(FCurrentPage - 1)];
        // The room for the page itself: the viewport less the label's margin on both sides and 4
        // pixels to spare.
        const double width = ScrollBox->viewport()->width() - 2 * PageImage->margin() - 4;
        // Page sizes are in millimetres. A page 210 wide takes 210 / 25.4 * 96 = 793.7 pixels at
        // zoom 100; a viewport of 900 leaves 900 - 16 - 4 = 880, so the zoom is 110.87, cut to
        // 110. Rounding up could make the page wider than its room.
        SetZoom(std::floor(100 * width / (page.Width / 25.4 * kScreenDpi)));
    });
    connect(actnZoom_WholePage, &QAction::triggered, this, [this] {
        if (!FDocument || PageCount() == 0) return;
        const TReportPage& page = FDocument->Pages[size_t(FCurrentPage - 1)];
        const double width = ScrollBox->viewport()->width() - 2 * PageImage->margin() - 4;
        const double height = ScrollBox->viewport()->height() - 2 * PageImage->margin() - 4;
        // The tighter direction decides. For a page of 210 by 297 in a viewport of 900 by 700 the
        // width would allow 110 but the height only 60, so the zoom becomes 60.
        SetZoom(std::floor(100 * std::min(width / (page.Width / 25.4 * kScreenDpi),
                                          height / (page.Height / 25.4 * kScreenDpi))));
    });
}

// Builds menus, bars, page area and status line from the actions. The spin boxes get their ranges
// and first values before their signals are connected, as a signal at that stage would reach
// ShowPage or SetZoom while PageImage doesn't exist yet.
void TAXPreviewForm::BuildBars()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addActions({actnFile_Open, actnFile_Save, actnFile_Print});
    file->addSeparator();
    file->addActions({actnFile_EcoDesign, actnFile_StrategySetup, actnFile_ResourceSelect});
    file->addSeparator();
    file->addAction(actnFile_Exit);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->addActions({EditCopy1, EditCopyAsData});
    QMenu* page = menuBar()->addMenu(QStringLiteral("&Page"));
    page->setObjectName(QStringLiteral("PageMenu"));
    page->addActions({actnPage_First, actnPage_Prior, actnPage_Next, actnPage_Last});
    page->addSeparator();
    page->addAction(actnPage_GotoPage);
    QMenu* zoom = menuBar()->addMenu(QStringLiteral("&Zoom"));
    zoom->setObjectName(QStringLiteral("ZoomMenu"));
    zoom->addActions({actnZoom_In, actnZoom_Out});
    zoom->addSeparator();
    zoom->addActions({actnZoom_WholePage, actnZoom_PageWidth});

    auto bar = [this](const QString& Name) {
        QToolBar* b = addToolBar(Name);
        b->setObjectName(Name);
        // Docked at the top for good: no moving, floating or customising.
        b->setMovable(false);
        b->setFloatable(false);
        b->setAllowedAreas(Qt::TopToolBarArea);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    FileBar = bar(QStringLiteral("FileBar"));
    FileBar->addActions({actnFile_Open, actnFile_Save, bbtPrint});
    // The button the bar made for bbtPrint is kept because UpdatePrintButtons sets its hint
    // directly; it may be null, which is checked wherever it is used.
    ToolButton3 = qobject_cast<QToolButton*>(FileBar->widgetForAction(bbtPrint));
    if (ToolButton3)
        ToolButton3->setObjectName(QStringLiteral("ToolButton3"));

    PageBar = bar(QStringLiteral("PageBar"));
    PageBar->addActions({actnPage_First, actnPage_Prior, actnPage_Next, actnPage_Last});
    PageBar->addWidget(new QLabel(QStringLiteral(" Page "), PageBar));
    pageSpinEdit = new QSpinBox(PageBar);
    pageSpinEdit->setObjectName(QStringLiteral("pageSpinEdit"));
    // At least 1 even for an empty report, so that the range stays valid.
    pageSpinEdit->setRange(1, std::max(1, PageCount()));
    // Without this, typing 25 would first show page 2.
    pageSpinEdit->setKeyboardTracking(false);
    PageBar->addWidget(pageSpinEdit);
    pageCountLabel = new QLabel(PageBar);
    pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    pageCountLabel->setContentsMargins(4, 0, 4, 0);
    PageBar->addWidget(pageCountLabel);

    ZoomBar = bar(QStringLiteral("ZoomBar"));
    ZoomBar->addActions({actnZoom_In, actnZoom_Out, actnZoom_PageWidth, actnZoom_WholePage});
    ZoomBar->addWidget(new QLabel(QStringLiteral(" Zoom "), ZoomBar));
    zoomSpinEdit = new QSpinBox(ZoomBar);
    zoomSpinEdit->setObjectName(QStringLiteral("zoomSpinEdit"));
    // The same limits as in SetZoom; they have to change together.
    zoomSpinEdit->setRange(1, 200);
    zoomSpinEdit->setSuffix(QStringLiteral("%"));
    zoomSpinEdit->setValue(100);
    zoomSpinEdit->setKeyboardTracking(false);
    ZoomBar->addWidget(zoomSpinEdit);

    ExitBar = bar(QStringLiteral("ExitBar"));
    ExitBar->addAction(actnFile_Exit);
    CopyBar = bar(QStringLiteral("CopyBar"));
    CopyBar->addActions({EditCopy1, EditCopyAsData});
    SetupBar = bar(QStringLiteral("SetupBar"));
    SetupBar->addActions({actnFile_EcoDesign, actnFile_StrategySetup, actnFile_ResourceSelect});

    connect(pageSpinEdit, &QSpinBox::valueChanged, this, [this](int Value) {
        // Stepping or typing comes in here; the comparison skips a page that is already shown.
        if (Value != FCurrentPage) ShowPage(Value);
    });
    connect(zoomSpinEdit, &QSpinBox::valueChanged, this, [this](int Value) {
        // FZoom may hold a fraction while the box holds whole percents, hence the comparison as
        // doubles.
        if (!qFuzzyCompare(double(Value), FZoom)) SetZoom(Value);
    });

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    PageImage = new QLabel;
    PageImage->setObjectName(QStringLiteral("PageImage"));
    PageImage->setMargin(8);
    PageImage->setCursor(Qt::OpenHandCursor);
    ScrollBox->setWidget(PageImage);
    // The label keeps the size of its pixmap, set by adjustSize after each rendering, and the
    // scroll bars cover what doesn't fit.
    ScrollBox->setWidgetResizable(false);
    setCentralWidget(ScrollBox);
    // Dragging is watched on the page label and the wheel on the viewport; both arrive in
    // eventFilter.
    PageImage->installEventFilter(this);
    ScrollBox->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({actnZoom_In, actnZoom_Out});

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFixedWidth(250);
    statusBar()->addWidget(StatusPanel);
    // The bars' own menu would let the user hide or move them.
    setContextMenuPolicy(Qt::NoContextMenu);
}

// Sets size and position in rising priority: default size, centre of the main window, then the
// stored placement, which overrides both if there is one. The check against the desktop comes last
// because it has to judge the final position.
void TAXPreviewForm::FormCreate()
{
    resize(985, 495);
    // Centred on the main window, on its monitor, unless a placement is kept.
    if (QWidget* main = MainForm(); main && main->isVisible())
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    RestoreFormState(kPreviewClass, this);
    // A placement on a monitor that is no longer there: the centre of the work area.
    const QRect desktop = DesktopRect();
    const QRect placed = geometry();
    // Only a window wholly outside the desktop is moved; one that overlaps it partly stays where
    // it was.
    if (placed.left() > desktop.right() || placed.right() < desktop.left() || placed.top() >= desktop.bottom() ||
        placed.bottom() < desktop.top()) {
        const QRect work = PrimaryWorkArea();
        // In a work area of 1920 by 1040 starting at 0, 0 a window of 985 by 495 goes to 960 - 492
        // = 468 and 520 - 247 = 273.
        move(work.left() + work.width() / 2 - width() / 2, work.top() + work.height() / 2 - height() / 2);
    }
    // Must be read before UpdatePrintButtons first changes the hint, as each later hint is built
    // from this text.
    FOrigPrintHint = bbtPrint->toolTip();
    UpdatePrintButtons();
}

void TAXPreviewForm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    pageSpinEdit->setMaximum(std::max(1, PageCount()));
    UpdateEngineActions();
}

// 0 without a document; callers that need a valid range raise it to 1 themselves.
int32_t TAXPreviewForm::PageCount() const { return FDocument ? FDocument->PageCount() : 0; }

// Takes ownership of the table data and frees the previous one. Null is allowed and switches off
// "Copy as Data".
void TAXPreviewForm::SetClipData(std::unique_ptr<TReportClipBoardData> Data)
{
    FClipData = std::move(Data);
    EditCopyAsData->setEnabled(FClipData != nullptr);
}

// The one way to change the page. The number is clamped, so with 3 pages a call for page 4 shows
// page 3, and an empty report stays on page 1. FCurrentPage counts from 1 and is set first, as
// both calls below read it.
void TAXPreviewForm::ShowPage(int32_t Page)
{
    FCurrentPage = std::clamp(Page, 1, std::max(1, PageCount()));
    RenderPage();
    NDRPreviewPageChange();
}

// Keeps the zoom within 1 to 200 percent. At 200, "Zoom in" asks for 210 and gets 200 again, so
// nothing is redrawn.
void TAXPreviewForm::SetZoom(double Percent)
{
    const double zoom = std::clamp(Percent, 1.0, 200.0);
    // Even an unchanged zoom updates the spin box and actions, so the box shows the zoom in force
    // after a request that was clamped.
    if (qFuzzyCompare(zoom, FZoom))
        return NDRPreviewZoomChange();
    FZoom = zoom;
    RenderPage();
    NDRPreviewZoomChange();
}

// Draws the current page at the resolution the zoom asks for rather than stretching a finished
// image. An empty report shows a text instead, which also leaves the label without a pixmap for
// EditCopy1Execute.
void TAXPreviewForm::RenderPage()
{
    if (!FDocument || PageCount() == 0) {
        PageImage->setText(QStringLiteral("The report has no pages"));
        PageImage->adjustSize();
        return;
    }
    // Zoom 50 gives 48 dpi. Zoom 1 gives 0.96, rounded to 1, and the lower bound rules out a
    // resolution of 0.
    const int32_t dpi = std::max(1, int32_t(std::lround(kScreenDpi * FZoom / 100)));
    // The renderer counts pages from 0, FCurrentPage from 1.
    PageImage->setPixmap(QPixmap::fromImage(RenderReportPageImage(*FDocument, FCurrentPage - 1, dpi)));
    PageImage->adjustSize();
}

void TAXPreviewForm::NDRPreviewPageChange()
{
    const QString count = QString::number(PageCount());
    {
        // Lowering the maximum can change the value. If the box stood at 9 and a report of 5 pages
        // is opened, setMaximum turns it into 5, and without the blocker that signal would show
        // page 5 instead of page 1.
        const QSignalBlocker block(pageSpinEdit);
        pageSpinEdit->setMaximum(std::max(1, PageCount()));
        pageSpinEdit->setValue(FCurrentPage);
    }
    pageCountLabel->setText(QStringLiteral("of ") + count);
    StatusPanel->setText(QStringLiteral("Page ") + QString::number(FCurrentPage) + QStringLiteral(" of ") + count);
    UpdateEngineActions();
}

void TAXPreviewForm::NDRPreviewZoomChange()
{
    {
        // The box takes whole percents only. Unblocked, a rounded value would come back through
        // valueChanged and replace the exact zoom.
        const QSignalBlocker block(zoomSpinEdit);
        zoomSpinEdit->setValue(int(std::lround(FZoom)));
    }
    UpdateEngineActions();
}

// Derives the enabled state of the actions from page, page count, zoom and document, so it has to
// run after each change to one of them. With no pages the count is 0 and the current page 1, which
// turns off all four page steps.
void TAXPreviewForm::UpdateEngineActions()
{
    const int32_t count = PageCount();
    actnPage_First->setEnabled(FCurrentPage > 1);
    actnPage_Prior->setEnabled(FCurrentPage > 1);
    actnPage_Next->setEnabled(FCurrentPage < count);
    actnPage_Last->setEnabled(FCurrentPage < count);
    actnPage_GotoPage->setEnabled(count > 1);
    actnZoom_In->setEnabled(FZoom < 200);
    actnZoom_Out->setEnabled(FZoom > 1);
    actnFile_Save->setEnabled(FDocument != nullptr);
    EditCopy1->setEnabled(count > 0);
}

// Reads the printer afresh and shows its name in the print hint. The hint starts from
// FOrigPrintHint each time, or the names would pile up in brackets.
void TAXPreviewForm::UpdatePrintButtons()
{
    const QString printer = CurrentPrinterText();
    const bool listed = PrintersListed();
    bbtPrint->setEnabled(listed);
    actnFile_Print->setEnabled(listed);
    const QString hint = FOrigPrintHint + QStringLiteral(" (") + printer + QLatin1Char(')');
    bbtPrint->setToolTip(hint);
    bbtPrint->setStatusTip(hint);
    if (ToolButton3)
        ToolButton3->setToolTip(hint);
}

// Lets the user drag the page with the left button, opens the zoom menu on the right button and
// scrolls with the wheel. Returning true ends the handling of an event here; the rest goes to the
// base class.
bool TAXPreviewForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PageImage) {
        if (Event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(Event);
            if (e->button() == Qt::LeftButton) {
                // Global coordinates, because the label itself moves under the mouse while it
                // scrolls and local ones would shift with it.
                FButtonPoint = e->globalPosition().toPoint();
                PageImage->setCursor(Qt::ClosedHandCursor);
            } else if (e->button() == Qt::RightButton) {
                PopupMenu1->popup(e->globalPosition().toPoint());
            }
            return true;
        }
        if (Event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(Event);
            if (e->buttons() & Qt::LeftButton) {
                // The page follows the mouse; the scroll bars keep it inside its frame.
                const QPoint now = e->globalPosition().toPoint();
                const QPoint step = now - FButtonPoint;
                // Scrolling runs against the mouse: 20 pixels to the right takes the bar from 100
                // to 80, so the page moves right by 20.
                ScrollBox->horizontalScrollBar()->setValue(ScrollBox->horizontalScrollBar()->value() - step.x());
                ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() - step.y());
                // The next step is measured from here; keeping the first point would add the whole
                // distance again with each move.
                FButtonPoint = now;
            }
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease) {
            PageImage->setCursor(Qt::OpenHandCursor);
            return true;
        }
    }
    if (Watched == ScrollBox->viewport() && Event->type() == QEvent::Wheel) {
        auto* e = static_cast<QWheelEvent*>(Event);
        // Touchpads may report pixels, which are used as they are. A mouse wheel usually reports
        // an angle, 120 for one notch, and that scrolls 120 pixels.
        const int delta = e->pixelDelta().isNull() ? e->angleDelta().y() : e->pixelDelta().y();
        ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() - delta);
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// Copies the page as it is drawn, so the zoom decides the resolution of the image. Without a
// pixmap the clipboard keeps its content.
void TAXPreviewForm::EditCopy1Execute()
{
    const QPixmap page = PageImage->pixmap();
    if (!page.isNull())
        QGuiApplication::clipboard()->setImage(page.toImage());
}

void TAXPreviewForm::EditCopyAsDataExecute()
{
    if (FClipData)
        FClipData->CopyToClipBoard();
    else
        axsShowMessage(QStringLiteral("Data not available"));
}

void TAXPreviewForm::actnFile_OpenExecute()
{
    QFileDialog dialog(this, QStringLiteral("Open File"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtNameFilters(QStringLiteral("Rave Snapshot Files (*.ndr)|*.ndr"), nullptr));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        // If loading throws, the assignment doesn't take place and the report shown so far stays.
        FDocument = LoadReportSnapshot(dialog.selectedFiles().front());
    } catch (const Exception& e) {
        axsShowMessage(e.Message());
        return;
    }
    // The opened report is no run of a report window: no table and no set-up.
    SetClipData(nullptr);
    // With ID 0 ReportWindow returns null, so no set-up can run the former report again.
    FReportID = 0;
    for (QAction* a : {actnFile_EcoDesign, actnFile_StrategySetup, actnFile_ResourceSelect})
        a->setVisible(false);
    if (!FDocument->Title.isEmpty())
        setWindowTitle(FDocument->Title);
    // Draws the new document and also brings the page range, labels and actions in line with it.
    ShowPage(1);
}

void TAXPreviewForm::actnFile_SaveExecute()
{
    if (!FDocument)
        return;
    QStringList suffixes;
    const QStringList filters = QtNameFilters(ReportSaveFilter(FRenderers), &suffixes);
    QFileDialog dialog(this, QStringLiteral("Save File"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // The typed name gets the extension of the chosen format.
    dialog.setDefaultSuffix(QStringLiteral("ndr"));
    // Follows the format the user picks. Both lists are captured by value and share their indices;
    // a filter that isn't found leaves the suffix alone.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString& Filter) {
        const qsizetype at = filters.indexOf(Filter);
        if (at >= 0) dialog.setDefaultSuffix(suffixes.value(at));
    });
    // The third format is preselected where there is one. Its suffix is set by hand, so that it is
    // right even if the user never changes the filter.
    if (filters.size() > 2) {
        dialog.selectNameFilter(filters[2]);
        dialog.setDefaultSuffix(suffixes[2]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // SaveReportAs takes the choice counted from 1. A filter that isn't found gives -1 + 1 = 0,
    // which the call below raises to 1, the first format.
    const int32_t choice = int32_t(filters.indexOf(dialog.selectedNameFilter())) + 1;
    const QString file = dialog.selectedFiles().front();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool cursor = true;
    // Override cursors stack, so each one set must be taken back exactly once; the flag sees to
    // that. The cursor is restored before the message, or the box would appear under a wait
    // cursor.
    auto restore = [&cursor] {
        if (cursor) QGuiApplication::restoreOverrideCursor();
        cursor = false;
    };
    try {
        SaveReportAs(*FDocument, FClipData.get(), FRenderers, std::max(1, choice), file);
        restore();
    } catch (const Exception& e) {
        restore();
        axsShowMessage(e.Message());
    }
    UpdateEngineActions();
}

// Returns false without a document, after a cancelled set-up and when printing fails; PrintReport
// tells these apart by the printer's state. Copies and collation come from the printer unless the
// set-up dialog replaces them.
bool TAXPreviewForm::PrintOn(QPrinter& Printer, bool WithSetup)
{
    if (!FDocument)
        return false;
    int32_t copies = std::max(1, Printer.copyCount());
    bool collate = Printer.collateCopies();
    int32_t first = 1, last = 0;
    if (WithSetup) {
        TAXSetupForm setup(nullptr, &Printer, true, PageCount(), this);
        if (setup.exec() != QDialog::Accepted)
            return false;
        copies = setup.Copies();
        collate = setup.Collate();
        first = setup.FirstPage();
        last = setup.LastPage();
    }
    Printer.setDocName(FDocument->Title);
    return PrintReportPages(Printer, *FDocument, copies, collate, first, last);
}

void TAXPreviewForm::PrintReport(bool WithSetup)
{
    if (PrintersListed()) {
        QPrinter printer(QPrinter::HighResolution);
        // Only a printer in the error state brings a message; cancelling the set-up also returns
        // false but is no failure.
        if (!PrintOn(printer, WithSetup) && printer.printerState() == QPrinter::Error)
            axsShowMessage(QStringLiteral("The report could not be printed on \"%1\"").arg(printer.printerName()));
    }
    UpdateEngineActions();
    // The hint and the enabled state are read again once printing is over, whether or not
    // something was printed.
    UpdatePrintButtons();
}

void TAXPreviewForm::actnFile_PrintExecute() { PrintReport(true); }

void TAXPreviewForm::ToolButton3Click() { PrintReport(false); }

void TAXPreviewForm::actnPage_GotoPageExecute()
{
    bool ok = false;
    const int page = QInputDialog::getInt(this, QStringLiteral("Go to Page"), QStringLiteral("Page #"), FCurrentPage,
                                          1, std::max(1, PageCount()), 1, &ok);
    if (ok)
        ShowPage(page);
}

namespace {

// The report window gathers and prints again; what fails is said, as for a report opened
// from the ribbon, and leaves the program running.
void RunGetData(TKVBaseReportForm& Report)
{
    try {
        Report.GetData(true, true);
    } catch (const EAbort&) {
        // Cancelled by the user: nothing to say.
    } catch (const Exception& e) {
        axsShowMessage(e.Message());
    }
}

}  // namespace

// Null without a current alternative, for ID 0 or if the alternative yields no such form. Callers
// have to check before they start a set-up.
TKVBaseReportForm* TAXPreviewForm::ReportWindow() const
{
    TKVMain* alt = CurrentKVMain();
    return alt && FReportID != 0 ? alt->ReportFormByID(FReportID) : nullptr;
}

// Drops the report's data so that it is gathered with the new settings. A negative year index is
// raised to 0.
void TAXPreviewForm::RunReportWindowAgain(TKVBaseReportForm& Report)
{
    Report.SetYearNdx(std::max(0, FYearNdx));
    Report.FreeData();
    // This window goes (later, from the event loop); the report opens a new preview.
    close();
    // Nothing of this window is used after close(): the call takes only the report and is a free
    // function.
    RunGetData(Report);
}

void TAXPreviewForm::actnFile_EcoDesignExecute()
{
    // Cleared first, or a cancel left over from an earlier set-up would stop this one. Afterwards
    // both the dialog's result and the flag must agree before the report runs again.
    ReportSetupValues().ReportSetupCancelled = false;
    TKVBaseReportForm* report = ReportWindow();
    if (!report)
        return;
    if (!ExecuteEcoPrintDesign(report) || ReportSetupValues().ReportSetupCancelled)
        return;
    RunReportWindowAgain(*report);
}

void TAXPreviewForm::actnFile_ResourceSelectExecute()
{
    ReportSetupValues().ReportSetupCancelled = false;
    TKVBaseReportForm* report = ReportWindow();
    // The dialog is a registered function and may be empty; calling an empty one would throw,
    // hence the check below.
    const auto& select = ReportSetupDialogs().ResourceSelect;
    if (!report || !select)
        return;
    if (!select(*report) || ReportSetupValues().ReportSetupCancelled)
        return;
    RunReportWindowAgain(*report);
}

void TAXPreviewForm::actnFile_StrategySetupExecute()
{
    TReportSetupValues& shared = ReportSetupValues();
    shared.ReportSetupCancelled = false;
    TEcoReportState& eco = EcoReportState();
    const int32_t design = eco.PrintDesign;
    const double factor = eco.ValueFactor;
    // Puts the economy report's design and value factor back on every way out, including the early
    // returns. As it acts at the end of the scope, that comes after the new run.
    TFinally restore([&eco, design, factor] {
        eco.PrintDesign = design;
        eco.ValueFactor = factor;
    });
    TKVBaseReportForm* report = ReportWindow();
    if (!report)
        return;
    // The dialog works on copies, so a cancelled set-up leaves the shared month and zero-line
    // choice as they were.
    int32_t month = shared.NPCMonthNdx;
    bool zero = shared.NPCShowZeroLines;
    if (!ExecuteNPCReportDesign(month, zero) || shared.ReportSetupCancelled)
        return;
    report->SetYearNdx(std::max(0, FYearNdx));
    report->FreeData();
    close();
    // The steps are those of RunReportWindowAgain, written out because the accepted choices have
    // to be stored before the report gathers again. Only locals and shared state are used after
    // close().
    shared.NPCMonthNdx = month;
    shared.NPCShowZeroLines = zero;
    RunGetData(*report);
}

// A window can receive more than one close event; the flag lets placement and report object be
// dealt with once. Closed is emitted only if the close was accepted, and it ends the wait of a
// modal preview.
void TAXPreviewForm::closeEvent(QCloseEvent* Event)
{
    if (!FPlacementSaved) {
        FPlacementSaved = true;
        SaveFormState(kPreviewClass, this);
        // The run's report object goes with its preview; the pages stay this window's.
        if (!FModal)
            BaseRPReportList().DeleteBasedOnReportSystem(FReportSystemId);
    }
    QMainWindow::closeEvent(Event);
    if (Event->isAccepted())
        emit Closed();
}

void ShowReportPreview(TReportPreviewRequest& Request)
{
    // Modeless previews return to the caller at once, modal ones only after they are closed. The
    // list walked below is a copy, so closing a window can't disturb the loop.
    const bool modal = Request.Modal;
    // The report opened again replaces its last preview: each preview holds its pages and
    // its run's report object, and a report opened again and again would otherwise pile
    // them up (one window per click, never closed).
    if (Request.Source)
        for (TAXPreviewForm* open : OpenReportPreviews())
            if (!open->Modal() && open->Source() == Request.Source && open->YearNdx() == Request.YearNdx) open->close();
    auto* form = new TAXPreviewForm(std::move(Request));
    if (!modal) {
        form->show();
        return;
    }
    if (QWidget* main = MainForm()) {
        main->raise();
        main->activateWindow();
    }
    // The form may be destroyed while the loop runs; the guard then turns null, and the delete at
    // the end does nothing.
    QPointer<TAXPreviewForm> guard(form);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(form, &TAXPreviewForm::Closed, &loop, &QEventLoop::quit);
    // A form destroyed without a close would never emit Closed, and the loop would wait forever
    // without this second way out.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    // If the form is already gone or hidden after show(), the signal to quit has passed and the
    // loop must not be entered.
    if (guard && guard->isVisible())
        loop.exec();
    // A modal preview doesn't delete itself on closing, so it is freed here.
    delete guard.data();
}

// Returns plain pointers to the previews still alive, skipping null entries. One that was closed
// stays listed until Qt has destroyed it, and the pointers should not be kept beyond the current
// call.
std::vector<TAXPreviewForm*> OpenReportPreviews()
{
    std::vector<TAXPreviewForm*> open;
    for (const auto& p : Previews())
        if (p) open.push_back(p.data());
    return open;
}

}  // namespace kx
