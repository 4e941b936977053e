#pragma once
// Everything components set for drawing, stored as readable data.
namespace pf {
class World;

class Rendering {
public:
    explicit Rendering(World& w);
    ~Rendering();
    void endFrame();

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
