// Toast notifications through the desktop's notification service.
#include "foundation/QELDebugLogger.h"

#include "foundation/QELFileLock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace kx {

namespace {

// Swallows standard exceptions from the log, because it runs inside a catch handler and a reply
// callback, where another exception would escape.
void logDropped(const QString& why)
{
    try {
        WriteDebugLog(QStringLiteral("ShowToastNotification: toast not shown: ") + why);
    } catch (const std::exception&) {
    }
}

}  // namespace

void ShowToastNotification(const QString& Title, const QString& Body)
{
    try {
        if (!QCoreApplication::instance()) {
            logDropped(QStringLiteral("no application object"));
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            logDropped(bus.lastError().message());
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // The order and types must match the Notify signature: application name, id to replace (0
        // for a new toast, unsigned), icon, summary, body, actions, hints and timeout, where -1
        // leaves the duration to the service.
        call << QStringLiteral("Aerolux Notification") << 0u << QString() << Title << Body << QStringList()
             << QVariantMap() << -1;
        // Asynchronous: an absent or slow service never holds up the caller.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        // The watcher must outlive this function, so it is on the heap and deletes itself once the
        // reply has arrived. As the connection's context object, it also ends the connection with
        // its own life.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError())
                logDropped(reply.error().message());
            w->deleteLater();
        });
    } catch (const std::exception& e) {
        logDropped(QString::fromUtf8(e.what()));
    }
}

}  // namespace kx
