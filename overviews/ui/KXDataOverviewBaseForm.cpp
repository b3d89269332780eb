#include "overviews/ui/KXDataOverviewBaseForm.h"

#include "document/FormDataRegister.h"
#include "overviews/ui/KXDataGroupOverview.h"

#include <utility>

namespace kx {

TKXDataOverviewBaseForm::TKXDataOverviewBaseForm(QWidget* parent) : QWidget(parent) {}

void TKXDataOverviewBaseForm::PrepareRibbon(TKXRibbon* Ribbon, TKVSubData* Node)
{
    (void)Ribbon;
    FNode = Node;
}

void TKXDataOverviewBaseForm::UpdateData(TKVSubData* Node, bool Full, void* ExtraData)
{
    (void)Full;
    (void)ExtraData;
    FNode = Node;
}

void TKXDataOverviewBaseForm::RefreshData(TKVSubData* DataToFocus)
{
    (void)DataToFocus;
    UpdateData(FNode, true, nullptr);
}

void TOverviewFormRegister::RegisterOverviewFormClass(const QString& ClassName, TOverviewFormFactory Factory)
{
    FFactories.insert(ClassName, std::move(Factory));
}

TKXDataOverviewBaseForm* TOverviewFormRegister::GetOverviewForm(int BaseID)
{
    if (TKXDataOverviewBaseForm* f = FForms.value(BaseID)) return f;
    const TFormDataRegister& reg = FormDataRegister();
    const TFormDataRegisterData* entry = nullptr;
    for (const TFormDataRegisterData& e : reg.Entries())
        if (e.RootBaseID == BaseID) {
            entry = &e;
            break;
        }
    if (!entry) return nullptr;
    const TOverviewFormFactory factory = FFactories.value(entry->OverviewFormClassName);
    TKXDataOverviewBaseForm* f = factory ? factory() : new TKXDataGroupOverview();
    f->BaseID = BaseID;
    FForms.insert(BaseID, f);
    // A grid freed with a window it was left in is not handed out again.
    QObject::connect(f, &QObject::destroyed, [this, BaseID, f] {
        if (FForms.value(BaseID) == f) FForms.remove(BaseID);
    });
    return f;
}

void TOverviewFormRegister::ClearOverviewForms()
{
    const QHash<int, TKXDataOverviewBaseForm*> forms = std::exchange(FForms, {});
    for (TKXDataOverviewBaseForm* f : forms) delete f;
}

int TOverviewFormRegister::CreatedCount() const { return int(FForms.size()); }

TOverviewFormRegister& OverviewFormRegister()
{
    static TOverviewFormRegister reg;
    return reg;
}

}  // namespace kx
