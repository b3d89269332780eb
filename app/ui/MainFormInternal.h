// Names the main window's source files share (status keys, the load's timing controller).
#pragma once

#include "foundation/axsDialogs.h"

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <vector>

namespace kx {

// The status key of a project load; each alternative's part has its own key after it.
inline constexpr char MainFormLoadStatusKey[] = "ProjectLoad";
// The timing controller of a project load.
inline constexpr char MainFormLoadTimingController[] = "ProjectLoadTime";

// The file dialog of the window's open and save commands (the hook, else headless).
bool MainFormFileDialog(TFileDialogRequest& Request);
// "kxpx" (or the trading module's "kmpx") and the save dialog's filters.
QString MainFormDefaultExt();
std::vector<TFileDialogFilter> MainFormSaveFilters();
// Window (a frame's outer rectangle) made no larger than Available and moved into it.
QRect FitOnScreen(QRect Window, const QRect& Available);
// Where a further instance's window goes, started from a window at From (maximised or
// not): beside it, moved down and right by a title bar, so that both are seen.
QRect CascadedPlacement(const QRect& From, bool Maximised, const QRect& Available);

// The tab control of the alternatives: the tab of an alternative with errors is drawn
// red and bold.
class TKXDataFormsPages : public QTabWidget {
public:
    explicit TKXDataFormsPages(QWidget* parent = nullptr);
    // Marked tabs are drawn red and bold, the others in TextColour (invalid: the style's).
    void SetMarkedTabs(std::function<bool(int Index)> Marked, std::function<QColor()> TextColour);
    // Asked before a click on a tab makes it active; false keeps the active one.
    void SetActivationCheck(std::function<bool(int Index)> MayActivate);
};

}  // namespace kx
