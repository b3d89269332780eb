// The windows of the SQL Server providers: the connection set-up with its test, and the
// stored-procedure provider's choice of procedures and series.
#pragma once

#include "trading/ui/DataProviderForms.h"

class QLineEdit;

namespace kx {

class TDataProviderBaseMsSql;
class TDataProviderMssqlStoredProcedureData;

class TDataProviderBaseMsSqlForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderBaseMsSqlForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderBaseMsSqlForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderBaseMsSql* SqlProvider() const;
    // The connection test with the texts as typed: "Ok", or the answer in an error dialog.
    virtual void btTestClick();

    QGroupBox* gbDatabase = nullptr;
    QLineEdit* teURL = nullptr;
    QLineEdit* teDatabase = nullptr;
    QLineEdit* teUser = nullptr;
    QLineEdit* tePass = nullptr;
    QPushButton* btTest = nullptr;

protected:
    QVBoxLayout* SqlBody() const { return FSqlBody; }

private:
    QVBoxLayout* FSqlBody = nullptr;
};

class TDataProviderMssqlStoredProcedureForm : public TDataProviderBaseMsSqlForm {
    Q_OBJECT
public:
    explicit TDataProviderMssqlStoredProcedureForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderMssqlStoredProcedureForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderMssqlStoredProcedureData* Procedures() const;
    void btTestClick() override;
    void btUpdateFromDbClick();
    void FillProcedureLists();
    void FillVars();

    QCheckBox* cxConvertToLocalTime = nullptr;
    QComboBox* CbStoredProcedureName = nullptr;
    QComboBox* CbProcedureHeaders = nullptr;
    QGroupBox* gbVars = nullptr;
    QLineEdit* SearchBox1 = nullptr;
    QListWidget* cblVars = nullptr;
    QPushButton* btUpdateFromDb = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    bool FFilling = false;
};

// The windows in the data-form factory.
void RegisterProvidersUi();

}  // namespace kx
