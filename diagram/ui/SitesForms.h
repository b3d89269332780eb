// The windows of the sites node and of each site node as far as the diagram needs them:
// each docks the diagram window of its site (the sites node: the site overview) below
// the item's name, so selecting the node shows its plant diagram.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <QtCore/QPointer>

namespace kx {

class TGraphicalPresenterForm;
class TGraphicalToolbarForm;

class TSitesDiagramHost : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TSitesDiagramHost(QWidget* parent = nullptr);
    ~TSitesDiagramHost() override;
    void GetData() override;
    void FormShow() override;
    bool WantsToBeWidder() const override { return true; }
    bool WantsToBeHigher() const override { return true; }
    // The site whose diagram the window shows (0: the overview).
    virtual uint32_t DiagramSiteId() const = 0;
    // The diagram window docked now (none before the first showing).
    TGraphicalPresenterForm* DockedDiagram() const;
    // Docks the current diagram window of the site (a new project or load made another),
    // under the diagram toolbar.
    void DockDiagram();
    TGraphicalToolbarForm* DiagramToolbar() const { return fToolbar; }

private:
    QPointer<QWidget> fDocked;
    TGraphicalToolbarForm* fToolbar = nullptr;
};

class TSitesBaseForm : public TSitesDiagramHost {
    Q_OBJECT
public:
    explicit TSitesBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TSitesBaseForm"); }
    uint32_t DiagramSiteId() const override { return 0; }
};

class TSitesfrm : public TSitesDiagramHost {
    Q_OBJECT
public:
    explicit TSitesfrm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TSitesfrm"); }
    uint32_t DiagramSiteId() const override;
    // The window as a picture, refreshed from its site (the layout output of batch runs).
    QPixmap GetKXFormImage() override;
};

// Registers the two windows for their nodes.
void RegisterSitesForms();

}  // namespace kx
