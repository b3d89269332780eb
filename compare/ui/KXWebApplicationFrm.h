// The host of an embedded web application: a borderless window with a web view that
// loads a page from the "WebElements" folder next to the program and carries named JSON
// messages between the program and the page. A message to the page becomes a DOM event
// on the page's window (its name the subject, its detail the payload), always preceded
// in the same script by "app-launch" with the launch data: the data items' names and
// colours, the energy carriers, the colour palette and the owner's texts. Messages
// wait in a queue until the page has loaded. The page posts JSON texts with "subject"
// and "data" to the host object of a web channel whose script the host injects.
//
// Payloads enter the page as script: each is parsed and written again as JSON first,
// so no text reaches the page as code. The view navigates only inside its
// application's folder, opens no pop-ups and loads nothing remote. Main thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include <deque>
#include <functional>
#include <utility>

namespace kx {

class TWebApplicationForm;
using TWebMessageEvent =
    std::function<void(TWebApplicationForm* Sender, const QString& ASubject, const QString& AData)>;
using TWebTranslations = QMap<QString, QString>;

class TWebApplicationForm : public QWidget {
    Q_OBJECT
public:
    // AWebAppPath: the start page below "WebElements" ("sankey/index.html"; "\" counts as
    // "/").
    explicit TWebApplicationForm(const QString& AWebAppPath, QWidget* AOwner = nullptr);
    ~TWebApplicationForm() override;

    // Makes AParent the host's parent, fills it and starts loading the page.
    void AttachTo(QWidget* AParent);
    // Sends at once while the page is ready, else queues the message.
    void SendMessage(const QString& ASubject, const QString& AData);
    // The launch data alone, when the page is ready.
    void RefreshLaunchData();
    // Forgets the queue and loads the page again past the browser's cache.
    void Reload();
    // The launch data's JSON text, built from the current alternative.
    virtual QString BuildLaunchData();

    // The script that raises the event ASubject with APayload, the payload parsed and
    // written again; empty when APayload is not a JSON object or array.
    static QString EventScript(const QString& ASubject, const QString& APayload);
    // The folder the applications lie in: "WebElements" next to the program unless a
    // test set another one (empty: the default again).
    static QString WebElementsFolder();
    static void SetWebElementsFolder(const QString& AFolder);
    // Whether a web view can run here: built in, and not as root with the browser's
    // sandbox on (which would end the program). Why: the reason when not.
    static bool WebViewAvailable(QString* Why = nullptr);
    // The default user-data folder: below the program's data folder, shared by every
    // instance of the program.
    static QString DefaultUserDataFolder();

    QString StartAddress(bool CacheBust) const;
    // Why the page did not come (for the message the window shows): no web view here and
    // its reason, or the page's file that did not load.
    QString FailureReason() const;
    bool PageReady() const { return FPageReady; }
    QString WebAppPath() const { return FWebAppPath; }
    QString UserDataFolder() const { return FUserDataFolder; }
    void SetUserDataFolder(const QString& AFolder) { FUserDataFolder = AFolder; }
    const TWebTranslations* Translations() const { return FTranslations; }
    void SetTranslations(const TWebTranslations* ATranslations) { FTranslations = ATranslations; }
    // The web view (a QWebEngineView), or the label that says why there is none.
    QWidget* Browser() const { return FBrowser; }

    std::function<void(TWebApplicationForm* Sender)> OnNavigationError;
    TWebMessageEvent OnMessage;

    // Called by the web channel's host object with what the page posted.
    void WebMessageReceived(const QJsonValue& AMessage);

signals:
    // After each navigation's end: the page is ready (Ok) or it failed.
    void PageLoaded(bool Ok);

private:
    void Navigate(bool CacheBust);
    void NavigationCompleted(bool Ok);
    void NavigationFailed();
    void FlushQueue();
    void QueueScript(const QString& AScript);
    void RunScript(const QString& AScript);
    void EnsurePage();

    QWidget* FBrowser = nullptr;
    QString FWebAppPath;
    QString FUserDataFolder;
    bool FPageReady = false;
    bool FHasPage = false;
    bool FNavigating = false;
    std::deque<std::pair<QString, QString>> FPendingQueue;
    const TWebTranslations* FTranslations = nullptr;
};

// A web application's report window closed: only hidden (the page stays loaded for the
// next showing), and the main window's report buttons unchecked.
void WebReportClosed();

// What the page posts reaches the host through this object of the web channel.
class TWebHostObject : public QObject {
    Q_OBJECT
public:
    explicit TWebHostObject(TWebApplicationForm* Host) : QObject(Host), FHost(Host) {}
    Q_INVOKABLE void post(const QJsonValue& Message) { FHost->WebMessageReceived(Message); }

private:
    TWebApplicationForm* FHost;
};

}  // namespace kx
