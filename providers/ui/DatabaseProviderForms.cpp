/*
 * Builds the settings pages of the database providers and connects them to the provider being
 * edited. GetData brings the provider's settings into the fields and SetData stores them again,
 * each after the inherited part has done its share. The buttons work with what is typed at that
 * moment, so a connection can be tried before it is stored. Pages with series share one searchable
 * list, whose ticks are passed on to the provider's items at once. The registration at the end
 * ties each page to the class name it is found by.
 */
#include "providers/ui/DatabaseProviderForms.h"

#include "foundation/axsDialogs.h"
#include "providers/sql/DCSQLHandler.h"
#include "providers/sql/MySqlProviders.h"
#include "providers/sql/SqlServerSeries.h"
#include "providers/ui/ProviderFormParts.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace dbforms {

// Standard time all year means that, in a zone one hour ahead of UTC, 12:00 UTC becomes 13:00 in
// July as well as in January. On the autumn night 00:30 and 01:30 UTC become 01:30 and 02:30,
// where a wall clock would show 02:30 twice.
QString ConvertBoxTip()
{
    return QStringLiteral("The database's times are UTC: bring them onto the project's clock (its zone's standard "
                                 "time all year, each of the autumn's 25 hours kept)");
}

QCheckBox* NewConvertBox(QWidget* parent)
{
    // The parent owns the box, as Qt deletes child widgets with their parent.
    auto* c = new QCheckBox(QStringLiteral("Convert to local time"), parent);
    c->setObjectName(QStringLiteral("cxConvertToLocalTime"));
    c->setToolTip(ConvertBoxTip());
    return c;
}

void ShowError(const QString& text) { axsMessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0); }

}  // namespace dbforms

using namespace dbforms;

// ---- the list of signals ------------------------------------------------------------------

TSignalListGroup::TSignalListGroup(QWidget* parent) : QGroupBox(QStringLiteral("SRO Variables"), parent)
{
    setObjectName(QStringLiteral("gbVars"));
    auto* vl = new QVBoxLayout(this);
    SearchBox1 = NewProviderEdit(this, "SearchBox1");
    SearchBox1->setPlaceholderText(QStringLiteral("Search"));
    SearchBox1->setAccessibleName(QStringLiteral("Search"));
    vl->addWidget(SearchBox1);
    cblVars = new QListWidget(this);
    cblVars->setObjectName(QStringLiteral("cblVars"));
    vl->addWidget(cblVars, 1);
    btUpdateFromDb = NewProviderButton(this, "btUpdateFromDb", QStringLiteral("Update from database"));
    vl->addWidget(btUpdateFromDb);
    // Each change of the search text builds the rows anew from the names and the provider of the
    // last Fill, without asking the database.
    connect(SearchBox1, &QLineEdit::textChanged, this, [this] { Fill(FNames, FProvider); });
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        // The list also emits itemChanged when rows are filled by code. Without the flag, filling
        // would be taken for the user's ticks and written into the provider.
        if (!FFilling && FProvider) ApplyProviderItemCheck(e, *FProvider);
    });
}

// Shows the names that match the search, ticked according to the provider's items. The group keeps
// a plain pointer to the provider and does not own it, so the provider must live as long as the
// list can be ticked or searched.
void TSignalListGroup::Fill(const QStringList& Names, TDataProviderBaseData* Provider)
{
    // From the search box Names is FNames itself; assigning a list to itself leaves it unchanged.
    FNames = Names;
    FProvider = Provider;
    // Without a provider the rows stay as they are, and ticks are ignored until a Fill brings one.
    if (!Provider) return;
    const TDataProviderItems* Items = &Provider->ProviderItems();
    const QLocale locale;
    // Both sides are lowered by the same locale and the text may stand anywhere in the name:
    // "temp" finds "Tank_Temp_1". An empty search shows every name.
    const QString search = locale.toLower(SearchBox1->text());
    QStringList shown;
    for (const QString& n : Names)
        if (search.isEmpty() || locale.toLower(n).contains(search)) shown << n;
    FFilling = true;
    // Only the rows are filtered. The items are read through a const pointer, so a series hidden
    // by the search stays in the provider.
    FillProviderItemList(cblVars, shown, *Items);
    FFilling = false;
}

// ---- DC --------------------------------------------------------------------------------------

TDataProviderDCForm::TDataProviderDCForm(QWidget* parent) : TDataProviderBaseMsSqlForm(parent)
{
    setObjectName(QStringLiteral("DataProviderDCForm"));
    // The same string is used in RegisterDatabaseProvidersUi; the two have to be changed together.
    DefFormClassName = QStringLiteral("TDataProviderDCForm");
    DefDataClassName = QStringLiteral("TDataProviderDC");
    DefName = QStringLiteral(" DC SQL Server");
    auto* gb = new QGroupBox(QStringLiteral("Trading party"), gboxBase);
    gb->setObjectName(QStringLiteral("gbDC"));
    auto* fl = new QFormLayout(gb);
    tePlantName = NewProviderEdit(gb, "tePlantName");
    teDCName = NewProviderEdit(gb, "teDCName");
    teUnitName = NewProviderEdit(gb, "teUnitName");
    fl->addRow(QStringLiteral("Plant name:"), tePlantName);
    fl->addRow(QStringLiteral("DC name:"), teDCName);
    fl->addRow(QStringLiteral("Unit name:"), teUnitName);
    SqlBody()->addWidget(gb);
    // There is no list here to take up the free height, so the stretch keeps the group at the top.
    SqlBody()->addStretch(1);
}

void TDataProviderDCForm::GetData()
{
    TDataProviderBaseMsSqlForm::GetData();
    // With data of another class the three fields are left alone.
    if (auto* p = dynamic_cast<TDataProviderDC*>(Data())) {
        tePlantName->setText(p->PlantName());
        teDCName->setText(p->DCName());
        teUnitName->setText(p->UnitName());
    }
}

void TDataProviderDCForm::SetData()
{
    TDataProviderBaseMsSqlForm::SetData();
    // When _Exit is set after the inherited part, the fields of this page are not stored either.
    if (_Exit) return;
    if (auto* p = dynamic_cast<TDataProviderDC*>(Data())) {
        p->SetPlantName(tePlantName->text());
        p->SetDCName(teDCName->text());
        p->SetUnitName(teUnitName->text());
    }
}

// ---- the SQL Server store ------------------------------------------------------------------

TDataProviderQelStoreMsSqlForm::TDataProviderQelStoreMsSqlForm(QWidget* parent) : TDataProviderBaseMsSqlForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelStoreMsSqlForm"));
    DefFormClassName = QStringLiteral("TDataProviderQelStoreMsSqlForm");
    DefDataClassName = QStringLiteral("TDataProviderQelStoreMsSql");
    DefName = QStringLiteral(" SQL Server store");
    gbVars = new TSignalListGroup(gboxBase);
    // Replaces the title the shared group gives itself, which is meant for SCADA signals.
    gbVars->setTitle(QStringLiteral("Series"));
    auto* row = new QHBoxLayout;
    teNewSeries = NewProviderEdit(gbVars, "teNewSeries");
    teNewSeries->setPlaceholderText(QStringLiteral("New series name"));
    teNewSeries->setAccessibleName(QStringLiteral("New series name"));
    btAddSeries = NewProviderButton(gbVars, "btAddSeries", QStringLiteral("Add series"));
    row->addWidget(teNewSeries, 1);
    row->addWidget(btAddSeries);
    // The cast relies on the group's constructor, which makes a QVBoxLayout. The row for a new
    // series lands below the update button.
    static_cast<QVBoxLayout*>(gbVars->layout())->addLayout(row);
    SqlBody()->addWidget(gbVars, 1);
    connect(gbVars->btUpdateFromDb, &QPushButton::clicked, this, [this] { btUpdateFromDbClick(); });
    connect(btAddSeries, &QPushButton::clicked, this, [this] { btAddSeriesClick(); });
}

// Shows the database's tables first, then those of the provider's series that are not among them.
// With tables A and B and items B and C, the list is A, B, C.
void TDataProviderQelStoreMsSqlForm::Refill()
{
    auto* p = dynamic_cast<TDataProviderQelStoreMsSql*>(Data());
    if (!p) return;
    // The store's tables and the series the provider already has (their tables are made
    // on first use).
    QStringList names = FTables;
    for (int32_t i = 0; i < p->ProviderItems().Count(); ++i)
        if (!names.contains(p->ProviderItems().GetItems(i).Name())) names << p->ProviderItems().GetItems(i).Name();
    gbVars->Fill(names, p);
}

void TDataProviderQelStoreMsSqlForm::GetData()
{
    TDataProviderBaseMsSqlForm::GetData();
    // Tables listed for earlier data do not belong to this provider. Until the update button is
    // pressed, only the provider's own series are shown.
    FTables.clear();
    Refill();
}

void TDataProviderQelStoreMsSqlForm::btUpdateFromDbClick()
{
    auto* p = dynamic_cast<TDataProviderQelStoreMsSql*>(Data());
    if (!p) return;
    QString emsg;
    // The names arrive in a local list, so a failed request leaves FTables and the rows as they
    // were.
    QStringList ids;
    if (!p->GetList(teURL->text(), teDatabase->text(), teUser->text(), tePass->text(), ids, emsg)) {
        ShowError(emsg);
        return;
    }
    FTables = ids;
    Refill();
}

void TDataProviderQelStoreMsSqlForm::btAddSeriesClick()
{
    auto* p = dynamic_cast<TDataProviderQelStoreMsSql*>(Data());
    // Blanks around the name are dropped, and a name of blanks alone adds nothing.
    const QString name = teNewSeries->text().trimmed();
    if (!p || name.isEmpty()) return;
    // A name the provider already has is not added again; the field is cleared in both cases.
    if (!p->ProviderItems().GetItemFromName(name)) {
        p->ProviderItems().Add(name, 0);
        // The item is added to the collection directly and not through one of the provider's
        // setters, so the change is flagged here.
        p->SetCalcChanged(true);
    }
    teNewSeries->clear();
    // The new name goes through the search filter too and stays out of sight when it does not
    // match the text there.
    Refill();
}

// ---- the SCADA readers on SQL Server ---------------------------------------------------------

TDataProviderSroSqlForm::TDataProviderSroSqlForm(bool Tarsel, QWidget* parent)
    : TDataProviderBaseMsSqlForm(parent), FTarsel(Tarsel)
{
    // One class serves two pages: the flag chooses the names, the provider class and whether there
    // is a box for the time conversion.
    setObjectName(Tarsel ? QStringLiteral("DataProviderSroTarselForm") : QStringLiteral("DataProviderBrumoSroForm"));
    DefFormClassName = FormClassName();
    DefDataClassName = Tarsel ? QStringLiteral("TDataProviderSroTarsel") : QStringLiteral("TDataProviderBrumoSro");
    DefName = Tarsel ? QStringLiteral(" SCADA history Tarsel SQL Server")
                     : QStringLiteral(" SCADA history Brumo SQL Server");
    if (Tarsel) {
        cxConvertToLocalTime = NewConvertBox(gboxBase);
        SqlBody()->addWidget(cxConvertToLocalTime);
    }
    gbVars = new TSignalListGroup(gboxBase);
    SqlBody()->addWidget(gbVars, 1);
    connect(gbVars->btUpdateFromDb, &QPushButton::clicked, this, [this] { btUpdateFromDbClick(); });
}

// Points at the provider's own list, not at a copy, so the names a request has just read are seen
// through it. Null when the data is of neither class.
QStringList* TDataProviderSroSqlForm::AvailVars() const
{
    if (auto* b = dynamic_cast<TDataProviderBrumoSro*>(Data())) return &b->AvailVars();
    if (auto* t = dynamic_cast<TDataProviderSroTarsel*>(Data())) return &t->AvailVars();
    return nullptr;
}

void TDataProviderSroSqlForm::GetData()
{
    TDataProviderBaseMsSqlForm::GetData();
    // The box is tested as well as the class, since the constructor makes it for the Tarsel page
    // only.
    if (auto* t = dynamic_cast<TDataProviderSroTarsel*>(Data()); t && cxConvertToLocalTime)
        cxConvertToLocalTime->setChecked(t->ConvertToLocalTime());
    // Shows the names kept in the provider; opening the page does not connect to the database.
    if (QStringList* vars = AvailVars()) gbVars->Fill(*vars, Provider());
}

void TDataProviderSroSqlForm::SetData()
{
    TDataProviderBaseMsSqlForm::SetData();
    if (_Exit) return;
    // The signals need no storing here: their ticks have already reached the provider.
    if (auto* t = dynamic_cast<TDataProviderSroTarsel*>(Data()); t && cxConvertToLocalTime)
        t->SetConvertToLocalTime(cxConvertToLocalTime->isChecked());
}

// Asks the database with the values in the fields. The names are read into the provider itself, so
// they stay there even if the fields are never stored.
void TDataProviderSroSqlForm::btUpdateFromDbClick()
{
    QString emsg;
    bool ok = false;
    if (auto* b = dynamic_cast<TDataProviderBrumoSro*>(Data()))
        ok = b->GetList(teURL->text(), teDatabase->text(), teUser->text(), tePass->text(), emsg);
    else if (auto* t = dynamic_cast<TDataProviderSroTarsel*>(Data()))
        ok = t->GetList(teURL->text(), teDatabase->text(), teUser->text(), tePass->text(), emsg);
    else
        return;
    // The rows are filled again after an error too, because the list may have changed: a failed
    // query leaves it empty, a failed connection leaves the earlier names.
    if (!ok) ShowError(emsg);
    // AvailVars cannot be null here, as data of any other class has returned above.
    gbVars->Fill(*AvailVars(), Provider());
}

// ---- MySQL ------------------------------------------------------------------------------------

TDataProviderBaseMySqlForm::TDataProviderBaseMySqlForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderBaseMySqlForm"));
    gbDatabase = new QGroupBox(QStringLiteral("Database setup"), gboxBase);
    gbDatabase->setObjectName(QStringLiteral("gbDatabase"));
    auto* fl = new QFormLayout(gbDatabase);
    teURL = NewProviderEdit(gbDatabase, "teURL");
    tePort = NewProviderEdit(gbDatabase, "tePort");
    teDatabase = NewProviderEdit(gbDatabase, "teDatabase");
    teUser = NewProviderEdit(gbDatabase, "teUser");
    tePass = NewProviderEdit(gbDatabase, "tePass");
    // Shows the password as dots; the text read from the field is still the plain password.
    tePass->setEchoMode(QLineEdit::Password);
    teDllPath = NewProviderEdit(gbDatabase, "teDllPath");
    fl->addRow(QStringLiteral("Hostname / IP:"), teURL);
    fl->addRow(QStringLiteral("Port:"), tePort);
    fl->addRow(QStringLiteral("Database:"), teDatabase);
    fl->addRow(QStringLiteral("Username:"), teUser);
    fl->addRow(QStringLiteral("Password:"), tePass);
    fl->addRow(QStringLiteral("Client library folder:"), teDllPath);
    btTest = NewProviderButton(gbDatabase, "btTest", QStringLiteral("Test"));
    fl->addRow(QString(), btTest);
    Body()->addWidget(gbDatabase);
    // An empty layout below the connection settings, where derived pages put their own controls.
    // It takes the remaining height, so a list in it can grow.
    FSqlBody = new QVBoxLayout;
    Body()->addLayout(FSqlBody, 1);
    connect(btTest, &QPushButton::clicked, this, [this] { btTestClick(); });
}

// Null when the data is not a MySQL provider; the callers below test for that and do nothing.
TDataProviderBaseMySql* TDataProviderBaseMySqlForm::MySqlProvider() const
{
    return dynamic_cast<TDataProviderBaseMySql*>(Data());
}

void TDataProviderBaseMySqlForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderBaseMySql* p = MySqlProvider();
    if (!p) return;
    teURL->setText(p->URL());
    // A new provider is offered MySQL's own port.
    tePort->setText(p->PORT().isEmpty() ? QStringLiteral("3306") : p->PORT());
    teDatabase->setText(p->Database());
    teUser->setText(p->User());
    tePass->setText(p->Pass());
    teDllPath->setText(p->DllPath());
}

void TDataProviderBaseMySqlForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    TDataProviderBaseMySql* p = MySqlProvider();
    if (!p) return;
    p->SetURL(teURL->text());
    // The port offered for an empty setting is only text in the field until now; here it becomes
    // the provider's stored port.
    p->SetPORT(tePort->text());
    p->SetDatabase(teDatabase->text());
    p->SetUser(teUser->text());
    p->SetPass(tePass->text());
    p->SetDllPath(teDllPath->text());
}

// Tries the connection with the typed values and stores none of them. The answer is the error
// text, and an empty one means success.
void TDataProviderBaseMySqlForm::btTestClick()
{
    TDataProviderBaseMySql* p = MySqlProvider();
    if (!p) return;
    const QString answer = p->TestConnect(teURL->text(), tePort->text(), teDatabase->text(), teUser->text(),
                                          tePass->text(), teDllPath->text());
    if (answer.isEmpty())
        axsShowMessage(QStringLiteral("Ok"));
    else
        ShowError(answer);
}

TDataProviderSroOvnikForm::TDataProviderSroOvnikForm(QWidget* parent) : TDataProviderBaseMySqlForm(parent)
{
    // Runs after the base page's constructor and replaces the object name set there; the
    // connection fields and the test button are already in place.
    setObjectName(QStringLiteral("DataProviderSroOvnikForm"));
    DefFormClassName = QStringLiteral("TDataProviderSroOvnikForm");
    DefDataClassName = QStringLiteral("TDataProviderSroOvnik");
    DefName = QStringLiteral(" SCADA history Ovnik MySQL");
    cxConvertToLocalTime = NewConvertBox(gboxBase);
    SqlBody()->addWidget(cxConvertToLocalTime);
    gbVars = new TSignalListGroup(gboxBase);
    SqlBody()->addWidget(gbVars, 1);
    connect(gbVars->btUpdateFromDb, &QPushButton::clicked, this, [this] { btUpdateFromDbClick(); });
}

void TDataProviderSroOvnikForm::GetData()
{
    TDataProviderBaseMySqlForm::GetData();
    if (auto* p = dynamic_cast<TDataProviderSroOvnik*>(Data())) {
        cxConvertToLocalTime->setChecked(p->ConvertToLocalTime());
        // The provider's stored names are shown, ticked by its items, without a connection.
        gbVars->Fill(p->AvailVars(), p);
    }
}

void TDataProviderSroOvnikForm::SetData()
{
    TDataProviderBaseMySqlForm::SetData();
    // Keeps the conversion flag unchanged when the inherited part has stopped the storing.
    if (_Exit) return;
    if (auto* p = dynamic_cast<TDataProviderSroOvnik*>(Data())) p->SetConvertToLocalTime(cxConvertToLocalTime->isChecked());
}

void TDataProviderSroOvnikForm::btUpdateFromDbClick()
{
    auto* p = dynamic_cast<TDataProviderSroOvnik*>(Data());
    if (!p) return;
    QString emsg;
    // The conversion box is not passed on, as it does not matter for a list of names.
    if (!p->GetList(teURL->text(), tePort->text(), teDatabase->text(), teUser->text(), tePass->text(),
                    teDllPath->text(), emsg))
        ShowError(emsg);
    // Also after an error, so that the rows agree with what the provider's list now holds.
    gbVars->Fill(p->AvailVars(), p);
}

void RegisterDatabaseProvidersUi()
{
    RegisterDatabaseProviders();
    // Each function makes a new page without a parent, so whoever calls it has to place or delete
    // it.
    RegisterDataFormClass(QStringLiteral("TDataProviderDCForm"), [] { return new TDataProviderDCForm(); });
    RegisterDataFormClass(QStringLiteral("TDataProviderQelStoreMsSqlForm"),
                          [] { return new TDataProviderQelStoreMsSqlForm(); });
    // The two SQL Server readers are registered under separate names but share one class; the
    // argument, false or true, decides which page it becomes.
    RegisterDataFormClass(QStringLiteral("TDataProviderBrumoSroForm"), [] { return new TDataProviderSroSqlForm(false); });
    RegisterDataFormClass(QStringLiteral("TDataProviderSroTarselForm"), [] { return new TDataProviderSroSqlForm(true); });
    RegisterDataFormClass(QStringLiteral("TDataProviderBaseMySqlForm"), [] { return new TDataProviderBaseMySqlForm(); });
    RegisterDataFormClass(QStringLiteral("TDataProviderSroOvnikForm"), [] { return new TDataProviderSroOvnikForm(); });
}

}  // namespace kx
