// Whether the host has anything to play sound on, found without opening
// an audio device: on a machine with no sound card and no sound server the
// sound library's back ends print lines of errors while they look, so the
// program does not ask them and logs its beeps instead.
#pragma once

#include <filesystem>

#include "platform/devices.hpp"

namespace pictra::app {

// `root` stands for "/" (tests give a folder of their own).
bool sound_output_present(const platform::Environment& env, const std::filesystem::path& root = "/");

}  // namespace pictra::app
