/*
 * Hosts one category's grid at a time, either editable in this widget or read-only in a modal
 * dialog. PageGrid fetches the grid from the register, parents it to a tagged page and points its
 * callbacks here, so a grid changes hosts by being reparented. ShowForm fills and sizes it;
 * afterwards those callbacks drive the resizing through the free size functions. Two by-hand flags
 * keep rebuilds from undoing a size the user chose, until FormClose clears them. FormClose has to
 * run before hide(), because it finds the grid through ActiveGrid, which returns nothing for an
 * invisible host.
 */
#include "overviews/ui/KXDataOverviewForm.h"

#include "app/ui/KXRibbon.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "platform/rtl/RtlMath.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {
// Dynamic property in which each page keeps its category id. PageOf searches by it, so the
// position of a page in the stack carries no meaning.
constexpr const char* OverviewPageTag = "Tag";
}

TOverviewWidthConstraints OverviewWidthConstraints(int GridMinWidth, int GridIdealWidth, int ParentClientWidth,
                                                   int HostLeft)
{
    TOverviewWidthConstraints c;
    c.MinWidth = GridMinWidth;
    // With a parent 1000 wide and the host at x 100 the room is 900 / 20 * 19 = 855: an ideal
    // width of 1200 is cut to 855, one of 600 stays. The result can be smaller than MinWidth when
    // the host stands far to the right.
    const double room = double(ParentClientWidth - HostLeft) / 20.0 * 19.0;
    c.MaxWidth = std::min<int64_t>(GridIdealWidth, Round(room));
    return c;
}

int OverviewHostHeight(int GridIdealHeight, int ParentClientHeight)
{
    return std::min(GridIdealHeight, ParentClientHeight - 10);
}

// A previous width of 0 means that none was kept. For a hidden host with minimum 300 and ideal
// 500, a previous width of 700 gives 700, while 300 gives 500, because a width equal to the
// minimum does not count.
int OverviewIdealWidth(bool HostVisible, bool WidthByHand, int HostClientWidth, int GridPreviousWidth,
                       int GridMinWidth, int GridIdealWidth)
{
    if (HostVisible) return WidthByHand ? HostClientWidth : GridIdealWidth;
    return GridPreviousWidth != 0 && GridPreviousWidth > GridMinWidth ? GridPreviousWidth : GridIdealWidth;
}

int ConstrainedWidth(int Width, const TOverviewWidthConstraints& C)
{
    // A limit of 0 or less counts as no limit: with limits 0 and 500 a width of 650 becomes 500
    // and one of 20 stays 20.
    if (C.MinWidth > 0 && Width < C.MinWidth) return C.MinWidth;
    if (C.MaxWidth > 0 && Width > C.MaxWidth) return C.MaxWidth;
    return Width;
}

TKXDataOverviewForm::TKXDataOverviewForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewForm"));
    // A plain QWidget subclass paints no style sheet background without this attribute, and the
    // host floats over other widgets, which would show through.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    pcMain = new QStackedWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);
    FShowAsModal = false;
}

TKXDataOverviewForm::~TKXDataOverviewForm()
{
    // The grids belong to the overview register: they leave the pages before these go.
    for (int i = 0; i < pcMain->count(); ++i)
        for (TKXDataOverviewBaseForm* g : pcMain->widget(i)->findChildren<TKXDataOverviewBaseForm*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            // Qt deletes children together with their parent, so a grid left on its page would die
            // here while the register still hands it out.
            g->hide();
            g->setParent(nullptr);
        }
}

// Without a parent the host measures itself, so the size rules still have a number to work with.
int TKXDataOverviewForm::ParentClientWidth() const { return parentWidget() ? parentWidget()->width() : width(); }

int TKXDataOverviewForm::ParentClientHeight() const { return parentWidget() ? parentWidget()->height() : height(); }

QWidget* TKXDataOverviewForm::PageOf(int SubId) const
{
    for (int i = 0; i < pcMain->count(); ++i)
        if (pcMain->widget(i)->property(OverviewPageTag).toInt() == SubId) return pcMain->widget(i);
    return nullptr;
}

TKXDataOverviewBaseForm* TKXDataOverviewForm::ActiveGrid() const
{
    // isVisible() is also false when only a surrounding tab is hidden. The page can be empty too,
    // while its grid is with another host or in the modal dialog.
    if (!isVisible() || pcMain->count() == 0 || !pcMain->currentWidget()) return nullptr;
    const auto grids =
        pcMain->currentWidget()->findChildren<TKXDataOverviewBaseForm*>(QString(), Qt::FindDirectChildrenOnly);
    return grids.isEmpty() ? nullptr : grids.first();
}

TKXDataOverviewBaseForm* TKXDataOverviewForm::PageGrid(int SubId)
{
    TKXDataOverviewBaseForm* grid = nullptr;
    QWidget* page = PageOf(SubId);
    if (page) grid = OverviewFormRegister().GetOverviewForm(SubId);
    if (!grid) {
        grid = OverviewFormRegister().GetOverviewForm(SubId);
        if (!grid) return nullptr;
        page = new QWidget(pcMain);
        page->setProperty(OverviewPageTag, SubId);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        pcMain->addWidget(page);
        // Done only when a page is created; a grid whose page exists already keeps its expanded
        // state. The margin of 10 is the one OverviewHostHeight uses.
        grid->SetExpanded(false);
        grid->MaxHeight = ParentClientHeight() - 10;
    }
    // The grid was last shown by another alternative's host (or modally): it comes back.
    if (grid->parentWidget() != page) {
        grid->setParent(page);
        page->layout()->addWidget(grid);
    }
    HookGrid(grid);
    // setParent hides a widget, so a grid that has just moved here must be shown explicitly.
    grid->show();
    return grid;
}

// The grid holds one callback per event, so each assignment replaces that of the host which had
// the grid before. FOnCloseOverview is left to the callers, since it differs between the host and
// the modal dialog.
void TKXDataOverviewForm::HookGrid(TKXDataOverviewBaseForm* Grid)
{
    Grid->FOnIdealWidthChanged = [this](TKXDataOverviewBaseForm* g) { IdealWidthChanged(g); };
    Grid->FOnExpandButtonClicked = [this](TKXDataOverviewBaseForm* g) { ExpandButtonClicked(g); };
    Grid->FOnNodeAmountChanged = [this](TKXDataOverviewBaseForm*) { NodeAmountChanged(); };
}

void TKXDataOverviewForm::UpdateConstraints(TKXDataOverviewBaseForm* Grid)
{
    if (!Grid) return;
    FConstraints = OverviewWidthConstraints(Grid->GetMinWidth(), Grid->GetIdealWidth(), ParentClientWidth(), x());
    // With a minimum of 200 and a maximum of 150 both Qt limits become 200, so they never
    // contradict each other. Qt resizes a widget at once when it falls outside new limits, so
    // width() may differ after this call.
    const int maxW = std::max(FConstraints.MaxWidth, FConstraints.MinWidth);
    setMinimumWidth(std::max(0, FConstraints.MinWidth));
    setMaximumWidth(std::max(0, maxW));
}

void TKXDataOverviewForm::ShowForm(TKVSubData* SubData, int SubId)
{
    TKXDataOverviewBaseForm* grid = PageGrid(SubId);
    if (!grid) return;
    // ShowModalForm leaves the same grid read-only, so the flag is reset before the rows are
    // built.
    grid->FIsReadOnly = false;
    grid->PrepareRibbon(FRibbon, SubData);
    grid->UpdateData(SubData, true, nullptr);
    pcMain->setCurrentWidget(grid->parentWidget());
    grid->FOnCloseOverview = [this] { CloseRequest(); };
    if (FRibbon && !grid->FRibbonTab.isEmpty()) {
        FRibbon->SetTabVisible(grid->FRibbonTab, true);
        FRibbon->ActivateTab(grid->FRibbonTab);
    }
    UpdateConstraints(grid);
    resize(width(), OverviewHostHeight(grid->GetIdealHeight(), ParentClientHeight()));
    // Runs before show() on purpose: for a host still hidden the width kept from the last closing
    // counts, for one already open the width set by hand.
    IdealWidthChanged(grid);
    show();
    raise();
}

void TKXDataOverviewForm::ShowModalForm(TKVSubData* SubData, int SubId)
{
    FShowAsModal = true;
    TKXDataOverviewBaseForm* grid = nullptr;
    // The grid goes back to its page, and the modal state ends, on every way out.
    auto restore = [&] {
        // The grid has to leave the dialog before the dialog is deleted, or it would be deleted
        // with it. Its close callback is replaced as well, because the modal one holds a pointer
        // to that dialog. The grid is null when the register had none for this category.
        if (grid) {
            if (QWidget* page = PageOf(SubId)) {
                grid->setParent(page);
                page->layout()->addWidget(grid);
                grid->FOnCloseOverview = [this] { CloseRequest(); };
            }
        }
        delete FModalForm;
        FModalForm = nullptr;
        FShowAsModal = false;
    };
    try {
        grid = PageGrid(SubId);
        if (!grid) {
            restore();
            return;
        }
        grid->FIsReadOnly = true;
        grid->PrepareRibbon(FRibbon, SubData);
        grid->UpdateData(SubData, true, nullptr);
        grid->SetExpanded(true);
        FModalForm = new QDialog(window(), Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
        FModalForm->setObjectName(QStringLiteral("OverviewModalForm"));
        FModalForm->setWindowTitle(QString());
        FModalForm->setSizeGripEnabled(true);
        auto* layout = new QVBoxLayout(FModalForm);
        layout->setContentsMargins(0, 0, 0, 0);
        FModalForm->resize(grid->GetIdealWidth(), grid->GetIdealHeight());
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect a = s->availableGeometry();
            // Centred in the area free of task bars: on 1920 available pixels starting at 0, a
            // dialog 800 wide lands at x 560.
            FModalForm->move(a.x() + (a.width() - FModalForm->width()) / 2, a.y() + (a.height() - FModalForm->height()) / 2);
        }
        grid->setParent(FModalForm);
        layout->addWidget(grid);
        grid->show();
        QDialog* dlg = FModalForm;
        grid->FOnCloseOverview = [dlg] { dlg->reject(); };
        FModalForm->raise();
        // Blocks in its own event loop until the dialog ends, for instance through the grid's
        // close callback, which rejects it. The grid's resize callbacks meanwhile act on the
        // dialog instead of the host.
        FModalForm->exec();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool TKXDataOverviewForm::OkToClose()
{
    TKXDataOverviewBaseForm* grid = ActiveGrid();
    // Without a visible grid nothing can object to closing.
    return grid ? grid->OkToClose() : true;
}

bool TKXDataOverviewForm::TryToClose()
{
    const bool ok = OkToClose();
    if (ok && isVisible()) {
        // Must precede hide(): afterwards ActiveGrid finds nothing, and the grid would keep its
        // rows and its ribbon tab.
        FormClose();
        hide();
    }
    return ok;
}

void TKXDataOverviewForm::ForceClose()
{
    if (!isVisible()) return;
    FormClose();
    hide();
}

void TKXDataOverviewForm::CloseRequest() { TryToClose(); }

void TKXDataOverviewForm::UpdateData(TKVSubData* DataToFocus)
{
    if (TKXDataOverviewBaseForm* grid = ActiveGrid()) grid->RefreshData(DataToFocus);
}

void TKXDataOverviewForm::ReleaseData(const std::function<bool(const TKVSubData* Node)>& Released)
{
    // Looks at the page directly, since ActiveGrid returns nullptr while the host sits in a tab
    // that is not on screen.
    QWidget* page = pcMain->currentWidget();
    const QList<TKXDataOverviewBaseForm*> shown =
        page ? page->findChildren<TKXDataOverviewBaseForm*>(QString(), Qt::FindDirectChildrenOnly)
             : QList<TKXDataOverviewBaseForm*>();
    if (!shown.isEmpty() && shown.first()->Node() && Released(shown.first()->Node())) {
        ForceClose();
        // In a tab that is not on screen the host is open without being visible.
        if (!isHidden()) hide();
    }
    // Searches all pages, because a grid on a page in the background can still point to a node
    // about to be freed.
    for (TKXDataOverviewBaseForm* grid : pcMain->findChildren<TKXDataOverviewBaseForm*>())
        if (grid->Node() && Released(grid->Node())) grid->ForgetNode();
}

void TKXDataOverviewForm::DoIdealWidthChanged()
{
    if (TKXDataOverviewBaseForm* grid = ActiveGrid()) IdealWidthChanged(grid);
}

void TKXDataOverviewForm::ExpandButtonClicked(TKXDataOverviewBaseForm* Grid)
{
    UpdateConstraints(Grid);
    // An expanded grid gets the widest width allowed, a collapsed one just its minimum.
    const int w = Grid->FExpanded ? FConstraints.MaxWidth : FConstraints.MinWidth;
    if (FShowAsModal && FModalForm) {
        FModalForm->resize(w, FModalForm->height());
        return;
    }
    // The user chose this width: the rebuilds that follow keep it.
    FWidthByHand = true;
    resize(ConstrainedWidth(w, FConstraints), height());
    if (OnOverviewSizeChanged) OnOverviewSizeChanged();
}

void TKXDataOverviewForm::IdealWidthChanged(TKXDataOverviewBaseForm* Grid)
{
    // Worked out before UpdateConstraints, whose new Qt limits may change width() at once.
    const int w = OverviewIdealWidth(isVisible(), FWidthByHand, width(), Grid->FPreviousWidth, Grid->GetMinWidth(),
                                     Grid->GetIdealWidth());
    if (FShowAsModal && FModalForm) {
        FModalForm->resize(w, FModalForm->height());
        return;
    }
    UpdateConstraints(Grid);
    const int constrained = ConstrainedWidth(w, FConstraints);
    // An open host that already has this width is left alone, and its owner is not notified.
    if (constrained == width() && isVisible()) return;
    resize(constrained, height());
    if (OnOverviewSizeChanged) OnOverviewSizeChanged();
}

void TKXDataOverviewForm::NodeAmountChanged()
{
    // A height (and place) the user dragged stays while the host is open.
    if (FHeightByHand && isVisible()) {
        // Even a height set by hand gives way when the parent has become too short: 500 in a
        // parent of 400 becomes 390, and never less than 30.
        if (height() > ParentClientHeight() - 10) resize(width(), std::max(30, ParentClientHeight() - 10));
        return;
    }
    if (TKXDataOverviewBaseForm* grid = ActiveGrid())
        resize(width(), OverviewHostHeight(grid->GetIdealHeight(), ParentClientHeight()));
    if (OnOverviewSizeChanged) OnOverviewSizeChanged();
}

void TKXDataOverviewForm::SetGeometryByHand(const QRect& R)
{
    const QRect before = geometry();
    setGeometry(R);
    // Compares the geometry Qt really applied, not R, so a drag stopped by the width limits does
    // not count as a choice. Moving the top edge counts as a height choice; a mere sideways move
    // sets neither flag.
    if (geometry().width() != before.width()) FWidthByHand = true;
    if (geometry().height() != before.height() || geometry().top() != before.top()) FHeightByHand = true;
}

void TKXDataOverviewForm::FormActivate()
{
    TKXDataOverviewBaseForm* grid = ActiveGrid();
    if (!grid || !grid->tlMain()) return;
    QTreeView* tl = grid->tlMain();
    if (tl->isEnabled() && tl->isVisible()) tl->setFocus();
    if (tl->model() && tl->model()->rowCount() > 0) tl->setCurrentIndex(tl->model()->index(0, 0));
}

void TKXDataOverviewForm::FormClose()
{
    TKXDataOverviewBaseForm* grid = ActiveGrid();
    // Saved before the flags are cleared, as it decides below what the grid remembers. The
    // clearing comes before the early return, so the next opening starts without them even if no
    // grid was found.
    const bool byHand = FWidthByHand;
    FWidthByHand = FHeightByHand = false;
    if (!grid) return;
    // Only a width the user chose is worth coming back to; otherwise the grid opens at
    // its ideal width again (its columns may have grown since).
    grid->FPreviousWidth = byHand ? width() : 0;
    grid->ClearRows();
    if (QTreeView* tl = grid->tlMain()) tl->setSortingEnabled(false);
    if (FRibbon && !grid->FRibbonTab.isEmpty()) {
        FRibbon->SetTabVisible(grid->FRibbonTab, false);
        // The grid's own tab has just been hidden, so the ribbon goes back to its first one.
        FRibbon->setCurrentIndex(0);
    }
}

void TKXDataOverviewForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Only the host's own hiding closes it, not a hidden tab around it.
    if (isHidden() && OnOverviewClosed) OnOverviewClosed(this);
}

}  // namespace kx
