// Counts the heap allocations of a program: malloc, calloc and realloc
// through the linker's --wrap (link with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc) and operator new,
// which neither MinGW's nor Linux's shared libstdc++ routes through the
// wrapped malloc. The benchmarks count calls; the hostile-file tests of the
// image readers also read the bytes asked for and refuse large requests.
// Include it in exactly one file of the program: it defines the wrappers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> Allocations{0};
// Bytes asked for and the largest single request since the program last
// cleared them.
inline std::atomic<size_t> BytesRequested{0};
inline std::atomic<size_t> LargestRequest{0};
// A request above this many bytes is answered as a full heap answers it
// (null, or std::bad_alloc from new), so a test can see a reader ask for a
// gigabyte without the machine having to give it.
inline std::atomic<size_t> RefuseAbove{SIZE_MAX};

// Counts one request of N bytes; false when it is to be refused.
inline bool Admit(size_t N)
{
    ++Allocations;
    BytesRequested += N;
    size_t Seen = LargestRequest.load();
    while (N > Seen && !LargestRequest.compare_exchange_weak(Seen, N)) {
    }
    return N <= RefuseAbove.load();
}

}  // namespace bench

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __wrap_malloc(size_t N) { return bench::Admit(N) ? __real_malloc(N) : nullptr; }
void* __wrap_calloc(size_t N, size_t S)
{
    size_t Bytes;
    if (__builtin_mul_overflow(N, S, &Bytes)) Bytes = SIZE_MAX;
    return bench::Admit(Bytes) ? __real_calloc(N, S) : nullptr;
}
void* __wrap_realloc(void* P, size_t N) { return bench::Admit(N) ? __real_realloc(P, N) : nullptr; }
}

void* operator new(size_t N)
{
    if (bench::Admit(N))
        if (void* P = __real_malloc(N ? N : 1)) return P;
    throw std::bad_alloc();
}
void* operator new[](size_t N) { return operator new(N); }
void* operator new(size_t N, const std::nothrow_t&) noexcept
{
    return bench::Admit(N) ? __real_malloc(N ? N : 1) : nullptr;
}
void* operator new[](size_t N, const std::nothrow_t& T) noexcept { return operator new(N, T); }
// Every block above came from malloc, whichever operator asked; GCC cannot
// see that once it inlines a delete next to its new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }
void operator delete[](void* P, size_t) noexcept { std::free(P); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
