/*
 * Builds the online-data settings page and moves values between three places: the widgets, the
 * live channel of the module, and the registry. FormCreate fills the widgets from the channel and
 * the stored settings. The test button copies the widgets into the channel, asks the server, and
 * then either saves the values or reloads the channel from the registry. The web API address and
 * token take another path: they are stored as soon as editing ends, without a test. FormCreate
 * needs all the widgets, so the constructor calls it last.
 */
#include "online/ui/ClientForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "foundation/QELVerRegDm.h"
#include "foundation/WebApiAuth.h"
#include "online/client/OnlineDataService.h"

namespace kx {
namespace {
// Section for the connection settings. FormCreate reads from it and Button1Click writes to it, so
// both must keep using the same one for a saved value to come back.
const QString kMap = QString::fromLatin1(kOnlineSection);
}

// Widgets and layouts get a Qt parent here, which deletes them with the form; the raw pointers
// kept as members are not owners.
TClientForm::TClientForm(QWidget* Parent) : TAXBaseForm(Parent)
{
    setObjectName(QStringLiteral("ClientForm"));
    setWindowTitle(QStringLiteral("QEL Online Data Client"));
    auto* lay = new QVBoxLayout(this);

    auto* server = new QGroupBox(QStringLiteral("Server Address"), this);
    auto* grid = new QGridLayout(server);
    eServer = new QLineEdit(server);
    eServer->setObjectName(QStringLiteral("eServer"));
    eServer->setAccessibleName(QStringLiteral("Server Address"));
    grid->addWidget(eServer, 0, 0, 1, 4);
    cbUseProxy = new QCheckBox(QStringLiteral("This network uses a proxy server"), server);
    cbUseProxy->setObjectName(QStringLiteral("cbUseProxy"));
    grid->addWidget(cbUseProxy, 1, 0, 1, 4);
    Label1 = new QLabel(QStringLiteral("Login:"), server);
    lProxyLogin = new QLineEdit(server);
    lProxyLogin->setObjectName(QStringLiteral("lProxyLogin"));
    Label1->setBuddy(lProxyLogin);
    lPassword = new QLabel(QStringLiteral("Password:"), server);
    lProxyPassword = new QLineEdit(server);
    lProxyPassword->setObjectName(QStringLiteral("lProxyPassword"));
    lProxyPassword->setEchoMode(QLineEdit::Password);
    lPassword->setBuddy(lProxyPassword);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(lProxyLogin, 2, 1);
    grid->addWidget(lPassword, 2, 2);
    grid->addWidget(lProxyPassword, 2, 3);
    cbUseCompression = new QCheckBox(QStringLiteral("Use compression"), server);
    cbUseCompression->setObjectName(QStringLiteral("cbUseCompression"));
    cbInitializeAutoProxy = new QCheckBox(QStringLiteral("Initialize AutoProxy"), server);
    cbInitializeAutoProxy->setObjectName(QStringLiteral("cbInitializeAutoProxy"));
    grid->addWidget(cbUseCompression, 3, 0, 1, 2);
    grid->addWidget(cbInitializeAutoProxy, 3, 2, 1, 2);
    lAccessType = new QLabel(QStringLiteral("Access type:"), server);
    cbAccessType = new QComboBox(server);
    cbAccessType->setObjectName(QStringLiteral("cbAccessType"));
    lAccessType->setBuddy(cbAccessType);
    grid->addWidget(lAccessType, 4, 0);
    grid->addWidget(cbAccessType, 4, 1);
    Button1 = new QPushButton(QStringLiteral("Test and save"), server);
    Button1->setObjectName(QStringLiteral("Button1"));
    grid->addWidget(Button1, 4, 3);
    lay->addWidget(server);

    // The catalogues of examples and time series and the price services come from the web
    // API: its address is the user's, none is built in.
    auto* api = new QGroupBox(QStringLiteral("Web API"), this);
    auto* apiGrid = new QGridLayout(api);
    auto* lHost = new QLabel(QStringLiteral("Address:"), api);
    eWebApiHost = new QLineEdit(api);
    eWebApiHost->setObjectName(QStringLiteral("eWebApiHost"));
    eWebApiHost->setPlaceholderText(QStringLiteral("https://..."));
    lHost->setBuddy(eWebApiHost);
    auto* lToken = new QLabel(QStringLiteral("Access token:"), api);
    eWebApiToken = new QLineEdit(api);
    eWebApiToken->setObjectName(QStringLiteral("eWebApiToken"));
    eWebApiToken->setEchoMode(QLineEdit::Password);
    lToken->setBuddy(eWebApiToken);
    apiGrid->addWidget(lHost, 0, 0);
    apiGrid->addWidget(eWebApiHost, 0, 1);
    apiGrid->addWidget(lToken, 1, 0);
    apiGrid->addWidget(eWebApiToken, 1, 1);
    lay->addWidget(api);
    // Written only when changed: looking at the page leaves the settings alone.
    connect(eWebApiHost, &QLineEdit::editingFinished, this, [this] {
        // Trimmed before the comparison, so blanks typed around the address neither count as a
        // change nor reach the settings. Clearing a stored address writes an empty one.
        const QString host = eWebApiHost->text().trimmed();
        if (host != WebApiHost()) QELVerReg()->AXWriteString(QStringLiteral("OnlineData"), QStringLiteral("WebApiHost"), host);
    });
    connect(eWebApiToken, &QLineEdit::editingFinished, this, [this] {
        const QString token = eWebApiToken->text().trimmed();
        // The token is read and written through its own pair of functions, not by a direct
        // registry write like the address above.
        if (token != OnlineDataAuthToken()) WriteOnlineDataAuthToken(token);
    });

    auto* logs = new QGroupBox(QStringLiteral("Logs during this session"), this);
    auto* logLay = new QVBoxLayout(logs);
    meErrorList = new QPlainTextEdit(logs);
    meErrorList->setObjectName(QStringLiteral("meErrorList"));
    meErrorList->setReadOnly(true);
    meErrorList->setAccessibleName(QStringLiteral("Logs during this session"));
    logLay->addWidget(meErrorList);
    // Stretch 1 against 0 for the other two groups: extra height goes to the log.
    lay->addWidget(logs, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // These handlers hang on clicked, which Qt emits for the user's action but not for setChecked,
    // so filling the boxes in FormCreate does not run them.
    connect(cbUseProxy, &QCheckBox::clicked, this, [this] { cbUseProxyClick(); });
    connect(cbUseCompression, &QCheckBox::clicked, this, [this] { cbUseProxyClick(); });
    connect(cbInitializeAutoProxy, &QCheckBox::clicked, this, [this] { cbUseProxyClick(); });
    connect(eServer, &QLineEdit::editingFinished, this, [this] { cbUseProxyClick(); });
    FormCreate();
}

// Address, access type, compression and automatic proxy come from the live channel, while proxy
// use, login and password come from the stored settings.
void TClientForm::FormCreate()
{
    TROCompModule* m = GetROCompModule();
    // The position in this list is the value kept in AccessType and in the registry, so the order
    // must not change and new entries belong at the end, with the range check below widened to
    // match.
    cbAccessType->addItems({QStringLiteral("atPreconfig"), QStringLiteral("atDirect"), QStringLiteral("atProxy"),
                            QStringLiteral("atPreconfig_with_no_autoproxy")});
    // A value outside 0..3 falls back to the first entry: 2 selects atProxy, while 7 or -1 selects
    // atPreconfig.
    cbAccessType->setCurrentIndex(m->Channel().AccessType >= 0 && m->Channel().AccessType <= 3 ? m->Channel().AccessType
                                                                                               : 0);
    cbUseCompression->setChecked(m->Channel().UseCompression);
    cbInitializeAutoProxy->setChecked(m->Channel().InitializeAutoProxy);
    eServer->setText(m->Channel().TargetUrl);
    TQELVerReg* reg = QELVerReg();
    cbUseProxy->setChecked(reg->AXReadBoolean(kMap, QStringLiteral("OnlineData_UseProxy_1"), true, true));
    lProxyLogin->setText(reg->AXReadString(kMap, QStringLiteral("OnlineData_ProxyLogin_1"), QString(), true));
    lProxyPassword->setText(ReadOnlineProxyPassword());
    eWebApiHost->setText(WebApiHost());
    eWebApiToken->setText(OnlineDataAuthToken());
    // Called by hand because setChecked above emits no clicked; without it the login fields would
    // not follow the state just loaded.
    cbUseProxyClick();
    TAXBaseForm::FormCreate();
}

void TClientForm::cbUseProxyClick()
{
    const bool on = cbUseProxy->isChecked();
    // The list mixes labels and line edits, so each pointer is cast to QWidget* to give the
    // initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(lPassword),
                       static_cast<QWidget*>(lProxyLogin), static_cast<QWidget*>(lProxyPassword)})
        w->setEnabled(on);
}

// Newest line first. The whole text is rebuilt from FLog on each call, so the list, not the
// widget, holds the log.
void TClientForm::AddLog(const QString& Line)
{
    FLog.prepend(Line);
    meErrorList->setPlainText(FLog.join(QLatin1Char('\n')));
}

// Tries the entered values before keeping them. They go into the live channel first, the server is
// asked, and the answer decides: success writes them to the registry, and a refusal or an
// exception puts the saved settings back into the channel. The widgets keep what was typed in
// either case, so the user can correct it and try again.
void TClientForm::Button1Click()
{
    TROCompModule* m = GetROCompModule();
    // A reference, so the assignments below change the module's own channel at once, before the
    // server has answered.
    TROChannelSettings& c = m->Channel();
    c.AccessType = cbAccessType->currentIndex();
    c.UseCompression = cbUseCompression->isChecked();
    c.InitializeAutoProxy = cbInitializeAutoProxy->isChecked();
    c.TargetUrl = eServer->text().trimmed();
    c.UseProxy = cbUseProxy->isChecked();
    // With the box unticked, the user name and password already in the channel stay as they were;
    // only UseProxy is cleared.
    if (c.UseProxy) {
        c.ProxyUserName = lProxyLogin->text();
        c.ProxyPassword = lProxyPassword->text();
    }
    QString response;
    bool ok = false;
    // Tells an exception from a plain refusal, since ok is false after both; it only chooses the
    // wording of the log.
    bool raised = false;
    try {
        ok = m->RemoteService()->ValidateConnection(response);
    } catch (const Exception& e) {
        raised = true;
        response = e.Message();
    } catch (const std::exception& e) {
        raised = true;
        response = QString::fromUtf8(e.what());
    }
    if (ok) {
        TQELVerReg* reg = QELVerReg();
        reg->AXWriteString(kMap, QStringLiteral("OnlineDataNew_URL"), c.TargetUrl);
        reg->AXWriteBoolean(kMap, QStringLiteral("OnlineData_UseProxy_1"), cbUseProxy->isChecked());
        // Login and password are saved even with the proxy switched off, so they are there again
        // when it is switched on later.
        reg->AXWriteString(kMap, QStringLiteral("OnlineData_ProxyLogin_1"), lProxyLogin->text());
        WriteOnlineProxyPassword(lProxyPassword->text());
        reg->AXWriteInteger(kMap, QStringLiteral("OnlineData_AccessType_2"), cbAccessType->currentIndex());
        reg->AXWriteBoolean(kMap, QStringLiteral("OnlineData_UseCompression_1"), cbUseCompression->isChecked());
        reg->AXWriteBoolean(kMap, QStringLiteral("OnlineData_InitializeAutoProxy_1"),
                            cbInitializeAutoProxy->isChecked());
        AddLog(QStringLiteral("Success. Server response: %1").arg(response));
        return;
    }
    AddLog(raised ? QStringLiteral("Exception: ") + response
                  : QStringLiteral("Failed with response: %1").arg(response));
    // Logged after the reason but shown above it, as AddLog puts each new line on top.
    AddLog(QStringLiteral("FAILED"));
    // The channel goes back to what is saved; the time-out is no setting of this form.
    const int32_t timeout = c.TimeoutMs;
    // Overwrites the whole channel through the reference, time-out included, which is why that
    // value is copied out before and put back after.
    c = ReadOnlineChannelSettingsFromRegistry();
    c.TimeoutMs = timeout;
}

// Qt::Widget replaces the window flags the form was built with, so it sits inside Parent instead
// of opening as a window. Changing the flags can leave a widget hidden, so the page may need to be
// shown afterwards.
QWidget* CreateClientFormPage(QWidget* Parent)
{
    auto* f = new TClientForm(Parent);
    f->setWindowFlags(Qt::Widget);
    return f;
}

}  // namespace kx
