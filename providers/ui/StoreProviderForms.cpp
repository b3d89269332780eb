/*
 * Gives each file-based provider kind its window. GetData copies the provider's settings into the
 * fields and SetData writes them back, both after the base form has done its part. The accessors
 * cast Data() to the expected kind and return null for anything else, so callers test the result
 * before using it. In the two store windows, ticks, bid list edits and "Update" change the
 * provider at once, without waiting for SetData. RegisterStoreProvidersUi registers the provider
 * kinds together with the factories of these windows.
 */
#include "providers/ui/StoreProviderForms.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "document/FormDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "foundation/axsDialogs.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "providers/ui/ProviderFormParts.h"

namespace kx {

namespace {

// A group with a labelled path field and its "..." button, added to the window's body.
QLineEdit* AddPathRow(QWidget* Parent, QVBoxLayout* Body, QGroupBox*& Box, const QString& BoxName, const QString& Title,
                      const QString& Label, const QString& EditName, QPushButton*& Browse, const QString& BrowseName)
{
    // Box and Browse go back through the references and the field as the result, so one call sets
    // three members of the form.
    Box = new QGroupBox(Title, Parent);
    Box->setObjectName(BoxName);
    auto* row = new QHBoxLayout(Box);
    auto* label = new QLabel(Label, Box);
    auto* edit = new QLineEdit(Box);
    edit->setObjectName(EditName);
    edit->setMinimumWidth(320);  // a path with its folders stays readable
    label->setBuddy(edit);
    Browse = new QPushButton(QStringLiteral("..."), Box);
    Browse->setObjectName(BrowseName);
    row->addWidget(label);
    row->addWidget(edit, 1);
    row->addWidget(Browse);
    Body->addWidget(Box);
    return edit;
}

// The "Available data:" list of the store's series with its "Update" button.
void AddAvailableList(QWidget* Parent, QVBoxLayout* Body, QGroupBox*& Box, QListWidget*& List, QPushButton*& Update)
{
    Box = new QGroupBox(QStringLiteral("Available data:"), Parent);
    Box->setObjectName(QStringLiteral("gbAvail"));
    auto* column = new QVBoxLayout(Box);
    List = new QListWidget(Box);
    List->setObjectName(QStringLiteral("cblVars"));
    column->addWidget(List, 1);
    Update = NewProviderButton(Box, "btUpdateProvider", QStringLiteral("Update"));
    column->addWidget(Update);
    // The stretch gives the list the spare height of the window; the path box and the bid lists
    // are added without one.
    Body->addWidget(Box, 1);
}

// The names last listed, and the provider's own series also when the store is not read
// yet (or no longer has them), ticked where the provider has them.
void FillStoreList(QListWidget* List, QStringList Names, const TDataProviderItems& Items, bool& Filling)
{
    // Names is a by-value copy, so the form's own listing isn't extended here. With A and B listed
    // and B and C in the provider, the window shows A, B and C, with B and C ticked.
    for (int32_t i = 0; i < Items.Count(); ++i)
        if (!Names.contains(Items.GetItems(i).Name())) Names << Items.GetItems(i).Name();
    // Setting the ticks fires itemChanged just as a user's click does. Filling refers to the
    // form's FFilling, which the handler tests, so the fill isn't taken for user edits and written
    // back to the provider.
    Filling = true;
    FillProviderItemList(List, Names, Items);
    Filling = false;
}

}  // namespace

TDataProviderQelStoreSqliteForm::TDataProviderQelStoreSqliteForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelStoreSqliteForm"));
    // The form class name here must stay the same as in FormClassName() and
    // RegisterStoreProvidersUi.
    DefFormClassName = QStringLiteral("TDataProviderQelStoreSqliteForm");
    DefDataClassName = QStringLiteral("TDataProviderQelStoreSqlite");
    DefName = QStringLiteral(" SQLite store");

    // The order of the calls on Body() is the order on screen: path, series, bid lists.
    teFilename = AddPathRow(gboxBase, Body(), gbFilename, QStringLiteral("gbFilename"), QStringLiteral("Store file"),
                            QStringLiteral("Store file:"), QStringLiteral("teFilename"), btSelectFile,
                            QStringLiteral("btSelectFile"));
    AddAvailableList(gboxBase, Body(), gbAvail, cblVars, btUpdateProvider);
    gbBidLists = new TProviderBidListsGroup(gboxBase);
    Body()->addWidget(gbBidLists);

    connect(btSelectFile, &QPushButton::clicked, this, [this] { btSelectFileClick(); });
    connect(btUpdateProvider, &QPushButton::clicked, this, [this] { btUpdateProviderClick(); });
    // A tick by the user goes straight to the provider, which is why SetData doesn't handle the
    // series.
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        if (FFilling) return;
        if (TDataProviderQelStoreSqlite* p = Store()) ApplyProviderItemCheck(e, *p);
    });
}

// Null when the form has no data or the data is of another kind.
TDataProviderQelStoreSqlite* TDataProviderQelStoreSqliteForm::Store() const
{
    return dynamic_cast<TDataProviderQelStoreSqlite*>(Data());
}

void TDataProviderQelStoreSqliteForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    // The last listing may belong to another provider or file, so it is dropped. Until "Update" is
    // pressed the list shows just the series the provider already has.
    FTables.clear();
    if (TDataProviderQelStoreSqlite* p = Store()) teFilename->setText(p->Filename());
    // Passed on even when null, so that the group doesn't keep a pointer to the provider shown
    // before.
    gbBidLists->SetProvider(Store());
    FillVars();
}

void TDataProviderQelStoreSqliteForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    // Tested after the base call: once _Exit is set, the path isn't written to the provider.
    if (_Exit) return;
    if (TDataProviderQelStoreSqlite* p = Store()) p->SetFilename(teFilename->text());
}

void TDataProviderQelStoreSqliteForm::FillVars()
{
    TDataProviderQelStoreSqlite* p = Store();
    // Without a provider there are no items to merge, so the list is emptied instead of showing
    // old rows.
    if (!p) {
        cblVars->clear();
        return;
    }
    FillStoreList(cblVars, FTables, p->ProviderItems(), FFilling);
}

void TDataProviderQelStoreSqliteForm::btSelectFileClick()
{
    QString file = teFilename->text();
    // The dialog starts in the folder of the typed path: /data/store.db gives /data. An empty
    // field is handled apart, because QFileInfo would resolve an empty path to the working
    // directory.
    const QString dir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    // The choice only changes the field; the provider gets the path with "Update" or SetData.
    if (AskOpenFileName(QStringLiteral("SQLite store|*.db;*.sqlite;*.sqlite3|All files|*|"), QString(), dir, file))
        teFilename->setText(file);
}

void TDataProviderQelStoreSqliteForm::btUpdateProviderClick()
{
    TDataProviderQelStoreSqlite* p = Store();
    if (!p) return;
    // The path must be set first, since SeriesTableNames is given no path of its own. The provider
    // therefore has the typed path from here on, even if the read below fails.
    p->SetFilename(teFilename->text());
    QString emsg;
    // Read into a local list, so that a failed read leaves the earlier listing in FTables. The
    // refill below runs in both cases.
    QStringList tables;
    if (p->SeriesTableNames(tables, emsg))
        FTables = tables;
    else
        axsMessageDlg(emsg, mtError, TMsgDlgButtons{mbOK}, 0);
    FillVars();
}

// ---- the folder store --------------------------------------------------------------------------

TDataProviderQelStoreFileForm::TDataProviderQelStoreFileForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelStoreFileForm"));
    DefFormClassName = QStringLiteral("TDataProviderQelStoreFileForm");
    DefDataClassName = QStringLiteral("TDataProviderQelStoreFile");
    DefName = QStringLiteral(" Folder store");

    // Built like the SQLite window, with a folder in place of the file.
    teFolder = AddPathRow(gboxBase, Body(), gbFolder, QStringLiteral("gbFolder"), QStringLiteral("Store folder"),
                          QStringLiteral("Folder:"), QStringLiteral("teFolder"), btSelectFolder,
                          QStringLiteral("btSelectFolder"));
    AddAvailableList(gboxBase, Body(), gbAvail, cblVars, btUpdateProvider);
    gbBidLists = new TProviderBidListsGroup(gboxBase);
    Body()->addWidget(gbBidLists);

    connect(btSelectFolder, &QPushButton::clicked, this, [this] { btSelectFolderClick(); });
    connect(btUpdateProvider, &QPushButton::clicked, this, [this] { btUpdateProviderClick(); });
    // The same guard as in the SQLite window: FillStoreList sets FFilling while it ticks rows
    // itself.
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        if (FFilling) return;
        if (TDataProviderQelStoreFile* p = Store()) ApplyProviderItemCheck(e, *p);
    });
}

TDataProviderQelStoreFile* TDataProviderQelStoreFileForm::Store() const
{
    return dynamic_cast<TDataProviderQelStoreFile*>(Data());
}

void TDataProviderQelStoreFileForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    // Dropped for the same reason as FTables: the names come from the folder listed last.
    FNames.clear();
    if (TDataProviderQelStoreFile* p = Store()) teFolder->setText(p->Folder());
    gbBidLists->SetProvider(Store());
    FillVars();
}

void TDataProviderQelStoreFileForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    // Only the folder is left to write; the ticks and bid lists have already reached the provider.
    if (TDataProviderQelStoreFile* p = Store()) p->SetFolder(teFolder->text());
}

void TDataProviderQelStoreFileForm::FillVars()
{
    TDataProviderQelStoreFile* p = Store();
    if (!p) {
        cblVars->clear();
        return;
    }
    FillStoreList(cblVars, FNames, p->ProviderItems(), FFilling);
}

void TDataProviderQelStoreFileForm::btSelectFolderClick()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Store folder"), teFolder->text());
    // A cancelled dialog returns an empty string, and the typed folder then stays.
    if (!dir.isEmpty()) teFolder->setText(dir);
}

void TDataProviderQelStoreFileForm::btUpdateProviderClick()
{
    TDataProviderQelStoreFile* p = Store();
    if (!p) return;
    // Set before SeriesNames, which takes no folder argument.
    p->SetFolder(teFolder->text());
    // A missing folder is reported but doesn't end the method: FNames is still replaced by what
    // SeriesNames returns. The SQLite window differs, as it keeps its earlier listing after an
    // error.
    if (!QFileInfo(teFolder->text()).isDir())
        axsMessageDlg(QStringLiteral("The folder %1 does not exist").arg(teFolder->text()), mtError,
                      TMsgDlgButtons{mbOK}, 0);
    FNames = p->SeriesNames();
    FillVars();
}

// ---- the partner file exchange ------------------------------------------------------------------

TDataProviderQornForm::TDataProviderQornForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQornForm"));
    DefFormClassName = QStringLiteral("TDataProviderQornForm");
    DefDataClassName = QStringLiteral("TDataProviderQorn");
    DefName = QStringLiteral(" Partner file exchange");

    gbExchange = new QGroupBox(QStringLiteral("Exchange folder"), gboxBase);
    gbExchange->setObjectName(QStringLiteral("gbExchange"));
    auto* fl = new QFormLayout(gbExchange);
    // A form layout row has one place for its field, so the path and its button go into a nested
    // layout.
    auto* row = new QHBoxLayout;
    teQornPath = NewProviderEdit(gbExchange, "teQornPath");
    teQornPath->setMinimumWidth(320);
    btSelectFolder = NewProviderButton(gbExchange, "btSelectFolder", QStringLiteral("..."));
    row->addWidget(teQornPath, 1);
    row->addWidget(btSelectFolder);
    fl->addRow(QStringLiteral("Folder:"), row);
    tePlantPrefix = NewProviderEdit(gbExchange, "tePlantPrefix");
    fl->addRow(QStringLiteral("Plant prefix:"), tePlantPrefix);
    Body()->addWidget(gbExchange);
    // This window has no list to take up spare height; the stretch keeps the group at the top.
    Body()->addStretch(1);
    connect(btSelectFolder, &QPushButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Exchange folder"), teQornPath->text());
        // Empty after a cancel, which must not wipe the typed folder.
        if (!dir.isEmpty()) teQornPath->setText(dir);
    });
}

TDataProviderQorn* TDataProviderQornForm::Qorn() const
{
    return dynamic_cast<TDataProviderQorn*>(Data());
}

void TDataProviderQornForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    // With no matching provider the fields keep the text they had.
    if (TDataProviderQorn* p = Qorn()) {
        teQornPath->setText(p->QornPath());
        tePlantPrefix->setText(p->PlantPrefix());
    }
}

void TDataProviderQornForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    if (TDataProviderQorn* p = Qorn()) {
        // Both texts are handed over exactly as typed.
        p->SetQornPath(teQornPath->text());
        p->SetPlantPrefix(tePlantPrefix->text());
    }
}

// ---- the network simulation's result file ------------------------------------------------------

TDataProviderTermisFileForm::TDataProviderTermisFileForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderTermisFileForm"));
    DefFormClassName = QStringLiteral("TDataProviderTermisFileForm");
    DefDataClassName = QStringLiteral("TDataProviderTermisFile");
    DefName = QStringLiteral(" Network simulation result file");
    // The group box needs no member, because gboxBase owns it and nothing refers to it later.
    auto* gb = new QGroupBox(QStringLiteral("Result file"), gboxBase);
    auto* fl = new QHBoxLayout(gb);
    auto* label = new QLabel(QStringLiteral("Filename:"), gb);
    teFilename = NewProviderEdit(gb, "teFilename");
    teFilename->setMinimumWidth(320);
    label->setBuddy(teFilename);
    btSelectFile = NewProviderButton(gb, "btSelectFile", QStringLiteral("..."));
    fl->addWidget(label);
    fl->addWidget(teFilename, 1);
    fl->addWidget(btSelectFile);
    Body()->addWidget(gb);
    Body()->addStretch(1);
    connect(btSelectFile, &QPushButton::clicked, this, [this] {
        // Goes in as the typed path and comes back as the chosen one; the field changes only when
        // the dialog was confirmed.
        QString file = teFilename->text();
        const QString dir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
        if (AskOpenFileName(QStringLiteral("All files|*|"), QString(), dir, file)) teFilename->setText(file);
    });
}

TDataProviderTermisFile* TDataProviderTermisFileForm::Termis() const
{
    return dynamic_cast<TDataProviderTermisFile*>(Data());
}

void TDataProviderTermisFileForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    if (TDataProviderTermisFile* p = Termis()) teFilename->setText(p->Filename());
}

void TDataProviderTermisFileForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    // A path picked in the dialog reaches the provider only here.
    if (TDataProviderTermisFile* p = Termis()) p->SetFilename(teFilename->text());
}

// ---- the providers on an FTP server ------------------------------------------------------------

TDataProviderFtpServerForm::TDataProviderFtpServerForm(const QString& FormClass, const QString& DataClass,
                                                       const QString& Name, QWidget* parent)
    : TDataProviderBaseDataForm(parent), FFormClass(FormClass)
{
    // Drops the leading T, as in the fixed object names of the other windows:
    // TDataProviderDMIFileForm becomes DataProviderDMIFileForm.
    setObjectName(FormClass.mid(1));
    DefFormClassName = FormClass;
    DefDataClassName = DataClass;
    DefName = Name;
    auto* gb = new QGroupBox(QStringLiteral("FTP server"), gboxBase);
    auto* fl = new QFormLayout(gb);
    auto edit = [gb](const char* name) { return NewProviderEdit(gb, name); };
    teURL = edit("teURL");
    teUserName = edit("teUserName");
    tePassword = edit("tePassword");
    // Only the display is masked; text() still returns the real password, which SetData relies on.
    tePassword->setEchoMode(QLineEdit::Password);
    teURL->setMinimumWidth(320);  // a host name with its folder stays readable
    fl->addRow(QStringLiteral("Host:"), teURL);
    fl->addRow(QStringLiteral("User:"), teUserName);
    fl->addRow(QStringLiteral("Password:"), tePassword);
    cbUseTls = new QCheckBox(QStringLiteral("Use explicit TLS (FTPS)"), gb);
    cbUseTls->setObjectName(QStringLiteral("cbUseTls"));
    // The empty label puts the check box in the field column, below the password.
    fl->addRow(QString(), cbUseTls);
    Body()->addWidget(gb);
    Body()->addStretch(1);
}

void TDataProviderFtpServerForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    // The cast goes to the common FTP base instead of one provider kind, so the same code fits
    // each kind registered with this window.
    if (auto* p = dynamic_cast<TDataProviderFtpServerBase*>(Data())) {
        teURL->setText(p->URL());
        teUserName->setText(p->UserName());
        tePassword->setText(p->Password());
        cbUseTls->setChecked(p->UseTls());
    }
}

void TDataProviderFtpServerForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    if (auto* p = dynamic_cast<TDataProviderFtpServerBase*>(Data())) {
        // Only the host is trimmed, so blanks pasted around it don't become part of the name. A
        // blank can belong to a user name or password, so those stay as typed.
        p->SetURL(teURL->text().trimmed());
        p->SetUserName(teUserName->text());
        p->SetPassword(tePassword->text());
        p->SetUseTls(cbUseTls->isChecked());
    }
}

// Pairs each provider kind with a factory for its window. A factory runs when a window is wanted
// and creates it without a parent.
void RegisterStoreProvidersUi()
{
    RegisterSqliteStoreProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderQelStoreSqliteForm"),
                          [] { return new TDataProviderQelStoreSqliteForm(); });
    RegisterFileStoreProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderQelStoreFileForm"),
                          [] { return new TDataProviderQelStoreFileForm(); });
    RegisterQornProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderQornForm"), [] { return new TDataProviderQornForm(); });
    RegisterTermisFileProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderTermisFileForm"),
                          [] { return new TDataProviderTermisFileForm(); });
    RegisterEnforFileProvider();
    RegisterDataFormClass(QStringLiteral("TDataProviderEnforFileForm"), [] {
        // The name passed here must equal the one registered a line above, since the window
        // reports it as its FormClassName().
        return new TDataProviderFtpServerForm(QStringLiteral("TDataProviderEnforFileForm"),
                                              QStringLiteral("TDataProviderEnforFile"),
                                              QStringLiteral(" Forecast vendor files"));
    });
    RegisterDMIFileProvider();
    // The second use of the FTP window; only the class names and the default name differ.
    RegisterDataFormClass(QStringLiteral("TDataProviderDMIFileForm"), [] {
        return new TDataProviderFtpServerForm(QStringLiteral("TDataProviderDMIFileForm"),
                                              QStringLiteral("TDataProviderDMIFile"), QStringLiteral(" Weather file"));
    });
}

}  // namespace kx
