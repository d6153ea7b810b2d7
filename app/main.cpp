// The program's entry on the host: builds the real platform and runs.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  pictra::Options options = pictra::parse_command_line(args);
  pictra::platform::Platform platform;
  platform.env = pictra::platform::Environment::from_process();
  return pictra::run_program(platform, std::move(options));
}
