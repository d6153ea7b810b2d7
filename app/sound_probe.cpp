#include "app/sound_probe.hpp"

#include <system_error>

namespace pictra::app {

bool sound_output_present(const platform::Environment& env, const std::filesystem::path& root) {
  // A driver chosen by hand is taken as it is.
  if (auto driver = env.get("SDL_AUDIODRIVER"); driver && !driver->empty()) return true;
  if (auto server = env.get("PULSE_SERVER"); server && !server->empty()) return true;
  std::error_code ec;
  auto exists = [&](const std::filesystem::path& p) { return std::filesystem::exists(p, ec); };
  // A sound server of the session, or a sound card's device files.
  if (auto run = env.get("XDG_RUNTIME_DIR"); run && !run->empty()) {
    const std::filesystem::path dir = root / std::filesystem::path(*run).relative_path();
    if (exists(dir / "pulse" / "native") || exists(dir / "pipewire-0")) return true;
  }
  return exists(root / "dev" / "snd");
}

}  // namespace pictra::app
