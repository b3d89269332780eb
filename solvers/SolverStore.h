// Storage of the model's many small records: a year's model holds about half a million
// names and a quarter of a million rows. Kept one heap block each, they made building
// the model mostly allocation and first touches of new memory; here they live in a few
// large blocks (on Linux as transparent huge pages, one page fault per 2 MB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

// A block of at least bytes, aligned for any record; large blocks are backed by huge
// pages where the system offers them. Never null (raises std::bad_alloc).
void* KxAllocLargeBlock(size_t bytes);
void KxFreeLargeBlock(void* p) noexcept;

// The allocator of vectors that grow to megabytes (the name index's tables).
template <class T>
struct TKxLargeAllocator {
    using value_type = T;
    TKxLargeAllocator() noexcept = default;
    template <class U>
    TKxLargeAllocator(const TKxLargeAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(KxAllocLargeBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { KxFreeLargeBlock(p); }
    template <class U>
    bool operator==(const TKxLargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Texts that stay where they were stored until the arena goes (views stay valid).
class TKxTextArena {
public:
    TKxTextArena() = default;
    ~TKxTextArena();
    TKxTextArena(const TKxTextArena&) = delete;
    TKxTextArena& operator=(const TKxTextArena&) = delete;

    std::string_view Store(std::string_view s)
    {
        if (s.empty()) return {};
        if (s.size() > FLeft) NewBlock(s.size());
        char* p = FNext;
        for (size_t i = 0; i < s.size(); ++i) p[i] = s[i];
        FNext += s.size();
        FLeft -= s.size();
        return std::string_view(p, s.size());
    }

private:
    void NewBlock(size_t atLeast);
    std::vector<void*> FBlocks;
    char* FNext = nullptr;
    size_t FLeft = 0;
    size_t FBlockSize = 16 * 1024;
};

// Records in creation order that never move (references stay valid while it grows),
// in blocks of a fixed count: the first small, the others about 2 MB each.
template <class T>
class TKxChunkedList {
    static constexpr size_t FirstCount = 256;
    static constexpr size_t BlockCount = (size_t(2) << 20) / sizeof(T) > FirstCount ? (size_t(2) << 20) / sizeof(T)
                                                                                    : FirstCount;

public:
    TKxChunkedList() = default;
    ~TKxChunkedList() { Clear(); }
    TKxChunkedList(const TKxChunkedList&) = delete;
    TKxChunkedList& operator=(const TKxChunkedList&) = delete;

    size_t size() const noexcept { return FCount; }
    bool empty() const noexcept { return FCount == 0; }
    T& operator[](size_t i) noexcept { return *Slot(i); }
    const T& operator[](size_t i) const noexcept { return *Slot(i); }
    T& at(size_t i)
    {
        if (i >= FCount) throw std::out_of_range("TKxChunkedList");
        return *Slot(i);
    }
    const T& at(size_t i) const
    {
        if (i >= FCount) throw std::out_of_range("TKxChunkedList");
        return *Slot(i);
    }
    T& back() noexcept { return *Slot(FCount - 1); }
    const T& back() const noexcept { return *Slot(FCount - 1); }

    template <class... A>
    T& emplace_back(A&&... a)
    {
        const size_t i = FCount;
        if (i == Capacity()) {
            const size_t n = FBlocks.empty() ? FirstCount : BlockCount;
            FBlocks.reserve(FBlocks.size() + 1);
            FBlocks.push_back(static_cast<T*>(KxAllocLargeBlock(n * sizeof(T))));
        }
        T* p = ::new (static_cast<void*>(Slot(i))) T(std::forward<A>(a)...);
        ++FCount;
        return *p;
    }
    void Clear() noexcept
    {
        for (size_t i = FCount; i > 0; --i) Slot(i - 1)->~T();
        for (T* b : FBlocks) KxFreeLargeBlock(b);
        FBlocks.clear();
        FCount = 0;
    }

    template <class L, class V>
    class TIterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = V&;
        using pointer = V*;
        using iterator_category = std::forward_iterator_tag;
        TIterator() = default;
        TIterator(L* list, size_t i) : FList(list), FIndex(i) {}
        V& operator*() const noexcept { return (*FList)[FIndex]; }
        V* operator->() const noexcept { return &(*FList)[FIndex]; }
        TIterator& operator++() noexcept
        {
            ++FIndex;
            return *this;
        }
        TIterator operator++(int) noexcept
        {
            TIterator r = *this;
            ++FIndex;
            return r;
        }
        bool operator==(const TIterator& o) const noexcept { return FIndex == o.FIndex; }
        bool operator!=(const TIterator& o) const noexcept { return FIndex != o.FIndex; }

    private:
        L* FList = nullptr;
        size_t FIndex = 0;
    };
    using iterator = TIterator<TKxChunkedList, T>;
    using const_iterator = TIterator<const TKxChunkedList, const T>;
    iterator begin() noexcept { return iterator(this, 0); }
    iterator end() noexcept { return iterator(this, FCount); }
    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, FCount); }

private:
    size_t Capacity() const noexcept { return FBlocks.empty() ? 0 : FirstCount + (FBlocks.size() - 1) * BlockCount; }
    T* Slot(size_t i) const noexcept
    {
        if (i < FirstCount) return FBlocks[0] + i;
        const size_t j = i - FirstCount;
        return FBlocks[1 + j / BlockCount] + j % BlockCount;
    }
    std::vector<T*> FBlocks;
    size_t FCount = 0;
};

}  // namespace kx
