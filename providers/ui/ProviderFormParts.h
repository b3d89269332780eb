// Small widget makers the provider windows share: their fields and buttons carry object
// names, which the windows' tests and journeys find them by.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QGroupBox>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kx {

class TDataProviderBaseData;
class TDataProviderItems;

QLineEdit* NewProviderEdit(QWidget* Parent, const char* Name);
QPushButton* NewProviderButton(QWidget* Parent, const char* Name, const QString& Text);

// The bid lists of a store provider: its day-ahead items (a traded unit's block bids and
// hourly amounts, stored under the item's id) and its price/amount items (reserve bids).
// A traded unit offers a store for a market only when the store has a list for it. Adding
// and deleting act on the provider at once and mark it changed.
class TProviderBidListsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TProviderBidListsGroup(QWidget* Parent);
    void SetProvider(TDataProviderBaseData* Provider);

    QListWidget* lbDayAhead = nullptr;
    QLineEdit* teDayAheadName = nullptr;
    QPushButton* btAddDayAhead = nullptr;
    QPushButton* btDeleteDayAhead = nullptr;
    QListWidget* lbReserve = nullptr;
    QLineEdit* teReserveName = nullptr;
    QPushButton* btAddReserve = nullptr;
    QPushButton* btDeleteReserve = nullptr;

private:
    void Refill();
    void AddTo(bool DayAhead);
    void DeleteFrom(bool DayAhead);
    TDataProviderItems* ItemsOf(bool DayAhead) const;

    TDataProviderBaseData* FProvider = nullptr;
};

}  // namespace kx
