#pragma once
// Memory for the objects a physics step walks over every step (rigid bodies, colliders and
// their physics state): slots of one size carved from large chunks, so objects made one after
// another sit one after another, whatever else the heap holds, and a walk in creation order
// reads memory in order. Freed slots are reused, last freed first.
//
// Under the address sanitizer the pool steps aside (plain new and delete), so use after free
// is still caught.
#include <cstddef>
#include <new>

namespace pf::detail {

// Slots are multiples of 64 bytes, aligned to 64. Thread-safe.
void* slabAllocate(std::size_t size);
void slabRelease(void* p, std::size_t size) noexcept;

// Class-level allocation through the pool, for a class and everything derived from it:
//   class alignas(64) Collider : public Component { public: PF_SLAB_ALLOCATED ... };
#define PF_SLAB_ALLOCATED                                                                               \
    static void* operator new(std::size_t n) { return ::pf::detail::slabAllocate(n); }                 \
    static void* operator new(std::size_t n, std::align_val_t) { return ::pf::detail::slabAllocate(n); } \
    static void operator delete(void* p, std::size_t n) noexcept { ::pf::detail::slabRelease(p, n); }   \
    static void operator delete(void* p, std::size_t n, std::align_val_t) noexcept { ::pf::detail::slabRelease(p, n); }

}  // namespace pf::detail
