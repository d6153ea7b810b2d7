// What the fuzz targets that need files or a run share: a scratch folder
// for the process, a copy of the built system directory in it, a clock
// that moves on every reading (so that every loop of the program that
// reads the time comes to an end under --max-seconds), and a platform on
// in-memory devices whose file names cannot leave the scratch folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace pictra::fuzz {

namespace fs = std::filesystem;

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The process's scratch folder, made at the first call and removed at exit.
inline const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "pictra-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    static const std::string removed = tmpl;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(removed, ec);
    });
    return fs::path(tmpl);
  }();
  return dir;
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder of the scratch folder, emptied.
inline fs::path fresh_folder(const std::string& name) {
  const fs::path dir = scratch() / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

// The built system directory, copied into the scratch folder; `fresh`
// copies it again (after a run that may have written into it).
inline fs::path system_dir(bool fresh = false) {
  static bool copied = false;
  const fs::path dir = scratch() / "sys";
  if (fresh || !copied) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(PICTRA_SYS_DIR, dir, fs::copy_options::recursive);
    copied = true;
  }
  return dir;
}

class TickingClock final : public platform::Clock {
 public:
  std::int32_t hundredths() override { return static_cast<std::int32_t>(now_++ % platform::kHundredthsPerDay); }
  platform::DateTime date_time() override { return platform::VirtualClock::kDate; }
  void sleep(int n) override { now_ += n < 1 ? 1 : n; }

 private:
  std::int64_t now_ = 12 * 360000;
};

// A platform on in-memory devices, its files confined to the scratch
// folder and its current directory `data`.
inline std::unique_ptr<platform::Platform> make_platform(const fs::path& data) {
  auto p = std::make_unique<platform::Platform>();
  p->console = std::make_unique<platform::CapturingConsole>();
  p->clock = std::make_unique<TickingClock>();
  p->dos.set_current_dir(data.string());
  p->dos.confine(scratch().string());
  for (char drive = 'A'; drive <= 'Z'; ++drive) p->dos.map_drive(drive, data.string());
  return p;
}

// One platform for the process's runs, with a fresh console each time.
inline platform::Platform& shared_platform(const fs::path& data) {
  static std::unique_ptr<platform::Platform> p = make_platform(data);
  p->console = std::make_unique<platform::CapturingConsole>();
  p->keyboard = platform::Keyboard();
  return *p;
}

}  // namespace pictra::fuzz
