#include "overviews/ui/KVDataGroupForm.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtGui/QActionGroup>
#include <QtWidgets/QMenu>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TKVDataGroup, TKVBaseData)

namespace {

const QString kKeepGroupDataQuestion =
    QStringLiteral("The group you are about to delete contains data. Do you want to keep the data?");

bool IsDataGroupNode(const TKVSubData* Node)
{
    return Node && Node->BaseData() && Node->BaseData()->ClassName() == QLatin1String("TKVDataGroup");
}

// A copy of Source (caption, check and radio states, sub-items) whose choice runs the
// category form's top-level item at Position.
QAction* CopyCategoryAction(QAction* Source, int Position, QMenu* Into, const std::function<void(int)>& Run)
{
    auto* copy = new QAction(Source->text(), Into);
    copy->setCheckable(Source->isCheckable());
    copy->setChecked(Source->isChecked());
    copy->setData(Position);
    if (Source->actionGroup() && Source->actionGroup()->isExclusive()) {
        // A radio item: the copy draws as one (the category form keeps the state).
        auto* group = new QActionGroup(copy);
        group->setExclusive(true);
        group->addAction(copy);
    }
    if (QMenu* sub = Source->menu()) {
        auto* subCopy = new QMenu(Source->text(), Into);
        for (QAction* s : sub->actions()) {
            if (s->isSeparator())
                subCopy->addSeparator();
            else if (s->isVisible())
                subCopy->addAction(CopyCategoryAction(s, Position, subCopy, Run));
        }
        copy->setMenu(subCopy);
    } else {
        QObject::connect(copy, &QAction::triggered, Into, [Run, Position] { Run(Position); });
    }
    return copy;
}

}  // namespace

TCategoryFormLookup& CategoryFormLookup()
{
    static TCategoryFormLookup lookup;
    return lookup;
}

TKVDataGroupForm::TKVDataGroupForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KVDataGroupForm"));
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    FCopyItem = FPopupMenu->addAction(QStringLiteral("Copy"));
    FCopyItem->setObjectName(QStringLiteral("CopyItem"));
    FDeleteItem = FPopupMenu->addAction(QStringLiteral("Delete"));
    FDeleteItem->setObjectName(QStringLiteral("DeleteItem"));
    connect(FPopupMenu, &QMenu::aboutToShow, this, &TKVDataGroupForm::PopupMenuPopup);
    connect(FDeleteItem, &QAction::triggered, this, &TKVDataGroupForm::DeleteItemClick);
    connect(FCopyItem, &QAction::triggered, this, [this] {
        if (TKVMain* alt = CurrentKVMain(); alt && FNode) alt->CopyData(FNode, false, nullptr, QString(), false);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { FPopupMenu->popup(mapToGlobal(At)); });
}

TKVSubData* TKVDataGroupForm::CategoryNode(TKVSubData* GroupNode)
{
    TKVSubData* n = GroupNode ? GroupNode->GetOwner() : nullptr;
    while (n && IsDataGroupNode(n)) n = n->GetOwner();
    return n;
}

void TKVDataGroupForm::PopupMenuPopup()
{
    TKVSubData* category = FNodeIsCategory ? FNode : CategoryNode(FNode);
    fRootForm = nullptr;
    if (category && CategoryFormLookup()) fRootForm = CategoryFormLookup()(category->FormClassName);
    if (fRootForm) {
        if (!fRootForm->Node()) fRootForm->SetNode(category);
        fRootForm->SetUpMenuLocal();
    }
    for (QAction* a : FPopupMenu->actions())
        if (a != FCopyItem && a != FDeleteItem) {
            FPopupMenu->removeAction(a);
            if (a->parent() == FPopupMenu) a->deleteLater();
        }
    QAction* separator = FPopupMenu->insertSeparator(FPopupMenu->actions().value(0));
    if (!fRootForm || !fRootForm->PopupMenu()) return;
    const QList<QAction*> source = fRootForm->PopupMenu()->actions();
    for (int i = 0; i < source.size(); ++i) {
        QAction* a = source[i];
        const QString name = a->objectName();
        if (!a->isVisible() || a->isSeparator() || name == QLatin1String("meOverview") ||
            name == QLatin1String("Usedby1"))
            continue;
        FPopupMenu->insertAction(separator,
                                 CopyCategoryAction(a, i, FPopupMenu, [this](int Position) { RunCategoryItem(Position); }));
    }
}

// The category form's command runs on the group: new items go one level down, into it.
void TKVDataGroupForm::RunCategoryItem(int Position)
{
    if (!fRootForm || !fRootForm->PopupMenu()) return;
    const QList<QAction*> source = fRootForm->PopupMenu()->actions();
    if (Position < 0 || Position >= source.size()) return;
    TKVSubData* savedNode = fRootForm->Node();
    const bool savedLevel = fRootForm->NewLevel();
    IKVCategoryForm* form = fRootForm;
    TFinally restore([form, savedNode, savedLevel] {
        form->SetNode(savedNode);
        form->SetNewLevel(savedLevel);
    });
    form->SetNode(FNode);
    form->SetNewLevel(true);
    source[Position]->trigger();
}

void TKVDataGroupForm::DeleteItemClick()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt || !FNode) return;
    TKVSubData* group = FNode;
    if (group->SubData().Count() > 0) {
        const TModalResult answer =
            axsMessageDlg(kKeepGroupDataQuestion, mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
        if (answer != mrYes && answer != mrNo) return;
        if (answer == mrYes) {
            TKVSubData* owner = group->GetOwner();
            while (group->SubData().Count() > 0) {
                TKVSubData* child = &group->SubData().Items(0);
                TKVSubData* moved = alt->CopyAndInsertData(child, owner, true, true);
                alt->DelData(child, true);
                if (moved && moved->BaseData() && moved->BaseData()->ClassName() == QLatin1String("TExtCondWeather")) {
                    if (TExtCondCalc* ext = GetExtCondCalc()) {
                        ext->UpdateInternalData(0, 0);
                        auto* weather = static_cast<TExtCondWeather*>(moved->BaseData());
                        if (weather->GetStatus() == stOk) ext->CollateTS(weather, true, 0, 0, false, false);
                    }
                }
            }
        }
    }
    FNode = nullptr;
    alt->DelData(group, false);
}

void RegisterDataGroupClasses()
{
    RegisterClass(TKVDataGroup::StaticClassInfo());
    TFormDataRegister& reg = FormDataRegister();
    for (const auto& e : reg.Entries())
        if (e.FormClassName == QLatin1String("TKVDataGroupForm")) return;
    reg.RegisterDataForm(QString(), QStringLiteral("TKVDataGroupForm"), QStringLiteral("TKVDataGroup"), QString(), -1,
                         kdNone);
}

}  // namespace kx
