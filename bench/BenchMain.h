#pragma once
// What a benchmark program's main() does once it has registered the classes it runs:
//   int main(int argc, char** argv) { game::registerClasses(); return wpt::runBenchmarks(argc, argv); }
#include <benchmark/benchmark.h>

namespace wpt {

inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace wpt
