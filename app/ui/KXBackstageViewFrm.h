// The start page behind the ribbon's "File" button: the File-menu commands on the left
// and, on the "Home" page, the recent files and folders, the preview of the selected
// entry, the project examples and the online information pane.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QMenu;
class QWebEngineView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kx {

class TBackStageContainer;
class TKXMainForm;
class TKXRibbon;
class TLayoutPanel;
class TProjectPreviewForm;
class TRecentFilesNFoldersForm;
class TSkinnedLayoutPanel;

struct TBackstageViewSetupInput {
    QWidget* kxMain = nullptr;
    TKXRibbon* ribbonMain = nullptr;
    QMenu* oldFileSubItem = nullptr;
    std::function<void(const QString& FileName)> OpenRecentForward;
    std::function<void(QObject* Sender)> OpenKXLoadBtnForward;
};

class TKXBackstageViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TKXBackstageViewForm(QWidget* Parent = nullptr);
    ~TKXBackstageViewForm() override;

    void SetupForm(const TBackstageViewSetupInput& Input);
    // Each opening: reloads the recent files, shows the page over the main window.
    void Popup();
    void AlignForm();
    void SetOnlineInfoExpanded(bool Expanded);
    bool OnlineInfoExpanded() const;
    // The start link of the online pane: the redirect page below the host of the
    // setting "UI"/"OnlineInfoHost", with the page id of "UI"/"V5SiteLink"; empty while
    // no host is set.
    static QUrl StartLink();
    // A page's new-window request: true (and opened in the desktop browser) only for
    // http and https addresses.
    static bool OpenNewWindowExternally(const QUrl& Url);
    // The web view's own profile folder below the program's data folder.
    static QString WebViewDataFolder();
    // "Go to Kalorimax": forgets the web view's data and loads the start link again.
    void ResetBrowser();
    // Whether the embedded browser runs: built in, and not switched off by the
    // environment's KX_NO_WEB_VIEW (headless runs).
    static bool HasWebView();

    QWidget* ContainerPanel() const { return containerPanel; }
    QWidget* TabHome() const { return tabHome; }
    TSkinnedLayoutPanel* MainBodyPanel = nullptr;
    TBackStageContainer* RecentContainer = nullptr;
    TLayoutPanel* PreviewContainer = nullptr;
    TBackStageContainer* ExampleContainer = nullptr;
    TBackStageContainer* OnlineInfoContainer = nullptr;
    TRecentFilesNFoldersForm* RecentForm = nullptr;
    TProjectPreviewForm* PreviewForm = nullptr;
    QWidget* RightSideBrowser = nullptr;  // the web view; nullptr without one
    QPushButton* btResetBrowser = nullptr;
    std::function<void(const QString& FileName)> OpenRecentProjectForward;
    std::function<void(QObject* Sender)> OpenKXLoadBtnForward;
    // The File-menu buttons in their order, and which of them begin a group.
    QList<QToolButton*> MenuButtons() const { return FMenuButtons; }
    QList<bool> MenuGroupStarts() const { return FGroupStarts; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void CreateWebView();
    // The start link, or while none is set a line saying where it goes.
    void LoadStartLink(QWebEngineView& View);
    void NavigationCompleted(const QString& Title);
    QWidget* FMain = nullptr;
    QWidget* menuColumn = nullptr;
    QVBoxLayout* menuLayout = nullptr;
    QWidget* tabHome = nullptr;
    QWidget* containerPanel = nullptr;
    QWidget* panOnlineInfo = nullptr;
    QToolButton* imExtendInfo = nullptr;
    QWidget* panOnlineInfoContent = nullptr;
    QList<QToolButton*> FMenuButtons;
    QList<bool> FGroupStarts;
    bool FExpanded = true;
    bool FWebViewFailed = false;
    std::function<void()> FReloadExamples;  // the examples pane's load, at each opening  // the engine's page process died since the last opening
};

}  // namespace kx
