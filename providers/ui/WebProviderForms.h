// The windows of the maker's price and plant-data services: what to read, a "Test" that
// reads it at once, and the series that came in "Available data:".
#pragma once

#include "trading/ui/DataProviderForms.h"

class QLineEdit;
class QPlainTextEdit;

namespace kx {

class TDataProviderQelDkPrices;
class TDataProviderQelPlantData;

class TDataProviderQelDkPricesForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderQelDkPricesForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQelDkPricesForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderQelDkPrices* Prices() const;

    // Reads the service's default window with the kind chosen here; a failure is shown.
    void btTestClick();
    void FillAvailable();

    QGroupBox* rgDataType = nullptr;
    QRadioButton* rbElPrices = nullptr;
    QRadioButton* rbEexGas = nullptr;
    QRadioButton* rbQelTax = nullptr;
    QCheckBox* cbDk2Prices = nullptr;
    QPlainTextEdit* meAvail = nullptr;
    QPushButton* btTest = nullptr;
};

class TDataProviderQelPlantDataForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderQelPlantDataForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderQelPlantDataForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderQelPlantData* Plant() const;

    // Reads the last seven days from the address typed here; a failure is shown.
    void btTestClick();
    void FillAvailable();

    QLineEdit* teBaseURL = nullptr;
    QPlainTextEdit* meAvail = nullptr;
    QPushButton* btTest = nullptr;
};

// The series of Items, one line each: name, number of values, first and last time.
QString AvailableDataText(const TDataProviderItems& Items);

void RegisterWebProvidersUi();

}  // namespace kx
