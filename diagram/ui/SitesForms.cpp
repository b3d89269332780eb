/*
 * Shows plant diagrams inside two node windows, one for the site overview and one for a single
 * site. The shared host asks the graphical controller for the diagram window of DiagramSiteId,
 * makes it its child and places it below the toolbar panel. The controller remains the owner, so a
 * diagram is detached, not deleted, when it is replaced or the host goes away. GetData and
 * FormShow dock again, since the controller may hold another window by then. The site window also
 * deletes its site with the items on it and opens the site's data dialog.
 */
#include "diagram/ui/SitesForms.h"

#include "diagram/GraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/LoadSitesCommand.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/axsDialogs.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TSitesDiagramHost::TSitesDiagramHost(QWidget* parent) : TKVBaseSiteForm(parent)
{
    // The top panel and the diagram are placed by the resize rule, not by the layout.
    layout()->removeWidget(paTopPanel);
    // Qt keeps a widget's geometry within its size limits, so both are opened here to let
    // FormResize set a height of 0 as well as 30.
    paTopPanel->setMinimumHeight(0);
    paTopPanel->setMaximumHeight(QWIDGETSIZE_MAX);
    // The toolbar covers the panel's name row, as the panel of a site window shows it only.
    lDataNameEdit->setFocusPolicy(Qt::NoFocus);
    FGraphToolbar = new TGraphicalToolbarForm(paTopPanel);
    // Without a filled background the name row of the panel would show through the toolbar.
    FGraphToolbar->setAutoFillBackground(true);
}

TSitesDiagramHost::~TSitesDiagramHost()
{
    // The controller owns the diagram window: it only leaves this window.
    if (fDocked) {
        // This must happen in the destructor's body: QWidget's own destructor runs afterwards and
        // deletes every widget that is still a child.
        fDocked->hide();
        fDocked->setParent(nullptr);
    }
}

TGraphicalPresenterForm* TSitesDiagramHost::DockedDiagram() const
{
    // fDocked is a QPointer and turns null by itself when the diagram window is deleted elsewhere,
    // so the result is then null and not a dangling pointer.
    return qobject_cast<TGraphicalPresenterForm*>(fDocked.data());
}

bool TSitesDiagramHost::DockDiagram()
{
    TGraphicalController* gc = GetGraphicalController();
    TGraphicalPresenter* p = gc ? gc->GetPresenterFormBySiteId(DiagramSiteId()) : nullptr;
    auto* form = dynamic_cast<TGraphicalPresenterForm*>(p);
    // Without a controller or a presenter, form is null. That counts as no change when nothing is
    // docked; otherwise the old diagram is detached below and the result is true.
    if (form == fDocked.data()) return false;
    if (fDocked) {
        fDocked->hide();
        fDocked->setParent(nullptr);
    }
    fDocked = form;
    if (form) {
        form->setParent(this);
        // Needed because setParent hides a widget, even one that was visible before.
        form->show();
    }
    // Also called with null, so the toolbar does not stay bound to a diagram that has just been
    // detached.
    FGraphToolbar->SetPresenterForm(form);
    FormResize();
    return true;
}

void TSitesDiagramHost::FormResize()
{
    // In a window 600 high the diagram starts at 30 and gets 570 with the toolbar, or starts at 0
    // and gets all 600 without it. Missing graphic data counts as no toolbar.
    const int top = GraphicData() && GraphicData()->UseGUIToolbar() ? 30 : 0;
    paTopPanel->setGeometry(0, 0, width(), top);
    paTopPanel->setVisible(top > 0);
    FGraphToolbar->setGeometry(paTopPanel->rect());
    FGraphToolbar->raise();
    paTopPanel->raise();
    // The panel is laid out in any case; only the diagram depends on PlacesDiagram, which the site
    // window overrides.
    if (!fDocked || !PlacesDiagram()) return;
    fDocked->setGeometry(0, top, width(), height() - top);
    fDocked->raise();
}

void TSitesDiagramHost::resizeEvent(QResizeEvent* Event)
{
    TKVBaseSiteForm::resizeEvent(Event);
    FormResize();
}

void TSitesDiagramHost::GetData()
{
    TKVBaseSiteForm::GetData();
    // The toolbar is bound again also to the same diagram: the ribbon shows this window's tools.
    if (!DockDiagram()) FGraphToolbar->SetPresenterForm(DockedDiagram());
    // DockDiagram lays the window out only when the diagram changed. For the same diagram this
    // call is what picks up a switched toolbar setting.
    FormResize();
}

void TSitesDiagramHost::FormShow()
{
    TKVBaseSiteForm::FormShow();
    DockDiagram();
}

namespace {

bool TransmissionConstraintsOn()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->IncludeTransmissionConstraints();
}

// The picture of a diagram, or the message that there is none.
QPixmap DiagramPicture(TGraphicalPresenterForm* Form)
{
    const QImage picture = Form ? Form->GetAsBitmap() : QImage();
    if (picture.isNull()) {
        axsMessageDlg(QStringLiteral("No components to copy"), mtInformation, {mbOK}, 0);
        return QPixmap();
    }
    return QPixmap::fromImage(picture);
}

// After the presenter is docked: its picture consumers, no focused symbol.
void RefreshDocked(TKVMain* Alt, TGraphicalPresenterForm* Form, bool ClearFocus)
{
    if (!Form) return;
    // The picture consumers follow only while the alternative updates automatically.
    if (Alt && Alt->FUpdateAutomatic) Form->UpdatePicConsumers();
    Form->show();
    if (ClearFocus) Form->ClearAllObjectFocuses();
}

}  // namespace

TSitesBaseForm::TSitesBaseForm(QWidget* parent) : TSitesDiagramHost(parent)
{
    setObjectName(QStringLiteral("SitesBaseForm"));
    DefName = QStringLiteral("Site");
    FNewLevel = true;
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TSitesfrm");
    DefDataClassName = QStringLiteral("TSitedata");
    FileExt = QStringLiteral("sit");
    setMinimumSize(600, 400);
    Loadsitesfromprojectfile1 = PopupMenu()->addAction(QStringLiteral("Load sites from project file"));
    Loadsitesfromprojectfile1->setObjectName(QStringLiteral("Loadsitesfromprojectfile1"));
    connect(Loadsitesfromprojectfile1, &QAction::triggered, this, [this] { Loadsitesfromprojectfile1Click(); });
    // The dialogs live as long as the window, so the folder that RunLoadSitesCommand sets in them
    // is still there at the next use.
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
}

void TSitesBaseForm::GetData()
{
    TSitesDiagramHost::GetData();
    TKVMain* alt = Alternative();
    RefreshDocked(alt, DockedDiagram(), true);
    // The overview belongs to no single site, so a fixed title replaces the name editor and the
    // site box.
    lDataName->setText(QStringLiteral("Sites Overview"));
    lDataName->show();
    lDataNameEdit->hide();
    nameLabel->hide();
    cboSites->hide();
    lSite->hide();
    if (alt) alt->GLastShownGraphical = FKVSubData;
}

void TSitesBaseForm::SetUpMenuLocal()
{
    TSitesDiagramHost::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "LoadItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
    // Always the last entry.
    PopupMenu()->removeAction(Loadsitesfromprojectfile1);
    PopupMenu()->addAction(Loadsitesfromprojectfile1);
    Loadsitesfromprojectfile1->setVisible(true);
}

QPixmap TSitesBaseForm::GetKXFormImage()
{
    // Docks first, so that the picture comes from the controller's current diagram even if the
    // window has not been shown since it changed.
    DockDiagram();
    return DiagramPicture(DockedDiagram());
}

void TSitesBaseForm::Loadsitesfromprojectfile1Click() { RunLoadSitesCommand(*OpenDialog, *SaveDialog); }

TSitesfrm::TSitesfrm(QWidget* parent) : TSitesDiagramHost(parent)
{
    setObjectName(QStringLiteral("Sitesfrm"));
    DefName = QStringLiteral("Site");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TSitesfrm");
    DefDataClassName = QStringLiteral("TSitedata");
    setProperty("HelpContext", 20000);
    setMinimumSize(600, 400);
    meEditSiteProperties = new QAction(QStringLiteral("Edit site properties"), PopupMenu());
    meEditSiteProperties->setObjectName(QStringLiteral("meEditSiteProperties"));
    meEditSiteProperties->setVisible(false);
    PopupMenu()->addAction(meEditSiteProperties);
    connect(meEditSiteProperties, &QAction::triggered, this, [this] { meEditSitePropertiesClick(); });
}

uint32_t TSitesfrm::DiagramSiteId() const
{
    const TKVBaseData* d = Data();
    // Without data this yields 0, the id of the overview; PlacesDiagram then returns false, so
    // that diagram is not given a place.
    return d ? d->UniqueID() : 0;
}

bool TSitesfrm::PlacesDiagram() const
{
    return Data() && DiagramToolbar()->showSiteOverviewBarButton->isEnabled();
}

void TSitesfrm::GetData()
{
    // Active before the tools go to the ribbon, whose site box shows the active site.
    if (TKVBaseData* shown = Data())
        if (TSitesDataCalc* calc = GetSitesDataCalc()) calc->ActiveSiteUID = shown->UniqueID();
    TSitesDiagramHost::GetData();
    TKVBaseData* site = Data();
    // The base call has run by now, but everything below needs a site. Leaving here also keeps
    // GLastShownGraphical as it was.
    if (!site) return;
    meEditSiteProperties->setVisible(TransmissionConstraintsOn());
    TKVMain* alt = Alternative();
    // Unlike the overview, a site's diagram keeps its focused symbols when the window is filled
    // again.
    RefreshDocked(alt, DockedDiagram(), false);
    cboSites->hide();
    lSite->hide();
    if (alt) alt->GLastShownGraphical = FKVSubData;
}

void TSitesfrm::SetData()
{
    // The form's own edits (name, colour) ask for no new calculation, but a change flagged
    // before, such as temperatures entered in the site's data dialog, must stay flagged.
    const bool flagged = Data() && Data()->GetCalcChanged();
    // The flag has to be read before this call: afterwards a flag raised by storing the name could
    // not be told from an older one. Off before means it is cleared below, on before means it
    // stays.
    TSitesDiagramHost::SetData();
    if (!_Exit && Data() && !flagged) Data()->SetCalcChanged(false);
}

void TSitesfrm::SetUpMenuLocal()
{
    TSitesDiagramHost::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    for (const char* name : {"AddItem", "CopyItem", "LoadItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
    // Second, after "Open".
    QMenu* menu = PopupMenu();
    // Taken out before the list is read, so that the index found below fits the menu without this
    // entry.
    menu->removeAction(meEditSiteProperties);
    const QList<QAction*> actions = menu->actions();
    const int open = int(actions.indexOf(MenuItem(QStringLiteral("Open1"))));
    // With "Open1" at index 0 the entry goes before the action at index 1. If "Open1" is last,
    // value gives null and insertAction appends; if it is not found, the index is -1 and the entry
    // becomes the first.
    menu->insertAction(actions.value(open + 1), meEditSiteProperties);
    meEditSiteProperties->setVisible(TransmissionConstraintsOn());
}

QPixmap TSitesfrm::GetKXFormImage()
{
    DockDiagram();
    // The components are redrawn before the base class takes the picture, so it shows their
    // present state.
    if (TGraphicalPresenterForm* f = DockedDiagram()) f->RedrawComponents(true);
    return TKVBaseSiteForm::GetKXFormImage();
}

// Runs in a fixed order: refuse the last site, ask once, delete the items on the site, then the
// site itself. Nothing is changed before the question is answered with yes.
void TSitesfrm::DeleteItemClick()
{
    TKVMain* alt = Alternative();
    TKVBaseData* site = Data();
    if (!alt || !site || !FKVSubData) return;
    int32_t sites = 0;
    // Only nodes that have an owner and carry site data are counted. If the category is missing,
    // the count stays 0 and the deletion is refused as well.
    if (TKVSubData* node = alt->SubDataById(350))
        ForEachNodePreOrder(*node, [&sites](TKVSubData& n) {
            if (n.GetOwner() && dynamic_cast<TSitedata*>(n.BaseData())) ++sites;
        });
    if (sites <= 1) {
        axsMessageDlg(QLatin1String(LastSiteText), mtInformation, {mbOK}, 0);
        return;
    }
    if (axsMessageDlg(QString::fromLatin1(DeleteSiteQuestion).replace(QLatin1String("%s"), site->GetDataName()),
                      mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    const uint32_t id = site->UniqueID();
    // Each category from its last item to its first.
    auto sweep = [alt](int32_t BaseId, const std::function<bool(TKVBaseData&)>& OnSite) {
        TKVSubData* root = alt->SubDataById(BaseId);
        if (!root) return;
        // The ids are gathered first and the nodes deleted afterwards, because deleting during the
        // walk would change the tree being walked.
        std::vector<uint32_t> doomed;
        ForEachNodePreOrder(*root, [&](TKVSubData& n) {
            if (n.GetOwner() && n.BaseData() && OnSite(*n.BaseData())) doomed.push_back(n.BaseData()->UniqueID());
        });
        // The walk lists a parent before its children, so going backwards deletes the children
        // first: A with child B is listed as A, B and deleted as B, A. Each id is looked up again,
        // so an item that has already gone is skipped.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (TKVSubData* n = alt->GetSubDataById(*it)) alt->DelData(n, false);
    };
    auto sited = [id](TKVBaseData& Item) {
        auto* s = dynamic_cast<ISiteBasedData*>(&Item);
        return s && s->GetSiteID() == id;
    };
    // Items in these categories name one site through ISiteBasedData; others that do not implement
    // it are left alone.
    for (int32_t base : {600, 500, 650}) sweep(base, sited);
    // A transmission has two ends and needs its own test: a line between sites 7 and 9 goes when
    // either of them is deleted.
    sweep(375, [id](TKVBaseData& Item) {
        auto* line = dynamic_cast<TTransmissionData*>(&Item);
        return line && (line->SiteA() == id || line->SiteB() == id);
    });
    // The site goes last, through the inherited command, when no swept item refers to it any more.
    TSitesDiagramHost::DeleteItemClick();
}

void TSitesfrm::meEditSitePropertiesClick()
{
    TKVMain* alt = Alternative();
    TKVSubData* node = FKVSubData;
    if (!alt || !node) return;
    // The data dialog edits a site node only under the site-data window's class.
    const QString was = node->FormClassName;
    // The name is changed on the node itself and only while the dialog runs. It is restored both
    // after a normal return and when an exception passes through; otherwise the node would keep
    // the dialog's class in place of its diagram window.
    node->FormClassName = QStringLiteral("TSiteDataEditForm");
    try {
        alt->StartEditInDlg(node);
    } catch (...) {
        node->FormClassName = was;
        throw;
    }
    node->FormClassName = was;
}

void RegisterSitesForms()
{
    RegisterDataFormClass(QStringLiteral("TSitesBaseForm"), [] { return new TSitesBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TSitesfrm"), [] { return new TSitesfrm(); });
    TFormDataRegister& reg = FormDataRegister();
    // The check keeps a second call from entering the pair of windows twice.
    if (reg.NdxFromClassName(QStringLiteral("TSitesfrm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TSitesBaseForm"), QStringLiteral("TSitesfrm"), QStringLiteral("TSitedata"),
                             QString(), -1, kdNone);
}

}  // namespace kx
