/*
 * Turns typed or stored text into directory prefixes and picture names, and tests a directory by
 * making a file in it. The prefix functions all end in directory_prefix, so typed paths and paths
 * from the settings file follow one rule, and a file name can be joined directly to the result. A
 * name that cannot be used comes back empty, which callers take as a sign to keep the old one.
 */
#include "config/setup_names.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/dos.hpp"

namespace pictra {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool is_separator(char c) { return c == ':' || c == '\\' || c == '/'; }

}  // namespace

std::string directory_prefix(std::string_view dir, char last_drive) {
  std::string out(dir);
  // Only a lone letter counts as a drive. With last drive E, "c" becomes "c:\", while "g" is taken
  // as a directory name and becomes "g\".
  if (out.size() == 1 && std::isalpha(static_cast<unsigned char>(out[0])) && upper(out[0]) >= 'A' &&
      upper(out[0]) <= last_drive) {
    return out + ":\\";
  }
  if (!out.empty() && !is_separator(out.back())) {
    // A host path written with slashes keeps to them.
    const bool host = out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
    out += host ? '/' : '\\';
  }
  return out;
}

std::string fitted_directory_prefix(std::string_view dir, char last_drive, std::size_t capacity) {
  std::string out = directory_prefix(dir.substr(0, capacity), last_drive);
  // With capacity 8, "ABCDEFGH" grows to 9 with its separator, so it is cut to 7 letters and ends
  // as "ABCDEFG\".
  if (out.size() > capacity && capacity > 0) out = directory_prefix(dir.substr(0, capacity - 1), last_drive);
  return out;
}

std::string typed_directory(std::string_view typed, char last_drive) {
  std::string text(typed);
  for (char& c : text) c = upper(c);
  return directory_prefix(text, last_drive);
}

std::string answered_picture_name(const std::string& old, std::string_view answer) {
  std::string name = picture_name(answer);
  return name.empty() ? old : name;
}

std::string picture_name(std::string_view answer) {
  constexpr std::string_view kStops = ".,+?*>|</: \\";
  std::string name(answer.substr(0, 8));
  // "sky.pic" gives "sky"; an answer that begins with a stop character, a blank included, gives an
  // empty name.
  if (const std::size_t stop = name.find_first_of(kStops); stop != std::string::npos) name.resize(stop);
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1",  "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "CLOCK$"};
  std::string key;
  for (char c : name) key += upper(c);
  for (std::string_view device : kDevices) {
    // Compared after the cut, so "con.pic" is refused as "con", while "console" passes.
    if (key == device) return {};
  }
  return name;
}

bool directory_takes_files(platform::Dos& dos, const std::string& prefix) {
  // The probe is made only where nothing of its name is; should the
  // artist have files of those names, the next name is tried.
  for (int n = 0; n < 100; ++n) {
    char probe[16];
    if (n == 0) {
      std::snprintf(probe, sizeof probe, "VMTEST.FIL");
    } else {
      std::snprintf(probe, sizeof probe, "VMTEST%02d.FIL", n);
    }
    const std::string name = prefix + probe;
    platform::File file = dos.open(name, platform::OpenMode::kCreateNew);
    if (!file) {
      // Only a name already taken is worth another try; any other error means the directory cannot
      // take the file.
      if (dos.last_error() == EEXIST) continue;
      return false;
    }
    // Closed before it is removed, and the removal is tried even if closing failed, so that the
    // probe is not left behind.
    const bool closed = file.close();
    const bool removed = dos.remove(name);
    return closed && removed;
  }
  return false;
}

}  // namespace pictra
