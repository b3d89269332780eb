// File and folder utilities of the foundation library.
#pragma once

#include <QtCore/QString>

namespace kx {

// The system's temporary folder with a trailing "/"; read once per process.
QString GetTempDirectory();

// Full path of the running executable ("" when the system cannot tell).
QString ExecutableFileName();

}  // namespace kx
