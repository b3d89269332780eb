// The diagram tools in the main window's ribbon: the group "Interface Tools" shows the
// diagram editor's toolbar items (zoom, fit, arrange, labels, add, copy, delete, copy as
// bitmap, save, load, site overview) beside the main window's "Reset graphical user
// interface" and "Distribution bars", and a combo box that picks the site whose diagram
// is shown. The editor's toolbar hands its items (QActions and the zoom field, found by
// object name) whenever its diagram changes; the ribbon group arrives with the first
// showing of the diagram, and a toolbar that came too early is fetched again then.
#pragma once

#include <QtCore/QStringList>

namespace kx {

class TGraphicalToolbarForm;

// Hands the toolbar's items to the ribbon; while the ribbon has no group yet, the toolbar
// is fetched again when the group arrives.
void PublishToolbarToRibbon(TGraphicalToolbarForm& Toolbar);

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
