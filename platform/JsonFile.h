#pragma once
// Reading JSON data files (levels, templates, the level registry, settings, autopilot scripts):
// // and /* */ comments allowed, nesting bounded by kMaxJsonDepth, numbers beyond the range of a
// double refused. Every error names the source, line and column, and where in the document.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DataLimits.h"

namespace pf {

using Json = nlohmann::json;

// Where a parse stopped: the byte offset, what is wrong, and the containers around it from the
// top (a key or list index each, with the "name" and "type" strings the object held so far).
struct JsonProblem {
    struct Step {
        std::string key;  // in an object
        long index = -1;  // in a list
        std::string name, type;
    };
    size_t offset = 0;
    std::string what;
    std::vector<Step> path;
    // "objects[2].components[0].mass"
    std::string pathText() const;
};

// 1-based line and column of a 0-based byte offset.
std::pair<size_t, size_t> lineColumn(std::string_view text, size_t offset);
// On failure `error` reads "<source>: line L, column C: <what is wrong>[ (at <path>)]" and
// `problem`, when given, holds the details.
bool parseJson(std::string_view text, std::string_view source, Json& out, std::string& error,
               JsonProblem* problem = nullptr);
// Reads and parses a file; `source` is the name used in messages.
bool readJsonFile(const std::filesystem::path& path, std::string_view source, Json& out, std::string& error,
                  JsonProblem* problem = nullptr);
// Whether a document made in code nests no deeper than `maxDepth` (checked without recursion).
bool jsonWithinDepth(const Json& j, size_t maxDepth = kMaxJsonDepth);

}  // namespace pf
