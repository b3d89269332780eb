#include "editors/ui/CheckComboBox.h"

#include <QtGui/QStandardItemModel>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>

namespace kx {

TCheckComboBox::TCheckComboBox(QWidget* parent) : QComboBox(parent), FModel(new QStandardItemModel(this))
{
    setModel(FModel);
    connect(FModel, &QStandardItemModel::itemChanged, this, [this] {
        update();
        emit CheckedChanged();
    });
    // A click (or Space) toggles the entry and keeps the list open: the combo box's own
    // popup would take the release as a choice and close.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

bool TCheckComboBox::eventFilter(QObject* Watched, QEvent* e)
{
    // Only a press and release on the same row toggle it: the release of the click that
    // opened the list may land on a row too.
    if (Watched == view()->viewport() && e->type() == QEvent::MouseButtonPress)
        FPressedRow = view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()).row();
    if (Watched == view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const QModelIndex i = view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (i.isValid() && i.row() == FPressedRow) SetChecked(i.row(), !Checked(i.row()));
        FPressedRow = -1;
        return true;
    }
    if (Watched == view() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex i = view()->currentIndex();
            if (i.isValid()) SetChecked(i.row(), !Checked(i.row()));
            return true;
        }
    }
    return QComboBox::eventFilter(Watched, e);
}

void TCheckComboBox::Clear()
{
    // The model's own signals stay on: the list view and the box learn of its rows only
    // through them.
    FModel->clear();
    update();
}

void TCheckComboBox::AddEntry(const QString& Text, uint32_t Tag, bool Checked)
{
    auto* i = new QStandardItem(Text);
    i->setFlags(Qt::ItemIsEnabled);
    i->setData(Tag, Qt::UserRole);
    // Checked before it joins the model, so adding reports no change.
    i->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    FModel->appendRow(i);
    update();
}

uint32_t TCheckComboBox::Tag(int Ndx) const
{
    const QStandardItem* i = FModel->item(Ndx);
    return i ? i->data(Qt::UserRole).toUInt() : 0;
}

bool TCheckComboBox::Checked(int Ndx) const
{
    const QStandardItem* i = FModel->item(Ndx);
    return i && i->checkState() == Qt::Checked;
}

void TCheckComboBox::SetChecked(int Ndx, bool Value)
{
    if (QStandardItem* i = FModel->item(Ndx)) i->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

int TCheckComboBox::IndexOfText(const QString& Text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(Text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TCheckComboBox::IndexOfTag(uint32_t Tag) const
{
    for (int i = 0; i < count(); ++i)
        if (this->Tag(i) == Tag) return i;
    return -1;
}

QString TCheckComboBox::CheckedText() const
{
    QStringList s;
    for (int i = 0; i < count(); ++i)
        if (Checked(i)) s << itemText(i);
    return s.join(QStringLiteral("; "));
}

void TCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox o;
    initStyleOption(&o);
    o.currentText = CheckedText();
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    p.drawControl(QStyle::CE_ComboBoxLabel, o);
}

}  // namespace kx
