/*
 * Builds the small widgets the provider windows share and the group that edits a provider's two
 * bid lists. One lambda in the constructor lays out both columns; after that a bool, true for
 * day-ahead and false for reserve, picks the item collection, the list and the name field. The
 * group keeps no copy of the names: an add or delete changes the provider's collection, marks the
 * provider changed and refills both lists from it. Until SetProvider has passed a provider, the
 * buttons do nothing.
 */
#include "providers/ui/ProviderFormParts.h"

#include "trading/providers/DataProviderBase.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace kx {

// The parent owns the new field, so callers keep a plain pointer and don't delete it.
QLineEdit* NewProviderEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

QPushButton* NewProviderButton(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    return b;
}

TProviderBidListsGroup::TProviderBidListsGroup(QWidget* Parent) : QGroupBox(QStringLiteral("Bid lists"), Parent)
{
    setObjectName(QStringLiteral("gbBidLists"));
    auto* grid = new QGridLayout(this);
    // The last four parameters are references to pointers, so each call fills the group's own
    // members. A column takes grid rows 0 to 2: label, list, then the name field with its buttons.
    auto column = [this, grid](int Col, const QString& Title, const QString& What, const char* ListName,
                               const char* EditName, const char* AddName, const char* DeleteName, QListWidget*& List,
                               QLineEdit*& Edit, QPushButton*& Add, QPushButton*& Delete) {
        auto* label = new QLabel(Title, this);
        List = new QListWidget(this);
        List->setObjectName(QLatin1String(ListName));
        List->setAccessibleName(Title);
        List->setMaximumHeight(90);
        label->setBuddy(List);
        Edit = NewProviderEdit(this, EditName);
        Edit->setPlaceholderText(QStringLiteral("Name"));
        Edit->setAccessibleName(What + QStringLiteral(" name"));
        Add = NewProviderButton(this, AddName, QStringLiteral("Add ") + What);
        Delete = NewProviderButton(this, DeleteName, QStringLiteral("Delete ") + What);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(Edit, 1);
        buttons->addWidget(Add);
        buttons->addWidget(Delete);
        grid->addWidget(label, 0, Col);
        grid->addWidget(List, 1, Col);
        grid->addLayout(buttons, 2, Col);
    };
    column(0, QStringLiteral("Day-ahead bid lists:"), QStringLiteral("bid list"), "lbDayAhead", "teDayAheadName",
           "btAddDayAhead", "btDeleteDayAhead", lbDayAhead, teDayAheadName, btAddDayAhead, btDeleteDayAhead);
    column(1, QStringLiteral("Reserve bid lists:"), QStringLiteral("reserve list"), "lbReserve", "teReserveName",
           "btAddReserve", "btDeleteReserve", lbReserve, teReserveName, btAddReserve, btDeleteReserve);
    connect(btAddDayAhead, &QPushButton::clicked, this, [this] { AddTo(true); });
    connect(btAddReserve, &QPushButton::clicked, this, [this] { AddTo(false); });
    connect(btDeleteDayAhead, &QPushButton::clicked, this, [this] { DeleteFrom(true); });
    connect(btDeleteReserve, &QPushButton::clicked, this, [this] { DeleteFrom(false); });
}

// Null is allowed: it empties both lists. The pointer is only borrowed, so the window calls this
// again whenever it loads its data.
void TProviderBidListsGroup::SetProvider(TDataProviderBaseData* Provider)
{
    FProvider = Provider;
    Refill();
}

// Points into the provider's own collection, so edits through it need no copying back.
TDataProviderItems* TProviderBidListsGroup::ItemsOf(bool DayAhead) const
{
    if (!FProvider) return nullptr;
    return DayAhead ? &FProvider->DayAheadItems() : &FProvider->PriceAmountItems();
}

void TProviderBidListsGroup::Refill()
{
    for (bool dayAhead : {true, false}) {
        QListWidget* list = dayAhead ? lbDayAhead : lbReserve;
        // Cleared before the provider is looked at, so that no old names stay when there is none.
        // Rows follow item order, which lets DeleteFrom use a row as an item index.
        list->clear();
        if (const TDataProviderItems* items = ItemsOf(dayAhead))
            for (int32_t i = 0; i < items->Count(); ++i) list->addItem(items->GetItems(i).Name());
    }
}

void TProviderBidListsGroup::AddTo(bool DayAhead)
{
    TDataProviderItems* items = ItemsOf(DayAhead);
    QLineEdit* edit = DayAhead ? teDayAheadName : teReserveName;
    // Trimmed before the checks: " Peak " is compared and stored as "Peak", and blanks alone count
    // as empty. A refused name stays in the field.
    const QString name = edit->text().trimmed();
    // A list is found by its name in the traded unit's window: names stay unique.
    if (!items || name.isEmpty() || items->GetItemFromName(name)) return;
    items->Add(name, 0);
    FProvider->SetCalcChanged(true);
    edit->clear();
    Refill();
}

void TProviderBidListsGroup::DeleteFrom(bool DayAhead)
{
    TDataProviderItems* items = ItemsOf(DayAhead);
    QListWidget* list = DayAhead ? lbDayAhead : lbReserve;
    // The row is -1 when none is current.
    const int row = list->currentRow();
    if (!items || row < 0 || row >= items->Count()) return;
    items->Delete(row);
    FProvider->SetCalcChanged(true);
    Refill();
}

}  // namespace kx
