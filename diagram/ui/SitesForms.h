// The windows of the sites node and of each site node: each docks the diagram window of
// its site (the sites node: the site overview), so selecting the node shows its plant
// diagram. The diagram toolbar sits in the 30-pixel top panel when the GUI toolbar is in
// use; otherwise the panel has no height and the ribbon shows the toolbar's items. The sites node's item menu adds sites and loads sites
// from another project file; a site's menu edits its properties and deletes it with
// everything on it.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <QtCore/QPointer>

class QAction;
class QFileDialog;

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
    // Docks the current diagram window of the site (a new project or load made another)
    // below the top panel.
    // True when another diagram was docked.
    bool DockDiagram();
    // The diagram toolbar, whose items the ribbon's "Interface Tools" show.
    TGraphicalToolbarForm* DiagramToolbar() const { return FGraphToolbar; }
    // The top panel: 30 pixels high with the GUI toolbar in use, else none; the diagram
    // below it over the whole width and the rest of the height.
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    // Whether a resize places the docked diagram now.
    virtual bool PlacesDiagram() const { return true; }

private:
    QPointer<QWidget> fDocked;
    TGraphicalToolbarForm* FGraphToolbar = nullptr;
};

class TSitesBaseForm : public TSitesDiagramHost {
    Q_OBJECT
public:
    explicit TSitesBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TSitesBaseForm"); }
    uint32_t DiagramSiteId() const override { return 0; }
    void GetData() override;
    void SetUpMenuLocal() override;
    // The site overview as a picture; none ("No components to copy") without one.
    QPixmap GetKXFormImage() override;
    // "Load sites from project file".
    void Loadsitesfromprojectfile1Click();

    QAction* Loadsitesfromprojectfile1 = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
};

// The text of the site window's delete question.
inline constexpr const char* DeleteSiteQuestion = "Are you sure you want to delete '%s' and ALL energy units and demands on it?";
inline constexpr const char* LastSiteText = "Not possible to delete. A project needs at least one site";

class TSitesfrm : public TSitesDiagramHost {
    Q_OBJECT
public:
    explicit TSitesfrm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TSitesfrm"); }
    uint32_t DiagramSiteId() const override;
    void GetData() override;
    // Storing the site's values does not ask for a new calculation.
    void SetData() override;
    void SetUpMenuLocal() override;
    // The window as a picture, refreshed from its site (the layout output of batch runs).
    QPixmap GetKXFormImage() override;
    // The site with every unit, demand, storage and transmission on it, after one
    // question; the last site of a project stays.
    void DeleteItemClick() override;
    bool DeleteAsksItself() const override { return true; }
    // "Edit site properties": the site's data dialog (TSiteDataEditForm).
    void meEditSitePropertiesClick();

    QAction* meEditSiteProperties = nullptr;

protected:
    // Only a site's own diagram, while its toolbar's overview button is on.
    bool PlacesDiagram() const override;
};

// Registers the two windows for their nodes.
void RegisterSitesForms();

}  // namespace kx
