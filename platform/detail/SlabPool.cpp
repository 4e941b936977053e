/*
 * Rounds a request up to whole 64-byte lines and serves it from the pool for that slot size, or
 * from aligned global new when it is over 4096 bytes or the address sanitizer is on. Release
 * repeats the rounding to find the same pool, so it needs the size that was allocated. Chunks stay
 * with their pool, and freed slots go back only to requests of the same rounded size.
 */
#include "platform/detail/SlabPool.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PF_SLAB_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PF_SLAB_PLAIN 1
#endif
#endif

namespace pf::detail {

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kLargest = 4096;  // larger objects take plain new
constexpr std::size_t kChunkBytes = 64 * 1024;

// 1 and 64 give 64, 65 gives 128.
std::size_t roundUp(std::size_t n) { return (n + kLine - 1) / kLine * kLine; }

class Pool {
public:
    void* take(std::size_t slot) {
        std::lock_guard lock(mutex_);
        // A free slot's first bytes hold the pointer to the next free one, so the list needs no
        // memory of its own.
        if (free_) {
            void* p = free_;
            free_ = *static_cast<void**>(p);
            return p;
        }
        // The tail of the old chunk is dropped: 192-byte slots fit 341 times and leave 64 bytes.
        if (left_ < slot) {
            std::size_t bytes = std::max(kChunkBytes, slot);
            chunks_.emplace_back(static_cast<std::byte*>(::operator new(bytes, std::align_val_t(kLine))));
            next_ = chunks_.back().get();
            left_ = bytes;
        }
        void* p = next_;
        next_ += slot;
        left_ -= slot;
        return p;
    }
    void give(void* p) {
        std::lock_guard lock(mutex_);
        *static_cast<void**>(p) = free_;
        free_ = p;
    }

private:
    struct AlignedDelete {
        void operator()(std::byte* p) const { ::operator delete(p, std::align_val_t(kLine)); }
    };
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::byte, AlignedDelete>> chunks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    void* free_ = nullptr;
};

Pool& poolFor(std::size_t slot) {
    // Never destroyed: objects may outlive static destruction (a world torn down at exit).
    static auto* pools = new std::array<Pool, kLargest / kLine>();
    // 64 maps to index 0, 4096 to 63.
    return (*pools)[slot / kLine - 1];
}

}  // namespace

#ifdef PF_SLAB_PLAIN
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

void* slabAllocate(std::size_t size) {
    // Size 0 counts as 1, since a slot of 0 would have no pool.
    std::size_t slot = roundUp(size == 0 ? 1 : size);
    if (!kPooled || slot > kLargest) return ::operator new(slot, std::align_val_t(kLine));
    return poolFor(slot).take(slot);
}

void slabRelease(void* p, std::size_t size) noexcept {
    if (!p) return;
    std::size_t slot = roundUp(size == 0 ? 1 : size);
    // Must match the test in slabAllocate, or memory would go back to the wrong allocator.
    if (!kPooled || slot > kLargest) return ::operator delete(p, std::align_val_t(kLine));
    poolFor(slot).give(p);
}

}  // namespace pf::detail
