#include "editors/ui/FuelBase.h"
#include "editors/ui/UnitEditorsRegister.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "editors/ui/DemandBaseForm.h"
#include "editors/ui/FuelsForm.h"
#include "editors/ui/KXDataOverviewFuelsForm.h"
#include "foundation/axsDialogs.h"

#include <QtGui/QAction>

namespace kx {

TFuelBase::TFuelBase(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("FuelBase"));
    DefName = QStringLiteral("Resource");
    FNewLevel = true;
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TFuelsForm");
    DefDataClassName = QStringLiteral("TFuels");
    FileExt = QStringLiteral("fut");
}

void TFuelBase::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        MenuItem(QLatin1String(name))->setVisible(false);
}

TKVSubData* LoadMatchingItem(TKVBaseForm& Form, const QString& FormClass)
{
    TKVSubData* node = Form.Load(Form.CategoryFilter(), Form.FileExt, QStringLiteral("Save") + Form.FileExt,
                                 Form.FNewLevel, true, Form.DefDataClassName, Form.DefFormClassName, nullptr);
    if (!node || node->FormClassName == FormClass) return node;
    axsMessageDlg(QLatin1String(LoadedDataMismatchText), mtError, {mbOK}, 0);
    if (TKVMain* alt = Form.Alternative()) alt->DelData(node, false);
    return nullptr;
}

void TFuelBase::LoadItemClick() { LoadMatchingItem(*this, QStringLiteral("TFuelsForm")); }

TKVBaseData* TFuelBase::AddData()
{
    TKVBaseData* made = TKVBaseSiteForm::AddData();
    if (made) AskAddMatchingMarket(made);
    return made;
}

void RegisterEditorsUi()
{
    RegisterDataFormClass(QStringLiteral("TFuelsForm"), [] { return new TFuelsForm(); });
    RegisterDataFormClass(QStringLiteral("TFuelBase"), [] { return new TFuelBase(); });
    TFormDataRegister& reg = FormDataRegister();
    if (reg.NdxFromClassName(QStringLiteral("TFuelsForm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TFuelBase"), QStringLiteral("TFuelsForm"), QStringLiteral("TFuels"),
                             QString(), -1, kdFuel);
    RegisterUnitEditors();
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewFuelsForm"),
                                                     [] { return new TKXDataOverviewFuelsForm(); });
    RegisterDemandEditorsUi();
}

}  // namespace kx
