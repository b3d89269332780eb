// The Python interpreter that tests start.
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <vector>

namespace kx::test {

// The Python interpreter for reference checks and local test servers: the
// system's /usr/bin/python3 (where the Debian packages of scripts/install-deps.sh
// install to), else the first python3 on PATH. A python3 earlier on PATH may be
// a launcher script (pyenv's shim runs a chain of shell scripts, some seconds
// on a busy machine) or an environment without those packages.
QString Python3();

// A reference computed in python: runs Script (below the test data) with Problem as JSON on
// its standard input and gives the JSON object it prints; an empty object and Error when it
// fails or answers a "status" other than "ok".
QJsonObject SolveReference(const QString& Script, const QJsonObject& Problem, QString& Error);
QJsonArray JsonArray(const std::vector<double>& V);

}  // namespace kx::test
