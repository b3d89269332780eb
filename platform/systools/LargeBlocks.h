// Memory for large flat arrays (series of millions of points, their stored forms).
//
// The first touch of fresh memory costs a page fault per 4 KiB page; on virtual
// machines a fault can cost tens of microseconds, which outweighs everything a
// series operation does with the 512 doubles of that page. Blocks of at least
// LargeBlockBytes are therefore advised for transparent huge pages before they
// are first written: one fault per 2 MiB. Where the kernel offers no huge pages
// the advice is ignored and nothing changes but the speed.
#pragma once

#include <cstddef>
#include <vector>

namespace kx {

inline constexpr size_t LargeBlockBytes = size_t(4) << 20;

// Advises the whole 2 MiB pages inside [p, p + bytes) for huge pages; blocks
// below LargeBlockBytes are left alone. Pages already touched stay as they are.
void AdviseHugePages(void* p, size_t bytes);

// Faults the whole pages inside [p, p + bytes) in without writing them (their content
// stays as it is); false where the kernel cannot. Cheaper than the first writes'
// faults one page at a time. A range whose first and last pages are in already is left
// as it is (memory the allocator kept).
bool PrefaultPages(void* p, size_t bytes);

// Room for at least n elements with its pages faulted in, the vector's size and
// elements unchanged: reserved and prefaulted, or (where pages cannot be
// prefaulted) grown to n and shrunk back, which writes each page once.
template <class T>
void ReserveFaultedIn(std::vector<T>& v, size_t n)
{
    if (n <= v.size()) return;
    v.reserve(n);
    if (PrefaultPages(v.data() + v.size(), (n - v.size()) * sizeof(T))) return;
    const size_t size = v.size();
    v.resize(n);
    v.resize(size);
}

// While one is alive, the allocator keeps up to TopBytes of freed memory at the top of
// each of its heaps instead of giving it back to the system at once, and once no scope
// has begun for a few seconds after the last one ended it gives back what is free. For
// work whose threads free and allocate the same large amounts again and again (the
// periods of a parallel calculation, and the calculations that follow it): every page
// given back is faulted in and zeroed by the kernel again at the next allocation, and
// many threads faulting at once wait for each other. The give-back runs on a thread of
// its own (WaitForAllocatorTrim does it at once and waits for it). Process-wide; a scope
// inside another leaves the outer one's setting. With glibc, setting the pad also ends
// glibc's own raising of its mmap threshold for the rest of the process (it stays where
// it is: fixing it at the 32 MB glibc raises it to made the parallel periods slower, as
// large blocks then come from the shared heaps); without glibc it does nothing.
class TAllocatorKeepScope {
public:
    explicit TAllocatorKeepScope(size_t TopBytes);
    ~TAllocatorKeepScope();
    TAllocatorKeepScope(const TAllocatorKeepScope&) = delete;
    TAllocatorKeepScope& operator=(const TAllocatorKeepScope&) = delete;

private:
    bool FOuter = false;
};
// Gives back at once what the last scope's end left for later; returns when it is done.
void WaitForAllocatorTrim();
// Gives the system the whole free pages inside every heap now, also while a scope keeps
// memory (the scope's setting stays): for work that frees many blocks between blocks it
// keeps, whose holes would otherwise stay resident for as long as the process runs.
// Locks each heap in turn while it walks its free blocks (a few milliseconds with all
// processors' heaps); without glibc it does nothing.
void GiveBackFreePages();

// Room for at least n elements. A large vector gets a fresh block that is
// advised before the old elements are copied into it; smaller ones just reserve.
template <class T>
void ReserveLarge(std::vector<T>& v, size_t n)
{
    if (n <= v.capacity()) return;
    if (n * sizeof(T) < LargeBlockBytes) {
        v.reserve(n);
        return;
    }
    std::vector<T> grown;
    grown.reserve(n);
    AdviseHugePages(grown.data(), n * sizeof(T));
    grown.insert(grown.end(), v.begin(), v.end());
    v.swap(grown);
}

// Room for one more element, growing geometrically as push_back would.
template <class T>
void ReserveOneMore(std::vector<T>& v)
{
    if (v.size() < v.capacity()) return;
    ReserveLarge(v, v.size() < 8 ? 16 : v.size() * 2);
}

}  // namespace kx
