#pragma once
// One frame phase's components in execution order (rank, then creation order). Each component
// remembers its position, so removing it leaves a hole in O(1); holes are swept when the list
// is compacted (at the end of the frame).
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

class PhaseList {
public:
    static constexpr uint32_t kNotListed = UINT32_MAX;

    explicit PhaseList(int phase) : phase_(phase) {}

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
    uint32_t& slotOf(Component* c) const;
    void renumber(size_t from);
    int phase_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
};

}  // namespace pf::detail
