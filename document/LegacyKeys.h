// Keys of data items beyond their declared properties: the keys that older versions
// wrote (read into a store of legacy values for the version conversion, never
// written) and the colour key "Color" (a number or a colour identifier).
#pragma once

#include "platform/stream/Filer.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>

namespace kx {

// One legacy value, as read from the stream.
class TDeprecatedValueContainer {
public:
    explicit TDeprecatedValueContainer(QVariant value) : Value(std::move(value)) {}
    QVariant Value;
};

// Legacy key name -> value; names compare without regard to letter case.
class TDeprecatedValueStore {
public:
    // The value read under Name, or the integer -1 when none was read.
    QVariant Get(const QString& Name) const;
    void Set(const QString& Name, const QVariant& Value);
    bool IsEmpty() const { return FValues.isEmpty(); }
    int32_t Count() const { return int32_t(FValues.size()); }

private:
    QHash<QString, TDeprecatedValueContainer> FValues;  // key: upper-cased name
};

// The text stored for a value of a kind the store does not keep.
inline constexpr const char* UnsupportedLegacyValue = "<unsupported type>";

// Reads one value of any kind as the store keeps it: integers, floats (extended and
// double), strings (short, long, wide), identifiers (as text), Booleans, nil (the
// text "nil"), currency and 64-bit integers; any other kind is skipped and stored as
// "<unsupported type>".
QVariant ReadLegacyValue(TReader& Reader);

// Defines one key per name that is read into Store and never written. Call from
// DefineProperties.
void DefineLegacyKeys(TFiler& Filer, const QStringList& Names, TDeprecatedValueStore& Store);

// Defines the colour key: written as an integer (always); read from an integer, or
// from a colour identifier of the original platform (unknown identifiers give 0);
// any other value fails with "Error reading color".
void DefineColorKey(TFiler& Filer, const QString& Name, int32_t& Color);

}  // namespace kx
