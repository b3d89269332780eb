// The environment branch's windows: the emission item window TEnvironmentfrm (the
// payment editor with price development and strategy hidden and, for an emission type,
// the unit of its emission amounts) and the root node's window TEnvironmentBaseFrm, which
// adds emission types and fills an empty "Environment" node with the standard types.
#pragma once

#include "ecoforms/ui/Economy.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kx {

class TKVMain;
class TKVSubData;

class TEnvironmentfrm : public TEconomy {
    Q_OBJECT
public:
    explicit TEnvironmentfrm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEnvironmentfrm"); }

    void GetData() override;
    void SetData() override;
    // TEconomy hides the base's "Add new %s"; here it is shown and adds an emission.
    void SetUpMenuLocal() override;
    void AddItemClick() override;

    // Shows the mass units or the user-defined unit as rgEmissionType selects.
    void rgEmissionTypeClick();

    QGroupBox* gbEmissiongroup = nullptr;
    QButtonGroup* rgEmissionType = nullptr;  // 0 "Mass", 1 "User defined"
    QLabel* lblEmisInput = nullptr;
    QComboBox* cboEmisInput = nullptr;
    QLabel* lblEmisOutput = nullptr;
    QComboBox* cboEmisOutput = nullptr;
    QLabel* lblEmisUserdefined = nullptr;
    QLineEdit* edEmissionUnitUserdefined = nullptr;
};

class TEnvironmentBaseFrm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEnvironmentBaseFrm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEnvironmentBaseFrm"); }

    void GetData() override;
    void SetUpMenuLocal() override;

    // "Add new emission type": one "Emission type" when "Environment" has children,
    // else the standard types.
    void AddPaymentGroupItemClick();
    // "CO2", "NOx" and "SO2" below an "Environment" node without children (base id 751).
    void CreateStandardTypes();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FCreating = false;
};

// When the "Environment" root (base id 750) of Alt has no child nodes: the root becomes an
// emission group and "CO2", "NOx" and "SO2" are created below Node (base id 751 each).
// Gives whether it created them; exceptions are swallowed.
bool CreateStandardEmissionTypes(TKVMain& Alt, TKVSubData* Node);

}  // namespace kx
