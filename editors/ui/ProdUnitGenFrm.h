// The base of the production-unit editors: on the Operational page the operation
// dependence (only while certain other units produce, only while others do not) and the
// time restrictions (minimum operation and non-operation periods, the load-change
// frequency of the mixed-integer method, operation in fixed periods).
#pragma once

#include "editors/ui/EnergyMod.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace kx {

class TCheckComboBox;

class TProdUnitGenForm : public TEnergyUnits {
    Q_OBJECT
public:
    explicit TProdUnitGenForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TProdUnitGenForm"); }

    void GetData() override;
    bool CheckDataBeforeClose() override;
    void LocSetData() override;

    void vOperationDepClick();
    void cbOperationInFixedPeriodsPropertiesChange();

    QCheckBox* vOperationDep = nullptr;
    QWidget* PCDepGroupBox = nullptr;
    QLabel* laAllowedOnlyWhenProduction = nullptr;
    TCheckComboBox* ChkBoxComboWhenProduction = nullptr;
    QLabel* laAllowedOnlyWhenNOProduction = nullptr;
    TCheckComboBox* chkBoxComboWhenNoProduction = nullptr;
    QLabel* laMinOperational = nullptr;
    QSpinBox* opfMinOperatingTime = nullptr;
    QLabel* lblMinOperatingPeriod = nullptr;
    QLabel* laNonMinOperational = nullptr;
    QSpinBox* edMinNonOperatingTime = nullptr;
    QLabel* lblMinNonOperatingPeriod = nullptr;
    QLabel* lblMinLoadChangePeriodText = nullptr;
    QSpinBox* opfMaxLoadChangeFrequency = nullptr;
    QLabel* lblMinLoadChangePeriod = nullptr;
    QCheckBox* cbOperationInFixedPeriods = nullptr;

protected:
    static bool AllowFixedPeriods();
};

}  // namespace kx
