/*
 * Loads a local web page into a widget and carries named JSON events between it and the program.
 * The first navigation makes the page, its channel and its injected bridge script; each navigation
 * clears the ready flag, and messages sent before a load ends well collect in a queue that then
 * goes out as one script. Scripts run through the event loop, in the order they were posted. Texts
 * from the page are parsed and reach the owner's callback as subject and data. Hosts with the same
 * user-data folder share one browser profile, and with it the request filter and download
 * handling. Without a web view a label stands in, and navigation ends in the error callback.
 */
#include "compare/ui/KXWebApplicationFrm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "app/ui/GuardedWebView.h"
#include "app/ui/KXMainFrm.h"
#include "diagram/KXSkinController.h"
#include "document/KVBaseData.h"
#include "foundation/axsDialogs.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

#ifdef KX_HAVE_WEBENGINE
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEngineDownloadRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#include <QtWebEngineWidgets/QWebEngineView>
#endif


#include <cstring>
#include <type_traits>

namespace kx {

// Unity batches put other files beside this one: its helpers have a namespace of their own.
namespace webapp {

// The setter writes and the getter reads this one string through the returned reference. Empty
// means that no other folder is set.
QString& WebElementsOverride()
{
    static QString folder;
    return folder;
}

// The JSON text of any value (a string quoted, null as "null").
QString JsonText(const QJsonValue& V)
{
    if (V.isObject()) return QString::fromUtf8(QJsonDocument(V.toObject()).toJson(QJsonDocument::Compact));
    if (V.isArray()) return QString::fromUtf8(QJsonDocument(V.toArray()).toJson(QJsonDocument::Compact));
    // A QJsonDocument holds only an object or an array, so any other value is wrapped in an array
    // of one and the two brackets are cut off: the text ab becomes ["ab"], then "ab" with its
    // quotes and escapes intact.
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

// Red, green and blue from the lowest byte up, each as two upper-case hex digits.
QString ColorText(int32_t Color)
{
    const auto c = uint32_t(Color);
    // 0x00FF8040 gives 40, 80 and FF, so "4080FF". The zero-padded width of 2 keeps the text at
    // six digits, and the highest byte is dropped.
    return QStringLiteral("%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool InsideFolder(const QUrl& Url, const QString& Folder)
{
    if (!Url.isLocalFile()) return false;
    // Cleaning resolves ".." steps before the comparison: "/web/app/../other" is compared as
    // "/web/other" and so is not inside "/web/app". A query in the address plays no part, as the
    // local file path leaves it out.
    const QString path = QDir::cleanPath(Url.toLocalFile());
    const QString root = QDir::cleanPath(Folder);
    // The added slash keeps a sibling whose name merely begins alike, such as "/web/app2" beside
    // "/web/app", from counting as inside.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

#ifdef KX_HAVE_WEBENGINE
// A page process's end as the engine sent it, read as an integer: an engine whose helper
// cannot start sends a value the enumeration does not have.
int TerminationStatusValue(const QWebEnginePage::RenderProcessTerminationStatus& Status)
{
    std::underlying_type_t<QWebEnginePage::RenderProcessTerminationStatus> Value;
    static_assert(sizeof Value == sizeof Status);
    // The bytes are copied because an enumeration object holding a value outside its range must
    // not be read as that enumeration. The assertion above guarantees that the copy covers the
    // whole value.
    std::memcpy(&Value, &Status, sizeof Value);
    return static_cast<int>(Value);
}

// Nothing from outside the applications' folder: no remote address, no other file.
class TLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Runs for the requests of each page on the profile. Addresses with the three schemes below
    // pass without a folder check; all others must lie in the folder of all applications, which is
    // wider than the single application folder that limits navigation. A page can thus load a file
    // from a neighbouring application but not navigate to it. The folder is asked for anew each
    // time, so a changed setting applies at once.
    void interceptRequest(QWebEngineUrlRequestInfo& Info) override
    {
        const QUrl url = Info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("qrc"))
            return;
        if (!InsideFolder(url, TWebApplicationForm::WebElementsFolder())) Info.block(true);
    }
};

// The page stays inside its application's folder and opens no windows.
class TWebAppPage : public QWebEnginePage {
public:
    TWebAppPage(QWebEngineProfile* Profile, QString Folder, QObject* Parent)
        : QWebEnginePage(Profile, Parent), FFolder(std::move(Folder))
    {
    }

protected:
    // Neither the navigation type nor the frame is looked at, so the folder rule holds for links,
    // scripts and sub-frames alike. Addresses that are not local files are refused too, "data" and
    // "blob" among them.
    bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool) override { return InsideFolder(Url, FFolder); }
    // Returning no page makes the engine drop the request for a new window.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QString FFolder;
};

// One profile per user-data folder for the whole process: two profiles on one folder
// would share its files unknowingly.
QWebEngineProfile* ProfileFor(const QString& Folder)
{
    // The QPointer turns null when its profile is destroyed, so a later lookup makes a new profile
    // instead of returning a dangling one.
    static QHash<QString, QPointer<QWebEngineProfile>> profiles;
    // The absolute, cleaned path is the key, so different spellings of one folder, such as
    // "/data/x/../web" and "/data/web", find the same profile.
    const QString key = QDir::cleanPath(QDir(Folder).absolutePath());
    if (QWebEngineProfile* p = profiles.value(key)) return p;
    QDir().mkpath(key);
    // The application is the parent, so the profile outlives the form that first asked for it and
    // can serve later ones. Giving it a storage name makes it a profile that keeps its data on
    // disk.
    auto* p = new QWebEngineProfile(QStringLiteral("KalorimaxWebApps-%1").arg(qHash(key), 0, 16),
                                    QCoreApplication::instance());
    p->setPersistentStoragePath(key);
    p->setCachePath(key + QStringLiteral("/Cache"));
    p->setHttpAcceptLanguage(QStringLiteral("en-GB"));
    p->setUrlRequestInterceptor(new TLocalOnlyInterceptor(p));
    // What a page saves as a download (a file it made itself) goes where the user
    // chooses in the program's save dialog; nothing else is downloaded.
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p, [](QWebEngineDownloadRequest* Download) {
        const QString scheme = Download->url().scheme();
        QString file = Download->suggestedFileName();
        int32_t filterIndex = 1;
        const QString ext = QFileInfo(file).suffix();
        bool chosen = false;
        try {
            // The scheme is tested first, so a download of another kind is cancelled without a
            // dialog. For "chart.csv" the filter reads "CSV|*.csv"; a name without a suffix gets
            // "*|*".
            chosen = (scheme == QLatin1String("blob") || scheme == QLatin1String("data")) &&
                     axsSaveFileDlg(
                         QStringLiteral("WebApplicationDownload"), file,
                         ext.isEmpty() ? QStringLiteral("*|*") : QStringLiteral("%1|*.%2").arg(ext.toUpper(), ext), ext,
                         filterIndex);
        } catch (const std::exception&) {
            // No dialog can be shown (an unattended run): nothing is saved.
        }
        // A refused scheme, a dialog the user left without choosing and a dialog that threw all
        // arrive here with chosen still false.
        if (!chosen) {
            Download->cancel();
            return;
        }
        const QFileInfo target(file);
        // Folder and name must be set before accept(), which starts the download and fixes its
        // target.
        Download->setDownloadDirectory(target.absolutePath());
        Download->setDownloadFileName(target.fileName());
        Download->accept();
    });
    profiles.insert(key, p);
    return p;
}

// window.kxHost.postMessage(text) for the page; what it posts before the channel is up
// waits.
const char kBridgeScript[] = R"JS(
(function () {
  if (window.kxHost) return;
  var pending = [], host = null;
  window.kxHost = { postMessage: function (m) { if (host) host.post(m); else pending.push(m); } };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.kxHost;
    pending.forEach(function (m) { host.post(m); });
    pending = [];
  });
})();
)JS";
#endif

}  // namespace webapp

// Makes only the view or its substitute label; the page and profile wait for the first navigation.
// The user-data folder can therefore still be changed between construction and AttachTo.
TWebApplicationForm::TWebApplicationForm(const QString& AWebAppPath, QWidget* AOwner)
    : QWidget(AOwner),
      FWebAppPath(QString(AWebAppPath).replace(QLatin1Char('\\'), QLatin1Char('/'))),
      FUserDataFolder(DefaultUserDataFolder())
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QString());
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QString why;
    if (WebViewAvailable(&why)) {
#ifdef KX_HAVE_WEBENGINE
        FBrowser = NewGuardedWebView(this, true);
        FBrowser->setObjectName(QStringLiteral("FBrowser"));
#endif
    } else {
        auto* label = new QLabel(why, this);
        label->setObjectName(QStringLiteral("FBrowser"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // FBrowser holds either kind of widget, so code that needs the view casts to
        // QWebEngineView and treats a null result as "no web view".
        FBrowser = label;
    }
    layout->addWidget(FBrowser);
    // The palette is part of the launch data, so a skin change sends it again. The handler is
    // registered under this object and the name; the destructor must use the same pair to remove
    // it.
    if (TKXSkinController* skin = KXSkinController())
        skin->RegisterSkinChangeHandler(this, QStringLiteral("RefreshLaunchData"),
                                        [this](TKXSkinController&) { RefreshLaunchData(); });
}

TWebApplicationForm::~TWebApplicationForm()
{
    // The registered handler captures this object, so it has to be removed before the object is
    // gone.
    if (TKXSkinController* skin = KXSkinController())
        skin->UnregisterSkinChangeHandler(this, QStringLiteral("RefreshLaunchData"));
#ifdef KX_HAVE_WEBENGINE
    // The page goes before its profile may.
    if (auto* view = qobject_cast<QWebEngineView*>(FBrowser)) delete view->page();
#endif
}

QString TWebApplicationForm::WebElementsFolder()
{
    const QString& o = webapp::WebElementsOverride();
    return o.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("WebElements")) : o;
}

void TWebApplicationForm::SetWebElementsFolder(const QString& AFolder)
{
    webapp::WebElementsOverride() = AFolder;
}

bool TWebApplicationForm::WebViewAvailable(QString* Why)
{
#ifdef KX_HAVE_WEBENGINE
    return WebEngineCanStart(Why, true);
#else
    if (Why) *Why = tr("This build of the program has no web view.");
    return false;
#endif
}

QString TWebApplicationForm::DefaultUserDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("WebApplications"));
}

QString TWebApplicationForm::StartAddress(bool CacheBust) const
{
    QUrl url = QUrl::fromLocalFile(QDir(WebElementsFolder()).filePath(FWebAppPath));
    if (CacheBust) {
        // The clock reading differs from one reload to the next, so the query gives the page an
        // address the cache does not hold. The file it names stays the same.
        QElapsedTimer clock;
        clock.start();
        url.setQuery(QStringLiteral("_cb=%1").arg(clock.msecsSinceReference()));
    }
    return url.toString();
}

// The reason is worked out when asked for, not stored at the failure: first whether a web view can
// run at all, then whether the file exists, and otherwise that the load itself failed.
QString TWebApplicationForm::FailureReason() const
{
    QString why;
    if (!WebViewAvailable(&why)) return why;
    const QString file = QDir(WebElementsFolder()).filePath(FWebAppPath);
    if (!QFileInfo::exists(file)) return tr("Its page %1 is missing.").arg(QDir::toNativeSeparators(file));
    return tr("Its page %1 did not load.").arg(QDir::toNativeSeparators(file));
}

void TWebApplicationForm::EnsurePage()
{
#ifdef KX_HAVE_WEBENGINE
    auto* view = qobject_cast<QWebEngineView*>(FBrowser);
    // The page is made once and reused by later navigations. Its application folder and profile
    // are fixed here, so a user-data folder set afterwards has no effect on this host.
    if (!view || FHasPage) return;
    FHasPage = true;
    // For "sankey/index.html" this is the "sankey" folder below the web elements, the limit for
    // the page's navigation.
    const QString appFolder = QFileInfo(QDir(WebElementsFolder()).filePath(FWebAppPath)).absolutePath();
    auto* page = new webapp::TWebAppPage(webapp::ProfileFor(FUserDataFolder), appFolder, view);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page loaded from disk needs this to read its own neighbouring files; the request filter
    // still limits which ones.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    auto* channel = new QWebChannel(page);
    // The name must match channel.objects.kxHost in the bridge script. The host object is a child
    // of this form, while the channel belongs to the page.
    channel->registerObject(QStringLiteral("kxHost"), new TWebHostObject(this));
    // Channel, bridge and scripts sent later all use the main world, the one the page's own code
    // runs in. In another world the page would not see window.kxHost.
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (api.open(QIODevice::ReadOnly)) source = QString::fromUtf8(api.readAll());
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("kxHostBridge"));
    // Qt's channel library goes in front because the bridge script uses its QWebChannel class as
    // soon as it runs.
    bridge.setSourceCode(source + QLatin1String(webapp::kBridgeScript));
    // At document creation the bridge runs before the page's own scripts, so they find
    // window.kxHost from their first line.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    page->scripts().insert(bridge);
    view->setPage(page);
    // Only the host's own navigations count: a link of the page that the page refused
    // ends a load too, and leaves the page as it was.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        // Navigate sets this flag and the first load end after it clears it, so one navigation is
        // reported once.
        if (!FNavigating) return;
        FNavigating = false;
        NavigationCompleted(Ok);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](const QWebEnginePage::RenderProcessTerminationStatus& Status, int) {
                // An orderly end of the page process is no failure. After any other end the ready
                // flag falls, and messages queue until a new load succeeds.
                if (webapp::TerminationStatusValue(Status) == QWebEnginePage::NormalTerminationStatus) return;
                FPageReady = false;
                NavigationFailed();
            });
#endif
}

void TWebApplicationForm::AttachTo(QWidget* AParent)
{
    setWindowFlag(Qt::FramelessWindowHint, false);
    setParent(AParent);
    if (AParent) {
        // A layout the parent already has is reused and the host added to it; only a bare parent
        // gets a new one without margins.
        if (!AParent->layout()) {
            auto* l = new QVBoxLayout(AParent);
            l->setContentsMargins(0, 0, 0, 0);
        }
        AParent->layout()->addWidget(this);
    }
    // setParent hides a widget, so it must be shown again even if it was visible before.
    show();
    Navigate(false);
}

// The ready flag falls before anything else, so messages sent during the load are queued and do
// not go to the page being replaced. Without a view the failure is posted to the event loop, so
// the error callback never runs inside the caller.
void TWebApplicationForm::Navigate(bool CacheBust)
{
    FPageReady = false;
#ifdef KX_HAVE_WEBENGINE
    EnsurePage();
    if (auto* view = qobject_cast<QWebEngineView*>(FBrowser)) {
        // Must be set before load(), as a load end that arrives with the flag down is ignored.
        FNavigating = true;
        view->load(QUrl(StartAddress(CacheBust)));
        return;
    }
#endif
    // No web view: the page can never load.
    QMetaObject::invokeMethod(
        this, [this] { NavigationFailed(); }, Qt::QueuedConnection);
}

void TWebApplicationForm::Reload()
{
    // Only messages still waiting are dropped; those sent after this call wait for the new page.
    FPendingQueue.clear();
    Navigate(true);
}

void TWebApplicationForm::NavigationCompleted(bool Ok)
{
    if (Ok) {
        // The flag must be up before FlushQueue, which does nothing while the page is not ready.
        // PageLoaded comes last, so a message its receiver sends runs after the queued ones.
        FPageReady = true;
        FlushQueue();
    } else {
        FPageReady = false;
        NavigationFailed();
    }
    emit PageLoaded(Ok);
}

void TWebApplicationForm::NavigationFailed()
{
    if (OnNavigationError) OnNavigationError(this);
}

// The subject "my-data" with {"a":1} gives: window.__kx_my_data = {"a":1};
// window.dispatchEvent(new CustomEvent("my-data", { detail: window.__kx_my_data }));
QString TWebApplicationForm::EventScript(const QString& ASubject, const QString& APayload)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(APayload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) return {};
    QString variable = QStringLiteral("window.__kx_");
    // Everything but ASCII letters, digits and the underscore becomes an underscore, so any
    // subject yields a valid variable name. The event itself keeps the exact subject, quoted as a
    // JSON string.
    for (const QChar c : ASubject)
        variable += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
    return variable + QStringLiteral(" = ") + QString::fromUtf8(doc.toJson(QJsonDocument::Compact)) +
           QStringLiteral("; window.dispatchEvent(new CustomEvent(") + webapp::JsonText(QJsonValue(ASubject)) +
           QStringLiteral(", { detail: ") + variable + QStringLiteral(" }));");
}

void TWebApplicationForm::SendMessage(const QString& ASubject, const QString& AData)
{
    // A message is queued unchecked; whether its data is JSON is found out only when the queue is
    // flushed.
    if (!FPageReady) {
        FPendingQueue.emplace_back(ASubject, AData);
        return;
    }
    const QString event = EventScript(ASubject, AData);
    if (event.isEmpty()) {
        qWarning("kalorimax: the message \"%s\" to the web page is not JSON and was not sent", qPrintable(ASubject));
        return;
    }
    QueueScript(EventScript(QStringLiteral("app-launch"), BuildLaunchData()) + QLatin1Char('\n') + event);
}

void TWebApplicationForm::RefreshLaunchData()
{
    // Nothing is queued for a page that is not ready, because the first message to reach it brings
    // fresh launch data anyway.
    if (FPageReady) QueueScript(EventScript(QStringLiteral("app-launch"), BuildLaunchData()));
}

void TWebApplicationForm::FlushQueue()
{
    if (!FPageReady || FPendingQueue.empty()) return;
    // The launch data goes in once, ahead of all waiting messages, which follow in the order they
    // were sent. With an empty queue no script is sent after a load.
    QString script = EventScript(QStringLiteral("app-launch"), BuildLaunchData());
    while (!FPendingQueue.empty()) {
        // The pair is copied, not referenced, because the next line destroys the queue's front
        // element.
        const auto [subject, data] = FPendingQueue.front();
        FPendingQueue.pop_front();
        const QString event = EventScript(subject, data);
        // A message that is not JSON is left out with a warning, and the rest still go.
        if (event.isEmpty())
            qWarning("kalorimax: the message \"%s\" to the web page is not JSON and was not sent", qPrintable(subject));
        else
            script += QLatin1Char('\n') + event;
    }
    QueueScript(script);
}

void TWebApplicationForm::QueueScript(const QString& AScript)
{
    // Never from inside the caller: the script runs once the current call has returned.
    QMetaObject::invokeMethod(
        this, [this, AScript] { RunScript(AScript); }, Qt::QueuedConnection);
}

void TWebApplicationForm::RunScript(const QString& AScript)
{
#ifdef KX_HAVE_WEBENGINE
    // With the label in place of a view the cast gives null and the script is dropped.
    if (auto* view = qobject_cast<QWebEngineView*>(FBrowser))
        view->page()->runJavaScript(AScript, QWebEngineScript::MainWorld);
#else
    Q_UNUSED(AScript);
#endif
}

// Accepts only a string that holds a JSON object with a usable subject; anything else is ignored
// without notice. An object posted directly does not count, so the page has to turn it into text
// first.
void TWebApplicationForm::WebMessageReceived(const QJsonValue& AMessage)
{
    if (!OnMessage || !AMessage.isString()) return;
    const QString text = AMessage.toString();
    if (text.isEmpty()) return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject message = doc.object();
    const QJsonValue subjectValue = message.value(QStringLiteral("subject"));
    if (subjectValue.isUndefined() || subjectValue.isNull()) return;
    // A subject that is not a string is taken as its JSON text: the number 5 becomes "5".
    const QString subject = subjectValue.isString() ? subjectValue.toString() : webapp::JsonText(subjectValue);
    if (subject.isEmpty()) return;
    // Data is handed on as JSON text, so a string keeps its quotes and an explicit null arrives as
    // "null". Only a message without the member gives an empty text.
    const QString data =
        message.contains(QStringLiteral("data")) ? webapp::JsonText(message.value(QStringLiteral("data"))) : QString();
    OnMessage(this, subject, data);
}

QString TWebApplicationForm::BuildLaunchData()
{
    QJsonArray components;
    // Null items are skipped, so the list can be shorter than the counts asked for below.
    auto add = [&components](const TKVBaseData* Item) {
        if (!Item) return;
        QJsonObject c;
        c.insert(QStringLiteral("name"), Item->GetDataName());
        c.insert(QStringLiteral("color"), webapp::ColorText(Item->Color()));
        components.append(c);
    };
    // A calculation object that is absent leaves its group out. The groups follow one another in
    // the array: sites, units, stores, markets, demands, then fuels.
    if (TSitesDataCalc* sites = GetSitesDataCalc())
        for (int32_t i = 0; i < sites->SiteListCount(); ++i) add(sites->GetSiteData(i));
    if (TEnergyPlantCalc* units = GetEnergyPlantCalc())
        for (int32_t i = 0; i < units->GetDataCount(); ++i) add(units->GetData(i));
    if (TStorageDataCalc* stores = GetStorageDataCalc())
        for (int32_t i = 0; i < stores->GetDataCount(); ++i) add(stores->GetData(i));
    if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc())
        for (TMainMarketType mt : {mmtWholesale, mmtPowerOptionUp, mmtRegPowerUp, mmtRegPowerDown})
            for (int32_t i = 0; i < markets->GetMarketCount(mt); ++i) add(markets->GetData(mt, i));
    QJsonArray resources;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (fuels) {
        // Demands are looked up by the fuel's id, so they need the fuel list and come out grouped
        // by fuel. A loop of its own keeps all of them ahead of the first fuel.
        if (TDemandCalc* demands = GetDemandCalc())
            for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
                const uint32_t id = fuels->GetData(f)->UniqueID();
                for (int32_t k = 0; k < demands->GetDemandCount(id); ++k) add(demands->GetData(id, k));
            }
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            // A fuel appears twice: as a component with its colour, and by name alone among the
            // resources.
            add(fuels->GetData(f));
            resources.append(fuels->GetData(f)->GetDataName());
        }
    }
    // The members in their order: components, resources, skin theme, translations.
    QJsonObject launch;
    // QJsonObject writes its members sorted by key, whatever the order of insertion; these four
    // keys are already in alphabetical order.
    launch.insert(QStringLiteral("components"), components);
    launch.insert(QStringLiteral("resources"), resources);
    const TKXSkinController* skin = KXSkinController();
    launch.insert(QStringLiteral("skin theme"), skin ? skin->ActiveColorPallet() : QStringLiteral("Default"));
    // The map belongs to the owner and is read at each build, so it must live as long as it is set
    // here, and changed texts go out with the next launch data. Without texts the member is left
    // out.
    if (FTranslations && !FTranslations->isEmpty()) {
        QJsonObject texts;
        for (auto it = FTranslations->cbegin(); it != FTranslations->cend(); ++it) texts.insert(it.key(), it.value());
        launch.insert(QStringLiteral("translations"), texts);
    }
    return QString::fromUtf8(QJsonDocument(launch).toJson(QJsonDocument::Compact));
}

void WebReportClosed()
{
    // The cast gives null when there is no main window or it is of another class, and then nothing
    // happens.
    if (auto* main = dynamic_cast<TKXMainForm*>(GetMainWindowIntf())) main->UncheckReportButtons();
}

}  // namespace kx
