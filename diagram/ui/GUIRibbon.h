// The diagram tools in the main window's ribbon: the group "Interface Tools" shows the
// diagram editor's toolbar items (zoom, fit, arrange, labels, add, copy, delete, copy as
// bitmap, save, load, site overview) beside the main window's "Reset graphical user
// interface" and "Distribution bars", and a combo box that picks the site whose diagram
// is shown. The editor's toolbar hands its items (QActions and the zoom field, found by
// object name) whenever its diagram changes; the ribbon group arrives with the first
// showing of the diagram, and a toolbar that came too early is fetched again then.
#pragma once

#include "diagram/ui/GraphicalPresenterFrm.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QAction;
class QSpinBox;

namespace kx {

class TGraphicalPresenterForm;

// The toolbar items of a site window's diagram, named as the ribbon finds them, each
// running the docked diagram's command; commands the diagram does not offer yet stay
// disabled. Hidden: the ribbon shows its items.
class TSiteDiagramTools : public QWidget {
public:
    explicit TSiteDiagramTools(QWidget* Parent);
    // The diagram the items act on, and whether it is the site overview.
    void SetPresenterForm(TGraphicalPresenterForm* Form);
    TGraphicalPresenterForm* PresenterForm() const { return fForm; }
    // Hands the items to the ribbon (and waits for its group when it is not there yet).
    void PublishToRibbon();

private:
    QAction* Add(const char* Name, const QString& Caption);
    void Refresh();
    QPointer<TGraphicalPresenterForm> fForm;
    QSpinBox* fZoom = nullptr;
};

// The main window's side, run at its first showing of the diagram: the group
// "Interface Tools" on the "Home" tab with its two buttons.
void AttachGUIRibbonToMainWindow();

// What the group shows now: the number of items (each tool, the zoom field and the site
// box), the site box's entries and its text; choosing an entry as the user does.
int GUIRibbonLinkCount();
QStringList GUIRibbonSiteEntries();
QString GUIRibbonSiteText();
void GUIRibbonChooseSite(const QString& Text);

}  // namespace kx
