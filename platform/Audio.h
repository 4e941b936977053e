#pragma once
// Sound sources, clips and the listener; a null backend without a device.
namespace pf {
class World;

class Audio {
public:
    explicit Audio(World& w);
    ~Audio();

private:
    [[maybe_unused]] World& world_;
};
}  // namespace pf
