/*
 * Connects the facade and several foundation services to real Qt windows, and disconnects them
 * again. RegisterFoundationUi fills the hooks and UnregisterFoundationUi empties them, with one
 * flag making repeated calls harmless. The file, input and colour dialogs take the currently
 * visible form as parent. The cursor state and the tool-tip filter live in function-local statics,
 * which the hooks and both functions share.
 */
#include "foundation/ui/FoundationUi.h"

#include "foundation/ProgressBar.h"
#include "foundation/QELHourGlass.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/QELMsgDlgFrm.h"
#include "foundation/ui/QELStyleDM.h"
#include "foundation/ui/QELUiUtils.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "foundation/ui/ShowStatusFrm.h"

#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QToolTip>

namespace kx {

namespace {

bool& registered()
{
    static bool r = false;
    return r;
}

// The screen cursor as an override cursor of the application; only the one
// we pushed is ever popped.
struct TCursorState {
    // Current is the shape last asked for; Pushed tells whether an entry of ours lies on Qt's
    // override stack.
    TCursor Current = crDefault;
    bool Pushed = false;
};
TCursorState& cursorState()
{
    static TCursorState s;
    return s;
}

void setScreenCursor(TCursor c)
{
    TCursorState& s = cursorState();
    if (c == s.Current)
        return;
    s.Current = c;
    if (c == crDefault) {
        if (s.Pushed)
            QGuiApplication::restoreOverrideCursor();
        s.Pushed = false;
        return;
    }
    const QCursor cursor(static_cast<Qt::CursorShape>(QtCursorShape(c)));
    // Replaces our entry instead of stacking another, because the return to crDefault pops only
    // once. Two different shapes followed by crDefault thus make one push, one change and one pop.
    if (s.Pushed) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        s.Pushed = true;
    }
}

// Shows every tool tip for the application's hint-hide pause.
class TToolTipTiming : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && !w->toolTip().isEmpty()) {
                const auto* help = static_cast<QHelpEvent*>(event);
                // The pause is read for each tip, so a value set by a form's FormShow applies from
                // the next tip on. Returning true keeps the widget from showing the tip again with
                // Qt's own timing.
                QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(), HintHidePause());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QObject*& toolTipTiming()
{
    static QObject* p = nullptr;
    return p;
}

bool showFileDialog(TFileDialogRequest& r)
{
    QWidget* parent = FindVisibleForm();
    QFileDialog dialog(parent);
    QStringList filters;
    // Qt wants the patterns in brackets, separated by spaces: name "Images" with mask
    // "*.png;*.jpg" becomes "Images (*.png *.jpg)".
    for (const TFileDialogFilter& f : r.Filters)
        filters << f.DisplayName + QStringLiteral(" (") + f.Mask.split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and the list from 0. With three filters, 0 is taken as 1 and
        // gives entry 0, while 9 is taken as 3 and gives entry 2.
        const int index = std::clamp(r.FilterIndex, 1, int(filters.size())) - 1;
        dialog.selectNameFilter(filters.at(index));
    }
    if (!r.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(r.DefaultExt);
    switch (r.Mode) {
    case TFileDialogMode::fdOpen:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case TFileDialogMode::fdOpenMultiple:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case TFileDialogMode::fdSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case TFileDialogMode::fdFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case TFileDialogMode::fdFolderShowFiles:
        dialog.setFileMode(QFileDialog::Directory);
        break;
    }
    if (!r.FileName.isEmpty()) {
        const QFileInfo info(r.FileName);
        // An existing folder is opened as the starting place; anything else is preselected as a
        // file name.
        if (info.isDir())
            dialog.setDirectory(r.FileName);
        else
            dialog.selectFile(r.FileName);
    }
    // Leaves before the request is touched, so a cancelled dialog keeps the caller's file name and
    // filter index.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    r.Files = dialog.selectedFiles();
    r.FileName = r.Files.front();
    // Back to counting from 1; a filter that is not found gives 0. Without filters the caller's
    // index stays as it was.
    if (!filters.isEmpty())
        r.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace

void RegisterFoundationUi()
{
    // A second pass would install another event filter and lose the pointer to the first.
    if (registered())
        return;
    registered() = true;
    // The styles module, after the named-pointer broadcaster it listens to.
    TQELStylesDM::Instance();

    OnShowMsgDlgForm = ShowMsgDlgForm;
    OnShowConfirmationForm = ShowConfirmationForm;
    OnShowMessageForm = ShowMessageForm;
    OnShowFileDialog = showFileDialog;
    OnInputQuery = [](const QString& ACaption, const QString& APrompt, QString& Value) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(FindVisibleForm(), ACaption, APrompt, QLineEdit::Normal, Value, &ok);
        // Value changes only on confirmation, and a confirmed empty text still counts as an
        // answer.
        if (ok)
            Value = text;
        return ok;
    };
    OnSelectFromList = [](const QString& Prompt, const QStringList& Items, const QString& Hint, QString& Value) {
        Value = SelectFromListDialog(Prompt, Items, Hint);
        // Here an empty text stands for cancelled, unlike in the input query, and Value is
        // overwritten either way.
        return !Value.isEmpty();
    };
    OnColorDialog = [](QColor& Color) {
        const QColor chosen = QColorDialog::getColor(Color, FindVisibleForm());
        // Qt reports a cancelled colour dialog as an invalid colour.
        if (!chosen.isValid())
            return false;
        Color = chosen;
        return true;
    };
    OnGetAppTopHwnd = []() -> uintptr_t {
        QWidget* w = FindVisibleForm();
        return w ? static_cast<uintptr_t>(w->winId()) : 0;
    };

    SetStatusWindowFactory(CreateStatusMsgForm);
    SetScreenCursorHooks({[] { return cursorState().Current; }, setScreenCursor});
    SetClipboardTextHook([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    SetProgramWindowInFrontHook([] { return QApplication::activeWindow() != nullptr; });

    toolTipTiming() = new TToolTipTiming();
    // Needs the application object to exist already. The filter has no parent, so
    // UnregisterFoundationUi deletes it.
    qApp->installEventFilter(toolTipTiming());
}

void UnregisterFoundationUi()
{
    if (!registered())
        return;
    registered() = false;
    // The status service owns its window: it goes with it.
    FreeStatusMsg();
    SetStatusWindowFactory({});
    OnShowMsgDlgForm = nullptr;
    OnShowConfirmationForm = nullptr;
    OnShowMessageForm = nullptr;
    OnShowFileDialog = nullptr;
    OnInputQuery = nullptr;
    OnSelectFromList = nullptr;
    OnColorDialog = nullptr;
    OnGetAppTopHwnd = nullptr;
    // Must come before the cursor hooks are emptied, while setScreenCursor can still pop an
    // override cursor it pushed.
    SetScreenCursor(crDefault);
    SetScreenCursorHooks({});
    SetClipboardTextHook({});
    SetProgramWindowInFrontHook({});
    // Destroying a QObject also removes it as an event filter, so no separate call is needed.
    delete toolTipTiming();
    toolTipTiming() = nullptr;
    TQELStylesDM::FreeInstance();
}

bool FoundationUiRegistered()
{
    return registered();
}

}  // namespace kx
