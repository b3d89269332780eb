/*
 * Builds the toolbar over a site diagram and passes its commands to whichever presenter form it
 * currently drives. Control runs both ways: an item that is triggered calls into the form, and
 * SyncFromForm brings the form's zoom, label and selection state back to the bar. FMeUpdatingZoom
 * is the state shared by the two zoom paths and keeps one from setting off the other. The driven
 * form is held in a QPointer, so a form that is destroyed reads as null and the handlers that need
 * it do nothing. Live bars are kept in a list that ToolbarOf searches.
 */
#include "diagram/ui/GraphicalToolbarFrm.h"

#include "diagram/ui/GUIRibbon.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"

#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kx {

namespace {
// The live toolbars, entered at the end of the constructor and taken out in the destructor. The
// pointers are not owned here.
std::vector<TGraphicalToolbarForm*>& Toolbars()
{
    static std::vector<TGraphicalToolbarForm*> all;
    return all;
}

// The Enter key in the zoom edit takes its value over.
class TZoomKeys : public QObject {
public:
    // The bar is also the parent, so the filter is deleted along with it and fBar cannot outlive
    // its target.
    TZoomKeys(TGraphicalToolbarForm* Bar) : QObject(Bar), fBar(Bar) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(E)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // With keyboard tracking off, typed text is not yet the value, so it is committed
                // before zoomEditChange reads it. Typing 150 and Enter thus zooms to 150, not to
                // the value before.
                if (auto* spin = qobject_cast<QSpinBox*>(O)) spin->interpretText();
                fBar->zoomEditChange();
                // The key is consumed here, so neither the spin box nor a parent widget handles
                // Enter as well.
                return true;
            }
        }
        return QObject::eventFilter(O, E);
    }

private:
    TGraphicalToolbarForm* fBar;
};
}  // namespace

TGraphicalToolbarForm::TGraphicalToolbarForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("GraphicalToolbarForm"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    dxBarManager1Bar1 = new QToolBar(QStringLiteral("Graphical Toolbar"), this);
    dxBarManager1Bar1->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarManager1Bar1->setMovable(false);
    dxBarManager1Bar1->setFloatable(false);
    dxBarManager1Bar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    l->addWidget(dxBarManager1Bar1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    zoomEdit = new QSpinBox(dxBarManager1Bar1);
    zoomEdit->setObjectName(QStringLiteral("zoomEdit"));
    // The spin box clamps to this range: a form that reports 500 is shown as 400.
    zoomEdit->setRange(40, 400);
    zoomEdit->setSingleStep(10);
    zoomEdit->setValue(100);
    zoomEdit->setSuffix(QStringLiteral("%"));
    zoomEdit->setFixedWidth(60);
    zoomEdit->setToolTip(QStringLiteral("Zoom in percentage"));
    // Without this, typing 150 could report values on the way there and zoom the diagram at each
    // one.
    zoomEdit->setKeyboardTracking(false);
    zoomEdit->installEventFilter(new TZoomKeys(this));
    connect(zoomEdit, &QSpinBox::valueChanged, this, [this] { zoomEditChange(); });
    dxBarManager1Bar1->addWidget(zoomEdit);

    QStyle* st = style();
    // The ribbon finds the items as children of the bar and shows their captions; the
    // bar itself shows pictures only.
    auto button = [this](QAction*& A, const char* Name, const QString& Text, const QString& Hint, const QIcon& Icon,
                         bool OnBar = true) {
        // The action is stored in the member passed by reference, so a button call has to come
        // before any other use of that member.
        A = new QAction(Icon, Text, dxBarManager1Bar1);
        A->setObjectName(QLatin1String(Name));
        A->setToolTip(Hint);
        // With OnBar false the action is still a child of the bar but gets no button on it;
        // copyAsBitmapBarButton is made this way.
        if (OnBar) dxBarManager1Bar1->addAction(A);
        return A;
    };
    // Connects an action to a call on the driven form. The form is looked up when the action
    // fires, so the items can be built before a form is set and follow a later change of form.
    auto run = [this](QAction* A, auto Fn) {
        connect(A, &QAction::triggered, this, [this, Fn] {
            if (FPresnterForm) Fn(FPresnterForm.data());
        });
    };
    run(button(zoomToFitBarButton, "zoomToFitBarButton", QStringLiteral("Fit to screen"), QStringLiteral("Zoom to fit screen"),
               st->standardIcon(QStyle::SP_TitleBarMaxButton)),
        [](TGraphicalPresenterForm* F) { F->ZoomToFitComponentsInWindow(); });
    run(button(autoArrangeBarButton, "autoArrangeBarButton", QStringLiteral("Auto Arrange"), QStringLiteral("Auto Arrange All items"),
               st->standardIcon(QStyle::SP_FileDialogListView)),
        [](TGraphicalPresenterForm* F) { F->AutoArrange(); });
    button(showLabelsButton, "showLabelsButton", QStringLiteral("Show labels"), QStringLiteral("Show labels"),
           st->standardIcon(QStyle::SP_FileDialogDetailedView));
    showLabelsButton->setCheckable(true);
    // triggered comes from a user's click but not from setChecked, so SetShowLabels can update the
    // button without calling the form back.
    connect(showLabelsButton, &QAction::triggered, this, [this](bool Down) {
        if (FPresnterForm) FPresnterForm->SetShowLabels(Down);
    });
    dxBarManager1Bar1->addSeparator();
    run(button(openPropertiesBarButton, "openPropertiesBarButton", QStringLiteral("Properties"),
               QStringLiteral("Open properties of selected component"), st->standardIcon(QStyle::SP_DialogOpenButton)),
        [](TGraphicalPresenterForm* F) { F->OpenSelected(); });
    button(addNewBarButton, "addNewBarButton", QStringLiteral("Add"), QStringLiteral("Add a new component"),
           st->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(addNewBarButton, &QAction::triggered, this, [this] { addNewBarButtonClick(); });
    button(loadBarButton, "loadBarButton", QStringLiteral("Load"), QStringLiteral("Load a component"),
           st->standardIcon(QStyle::SP_DirOpenIcon));
    connect(loadBarButton, &QAction::triggered, this, [this] { loadBarButtonClick(); });
    run(button(deleteBarButton, "deleteBarButton", QStringLiteral("Delete"), QStringLiteral("Delete the selected components"),
               st->standardIcon(QStyle::SP_TrashIcon)),
        [](TGraphicalPresenterForm* F) { F->DeleteSelected(); });
    run(button(saveBarButton, "saveBarButton", QStringLiteral("Save"), QStringLiteral("Save the selected component to a file"),
               st->standardIcon(QStyle::SP_DialogSaveButton)),
        [](TGraphicalPresenterForm* F) { F->SaveSelected(); });
    run(button(copyBarButton, "copyBarButton", QStringLiteral("Copy"), QStringLiteral("Copy the selected component"),
               st->standardIcon(QStyle::SP_FileLinkIcon)),
        [](TGraphicalPresenterForm* F) { F->CopySelected(); });
    dxBarManager1Bar1->addSeparator();
    button(showSiteOverviewBarButton, "showSiteOverviewBarButton", QStringLiteral("Site Overview"),
           QStringLiteral("Show Site Overview"), st->standardIcon(QStyle::SP_DesktopIcon));
    // The bar shows icons only; this one button is switched to text beside its icon.
    if (auto* b = qobject_cast<QToolButton*>(dxBarManager1Bar1->widgetForAction(showSiteOverviewBarButton)))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(showSiteOverviewBarButton, &QAction::triggered, this, [this] {
        if (FPresnterForm && FPresnterForm->GraphicalListener()) FPresnterForm->GraphicalListener()->ShowGraphicalPage(true);
    });
    QAction* sep = dxBarManager1Bar1->addSeparator();
    sep->setVisible(false);
    button(strategyBarButton, "strategyBarButton", QStringLiteral("Operation strategy"), QStringLiteral("Operation strategy"),
           QIcon());
    strategyBarButton->setVisible(false);
    // Works on the current KVMain, not on the driven form, so it needs no presenter. Open edit
    // forms are stopped before the node is opened, and the EditNodeInForm hook may be unset.
    connect(strategyBarButton, &QAction::triggered, this, [] {
        TKVMain* alt = CurrentKVMain();
        TKVSubData* node = alt ? alt->SubDataById(700) : nullptr;
        if (!node) return;
        KVMainList().StopEditFormsAll();
        if (KVMainHooks().EditNodeInForm) KVMainHooks().EditNodeInForm(node);
        alt->StartEditInDlg(node);
    });
    run(button(copyAsBitmapBarButton, "copyAsBitmapBarButton", QStringLiteral("Copy as bitmap"),
               QStringLiteral("Copy components to clipboard as bitmap image"), st->standardIcon(QStyle::SP_FileIcon), false),
        [](TGraphicalPresenterForm* F) { F->CopyAsBitmap(); });
    Toolbars().push_back(this);
}

// Leaves the list, as ToolbarOf would otherwise go on reading a deleted toolbar.
TGraphicalToolbarForm::~TGraphicalToolbarForm()
{
    auto& all = Toolbars();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

TGraphicalToolbarForm* TGraphicalToolbarForm::ToolbarOf(const TGraphicalPresenterForm* Form)
{
    // The test on Form matters: a bar that drives nothing holds null too and would match a null
    // argument.
    for (TGraphicalToolbarForm* t : Toolbars())
        if (Form && t->FPresnterForm == Form) return t;
    return nullptr;
}

void TGraphicalToolbarForm::SetPresenterForm(TGraphicalPresenterForm* Form)
{
    // Stored before the sync, which reads the form from this member. The ribbon gets the items
    // after they show the new form's state.
    FPresnterForm = Form;
    if (!Form) return;
    SyncFromForm();
    PublishToolbarToRibbon(*this);
}

void TGraphicalToolbarForm::SyncFromForm()
{
    TGraphicalPresenterForm* f = FPresnterForm;
    if (!f) return;
    SetZoom(f->ZoomInPercent());
    SetShowLabels(f->ShowComponentLabels());
    UpdateEnabledButtons();
}

void TGraphicalToolbarForm::SetZoom(int ZoomInPerent)
{
    // setValue emits valueChanged, which ends in zoomEditChange; the flag makes that call return
    // before it zooms the form. A call arriving from inside zoomEditChange leaves the edit as the
    // user set it.
    if (!FMeUpdatingZoom) {
        FMeUpdatingZoom = true;
        zoomEdit->setValue(ZoomInPerent);
    }
    FMeUpdatingZoom = false;
}

void TGraphicalToolbarForm::SetShowLabels(bool Value)
{
    if (showLabelsButton->isChecked() != Value) showLabelsButton->setChecked(Value);
}

void TGraphicalToolbarForm::UpdateEnabledButtons()
{
    TGraphicalPresenterForm* f = FPresnterForm;
    if (!f) return;
    // Symbols and lines count separately. With one symbol and one line selected, n + m is 2, so
    // delete is enabled, while copy, save and properties are not.
    const int32_t n = int32_t(f->SelectedComponents().size()), m = int32_t(f->SelectedConnections().size());
    deleteBarButton->setEnabled(n + m > 0);
    // One symbol and nothing else: a line selected with it makes the command ambiguous.
    const bool one = n == 1 && m == 0;
    copyBarButton->setEnabled(one);
    // Save has a further condition: in the site overview it stays disabled even for a single
    // symbol, where copy does not.
    saveBarButton->setEnabled(one && !f->IsSiteOverView());
    openPropertiesBarButton->setEnabled(one);
    showSiteOverviewBarButton->setEnabled(!f->IsSiteOverView());
}

void TGraphicalToolbarForm::zoomEditChange()
{
    // Reached from valueChanged and from the Enter key. Enter applies the value even if it did not
    // change, which valueChanged would not report.
    if (!FPresnterForm || FMeUpdatingZoom) return;
    const int value = zoomEdit->value();
    FMeUpdatingZoom = true;
    FPresnterForm->SetZoom(value);
    FMeUpdatingZoom = false;
}

void TGraphicalToolbarForm::addNewBarButtonClick()
{
    if (!FPresnterForm) return;
    // popup returns at once, before an entry is picked, so the position is set first.
    FPresnterForm->SetNextPosToAdd(QPoint(0, 0));
    FPresnterForm->AddMenu()->popup(QCursor::pos());
}

void TGraphicalToolbarForm::loadBarButtonClick()
{
    if (FPresnterForm) FPresnterForm->LoadMenu()->popup(QCursor::pos());
}

}  // namespace kx
