#pragma once
// Clip players and animators, advanced once per frame before the after-frame phase.
namespace pf {
class World;

class Animation {
public:
    explicit Animation(World& w);
    ~Animation();
    void advance(double dt);

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
