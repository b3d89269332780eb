// The windows of the NEAS and Volue web-service providers: the service's address, user
// and masked password with a "Test" of the login, the provider's own setting (site id or
// price area) and the grid of the traded units with "Add" and "Delete".
#pragma once

#include "trading/ui/DataProviderForms.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kx {

class TDataProviderNEAS;
class TDataProviderVolue;

class TWsProviderForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    // ExtraLabel: "Site id:" or "Price area:".
    TWsProviderForm(const QString& FormClass, const QString& DataClass, const QString& Name, const QString& ExtraLabel,
                    QWidget* parent = nullptr);
    QString FormClassName() const override { return FFormClass; }

    void btAddClick();
    void btDeleteClick();
    void btTestClick();

    QLineEdit* teURL = nullptr;
    QLineEdit* teUser = nullptr;
    QLineEdit* tePassword = nullptr;
    QLineEdit* teExtra = nullptr;
    QPushButton* btTest = nullptr;
    QLabel* lbTestResult = nullptr;
    QTableWidget* grUnits = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;

protected:
    // The login test of the provider kind with the address, user and password typed here.
    virtual QString TestConnection() const = 0;
    // One grid row: the two UIDs (0: not made yet), name, the unit's id, consuming.
    void AddRow(uint32_t ProdSchedUID, uint32_t DayAheadUID, const QString& Name, const QString& UnitId, bool Cons);
    struct TRow {
        uint32_t ProdSchedUID = 0, DayAheadUID = 0;
        QString Name, UnitId;
        bool Consumption = false;
    };
    QList<TRow> Rows() const;

private:
    QString FFormClass;
};

class TDataProviderNEASForm : public TWsProviderForm {
    Q_OBJECT
public:
    explicit TDataProviderNEASForm(QWidget* parent = nullptr);
    void GetData() override;
    void SetData() override;
    TDataProviderNEAS* Neas() const;

protected:
    QString TestConnection() const override;
};

class TDataProviderVolueForm : public TWsProviderForm {
    Q_OBJECT
public:
    explicit TDataProviderVolueForm(QWidget* parent = nullptr);
    void GetData() override;
    void SetData() override;
    TDataProviderVolue* Volue() const;

protected:
    QString TestConnection() const override;
};

void RegisterNeasVolueProvidersUi();

}  // namespace kx
