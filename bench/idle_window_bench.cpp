// What an idle Pictra costs: the release program in a window under Xvfb,
// left alone for ten seconds past its banner, and the processor time it
// took, as a share of one core (the target is under 1 %).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Measures a child process from outside: IdleWindow starts a virtual display and then the program
// on it, samples the program's processor time from /proc with cpu_ticks at both ends of a quiet
// stretch, and reports the difference as a percentage. The benchmark's own time is only the length
// of the sleeps; the counter is the result.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(stat)), {});
  if (s.empty()) return 0;
  // The command name in parentheses may itself contain spaces or brackets, so fields are counted
  // from after the last one, starting at field 3.
  std::istringstream in(s.substr(s.rfind(')') + 2));
  std::string field;
  long total = 0;
  // Fields 14 and 15 are user and system time in clock ticks.
  for (int i = 3; i <= 15 && in >> field; ++i)
    if (i == 14 || i == 15) total += std::stol(field);
  return total;
}

pid_t start(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    // exec replaces the shell, so the returned pid is the command's own, for both cpu_ticks and
    // kill.
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void IdleWindow(benchmark::State& state) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
    state.SkipWithError("Xvfb is missing");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("pictra-idle-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string display = ":" + std::to_string(300 + getpid() % 200);
  for (auto _ : state) {
    pid_t xvfb = start("Xvfb " + display + " -screen 0 1400x600x24 -nolisten tcp >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pid_t program = start("env DISPLAY=" + display + " SDL_AUDIODRIVER=dummy " PICTRA_BINARY " --sys " PICTRA_SYS_DIR
                          " --frame-file " + (dir / "frame.mem").string() + " >/dev/null 2>&1");
    // Start-up work falls before the first sample.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long before = cpu_ticks(program);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long used = cpu_ticks(program) - before;
    // At 100 ticks a second, 5 ticks in the ten seconds give 0.5 %.
    state.counters["cpu_percent_of_one_core"] = 100.0 * static_cast<double>(used) / (10.0 * sysconf(_SC_CLK_TCK));
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(dir);
}
// One pass already sleeps for 16 seconds.
BENCHMARK(IdleWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
