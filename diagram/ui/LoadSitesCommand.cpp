/*
 * Prepares the caller's open dialog for one existing project file, starts it in the folder stored
 * in the settings, and passes the chosen path to LoadSitesFromProjectFile, whose result it
 * returns. The folder is stored before the merge, so it is remembered even when the merge then
 * returns false.
 */
#include "diagram/ui/LoadSitesCommand.h"

#include "diagram/SitesMerger.h"
#include "document/Setting.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

namespace kx {

bool RunLoadSitesCommand(QFileDialog& OpenDialog, QFileDialog& SaveDialog)
{
    const QString ext = QStringLiteral("kxpx");
    const QString ident = QStringLiteral("OpenSaveDialog.InitialDir.") + ext;
    OpenDialog.setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog.setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog.setFileMode(QFileDialog::ExistingFile);
    OpenDialog.setNameFilter(QStringLiteral("Kalorimax project files (*.kxpx *.kxp)"));
    OpenDialog.setDefaultSuffix(ext);
    const TSettings* s = Settings();
    OpenDialog.setDirectory(
        QELVerReg()->AXReadString(QStringLiteral("MainForm"), ident, s ? s->DefDataDir(ext) : QString(), false));
    OpenDialog.selectFile(QString());
    // A cancel leaves here, before the folder is stored or given to the save dialog.
    if (OpenDialog.exec() != QDialog::Accepted || OpenDialog.selectedFiles().isEmpty()) return false;
    const QString file = OpenDialog.selectedFiles().first();
    const QString folder = QFileInfo(file).absolutePath();
    OpenDialog.setDirectory(folder);
    SaveDialog.setDirectory(folder);
    QELVerReg()->AXWriteString(QStringLiteral("MainForm"), ident, folder);
    return LoadSitesFromProjectFile(file);
}

}  // namespace kx
