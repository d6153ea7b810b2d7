// The program's entry, as a function that returns instead of ending the
// process, so that the whole program can run inside a test.
#pragma once

#include <string>
#include <vector>

#include "core/context.hpp"

namespace pictra {

// Reads the command line (without the program's name). Arguments that are
// not options are left in `args` (the script names); an unknown option, or
// one without its value, is noted in command_line_error.
Options parse_command_line(const std::vector<std::string>& argv);

// The options and what they do, as --help prints them.
const char* usage_text();

// What the command line asks before any run: the usage on the error
// stream for a wrong one (2), the usage or the version (0); -1 when the
// program is to run.
int answer_command_line(platform::Console& console, const Options& options);

// Runs the program on a platform until it ends; returns the exit code.
int run_program(platform::Platform& platform, Options options);

}  // namespace pictra
