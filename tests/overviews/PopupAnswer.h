// Answering the popup menu a grid opens (the item menu runs until it is answered).
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace kx::test {

// Acts on the popup menu that opens next (checked every 10 ms from the event loop): the
// entry of that object name is chosen with the keyboard, an empty name closes the menu
// with Esc (so that no menu is left open while it lives). Seen tells whether a menu opened.
class TPopupAnswer : public QObject {
public:
    explicit TPopupAnswer(QString Entry) : FEntry(std::move(Entry))
    {
        FTimer.setInterval(10);
        connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start();
    }
    bool Seen = false;
    QStringList Entries;

private:
    void Tick()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        FTimer.stop();
        Seen = true;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isVisible() && !a->isSeparator()) Entries << a->text();
            if (!FEntry.isEmpty() && a->objectName() == FEntry) chosen = a;
        }
        QPointer<QMenu> m = menu;
        QTimer::singleShot(0, [m, chosen] {
            if (!m) return;
            if (chosen) {
                m->setActiveAction(chosen);
                QTest::keyClick(m, Qt::Key_Return);
            } else {
                QTest::keyClick(m, Qt::Key_Escape);
            }
        });
    }
    QString FEntry;
    QTimer FTimer;
};

}  // namespace kx::test
