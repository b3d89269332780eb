// The window of the "Energy conversion units" category node: new units go one level
// below it, and its load command reads one unit from a ".eun" file (a file holding
// another kind of item is refused before anything enters the tree).
#pragma once

#include "document/ui/KVBaseSiteForm.h"

namespace kx {

class TEnergyUnitBase : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEnergyUnitBase(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TEnergyUnitBase"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
};

}  // namespace kx
