#pragma once
// Scene and template files, the level registry and deferred level loads.
namespace pf {
class World;

class Scenes {
public:
    explicit Scenes(World& w);
    ~Scenes();
    void applyPendingLoad();

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
