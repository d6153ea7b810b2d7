// TGA picture files: the writer (uncompressed and run-length types, with
// the extension area, the postage stamp and the footer), the analysis of
// any TGA-family file (own PIX files, TGA files with and without footer),
// and the reader that puts an analysed file's pixels into an image.
//
// File layout the writer produces, in this order:
//
//   header            18 bytes
//   pixel data        rows 0, 1, 2, ... (row 0 the bottom row), 4 bytes a
//                     pixel (blue, green, red, attribute); type 10 as
//                     run-length packets, each ending by its row's end
//   extension area    494 bytes (see write_extension in tga_write.cpp)
//   postage stamp     width byte (64), height byte, rows of 64 pixels;
//                     left out (offset 0 in the extension) when the
//                     picture is too narrow or too tall for one
//   footer            26 bytes: extension offset, 0, "TRUEVISION-XFILE.\0"
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/image.hpp"
#include "image/tga_io.hpp"

namespace pictra::platform {
class Dos;
}

namespace pictra::tga {

constexpr int kHeaderBytes = 18;
constexpr int kExtensionBytes = 494;
constexpr int kFooterBytes = 26;
constexpr int kStampWidth = 64;
constexpr int kMaxStampSide = 255;
constexpr int kCommentBytes = 324;

// The board's pixel layout, which every file pixel is converted to.
constexpr std::uint32_t kRedMask = 0x00FF0000;
constexpr std::uint32_t kGreenMask = 0x0000FF00;
constexpr std::uint32_t kBlueMask = 0x000000FF;
constexpr std::uint32_t kAttributeMask = 0x80000000;
constexpr int kColourBits = 24;
constexpr int kAttributeBits = 8;

constexpr int kUncompressed = 2;
constexpr int kRunLength = 10;
constexpr int kPacked = 142;
// Kinds of other writers that the reader converts to true colour: 8-bit
// indices into a colour map, and grey levels (8 bits, or 16 with an alpha
// byte above the grey one).
constexpr int kMapped = 1;
constexpr int kMappedRunLength = 9;
constexpr int kGrey = 3;
constexpr int kGreyRunLength = 11;

// The 18-byte header, all fields little-endian:
//
//   0 ID length          1    7 colour map entry size 1
//   1 colour map type    1    8 x origin              2
//   2 image type         1   10 y origin              2
//   3 colour map first   2   12 width                 2
//   5 colour map length  2   14 height                2
//                            16 pixel depth           1
//                            17 image descriptor      1 (bit 4 right to
//                               left, bit 5 top first, bits 0-3 attribute bits)
struct Header {
  std::uint8_t id_length = 0;
  std::uint8_t colour_map_type = 0;
  std::uint8_t image_type = 0;
  std::uint16_t colour_map_first = 0;
  std::uint16_t colour_map_length = 0;
  std::uint8_t colour_map_entry_size = 0;
  std::uint16_t x_origin = 0;
  std::uint16_t y_origin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_depth = 0;
  std::uint8_t descriptor = 0;
};
std::array<std::uint8_t, kHeaderBytes> encode_header(const Header& header);
Header decode_header(const std::uint8_t* bytes);

// ---- Writing ----

struct SaveTime {
  int month = 1;  // 1-12
  int day = 1;
  int year = 1990;  // four digits
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What the program puts into a file besides the pixels.
struct WriteSettings {
  int image_type = kUncompressed;  // kUncompressed or kRunLength
  // The author comments field as it is to be written (see FileLabel).
  std::array<std::uint8_t, kCommentBytes> comments{};
  SaveTime time;                // local time of the save
  std::uint32_t background = 0;  // the key colour
  int aspect_x = 17;
  int aspect_y = 20;
  int gamma_x100 = 100;  // the gamma value x 100, truncated
  // A frame of a sequence: the software ID without its trailing space,
  // both gamma fields 0, and the frame stamp (frame_stamp_size).
  bool frame = false;
};

enum class WriteStatus {
  kWritten,
  kOpenFailed,   // the file could not be created
  kWriteFailed,  // a write fell short (full disk): nothing is left of the file
  kStopped,      // the row check asked to stop: nothing is left of the file
};

// The postage stamp of a picture: 64 pixels wide, every step_x-th column
// and every step_y-th row. Width 0 when the picture gets none: narrower
// than 64 pixels, or so tall that the stamp height would not fit its byte.
struct StampSize {
  int width = 0;
  int height = 0;
  int step_x = 0;
  int step_y = 0;
};
StampSize stamp_size(int width, int height);
// The stamp of a sequence frame: every (width / 64)-th column and row,
// height / (width / 64) rows rounded up.
StampSize frame_stamp_size(int width, int height);

// Writes a whole TGA file of a width x height picture (1 to 32767 each)
// to `out`, reading row y of the picture with `rows` and calling
// `after_row` (when set) once each row is written; when it answers true
// the write stops. The rows are read once, in order.
WriteStatus write_tga(const ByteSink& out, int width, int height, const RowSource& rows,
                      const WriteSettings& settings, const RowCheck& after_row = {});

// Saves a picture under a DOS name: the file is written beside the target
// and put in place only when complete, so a failed or stopped save leaves
// any old file of that name as it was.
WriteStatus save_tga(platform::Dos& dos, std::string_view name, int width, int height,
                     const RowSource& rows, const WriteSettings& settings, const RowCheck& after_row = {});

// The length of an uncompressed file with its stamp.
std::int64_t uncompressed_file_size(int width, int height);

// The run-length encoder of image type 10. Packets are a header byte and
// pixels: a run packet (0x80 + count - 1) holds one pixel, a raw packet
// (count - 1) holds count pixels, count at most 128. Packets run on over
// the pieces pushed until end_row() closes the open one; the file writer
// calls it at every row's end, so no packet holds pixels of two rows. Its
// output gathers in a 2048-byte buffer that is written out when a raw
// packet closes at 128 pixels or at 2016 bytes, and when a run closes
// with more than 2016 bytes in it.
class RunLengthEncoder {
 public:
  static constexpr std::size_t kBufferBytes = 2048;
  static constexpr std::size_t kFlushAt = 2016;

  explicit RunLengthEncoder(const ByteSink& out) : out_(out) {}
  // False once a write of the buffer has fallen short.
  bool push(const std::uint32_t* pixels, std::size_t n);
  // Closes the open packet: the next pixel starts a new one.
  bool end_row();
  // Closes the open packet and writes the rest of the buffer.
  bool finish();

 private:
  enum class State { kIdle, kRaw, kRun };
  void reserve() { header_ = used_++; }
  void append(std::uint32_t pixel) {
    put32(buffer_.data() + used_, pixel);
    used_ += 4;
  }
  bool flush();

  const ByteSink& out_;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
  std::size_t used_ = 0;
  std::size_t header_ = 0;
  State state_ = State::kIdle;
  std::uint32_t pending_ = 0;  // P
  int raw_ = 0;                // L: pixels of the open raw packet, P included
  int run_ = 0;                // R
  bool failed_ = false;
};

// ---- Reading ----

enum class FileKind {
  kNotLoadable = 0,
  kOwnPix = 1,     // an own PIX block in the image ID
  kPlain = 2,      // a TGA file without the footer
  kWithFooter = 3, // a TGA file with the "TRUEVISION-XFILE." footer
};

// Why a file is not loadable.
enum class Refusal {
  kNone,
  kShort,        // not even a header
  kImageType,    // not type 1, 2, 3, 9, 10, 11 or 142
  kZeroSize,     // width or height 0
  kDepth,        // a pixel depth the type does not come in (true colour:
                 // 15, 16, 24, 32; colour-mapped: 8; grey: 8 or 16)
  kXfileMark,    // ends in "TRUEVISION-XFILE!"
  kColourMap,    // a colour-mapped file without a usable map (entries of
                 // 15, 16, 24 or 32 bits, all inside the file)
};

// How file pixels become board pixels.
enum class PixelForm { kTrueColour, kMapped, kGrey };

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;  // right by this, left when negative
};

// What the analysis learns of a file (the reader state of one load).
struct FileInfo {
  Header header;
  FileKind kind = FileKind::kNotLoadable;
  Refusal refusal = Refusal::kShort;
  std::int64_t file_length = 0;
  std::int64_t image_offset = 0;
  // The stamp's pixel data, 4 bytes a pixel; all 0 when there is none.
  std::int64_t stamp_offset = 0;
  int stamp_width = 0;
  int stamp_height = 0;
  int bytes_per_pixel = 0;
  Channel red;
  Channel green;
  Channel blue;
  std::uint32_t attribute_mask = 0;
  bool same_format = false;  // file pixels are board pixels
  PixelForm form = PixelForm::kTrueColour;
  // The colour map as board pixels, entry 0 being index colour_map_first;
  // indices outside it are black.
  std::vector<std::uint32_t> colour_map;
  // The origin bits of the image descriptor.
  bool right_to_left = false;
  bool top_first = false;

  int width() const { return header.width; }
  int height() const { return header.height; }
  bool has_stamp() const { return stamp_width > 0; }
};

// Analyses a file: its kind and everything the reader needs. Every offset
// it finds is checked against the length of the input.
FileInfo analyse(ByteInput& input);

// A file pixel of b bytes (as a little-endian value) as a board pixel.
std::uint32_t convert_pixel(const FileInfo& info, std::uint32_t file_pixel);

// Where the pixels of a file go in the target: file pixel (c, r), counted
// from the file's bottom-left corner, goes to target (dest_x + c - skip_x,
// dest_y + r - skip_y); only columns skip_x .. skip_x + columns - 1 and rows
// skip_y .. skip_y + rows - 1 are read, and pixels outside the target are
// dropped. The default reads the whole file from the target's corner.
struct Placement {
  int dest_x = 0;
  int dest_y = 0;
  int skip_x = 0;
  int skip_y = 0;
  int columns = 65535;
  int rows = 65535;
};

enum class ReadStatus {
  kComplete,
  kNotLoadable,  // file kind 0: nothing was put
  kTruncated,    // the file ended before its last pixel: what was there was put
  kBadData,      // the packed stream had an error: what came before it was put
  kStopped,      // the row check stopped it: what was read stays
};

struct ReadResult {
  ReadStatus status = ReadStatus::kComplete;
  int rows_read = 0;  // file rows decoded, in file order
};

// Puts the pixels of an analysed file into the target (plain copy).
// `after_row` is called once per file row decoded; true stops the read.
ReadResult read_pixels(ByteInput& input, const FileInfo& info, const Placement& placement, Image& target,
                       const RowCheck& after_row = {});

// Reads the stamp's rows, in file order, into the image from (x, y) on
// (stamp row j into image row y + j). Only stamps of 4-byte pixels are
// read. False when there is no such stamp or it could not all be read.
bool read_stamp(ByteInput& input, const FileInfo& info, Image& into, int x, int y);

// The load preview: (stamp width + 4) x (stamp height + 16) pixels of the
// frame colour with the stamp 2 pixels in from the left and the top. The
// image must have that size.
bool compose_load_preview(ByteInput& input, const FileInfo& info, Image& preview, std::uint32_t frame);
struct Size {
  int width = 0;
  int height = 0;
};
Size load_preview_size(const FileInfo& info);
// Where the load preview goes on a screen of this height (its row 0).
struct Point {
  int x = 0;
  int y = 0;
};
Point load_preview_position(int screen_height, int preview_height);

// The packed pixel stream of image type 142: codes read bit by bit from
// 16-bit little-endian words (most significant bit first), pixel literals
// of b bytes between them, and a most-recent list of up to 244 pixels.
// Each call gives the next run of equal pixels (count 1 for most codes).
class PackedDecoder {
 public:
  static constexpr int kListSize = 244;
  enum class Step { kRun, kEnd, kTruncated, kError };

  PackedDecoder(ByteStream& stream, const FileInfo& info) : stream_(stream), info_(info) {}
  Step next(std::uint32_t& pixel, std::uint32_t& count);

 private:
  int bit();

  ByteStream& stream_;
  const FileInfo& info_;
  std::uint16_t word_ = 0;
  int bits_left_ = 0;
  std::array<std::uint32_t, kListSize> list_{};
  int list_length_ = 0;
};

}  // namespace pictra::tga
