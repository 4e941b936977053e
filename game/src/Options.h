#pragma once
// Command line of the game executable.
#include <optional>
#include <string>
#include <vector>

namespace game {

struct Options {
    std::string level = "demo";
    std::optional<double> seconds;
    std::optional<long> frames;
    bool help = false;
};

// Parses argv[1..]; on a bad argument returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace game
