#include "app/ui/UpdateFrm.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>


#include "app/ui/GuardedWebView.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/Setting.h"
#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"

namespace kx {

namespace {

const char* const MiscSection = "Misc";
const char* const CheckIdent = "CheckForUpdates";
const QString NoUpdateHost = QStringLiteral("No update server is set (setting \"Misc\", \"UpdateHost\")");
const QString NoUpdateHostText =
    QStringLiteral("Kalorimax cannot check for new versions: no update address is set (setting \"Misc\", \"UpdateHost\").");
const QString ConnectionError = QStringLiteral(
    "There was an error in checking for new versions of Kalorimax. Make sure you are connected to the internet.");

QPointer<TKXMainForm>& MainWindow()
{
    static QPointer<TKXMainForm> form;
    return form;
}

QPointer<TUpdateForm>& CurrentForm()
{
    static QPointer<TUpdateForm> form;
    return form;
}

bool DebugRun() { return MainWindow() && MainWindow()->Flags().Debug; }

// The clients of the fetches under way: cancelled and waited for when the program ends,
// so that no worker outlives the objects it reports to.
struct TRunningFetches {
    std::mutex Lock;
    std::set<TQELHttp*> Clients;
    std::set<QThread*> Threads;
};
// Never freed: a worker still fetching when the process ends may touch it.
TRunningFetches& Running()
{
    static auto* r = new TRunningFetches;
    return *r;
}
// Fetches still under way; the background check waits for them.
std::atomic<int> FetchesUnderWay{0};

void StopFetchesAtExit()
{
    std::set<QThread*> threads;
    {
        std::lock_guard<std::mutex> g(Running().Lock);
        for (TQELHttp* c : Running().Clients) c->Disconnect();
        threads = Running().Threads;
    }
    for (QThread* t : threads) t->wait(5000);
}

void WatchExit()
{
    static bool connected = false;
    if (connected || !qApp) return;
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &StopFetchesAtExit);
}

// Runs Work on a worker thread, then Done with its result on the main thread (dropped
// when Context has gone by then).
void FetchOnWorker(QObject* Context, std::function<void(const TVersionFetch&)> Done,
                   std::function<void()> AfterFetch = {})
{
    WatchExit();
    if (UpdateHost().isEmpty()) {
        // No server is set: nothing to fetch, and no thread for it.
        TVersionFetch none;
        none.Error = NoUpdateHost;
        QMetaObject::invokeMethod(
            Context, [Context = QPointer<QObject>(Context), Done, none] { if (Context) Done(none); },
            Qt::QueuedConnection);
        return;
    }
    ++FetchesUnderWay;
    // The settings are read here, on the main thread: the worker only fetches. The
    // client's own setting is made to exist first so that the worker never writes it.
    const QString url = VersionFileUrl();
    QELVerReg()->AXReadBoolean(QStringLiteral("qelhttp"), QStringLiteral("CheckCertificateRevokation"), false, true);
    QThread* thread = QThread::create([Context = QPointer<QObject>(Context), Done = std::move(Done),
                                       AfterFetch = std::move(AfterFetch), url]() mutable {
        TVersionFetch result = FetchVersionFile(url);
        --FetchesUnderWay;
        if (AfterFetch) AfterFetch();
        QObject* target = Context.data();
        if (!target) return;
        QMetaObject::invokeMethod(
            target, [Context, Done, result] { if (Context) Done(result); }, Qt::QueuedConnection);
    });
    {
        std::lock_guard<std::mutex> g(Running().Lock);
        Running().Threads.insert(thread);
    }
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        {
            std::lock_guard<std::mutex> g(Running().Lock);
            Running().Threads.erase(thread);
        }
        thread->deleteLater();
    });
    thread->start();
}

// Splits at "." and white space; empty parts are skipped.
QStringList VersionParts(const QString& Text)
{
    return Text.split(QRegularExpression(QStringLiteral("[.\\s]+")), Qt::SkipEmptyParts);
}

bool ToTriple(const QStringList& Parts, TVersionTriple& Out, QString& Error)
{
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = Parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 65535) {
            Error = QStringLiteral("'%1' is not a version number from 0 to 65535").arg(Parts[i]);
            return false;
        }
        Out[size_t(i)] = v;
    }
    return true;
}

QPixmap StatusPicture(bool Newer)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(Newer ? QColor(230, 130, 0) : QColor(40, 150, 60));
    g.drawEllipse(1, 1, 14, 14);
    g.setPen(QPen(Qt::white, 2));
    if (Newer) {
        g.drawLine(8, 4, 8, 11);
        g.drawLine(5, 8, 8, 11);
        g.drawLine(11, 8, 8, 11);
    } else {
        g.drawLine(4, 8, 7, 11);
        g.drawLine(7, 11, 12, 5);
    }
    return p;
}

void ShowStatusPicture(bool Newer)
{
    if (!MainWindow()) return;
    auto* panel = MainWindow()->findChild<QLabel*>(QStringLiteral("sbMainPanel4"));
    if (!panel) return;
    panel->setPixmap(StatusPicture(Newer));
    panel->setProperty(UpdateImageProperty, Newer ? 11 : 10);
}

QString RunningVersion() { return QELVerReg()->ExefileVersion(); }

// The result of one check, on the main thread.
void Evaluate(const TVersionFetch& Fetch, bool UserRequest, bool Silent)
{
    const TUpdateVerdict v = EvaluateVersions(Fetch, RunningVersion());
    // A newer version found by any check is announced by the corner's button.
    if (v.Outcome == TUpdateOutcome::Newer && MainWindow())
        if (auto* button = MainWindow()->findChild<QToolButton*>(QStringLiteral("btBRUpdate")); button && button->isHidden()) {
            button->setVisible(true);
            MainWindow()->UpdateErrButton();
        }
    switch (v.Outcome) {
    case TUpdateOutcome::Newer:
        if (Silent) {
            ShowStatusPicture(true);
        } else {
            // The dialog of the check before is not needed any more.
            if (CurrentForm()) CurrentForm()->deleteLater();
            auto* form = new TUpdateForm(MainWindow());
            CurrentForm() = form;
            form->ShowUpdateInfo(v.Latest, v.Running);
        }
        break;
    case TUpdateOutcome::UpToDate:
        if (Silent) ShowStatusPicture(false);
        else if (UserRequest) axsMessageDlg(QStringLiteral("You have the latest Kalorimax!"), mtInformation, {mbOK}, 0);
        break;
    case TUpdateOutcome::Unreadable:
        break;
    case TUpdateOutcome::Failed:
        if (DebugRun() && !v.Error.isEmpty()) axsMessageDlg(v.Error, mtError, {mbOK}, 0);
        // Without an address the internet is not to blame: the user is told what is missing.
        if (UserRequest)
            axsMessageDlg(v.Error == NoUpdateHost ? NoUpdateHostText : ConnectionError,
                          v.Error == NoUpdateHost ? mtInformation : mtError, {mbOK}, 0);
        break;
    }
}

// Opens the panel's click as a user's check.
class TPanelClick : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) StartUpdateCheck(true);
        return QObject::eventFilter(Watched, e);
    }
};

}  // namespace

QString UpdateHost()
{
    // No address is built in: until one is set, no check fetches anything (the button
    // "New Update!" then stays as it is).
    QString host =
        QELVerReg()->AXReadString(QLatin1String(MiscSection), QStringLiteral("UpdateHost"), QString(), false).trimmed();
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

QString VersionFileUrl() { return UpdateHost() + QStringLiteral("/files/kalorimax/latest.txt"); }

QString ChangesUrl(const QString& LanguageExt)
{
    const QString lang = LanguageExt.isEmpty() ? QStringLiteral("eng") : LanguageExt.toLower();
    return UpdateHost() + QStringLiteral("/files/kalorimax/KalorimaxChanges.php?language=") +
           QString::fromLatin1(QUrl::toPercentEncoding(lang));
}

QString DownloadPageUrl() { return UpdateHost() + QStringLiteral("/download/"); }

bool GetAutoCheckForUpdates()
{
    return QELVerReg()->AXReadBoolean(QLatin1String(MiscSection), QLatin1String(CheckIdent), false, false);
}

void SetAutoCheckForUpdates(bool Automatic)
{
    QELVerReg()->AXWriteBoolean(QLatin1String(MiscSection), QLatin1String(CheckIdent), Automatic);
}

int CompareVersions(const TVersionTriple& Latest, const TVersionTriple& Running)
{
    for (size_t i = 0; i < 3; ++i)
        if (Latest[i] != Running[i]) return Latest[i] > Running[i] ? 1 : -1;
    return 0;
}

TVersionFetch FetchVersionFile(const QString& url)
{
    TVersionFetch r;
    // Beside the window like every download a window starts (the silent check runs on the
    // main thread: its status shows the wait and Abort), within the download limits.
    auto http = std::make_shared<TQELHttp>();
    http->SetConnectTimeout(10000);
    http->SetReadTimeout(20000);
    {
        std::lock_guard<std::mutex> g(Running().Lock);
        Running().Clients.insert(http.get());
    }
    auto text = std::make_shared<QString>();
    try {
        RunDownloadBeside(http, url, [url, text](TQELHttp& h) { *text = h.Get(url); });
        if (!text->isEmpty()) {
            r.Text = *text;
            r.Fetched = true;
        }
    } catch (const std::exception& e) {
        r.Error = QString::fromUtf8(e.what());
    }
    if (r.Error.isEmpty() && !r.Fetched) r.Error = QStringLiteral("No version file at %1").arg(url);
    std::lock_guard<std::mutex> g(Running().Lock);
    Running().Clients.erase(http.get());
    return r;
}

TUpdateVerdict EvaluateVersions(const TVersionFetch& Fetch, const QString& RunningVersion)
{
    TUpdateVerdict v;
    if (!Fetch.Fetched) {
        v.Error = Fetch.Error;
        return v;
    }
    const QStringList latest = VersionParts(Fetch.Text);
    const QStringList running = VersionParts(RunningVersion);
    if (latest.size() != 3 || running.size() != 3) {
        v.Outcome = TUpdateOutcome::Unreadable;
        return v;
    }
    TVersionTriple l{}, r{};
    if (!ToTriple(latest, l, v.Error) || !ToTriple(running, r, v.Error)) return v;
    v.Latest = QStringLiteral("%1.%2.%3").arg(l[0]).arg(l[1]).arg(l[2]);
    v.Running = QStringLiteral("%1.%2.%3").arg(r[0]).arg(r[1]).arg(r[2]);
    v.Outcome = CompareVersions(l, r) == 1 ? TUpdateOutcome::Newer : TUpdateOutcome::UpToDate;
    return v;
}

TUpdateForm::TUpdateForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("Updates"));
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* lay = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("There is a new Kalorimax update available"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    lay->addWidget(heading);
    auto row = [this, lay](const char* Caption, const char* Name) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QLatin1String(Caption), this));
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(Name));
        h->addWidget(value, 1);
        lay->addLayout(h);
        return value;
    };
    newestLabel = row("Newest version:", "newestLabel");
    yourLabel = row("Your version:", "yourLabel");
    cxLabel3 = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#0000ff;\">Install Kalorimax Update </a>"), this);
    cxLabel3->setObjectName(QStringLiteral("cxLabel3"));
    cxLabel3->setTextFormat(Qt::RichText);
    cxLabel3->setCursor(Qt::PointingHandCursor);
    cxLabel3->setToolTip(QStringLiteral("Opens the download page in your browser"));
    connect(cxLabel3, &QLabel::linkActivated, this, [this] { InstallClick(); });
    lay->addWidget(cxLabel3);
    // The installer is fetched and started by the user from the download page; the
    // program itself runs nothing it downloaded, so it stays open.
    auto* note = new QLabel(QStringLiteral("(Please save your project before you install the update.)"), this);
    note->setObjectName(QStringLiteral("laRememberToClose"));
    lay->addWidget(note);
    lay->addWidget(new QLabel(QStringLiteral("List of changes:"), this));
    QWidget* view = NewGuardedWebView(this);
    view->setObjectName(QStringLiteral("EdgeBrowser1"));
    view->setMinimumSize(520, 300);
    FChanges = view;
    lay->addWidget(view, 1);
    autoUpdateCheckBox = new QCheckBox(QStringLiteral("Check for updates on startup"), this);
    autoUpdateCheckBox->setObjectName(QStringLiteral("autoUpdateCheckBox"));
    lay->addWidget(autoUpdateCheckBox);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    lay->addLayout(bottom);
}

void TUpdateForm::ShowUpdateInfo(const QString& Latest, const QString& Running, bool Modal)
{
    strVer3 = Latest;
    newestLabel->setText(Latest);
    yourLabel->setText(Running);
    autoUpdateCheckBox->setChecked(GetAutoCheckForUpdates());
    const QUrl changes(ChangesUrl(TSettings::LanguageExt()));
    ShowUrlInGuardedView(FChanges, changes);
    if (QWidget* p = parentWidget()) move(p->geometry().center() - QPoint(sizeHint().width() / 2, sizeHint().height() / 2));
    if (Modal) exec();
    else show();
}

void TUpdateForm::done(int r)
{
    SetAutoCheckForUpdates(autoUpdateCheckBox->isChecked());
    if (MainWindow())
        if (auto* item = MainWindow()->findChild<QAction*>(QStringLiteral("Automaticallycheckforupdates1")))
            item->setChecked(autoUpdateCheckBox->isChecked());
    QDialog::done(r);
}

void TUpdateForm::InstallClick()
{
    if (!UpdateOpenUrl()(DownloadPageUrl()))
        axsMessageDlg(QStringLiteral("Failed to download latest version"), mtError, {mbOK}, 0);
}

bool StartUpdateCheck(bool UserRequest)
{
    TQELVerReg* reg = QELVerReg();
    // Asked at the user's first check, not at start-up: a question in front of the first
    // window would stop every unattended start (tools, scripted runs) on a new profile.
    if (UserRequest && !reg->AXKeyExists(QLatin1String(MiscSection), QLatin1String(CheckIdent)))
        SetAutoCheckForUpdates(
            axsMessageDlg(QStringLiteral("Do you want Kalorimax to automatically check for new version when starting up?"),
                          mtConfirmation, {mbYes, mbNo}, 0) == mrYes);
    if (!UserRequest && !GetAutoCheckForUpdates()) return false;
    QObject* context = MainWindow() ? static_cast<QObject*>(MainWindow().data()) : qApp;
    FetchOnWorker(context, [UserRequest](const TVersionFetch& f) { Evaluate(f, UserRequest, false); });
    return true;
}

void RunSilentUpdateCheck()
{
    if (UpdateHost().isEmpty()) {
        TVersionFetch none;
        none.Error = NoUpdateHost;
        Evaluate(none, false, true);
        return;
    }
    Evaluate(FetchVersionFile(), false, true);
}

void StartUpdateAvailableCheck(QToolButton* Button)
{
    if (!Button) return;
    // Without an update address nothing can be known of a newer version: no button.
    Button->setVisible(!UpdateHost().isEmpty());
    if (UpdateHost().isEmpty()) return;
    QPointer<QToolButton> button(Button);
    FetchOnWorker(
        Button,
        [button](const TVersionFetch& f) {
            const TUpdateOutcome o = EvaluateVersions(f, RunningVersion()).Outcome;
            if (button && o == TUpdateOutcome::UpToDate) button->setVisible(false);
        },
        [] {
            // Lets a check of the user's that runs at the same time report first.
            QThread::msleep(1000);
            while (FetchesUnderWay.load() > 0) QThread::msleep(100);
        });
}

std::function<bool(const QString& Url)>& UpdateOpenUrl()
{
    static std::function<bool(const QString&)> open = [](const QString& Url) {
        return QDesktopServices::openUrl(QUrl(Url));
    };
    return open;
}

TUpdateForm* LastUpdateForm() { return CurrentForm(); }

void RegisterUpdateCheck()
{
    MainFormServices().StartUpdateCheck = [](TKXMainForm& Form) {
        MainWindow() = &Form;
        if (auto* panel = Form.findChild<QLabel*>(QStringLiteral("sbMainPanel4")))
            panel->installEventFilter(new TPanelClick(panel));
        StartUpdateAvailableCheck(Form.findChild<QToolButton*>(QStringLiteral("btBRUpdate")));
    };
    MainFormServices().SilentUpdateRun = [] { RunSilentUpdateCheck(); };
    MainFormServices().AutomaticUpdateCheck = [] { StartUpdateCheck(false); };
    MainFormServices().CheckForUpdatesNow = [](TKXMainForm& Form) {
        MainWindow() = &Form;
        StartUpdateCheck(true);
    };
    MainFormServices().SetAutoCheckForUpdates = [](bool Automatic) { SetAutoCheckForUpdates(Automatic); };
}

}  // namespace kx
