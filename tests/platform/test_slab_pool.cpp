// The pool that bodies, colliders and their physics state come from: aligned, never two live
// objects in one slot, neighbours in memory when made together, freed slots reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Collider.h"
#include "platform/Rigidbody.h"
#include "platform/detail/SlabPool.h"

namespace {

using pf::detail::slabAllocate;
using pf::detail::slabRelease;

TEST(SlabPool, LiveSlotsAreAlignedAndNeverOverlapAcrossSizes) {
    struct Block {
        std::byte* p;
        size_t size;
    };
    std::vector<Block> live;
    // Sizes inside one slot, across slot sizes, and beyond the largest pooled slot.
    for (size_t size : {1, 63, 64, 65, 120, 128, 448, 1216, 4096, 5000})
        for (int i = 0; i < 300; ++i) live.push_back({static_cast<std::byte*>(slabAllocate(size)), size});
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(live[i].p) % 64, 0u) << "size " << live[i].size;
        std::memset(live[i].p, int(i & 0xff), live[i].size);
    }
    std::vector<Block> sorted = live;
    std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p) << "two live objects share memory";
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(live[i].p[live[i].size - 1], std::byte(i & 0xff)) << "a neighbour wrote over it";
    for (const Block& b : live) slabRelease(b.p, b.size);
}

TEST(SlabPool, ObjectsMadeTogetherSitTogetherAndFreedSlotsAreReused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "plain allocation under the address sanitizer";
#else
    // A slot size nothing else uses, so every slot comes fresh from a chunk.
    constexpr size_t kSize = 1984;
    std::vector<std::byte*> made;
    for (int i = 0; i < 100; ++i) made.push_back(static_cast<std::byte*>(slabAllocate(kSize)));
    int adjacent = 0;
    for (size_t i = 1; i < made.size(); ++i) adjacent += made[i] - made[i - 1] == std::ptrdiff_t(kSize);
    EXPECT_GE(adjacent, 90) << "only a chunk boundary now and then may part neighbours";
    for (std::byte* p : made) slabRelease(p, kSize);

    // A component deleted through its base hands back the slot of its real size.
    auto box = std::make_unique<pf::BoxCollider>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(box.get()) % 64, 0u);
    const void* slot = box.get();
    std::unique_ptr<pf::Component> asBase = std::move(box);
    asBase.reset();
    auto again = std::make_unique<pf::BoxCollider>();
    EXPECT_EQ(static_cast<const void*>(again.get()), slot) << "the slot freed last is the one reused first";
#endif
}

}  // namespace
