// The Python interpreter that tests start.
#pragma once

#include <QtCore/QString>

namespace kx::test {

// The Python interpreter for reference checks and local test servers: the
// system's /usr/bin/python3 (where the Debian packages of scripts/install-deps.sh
// install to), else the first python3 on PATH. A python3 earlier on PATH may be
// a launcher script (pyenv's shim runs a chain of shell scripts, some seconds
// on a busy machine) or an environment without those packages.
QString Python3();

}  // namespace kx::test
