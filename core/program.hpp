// The program's entry, as a function that returns instead of ending the
// process, so that the whole program can run inside a test.
#pragma once

#include <string>
#include <vector>

#include "core/context.hpp"

namespace pictra {

// Reads the command line (without the program's name). Unknown options are
// left in `args` with the script names, as the program ignores them.
Options parse_command_line(const std::vector<std::string>& argv);

// Runs the program on a platform until it ends; returns the exit code.
int run_program(platform::Platform& platform, Options options);

}  // namespace pictra
