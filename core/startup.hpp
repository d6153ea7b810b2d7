// The program's entry and exit: the system directory, the start-up
// sequence with its trace, the command-line scan for scripts, and the one
// shutdown routine every way out passes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

class Context;

constexpr int kStartupSteps = 29;

// One step of the start-up sequence as it ran. A step that a stand-in
// served says what the stand-in did.
struct StartupStep {
  int number;
  std::string name;
  std::string standin;  // empty: the step ran in full
};

struct StartupState {
  std::string system_dir;   // ends in a separator unless empty (the current directory)
  bool starting = true;     // until step 25: shutdown then leaves the devices alone
  bool shutting_down = false;
  int remembered_size = -1;
  std::vector<StartupStep> trace;
  bool in_disk_error = false;
};

// The name of a file of the system directory.
std::string system_file(Context& ctx, std::string_view name);

// Marks the running start-up step as served by a stand-in.
void note_standin(Context& ctx, std::string what);

// The system directory as the program uses it: a lone drive letter gets
// its colon, anything else that is not empty gets a closing backslash
// unless it already ends in a separator (a slash for a host path written
// with slashes).
std::string normalise_system_dir(std::string dir);

// True for a command-line argument that names a command script: at least
// five characters, ending in ".ANM" in any case.
bool is_script_argument(std::string_view arg);

// The entry, steps 1 to 6: never returns (it ends in the main loop or in
// shutdown).
[[noreturn]] void program_entry(Context& ctx);

// The 29 start-up steps.
void run_startup(Context& ctx);

// The command-line scan: the last script argument that opens is played.
void scan_command_line(Context& ctx);

// Ends the program with the code: takes the devices down when start-up
// had finished, then unwinds to run_program, which does the rest.
[[noreturn]] void shutdown(Context& ctx, int code);

// The rest of the shutdown routine, after the unwinding (run_program).
void finish_shutdown(Context& ctx);

// A fatal start-up failure: prints the text of the message code (without
// its line break when a detail follows, then " %s\n" with the detail) and
// ends with exit code 1.
[[noreturn]] void startup_failure(Context& ctx, const char* code,
                                  std::optional<std::string> detail = std::nullopt);

// Puts the disk-error handler on the DOS layer's critical-error hook: it
// shows "^bDISK ERROR ON LOGGED DRIVE", waits for a press and aborts the
// running tool. The failed operation is not retried.
void install_disk_error_handler(Context& ctx);

// Tools that may not be the start-up tool.
bool forbidden_startup_tool(std::string_view name);

}  // namespace pictra
