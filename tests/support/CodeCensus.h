// Censuses over the program's code: its sources read with their comments and string
// literals told apart from the code, so that a rule is checked on what the compiler sees.
#pragma once

#include <QtCore/QString>

#include <map>

namespace kx::test {

// Text with every comment and the inside of every string and character literal (raw strings
// included) blanked, line breaks kept: what is left is code.
QString CodeOnly(const QString& Text);
// The program's sources below Root (relative, "/"-separated) as code; tests and build folders
// are not the program's code.
std::map<QString, QString> ProgramCode(const QString& Root);
// The line (from 1) of the place At.
int LineOf(const QString& Code, qsizetype At);
// The word that ends just before At (spaces passed over), or empty.
QString WordBefore(const QString& Code, qsizetype At);
// A scratch source file Name (with its folders) below Root, for a census's own test.
void WriteScratchSource(const QString& Root, const QString& Name, const QByteArray& Text);

}  // namespace kx::test
