// Frame sequences: the screen saved again and again as numbered TGA
// frames (NAME0001.TGA, ...) into the first of up to nine frame
// directories that has room, as SEQFILE.SET of the system directory says.
//
// SEQFILE.SET: lines of "KEY=VALUE", upper-cased; a control character ends
// a line and whatever a line holds past 80 characters is ignored. Keys
// SDISK1 .. SDISK9 (a directory), SCOMP and OVERWRITE (numbers), ANIMNAME
// (the name, letters and digits, its first 4 characters), STARTNUM (the
// frame number when it is 0-9999). Anything else is passed over.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pictra {

class Context;

struct SequenceState {
  static constexpr int kDirectories = 9;
  static constexpr std::size_t kMaxPath = 128;
  static constexpr std::size_t kMaxName = 4;

  bool loaded = false;
  std::string name = "ANIM";
  int number = 1;  // grows past 9999; the file names stop at 9999
  std::array<std::string, kDirectories> directories;  // empty: not set
  int compression = 0;  // non-zero: run-length coded frames
  int overwrite = 0;    // non-zero: an existing frame may be replaced
};

// The settings of a SEQFILE.SET text applied to the state.
void apply_sequence_file(std::string_view text, SequenceState& state);

// A name as the sequence takes it: upper case, 1 to 4 letters and digits
// (longer texts give their first 4 characters). Nothing for any other
// text, so that no name can lead out of the frame directory.
std::optional<std::string> sequence_name(std::string_view text);
// A frame number typed or read: 0-9999 in decimal digits, else nothing.
std::optional<int> frame_number(std::string_view text);

// The four digits of a frame number (9999 for anything above).
std::string frame_digits(int number);
// The directory, a backslash unless it ends with one, the name, the
// digits and ".TGA"; nothing when that is longer than 128 characters.
std::optional<std::string> frame_path(std::string_view directory, std::string_view name, int number);

// The room a frame directory offers, in 64 bits: the drive's free bytes,
// or, with the frame file there already, those plus its size when it may
// be overwritten and 0 otherwise.
std::int64_t directory_room(std::int64_t free_bytes, std::optional<std::int64_t> existing_size, bool overwrite,
                            bool read_only);

// The tools of the `_anim` group.
void namseq(Context& ctx);
void savseq(Context& ctx);

}  // namespace pictra
