#pragma once
// What the units of Scenes share: a registered template and small helpers.
#include <memory>
#include <string>

#include "platform/Scenes.h"
#include "platform/SceneFile.h"
#include "platform/detail/CompiledTemplate.h"

namespace pf {

struct Scenes::Template {
    std::string name;
    std::string file;
    Json root;
    TemplateSource source;  // points at the fields above
    Ref<GameObject> prototype;
    bool prototypeFailed = false;
    // The prototype flattened for cloning; null until the first instance.
    std::unique_ptr<detail::CompiledTemplate> compiled;
    // Set when a clone would point outside itself: built from the file every time instead.
    bool buildEachTime = false;
};

namespace detail {
inline constexpr const char* kTemplateHolderName = "_Templates";

// Every error of the builder, then the summary line.
void logBuildErrors(const SceneBuilder& b, const std::string& summary);
// Relative, inside the content root: no "..", not absolute, not empty.
bool safeRelativePath(const std::string& p);
}  // namespace detail

}  // namespace pf
