#include "providers/ui/StoreProviderForms.h"

#include "document/FormDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "foundation/axsDialogs.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TDataProviderQelStoreSqliteForm::TDataProviderQelStoreSqliteForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    setObjectName(QStringLiteral("DataProviderQelStoreSqliteForm"));
    DefFormClassName = QStringLiteral("TDataProviderQelStoreSqliteForm");
    DefDataClassName = QStringLiteral("TDataProviderQelStoreSqlite");
    DefName = QStringLiteral(" SQLite store");

    gbFilename = new QGroupBox(QStringLiteral("Store file"), gboxBase);
    gbFilename->setObjectName(QStringLiteral("gbFilename"));
    auto* fl = new QHBoxLayout(gbFilename);
    auto* label = new QLabel(QStringLiteral("Store file:"), gbFilename);
    teFilename = new QLineEdit(gbFilename);
    teFilename->setObjectName(QStringLiteral("teFilename"));
    label->setBuddy(teFilename);
    btSelectFile = new QPushButton(QStringLiteral("..."), gbFilename);
    btSelectFile->setObjectName(QStringLiteral("btSelectFile"));
    fl->addWidget(label);
    fl->addWidget(teFilename, 1);
    fl->addWidget(btSelectFile);
    Body()->addWidget(gbFilename);

    gbAvail = new QGroupBox(QStringLiteral("Available data:"), gboxBase);
    gbAvail->setObjectName(QStringLiteral("gbAvail"));
    auto* al = new QVBoxLayout(gbAvail);
    cblVars = new QListWidget(gbAvail);
    cblVars->setObjectName(QStringLiteral("cblVars"));
    al->addWidget(cblVars, 1);
    btUpdateProvider = new QPushButton(QStringLiteral("Update"), gbAvail);
    btUpdateProvider->setObjectName(QStringLiteral("btUpdateProvider"));
    al->addWidget(btUpdateProvider);
    Body()->addWidget(gbAvail, 1);

    connect(btSelectFile, &QPushButton::clicked, this, [this] { btSelectFileClick(); });
    connect(btUpdateProvider, &QPushButton::clicked, this, [this] { btUpdateProviderClick(); });
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        if (FFilling) return;
        if (TDataProviderQelStoreSqlite* p = Store()) ApplyProviderItemCheck(e, p->ProviderItems());
    });
}

TDataProviderQelStoreSqlite* TDataProviderQelStoreSqliteForm::Store() const
{
    return dynamic_cast<TDataProviderQelStoreSqlite*>(Data());
}

void TDataProviderQelStoreSqliteForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    FTables.clear();
    if (TDataProviderQelStoreSqlite* p = Store()) teFilename->setText(p->Filename());
    FillVars();
}

void TDataProviderQelStoreSqliteForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    if (TDataProviderQelStoreSqlite* p = Store()) p->SetFilename(teFilename->text());
}

void TDataProviderQelStoreSqliteForm::FillVars()
{
    TDataProviderQelStoreSqlite* p = Store();
    if (!p) {
        cblVars->clear();
        return;
    }
    // The tables last listed, and the provider's own series also when the file is not
    // read yet (or no longer has them).
    QStringList names = FTables;
    for (int32_t i = 0; i < p->ProviderItems().Count(); ++i)
        if (!names.contains(p->ProviderItems().GetItems(i).Name())) names << p->ProviderItems().GetItems(i).Name();
    FFilling = true;
    FillProviderItemList(cblVars, names, p->ProviderItems());
    FFilling = false;
}

void TDataProviderQelStoreSqliteForm::btSelectFileClick()
{
    QString file = teFilename->text();
    const QString dir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (AskOpenFileName(QStringLiteral("SQLite store|*.db;*.sqlite;*.sqlite3|All files|*|"), QString(), dir, file))
        teFilename->setText(file);
}

void TDataProviderQelStoreSqliteForm::btUpdateProviderClick()
{
    TDataProviderQelStoreSqlite* p = Store();
    if (!p) return;
    p->SetFilename(teFilename->text());
    QString emsg;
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

    gbFolder = new QGroupBox(QStringLiteral("Store folder"), gboxBase);
    gbFolder->setObjectName(QStringLiteral("gbFolder"));
    auto* fl = new QHBoxLayout(gbFolder);
    auto* label = new QLabel(QStringLiteral("Folder:"), gbFolder);
    teFolder = new QLineEdit(gbFolder);
    teFolder->setObjectName(QStringLiteral("teFolder"));
    label->setBuddy(teFolder);
    btSelectFolder = new QPushButton(QStringLiteral("..."), gbFolder);
    btSelectFolder->setObjectName(QStringLiteral("btSelectFolder"));
    fl->addWidget(label);
    fl->addWidget(teFolder, 1);
    fl->addWidget(btSelectFolder);
    Body()->addWidget(gbFolder);

    gbAvail = new QGroupBox(QStringLiteral("Available data:"), gboxBase);
    gbAvail->setObjectName(QStringLiteral("gbAvail"));
    auto* al = new QVBoxLayout(gbAvail);
    cblVars = new QListWidget(gbAvail);
    cblVars->setObjectName(QStringLiteral("cblVars"));
    al->addWidget(cblVars, 1);
    btUpdateProvider = new QPushButton(QStringLiteral("Update"), gbAvail);
    btUpdateProvider->setObjectName(QStringLiteral("btUpdateProvider"));
    al->addWidget(btUpdateProvider);
    Body()->addWidget(gbAvail, 1);

    connect(btSelectFolder, &QPushButton::clicked, this, [this] { btSelectFolderClick(); });
    connect(btUpdateProvider, &QPushButton::clicked, this, [this] { btUpdateProviderClick(); });
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        if (FFilling) return;
        if (TDataProviderQelStoreFile* p = Store()) ApplyProviderItemCheck(e, p->ProviderItems());
    });
}

TDataProviderQelStoreFile* TDataProviderQelStoreFileForm::Store() const
{
    return dynamic_cast<TDataProviderQelStoreFile*>(Data());
}

void TDataProviderQelStoreFileForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    FNames.clear();
    if (TDataProviderQelStoreFile* p = Store()) teFolder->setText(p->Folder());
    FillVars();
}

void TDataProviderQelStoreFileForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    if (TDataProviderQelStoreFile* p = Store()) p->SetFolder(teFolder->text());
}

void TDataProviderQelStoreFileForm::FillVars()
{
    TDataProviderQelStoreFile* p = Store();
    if (!p) {
        cblVars->clear();
        return;
    }
    QStringList names = FNames;
    for (int32_t i = 0; i < p->ProviderItems().Count(); ++i)
        if (!names.contains(p->ProviderItems().GetItems(i).Name())) names << p->ProviderItems().GetItems(i).Name();
    FFilling = true;
    FillProviderItemList(cblVars, names, p->ProviderItems());
    FFilling = false;
}

void TDataProviderQelStoreFileForm::btSelectFolderClick()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Store folder"), teFolder->text());
    if (!dir.isEmpty()) teFolder->setText(dir);
}

void TDataProviderQelStoreFileForm::btUpdateProviderClick()
{
    TDataProviderQelStoreFile* p = Store();
    if (!p) return;
    p->SetFolder(teFolder->text());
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
    auto* row = new QHBoxLayout;
    teQornPath = new QLineEdit(gbExchange);
    teQornPath->setObjectName(QStringLiteral("teQornPath"));
    btSelectFolder = new QPushButton(QStringLiteral("..."), gbExchange);
    btSelectFolder->setObjectName(QStringLiteral("btSelectFolder"));
    row->addWidget(teQornPath, 1);
    row->addWidget(btSelectFolder);
    fl->addRow(QStringLiteral("Folder:"), row);
    tePlantPrefix = new QLineEdit(gbExchange);
    tePlantPrefix->setObjectName(QStringLiteral("tePlantPrefix"));
    fl->addRow(QStringLiteral("Plant prefix:"), tePlantPrefix);
    Body()->addWidget(gbExchange);
    Body()->addStretch(1);
    connect(btSelectFolder, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Exchange folder"), teQornPath->text());
        if (!dir.isEmpty()) teQornPath->setText(dir);
    });
}

TDataProviderQorn* TDataProviderQornForm::Qorn() const { return dynamic_cast<TDataProviderQorn*>(Data()); }

void TDataProviderQornForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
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
    auto* gb = new QGroupBox(QStringLiteral("Result file"), gboxBase);
    auto* fl = new QHBoxLayout(gb);
    auto* label = new QLabel(QStringLiteral("Filename:"), gb);
    teFilename = new QLineEdit(gb);
    teFilename->setObjectName(QStringLiteral("teFilename"));
    label->setBuddy(teFilename);
    btSelectFile = new QPushButton(QStringLiteral("..."), gb);
    btSelectFile->setObjectName(QStringLiteral("btSelectFile"));
    fl->addWidget(label);
    fl->addWidget(teFilename, 1);
    fl->addWidget(btSelectFile);
    Body()->addWidget(gb);
    Body()->addStretch(1);
    connect(btSelectFile, &QPushButton::clicked, this, [this] {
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
    if (TDataProviderTermisFile* p = Termis()) p->SetFilename(teFilename->text());
}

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
}

}  // namespace kx
