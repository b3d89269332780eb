// File and folder utilities of the foundation library.
#pragma once

#include <QtCore/QString>

namespace kx {
class TStream;
}

namespace kx {

// The system's temporary folder with a trailing "/"; read once per process.
QString GetTempDirectory();

// Full path of the running executable ("" when the system cannot tell).
QString ExecutableFileName();

// The length of S in characters as a little-endian Int32, then the characters as
// UTF-16LE code units.
void WriteStringToStream(TStream& Stream, const QString& S);

}  // namespace kx
