// The picture-file tools of the _disk group: saving the screen or the
// current buffer as a TGA file, loading one into either (placed with a box
// that follows the pen when the sizes differ), the label written into
// saved files, and deleting files by kind.
//
// A save is written beside its target and put in place only when whole:
// a full disk or an Esc leaves the old picture as it was. A load that
// finds the file short keeps what it read and says so.
#pragma once

#include <string_view>

#include "image/tga.hpp"

namespace pictra {

class Context;
struct Image;

// What a save puts into a file besides the pixels: the label, the date,
// the key colour, the aspect ratio.
tga::WriteSettings save_settings(Context& ctx, int image_type);

// Writes an image under a DOS name and tells the artist how it went
// ("~open", "~write", or the acknowledgement). Rows of the screen get a
// progress mark while they are written; Esc, checked once a row, stops it.
// True when the file was written.
bool save_picture(Context& ctx, Image& source, std::string_view path, int image_type);

// Reads a TGA-family file into the screen or an image: the placement,
// the load preview, the pixels. Says "~open" when it cannot be opened and
// "~read" when it is not a picture or ends early.
void load_picture(Context& ctx, std::string_view path, Image& target);
// The same from an analysed file (also a raw picture described as one):
// the placement, the preview, the pixels and what the artist is told.
void load_analysed(Context& ctx, tga::ByteInput& input, const tga::FileInfo& info, Image& target);

void save(Context& ctx);     // the screen, uncompressed
void savecmp(Context& ctx);  // the screen, run-length compressed
void bufsav(Context& ctx);   // the current buffer, uncompressed
void load(Context& ctx);     // into the screen
void buflod(Context& ctx);   // into the current buffer
void dsklab(Context& ctx);   // edits the file label
void delfil(Context& ctx);   // deletes files by kind
void dskcom(Context& ctx);   // does nothing

}  // namespace pictra
