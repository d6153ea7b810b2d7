#include "display/board.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/context.hpp"
#include "display/pixels.hpp"
#include "display/video.hpp"
#include "platform/frame_file.hpp"

namespace pictra {

namespace {

// The stand-in board answers four groups of four ports (base + 0x000,
// 0x400, 0x800, 0xC00); each group is attached on its own so that a device
// attached between them (a serial port at 0x2F8 or 0x3F8) keeps its ports.
class BoardPortGroup final : public platform::PortDevice {
 public:
  BoardPortGroup(std::shared_ptr<platform::Board> board, std::uint16_t group)
      : board_(std::move(board)), group_(group) {}
  // The offset counts from the group's own first port, so offset 2 in group 0x800 reads the
  // board's port 0x802.
  std::uint8_t in(std::uint16_t offset) override {
    return board_->in(static_cast<std::uint16_t>(group_ + offset));
  }
  void out(std::uint16_t offset, std::uint8_t value) override {
    board_->out(static_cast<std::uint16_t>(group_ + offset), value);
  }

 private:
  // Shared, so the board outlives any port group still held by the port space.
  std::shared_ptr<platform::Board> board_;
  std::uint16_t group_;
};

constexpr std::uint16_t kGroups[] = {0x000, 0x400, 0x800, 0xC00};

// A negative attached_base means nothing is attached, which makes a second call harmless. The
// ports are found from attached_base, not record.io_base, because board_setup may already have put
// a new base in the record.
void detach_board(BoardState& state, platform::PortSpace& ports) {
  if (state.attached_base < 0) return;
  for (std::uint16_t g : kGroups) ports.detach(static_cast<std::uint16_t>(state.attached_base + g));
  state.attached_base = -1;
}

// Detaching first means that a repeated setup with another base leaves no ports behind at the old
// one.
void attach_board(Context& ctx, BoardState& state) {
  detach_board(state, ctx.platform.ports);
  const std::uint16_t base = state.record.io_base;
  for (std::uint16_t g : kGroups) {
    ctx.platform.ports.attach(static_cast<std::uint16_t>(base + g), 4,
                              std::make_shared<BoardPortGroup>(ctx.platform.board, g));
  }
  state.attached_base = base;
}

// The register writes, each kept in the record.
class Registers {
 public:
  // Holds references into BoardState, so several Registers objects see the same values. The port
  // base is read from the record at each access and must be set before the first one.
  explicit Registers(Context& ctx) : r_(ctx.get<BoardState>().record), ports_(ctx.platform.ports) {}

  std::uint8_t in8(std::uint16_t offset) { return ports_.in(port(offset)); }
  void out8(std::uint16_t offset, std::uint8_t value) { ports_.out(port(offset), value); }
  void out16(std::uint16_t offset, std::uint16_t value) { ports_.out_word(port(offset), value); }

  // The record is updated with the word, since later calls change single bits by starting from it.
  void control(std::uint16_t word) {
    r_.control_word = word;
    out16(board_port::kControl, word);
  }
  void set_control_bits(std::uint16_t bits, bool on) {
    control(static_cast<std::uint16_t>(on ? (r_.control_word | bits) : (r_.control_word & ~bits)));
  }
  void mode(std::uint8_t value) {
    r_.mode_register = value;
    out8(board_port::kMode, value);
  }
  // On a type 32 board this sends the mode register again with bit 0 clear; for other types
  // nothing is written.
  void clear_mode_bit0_on_32() {
    if (r_.type == 32) mode(static_cast<std::uint8_t>(r_.mode_register & ~1));
  }
  void colour() {
    // Hue takes bits 0 to 4 and saturation bits 5 to 7: hue 15 with saturation 3 gives 15 + 96 =
    // 111.
    r_.colour_register = static_cast<std::uint8_t>((r_.hue & 0x1F) | ((r_.saturation & 7) << 5));
    out8(board_port::kColour, r_.colour_register);
  }
  void line_start(int value) {
    r_.line_start_register = static_cast<std::uint8_t>(value);
    out8(board_port::kLineStart, r_.line_start_register);
  }
  // Border values are not recorded here. Overscan can therefore write zeros while border_words
  // keeps the values that timing(0) puts back.
  void border(int which, std::uint16_t value) {
    out16(which == 0 ? board_port::kBorder0 : board_port::kBorder1, value);
  }

  // The index goes out with the select bit clear, the value with it set
  // and the value's ninth bit in bit 7 of the control word.
  void video(int reg, int value) {
    // Values are cut to nine bits. For example 363 is 0x16B: the ninth bit goes into the control
    // word and 0x6B to the data port.
    const auto v = static_cast<std::uint16_t>(value & 0x1FF);
    control(static_cast<std::uint16_t>(r_.control_word & ~control_bit::kVideoSelect));
    out8(board_port::kVideoData, static_cast<std::uint8_t>(reg));
    std::uint16_t w = static_cast<std::uint16_t>((r_.control_word | control_bit::kVideoSelect) &
                                                 ~control_bit::kVideoNinth);
    if (v & 0x100) w |= control_bit::kVideoNinth;
    // The control word must go out before the data byte, because the select bit tells the board
    // that the byte is a value and not an index.
    control(w);
    out8(board_port::kVideoData, static_cast<std::uint8_t>(v & 0xFF));
    // board_pan later reads register 0 from this table. A register number outside the table is
    // still sent, but not remembered.
    if (reg >= 0 && reg < static_cast<int>(r_.video_controller.size())) r_.video_controller[reg] = v;
  }

  void input() {
    // The detail bit is set just for inputs 2 and 3 combined with an odd capture mode above 1; in
    // other cases it is cleared.
    video(20, r_.input);
    set_control_bits(control_bit::kInputDetail,
                     r_.input > 1 && r_.capture_mode > 1 && (r_.capture_mode & 1) != 0);
  }

  // The timing registers for overscan (e = 1) or the normal picture; the
  // record's E flag (the overscan tool's choice) is not changed here.
  void timing(int e) {
    if (e) {
      // The value read is dropped; the access itself is what reaches the board. Overscan reads
      // kBank, the normal picture kBankWord.
      in8(board_port::kBank);
      video(0, 64);
      video(1, 363);
      video(4, 363);
      video(5, 17);
      border(0, 0);
      border(1, 0);
    } else {
      in8(board_port::kBankWord);
      x_offset_registers();
      video(4, 352);
      video(5, 1);
      border(0, r_.border_words[0]);
      border(1, r_.border_words[1]);
    }
  }

  void x_offset_registers() {
    // Registers 0 and 1 stay 256 apart whatever the offset: 0 gives 85 and 341, 10 gives 95 and
    // 351. Register 8 loses any pan shift here, so a zoomed picture needs board_pan afterwards.
    video(0, r_.x_offset + 85);
    video(8, r_.x_offset + 85);
    video(9, r_.x_offset + 85);
    video(1, r_.x_offset + 341);
  }

  void vertical_window() {
    const int p = r_.lines_per_field;
    int top = 140 - p / 2;
    int bottom = p + top;
    const int y = r_.y_offset;
    if (y > 0) {
      top -= y;
      if (top < 20) {
        r_.y_offset = 20 - top;
        top = 20;
      }
      bottom -= r_.y_offset;
    } else if (y < 0) {
      bottom -= y;
      if (bottom > 261) {
        r_.y_offset = 261 - bottom;
        bottom = 261;
      }
      top -= r_.y_offset;
    }
    video(2, std::max(top, 20));
    video(10, std::max(top, 20));
    video(3, std::min(bottom, 261));
    video(11, std::min(bottom, 261));
  }

  BoardRecord& record() { return r_; }

 private:
  std::uint16_t port(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(r_.io_base + offset);
  }

  BoardRecord& r_;
  platform::PortSpace& ports_;
};

// Reads a port until two successive reads agree (at most ten reads).
std::uint8_t settled_read(Registers& regs, std::uint16_t offset) {
  std::uint8_t last = regs.in8(offset);
  for (int i = 1; i < 10; ++i) {
    std::uint8_t next = regs.in8(offset);
    if (next == last) break;
    last = next;
  }
  // If no two successive reads agreed, this is the tenth value read.
  return last;
}

// TARGASET numbers: decimal after optional blanks, tabs and a minus sign,
// saturated to a 16-bit word (a run of digits never wraps round).
std::optional<int> read_number(std::string_view s, std::size_t& i) {
  // The caller's position moves only once a digit has been found. After a letter without a number,
  // the blanks or minus sign are left for parse_targaset, which skips them.
  std::size_t j = i;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  bool negative = false;
  if (j < s.size() && s[j] == '-') {
    negative = true;
    ++j;
  }
  const std::size_t first_digit = j;
  long value = 0;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
    // The cap keeps value * 10 within a 32-bit long however many digits follow; the final clamp
    // then brings the result into the 16-bit range.
    value = std::min<long>(value * 10 + (s[j] - '0'), 1'000'000);
    ++j;
  }
  if (j == first_digit) return std::nullopt;
  i = j;
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long>(value, -32768, 32767));
}

// Derives the memory layout from the type, replacing an unknown type with 16. Type 24 has 3 bytes
// per pixel but counts as 32 bits, so it shares 16 rows per bank and 2 words per pixel with type
// 32. For 8 bits the words per pixel come out as 0 by integer division.
void program_type(BoardRecord& r) {
  if (!is_board_type(r.type)) r.type = 16;
  switch (r.type) {
    case 8:
    case -8:
      r.bits_per_pixel = 8;
      r.bytes_per_pixel = 1;
      break;
    case 16:
      r.bits_per_pixel = 16;
      r.bytes_per_pixel = 2;
      break;
    case 24:
      r.bits_per_pixel = 32;
      r.bytes_per_pixel = 3;
      break;
    default:
      r.bits_per_pixel = 32;
      r.bytes_per_pixel = 4;
      break;
  }
  r.rows_per_bank = 512 / r.bits_per_pixel;
  r.words_per_pixel = r.bits_per_pixel / 16;
}

// The screen image's height is the board's: twice the lines per field.
void set_screen_height(Context& ctx, BoardState& st) {
  // The height is held both here and in Pixels, and the two must change together. 200 lines per
  // field make 400 rows.
  st.screen_height = 2 * st.record.lines_per_field;
  ctx.get<Pixels>().set_screen_height(st.screen_height);
}

// The corners are inclusive. The height comes from the state, so a window made before
// set_screen_height has the old one.
ZoomWindow whole_screen(const BoardState& st) { return ZoomWindow{0, 0, 511, st.screen_height - 1}; }

}  // namespace

// Digits add to the bases 0x8000 and 0x200: "27" gives segment 0xC000 and port base 0x220. A
// repeated digit adds again, and other characters are ignored.
BoardAddresses parse_targa(std::string_view value) {
  BoardAddresses a{0x8000, 0x200};
  for (char c : value) {
    int seg = 0;
    int io = 0;
    switch (c) {
      case '2': seg = 0x4000; break;
      case '3': seg = 0x2000; break;
      case '4': seg = 0x1000; break;
      case '5': io = 0x80; break;
      case '6': io = 0x40; break;
      case '7': io = 0x20; break;
      case '8': io = 0x10; break;
      default: break;
    }
    a.memory_segment = static_cast<std::uint16_t>(a.memory_segment + seg);
    a.io_base = static_cast<std::uint16_t>(a.io_base + io);
  }
  return a;
}

// Reads letters in either case, some followed by a number, and lets later ones override earlier
// ones. A letter that needs a number but has none leaves its field alone. Characters that fit
// nowhere are skipped.
void parse_targaset(std::string_view s, BoardRecord& r) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 'A' || c > 'y') continue;
    const char letter = static_cast<char>(c >= 'a' ? c - ('a' - 'A') : c);
    auto in_range = [](int n, int lo, int hi) { return n >= lo && n <= hi; };
    std::optional<int> n;
    switch (letter) {
      case 'A':
        if ((n = read_number(s, i))) r.second_adjustment = std::clamp(*n, 0, 255);
        break;
      case 'B':
        r.v_flag = 0;
        break;
      case 'C':
        // Percentages are scaled down to the register's range by integer division: 50 becomes 31 *
        // 50 / 100 = 15. A number outside 0 to 100 is consumed but changes nothing, unlike the
        // letters that clamp theirs.
        if ((n = read_number(s, i)) && in_range(*n, 0, 100)) r.contrast = 31 * *n / 100;
        break;
      case 'E':
        r.e_flag = 1;
        break;
      case 'G':
        r.genlock = 1;
        break;
      case 'H':
        if ((n = read_number(s, i)) && in_range(*n, 0, 100)) r.hue = 31 * *n / 100;
        break;
      case 'I':
        if ((n = read_number(s, i))) {
          // A number outside 0 to 3 selects input 0 instead of keeping the earlier choice.
          r.input = 0;
          if (in_range(*n, 0, 3)) r.input = *n;
        }
        break;
      case 'L':
        if ((n = read_number(s, i))) {
          r.l_flag = 1;
          r.l_value = std::clamp(*n, 0, 3);
        }
        break;
      case 'N':
        r.input = 2;
        break;
      case 'O':
        if ((n = read_number(s, i))) r.first_adjustment = std::clamp(*n, 0, 255);
        break;
      case 'P':
        // Zero or less means 200 lines; larger numbers are limited to 241, the most the vertical
        // window can hold.
        if ((n = read_number(s, i))) r.lines_per_field = *n <= 0 ? 200 : std::min(*n, 241);
        break;
      case 'R':
        r.r_flag = 1;
        break;
      case 'S':
        if ((n = read_number(s, i)) && in_range(*n, 0, 100)) r.saturation = 7 * *n / 100;
        break;
      case 'T':
        if ((n = read_number(s, i)) && (*n == 8 || *n == 16 || *n == 24 || *n == 32)) r.type = *n;
        break;
      case 'V':
        r.v_flag = 1;
        break;
      case 'X':
        if ((n = read_number(s, i))) r.x_offset = std::clamp(*n, -10, 10);
        break;
      case 'Y':
        // Kept as read, within 16 bits; vertical_window limits it when the registers are
        // programmed.
        if ((n = read_number(s, i))) r.y_offset = *n;
        break;
      default:
        break;
    }
  }
}

BoardState::BoardState(Context& ctx) : ctx_(ctx) {}

// Does the same work as board_release. Both test the state first, so it does nothing after an
// earlier release. The context's platform must still exist at this point.
BoardState::~BoardState() {
  detach_board(*this, ctx_.platform.ports);
  if (frame_file_open) {
    ctx_.platform.board->release_file();
    frame_file_open = false;
  }
}

std::string frame_file_for_run(const Context& ctx) {
  std::string path = ctx.options.frame_file;
  // An empty result means that the picture is not kept in a file, which is the case for a headless
  // run without a named file.
  if (path.empty()) {
    if (ctx.options.headless) return {};
    return platform::default_frame_file_path(ctx.platform.env);
  }
  // A relative name is taken from the DOS layer's current directory; if that is empty, the name
  // stays as given.
  if (path[0] != '/' && !ctx.platform.dos.current_dir().empty()) {
    path = ctx.platform.dos.current_dir() + "/" + path;
  }
  return path;
}

void open_frame_memory(Context& ctx) {
  BoardState& st = ctx.get<BoardState>();
  platform::Board& board = *ctx.platform.board;
  // A board already kept in a file is left alone and frame_file_open is not set, so the release
  // functions let go only of a file that was attached here.
  if (board.in_file()) return;
  const std::string path = frame_file_for_run(ctx);
  if (path.empty()) return;
  std::string error;
  // The state directory is the program's own to make; a named file's
  // directory is the user's.
  auto file = platform::FrameFile::open(path, ctx.options.frame_file.empty(), error);
  // Failure is not fatal: the user gets a message, and startup goes on with the memory the board
  // already has.
  if (!file) {
    ctx.platform.console->write("The frame memory file " + path + " cannot be used (" + error +
                                "); the picture starts empty.\n");
    return;
  }
  board.keep_in_file(std::move(file));
  st.frame_file_open = true;
}

// A valid requested type overrides the T letter of TARGASET; an invalid one leaves the type from
// TARGASET or the record's default. Earlier settings are lost, since the record starts anew.
// Returns 0 on success.
int board_setup(Context& ctx, int requested_type) {
  BoardState& st = ctx.get<BoardState>();
  st.record = BoardRecord{};
  BoardRecord& r = st.record;
  st.zoom_level = 0;
  st.programmed_level = 0;
  st.window = whole_screen(st);

  if (auto set = ctx.platform.env.get("TARGASET")) parse_targaset(*set, r);
  if (is_board_type(requested_type)) r.type = requested_type;

  // The base has to be final before attach_board and before the first register write, as both use
  // it.
  r.io_base = 0x220;
  r.memory_segment = 0xA000;
  if (auto targa = ctx.platform.env.get("TARGA")) {
    const BoardAddresses a = parse_targa(*targa);
    r.io_base = a.io_base;
    r.memory_segment = a.memory_segment;
  }
  // Without TARGA the probe would search the ports; no board answers on
  // this machine, so the defaults stay, and the stand-in answers there.
  program_type(r);
  attach_board(ctx, st);

  Registers regs(ctx);
  regs.colour();  // saturation
  regs.colour();  // hue
  // Contrast sits in bits 1 to 5, hence the mask 0x3E and the shift: contrast 15 is sent as 30.
  regs.mode(static_cast<std::uint8_t>((r.mode_register & ~0x3E) | ((r.contrast & 0x1F) << 1)));
  regs.control(static_cast<std::uint16_t>(r.genlock * control_bit::kGenlock + control_bit::kStart));
  regs.clear_mode_bit0_on_32();
  regs.input();
  constexpr int kControllerSetUp[][2] = {{6, 0},   {7, 511}, {12, 20}, {13, 22}, {14, 0},
                                         {15, 511}, {16, 0}, {17, 0},  {18, 0},  {19, 3}};
  for (const auto& [reg, value] : kControllerSetUp) regs.video(reg, value);
  regs.timing(r.e_flag);
  regs.vertical_window();
  r.bank_word = 0;
  regs.out16(board_port::kBankWord, 0);
  board_set_r_flag(ctx, r.r_flag);
  board_set_v_flag(ctx, r.v_flag);
  // The line start counts back from 256, so 200 lines give 56.
  regs.line_start(256 - r.lines_per_field);
  return board_wait_retrace(ctx);
}

int board_startup(Context& ctx) {
  open_frame_memory(ctx);
  // Type 32 is requested here, so a T letter in TARGASET has no effect on a normal start.
  const int result = board_setup(ctx, 32);
  if (result != 0) return result;
  BoardState& st = ctx.get<BoardState>();
  Registers regs(ctx);
  // Stored after board_setup, which would have reset them. From the record, timing(0) can restore
  // the borders when overscan ends.
  st.record.border_words = {0x1F1F, 0x001F};
  regs.border(0, 0x1F1F);
  regs.border(1, 0x001F);
  st.bank_port = static_cast<std::uint16_t>(st.record.io_base + board_port::kBank);
  // board_setup does not set the height, so it follows here, and the window is then made again to
  // match.
  set_screen_height(ctx, st);
  st.window = whole_screen(st);
  return 0;
}

// May be called more than once, and before the destructor: both parts are skipped when already
// done.
void board_release(Context& ctx) {
  BoardState& st = ctx.get<BoardState>();
  detach_board(st, ctx.platform.ports);
  if (st.frame_file_open) {
    ctx.platform.board->release_file();
    st.frame_file_open = false;
  }
}

// Returns at once, as there is no retrace to wait for. The calls mark where a register change
// belongs between fields, and board_setup passes the 0 on as its result.
int board_wait_retrace(Context&) { return 0; }

void board_set_contrast(Context& ctx, int contrast) {
  Registers regs(ctx);
  BoardRecord& r = regs.record();
  // The value is in register steps from 0 to 31, not a percentage as in TARGASET.
  r.contrast = std::clamp(contrast, 0, 31);
  regs.mode(static_cast<std::uint8_t>((r.mode_register & ~0x3E) | (r.contrast << 1)));
}

void board_set_hue(Context& ctx, int hue) {
  Registers regs(ctx);
  regs.record().hue = std::clamp(hue, 0, 31);
  regs.colour();
}

void board_set_saturation(Context& ctx, int saturation) {
  Registers regs(ctx);
  regs.record().saturation = std::clamp(saturation, 0, 7);
  regs.colour();
}

void board_set_genlock(Context& ctx, int on) {
  Registers regs(ctx);
  regs.record().genlock = on ? 1 : 0;
  regs.set_control_bits(control_bit::kGenlock, on != 0);
}

void board_set_input(Context& ctx, int input) {
  Registers regs(ctx);
  regs.record().input = std::clamp(input, 0, 3);
  regs.input();
}

void board_set_r_flag(Context& ctx, int on) {
  Registers regs(ctx);
  BoardRecord& r = regs.record();
  // Bit 6 of the mode register carries this flag and bit 7 the V flag; the masks leave contrast
  // and the other bits as they are.
  r.r_flag = on ? 1 : 0;
  regs.mode(static_cast<std::uint8_t>((r.mode_register & ~0x40) | (r.r_flag << 6)));
}

void board_set_v_flag(Context& ctx, int on) {
  Registers regs(ctx);
  BoardRecord& r = regs.record();
  r.v_flag = on ? 1 : 0;
  regs.mode(static_cast<std::uint8_t>((r.mode_register & ~0x80) | (r.v_flag << 7)));
}

void board_set_timing(Context& ctx, int e_flag) {
  Registers regs(ctx);
  // The choice is stored because zooming forces the normal timing, and board_unzoom sends this one
  // again.
  regs.record().e_flag = e_flag ? 1 : 0;
  regs.timing(regs.record().e_flag);
}

void board_set_x_offset(Context& ctx, int x_offset) {
  Registers regs(ctx);
  regs.record().x_offset = std::clamp(x_offset, -10, 10);
  regs.x_offset_registers();
}

// Changes the controller's window only. The line start and screen height still follow the old line
// count until board_apply_lines runs; board_set_lines_per_field does both.
void board_set_vertical_window(Context& ctx, int y_offset, int lines_per_field) {
  Registers regs(ctx);
  regs.record().y_offset = std::clamp(y_offset, -32768, 32767);
  regs.record().lines_per_field = std::clamp(lines_per_field, 1, 241);
  regs.vertical_window();
}

void board_set_lines_per_field(Context& ctx, int lines_per_field) {
  BoardState& st = ctx.get<BoardState>();
  board_set_vertical_window(ctx, st.record.y_offset, lines_per_field);
  board_apply_lines(ctx);
}

void board_apply_lines(Context& ctx) {
  BoardState& st = ctx.get<BoardState>();
  Registers regs(ctx);
  regs.line_start(256 - st.record.lines_per_field);
  set_screen_height(ctx, st);
  // While zoomed, the window is left as it is; the next board_zoom computes it with the new
  // height.
  if (st.zoom_level == 0) st.window = whole_screen(st);
}

void board_write_video_controller(Context& ctx, int reg, int value) {
  Registers regs(ctx);
  regs.video(reg, value);
}

void board_show_frame_buffer(Context& ctx) {
  board_wait_retrace(ctx);
  Registers regs(ctx);
  regs.input();
  regs.set_control_bits(control_bit::kSourceVideo | control_bit::kSourceOverlay, false);
  regs.clear_mode_bit0_on_32();
}

void board_show_live_video(Context& ctx) {
  board_wait_retrace(ctx);
  Registers regs(ctx);
  regs.input();
  regs.set_control_bits(control_bit::kSourceVideo | control_bit::kSourceOverlay, true);
  regs.clear_mode_bit0_on_32();
  // This turns genlock on in the control word alone; the record's genlock field keeps the user's
  // setting.
  regs.set_control_bits(control_bit::kGenlock, true);
}

void board_show_overlay(Context& ctx) {
  Registers regs(ctx);
  const int type = regs.record().type;
  regs.set_control_bits(control_bit::kGenlock, true);
  board_wait_retrace(ctx);
  regs.input();
  if (type == 16 || type == 32) {
    // Both source bits change in one write, so the board never sees a state with both set or both
    // clear on the way.
    const std::uint16_t w = regs.record().control_word;
    regs.control(static_cast<std::uint16_t>((w | control_bit::kSourceOverlay) &
                                            ~control_bit::kSourceVideo));
    regs.clear_mode_bit0_on_32();
  } else if (type == 8 || type == 24) {
    board_show_live_video(ctx);  // these boards have no overlay
  }
  // The -8 board switches with a register of its own, not known here.
}

void board_grab_frame(Context& ctx) {
  BoardState& st = ctx.get<BoardState>();
  Registers regs(ctx);
  // Capture modes 0 and 1 take a whole frame. Above that, the lowest bit names the field: mode 2
  // takes field 0 and mode 3 field 1. The field now running decides whether an extra retrace must
  // pass first.
  const int field = settled_read(regs, board_port::kField) & 1;
  const int capture = st.record.capture_mode;
  const bool whole_frame = capture <= 1;
  if (whole_frame ? field == 0 : field == (capture & 1)) board_wait_retrace(ctx);
  board_wait_retrace(ctx);
  regs.set_control_bits(control_bit::kGrab, true);
  // The digitiser fills the frame memory while the grab bit is set.
  grab_video_into(*ctx.platform.board, st.screen_height, video_adjust(st.record),
                  whole_frame ? -1 : capture & 1);
  board_wait_retrace(ctx);
  // A whole frame needs two fields, so the grab bit stays set for a second retrace.
  if (whole_frame) board_wait_retrace(ctx);
  regs.set_control_bits(control_bit::kGrab, false);
}

void board_pan(Context& ctx, int x, int y) {
  BoardState& st = ctx.get<BoardState>();
  Registers regs(ctx);
  BoardRecord& r = st.record;
  // The scale is 1, 2, 4 or 8, from the zoom bits now in the control word.
  const int f = 1 << ((r.control_word & control_bit::kZoom) >> control_bit::kZoomShift);
  // The board pans in steps of two pixels. Screen rows are halved too when both fields make up the
  // picture.
  x >>= 1;
  if (r.capture_mode <= 1) y >>= 1;
  // Rounded up, so that a partly shown line counts: 241 lines at scale 4 need 61 rows.
  const int rows = (f + r.lines_per_field - 1) / f;
  // Both ends are clamped: a window start left of or below the picture
  // would otherwise reach the registers as a wrapped value.
  y = std::clamp(y, 0, std::max(0, 256 - rows));
  x = std::clamp(x, 0, 256 - 256 / f);
  r.pan_x = x;
  r.pan_y = y;
  board_wait_retrace(ctx);
  // The low six bits of x shift register 8 and the next two go into the control word. At scale 2
  // with 200 lines and no x offset, a pan to 200, 100 becomes x 100 and y 50: register 8 gets 85 -
  // 36 = 49, the high bits 1, and the line start 256 - 50 - 100 = 106.
  regs.video(8, r.video_controller[0] - (x & 63));
  regs.control(static_cast<std::uint16_t>((r.control_word & ~control_bit::kPanHigh) |
                                          (((x / 64) & 3) << control_bit::kPanHighShift)));
  regs.line_start(256 - y - rows);
}

void board_unzoom(Context& ctx) {
  BoardState& st = ctx.get<BoardState>();
  // programmed_level is what the registers hold, zoom_level what the user asked for. When the
  // registers are already unzoomed, only the state is reset.
  if (st.programmed_level != 0) {
    board_wait_retrace(ctx);
    Registers regs(ctx);
    // Must precede board_pan, which would otherwise still use the old scale.
    regs.control(static_cast<std::uint16_t>(st.record.control_word & ~control_bit::kZoom));
    st.programmed_level = 0;
    board_pan(ctx, 0, 0);
    regs.timing(st.record.e_flag);
  }
  st.zoom_level = 0;
  st.window = whole_screen(st);
}

void board_zoom(Context& ctx, int delta, int cx, int cy) {
  BoardState& st = ctx.get<BoardState>();
  ZoomWindow& w = st.window;
  if (st.zoom_level == 0) w = whole_screen(st);
  const int level = st.zoom_level + delta;
  if (level <= 0) {
    board_unzoom(ctx);
    return;
  }
  if (level >= 4) {
    st.zoom_level = 3;
    return;
  }
  st.zoom_level = level;

  int x1;
  int y1;
  if (delta != 0) {
    const int dx = ((w.x1 + w.x2) >> 1) - cx;
    const int dy = ((w.y1 + w.y2) >> 1) - cy;
    if (delta > 0) {
      // Halves the distance from the point to the window's centre, so the point keeps its relative
      // place. From 0 to 511 with cx 100, dx is 155 and x1 is 100 + 77 - 127 = 50: 50 of 256
      // pixels from the left, as 100 of 512 before.
      x1 = cx + (dx >> 1) - ((w.x2 - w.x1) >> 2);
      y1 = cy - ((w.y2 - w.y1) >> 2) + (dy >> 1);
    } else {
      // The reverse: the distance to the centre doubles as the window grows.
      x1 = w.x1 + cx + 2 * dx - w.x2;
      y1 = cy + w.y1 - w.y2 + 2 * dy;
    }
  } else {
    // With delta 0 the size stays and the window is centred on the point.
    x1 = cx - ((w.x2 - w.x1) >> 1);
    y1 = cy - ((w.y2 - w.y1) >> 1);
  }
  // Negative starts become 0 and odd ones are rounded up, as board_pan halves them and would lose
  // the odd pixel.
  x1 = (std::max(x1, 0) + 1) & ~1;
  y1 = (std::max(y1, 0) + 1) & ~1;
  int x2 = x1 + (512 >> level) - 1;
  int y2 = y1 + (st.screen_height >> level) - 1;
  // The window is pushed back inside, not cut: at level 1 a start of 400 would end at 655, so it
  // moves by 144 to 256 and ends at 511.
  if (x2 > 511) {
    x1 -= x2 - 511;
    x2 = 511;
  }
  if (y2 > st.screen_height - 1) {
    y1 -= y2 - (st.screen_height - 1);
    y2 = st.screen_height - 1;
  }
  w = ZoomWindow{x1, y1, x2, y2};

  if (level != st.programmed_level) {
    board_wait_retrace(ctx);
    Registers regs(ctx);
    // Overscan timing is not used while zoomed. This also resets register 8, so board_pan has to
    // come last; at an unchanged level that pan is the only register work.
    regs.timing(0);
    regs.control(static_cast<std::uint16_t>((st.record.control_word & ~control_bit::kZoom) |
                                            (level << control_bit::kZoomShift)));
    st.programmed_level = level;
  }
  board_pan(ctx, x1, y1);
}

ZoomWindow board_zoom_window(Context& ctx) { return ctx.get<BoardState>().window; }
int board_zoom_level(Context& ctx) { return ctx.get<BoardState>().zoom_level; }
int board_screen_height(Context& ctx) { return ctx.get<BoardState>().screen_height; }

void clear_screen(Context& ctx, std::uint32_t colour) {
  // The clamp keeps the loop within the board's rows. Rows above the screen height keep their
  // pixels, and the whole 32-bit value is written, attribute byte included.
  const int height = std::clamp(ctx.get<BoardState>().screen_height, 0, platform::Board::kRows);
  platform::Board& board = *ctx.platform.board;
  for (int y = 0; y < height; ++y) std::fill_n(board.row(y), platform::Board::kWidth, colour);
}

}  // namespace pictra
