/*
 * Builds the two SQL Server provider windows and registers the provider windows with the data-form
 * factory. The base window holds the connection fields and the test; the stored-procedure window
 * adds its own widgets through SqlBody() and extends the base methods. GetData carries settings
 * from the provider to the widgets, and SetData carries them back. Procedure names come from the
 * Test button, and the series list comes from "Update from database", which needs both procedures
 * chosen first. Ticks in the series list go to the provider as they are made, while the other
 * fields wait for SetData.
 */
#include "providers/ui/MsSqlProviderForms.h"
#include "providers/ui/MKProviderForms.h"

#include "foundation/axsDialogs.h"
#include "providers/sql/MssqlStoredProcedure.h"
#include "providers/ui/DcWsProviderForm.h"
#include "providers/ui/DatabaseProviderForms.h"
#include "providers/ui/NeasVolueProviderForms.h"
#include "providers/ui/ProviderFormParts.h"
#include "providers/ui/StoreProviderForms.h"
#include "providers/ui/WebProviderForms.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

// ---- the SQL Server base window -------------------------------------------------------------

TDataProviderBaseMsSqlForm::TDataProviderBaseMsSqlForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderBaseMsSqlForm"));
    gbDatabase = new QGroupBox(QStringLiteral("Database setup"), gboxBase);
    gbDatabase->setObjectName(QStringLiteral("gbDatabase"));
    auto* fl = new QFormLayout(gbDatabase);
    auto edit = [this](const char* name) { return NewProviderEdit(gbDatabase, name); };
    teURL = edit("teURL");
    teDatabase = edit("teDatabase");
    teUser = edit("teUser");
    tePass = edit("tePass");
    tePass->setEchoMode(QLineEdit::Password);
    fl->addRow(QStringLiteral("Server name:"), teURL);
    fl->addRow(QStringLiteral("Database:"), teDatabase);
    fl->addRow(QStringLiteral("Username:"), teUser);
    fl->addRow(QStringLiteral("Password:"), tePass);
    btTest = NewProviderButton(gbDatabase, "btTest", QStringLiteral("Test"));
    fl->addRow(QString(), btTest);
    Body()->addWidget(gbDatabase);
    // An empty layout for derived windows, which place their widgets here through SqlBody(). It
    // sits below the connection group, and its stretch of 1 gives it the spare height.
    FSqlBody = new QVBoxLayout;
    Body()->addLayout(FSqlBody, 1);
    // The lambda makes a virtual call at click time, so a derived window's btTestClick runs even
    // though the connection is made in this constructor.
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
}

TDataProviderBaseMsSql* TDataProviderBaseMsSqlForm::SqlProvider() const
{
    // Null when Data() is null or holds another kind of provider, so each caller checks the result
    // before using it.
    return dynamic_cast<TDataProviderBaseMsSql*>(Data());
}

void TDataProviderBaseMsSqlForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderBaseMsSql* p = SqlProvider();
    // Without a matching provider the fields keep the text they have.
    if (!p) return;
    teURL->setText(p->URL());
    teDatabase->setText(p->Database());
    teUser->setText(p->User());
    tePass->setText(p->Pass());
}

void TDataProviderBaseMsSqlForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // The base class has run by now and may have set _Exit; in that case nothing from this window
    // is written to the provider. Derived windows repeat this check after calling here.
    if (_Exit) return;
    TDataProviderBaseMsSql* p = SqlProvider();
    if (!p) return;
    p->SetURL(teURL->text());
    p->SetDatabase(teDatabase->text());
    p->SetUser(teUser->text());
    p->SetPass(tePass->text());
}

void TDataProviderBaseMsSqlForm::btTestClick()
{
    TDataProviderBaseMsSql* p = SqlProvider();
    if (!p) return;
    // The typed texts go in as arguments and no setter is called here, so a test does not need
    // SetData first. An empty answer means success; anything else is the error text to show.
    const QString answer = p->TestConnect(teURL->text(), teDatabase->text(), teUser->text(), tePass->text());
    if (answer.isEmpty())
        axsShowMessage(QStringLiteral("Ok"));
    else
        axsMessageDlg(answer, mtError, TMsgDlgButtons{mbOK}, 0);
}

// ---- the stored-procedure window ------------------------------------------------------------

namespace {
// Shown as the placeholder of both combo boxes. It is not an item, so it can't be picked, and
// currentText() doesn't return it: with no selection that text is empty.
const QString NoProcedure = QStringLiteral("<select stored procedure>");
}

TDataProviderMssqlStoredProcedureForm::TDataProviderMssqlStoredProcedureForm(QWidget* parent)
    : TDataProviderBaseMsSqlForm(parent)
{
    setObjectName(QStringLiteral("DataProviderMssqlStoredProcedureForm"));
    // This class name is spelled the same here, in FormClassName() and in RegisterProvidersUi; a
    // rename has to change all three.
    DefFormClassName = QStringLiteral("TDataProviderMssqlStoredProcedureForm");
    DefDataClassName = QStringLiteral("TDataProviderMssqlStoredProcedureData");
    DefName = QStringLiteral(" MSSQL Stored Procedure database reader");

    auto* fl = new QFormLayout;
    cxConvertToLocalTime = new QCheckBox(QStringLiteral("Convert to local time"), gboxBase);
    cxConvertToLocalTime->setObjectName(QStringLiteral("cxConvertToLocalTime"));
    cxConvertToLocalTime->setToolTip(QStringLiteral("The database's times are UTC: bring them onto the project's clock (its zone's standard "
                                 "time all year, each of the autumn's 25 hours kept)"));
    fl->addRow(cxConvertToLocalTime);
    CbStoredProcedureName = new QComboBox(gboxBase);
    CbStoredProcedureName->setObjectName(QStringLiteral("CbStoredProcedureName"));
    CbProcedureHeaders = new QComboBox(gboxBase);
    CbProcedureHeaders->setObjectName(QStringLiteral("CbProcedureHeaders"));
    for (QComboBox* c : {CbStoredProcedureName, CbProcedureHeaders}) c->setPlaceholderText(NoProcedure);
    fl->addRow(QStringLiteral("Stored procedure name:"), CbStoredProcedureName);
    fl->addRow(QStringLiteral("Coloum Headers procedure:"), CbProcedureHeaders);
    SqlBody()->addLayout(fl);

    gbVars = new QGroupBox(QStringLiteral("SRO Variables"), gboxBase);
    gbVars->setObjectName(QStringLiteral("gbVars"));
    auto* vl = new QVBoxLayout(gbVars);
    SearchBox1 = NewProviderEdit(gbVars, "SearchBox1");
    SearchBox1->setPlaceholderText(QStringLiteral("Search"));
    // Routes the search box's key events through eventFilter of this window, which refreshes the
    // series list while the user types.
    SearchBox1->installEventFilter(this);
    vl->addWidget(SearchBox1);
    cblVars = new QListWidget(gbVars);
    cblVars->setObjectName(QStringLiteral("cblVars"));
    vl->addWidget(cblVars, 1);
    btUpdateFromDb = NewProviderButton(gbVars, "btUpdateFromDb", QStringLiteral("Update from database"));
    vl->addWidget(btUpdateFromDb);
    SqlBody()->addWidget(gbVars, 1);

    connect(btUpdateFromDb, &QPushButton::clicked, this, [this] { btUpdateFromDbClick(); });
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        // Filling the list changes items too and raises this same signal. The flag keeps those
        // changes from being taken for the user's ticks.
        if (FFilling) return;
        // A tick reaches the provider at once, because SetData does not read the list. Ticks
        // therefore don't depend on which rows the search leaves visible later on.
        if (TDataProviderMssqlStoredProcedureData* p = Procedures()) ApplyProviderItemCheck(e, *p);
    });
}

TDataProviderMssqlStoredProcedureData* TDataProviderMssqlStoredProcedureForm::Procedures() const
{
    return dynamic_cast<TDataProviderMssqlStoredProcedureData*>(Data());
}

bool TDataProviderMssqlStoredProcedureForm::eventFilter(QObject* Watched, QEvent* e)
{
    // Reacts to the release of a key, not the press, because by then the edit already contains the
    // new character. The event is then passed on to the base class, so typing works as usual.
    if (Watched == SearchBox1 && e->type() == QEvent::KeyRelease) FillVars();
    return TDataProviderBaseMsSqlForm::eventFilter(Watched, e);
}

void TDataProviderMssqlStoredProcedureForm::GetData()
{
    TDataProviderBaseMsSqlForm::GetData();
    // Cleared before FillVars below, so that a window loaded with a provider starts with the full
    // series list. Clearing by code sends no key event, hence the explicit FillVars call.
    SearchBox1->clear();
    if (TDataProviderMssqlStoredProcedureData* p = Procedures()) cxConvertToLocalTime->setChecked(p->ConvertToLocalTime());
    FillProcedureLists();
    FillVars();
}

void TDataProviderMssqlStoredProcedureForm::SetData()
{
    TDataProviderBaseMsSqlForm::SetData();
    if (_Exit) return;
    TDataProviderMssqlStoredProcedureData* p = Procedures();
    if (!p) return;
    p->SetConvertToLocalTime(cxConvertToLocalTime->isChecked());
    // With nothing selected, currentText() is empty and an empty name is stored.
    p->SetStoredProcedureName(CbStoredProcedureName->currentText());
    p->SetStoredProcedureHeadersName(CbProcedureHeaders->currentText());
    // Keeps the offered names with the provider, so that the next GetData can fill both boxes
    // without asking the server. Reading one box is enough, as both are filled from the same list.
    QStringList all;
    for (int i = 0; i < CbStoredProcedureName->count(); ++i) all << CbStoredProcedureName->itemText(i);
    p->StoredProcedureNames() = all;
}

void TDataProviderMssqlStoredProcedureForm::FillProcedureLists()
{
    TDataProviderMssqlStoredProcedureData* p = Procedures();
    if (!p) return;
    auto fill = [&](QComboBox* box, const QString& stored) {
        // Clearing and refilling moves the current index; the blocker keeps those passing states
        // from being signalled and is released when the lambda returns.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(p->StoredProcedureNames());
        // Set after the items are added, since adding to an empty box can select an entry by
        // itself. The match is on the whole name: a stored "GetData" does not select
        // "GetDataHeaders".
        box->setCurrentIndex(box->findText(stored, Qt::MatchExactly));  // -1 shows the placeholder
    };
    fill(CbStoredProcedureName, p->StoredProcedureName());
    fill(CbProcedureHeaders, p->StoredProcedureHeadersName());
}

void TDataProviderMssqlStoredProcedureForm::FillVars()
{
    TDataProviderMssqlStoredProcedureData* p = Procedures();
    if (!p) return;
    const QLocale locale;
    // Both sides are lowered with the same locale, so the search ignores case and matches anywhere
    // in the name: "wind" finds "NorthWind1". An empty search lets each name through.
    const QString search = locale.toLower(SearchBox1->text());
    QStringList shown;
    for (const QString& n : p->AvailVars())
        if (search.isEmpty() || locale.toLower(n).contains(search)) shown << n;
    FFilling = true;
    // The provider's items are passed along with the filtered names, and the flag is raised around
    // this one call. It must be lowered again afterwards, or the user's own ticks would be
    // ignored.
    FillProviderItemList(cblVars, shown, p->ProviderItems());
    FFilling = false;
}

void TDataProviderMssqlStoredProcedureForm::btTestClick()
{
    // The base test shows its dialog first; the lists are fetched after the user has closed it.
    TDataProviderBaseMsSqlForm::btTestClick();
    TDataProviderMssqlStoredProcedureData* p = Procedures();
    if (!p) return;
    // Whatever the test said, the procedure lists are tried; their message is not shown.
    QString emsg;
    // The boxes are refilled only on success, so after a failed fetch they keep their entries. The
    // refill selects the names stored in the provider.
    if (p->GetStoredProcedureNames(teURL->text(), teDatabase->text(), teUser->text(), tePass->text(), emsg))
        FillProcedureLists();
}

void TDataProviderMssqlStoredProcedureForm::btUpdateFromDbClick()
{
    TDataProviderMssqlStoredProcedureData* p = Procedures();
    if (!p) return;
    // An index of -1 means no choice, which is also the state of an empty box. Both boxes are
    // required here, though only the headers procedure is passed to GetList below.
    if (CbStoredProcedureName->currentIndex() < 0 || CbProcedureHeaders->currentIndex() < 0) {
        axsMessageDlg(QStringLiteral("You must select stored procedures first. If the dropdown boxes are empty, "
                                     "click the 'Test' button."),
                      mtError, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    QString emsg;
    // Uses the connection texts and the procedure as they stand in the window, saved or not. The
    // list is redrawn only when the call succeeds, and the search text still applies to it.
    if (p->GetList(teURL->text(), teDatabase->text(), teUser->text(), tePass->text(), CbProcedureHeaders->currentText(),
                   emsg))
        FillVars();
}

void RegisterProvidersUi()
{
    // The provider is registered along with its windows. Each factory function returns a new
    // window without a parent, and the calls below do the same work for the other provider
    // families.
    RegisterStoredProcedureProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderBaseMsSqlForm"), [] { return new TDataProviderBaseMsSqlForm(); });
    RegisterDataFormClass(QStringLiteral("TDataProviderMssqlStoredProcedureForm"),
                          [] { return new TDataProviderMssqlStoredProcedureForm(); });
    RegisterStoreProvidersUi();
    RegisterWebProvidersUi();
    RegisterDcWsProviderUi();
    RegisterDatabaseProvidersUi();
    RegisterNeasVolueProvidersUi();
    RegisterMKProvidersUi();
}

}  // namespace kx
