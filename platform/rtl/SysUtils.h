// The run-time library's exception hierarchy and command-line access.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <utility>

namespace kx {

// Root of every error the program raises; the message is the user-facing text.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Text that cannot be converted to a number or date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A value outside the range of the type it is converted to or indexed with.
class ERangeError : public Exception {
public:
    ERangeError() : Exception(QStringLiteral("Range check error")) {}
    using Exception::Exception;
};

// Integer division or remainder with a zero divisor.
class EDivByZero : public Exception {
public:
    EDivByZero() : Exception(QStringLiteral("Division by zero")) {}
    using Exception::Exception;
};

// The silent abort: stops the current operation; the error display does not
// show it to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    using Exception::Exception;
};

// An object is not of the class a caller asserts it to be.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception(QStringLiteral("Invalid class typecast")) {}
    using Exception::Exception;
};

// A file or folder operation of the operating system failed.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Integer arithmetic whose result does not fit its type.
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception(QStringLiteral("Arithmetic overflow")) {}
    using Exception::Exception;
};

// An index into a list or collection lies outside it.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Runs F when the scope ends, also when an exception passes (the platform's
// try ... finally). F may raise: on a normal exit its failure reaches the caller;
// while another exception passes it is dropped, so the caller hears of the first
// (a destructor that raised then would end the program).
template <class F>
class TFinally {
public:
    explicit TFinally(F f) : FF(std::move(f)), FUncaught(std::uncaught_exceptions()) {}
    ~TFinally() noexcept(false)
    {
        if (std::uncaught_exceptions() == FUncaught) {
            FF();
            return;
        }
        try {
            FF();
        } catch (...) {
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F FF;
    int FUncaught;
};

// Sets a flag for a scope and gives it its previous value back, also on an exception.
class TFlagScope {
public:
    TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
    ~TFlagScope() { Restore(); }
    // The previous value back before the scope ends.
    void Restore() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// Runs Body, then Finally, also when Body raises, with TFinally's rules.
template <class B, class F>
void TryFinally(B&& Body, F&& Finally)
{
    TFinally finally([&Finally] { Finally(); });
    Body();
}

// Equality of two texts ignoring the case of the letters a-z only, as the
// original run-time library's SameText does (other letters compare exactly).
bool SameText(const QString& a, const QString& b) noexcept;

// Breaks a text into lines of at most MaxCol characters by inserting BreakStr after
// the last of the BreakChars that still fits; the break character stays at the end of
// its line and the blanks and tabs after it are dropped. A stretch without any break
// character is not cut (its line gets longer). Line breaks already in the text (equal
// to BreakStr) are kept and start the count anew.
QString WrapText(const QString& Line, const QString& BreakStr, const QString& BreakChars, int MaxCol);

// The process's command line as the program was started. ParamStr(0) is the
// executable; the list is captured once in main() and can be replaced by tests.
void SetCommandLine(const QStringList& args);
void SetCommandLine(int argc, const char* const* argv);
int ParamCount();
QString ParamStr(int index);
const QStringList& CommandLine();

// Finds a switch introduced by one of Chars ("-" or "/") among the arguments
// 1..ParamCount. With a value it also returns the switch's value: the text
// appended to the name (after an optional ":") or, when nothing follows the
// name, the next argument unless that begins with one of Chars.
bool FindCmdLineSwitch(const QString& name, bool ignoreCase = true,
                       const QString& chars = QStringLiteral("-/"));
bool FindCmdLineSwitch(const QString& name, QString& value, bool ignoreCase = true,
                       const QString& chars = QStringLiteral("-/"));

}  // namespace kx
