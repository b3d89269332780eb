/*
 * Sets up the category window with the names, file extension and class names for new units, hides
 * five item commands in its menu and restricts loading to energy plants.
 */
#include "editors/ui/EUBase.h"

#include "document/KVSubData.h"
#include "editors/ui/FuelBase.h"
#include "units/EnergyPlant.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

namespace kx {

TEnergyUnitBase::TEnergyUnitBase(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EnergyUnitBase"));
    FNewLevel = true;
    DefName = QStringLiteral("Energy conversion unit");
    DefNew = QStringLiteral("New");
    FileExt = QStringLiteral("eun");
    DefDataClassName = QStringLiteral("TEnergyPlant");
    DefFormClassName = QStringLiteral("TEUProductionUnit");
    if (EditBtn) EditBtn->setText(QStringLiteral("Add new energy unit"));
}

void TEnergyUnitBase::SetUpMenuLocal()
{
    // The base menu has to exist before its entries can be looked up; a name without an entry is
    // skipped.
    TKVBaseSiteForm::SetUpMenuLocal();
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

void TEnergyUnitBase::LoadItemClick()
{
    // The cast also yields null for a node without base data, so such a node is refused like one
    // of another kind.
    LoadCheckedItem(*this, [](const TKVSubData& Node) { return dynamic_cast<const TEnergyPlant*>(Node.BaseData()) != nullptr; });
}

}  // namespace kx
