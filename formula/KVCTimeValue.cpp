#include "formula/KVCTimeValue.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Extended.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "platform/systools/LargeBlocks.h"
#include "platform/systools/ParallelFor.h"
#include "platform/stream/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TTimeValue, TStSortedCollection)

void RegisterTimeValueClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterClass(TTimeValue::StaticClassInfo()); });
}

int CompareDoubles(const void* P, const void* Q)
{
    const double d = *static_cast<const double*>(P) - *static_cast<const double*>(Q);
    if (d < 0) return -1;
    if (d == 0) return 0;
    return 1;
}

int CompareTimeValueRecsByValueDesc(const void* L, const void* R)
{
    return static_cast<const TTimeValueRec*>(L)->Value > static_cast<const TTimeValueRec*>(R)->Value ? -1 : 1;
}

namespace {

constexpr int32_t DefaultPageSize = 10000;

// Relative tolerance of the change test: max(min(|a|, |b|) * 1E-12, 1E-12).
bool ValuesClose(double a, double b)
{
    if (a == b) return true;
    const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tol;
}

bool SameMillisecond(TDateTime a, TDateTime b)
{
    if (a == b) return true;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    return DateTimeToMilliseconds(a) == DateTimeToMilliseconds(b);
}

// 23:58 or later counts as the next midnight (values stamped at the end of a day).
void RoundToNextMidnight(TDateTime& t)
{
    const double day = std::trunc(t);
    if (t - day >= 0.998611111111111) t = day + 1;
}

int32_t StoredIntegerSize(int64_t v)
{
    if (v >= -128 && v <= 127) return 2;
    if (v >= -32768 && v <= 32767) return 3;
    if (v >= INT32_MIN && v <= INT32_MAX) return 5;
    return 9;
}

// TDateTime of 1 January 1600, day 0 of the container pack's day numbers.
TDateTime Day1600()
{
    static const TDateTime d = EncodeDate(1600, 1, 1);
    return d;
}

// Splits delimited text as the platform's string list does in its non-strict
// form: blanks and control characters also end an element, a double quote opens
// a quoted element ("" inside it is one quote), and a delimiter at the very end
// yields one more, empty element.
QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList out;
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
    while (p < end && isBlank(*p)) ++p;
    while (p < end) {
        QString s;
        if (*p == QLatin1Char('"')) {
            ++p;
            while (p < end) {
                if (*p == QLatin1Char('"')) {
                    if (p + 1 < end && p[1] == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += *p++;
            }
        } else {
            const QChar* start = p;
            while (p < end && p->unicode() > ' ' && *p != delimiter) ++p;
            s = QString(start, p - start);
        }
        out.append(s);
        while (p < end && isBlank(*p)) ++p;
        if (p < end && *p == delimiter) {
            if (p + 1 == end) out.append(QString());
            do {
                ++p;
            } while (p < end && isBlank(*p));
        }
    }
    return out;
}

// "." and "," are both decimal marks: texts of this form come from any locale.
double ParseTimeValueFloat(const QString& text)
{
    static const TFormatSettings dotSettings = [] {
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = QLatin1Char('.');
        fs.ThousandSeparator = QLatin1Char(' ');
        return fs;
    }();
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    if (!TryStrToFloat(t, v, dotSettings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

[[noreturn]] void ListIndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The stored points go through the stream in blocks of this size.
constexpr int64_t PointBlockBytes = 16 * 1024;
// One stored point at most: a running index up to Int32 and two extended floats.
constexpr int64_t MaxStoredPointBytes = 5 + 2 * (1 + ExtendedSize);

// The bytes TWriter::WriteInteger writes for a running index 0 .. Int32.
uint8_t* PutRunningIndex(uint8_t* p, int32_t i)
{
    if (i <= 127) {
        *p++ = vaInt8;
        *p++ = uint8_t(i);
    } else if (i <= 32767) {
        *p++ = vaInt16;
        const int16_t v = int16_t(i);
        std::memcpy(p, &v, 2);
        p += 2;
    } else {
        *p++ = vaInt32;
        std::memcpy(p, &i, 4);
        p += 4;
    }
    return p;
}

// The stored bytes of the points [From, To): a running index of 2, 3 or 5 bytes (to 127,
// to 32767, beyond) and two extended floats each.
int64_t StoredPointsBytes(int64_t From, int64_t To)
{
    auto indexBytes = [](int64_t n) {
        return 2 * std::min<int64_t>(n, 128) + 3 * std::clamp<int64_t>(n - 128, 0, 32768 - 128) +
               5 * std::max<int64_t>(n - 32768, 0);
    };
    return indexBytes(To) - indexBytes(From) + (To - From) * 2 * (1 + ExtendedSize);
}

// Points encoded on one thread in a long series' store.
constexpr int32_t StoreChunkPoints = 10000;

// The bytes TWriter::WriteFloat writes.
uint8_t* PutExtended(uint8_t* p, double v)
{
    *p++ = vaExtended;
    DoubleToExtended(v, p);
    return p + ExtendedSize;
}

// Payload bytes of an integer tag, or -1 for any other tag.
int IntegerPayload(uint8_t tag)
{
    switch (tag) {
    case vaInt8: return 1;
    case vaInt16: return 2;
    case vaInt32: return 4;
    case vaInt64: return 8;
    default: return -1;
    }
}

// Points that `bytes` of stored items hold at most when they have the stored
// form of this series (the running index grows from 2 to 3 and 5 bytes).
int64_t PointsInStoredBytes(int64_t bytes)
{
    const int64_t small = 2 + 2 * (1 + ExtendedSize), medium = small + 1, large = small + 3;
    if (bytes <= 128 * small) return bytes / small;
    bytes -= 128 * small;
    if (bytes <= (32768 - 128) * medium) return 128 + bytes / medium;
    bytes -= (32768 - 128) * medium;
    return 32768 + bytes / large;
}

}  // namespace

// ---- container ------------------------------------------------------------------------

void TPointTimes::ReserveInto(std::vector<double>& v, size_t n) { ReserveLarge(v, n); }

void TPointValues::MakeRoom(std::vector<double>& v, size_t n, bool Faulted)
{
    if (Faulted && n * sizeof(double) < LargeBlockBytes)
        kx::ReserveFaultedIn(v, n);
    else
        ReserveLarge(v, n);
}

void TPointValues::MakeValues(size_t Need)
{
    const size_t n = FCount;
    const double v = FValue;
    FOne = false;
    FCount = 0;
    // The room asked for when it holds what is needed, else twice the values made out.
    const size_t room = FRoom >= Need ? FRoom : std::max(Need, n * 2);
    if (FValues.capacity() < room) {
        std::vector<double> made;
        MakeRoom(made, room, FFaulted);
        FValues.swap(made);
    }
    FValues.assign(n, v);
}

void TPointValues::MakeFlags(size_t Need)
{
    const size_t n = FCount;
    const uint8_t v = uint8_t(FValue);
    FOne = false;
    FCount = 0;
    FIsFlags = true;
    // Room taken for doubles stays for the values' making (a running total that starts
    // 0, 1, 2) until ReleaseIdleRoom.
    FFlags.reserve(FRoom >= Need ? FRoom : std::max(Need, n * 2));
    FFlags.assign(n, v);
}

void TPointValues::MakeValuesOfFlags(size_t Need)
{
    const size_t room = std::max({FRoom, Need, FFlags.capacity()});
    if (FValues.capacity() < room) {
        std::vector<double> made;
        MakeRoom(made, room, FFaulted);
        FValues.swap(made);
    }
    FValues.assign(FFlags.begin(), FFlags.end());
    FIsFlags = false;
    std::vector<uint8_t>().swap(FFlags);
}

bool TPointValues::AllFinite() const
{
    if (FIsFlags) return true;
    if (FOne) return std::isfinite(FValue);
    return kx::AllFinite(FValues.data(), FValues.size());
}

void TPointValues::AppendFlags(const uint8_t* F, size_t n)
{
    if (n == 0) return;
    if (FIsFlags) {
        FFlags.insert(FFlags.end(), F, F + n);
        return;
    }
    // What push_back makes of them one by one: the leading run of the one value counted,
    // the rest as flags after a flag, else as doubles.
    size_t i = 0;
    if (!FOne && FValues.empty()) {
        FOne = true;
        FValue = double(F[0]);
        FCount = 1;
        i = 1;
    }
    if (FOne) {
        const size_t run = i;
        while (i < n && SameBits(double(F[i]), FValue)) ++i;
        FCount += i - run;
        if (i == n) return;
        if (IsFlag(FValue)) {
            MakeFlags(FCount + (n - i));
            FFlags.insert(FFlags.end(), F + i, F + n);
            return;
        }
        MakeValues(FCount + (n - i));
    }
    if (FValues.size() + (n - i) > FValues.capacity()) Grow(FValues.size() + (n - i));
    FValues.insert(FValues.end(), F + i, F + n);
}

bool TPointTimes::StartGrid(double t0, double t1)
{
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return false;
    const int64_t m0 = DateTimeToMilliseconds(t0), m1 = DateTimeToMilliseconds(t1);
    if (m1 <= m0 || !SameBits(MsTime(m0), t0) || !SameBits(MsTime(m1), t1)) return false;
    FGrid = true;
    FStartMs = m0;
    FStepMs = m1 - m0;
    FMinutes = m0 % 60000 == 0 && FStepMs % 60000 == 0;
    FStartMin = FMinutes ? m0 / 60000 : 0;
    FStepMin = FMinutes ? FStepMs / 60000 : 0;
    FStepsPerDay = double(MSecsPerDay) / double(FStepMs);
    FCount = 2;
    FLast = t1;
    std::vector<double>().swap(FTimes);
    return true;
}

void TPointTimes::MakeTimes()
{
    std::vector<double> t;
    const size_t n = FCount;
    ReserveInto(t, std::max({FRoom, n + 1, n * 2}));
    // The grid's times stepped on, the same doubles as GridTime gives.
    t.resize(n);
    Walk(0, n, [out = t.data()](size_t i, double g) {
        out[i] = g;
        return true;
    });
    FGrid = false;
    FCount = 0;
    FTimes.swap(t);
}

TTimeValue::TTimeValue() : TStSortedCollection(int32_t(sizeof(TTimeValueRec)), DefaultPageSize, false) {}

TTimeValue::TTimeValue(const TTimeValue& other)
    : TStSortedCollection(int32_t(sizeof(TTimeValueRec)), other.FPageSize, false),
      FIndex(other.FIndex),
      fOldval(other.fOldval),
      fFirstDate(other.fFirstDate),
      fLastDate(other.fLastDate),
      fIndexingStart(other.fIndexingStart)
{
    AssignPoints(other.FTimes, other.FValues);
}

TTimeValue& TTimeValue::operator=(const TTimeValue& other)
{
    if (this == &other) return *this;
    FPageSize = other.FPageSize;
    AssignPoints(other.FTimes, other.FValues);
    FIndex = other.FIndex;
    fOldval = other.fOldval;
    fFirstDate = other.fFirstDate;
    fLastDate = other.fLastDate;
    fIndexingStart = other.fIndexingStart;
    return *this;
}

void TTimeValue::Clear()
{
    FTimes.clear();
    FValues.clear();
    FHint.store(0, std::memory_order_relaxed);
}

void TTimeValue::Reserve(int32_t n)
{
    FTimes.reserve(size_t(std::max(n, 0)));
    FValues.reserve(size_t(std::max(n, 0)));
}

void TTimeValue::ReserveFaultedIn(int32_t n)
{
    const size_t k = size_t(std::max(n, 0));
    if (k * sizeof(double) >= LargeBlockBytes) {
        Reserve(n);
        return;
    }
    // The times' room is made only once they are kept one by one.
    FTimes.reserve(k);
    FValues.ReserveFaultedIn(k);
}

void TTimeValue::TakeRoom(std::vector<double>& Times, std::vector<double>& Values)
{
    if (!FTimes.empty() || !FValues.empty() || !Times.empty() || !Values.empty()) return;
    if (!FValues.TakeRoom(Values)) return;
    // Room for times only where some was made (a series on the grid keeps none).
    FTimes.TakeRoom(Times);
}

void TTimeValue::TakePoints(TTimeValue& Other)
{
    if (this == &Other) return;
    TPointTimes times;
    times.swap(Other.FTimes);
    TPointValues values;
    values.swap(Other.FValues);
    Other.Clear();
    *this = Other;  // everything but the points, as a copy has it
    FTimes.swap(times);
    FValues.swap(values);
}

void TTimeValue::ReserveMore(size_t more)
{
    const size_t need = FTimes.size() + more;
    if (need <= FTimes.capacity() && need <= FValues.capacity()) return;
    // Geometric growth, so that appending block by block stays linear.
    const size_t room = std::max(need, FTimes.size() * 2);
    FTimes.reserve(room);
    FValues.reserve(room);
}

void TTimeValue::AppendPoint(TDateTime t, double v)
{
    if (FValues.size() == FValues.capacity()) ReserveMore(1);
    FTimes.push_back(t);
    FValues.push_back(v);
}

TTimeValueRec TTimeValue::At(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    TTimeValueRec r;
    r.Time = FTimes[size_t(Index)];
    r.Value = FValues[size_t(Index)];
    return r;
}

int32_t TTimeValue::HintedFloor(double Low, double High) const
{
    const int32_t n = Count();
    const TPointTimes& times = FTimes;
    const int32_t h = FHint.load(std::memory_order_relaxed);
    if (h < 0 || h >= n || !(times[size_t(h)] <= Low)) return -1;
    if (h + 1 == n) return h;
    const double next = times[size_t(h) + 1];  // worked out once on the step grid
    if (High < next) return h;
    // The next point, as a run of look-ups step by step finds it.
    if (next <= Low && (h + 2 == n || High < times[size_t(h) + 2])) {
        FHint.store(h + 1, std::memory_order_relaxed);
        return h + 1;
    }
    return -1;
}

int32_t TTimeValue::FloorIndex(TDateTime t) const
{
    const int32_t n = Count();
    if (n == 0) return -1;
    if (const int32_t h = HintedFloor(t, t); h >= 0) return h;
    const int32_t i = int32_t(FTimes.UpperCount(t)) - 1;
    FHint.store(std::max(i, 0), std::memory_order_relaxed);
    return i;
}

int32_t TTimeValue::LowerIndex(TDateTime t) const
{
    const int32_t n = Count();
    const TPointTimes& times = FTimes;
    const int32_t h = FHint.load(std::memory_order_relaxed);
    if (h >= 0 && h < n) {
        const double th = times[size_t(h)];
        if (th < t && (h + 1 == n || t <= times[size_t(h) + 1])) return h + 1;
        // The point just found by a look-up, overwritten next (the collation's sums).
        if (th == t && (h == 0 || times[size_t(h) - 1] < t)) return h;
    }
    return int32_t(FTimes.LowerCount(t));
}

int32_t TTimeValue::IndexOf(TDateTime Time) const
{
    const int32_t i = LowerIndex(Time);
    return i < Count() && FTimes[size_t(i)] == Time ? i : -1;
}

void TTimeValue::InsertAt(int32_t index, TDateTime t, double v)
{
    ReserveMore(1);
    std::vector<double>& times = FTimes.Times();
    times.insert(times.begin() + index, t);
    std::vector<double>& values = FValues.Values();
    values.insert(values.begin() + index, v);
}

void TTimeValue::DeleteAt(int32_t Index)
{
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    if (Index + 1 == Count()) {
        FTimes.resize(size_t(Index));  // the last point: the grid, if any, stays
    } else {
        std::vector<double>& times = FTimes.Times();
        times.erase(times.begin() + Index);
    }
    if (Index + 1 == Count()) {
        FValues.resize(size_t(Index));
    } else {
        std::vector<double>& values = FValues.Values();
        values.erase(values.begin() + Index);
    }
}

void TTimeValue::AssignPoints(const TPointTimes& times, const TPointValues& values)
{
    FTimes.clear();
    FValues.clear();
    Reserve(int32_t(times.size()));
    if (times.OnGrid())
        FTimes = times;
    else
        FTimes.Append(times, 0);
    FValues.Append(values, 0);
    FHint.store(0, std::memory_order_relaxed);
}

// ---- construction and storage ----------------------------------------------------------------

void TTimeValue::Assign(const TPersistent& Source)
{
    if (auto* s = dynamic_cast<const TTimeValue*>(&Source)) {
        if (s != this) AssignPoints(s->FTimes, s->FValues);
        return;
    }
    TStSortedCollection::Assign(Source);
}

void TTimeValue::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { StoreToStream(s); },
        Count() > 0);
}

void TTimeValue::StoreItem(TWriter& w, int32_t index) const
{
    w.WriteFloat(FTimes[size_t(index)]);
    w.WriteFloat(FValues[size_t(index)]);
}

namespace {
// A point's time as stored: a time no date can have (beyond the years 100 to 9999, or
// no number) is a damaged file, refused before any work is spent on it (the step
// adaptation would fill every step up to it).
double StoredPointTime(double t)
{
    if (!(t >= MinDateTime && t <= MaxDateTime))
        throw EReadError(QStringLiteral("A series point's time %1 lies outside the years 100 to 9999").arg(t, 0, 'g', 17));
    return t;
}
}  // namespace

void TTimeValue::LoadItem(TReader& r)
{
    const double t = StoredPointTime(r.ReadFloat());
    const double v = r.ReadFloat();
    InsertStoredPoint(t, v);
}

void TTimeValue::StoreItems(TWriter& w) const
{
    const int32_t n = Count();
    // The bytes of the points [From, To) from p on, their end returned: WriteInteger(index)
    // and two WriteFloat per point, the grid's times stepped on rather than worked out
    // point by point, the values read straight where they are kept as doubles.
    const std::vector<double>* kept = FValues.Kept();
    const auto put = [&](uint8_t* p, int32_t From, int32_t To) {
        const auto points = [&](const auto& ValueAt) {
            FTimes.Walk(size_t(From), size_t(To), [&](size_t i, double t) {
                p = PutRunningIndex(p, int32_t(i));
                p = PutExtended(p, t);
                p = PutExtended(p, ValueAt(i));
                return true;
            });
        };
        if (kept) {
            const double* values = kept->data();
            points([values](size_t i) { return values[i]; });
        } else {
            points([this](size_t i) { return FValues[i]; });
        }
        return p;
    };
    // A long series (a recorded year series of a 25-year project: 219 000 points, the
    // backup before every run streams several) is encoded in chunks side by side straight
    // into the stream's own bytes, where it lends them.
    if (n >= 3 * StoreChunkPoints)
        if (uint8_t* room = w.Stream().WriteRoom(StoredPointsBytes(0, n))) {
            const size_t chunks = (size_t(n) + StoreChunkPoints - 1) / StoreChunkPoints;
            ParallelFor(chunks, UsableProcessors(), [&](size_t c) {
                const int32_t from = int32_t(c) * StoreChunkPoints, to = std::min(n, from + StoreChunkPoints);
                put(room + StoredPointsBytes(0, from), from, to);
            });
            return;
        }
    // Assembled in blocks of whole points instead of six small writes per point.
    uint8_t block[PointBlockBytes];
    constexpr int32_t blockPoints = int32_t(PointBlockBytes / MaxStoredPointBytes);
    for (int32_t from = 0; from < n; from += blockPoints) {
        const uint8_t* end = put(block, from, std::min(n, from + blockPoints));
        w.Write(block, end - block);
    }
}

void TTimeValue::LoadItems(TReader& r)
{
    // Points of the form the writer gives (an integer tag, two extended floats)
    // are decoded from blocks read from the stream; anything else - the list end,
    // other float tags, a damaged or cut item - is read by the general codec from
    // the item's start, so errors and the points kept before them stay the same.
    TStream& s = r.Stream();
    Reserve(int32_t(std::min<int64_t>(PointsInStoredBytes(r.BytesLeft()), INT32_MAX)));
    uint8_t block[PointBlockBytes];
    for (;;) {
        const int64_t start = s.Position();
        const int64_t got = s.Read(block, std::min(PointBlockBytes, s.BytesLeft()));
        int64_t used = 0;
        while (used < got) {
            const int indexBytes = IntegerPayload(block[used]);
            if (indexBytes < 0) break;
            const int64_t size = 1 + indexBytes + 2 * (1 + ExtendedSize);
            if (used + size > got) break;
            const uint8_t* q = block + used + 1 + indexBytes;
            if (q[0] != vaExtended || q[1 + ExtendedSize] != vaExtended) break;
            InsertStoredPoint(StoredPointTime(TReader::StoredExtended(q + 1)), TReader::StoredExtended(q + 2 + ExtendedSize));
            used += size;
        }
        s.Seek(start + used, TSeekOrigin::soBeginning);
        if (used > 0) continue;
        if (AtListEnd(r, Count(), "points")) return;
        r.ReadInt64();
        LoadItem(r);
    }
}

void TTimeValue::InsertStoredPoint(double t, double v)
{
    // The writer stores each time once: a time met before is a damaged number, whose point
    // would take that one's place without a word. (A time out of order takes its place.)
    if (!FTimes.empty() && !(t > FTimes.back()) && IndexOf(t) >= 0)
        throw EStoredValueError(QStringLiteral("the stored point %1 repeats the time %2 of an earlier point")
                                    .arg(Count())
                                    .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), t)));
    InsertTimeValue(t, v);
}

void TTimeValue::LoadFromStream(TStream& s)
{
    RegisterTimeValueClasses();
    TStSortedCollection::LoadFromStream(s);
}

int32_t TTimeValue::GetMemoryDumpSize() const
{
    // class name (vaString), page size, duplicates flag, list start, items, list end
    int64_t size = 2 + ClassName().size() + StoredIntegerSize(FPageSize) + 1 + 1 + 1;
    const int32_t n = Count();
    size += int64_t(n) * 2 * (1 + ExtendedSize);
    // running indexes: 0..127 take 2 bytes, up to 32767 3, beyond 5
    size += int64_t(std::min(n, 128)) * 2;
    if (n > 128) size += int64_t(std::min(n, 32768) - 128) * 3;
    if (n > 32768) size += int64_t(n - 32768) * 5;
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

int32_t TTimeValue::StoreToMemory(void* Address, int32_t Size) const
{
    TMemoryStream s;
    StoreToStream(s);
    if (s.Size() != Size) return -2;
    if (Size > 0) std::memcpy(Address, s.Memory(), size_t(Size));
    return Size;
}

int32_t TTimeValue::ReadFromMemory(const void* Address, int32_t Size)
{
    TMemoryStream s(QByteArray(static_cast<const char*>(Address), std::max(Size, 0)));
    LoadFromStream(s);
    return 1;
}

// ---- inserting and removing points -------------------------------------------------------------

void TTimeValue::InsertTimeValueOffTheGrid(TDateTime Time, double Value)
{
    if (std::isnan(Time)) return;
    if (FTimes.empty() || Time > FTimes.back()) {
        AppendPoint(Time, Value);
        return;
    }
    const int32_t i = LowerIndex(Time);
    if (FTimes[size_t(i)] == Time)
        FValues.Set(size_t(i), Value);
    else
        InsertAt(i, Time, Value);
}

void TTimeValue::InsertTimeValueAt(TDateTime Time, double Value, int32_t& Cursor)
{
    if (std::isnan(Time)) return;
    if (FTimes.empty() || Time > FTimes.back()) {
        AppendPoint(Time, Value);
        Cursor = Count() - 1;
        return;
    }
    // Time is not after the last point: its place is below Count().
    const int32_t n = Count();
    const TPointTimes& times = FTimes;
    // A point at Time itself is its place (the times rise strictly): the overwrite of a
    // walk at the points' own times.
    if (NextPointAt(Cursor, Time)) {
        ++Cursor;
        FValues.Set(size_t(Cursor), Value);
        return;
    }
    auto isPlace = [&](int32_t j) {
        return j >= 0 && j < n && Time <= times[size_t(j)] && (j == 0 || times[size_t(j) - 1] < Time);
    };
    int32_t i = 0;
    if (isPlace(Cursor))
        i = Cursor;
    else if (Cursor >= -1 && Cursor < n && isPlace(Cursor + 1))
        i = Cursor + 1;
    else
        i = LowerIndex(Time);
    if (FTimes[size_t(i)] == Time)
        FValues.Set(size_t(i), Value);
    else
        InsertAt(i, Time, Value);
    Cursor = i;
}

void TTimeValue::AddToPointInForce(TDateTime T, double Add)
{
    int32_t cursor = -2;
    AddToPointInForceAt(T, Add, cursor);
}

void TTimeValue::AddToPointInForceAt(TDateTime T, double Add, int32_t& Cursor)
{
    double value = 0;
    if (FTimes.empty()) {
        InsertTimeValue(T, Add + value);
        Cursor = 0;
        return;
    }
    // The times rise strictly: a point at T itself is the last one not after T. The point
    // found is overwritten: InsertTimeValue at its own time finds it again.
    const size_t i = NextPointAt(Cursor, T) ? size_t(Cursor + 1) : size_t(std::max(FloorIndex(T), 0));
    Cursor = int32_t(i);
    value = FValues[i];
    FValues.Set(i, Add + value);
}

void TTimeValue::InsertTimeValues(const double* Times, const double* Values, size_t n)
{
    AppendTimeValues(Times, Values, n);
}

void TTimeValue::InsertTimeValuesInto(std::initializer_list<std::pair<TTimeValue*, const double*>> Series,
                                      const double* Times, size_t n)
{
    const TTimeValue* model = nullptr;
    for (const auto& [s, values] : Series) {
        if (model && n > 0 && s->Count() == 0) {
            // The times the model made of the very row from empty: the same grid or the same
            // times kept one by one.
            s->ReserveMore(n);
            s->FTimes = model->FTimes;
            s->FValues.Append(values, n);
            continue;
        }
        const bool empty = s->Count() == 0;
        if (s->AppendTimeValues(Times, values, n) && empty && !model) model = s;
    }
}

bool TTimeValue::AppendTimeValues(const double* Times, const double* Values, size_t n)
{
    if (n == 0) return true;
    // The leading times that go on the grid need no check that they rise: appended one
    // by one or as a block, they land alike (an empty series' first two start the grid).
    if (FTimes.empty() || FTimes.OnGrid()) ReserveMore(n);
    if (FTimes.empty() && n >= 2 && !std::isnan(Times[0]) && Times[1] > Times[0]) {
        FTimes.push_back(Times[0]);
        FTimes.push_back(Times[1]);
        FValues.Append(Values, 2);
        Times += 2;
        Values += 2;
        n -= 2;
    }
    if (const size_t k = FTimes.AppendOnTheGrid(Times, n); k > 0) {
        FValues.Append(Values, k);
        Times += k;
        Values += k;
        n -= k;
    }
    if (n == 0) return true;
    bool rising = (FTimes.empty() || Times[0] > FTimes.back()) && !std::isnan(Times[0]);
    for (size_t i = 1; rising && i < n; ++i) rising = Times[i] > Times[i - 1];
    if (!rising) {
        for (size_t i = 0; i < n; ++i) InsertTimeValue(Times[i], Values[i]);
        return false;
    }
    ReserveMore(n);
    FTimes.Append(Times, n);
    FValues.Append(Values, n);
    return true;
}

void TTimeValue::InsertOrAddTimeValue(TDateTime Time, double Value)
{
    if (std::isnan(Time)) return;
    const int32_t i = IndexOf(Time);
    if (i >= 0)
        FValues.Set(size_t(i), FValues[size_t(i)] + Value);
    else
        InsertTimeValue(Time, Value);
}

bool TTimeValue::InsertPeriodValue(TDateTime TimeStart, TDateTime TimeEnd, double Value)
{
    if (FTimes.empty()) {
        InsertTimeValue(TimeStart, Value);
        InsertTimeValue(TimeEnd, 0);
        return true;
    }
    const int32_t a = std::max(FloorIndex(TimeStart), 0);
    const double endValue = FValues[size_t(std::max(FloorIndex(TimeEnd), 0))];
    // The points strictly inside the period after the point in force at its start.
    int32_t b = a + 1;
    while (b < Count() && FTimes[size_t(b)] > TimeStart && FTimes[size_t(b)] < TimeEnd) ++b;
    if (b > a + 1) {
        std::vector<double>& times = FTimes.Times();
        times.erase(times.begin() + a + 1, times.begin() + b);
        std::vector<double>& values = FValues.Values();
        values.erase(values.begin() + a + 1, values.begin() + b);
    }
    InsertTimeValue(TimeStart, Value);
    InsertTimeValue(TimeEnd, endValue);
    return true;
}

void TTimeValue::AddArray(TTimeValueAr& A, bool DataClear, bool TimeAtEnd, const TTimeValue* TVDoNotAdd)
{
    if (DataClear) Clear();
    if (TimeAtEnd) {
        for (size_t i = 0; i + 1 < A.size(); ++i) {
            RoundToNextMidnight(A[i].Time);
            InsertTimeValue(A[i].Time, A[i + 1].Value);
        }
    } else if (TVDoNotAdd) {
        for (const TTimeValueRec& r : A)
            if (TVDoNotAdd->Value(r.Time) != 1) InsertTimeValue(r.Time, r.Value);
    } else {
        ReserveMore(A.size());
        for (const TTimeValueRec& r : A) InsertTimeValue(r.Time, r.Value);
    }
}

void TTimeValue::AddArray(const TTimeValueAr& A, bool DataClear)
{
    if (DataClear) Clear();
    ReserveMore(A.size());
    for (const TTimeValueRec& r : A) InsertTimeValue(r.Time, r.Value);
}

void TTimeValue::AddChangedArray(TTimeValueAr& A, int32_t CalcPeriodLengthMinutes)
{
    Clear();
    if (A.empty()) return;
    InsertTimeValue(A[0].Time, 0);
    for (TTimeValueRec& r : A) {
        RoundToNextMidnight(r.Time);
        if (r.Tags & 2) {
            InsertTimeValue(r.Time, 1);
            InsertTimeValue(IncMinute(r.Time, CalcPeriodLengthMinutes), 0);
        }
    }
}

void TTimeValue::AddStArray(const TStDateTimeValueAr& A, bool DataClear)
{
    if (DataClear) Clear();
    for (const TStDateTimeValueRec& r : A) {
        const TDateTime day = Day1600() + (r.Date == -1 ? 0 : r.Date);
        InsertTimeValue(IncMilliSecond(day, int64_t(r.Time == -1 ? 0 : r.Time) * MSecsPerSec), r.Value);
    }
}

namespace {
// Whether t[from..] rise strictly after the last point (none NaN: NaN is not greater):
// whole blocks are compared without a branch per point.
bool RisingFrom(const TPointTimes& times, size_t from)
{
    if (times.OnGrid()) return true;  // finite and rising by its making
    const std::vector<double>& t = *times.Kept();
    if (std::isnan(t[from])) return false;
    constexpr size_t kBlock = 64;
    size_t i = from + 1;
    for (; i + kBlock <= t.size(); i += kBlock) {
        bool ok = true;
        for (size_t j = i; j < i + kBlock; ++j) ok &= t[j] > t[j - 1];
        if (!ok) return false;
    }
    for (; i < t.size(); ++i)
        if (!(t[i] > t[i - 1])) return false;
    return true;
}
}  // namespace

void TTimeValue::AddTimeValue(const TTimeValue& TV, const TTimeValue* TVDoNotAdd)
{
    if (TV.Count() == 0) return;
    if (!TVDoNotAdd && &TV != this) {
        ReserveMore(TV.FTimes.size());
        // Points that all follow the last one, at strictly rising times (none NaN), are
        // what the loop below appends one by one: copied as a block.
        const TPointTimes& t = TV.FTimes;
        // The leading points not after the last one go through InsertTimeValue, which
        // leaves the last point where it is (a point on it, the first of a month added to
        // the month before, is overwritten); the rest is the case above from there.
        size_t from = 0;
        if (TV.FValues.size() == t.size())
            for (; from < t.size() && !FTimes.empty() && !(t[from] > FTimes.back()); ++from)
                InsertTimeValue(t[from], TV.FValues[from]);
        if (from < t.size() && TV.FValues.size() == t.size() && RisingFrom(t, from)) {
            FTimes.Append(t, from);
            FValues.Append(TV.FValues, from);
            return;
        }
        // Point by point as AddArray would, without the copy of the points between; a
        // point after the last one is appended on the spot (what InsertTimeValue does
        // with it), the others go through InsertTimeValue.
        for (size_t i = from; i < TV.FTimes.size(); ++i) {
            const TDateTime t = TV.FTimes[i];
            if (!FTimes.empty() && t > FTimes.back())
                AppendPoint(t, TV.FValues[i]);
            else
                InsertTimeValue(t, TV.FValues[i]);
        }
        return;
    }
    TTimeValueAr a;
    TV.ExtractArray(a);
    AddArray(a, false, false, TVDoNotAdd);
}

void TTimeValue::AddZeroValueTS(const TDateTimeAr& ACT)
{
    for (TDateTime t : ACT) InsertTimeValue(t, 0);
}

void TTimeValue::DeletePeriod(TDateTime startTime, TDateTime endTime, const TTimeValue* TVDoNotDelete)
{
    const int32_t from = LowerIndex(startTime);
    int32_t to = from;
    const int32_t n = Count();
    while (to < n && FTimes[size_t(to)] <= endTime) ++to;
    FHint.store(0, std::memory_order_relaxed);
    if (from == to) return;
    int32_t w = from;
    if (TVDoNotDelete)
        for (int32_t i = from; i < to; ++i)
            if (TVDoNotDelete->Value(FTimes[size_t(i)]) == 1) {
                if (w != i) {
                    std::vector<double>& times = FTimes.Times();
                    times[size_t(w)] = times[size_t(i)];
                }
                FValues.Set(size_t(w), FValues[size_t(i)]);
                ++w;
            }
    if (to == n && w == from) {
        FTimes.resize(size_t(w));  // a cut end: the grid, if any, stays
    } else if (w < to) {
        std::vector<double>& times = FTimes.Times();
        times.erase(times.begin() + w, times.begin() + to);
    }
    if (to == n) {
        FValues.resize(size_t(w));
    } else if (w < to) {
        std::vector<double>& values = FValues.Values();
        values.erase(values.begin() + w, values.begin() + to);
    }
}

void TTimeValue::RemoveDublicatedValues(bool AStrictflag)
{
    const int32_t n = Count();
    if (n == 0) return;
    TPointTimes times;
    times.swap(FTimes);
    TPointValues values;
    values.swap(FValues);
    Clear();
    InsertTimeValue(times[0], values[0]);
    for (int32_t i = 1; i < n; ++i) {
        const double b = values[size_t(i - 1)];
        if (values[size_t(i)] != b) {
            if (!AStrictflag) InsertTimeValue(times[size_t(i - 1)], b);
            InsertTimeValue(times[size_t(i)], values[size_t(i)]);
        }
    }
}

bool TTimeValue::SetTimeseriesChanged(const TTimeValue& NewTS)
{
    if (&NewTS == this) return false;
    bool equal = NewTS.Count() == Count();
    for (int32_t i = 0; equal && i < Count(); ++i)
        equal = SameMillisecond(FTimes[size_t(i)], NewTS.FTimes[size_t(i)]) &&
                ValuesClose(FValues[size_t(i)], NewTS.FValues[size_t(i)]);
    if (equal) return false;
    AssignPoints(NewTS.FTimes, NewTS.FValues);
    return true;
}

bool TTimeValue::SetTimeseriesChanged(const TTimeValueAr& NewTsAr)
{
    bool equal = int64_t(NewTsAr.size()) == Count();
    for (int32_t i = 0; equal && i < Count(); ++i)
        equal = SameMillisecond(FTimes[size_t(i)], NewTsAr[size_t(i)].Time) &&
                ValuesClose(FValues[size_t(i)], NewTsAr[size_t(i)].Value);
    if (equal) return false;
    Clear();
    AddArray(NewTsAr, false);
    return true;
}

// ---- traversal ----------------------------------------------------------------------------------

bool TTimeValue::First(TDateTime& Time, double& Value)
{
    FIndex = 0;
    if (FTimes.empty()) return false;
    Time = FTimes[0];
    Value = FValues[0];
    return true;
}

bool TTimeValue::Last(TDateTime& Time, double& Value)
{
    FIndex = Count() - 1;
    if (FTimes.empty()) return false;
    Time = FTimes.back();
    Value = FValues.back();
    return true;
}

bool TTimeValue::Next(TDateTime& Time, double& Value)
{
    ++FIndex;
    if (FIndex >= Count() || FIndex < 0) return false;
    Time = FTimes[size_t(FIndex)];
    Value = FValues[size_t(FIndex)];
    return true;
}

bool TTimeValue::Prev(TDateTime& Time, double& Value)
{
    --FIndex;
    if (FIndex < 0 || FIndex >= Count()) return false;
    Time = FTimes[size_t(FIndex)];
    Value = FValues[size_t(FIndex)];
    return true;
}

bool TTimeValue::NextTimeValue(TDateTime& Time, double& Value) const
{
    Value = 0;
    const int32_t i = IndexOf(Time);
    if (i < 0 || i + 1 >= Count()) return false;
    Time = FTimes[size_t(i + 1)];
    Value = FValues[size_t(i + 1)];
    return true;
}

// ---- lookup by time ---------------------------------------------------------------------------

void TTimeValue::GetTimeValueFound(TDateTime& Time, double& Value, bool& Found, int32_t& TimeIndex) const
{
    if (FTimes.empty()) {
        Value = 0;
        return;
    }
    const int32_t i = std::max(FloorIndex(Time), 0);
    Found = FTimes[size_t(i)] == Time;
    Time = FTimes[size_t(i)];
    Value = FValues[size_t(i)];
    TimeIndex = i;
}

void TTimeValue::GetTimeValue(TDateTime& Time, double& Value) const
{
    bool found = false;
    int32_t index = 0;
    GetTimeValueFound(Time, Value, found, index);
}

int32_t TTimeValue::GetTimeIndex(TDateTime& Time, double& Value) const
{
    bool found = false;
    int32_t index = 0;
    GetTimeValueFound(Time, Value, found, index);
    return index;
}

bool TTimeValue::IsTimeValueFound(TDateTime Time) const
{
    if (FTimes.empty() || !std::isfinite(Time)) return false;
    const int32_t i = FloorIndex(Time);
    if (i >= 0 && SameMillisecond(FTimes[size_t(i)], Time)) return true;
    return i + 1 < Count() && SameMillisecond(FTimes[size_t(i + 1)], Time);
}

double TTimeValue::Value(TDateTime Time) const
{
    if (FTimes.empty()) return 0;
    if (Time > 0) {
        // The point in force a second later, rounded to the millisecond. Where the
        // hinted point (or the next) is in force over all the rounding can move Time
        // plus a second to, it is the one the rounded time finds.
        if (Time < 3e6) {
            constexpr double Second = 1.0 / SecsPerDay, Margin = 2.0 / MSecsPerDay;
            const double a = Time + Second;
            if (const int32_t h = HintedFloor(a - Margin, a + Margin); h >= 0) return FValues[size_t(h)];
        }
        Time = IncMilliSecond(Time, MSecsPerSec);
    }
    return FValues[size_t(std::max(FloorIndex(Time), 0))];
}

double TTimeValue::TValueWalk::Walk(const TTimeValue& Series, TDateTime Time)
{
    const size_t n = Series.FTimes.size();
    if (n == 0 || !(Time > 0 && Time < 3e6)) return Series.Value(Time);
    // As Value's hinted look-up: the point in force over all of the second later that
    // the rounding can move Time to.
    const double a = Time + Second, low = a - Margin, high = a + Margin;
    const auto startAt = [&] {
        const size_t c = Series.FTimes.UpperCount(low);
        if (c == 0) return false;
        FSeries = &Series;
        FCount = n;
        FAt = c - 1;
        FTime = Series.FTimes[FAt];
        FNext = FAt + 1 < n ? Series.FTimes[FAt + 1] : NoNext;
        return true;
    };
    if (&Series != FSeries || n != FCount || !(FTime <= low)) {
        if (!startAt()) return Series.Value(Time);
    } else {
        // A few points on are walked to, farther ones searched.
        for (int k = 0; FNext <= low; ++k) {
            if (k == 4) {
                if (!startAt()) return Series.Value(Time);
                break;
            }
            ++FAt;
            FTime = FNext;
            FNext = FAt + 1 < n ? Series.FTimes[FAt + 1] : NoNext;
        }
    }
    if (FTime <= low && high < FNext) return Series.FValues[FAt];
    return Series.Value(Time);
}

double TTimeValue::Value(TLookUp& L) const
{
    if (FTimes.empty()) return 0;
    if (!L.Made) {
        L.At = LookUpTime(L.Time);
        L.Made = true;
    }
    return FValues[size_t(std::max(FloorIndex(L.At), 0))];
}

// ---- extraction -----------------------------------------------------------------------------------

void TTimeValue::ExtractArray(TTimeValueAr& A) const
{
    const int32_t n = Count();
    A.assign(size_t(n), TTimeValueRec{});
    for (int32_t i = 0; i < n; ++i) {
        A[size_t(i)].Time = FTimes[size_t(i)];
        A[size_t(i)].Value = FValues[size_t(i)];
    }
}

void TTimeValue::ExtractArray(TTimeValueAr& A, const TTimeValue& AWDChanged) const
{
    ExtractArray(A);
    for (TTimeValueRec& r : A) r.Tags = AWDChanged.Value(r.Time) == 1 ? 2 : 0;
}

void TTimeValue::ExtractArray(TTimeValueAr& A, TDateTime AStartTime, TDateTime AEndTime) const
{
    A.clear();
    const int32_t n = Count();
    for (int32_t i = std::max(LowerIndex(AStartTime) - 1, 0); i < n; ++i) {
        const double t = FTimes[size_t(i)];
        if (t >= AEndTime) break;
        if (t >= AStartTime || SameMillisecond(t, AStartTime)) {
            TTimeValueRec r;
            r.Time = t;
            r.Value = FValues[size_t(i)];
            A.push_back(r);
        }
    }
}

void TTimeValue::ExtractArrayPercentage(TTimeValueAr& A)
{
    const double mx = MaxValue(0, 0);
    const double mn = MinValue(0, 0);
    ExtractArray(A);
    const bool flat = mn == mx || mx == 0;
    for (TTimeValueRec& r : A) r.Value = flat ? 100.0 : r.Value / mx * 100.0;
}

void TTimeValue::ExtractStArray(TStDateTimeValueAr& A) const
{
    const int32_t n = Count();
    A.assign(size_t(n), TStDateTimeValueRec{});
    const int32_t base = int32_t(Day1600());
    for (int32_t i = 0; i < n; ++i) {
        const TTimeStamp ts = DateTimeToTimeStamp(FTimes[size_t(i)]);
        A[size_t(i)].Date = ts.Date - DateDelta - base;
        A[size_t(i)].Time = ts.Time / MSecsPerSec;
        A[size_t(i)].Value = FValues[size_t(i)];
    }
}

void TTimeValue::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    // The times rise: the walk starts at the first one from StartTime on and ends before
    // EndTime.
    const size_t from = StartTime == 0 ? 0 : FTimes.LowerCount(StartTime);
    FTimes.Walk(from, FTimes.size(), [&](size_t, double t) {
        if (EndTime != 0 && !(t < EndTime)) return false;
        if (StartTime == 0 || StartTime <= t) CT.push_back(t);
        return true;
    });
}

void TTimeValue::BuildValues(TTimeValueAr& Out, TDateTime TimeBegin, TDateTime TimeEnd) const
{
    Out.clear();
    const int32_t n = Count();
    if (n && TimeBegin == 0) TimeBegin = FTimes[0];
    if (n && TimeEnd == 0) TimeEnd = FTimes[size_t(n - 1)];
    Out.push_back({TimeBegin, Value(TimeBegin), 0, 0});
    if (n) {
        // Every point after the one in force at TimeBegin lies after TimeBegin.
        FTimes.Walk(size_t(std::max(FloorIndex(TimeBegin), 0) + 1), size_t(n), [&](size_t k, double t) {
            if (!(t <= TimeEnd)) return false;
            Out.push_back({t, FValues[k], 0, 0});
            return true;
        });
    }
    const double endValue = Value(TimeEnd);
    if (TimeEnd > Out.back().Time)
        Out.push_back({TimeEnd, endValue, 0, 0});
    else if (TimeEnd == Out.back().Time)
        Out.back().Value = endValue;
    else if (!std::isnan(TimeEnd))
        Out.insert(Out.begin(), {TimeEnd, endValue, 0, 0});
}

void TTimeValue::Values(TTimeValue& Data, TDateTime TimeBegin, TDateTime TimeEnd) const
{
    TTimeValueAr pts;
    BuildValues(pts, TimeBegin, TimeEnd);
    Data.AddArray(pts, false);
}

void TTimeValue::BuildValuesForCopy(TTimeValueAr& Out, TDateTime TimeBegin, TDateTime TimeEnd) const
{
    Out.clear();
    const int32_t n = Count();
    if (n == 0) return;
    // Sorted insertion with replacement; the points come nearly in order, so
    // a point after the last one is appended without a search.
    auto put = [&Out](TDateTime t, double v) {
        if (std::isnan(t)) return;
        if (Out.empty() || t > Out.back().Time) {
            Out.push_back({t, v, 0, 0});
            return;
        }
        auto it = std::lower_bound(Out.begin(), Out.end(), t,
                                   [](const TTimeValueRec& r, double x) { return r.Time < x; });
        if (it != Out.end() && it->Time == t)
            it->Value = v;
        else
            Out.insert(it, {t, v, 0, 0});
    };
    const double first = FTimes[0];
    int32_t k;
    if (TimeBegin < first) {
        put(TimeBegin, FValues[size_t(n - 1)]);
        if (TimeEnd > first) put(first, FValues[0]);
        k = 1;
    } else {
        put(TimeBegin, Value(TimeBegin));
        const int32_t i = std::max(FloorIndex(TimeBegin), 0);
        const double t = FTimes[size_t(i)];
        if (t != TimeBegin && TimeEnd > t) put(t, FValues[size_t(i)]);
        k = i + 1;
    }
    for (; k < n && FTimes[size_t(k)] <= TimeEnd; ++k) put(FTimes[size_t(k)], FValues[size_t(k)]);
    put(TimeEnd, Value(TimeEnd));
}

void TTimeValue::ValuesForCopyTimeSeries(TTimeValue& Data, TDateTime TimeBegin, TDateTime TimeEnd) const
{
    TTimeValueAr pts;
    BuildValuesForCopy(pts, TimeBegin, TimeEnd);
    Data.Clear();
    Data.AddArray(pts, false);
}

// ---- text ---------------------------------------------------------------------------------------------

void TTimeValue::DumpToClipboard(QStringList& SL) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i)
        SL.append(DateTimeToStr(FTimes[size_t(i)]) + QLatin1Char('\t') + FloatToStr(FValues[size_t(i)]));
}

QString TTimeValue::DumpToClipboardText() const
{
    QStringList sl;
    DumpToClipboard(sl);
    QString text = sl.join(QStringLiteral("\r\n"));
    if (!sl.isEmpty()) text += QStringLiteral("\r\n");
    return text;
}

QString TTimeValue::DumpToString() const
{
    QString s;
    const int32_t n = Count();
    s.reserve(n * 24);
    for (int32_t i = 0; i < n; ++i) {
        s += FloatToStr(FTimes[size_t(i)]);
        s += QLatin1Char('#');
        s += FloatToStr(FValues[size_t(i)]);
        s += QLatin1Char(';');
    }
    return s;
}

void TTimeValue::ReadFromString(const QString& aStr)
{
    Clear();
    QStringList elements = SplitDelimited(aStr, QLatin1Char(';'));
    // DumpToString ends every element with ";": the empty element after the
    // last one is not a point.
    if (!elements.isEmpty() && elements.last().isEmpty()) elements.removeLast();
    for (const QString& e : elements) {
        const QStringList parts = SplitDelimited(e, QLatin1Char('#'));
        if (parts.size() < 1) ListIndexError(0);
        if (parts.size() < 2) ListIndexError(1);
        const double t = ParseTimeValueFloat(parts[0]);
        const double v = ParseTimeValueFloat(parts[1]);
        InsertTimeValue(t, v);
    }
}

}  // namespace kx
