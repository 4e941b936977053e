/*
 * Keeps a process-wide table of shader sources by name, with a version number that rises when the
 * table changes. Registering and unregistering edit the table under one mutex, and lookups hand
 * out copies under the same mutex, so a caller's sources stay as they were when an entry is later
 * replaced or removed.
 */
#include "platform/GpuPrograms.h"

#include <map>
#include <mutex>

namespace pf {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ProgramSource, std::less<>> programs;
    unsigned version = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerProgram(std::string shaderName, std::string vertexSource, std::string fragmentSource) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // For a known name this leaves the entry as it is; a new one starts with empty sources, so
    // `added` tells a first registration from a repeat.
    auto [it, added] = r.programs.try_emplace(std::move(shaderName));
    // The same code again (a room registering twice) keeps compiled programs.
    if (!added && it->second.vertex == vertexSource && it->second.fragment == fragmentSource) return;
    it->second = {std::move(vertexSource), std::move(fragmentSource)};
    ++r.version;
}

void unregisterProgram(std::string_view shaderName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.programs.find(shaderName);
    if (it == r.programs.end()) return;
    r.programs.erase(it);
    ++r.version;
}

std::optional<ProgramSource> findProgram(std::string_view shaderName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.programs.find(shaderName);
    if (it == r.programs.end()) return std::nullopt;
    return it->second;
}

unsigned programRegistryVersion() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.version;
}

std::vector<std::string> registeredProgramNames() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [k, v] : r.programs) out.push_back(k);
    return out;
}

}  // namespace pf
