// A call to a trading party's service or server whose failure becomes the message shown.
#pragma once

#include <QtCore/QString>
#include <exception>

namespace kx {

// Runs Body and turns what it raises into Emsg ("Unknown error" when it says nothing);
// true when it ran through.
template <typename F>
bool RunPartyCallGuarded(QString& Emsg, F&& Body)
{
    try {
        Body();
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        if (Emsg.isEmpty()) Emsg = QStringLiteral("Unknown error");
    } catch (...) {
        Emsg = QStringLiteral("Unknown error");
    }
    return Emsg.isEmpty();
}

}  // namespace kx
