#include "editors/ui/CheckComboBox.h"

#include <QtGui/QStandardItemModel>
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
    // A click toggles the entry and keeps the list open.
    connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& I) {
        SetChecked(I.row(), !Checked(I.row()));
    });
}

void TCheckComboBox::Clear()
{
    const QSignalBlocker block(FModel);
    FModel->clear();
    update();
}

void TCheckComboBox::AddEntry(const QString& Text, uint32_t Tag, bool Checked)
{
    auto* i = new QStandardItem(Text);
    i->setFlags(Qt::ItemIsEnabled);
    i->setData(Tag, Qt::UserRole);
    i->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    const QSignalBlocker block(FModel);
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
