// Wall time of a whole headless run of the bundled demo, start to
// snapshot: the release program started as a process, playing DEMO.ANM and
// writing its picture, as a batch render of one frame would.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void HeadlessDemo(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("pictra-demo-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string snapshot = (dir / "demo.ppm").string();
  const std::string demo = std::string(PICTRA_SYS_DIR) + "/DEMO.ANM";
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      // The program's messages go nowhere: only the time counts.
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execl(PICTRA_BINARY, PICTRA_BINARY, "--headless", "--sys", PICTRA_SYS_DIR, "--snapshot", snapshot.c_str(),
            demo.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the headless run failed");
      break;
    }
  }
  if (!fs::exists(snapshot) || fs::file_size(snapshot) == 0) state.SkipWithError("no snapshot was written");
  fs::remove_all(dir);
}
BENCHMARK(HeadlessDemo)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
