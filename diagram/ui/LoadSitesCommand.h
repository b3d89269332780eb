// The load-sites command of the sites window and of the sites grid: the user picks a
// project file in the window's own open dialog, whose folder both dialogs and the
// setting "MainForm"/"OpenSaveDialog.InitialDir.kxpx" remember, and the file's sites are
// merged into the current alternative (diagram/SitesMerger.h).
#pragma once

class QFileDialog;

namespace kx {

// True when sites were merged; false when cancelled, refused or failed (each told).
bool RunLoadSitesCommand(QFileDialog& OpenDialog, QFileDialog& SaveDialog);

}  // namespace kx
