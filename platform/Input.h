#pragma once
// Keys, buttons, axes, pointer and touches; a scripted backend for tests and demos.
namespace pf {
class World;

class Input {
public:
    explicit Input(World& w);
    ~Input();
    void beginFrame(double dt);
    void endFrame();

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
