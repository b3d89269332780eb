// The persistent types and small shared helpers of KVCUtils: the conversion table
// (input to output by linear interpolation), the stored form of a time-zone rule,
// a binary blob, a named list of objects, the power-unit texts and the default
// series colours.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace kx {

// The streamed properties of these classes are declared in their DeclareProperties
// (TypInfo.h) and written and read by the object stream.

// One row of a conversion table. ConvOutput and ConvInput are stored unless 0.
class TConversionItem : public TPersistent {
    KX_STREAMED_CLASS(TConversionItem)
public:
    double ConvOutput() const { return FConvOutput; }
    void SetConvOutput(double value);
    double ConvInput() const { return FConvInput; }
    void SetConvInput(double value);
    // Set by the setters when a value changes; nothing here clears it.
    bool Lchanged() const { return FLchanged; }

    // Copies the values, not the change flag.
    void Assign(const TPersistent& source) override;

private:
    double FConvOutput = 0.0;
    double FConvInput = 0.0;
    bool FLchanged = false;
};

// The rows of a conversion table, expected in ascending order of ConvInput.
class TConversionColl : public TCollectionOf<TConversionItem> {
public:
    TConversionItem& GetItems(int32_t Inx) { return Items(Inx); }
    const TConversionItem& GetItems(int32_t Inx) const { return Items(Inx); }
};

class TConversion : public TPersistent {
    KX_STREAMED_CLASS(TConversion)
public:
    TConversionColl& TableElements() { return FTableElements; }
    const TConversionColl& TableElements() const { return FTableElements; }
    void SetTableElements(const TConversionColl& value) { FTableElements.Assign(value); }

    // Piecewise-linear reading, clamped to the first and last outputs; 0 without rows.
    double GetConversionValue(double InterpolValue) const;
    // The largest output, starting from 0.
    double MaxValue() const;

    // Streamed: the collection "TableElements".

private:
    TConversionColl FTableElements;
};

// The stored form of a time-zone rule. Years, seconds and milliseconds of the two
// transition dates are not stored: a stored rule is always a yearly rule.
class TTZIPersistent : public TPersistent {
    KX_STREAMED_CLASS(TTZIPersistent)
public:
    const TTZI& TimeZoneInfo() const { return FTimeZoneInfo; }
    void SetTimeZoneInfo(const TTZI& value) { FTimeZoneInfo = value; }

    void Assign(const TPersistent& source) override;
    // All 13 properties, always written: TZStandardDateMonth .. TZBias.
    static QStringList PropertyNames();

private:
    TTZI FTimeZoneInfo;
};

// A binary blob, stored as the binary property "TBinData" when not empty.
class TBinData : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    TMemoryStream& Data() { return FData; }
    const TMemoryStream& Data() const { return FData; }
    // Replaces the content by a copy of the whole of Value.
    void SetData(const TMemoryStream& Value);
    void Assign(const TPersistent& source) override;
    void DefineProperties(TFiler& filer) override;

private:
    TMemoryStream FData;
};

// Registers the streamable classes of this unit (TBinData).
void RegisterKVCPersistentClasses();

// A named group of objects (not owned), e.g. the data items a time-series window
// shows together.
class TNamedList : public QList<TPersistent*> {
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }

private:
    QString FName;
};

enum TPowerUnit { pukW, puMW };
// Clears Strings and adds "kW" and "MW", in the order of TPowerUnit.
void FillPowerUnitStrings(QStringList& Strings);

// The colour of the N-th series of a chart as 0x00BBGGRR; the table repeats every 20,
// a negative N gives red.
uint32_t DefaultSeriesColor(int32_t N);

}  // namespace kx
