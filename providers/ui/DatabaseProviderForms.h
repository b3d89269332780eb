// The windows of the database providers: DC's SQL Server provider, the SQL Server store
// of series, the SCADA history readers on SQL Server, the MySQL connection and the town
// plant's SCADA reader on it. Each signal reader lists its database's signals ("Update
// from database") to be ticked as provider items.
#pragma once

#include "providers/ui/MsSqlProviderForms.h"

#include <QtWidgets/QGroupBox>

class QLineEdit;

namespace kx {

class TDataProviderBaseMySql;

// "SRO Variables": a search box, the ticked list of signals and "Update from database".
class TSignalListGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TSignalListGroup(QWidget* parent);
    // Shows the names that hold the search text, ticked where the items have one.
    void Fill(const QStringList& Names, TDataProviderBaseData* Provider);

    QLineEdit* SearchBox1 = nullptr;
    QListWidget* cblVars = nullptr;
    QPushButton* btUpdateFromDb = nullptr;

private:
    QStringList FNames;
    TDataProviderBaseData* FProvider = nullptr;
    bool FFilling = false;
};

class TDataProviderDCForm : public TDataProviderBaseMsSqlForm {
    Q_OBJECT
public:
    explicit TDataProviderDCForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderDCForm"); }
    void GetData() override;
    void SetData() override;

    QLineEdit* tePlantName = nullptr;
    QLineEdit* teDCName = nullptr;
    QLineEdit* teUnitName = nullptr;
};

class TDataProviderQelStoreMsSqlForm : public TDataProviderBaseMsSqlForm {
    Q_OBJECT
public:
    explicit TDataProviderQelStoreMsSqlForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQelStoreMsSqlForm"); }
    void GetData() override;
    void btUpdateFromDbClick();
    void btAddSeriesClick();

    TSignalListGroup* gbVars = nullptr;
    QLineEdit* teNewSeries = nullptr;
    QPushButton* btAddSeries = nullptr;

private:
    QStringList FTables;
    void Refill();
};

// The two SCADA readers on SQL Server (the Tarsel one with its time conversion).
class TDataProviderSroSqlForm : public TDataProviderBaseMsSqlForm {
    Q_OBJECT
public:
    TDataProviderSroSqlForm(bool Tarsel, QWidget* parent = nullptr);
    QString FormClassName() const override
    {
        return FTarsel ? QStringLiteral("TDataProviderSroTarselForm") : QStringLiteral("TDataProviderBrumoSroForm");
    }
    void GetData() override;
    void SetData() override;
    void btUpdateFromDbClick();

    QCheckBox* cxConvertToLocalTime = nullptr;
    TSignalListGroup* gbVars = nullptr;

private:
    QStringList* AvailVars() const;
    bool FTarsel;
};

class TDataProviderBaseMySqlForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderBaseMySqlForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderBaseMySqlForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderBaseMySql* MySqlProvider() const;
    void btTestClick();

    QGroupBox* gbDatabase = nullptr;
    QLineEdit* teURL = nullptr;
    QLineEdit* tePort = nullptr;
    QLineEdit* teDatabase = nullptr;
    QLineEdit* teUser = nullptr;
    QLineEdit* tePass = nullptr;
    QLineEdit* teDllPath = nullptr;
    QPushButton* btTest = nullptr;

protected:
    QVBoxLayout* SqlBody() const { return FSqlBody; }

private:
    QVBoxLayout* FSqlBody = nullptr;
};

class TDataProviderSroOvnikForm : public TDataProviderBaseMySqlForm {
    Q_OBJECT
public:
    explicit TDataProviderSroOvnikForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderSroOvnikForm"); }
    void GetData() override;
    void SetData() override;
    void btUpdateFromDbClick();

    QCheckBox* cxConvertToLocalTime = nullptr;
    TSignalListGroup* gbVars = nullptr;
};

// The windows in the data-form factory and the provider kinds in the register.
void RegisterDatabaseProvidersUi();

}  // namespace kx
