// The windows of the local store providers (SQLite file, folder of text files): where the
// store is and the store's series, a ticked one being one of the provider's series.
#pragma once

#include "trading/ui/DataProviderForms.h"

class QCheckBox;
class QLineEdit;

namespace kx {

class TDataProviderQelStoreFile;
class TDataProviderQorn;
class TDataProviderTermisFile;
class TDataProviderQelStoreSqlite;
class TProviderBidListsGroup;

class TDataProviderQelStoreSqliteForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderQelStoreSqliteForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQelStoreSqliteForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderQelStoreSqlite* Store() const;

    void btSelectFileClick();
    // Lists the series tables of the file as typed; a file that cannot be read says why.
    void btUpdateProviderClick();
    void FillVars();

    QGroupBox* gbFilename = nullptr;
    QLineEdit* teFilename = nullptr;
    QPushButton* btSelectFile = nullptr;
    QGroupBox* gbAvail = nullptr;
    QListWidget* cblVars = nullptr;
    QPushButton* btUpdateProvider = nullptr;
    TProviderBidListsGroup* gbBidLists = nullptr;

private:
    QStringList FTables;
    bool FFilling = false;
};

// The folder store's window: the folder and the series names of its files.
class TDataProviderQelStoreFileForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderQelStoreFileForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQelStoreFileForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderQelStoreFile* Store() const;

    void btSelectFolderClick();
    void btUpdateProviderClick();
    void FillVars();

    QGroupBox* gbFolder = nullptr;
    QLineEdit* teFolder = nullptr;
    QPushButton* btSelectFolder = nullptr;
    QGroupBox* gbAvail = nullptr;
    QListWidget* cblVars = nullptr;
    QPushButton* btUpdateProvider = nullptr;
    TProviderBidListsGroup* gbBidLists = nullptr;

private:
    QStringList FNames;
    bool FFilling = false;
};

// The partner file exchange's window: the exchange folder and the plant's column prefix.
class TDataProviderQornForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderQornForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQornForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderQorn* Qorn() const;

    QGroupBox* gbExchange = nullptr;
    QLineEdit* teQornPath = nullptr;
    QPushButton* btSelectFolder = nullptr;
    QLineEdit* tePlantPrefix = nullptr;
};

// The network simulation's result file: its path.
class TDataProviderTermisFileForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderTermisFileForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderTermisFileForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderTermisFile* Termis() const;

    QLineEdit* teFilename = nullptr;
    QPushButton* btSelectFile = nullptr;
};

// The providers that fetch their files from an FTP server (forecast vendor, weather):
// server, user, the masked password and explicit TLS.
class TDataProviderFtpServerForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    TDataProviderFtpServerForm(const QString& FormClass, const QString& DataClass, const QString& Name,
                               QWidget* parent = nullptr);
    QString FormClassName() const override { return FFormClass; }
    void GetData() override;
    void SetData() override;

    QLineEdit* teURL = nullptr;
    QLineEdit* teUserName = nullptr;
    QLineEdit* tePassword = nullptr;
    QCheckBox* cbUseTls = nullptr;

private:
    QString FFormClass;
};

void RegisterStoreProvidersUi();

}  // namespace kx
