#pragma once
// The full JSON library, for sources that build or inspect JSON values (scene and template
// loading, settings, saving, tests). Engine and room headers only forward-declare pf::Json
// (platform/ClassInfo.h): this header is heavy, and including it from a shared header makes
// every source parse it.
#include <nlohmann/json.hpp>

namespace pf {
using Json = nlohmann::json;
}  // namespace pf
