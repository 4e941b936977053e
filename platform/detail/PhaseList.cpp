/*
 * Keeps one phase's components sorted by execution rank, then creation order. The table behind
 * slotOf holds each one's position, so remove finds it at once and leaves a null hole; add and
 * compact close holes and renumber whatever moved.
 */
#include "platform/detail/PhaseList.h"

#include <algorithm>

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace pf::detail {

int rankOf(const Component* c) { return c->classInfo().executionRank; }

bool runsBefore(const Component* a, const Component* b) {
    int ra = rankOf(a), rb = rankOf(b);
    return ra != rb ? ra < rb : a->creationOrder() < b->creationOrder();
}

uint32_t& PhaseList::slotOf(const Component* c) const { return (*positions_)[c->slotIndex()][size_t(phase_)]; }

void PhaseList::add(Component* c) {
    if (slotOf(c) != kNotListed) return;
    // Trailing holes go first, so back() is a component that runsBefore can compare.
    while (!items_.empty() && !items_.back()) {
        items_.pop_back();
        --holes_;
    }
    // Components usually start in creation order, so they go at the end.
    if (items_.empty() || !runsBefore(c, items_.back())) {
        slotOf(c) = uint32_t(items_.size());
        items_.push_back(c);
        return;
    }
    // runsBefore cannot take a null, so holes must go before the search. Inserting shifts the
    // later items: adding at index 2 renumbers from 2 on.
    compact();
    auto at = std::upper_bound(items_.begin(), items_.end(), c, runsBefore);
    size_t index = size_t(at - items_.begin());
    items_.insert(at, c);
    renumber(index);
}

void PhaseList::remove(Component* c) {
    uint32_t& slot = slotOf(c);
    if (slot == kNotListed) return;
    items_[slot] = nullptr;
    ++holes_;
    slot = kNotListed;
}

bool PhaseList::contains(const Component* c) const { return slotOf(c) != kNotListed; }

void PhaseList::compact() {
    if (holes_ == 0) return;
    std::erase(items_, nullptr);
    holes_ = 0;
    renumber(0);
}

void PhaseList::renumber(size_t from) {
    for (size_t i = from; i < items_.size(); ++i) slotOf(items_[i]) = uint32_t(i);
}

}  // namespace pf::detail
