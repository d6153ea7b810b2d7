// The rules that turn what the artist types (or what the settings file
// holds) into a directory prefix or a picture name, and the test that a
// data directory can take new files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pictra {

namespace platform {
class Dos;
}

// The last drive letters the data and the fonts directory may name alone.
constexpr char kLastDataDrive = 'E';
constexpr char kLastFontsDrive = 'G';

// A directory as a prefix that file names are joined to: a single drive
// letter from A to `last_drive` (either case) becomes that drive's root
// ("C:\"); any other text that is not empty and does not end in ":", "\"
// or "/" gets a separator (a "/" for a host path written with slashes, else
// a "\"). Empty stays empty: the current directory.
std::string directory_prefix(std::string_view dir, char last_drive);

// directory_prefix() of at most `capacity` characters: the text is cut
// first, one character shorter when the separator would not fit.
std::string fitted_directory_prefix(std::string_view dir, char last_drive, std::size_t capacity);

// What the artist types for a directory (askpth, askfnt): upper-cased and
// made a prefix as above.
std::string typed_directory(std::string_view typed, char last_drive);

// The picture name an answer gives: its first 8 characters, cut before the
// first of . , + ? * > | < / : \ and the blank; a DOS device name (con,
// prn, aux, nul, com1-com4, lpt1, lpt2, clock$, any case) gives nothing.
// Empty means the old name stays.
std::string picture_name(std::string_view answer);
// The name after the answer: the old one when the answer gives none.
std::string answered_picture_name(const std::string& old, std::string_view answer);

// True when new files can be made in the directory (a prefix as above): a
// probe file is created there, only where no file of its name exists, and
// deleted again. A file of the artist's is never opened, changed or
// deleted.
bool directory_takes_files(platform::Dos& dos, const std::string& prefix);

}  // namespace pictra
