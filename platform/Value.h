#pragma once
// The one argument a message by name can carry.
#include <memory>
#include <string>
#include <variant>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace pf {

class GameObject;
class Component;
struct Collision;

using Value = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Quat, Color,
                           Ref<GameObject>, Ref<Component>, std::shared_ptr<const Collision>>;

const char* valueTypeName(const Value& v);

}  // namespace pf
