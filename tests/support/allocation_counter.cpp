#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Kept in a file of its own: where a replaced operator new is inlined beside its callers, GCC
// takes the pairing with free for a mismatched release.
namespace {

std::atomic<long> allocations{0};

void* Allocate(size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

}  // namespace

namespace testsupport {

long AllocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace testsupport

// Every plain form is replaced, so that each allocation and its release stay matched.
void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
