// A random-access iterator over a series' points read by index, for containers whose
// operator[] gives each point's double by value (kept one by one or implied by a rule).
#pragma once

#include <cstddef>
#include <iterator>

namespace kx {

template <class TOwner>
class TIndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = double;
    TIndexIterator() = default;
    TIndexIterator(const TOwner* o, size_t i) : FO(o), FI(i) {}
    double operator*() const { return (*FO)[FI]; }
    double operator[](difference_type d) const { return (*FO)[size_t(difference_type(FI) + d)]; }
    TIndexIterator& operator++() { ++FI; return *this; }
    TIndexIterator operator++(int) { TIndexIterator c = *this; ++FI; return c; }
    TIndexIterator& operator--() { --FI; return *this; }
    TIndexIterator operator--(int) { TIndexIterator c = *this; --FI; return c; }
    TIndexIterator& operator+=(difference_type d) { FI = size_t(difference_type(FI) + d); return *this; }
    TIndexIterator& operator-=(difference_type d) { FI = size_t(difference_type(FI) - d); return *this; }
    friend TIndexIterator operator+(TIndexIterator a, difference_type d) { return a += d; }
    friend TIndexIterator operator+(difference_type d, TIndexIterator a) { return a += d; }
    friend TIndexIterator operator-(TIndexIterator a, difference_type d) { return a -= d; }
    friend difference_type operator-(const TIndexIterator& a, const TIndexIterator& b)
    {
        return difference_type(a.FI) - difference_type(b.FI);
    }
    friend bool operator==(const TIndexIterator& a, const TIndexIterator& b) { return a.FI == b.FI; }
    // Spelt out: <compare> pulls in <concepts>, which moc cannot parse in the headers it reads.
    friend bool operator<(const TIndexIterator& a, const TIndexIterator& b) { return a.FI < b.FI; }
    friend bool operator>(const TIndexIterator& a, const TIndexIterator& b) { return a.FI > b.FI; }
    friend bool operator<=(const TIndexIterator& a, const TIndexIterator& b) { return a.FI <= b.FI; }
    friend bool operator>=(const TIndexIterator& a, const TIndexIterator& b) { return a.FI >= b.FI; }

private:
    const TOwner* FO = nullptr;
    size_t FI = 0;
};

}  // namespace kx
