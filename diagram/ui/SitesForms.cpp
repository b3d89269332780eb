#include "diagram/ui/SitesForms.h"

#include "diagram/GraphicalController.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TSitesDiagramHost::TSitesDiagramHost(QWidget* parent) : TKVBaseSiteForm(parent) {}

TSitesDiagramHost::~TSitesDiagramHost()
{
    // The controller owns the diagram window: it only leaves this window.
    if (fDocked) {
        fDocked->hide();
        fDocked->setParent(nullptr);
    }
}

TGraphicalPresenterForm* TSitesDiagramHost::DockedDiagram() const
{
    return qobject_cast<TGraphicalPresenterForm*>(fDocked.data());
}

void TSitesDiagramHost::DockDiagram()
{
    TGraphicalController* gc = GetGraphicalController();
    TGraphicalPresenter* p = gc ? gc->GetPresenterFormBySiteId(DiagramSiteId()) : nullptr;
    auto* form = dynamic_cast<TGraphicalPresenterForm*>(p);
    if (form == fDocked.data()) return;
    if (fDocked) {
        fDocked->hide();
        fDocked->setParent(nullptr);
    }
    fDocked = form;
    if (!form) return;
    auto* l = qobject_cast<QVBoxLayout*>(gboxBase->layout());
    if (!l) return;
    if (!fToolbar) {
        fToolbar = new TGraphicalToolbarForm(gboxBase);
        l->addWidget(fToolbar);
    }
    form->setParent(gboxBase);
    l->addWidget(form, 1);
    form->show();
    fToolbar->SetPresenterForm(form);
}

void TSitesDiagramHost::GetData()
{
    TKVBaseSiteForm::GetData();
    DockDiagram();
}

void TSitesDiagramHost::FormShow()
{
    TKVBaseSiteForm::FormShow();
    DockDiagram();
}

TSitesBaseForm::TSitesBaseForm(QWidget* parent) : TSitesDiagramHost(parent)
{
    setObjectName(QStringLiteral("SitesBaseForm"));
    DefName = QStringLiteral("Site");
    FNewLevel = true;
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TSitesfrm");
    DefDataClassName = QStringLiteral("TSitedata");
    FileExt = QStringLiteral("sit");
}

TSitesfrm::TSitesfrm(QWidget* parent) : TSitesDiagramHost(parent) { setObjectName(QStringLiteral("Sitesfrm")); }

uint32_t TSitesfrm::DiagramSiteId() const
{
    const TKVBaseData* d = Data();
    return d ? d->UniqueID() : 0;
}

QPixmap TSitesfrm::GetKXFormImage()
{
    DockDiagram();
    if (TGraphicalPresenterForm* f = DockedDiagram()) f->RedrawComponents(true);
    return TKVBaseSiteForm::GetKXFormImage();
}

void RegisterSitesForms()
{
    RegisterDataFormClass(QStringLiteral("TSitesBaseForm"), [] { return new TSitesBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TSitesfrm"), [] { return new TSitesfrm(); });
    TFormDataRegister& reg = FormDataRegister();
    if (reg.NdxFromClassName(QStringLiteral("TSitesfrm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TSitesBaseForm"), QStringLiteral("TSitesfrm"), QStringLiteral("TSitedata"),
                             QString(), -1, kdNone);
}

}  // namespace kx
