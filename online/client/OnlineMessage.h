// The binary messages of the online-data service: one call or one answer as a named
// interface, a method and typed parameters in their order, optionally zlib-compressed.
// The layout is written down in docs/online.md; the test stand-in speaks the same.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <variant>

#include "platform/rtl/SysUtils.h"

namespace kx {

// A message that cannot be decoded, or a value asked for in the wrong type.
class EROMessageError : public Exception {
public:
    using Exception::Exception;
};

// An exception the server raised; its text is the server's message.
class EROServerException : public Exception {
public:
    EROServerException(QString ClassName, QString Message)
        : Exception(std::move(Message)), FClassName(std::move(ClassName))
    {
    }
    const QString& ServerClassName() const { return FClassName; }

private:
    QString FClassName;
};

enum class TROParamType : uint8_t {
    ptBoolean = 1,
    ptInteger = 2,
    ptInt64 = 3,
    ptAnsiString = 4,
    ptUnicodeString = 5,
    ptBinary = 6,
};

struct TROParam {
    QString Name;
    TROParamType Type = TROParamType::ptInteger;
    int64_t Number = 0;  // Boolean, Integer, Int64
    QString Text;        // AnsiString, UnicodeString
    QByteArray Bytes;    // Binary
};

enum class TROMessageKind : uint8_t { mkCall = 1, mkAnswer = 2, mkException = 3 };

class TROBinMessage {
public:
    TROMessageKind Kind = TROMessageKind::mkCall;
    QString InterfaceName;
    QString MethodName;
    QList<TROParam> Params;

    void AddBoolean(const QString& Name, bool Value);
    void AddInteger(const QString& Name, int32_t Value);
    void AddInt64(const QString& Name, int64_t Value);
    void AddAnsiString(const QString& Name, const QString& Value);
    void AddUnicodeString(const QString& Name, const QString& Value);
    void AddBinary(const QString& Name, const QByteArray& Value);

    // The parameter of that name (exact), in the type asked for; EROMessageError when
    // it is missing or of another type.
    const TROParam& Param(const QString& Name, TROParamType Type) const;
    bool GetBoolean(const QString& Name) const { return Param(Name, TROParamType::ptBoolean).Number != 0; }
    int32_t GetInteger(const QString& Name) const { return int32_t(Param(Name, TROParamType::ptInteger).Number); }
    int64_t GetInt64(const QString& Name) const { return Param(Name, TROParamType::ptInt64).Number; }
    QString GetAnsiString(const QString& Name) const { return Param(Name, TROParamType::ptAnsiString).Text; }
    QString GetUnicodeString(const QString& Name) const { return Param(Name, TROParamType::ptUnicodeString).Text; }
    QByteArray GetBinary(const QString& Name) const { return Param(Name, TROParamType::ptBinary).Bytes; }

    QByteArray Encode(bool Compressed) const;
    // Raises EROMessageError on anything that is not a whole message.
    static TROBinMessage Decode(const QByteArray& Data);
};

}  // namespace kx
