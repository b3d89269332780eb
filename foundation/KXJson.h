// Ordered JSON: a text writer whose members keep the order in which they are written,
// and a reader that keeps the order of members (and every duplicate) as the file has
// them. QJsonDocument sorts members, keeps the last of two equal names and rejects the
// bare NaN and Infinity that our data files carry, so neither side uses it.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kx {

// Indented JSON text. Numbers: '.' and up to 15 significant digits. With
// FormattingNone the next values follow each other on one line without a blank after
// the colon (the layout of nested plain values in the data files).
class TKxJsonTextWriter {
public:
    enum TNonFinite { nfQuoted, nfBare };  // "NaN" as a string, or the bare symbol
    explicit TKxJsonTextWriter(int IndentWidth = 2, TNonFinite NonFinite = nfQuoted)
        : FIndentWidth(IndentWidth), FNonFinite(NonFinite)
    {
    }
    // Names the next value of the open object.
    void Key(const QString& Name);
    void StartObject();
    void EndObject();
    void StartArray();
    void EndArray();
    void String(const QString& Value);
    void Number(double Value);
    void Integer(int64_t Value);
    void Boolean(bool Value);
    void Null();
    void SetIndented(bool Value) { FIndented = Value; }
    bool Indented() const { return FIndented; }
    const QByteArray& Text() const noexcept { return FText; }
    void Clear();

    // The solvers' form: non-finite numbers as quoted strings.
    static QByteArray FormatNumber(double Value);
    static QByteArray FormatNumber(double Value, TNonFinite NonFinite);

private:
    void BeginValue();
    void Indent();
    void EndContainer(char Close);
    static void AppendQuoted(QByteArray& Out, const QString& Value);

    int FIndentWidth;
    TNonFinite FNonFinite;
    bool FIndented = true;
    QByteArray FText;
    std::vector<bool> FHasElements;  // per open container
    QString FKey;
    bool FHasKey = false;
};

// A JSON text that does not parse; the message names line and column.
class EKxJsonError : public Exception {
public:
    using Exception::Exception;
};

// One parsed JSON value. Objects keep their members in file order, duplicates included.
class TKxJsonValue {
public:
    enum TType { jtNull, jtBool, jtNumber, jtString, jtArray, jtObject };
    TType Type() const { return FType; }
    bool IsObject() const { return FType == jtObject; }
    bool IsArray() const { return FType == jtArray; }
    bool IsNumber() const { return FType == jtNumber; }
    bool IsString() const { return FType == jtString; }
    bool IsBool() const { return FType == jtBool; }

    // The first member of that name (exact), or nullptr; also nullptr for a non-object.
    const TKxJsonValue* Find(const QString& Name) const;
    const std::vector<std::pair<QString, TKxJsonValue>>& Members() const { return FMembers; }
    const std::vector<TKxJsonValue>& Elements() const { return FElements; }

    // Typed reads; a value of another JSON type raises EConvertError naming What.
    double AsDouble(const QString& What) const;    // numbers (NaN and Infinity included)
    int64_t AsInteger(const QString& What) const;  // integral numbers; true/false as 1/0
    bool AsBool(const QString& What) const;        // true/false, or a number (not 0)
    QString AsString(const QString& What) const;   // strings
    // Strings as they are, numbers as written in the file, true/false; else raises.
    QString AsText(const QString& What) const;
    const TKxJsonValue& Member(const QString& Name) const;  // raises when missing

    static TKxJsonValue Parse(const QString& Text);
    static QString TypeName(TType Type);

private:
    friend class TKxJsonParser;
    TType FType = jtNull;
    bool FBool = false;
    double FNumber = 0;
    QString FText;  // a string, or a number as written
    std::vector<std::pair<QString, TKxJsonValue>> FMembers;
    std::vector<TKxJsonValue> FElements;
};

// A JSON file's bytes as text: a byte-order mark decides (UTF-8, UTF-16); without one
// the text is UTF-8, or Windows-1252 when it is not valid UTF-8.
QString DecodeJsonFileBytes(const QByteArray& Bytes);

}  // namespace kx
