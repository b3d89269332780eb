// Per-user protection of secrets kept in the settings (access keys of services): our
// counterpart of the per-user data protection of the original platform. A random
// 256-bit key lives in a file next to the settings file that only the user may read
// (made on first use with mode 0600); a secret is sealed with AES-256-GCM under it.
#pragma once

#include <QtCore/QString>

#include "platform/rtl/SysUtils.h"

namespace kx {

class EQELDataProtection : public Exception {
public:
    using Exception::Exception;
};

// The sealed form of a secret ("KXP1:" and base64); an empty secret stays empty.
QString ProtectUserSecret(const QString& Clear);
// Whether a stored value is in sealed form.
bool IsProtectedUserSecret(const QString& Stored);
// The secret of a stored value. A value not in sealed form (written in clear by an older
// version) is returned unchanged. A sealed value that does not open (another user's key,
// a damaged value) raises EQELDataProtection.
QString UnprotectUserSecret(const QString& Stored);
// The key file: "user-secret.key" in the folder of the settings file in use.
QString UserSecretKeyFile();

}  // namespace kx
