// A drop-down list of check boxes: each entry a text with a tag (a unique id); the box
// shows the checked entries joined by "; ".
#pragma once

#include <QtWidgets/QComboBox>

#include <cstdint>

class QStandardItemModel;

namespace kx {

class TCheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckComboBox(QWidget* parent = nullptr);
    void Clear();
    void AddEntry(const QString& Text, uint32_t Tag, bool Checked);
    int Count() const { return count(); }
    QString Text(int Ndx) const { return itemText(Ndx); }
    uint32_t Tag(int Ndx) const;
    bool Checked(int Ndx) const;
    // Checks or unchecks an entry (the change signal follows unless blocked).
    void SetChecked(int Ndx, bool Value);
    // The entry of that text (letter case ignored), or -1.
    int IndexOfText(const QString& Text) const;
    int IndexOfTag(uint32_t Tag) const;
    QString CheckedText() const;

signals:
    void CheckedChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    QStandardItemModel* FModel = nullptr;
    int FPressedRow = -1;
};

}  // namespace kx
