/*
 * Builds and runs the start page that covers the main window: a command column beside recent
 * projects, examples, a preview and an online pane. The constructor makes the empty frame,
 * SetupForm fills it once the main window is known, and Popup refreshes and shows it; hiding keeps
 * it ready for the next Popup. The panels are placed by fractions of the available area, and a
 * resize caught in eventFilter leads through AlignForm to SetOnlineInfoExpanded, which shares out
 * the width. The online pane stays narrow until CreateWebView has made a browser, and a crash of
 * its page process narrows it again.
 */
#include "app/ui/KXBackstageViewFrm.h"

#include "app/ui/BackstageContainer.h"
#include "app/ui/GuardedWebView.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/LayoutPanel.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ProjectPreviewFrm.h"
#include "app/ui/RecentFilesNFoldersFrm.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrlQuery>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#ifdef KX_HAVE_WEBENGINE
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#endif

#include <cmath>
#include <cstring>
#include <type_traits>


namespace kx {

namespace {
// Gives an invalid colour when no lookup is installed; Popup then takes its own default.
QColor BackstageSkinColor(const char* Name)
{
    const auto& lookup = TSkinnedLayoutPanel::SkinColorLookup();
    return lookup ? lookup(QString::fromLatin1(Name)) : QColor();
}

#ifdef KX_HAVE_WEBENGINE
// A page process's end as the engine sent it. The bytes are read as an integer: loading
// them as the enumeration would assume one of its values, and an engine whose helper
// cannot start sends -1.
int TerminationStatusValue(const QWebEnginePage::RenderProcessTerminationStatus& Status)
{
    std::underlying_type_t<QWebEnginePage::RenderProcessTerminationStatus> Value;
    static_assert(sizeof Value == sizeof Status);
    std::memcpy(&Value, &Status, sizeof Value);
    return static_cast<int>(Value);
}
#endif
}  // namespace

// Makes the parts that need no main window. panOnlineInfo starts hidden on the form itself and is
// moved into the online container by SetupForm.
TKXBackstageViewForm::TKXBackstageViewForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("KXBackstageViewForm"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    menuColumn = new QWidget(this);
    menuColumn->setObjectName(QStringLiteral("RibbonBackstageViewMenu"));
    menuColumn->setFixedWidth(170);
    menuColumn->setAutoFillBackground(true);
    QPalette mp = menuColumn->palette();
    mp.setColor(QPalette::Window, QColor(43, 87, 154));
    mp.setColor(QPalette::ButtonText, Qt::white);
    menuColumn->setPalette(mp);
    menuLayout = new QVBoxLayout(menuColumn);
    menuLayout->setContentsMargins(0, 8, 0, 8);
    auto* back = new QToolButton(menuColumn);
    back->setObjectName(QStringLiteral("btBackstageBack"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    // Going back only hides the form; its panels and browser stay for the next Popup.
    connect(back, &QToolButton::clicked, this, [this] { hide(); });
    menuLayout->addWidget(back);
    auto* home = new QToolButton(menuColumn);
    home->setObjectName(QStringLiteral("tabHomeButton"));
    home->setText(QStringLiteral("Home"));
    home->setCheckable(true);
    home->setChecked(true);
    home->setAutoRaise(true);
    home->setToolButtonStyle(Qt::ToolButtonTextOnly);
    home->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    menuLayout->addWidget(home);
    // The stretch stays the last item of the column; SetupForm inserts its buttons just before it.
    menuLayout->addStretch(1);
    row->addWidget(menuColumn);

    tabHome = new QWidget(this);
    tabHome->setObjectName(QStringLiteral("tabHome"));
    // The panel layout depends on the width of tabHome, so eventFilter has to see its resize
    // events.
    tabHome->installEventFilter(this);
    containerPanel = new QWidget(tabHome);
    containerPanel->setObjectName(QStringLiteral("containerPanel"));
    containerPanel->setAutoFillBackground(true);
    containerPanel->setVisible(false);
    auto* fill = new QVBoxLayout(tabHome);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(containerPanel);
    row->addWidget(tabHome, 1);

    panOnlineInfo = new QWidget(this);
    panOnlineInfo->setObjectName(QStringLiteral("panOnlineInfo"));
    auto* info = new QHBoxLayout(panOnlineInfo);
    info->setContentsMargins(0, 0, 0, 0);
    imExtendInfo = new QToolButton(panOnlineInfo);
    imExtendInfo->setObjectName(QStringLiteral("imExtendInfo"));
    imExtendInfo->setAutoRaise(true);
    connect(imExtendInfo, &QToolButton::clicked, this, [this] {
        // isHidden reads the header's own flag, where isVisible would also be false whenever a
        // parent is hidden. Before SetupForm there is no container, and SetOnlineInfoExpanded
        // returns without doing anything.
        SetOnlineInfoExpanded(!(OnlineInfoContainer && !OnlineInfoContainer->Header()->isHidden()));
    });
    info->addWidget(imExtendInfo, 0, Qt::AlignTop);
    panOnlineInfoContent = new QWidget(panOnlineInfo);
    panOnlineInfoContent->setObjectName(QStringLiteral("panOnlineInfoContent"));
    auto* content = new QVBoxLayout(panOnlineInfoContent);
    content->setContentsMargins(0, 0, 0, 0);
    btResetBrowser = new QPushButton(QStringLiteral("Go to Kalorimax"), panOnlineInfoContent);
    btResetBrowser->setObjectName(QStringLiteral("btResetBrowser"));
    btResetBrowser->setVisible(false);
    connect(btResetBrowser, &QPushButton::clicked, this, &TKXBackstageViewForm::ResetBrowser);
    content->addWidget(btResetBrowser, 0, Qt::AlignRight);
    info->addWidget(panOnlineInfoContent, 1);
    panOnlineInfo->setVisible(false);
}

TKXBackstageViewForm::~TKXBackstageViewForm() = default;

// SetupForm, SetOnlineInfoExpanded and CreateWebView ask this same question, so they agree on
// whether the pane can open.
bool TKXBackstageViewForm::HasWebView()
{
#ifdef KX_HAVE_WEBENGINE
    // Headless runs (the test programs among them) switch the browser off: it starts a
    // whole web engine for a page nobody looks at.
    if (qEnvironmentVariableIsSet("KX_NO_WEB_VIEW")) return false;
    // Chromium's sandbox refuses to start as root and takes the whole program down with
    // it. A browser of outside pages is not run unsandboxed behind the user's back: as
    // root the pane stays collapsed unless the sandbox was switched off on purpose.
    return WebEngineCanStart();
#else
    return false;
#endif
}

// May be called again: the main window and the forwards are then replaced, while buttons are made
// only as long as there are none and panels only while MainBodyPanel is null.
void TKXBackstageViewForm::SetupForm(const TBackstageViewSetupInput& Input)
{
    containerPanel->setVisible(false);
    FMain = Input.kxMain;
    // As a child of the main window the form can take that window's rect() as its own geometry,
    // both in Popup and on a resize.
    if (FMain && parentWidget() != FMain) setParent(FMain);
    if (FMain) FMain->installEventFilter(this);
    // The old File menu's plain commands become the column's buttons; a separator starts
    // a new group, and so does the first button.
    if (Input.oldFileSubItem && FMenuButtons.isEmpty()) {
        bool pendingGroup = true;
        // Position of the closing stretch. With the back button, Home and the stretch the count is
        // 3, so the first command goes in at 2, and at++ keeps the following ones in menu order.
        int at = menuLayout->count() - 1;
        for (QAction* a : Input.oldFileSubItem->actions()) {
            if (a->isSeparator()) {
                pendingGroup = true;
                continue;
            }
            if (a->menu() || a->text().isEmpty()) continue;
            // The line is drawn only when a further button follows: New, separator, Save puts New
            // at 2, the line at 3 and Save at 4. Separators at the start or end of the menu, or
            // several in a row, add no extra line.
            if (pendingGroup && !FMenuButtons.isEmpty()) {
                auto* line = new QFrame(menuColumn);
                line->setFrameShape(QFrame::HLine);
                menuLayout->insertWidget(at++, line);
            }
            auto* b = new QToolButton(menuColumn);
            b->setObjectName(QStringLiteral("bbt") + a->objectName());
            b->setText(QString(a->text()).remove(QLatin1Char('&')));
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The action is the context object, so the connection ends with it and a click cannot
            // reach a deleted action. The view hides first, so a command that opens a dialog does
            // not leave the start page standing behind it.
            connect(b, &QToolButton::clicked, a, [this, a] {
                hide();
                a->trigger();
            });
            menuLayout->insertWidget(at++, b);
            FMenuButtons << b;
            FGroupStarts << pendingGroup;
            pendingGroup = false;
        }
    }
    // The lambdas below read these members at the time of the call, so a later SetupForm with
    // other forwards takes effect without rebuilding the panels.
    OpenRecentProjectForward = Input.OpenRecentForward;
    OpenKXLoadBtnForward = Input.OpenKXLoadBtnForward;
    if (MainBodyPanel) return;

    MainBodyPanel = new TSkinnedLayoutPanel(containerPanel, QStringLiteral("Ribbon"), QStringLiteral("BackstageViewBackground"));
    MainBodyPanel->setObjectName(QStringLiteral("MainBodyPanel"));
    MainBodyPanel->SetBackgroundSkinColor(QStringLiteral("Ribbon"), QStringLiteral("TabBackground"));
    // Stays off while the panels are being added; Popup switches it on.
    MainBodyPanel->AllowResize = false;
    MainBodyPanel->SetRoundCorners({true, false, false, false});

    // The numbers are width, height, left and top as fractions of MainBodyPanel: 62% wide, 40%
    // high, 2% from the left and 58% down. SetOnlineInfoExpanded later replaces the size.
    RecentContainer = new TBackStageContainer(MainBodyPanel, 0.62, 0.4, 0.02, 0.58);
    RecentContainer->setObjectName(QStringLiteral("RecentContainer"));
    RecentContainer->SetRoundCorners({false, false, true, true});
    RecentForm = new TRecentFilesNFoldersForm(this);
    // The form itself stays hidden; only its tab control is used, moved into the container. Qt
    // hides a widget when its parent changes, so Popup makes that control visible.
    RecentForm->setVisible(false);
    QWidget* tabs = RecentForm->TabControl();
    tabs->setParent(RecentContainer->Body());
    auto* recentLayout = new QVBoxLayout(RecentContainer->Body());
    recentLayout->setContentsMargins(20, 8, 20, 8);
    recentLayout->addWidget(tabs);
    RecentForm->OnOpenFile = [this](const QString& f) {
        if (OpenRecentProjectForward) OpenRecentProjectForward(f);
    };
    RecentForm->OpenKXLoadBtnForward = [this](QObject* s) {
        if (OpenKXLoadBtnForward) OpenKXLoadBtnForward(s);
    };

    PreviewContainer = new TLayoutPanel(MainBodyPanel, 0.25, 0.56, 0.39, 0.02);
    PreviewContainer->setObjectName(QStringLiteral("PreviewContainer"));
    PreviewForm = new TProjectPreviewForm(PreviewContainer);
    auto* previewLayout = new QVBoxLayout(PreviewContainer);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(PreviewForm);
    PreviewForm->OnOpenFile = [this](const QString& f) {
        if (OpenRecentProjectForward) OpenRecentProjectForward(f);
    };
    // The recent files and the examples pane share this one preview, so it has to exist before
    // either is linked to it.
    RecentForm->SetPreviewForm(PreviewForm);

    ExampleContainer = new TBackStageContainer(MainBodyPanel, 0.37, 0.56, 0.02, 0.02);
    ExampleContainer->setObjectName(QStringLiteral("ExampleContainer"));
    ExampleContainer->SetRoundCorners({true, false, false, false});
    ExampleContainer->SetTitle(QStringLiteral("Project Examples"));
    auto* exampleLayout = new QVBoxLayout(ExampleContainer->Body());
    // The examples pane is an optional service. Without it a label takes its place, and Popup
    // checks FReloadExamples before calling it.
    if (MainFormServices().CreateExamplesPane) {
        exampleLayout->setContentsMargins(4, 4, 4, 4);
        exampleLayout->addWidget(MainFormServices().CreateExamplesPane(
            ExampleContainer->Body(), PreviewForm,
            [this](const QString& f) {
                if (OpenRecentProjectForward) OpenRecentProjectForward(f);
            },
            FReloadExamples));
    } else {
        auto* noExamples = new QLabel(QStringLiteral("The online project examples are not part of this build."),
                                      ExampleContainer->Body());
        noExamples->setObjectName(QStringLiteral("lbNoExamples"));
        noExamples->setWordWrap(true);
        exampleLayout->addWidget(noExamples, 0, Qt::AlignTop);
    }

    OnlineInfoContainer = new TBackStageContainer(MainBodyPanel, 0.32, 0.96, 0.66, 0.02);
    OnlineInfoContainer->setObjectName(QStringLiteral("OnlineInfoContainer"));
    OnlineInfoContainer->SetUseOnlineInfoColor(true);
    OnlineInfoContainer->SetTitle(QStringLiteral("Online Information"));
    panOnlineInfo->setParent(OnlineInfoContainer->Body());
    auto* onlineLayout = new QVBoxLayout(OnlineInfoContainer->Body());
    onlineLayout->setContentsMargins(0, 15, 15, 15);
    onlineLayout->addWidget(panOnlineInfo);
    // The constructor hid this panel and the change of parent hides it too, so it has to be shown
    // explicitly.
    panOnlineInfo->setVisible(true);
    // Where a browser can run, the state is left to AlignForm, which decides once the form has a
    // size.
    if (!HasWebView()) SetOnlineInfoExpanded(false);
    MainBodyPanel->Align();
}

// Fills the lists before the form is shown and lays the panels out afterwards, when tabHome has
// its width. CreateWebView comes last, so the web engine first starts when the page is actually
// opened.
void TKXBackstageViewForm::Popup()
{
    if (FMain) setGeometry(FMain->rect());
    if (RecentForm) {
        RecentForm->LoadRecentFiles();
        RecentForm->TabControl()->setVisible(true);
        PreviewForm->update();
    }
    if (FReloadExamples) FReloadExamples();
    QPalette p = containerPanel->palette();
    const QColor back = BackstageSkinColor("BackstageViewBackground");
    p.setColor(QPalette::Window, back.isValid() ? back : QColor(235, 238, 242));
    containerPanel->setPalette(p);
    containerPanel->setVisible(true);
    show();
    raise();
    if (MainBodyPanel) {
        MainBodyPanel->AllowResize = true;
        AlignForm();
        MainBodyPanel->Align();
    }
    CreateWebView();
}

// Gives the state in force, not the one asked for: a request to expand that SetOnlineInfoExpanded
// turned down reads as false.
bool TKXBackstageViewForm::OnlineInfoExpanded() const
{
    return FExpanded;
}

void TKXBackstageViewForm::SetOnlineInfoExpanded(bool Expanded)
{
    if (!OnlineInfoContainer) return;
    // Without the embedded browser there is nothing to expand to.
    if (!HasWebView() || !RightSideBrowser || FWebViewFailed) Expanded = false;
    FExpanded = Expanded;
    double w;
    if (Expanded) {
        OnlineInfoContainer->RoundCornerSize = 50;
        imExtendInfo->setArrowType(Qt::RightArrow);
        OnlineInfoContainer->SetUseOnlineInfoColor(true);
        // From 1800 pixels on the pane keeps a fixed 576, which is 0.32 of 1800, so both cases
        // meet there; 2400 pixels give 0.24.
        w = tabHome->width() >= 1800 ? 576.0 / tabHome->width() : 0.32;
    } else {
        OnlineInfoContainer->RoundCornerSize = 20;
        imExtendInfo->setArrowType(Qt::LeftArrow);
        OnlineInfoContainer->SetUseOnlineInfoColor(false);
        w = 0.02;
    }
    // What remains after the pane and three gaps of 0.02: at the left edge, before the pane and at
    // the right edge. With w at 0.32, r is 0.62: the examples take 0.372 and the preview 0.248,
    // starting at 0.392. Collapsed, w is 0.02 and r is 0.92.
    const double r = 0.94 - w;
    RecentContainer->SetRelSize(r, 0.4);
    ExampleContainer->SetRelSize(r * 0.6, 0.56);
    PreviewContainer->SetRelSize(r * 0.4, 0.56);
    PreviewContainer->SetRelPosition(r * 0.6 + 0.02, 0.02);
    OnlineInfoContainer->SetRelSize(w, 0.96);
    OnlineInfoContainer->SetRelPosition(1 - w - 0.02, 0.02);
    OnlineInfoContainer->Header()->setVisible(Expanded);
    // The toggle button sits outside this content, so it remains in the narrow pane and can open
    // it again.
    panOnlineInfoContent->setVisible(Expanded);
    OnlineInfoContainer->PlaceParts();
    if (MainBodyPanel) MainBodyPanel->Align();
}

// The width alone decides, so a state chosen with the toggle button lasts until the next resize or
// Popup.
void TKXBackstageViewForm::AlignForm()
{
    const QWidget* main = FMain ? FMain : window();
    // Before the view has its final size there is nothing to lay out.
    if (main && int(std::lround(0.7 * main->width())) >= tabHome->width()) return;
    // The command column takes 170 pixels: a main window 1600 wide leaves tabHome 1430 and asks
    // for the expanded pane, one of 1500 leaves 1330 and collapses it.
    if (OnlineInfoContainer) {
        // The skins here have one colour palette, so only the width decides.
        SetOnlineInfoExpanded(tabHome->width() > 1400);
        MainBodyPanel->AllowResize = true;
    }
}

// Joins the host from the settings, a slash if it lacks one, the redirect page and two query
// items. An empty result means that no host is set, which LoadStartLink tests for.
QUrl TKXBackstageViewForm::StartLink()
{
    TQELVerReg* reg = QELVerReg();
    // No address is built in: an unset host leaves the pane empty and contacts nobody.
    QString host = reg->AXReadString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), QString(), false).trimmed();
    if (host.isEmpty()) return {};
    if (!host.endsWith(QLatin1Char('/'))) host += QLatin1Char('/');
    const QString id = reg->AXReadString(QStringLiteral("UI"), QStringLiteral("V5SiteLink"), QStringLiteral("KxENV5"), true);
    QUrl url(host + QStringLiteral("redirectUrl.php"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("category"), QStringLiteral("Kalorimax"));
    q.addQueryItem(QStringLiteral("id"), id);
    url.setQuery(q);
    return url;
}

#ifdef KX_HAVE_WEBENGINE
void TKXBackstageViewForm::LoadStartLink(QWebEngineView& View)
{
    const QUrl url = StartLink();
    // The message is set as local HTML, so without an address no page is requested.
    if (url.isEmpty())
        View.setHtml(QStringLiteral("<html><body style='font-family:sans-serif'><p>The start page's news need "
                                    "their web address: set \"OnlineInfoHost\" in the settings' section "
                                    "\"UI\".</p></body></html>"));
    else
        View.load(url);
}
#endif

// Returns false for a refused address and also when no ShellOpen service is installed. The
// new-window handler ignores the result, so such a request simply ends there.
bool TKXBackstageViewForm::OpenNewWindowExternally(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    // Only web addresses leave the program; "file:", "javascript:" and the like could
    // start anything on this machine.
    if (!Url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    const TMainFormServices& services = MainFormServices();
    return services.ShellOpen && services.ShellOpen(Url.toString(QUrl::FullyEncoded), {});
}

// The browser profile and its cache live in this folder and ResetBrowser deletes it, so they take
// the path from this one place.
QString TKXBackstageViewForm::WebViewDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("KalorimaxWebView"));
}

void TKXBackstageViewForm::ResetBrowser()
{
    // Both paths are made absolute so that the prefix test compares like with like. The slash
    // added there keeps a sibling folder "data2" from passing as one below "data".
    const QString base = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).absolutePath();
    const QString folder = QDir(WebViewDataFolder()).absolutePath();
    // Only the web view's own folder, and only while it lies below the data folder.
    if (!base.isEmpty() && folder.startsWith(base + QLatin1Char('/')) && QDir(folder).exists())
        QDir(folder).removeRecursively();  // a file in use may stay: ignored
#ifdef KX_HAVE_WEBENGINE
    // The existing view goes back to the start address; the browser object is not rebuilt.
    if (auto* view = qobject_cast<QWebEngineView*>(RightSideBrowser)) LoadStartLink(*view);
#endif
}

// Offers the way back once a page of another site is shown. The title alone decides:
// loadFinished's success flag is not passed on, so a page that failed to load also gets the button
// unless its title holds the word.
void TKXBackstageViewForm::NavigationCompleted(const QString& Title)
{
    const bool ours = QLocale().toLower(Title).contains(QStringLiteral("kalorimax"));
    btResetBrowser->setVisible(!ours);
}

// Runs at the end of each Popup. The browser is built the first time the pane exists and the
// engine can start; later calls just load the start page again.
void TKXBackstageViewForm::CreateWebView()
{
#ifdef KX_HAVE_WEBENGINE
    if (!OnlineInfoContainer || !HasWebView()) return;
    if (!RightSideBrowser) {
        // A named profile keeps its data on disk; it is pointed at WebViewDataFolder so that
        // ResetBrowser knows what to clear.
        auto* profile = new QWebEngineProfile(QStringLiteral("KalorimaxWebView"), this);
        profile->setPersistentStoragePath(WebViewDataFolder());
        profile->setCachePath(QDir(WebViewDataFolder()).filePath(QStringLiteral("Cache")));
        // The cast gives null for the text view that stands in when the engine cannot start;
        // RightSideBrowser then stays unset and the pane collapsed.
        auto* view = qobject_cast<QWebEngineView*>(NewGuardedWebView(panOnlineInfoContent));
        if (!view) return;
        view->setObjectName(QStringLiteral("RightSideBrowser"));
        // A page is tied to its profile when it is constructed, so the view gets a page made on
        // this profile in place of its default one.
        auto* page = new QWebEnginePage(profile, view);
        view->setPage(page);
        connect(page, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
            // Never a second web view: the desktop browser or nothing.
            OpenNewWindowExternally(request.requestedUrl());
        });
        connect(view, &QWebEngineView::loadFinished, this, [this, view](bool) { NavigationCompleted(view->title()); });
        // A web engine that cannot run its pages leaves the pane collapsed; the rest of
        // the start page works on. Anything but a normal end, also a status the
        // enumeration does not know, counts as a crash.
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](const QWebEnginePage::RenderProcessTerminationStatus& Status, int) {
                    if (TerminationStatusValue(Status) == QWebEnginePage::NormalTerminationStatus) return;
                    // The flag outlasts this call: AlignForm may ask for the expanded pane at the
                    // next resize, and the flag makes SetOnlineInfoExpanded refuse.
                    FWebViewFailed = true;
                    SetOnlineInfoExpanded(false);
                });
        panOnlineInfoContent->layout()->addWidget(view);
        RightSideBrowser = view;
        // Has to follow the assignment above. Popup's own AlignForm ran while RightSideBrowser was
        // null, which forced the pane to collapse; now it can expand.
        AlignForm();
    }
    if (auto* view = qobject_cast<QWebEngineView*>(RightSideBrowser)) {
        FWebViewFailed = false;  // each opening gives the engine a new page
        LoadStartLink(*view);
    }
#endif
}

// The panels follow the resize of tabHome in eventFilter, so nothing is laid out here.
void TKXBackstageViewForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

bool TKXBackstageViewForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == tabHome && e->type() == QEvent::Resize && MainBodyPanel) {
        MainBodyPanel->AllowResize = false;
        AlignForm();
        // Set here as well because AlignForm returns early, without setting it, while the view
        // lacks its final size.
        MainBodyPanel->AllowResize = true;
        MainBodyPanel->Align();
    }
    // A hidden form is left alone; Popup takes over the main window's size when it opens.
    if (Watched == FMain && e->type() == QEvent::Resize && isVisible()) setGeometry(FMain->rect());
    return QWidget::eventFilter(Watched, e);
}

}  // namespace kx
