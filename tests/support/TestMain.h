#pragma once
// What every test program's main() does: it registers the classes of the rooms it tests, then
//   return wpt::runTests(argc, argv);
namespace wpt {

// Keeps stored settings and data files in a folder of the program's own (never the user's real
// data folder, unless WP_DATA_DIR names one), starts GoogleTest and runs the tests.
int runTests(int argc, char** argv);

}  // namespace wpt
