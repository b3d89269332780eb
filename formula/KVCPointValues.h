// The values of a time-value series' points. A series whose points all hold the same
// value, bit for bit (a unit that never starts: its start flags all 0; a cost at a fixed
// price; a payment series still all 0), keeps that value once with the point count; any
// other keeps them one by one. A series keeps one value until the first point that differs
// or a change in its middle makes the values out. A series whose values are all 0 and 1
// (a unit's operation, start and stop flags) keeps them one byte each until a value that
// is neither (a -0 too) makes them out as doubles. The values read are the very doubles
// that were written, so every reader, stored file and export sees the same figures either
// way; room asked for while the values are one is made only once they are made out.
#pragma once

#include "formula/KVCIndexIterator.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace kx {

class TPointValues {
public:
    // ---- reading (what a const std::vector<double> offers) --------------------------------
    size_t size() const { return FOne ? FCount : FIsFlags ? FFlags.size() : FValues.size(); }
    bool empty() const { return size() == 0; }
    [[gnu::always_inline]] double operator[](size_t i) const
    {
        return FOne ? FValue : FIsFlags ? double(FFlags[i]) : FValues[i];
    }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }
    // Every point holds one value, kept once.
    bool OneValue() const { return FOne; }
    // The values are 0 and 1, kept a byte each.
    bool Flags() const { return FIsFlags; }
    // The values kept one by one as doubles; nullptr where they are one or flags.
    const std::vector<double>* Kept() const { return FOne || FIsFlags ? nullptr : &FValues; }
    // The flags, a byte each; nullptr where the values are not kept so.
    const uint8_t* FlagBytes() const { return FIsFlags ? FFlags.data() : nullptr; }
    // F(read), read(i) the value at i as operator[] gives it, chosen once for the way the
    // values are kept: a loop over many values without the test at each.
    template <class F>
    void WithReader(F&& f) const
    {
        if (FOne)
            f([v = FValue](size_t) { return v; });
        else if (FIsFlags)
            f([p = FFlags.data()](size_t i) { return double(p[i]); });
        else
            f([p = FValues.data()](size_t i) { return p[i]; });
    }
    // No value is NaN or an infinity.
    bool AllFinite() const;

    using const_iterator = TIndexIterator<TPointValues>;
    using iterator = const_iterator;
    using value_type = double;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // A copy of the values (readers that keep a vector of them).
    operator std::vector<double>() const
    {
        if (FOne) return std::vector<double>(FCount, FValue);
        if (FIsFlags) return std::vector<double>(FFlags.begin(), FFlags.end());
        return FValues;
    }
    friend bool operator==(const TPointValues& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const TPointValues& a, const TPointValues& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // ---- changing ----------------------------------------------------------------------------
    void clear()
    {
        FOne = false;
        FCount = 0;
        FValues.clear();
        if (FIsFlags) std::vector<uint8_t>().swap(FFlags);
        FIsFlags = false;
    }
    // Room for n values; while they are one (or none yet) it is made only once they are
    // made out. Faulted: its pages touched at once when made (kx::ReserveFaultedIn).
    void reserve(size_t n) { Reserve(n, false); }
    void ReserveFaultedIn(size_t n) { Reserve(n, true); }
    size_t capacity() const
    {
        return FIsFlags ? FFlags.capacity() : FOne || FValues.empty() ? SIZE_MAX : FValues.capacity();
    }
    void push_back(double v)
    {
        if (FOne) {
            if (SameBits(v, FValue)) {
                ++FCount;
                return;
            }
            if (IsFlag(v) && IsFlag(FValue)) {
                MakeFlags(FCount + 1);
                FFlags.push_back(uint8_t(v));
                return;
            }
            MakeValues(FCount + 1);
        } else if (FIsFlags) {
            if (IsFlag(v)) {
                FFlags.push_back(uint8_t(v));
                return;
            }
            MakeValuesOfFlags(FFlags.size() + 1);
        } else if (FValues.empty()) {
            FOne = true;
            FValue = v;
            FCount = 1;
            return;
        }
        if (FValues.size() == FValues.capacity()) Grow(FValues.size() + 1);
        FValues.push_back(v);
    }
    void Append(const double* V, size_t n)
    {
        if (n == 0) return;
        if (!FOne && !FIsFlags && FValues.empty()) {
            FOne = true;
            FValue = V[0];
            FCount = 0;
        }
        size_t i = 0;
        if (FOne) {
            while (i < n && SameBits(V[i], FValue)) ++i;
            FCount += i;
            if (i == n) return;
        }
        AppendKept(V + i, n - i);
    }
    // Appends Other's values From .. To - 1 (To at most Other's size).
    void Append(const TPointValues& Other, size_t From, size_t To)
    {
        if (From >= To) return;
        if (Other.FIsFlags) {
            AppendFlags(Other.FFlags.data() + From, To - From);
            return;
        }
        if (!Other.FOne) {
            Append(Other.FValues.data() + From, To - From);
            return;
        }
        const size_t k = To - From;
        if (!FOne && !FIsFlags && FValues.empty()) {
            FOne = true;
            FValue = Other.FValue;
            FCount = k;
            return;
        }
        if (FOne && SameBits(FValue, Other.FValue)) {
            FCount += k;
            return;
        }
        if (FOne && IsFlag(FValue) && IsFlag(Other.FValue)) MakeFlags(FCount + k);
        if (FIsFlags && IsFlag(Other.FValue)) {
            FFlags.insert(FFlags.end(), k, uint8_t(Other.FValue));
            return;
        }
        if (FIsFlags) MakeValuesOfFlags(FFlags.size() + k);
        if (FOne) MakeValues(FCount + k);
        if (FValues.size() + k > FValues.capacity()) Grow(FValues.size() + k);
        FValues.insert(FValues.end(), k, Other.FValue);
    }
    // Appends Other's values from From on.
    void Append(const TPointValues& Other, size_t From) { Append(Other, From, Other.size()); }
    // Sets the value at i (within size()); the same value as all the others keeps them one.
    void Set(size_t i, double v)
    {
        if (FOne) {
            if (SameBits(v, FValue)) return;
            if (IsFlag(v) && IsFlag(FValue))
                MakeFlags(FCount);
            else
                MakeValues(FCount);
        }
        if (FIsFlags) {
            if (IsFlag(v)) {
                FFlags[i] = uint8_t(v);
                return;
            }
            MakeValuesOfFlags(FFlags.size());
        }
        FValues[i] = v;
    }
    // Every value v becomes F(v) (the one value once: the same doubles as value by value).
    template <class F>
    void Transform(F f)
    {
        if (FOne) {
            FValue = f(FValue);
            return;
        }
        if (FIsFlags) MakeValuesOfFlags(FFlags.size());
        for (double& v : FValues) v = f(v);
    }
    // The values kept one by one from now on, for any change but an append or Set.
    std::vector<double>& Values()
    {
        if (FOne) MakeValues(FCount);
        if (FIsFlags) MakeValuesOfFlags(FFlags.size());
        return FValues;
    }
    // Takes the room of Values (no elements) while there are no values (whether it did);
    // it holds the room until ReleaseIdleRoom finds the values one.
    bool TakeRoom(std::vector<double>& Values)
    {
        if (!empty() || !Values.empty() || Values.capacity() <= FValues.capacity()) return false;
        FValues.swap(Values);
        return true;
    }
    // Room held while the values are one or flags (taken, or left by a clear): given back,
    // the room asked for kept in mind for the values' making.
    void ReleaseIdleRoom()
    {
        if ((!FOne && !FIsFlags) || FValues.capacity() == 0) return;
        FRoom = std::max(FRoom, FValues.capacity());
        std::vector<double>().swap(FValues);
    }
    void swap(TPointValues& o) noexcept
    {
        std::swap(FOne, o.FOne);
        std::swap(FValue, o.FValue);
        std::swap(FCount, o.FCount);
        std::swap(FRoom, o.FRoom);
        std::swap(FFaulted, o.FFaulted);
        std::swap(FIsFlags, o.FIsFlags);
        FValues.swap(o.FValues);
        FFlags.swap(o.FFlags);
    }
    // Keeps the first n values.
    void resize(size_t n)
    {
        if (n >= size()) return;
        if (FOne) {
            FCount = n;
            if (n == 0) FOne = false;
            return;
        }
        if (FIsFlags) {
            FFlags.resize(n);
            return;
        }
        FValues.resize(n);
    }

private:
    static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // +0 or 1, bit for bit (a -0 is no flag: it would read back as +0).
    static bool IsFlag(double v) { return SameBits(v, 0.0) || SameBits(v, 1.0); }
    void Reserve(size_t n, bool Faulted)
    {
        if (FIsFlags) {
            if (n > FRoom) FRoom = n;
            FFlags.reserve(n);
            return;
        }
        if (FOne || FValues.empty()) {
            if (n > FRoom) {
                FRoom = n;
                FFaulted = Faulted;
            }
            return;
        }
        MakeRoom(FValues, n, Faulted);
    }
    void AppendKept(const double* V, size_t n)
    {
        if ((FOne && IsFlag(FValue)) || FIsFlags) {
            size_t flags = 0;
            while (flags < n && IsFlag(V[flags])) ++flags;
            if (flags == n) {
                if (FOne) MakeFlags(FCount + n);
                const size_t at = FFlags.size();
                FFlags.resize(at + n);
                for (size_t i = 0; i < n; ++i) FFlags[at + i] = uint8_t(V[i]);
                return;
            }
            if (FIsFlags) MakeValuesOfFlags(FFlags.size() + n);
        }
        if (FOne) MakeValues(FCount + n);
        if (FValues.size() + n > FValues.capacity()) Grow(FValues.size() + n);
        FValues.insert(FValues.end(), V, V + n);
    }
    // Room for need values, the series' growth geometric.
    void Grow(size_t need) { MakeRoom(FValues, std::max(need, FValues.size() * 2), false); }
    // Appends n values of 0 and 1 (a byte each).
    void AppendFlags(const uint8_t* F, size_t n);
    // The one value made out into the room kept (at least Need).
    void MakeValues(size_t Need);
    // The one value (0 or 1) made out as flags, room for at least Need.
    void MakeFlags(size_t Need);
    // The flags made out as doubles, room for at least Need.
    void MakeValuesOfFlags(size_t Need);
    static void MakeRoom(std::vector<double>& v, size_t n, bool Faulted);

    std::vector<double> FValues;  // kept one by one (or room while they are one or flags)
    bool FOne = false;
    double FValue = 0;
    size_t FCount = 0;
    size_t FRoom = 0;  // room asked for, made once the values are kept one by one
    bool FFaulted = false;
    bool FIsFlags = false;
    std::vector<uint8_t> FFlags;  // 0 and 1, while FIsFlags
};

}  // namespace kx
