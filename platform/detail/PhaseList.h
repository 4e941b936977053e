#pragma once
// One frame phase's components in execution order (rank, then creation order). The world keeps
// each component's position in every list (by its handle slot, so components stay small), so
// removing one leaves a hole in O(1); holes are swept when the list is compacted (at the end of
// the frame).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf {
class Component;
}

namespace pf::detail {

// Execution order of every lifecycle phase: rank, then creation order.
bool runsBefore(const Component* a, const Component* b);
int rankOf(const Component* c);

// Per handle slot, the position in each of the four phase lists.
using PhasePositions = std::vector<std::array<uint32_t, 4>>;

class PhaseList {
public:
    static constexpr uint32_t kNotListed = UINT32_MAX;

    PhaseList(int phase, PhasePositions& positions) : phase_(phase), positions_(&positions) {}

    void add(Component* c);
    void remove(Component* c);
    void compact();
    bool contains(const Component* c) const;
    size_t size() const { return items_.size() - holes_; }

    // Calls f on every live component in order; components removed meanwhile are skipped and
    // nothing is added while a phase runs (components start at the beginning of a frame).
    template <class F>
    void forEach(F&& f) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (Component* c = items_[i]) f(c);
    }

private:
    uint32_t& slotOf(const Component* c) const;
    void renumber(size_t from);
    int phase_;
    PhasePositions* positions_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
};

}  // namespace pf::detail
