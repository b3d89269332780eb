/*
 * Runs a data-entry form for one node of the data tree inside a modal dialog. RunBaseFormDialog
 * builds the dialog, SetSubData creates the form by class name and hands it to the scroll panel,
 * and the OK, Cancel, Escape and frame-close paths meet in CloseWith. On acceptance the form
 * outlives exec, because the entered name is read from it and SetData writes and frees it
 * afterwards; on rejection CloseWith frees it unwritten. FKVBaseFrm is the shared state: it is
 * null before SetSubData and after FreeEmbedded, so handlers test it. The other methods size the
 * dialog to its content within the screen, and a timer keeps the formula buttons in step with the
 * focus.
 */
#include "document/ui/KVBaseFormDialog.h"

#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/Setting.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseSiteForm.h"
#include "document/ui/KVMainDataForms.h"
#include "foundation/QELDialogs.h"
#include "foundation/ui/QELFormState.h"
#include "platform/rtl/NumFormat.h"

#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>

#include <QtCore/QTimer>

#include <algorithm>

namespace kx {

namespace {

// The height of the button row below the embedded window.
constexpr int ButtonRowHeight = 41;
// What the dialog leaves free of the screen each way.
constexpr int ScreenMargin = 100;
constexpr int ToolbarMaxWidth = 359;

// A null widget gives false, since qobject_cast passes null through; Timer1Timer relies on this
// for a focus widget without a parent.
bool IsTextEdit(const QWidget* W)
{
    return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QTextEdit*>(W) ||
           qobject_cast<const QPlainTextEdit*>(W);
}

// An object without a "tag" property counts as 0, as does a null object, so only widgets marked on
// purpose match.
int TagOf(const QObject* O) { return O ? O->property("tag").toInt() : 0; }

// Falls back to the primary screen, then to 1024 x 768, so that the size limits can be computed
// without any screen.
QSize ScreenSize(const QWidget* W)
{
    const QScreen* s = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1024, 768);
}

// The least size a resizing scroll area gives its widget: the size hint where the widget's
// policy does not let it shrink, else its minimum hint; never below its minimum size.
QSize ScrolledMinimum(const QWidget* W)
{
    const QSizePolicy p = W->sizePolicy();
    const QSize hint = W->sizeHint(), least = W->minimumSizeHint();
    // Each direction is decided on its own: a Preferred policy may shrink and yields the minimum
    // hint, while Fixed or Minimum may not and yields the full size hint.
    QSize s((p.horizontalPolicy() & QSizePolicy::ShrinkFlag) ? least.width() : hint.width(),
            (p.verticalPolicy() & QSizePolicy::ShrinkFlag) ? least.height() : hint.height());
    return s.expandedTo(W->minimumSize()).boundedTo(W->maximumSize());
}

}  // namespace

// The controls get no layout manager; PlaceControls positions them by hand. The timer is only
// prepared here and starts in showEvent, and with no form embedded yet the form-dependent buttons
// end up disabled.
TKVBaseFormDialog::TKVBaseFormDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KVBaseFormDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setMinimumSize(100, 200);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFlat(true);
    Panel1 = new QScrollArea(cxGroupBox1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setWidgetResizable(true);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFocusPolicy(Qt::StrongFocus);
    Panel1->verticalScrollBar()->setSingleStep(5);
    OKBtn = new QPushButton(QStringLiteral("OK"), cxGroupBox1);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), cxGroupBox1);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without auto-default, pressing Enter in a field of the form does not click OK or Cancel by
    // accident.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    panButtons = new QWidget(cxGroupBox1);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    barButtons = new QToolBar(panButtons);
    barButtons->setObjectName(QStringLiteral("barButtons"));
    barButtons->setMaximumWidth(ToolbarMaxWidth);
    auto add = [this](const char* Name, const char* Hint) {
        QAction* a = barButtons->addAction(QLatin1String(Hint));
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(QLatin1String(Hint));
        return a;
    };
    btCopyWindow = add("btCopyWindow", "Copy as image");
    btHelp = add("btHelp", "Help");
    btShowAsGraphics = add("btShowAsGraphics", "Show in graph viewer");
    btCarpets = add("btCarpets", "Show as carpet chart");
    btShowAsDurationCurve = add("btShowAsDurationCurve", "Show as duration curve");
    btExportTSToClipbord = add("btExportTSToClipbord", "Copy time series in planning period");
    btFx = add("btFx", "Open formula");
    btCheckFormula = add("btCheckFormula", "Check formula");
    // The program has no help files yet.
    btHelp->setEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // ButtonClicked is set before CloseWith so that a close event arriving meanwhile returns early
    // instead of asking whether to save. CloseWith clears it again when the form refuses to close.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        ButtonClicked = true;
        CloseWith(QDialog::Accepted);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        ButtonClicked = true;
        CloseWith(QDialog::Rejected);
    });
    connect(btCopyWindow, &QAction::triggered, this, [this] {
        if (FKVBaseFrm) QGuiApplication::clipboard()->setPixmap(FKVBaseFrm->GetKXFormImage());
    });
    connect(btShowAsGraphics, &QAction::triggered, this, [this] {
        if (FKVBaseFrm) FKVBaseFrm->ShowAsGraphics();
    });
    connect(btCarpets, &QAction::triggered, this, [this] {
        if (FKVBaseFrm) FKVBaseFrm->ShowAsCarpet();
    });
    connect(btShowAsDurationCurve, &QAction::triggered, this, [this] {
        if (FKVBaseFrm) FKVBaseFrm->ShowAsDurationCurve();
    });
    connect(btExportTSToClipbord, &QAction::triggered, this, [this] {
        if (FKVBaseFrm) FKVBaseFrm->ExportTSToClipboard();
    });
    connect(btFx, &QAction::triggered, this, [this] { FormulaAction(&TKVBaseForm::ShowFunctionList); });
    connect(btCheckFormula, &QAction::triggered, this, [this] { FormulaAction(&TKVBaseForm::CheckFormula); });
    connect(Timer1, &QTimer::timeout, this, &TKVBaseFormDialog::Timer1Timer);
    ChangeVisibilityGraphicBtns();
    btExportTSToClipbord->setEnabled(false);
}

TKVBaseFormDialog::~TKVBaseFormDialog() { Timer1->stop(); }

QString DialogFormClassOfNode(const TKVSubData* SD)
{
    if (!SD) return QString();
    // A site made without a form class of its own finds the sites form by its data class.
    const QString cls = DataFormClassOfNode(SD);
    // The replacement is made only when that form class is registered; otherwise the node's own
    // class name is returned unchanged.
    if (cls == QLatin1String("TSitesfrm") && HasDataFormClass(QStringLiteral("TSiteDataEditForm")))
        return QStringLiteral("TSiteDataEditForm");
    return cls;
}

// Embeds a new form for the node and fills it. When the node has no form class or the class has no
// factory, the dialog stays without a form. The node is stored in the form before GetData, which
// needs to know what to read.
void TKVBaseFormDialog::SetSubData(TKVSubData* SubData)
{
    const QString cls = DialogFormClassOfNode(SubData);
    if (cls.isEmpty()) return;
    TKVBaseForm* form = CreateDataForm(cls);
    if (!form) return;
    FSubData = SubData;
    FKVBaseFrm = form;
    form->SetKVSubData(SubData);
    // Taken before the panel gets the form, because a resizing scroll area changes its widget's
    // size. An explicitly set size wins; otherwise the size hint counts, raised to the minimum
    // size.
    const QSize remembered = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint().expandedTo(form->minimumSize());
    form->UpdateParentControls = [this] { ChangeVisibilityGraphicBtns(); };
    // The panel owns the window from now on.
    Panel1->setWidget(form);
    form->show();
    // The dialog is still hidden, so its child receives no show event from show(). The first-show
    // work is therefore run by hand, ahead of GetData.
    if (!form->WasShown()) form->FormShow();
    form->FDuringShow = false;
    form->GetData();
    Panel1->verticalScrollBar()->setValue(0);
    ChangeVisibilityGraphicBtns();
    btExportTSToClipbord->setEnabled(form->ExportTSToClipboardEnabled);
    SizeToWindow(remembered.width(), remembered.height());
    // The size the user last gave this kind of editor (the dialog is centred when shown).
    FFormStateKey = cls;
    // Comes after SizeToWindow so that a stored size replaces the computed one. The key is the
    // form class, so nodes edited by the same class share one stored size.
    RestoreFormState(FFormStateKey, this);
    setWindowTitle(Caption());
}

// Gives the hidden dialog its first size; a form must be embedded. On a 1920 x 1080 screen the
// limits are 1820 x 980, so a form 600 wide and 1200 high gives 600 x 980, as 1200 + 41 exceeds
// the height limit.
void TKVBaseFormDialog::SizeToWindow(int RememberedWidth, int RememberedHeight)
{
    const QSize screen = ScreenSize(this);
    const int maxW = screen.width() - ScreenMargin, maxH = screen.height() - ScreenMargin;
    const QSize formMin = FKVBaseFrm->minimumSize().expandedTo(FKVBaseFrm->minimumSizeHint());
    // The panel scrolls what does not fit: the limits of the screen hold over the
    // window's own minimum.
    setMinimumSize(std::min(formMin.width(), maxW), std::min(formMin.height() + ButtonRowHeight, maxH));
    const int w = std::min(std::max(FKVBaseFrm->width(), RememberedWidth), maxW);
    const int h = std::min(std::max(FKVBaseFrm->height() + ButtonRowHeight, RememberedHeight + ButtonRowHeight), maxH);
    resize(w, h);
    while (FKVBaseFrm->WantsToBeWidder() && width() + 2 <= maxW) resize(width() + 2, height());
    while (FKVBaseFrm->WantsToBeHigher() && height() + 2 <= maxH) resize(width(), height() + 2);
    // A hidden widget gets its resize event only when it is shown, so the controls are placed
    // explicitly here.
    PlaceControls();
}

// A node without an owner is a root and takes its text from the form register. The debug setting
// goes before the modified mark: the title then ends in the item's unique id, or 0 without an
// item.
QString TKVBaseFormDialog::Caption() const
{
    if (!FSubData) return windowTitle();
    const QString name = FSubData->GetOwner() ? FSubData->GetName()
                                              : FormDataRegister().GetRootNodeTextByFormClassName(FSubData->FormClassName);
    const TSettings* s = Settings();
    if (s && s->DebugversionCMD) {
        const TKVBaseData* item = FSubData->BaseData();
        return name + QStringLiteral(" - ") + QString::number(item ? item->UniqueID() : 0);
    }
    if (FSubData->ShowsModified()) return name + QStringLiteral(" (Modified)");
    return name;
}

// Only site forms have a name field; other forms give an empty string. Must be called before
// SetData, which frees the form the name is read from.
QString TKVBaseFormDialog::GetName() const
{
    const auto* site = qobject_cast<const TKVBaseSiteForm*>(FKVBaseFrm.data());
    return site && site->lDataNameEdit ? site->lDataNameEdit->text().trimmed() : QString();
}

// Writes the form's fields back to the item, then refreshes the main caption so that it can
// reflect the written data, and frees the form last. A second call finds no form and writes
// nothing.
void TKVBaseFormDialog::SetData()
{
    if (FKVBaseFrm) FKVBaseFrm->SetData();
    setResult(QDialog::Accepted);
    if (KVMainHooks().SetMainCaption) KVMainHooks().SetMainCaption();
    FreeEmbedded();
}

void TKVBaseFormDialog::FreeEmbedded()
{
    if (!FKVBaseFrm) return;
    TKVBaseForm* form = FKVBaseFrm;
    // Cleared before the deletion so that handlers running during the teardown see no form. The
    // callback goes too, since it captures this dialog.
    FKVBaseFrm = nullptr;
    form->UpdateParentControls = nullptr;
    // The window has written what it writes; freeing it must not write again.
    form->Editing = false;
    // takeWidget hands ownership back from the panel, so the form has to be deleted here.
    delete Panel1->takeWidget();
}

void TKVBaseFormDialog::ChangeVisibilityGraphicBtns()
{
    const TKVBaseForm* f = FKVBaseFrm;
    btCarpets->setEnabled(f && f->ShowAsCarpetsEnabled);
    btShowAsGraphics->setEnabled(f && f->ShowAsGraphicsEnabled);
    btFx->setEnabled(f && f->ShowFunctionListEnabled);
    btCheckFormula->setEnabled(f && f->ShowFunctionListEnabled);
    btShowAsDurationCurve->setEnabled(false);
}

// Enables the formula buttons only while the focus is in a formula field. When the focus is
// outside the form or the dialog is inactive, the buttons keep their last state.
void TKVBaseFormDialog::Timer1Timer()
{
    if (!isActiveWindow() || !FKVBaseFrm) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !FKVBaseFrm->isAncestorOf(focus)) return;
    QWidget* parent = focus->parentWidget();
    // A cell editor of a grid marked with a tag of 1 or more.
    bool inGrid = false;
    // A cell editor normally sits in the grid's viewport, so the grid is two levels up; the third
    // level allows for an editor wrapped in another widget.
    QWidget* up = focus;
    for (int level = 0; level < 3 && up; ++level) {
        up = up->parentWidget();
        if (qobject_cast<QAbstractItemView*>(up) && TagOf(up) >= 1) inGrid = true;
    }
    bool formula = false;
    // A field counts when it, its parent or its grandparent carries the tag 100, which covers
    // edits nested inside a composite control. In a grid any tag from 1 upwards is enough.
    if (IsTextEdit(focus) || IsTextEdit(parent) || inGrid)
        formula = TagOf(focus) == FormulaFieldTag || TagOf(parent) == FormulaFieldTag ||
                  (parent && TagOf(parent->parentWidget()) == FormulaFieldTag) || inGrid;
    btFx->setEnabled(formula);
    btCheckFormula->setEnabled(formula);
    update();
}

// The timer rests while the action runs, because a modal window opened by it would keep delivering
// timer events. The local object restarts it on leaving the scope, also after an exception, but
// only if it was running before.
void TKVBaseFormDialog::FormulaAction(void (TKVBaseForm::*Action)())
{
    if (!FKVBaseFrm) return;
    const bool running = Timer1->isActive();
    Timer1->stop();
    struct TRestart {
        QTimer* T;
        bool On;
        ~TRestart()
        {
            if (On) T->start();
        }
    } restart{Timer1, running};
    (FKVBaseFrm->*Action)();
}

// Returns false when the form refuses to close; the dialog then stays open with its timer running
// again. Only an accepted close asks the form, so cancelling cannot be blocked by incomplete data.
bool TKVBaseFormDialog::CloseWith(int Result)
{
    const bool running = Timer1->isActive();
    Timer1->stop();
    OKBtn->setProperty("tag", FormulaFieldTag);
    auto* site = qobject_cast<TKVBaseSiteForm*>(FKVBaseFrm.data());
    // Set before the focus moves, so that a site form's handlers for leaving a field already see
    // that the dialog is closing. It is reset after the check because the dialog may stay open.
    if (site) site->DialogClosing = true;
    bool close = true;
    if (Result == QDialog::Accepted && FKVBaseFrm) {
        // Pending edits of the focused field are committed first.
        Panel1->setFocus();
        close = FKVBaseFrm->CheckDataBeforeClose();
    }
    if (site) site->DialogClosing = false;
    OKBtn->setProperty("tag", 0);
    if (!close) {
        ButtonClicked = false;
        if (running) Timer1->start();
        return false;
    }
    if (!FFormStateKey.isEmpty()) SaveFormState(FFormStateKey, this);
    // An accepted form is kept, as RunBaseFormDialog still needs its name and its SetData once
    // exec has returned.
    if (Result != QDialog::Accepted) FreeEmbedded();
    QDialog::done(Result);
    return true;
}

void TKVBaseFormDialog::closeEvent(QCloseEvent* e)
{
    // The event is refused in every case; the dialog goes away only through QDialog::done in
    // CloseWith, so a form that fails its check keeps the window open.
    e->ignore();
    if (ButtonClicked) return;
    // Closed from the frame: ask, unless the dialog cannot be cancelled.
    int result = QDialog::Accepted;
    // With Cancel disabled there is no question and the close counts as OK, including the form's
    // check.
    if (CancelBtn->isEnabled()) {
        const TModalResult answer =
            GetQelDialogs()->MessageDlg(QStringLiteral("Save changes?"), mtConfirmation, {mbYes, mbNo}, 0);
        result = answer == mrYes ? QDialog::Accepted : QDialog::Rejected;
    }
    CloseWith(result);
}

void TKVBaseFormDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape is the Cancel button.
    if (e->key() == Qt::Key_Escape) {
        // QDialog would reject on Escape directly and bypass CloseWith. With Cancel disabled the
        // key is swallowed.
        if (CancelBtn->isEnabled()) CancelBtn->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TKVBaseFormDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Now that the frame is known, the whole window stays within the screen's limits.
    const QSize screen = ScreenSize(this);
    const QSize frame = frameGeometry().size() - size();
    const int maxW = screen.width() - ScreenMargin - frame.width(), maxH = screen.height() - ScreenMargin - frame.height();
    if (width() > maxW || height() > maxH) {
        // The minimum is lowered first, because resize cannot go below it. With a frame of 16 x 39
        // on a 1920 x 1080 screen the limits are 1804 x 941.
        setMinimumSize(std::min(minimumWidth(), maxW), std::min(minimumHeight(), maxH));
        resize(std::min(width(), maxW), std::min(height(), maxH));
    }
    // Fitting comes before centring, so that the centre is worked out from the final size.
    FitContent();
    // Centred on the main window.
    if (QWidget* p = parentWidget()) move(p->window()->frameGeometry().center() - rect().center());
    Timer1->start();
}

void TKVBaseFormDialog::FitContent()
{
    // Reset first, so that layout requests raised from here on can queue another fit.
    FFitPending = false;
    QWidget* content = Panel1->widget();
    if (!content) return;
    if (content != FWatchedContent) {
        // Content that grows once shown (a page filled later, a table's columns sized to
        // their captions, rows shown by a tick) is fitted again.
        content->installEventFilter(this);
        FWatchedContent = content;
    }
    const QSize room = ScreenSize(this);
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize();
    const int MaxWidth = room.width() - ScreenMargin - frame.width(), MaxHeight = room.height() - ScreenMargin - frame.height();
    // Only the polished window knows the room its content needs (before the show its
    // fonts and styles are not applied yet): the dialog grows until the panel shows the
    // content whole, as far as the screen allows; the panel scrolls the rest.
    const QSize need = ScrolledMinimum(content);
    const int bar = Panel1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Panel1);
    // It only ever grows: a window the user made larger (or maximised) keeps its size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // Height is settled first, since a vertical scroll bar costs width, and a horizontal one then
    // costs height. With limits of 1820 x 980 and a bar of 17, content of 700 x 1200 brings a
    // smaller dialog to 717 x 980; content of 2000 x 500 brings it to 1820 x 558, which is 541
    // plus the bar.
    int h = std::max(height(), std::min(need.height() + ButtonRowHeight, MaxHeight));
    const bool down = need.height() + ButtonRowHeight > h;
    const int w = std::max(width(), std::min(need.width() + (down ? bar : 0), MaxWidth));
    if (need.width() + (down ? bar : 0) > w) h = std::max(h, std::min(h + bar, MaxHeight));
    // This stops the cycle in which a resize causes a layout request and that request another fit.
    if (w == width() && h == height()) return;
    // The frame as it will be (a shown window takes its new size from the window system
    // a moment later; a larger minimum alone resizes it already).
    const QRect was = frameGeometry();
    setMinimumSize(std::max(minimumWidth(), std::min(need.width(), MaxWidth)),
                   std::max(minimumHeight(), std::min(need.height() + ButtonRowHeight, MaxHeight)));
    resize(w, h);
    // Grown while in sight: the whole frame stays on the screen.
    if (!isVisible()) return;
    const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!sc) return;
    const QRect area = sc->availableGeometry(), f(was.topLeft(), QSize(w, h) + frame);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a frame wider than the area is put at its left edge. With an area from 0 to 1919
    // and a frame 700 wide, the bound is 1220, so a window at 1500 moves to 1220.
    const int x = std::clamp(f.x(), area.left(), std::max(area.left(), area.right() - f.width() + 1));
    const int y = std::clamp(f.y(), area.top(), std::max(area.top(), area.bottom() - f.height() + 1));
    if (x != f.x() || y != f.y()) move(x, y);
}

bool TKVBaseFormDialog::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == FWatchedContent && e->type() == QEvent::LayoutRequest && isVisible() && !FFitPending) {
        // Once the content has laid itself out anew.
        FFitPending = true;
        // Queued so that the fit runs after the content has handled this event. FFitPending merges
        // a burst of requests into one fit, and the event itself is still passed on.
        QMetaObject::invokeMethod(this, [this] { FitContent(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(Watched, e);
}

void TKVBaseFormDialog::hideEvent(QHideEvent* e)
{
    Timer1->stop();
    QDialog::hideEvent(e);
}

void TKVBaseFormDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    PlaceControls();
}

// Lays the button row out from the right. At a width of 500 with buttons of 75 x 25, Cancel starts
// at 417 and OK at 334, which leaves the toolbar 326 of its 359 at most.
void TKVBaseFormDialog::PlaceControls()
{
    const int w = width(), h = height();
    cxGroupBox1->setGeometry(0, 0, w, h);
    Panel1->setGeometry(0, 0, w, std::max(0, h - ButtonRowHeight));
    const QSize b = CancelBtn->sizeHint().expandedTo(QSize(75, 25));
    CancelBtn->setGeometry(w - 8 - b.width(), h - 8 - b.height(), b.width(), b.height());
    OKBtn->setGeometry(CancelBtn->x() - 8 - b.width(), CancelBtn->y(), b.width(), b.height());
    const int barW = std::min(ToolbarMaxWidth, std::max(0, OKBtn->x() - 8));
    panButtons->setGeometry(0, h - ButtonRowHeight, barW, ButtonRowHeight);
    barButtons->setGeometry(0, 0, barW, ButtonRowHeight);
    // Sets the formula buttons from the form's general flag again; the next timer tick narrows
    // them to the focused field.
    ChangeVisibilityGraphicBtns();
    if (FKVBaseFrm) btExportTSToClipbord->setEnabled(FKVBaseFrm->ExportTSToClipboardEnabled);
}

// Returns true only after the form's data has been written. EnteredName is empty on every other
// way out, and also for forms that are not site forms.
bool RunBaseFormDialog(TKVSubData* SD, QString& EnteredName)
{
    EnteredName.clear();
    if (!SD) return false;
    if (DialogFormClassOfNode(SD).isEmpty()) {
        GetQelDialogs()->ShowMessage(
            Format(QStringLiteral("There is no data-entry window for %s in this program."), {SD->GetName()}),
            QString(), false);
        return false;
    }
    auto* owner = dynamic_cast<QWidget*>(GetMainWindowIntf());
    // Without a main window that is a widget, the active window becomes the parent, which keeps
    // the dialog above it and gives the centring its reference.
    TKVBaseFormDialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.ButtonClicked = false;
    TKVBaseData* item = SD->BaseData();
    if (item) item->SetChanged(false);
    dialog.SetSubData(SD);
    // Filling the form can mark the item as changed, so the mark is cleared again; from here on it
    // stands for what happens while the dialog is open.
    if (item) item->SetChanged(false);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The name has to be fetched before SetData, which deletes the form.
    EnteredName = dialog.GetName();
    dialog.SetData();
    return true;
}

}  // namespace kx
