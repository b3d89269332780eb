// The window of the SQLite store provider: the store file and the store's series tables,
// a ticked table being one of the provider's series.
#pragma once

#include "trading/ui/DataProviderForms.h"

class QLineEdit;

namespace kx {

class TDataProviderQelStoreSqlite;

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

private:
    QStringList FTables;
    bool FFilling = false;
};

void RegisterStoreProvidersUi();

}  // namespace kx
