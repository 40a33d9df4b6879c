// Counts the heap allocations of a benchmark program: malloc, calloc and
// realloc through the linker's --wrap (link with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc) and operator new,
// which MinGW's libstdc++ does not route through the wrapped malloc.
// Include it in exactly one file of the program: it defines the wrappers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> Allocations{0};

}  // namespace bench

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __wrap_malloc(size_t N)
{
    ++bench::Allocations;
    return __real_malloc(N);
}
void* __wrap_calloc(size_t N, size_t S)
{
    ++bench::Allocations;
    return __real_calloc(N, S);
}
void* __wrap_realloc(void* P, size_t N)
{
    ++bench::Allocations;
    return __real_realloc(P, N);
}
}

void* operator new(size_t N)
{
    ++bench::Allocations;
    if (void* P = __real_malloc(N ? N : 1)) return P;
    throw std::bad_alloc();
}
void* operator new[](size_t N) { return operator new(N); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }
void operator delete[](void* P, size_t) noexcept { std::free(P); }
