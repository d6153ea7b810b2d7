// A run's context over the harness's copy of the built system directory
// (the real message texts and DEFAULT.SET), for tests that call the
// settings code and the setup tools directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/startup.hpp"
#include "platform/devices.hpp"
#include "tests/fixtures/message_files.hpp"
#include "tests/harness/harness.hpp"

namespace pictra::testing {

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = std::make_unique<SampleTablet>();
    tablet = t.get();
    h.platform().tablet_override = std::move(t);
    ctx = std::make_unique<Context>(h.platform(), Options{});
    ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
    // Whatever the prompt box showed last before each pen read.
    tablet->on_read = [this] {
      const std::string now = box();
      if (now.find_first_not_of('\n') != std::string::npos) last_box = now;
    };
  }

  std::string console() { return static_cast<platform::CapturingConsole&>(*h.platform().console).text(); }
  std::string box() { return prompt_box_text(h.platform().screen); }
  std::string read_sys_file(const std::string& name) {
    std::ifstream in(h.sys_dir() / name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The names in the system directory.
  std::vector<std::string> sys_listing() {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(h.sys_dir())) names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  Harness h;
  SampleTablet* tablet = nullptr;
  std::unique_ptr<Context> ctx;
  std::string last_box;
};

}  // namespace pictra::testing
