/*
 * Turns SDL events into keyboard words, shift state and mouse state, and draws the text screen,
 * the picture and an info band into a resizable window. The keyboard calls pump(), which drains
 * the event queue through handle() and then presents if enough time has passed. present() compares
 * generations, a picture hash, the info string and the frame colour with what was last shown, and
 * leaves the window alone if nothing differs. relayout() fits the layout to the drawable and
 * resets those remembered values, so the next present() draws afresh. The speaker queues
 * square-wave tones, and pump() closes its device after a silence.
 */
#include "app/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/tablet_x11.hpp"
#include "app/text_faces.hpp"
#include "platform/keys.hpp"

namespace pictra::app {

namespace {

constexpr std::uint32_t kPresentIntervalMs = 16;
// With no input for a second, the picture (which only a playing script can
// change then) is looked at ten times a second instead of sixty.
constexpr std::uint32_t kIdleAfterMs = 1000;
constexpr std::uint32_t kIdlePictureIntervalMs = 100;

// The size is folded into the seed, width in the high 32 bits and height in the low, so the same
// pixels in another shape hash differently.
std::uint64_t hash_pixels(const std::vector<std::uint32_t>& px, int w, int h) {
  std::uint64_t hsh = 1469598103934665603ull ^ (static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h));
  for (std::uint32_t v : px) hsh = (hsh ^ v) * 1099511628211ull;
  return hsh;
}

}  // namespace

// Returns 0 for a key with no word, which handle() does not queue. Fixed keys come first, then F1
// to F10, letters, and last the other printable characters, so a letter never reaches the shift
// table below.
std::uint16_t bios_key(int sym, int mod) {
  using namespace platform;
  const bool shift = mod & KMOD_SHIFT;
  const bool ctrl = mod & KMOD_CTRL;
  const bool alt = mod & KMOD_ALT;
  switch (sym) {
    case SDLK_ESCAPE: return make_key(scan::kEsc, 27);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return make_key(scan::kEnter, 13);
    case SDLK_BACKSPACE: return make_key(scan::kBackspace, 8);
    case SDLK_TAB: return make_key(scan::kTab, 9);
    case SDLK_UP: return make_key(scan::kUp, 0);
    case SDLK_DOWN: return make_key(scan::kDown, 0);
    case SDLK_LEFT: return make_key(scan::kLeft, 0);
    case SDLK_RIGHT: return make_key(scan::kRight, 0);
    case SDLK_PAGEUP: return make_key(scan::kPgUp, 0);
    case SDLK_PAGEDOWN: return make_key(scan::kPgDn, 0);
    case SDLK_HOME: return make_key(scan::kHome, 0);
    case SDLK_END: return make_key(scan::kEnd, 0);
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return make_key(static_cast<std::uint8_t>(scan::kF1 + (sym - SDLK_F1)), 0);
  if (sym >= 'a' && sym <= 'z') {
    const char l = static_cast<char>(sym);
    if (alt) return make_key(letter_scan_code(l), 0);
    // Ctrl-Shift-Z redoes as Ctrl-Y does. It is sent as Ctrl-Y: the shift
    // state is read only when the key is taken, and by then the Shift of a
    // quick chord (or of a tool that types keys) is already let go.
    if (ctrl && shift && l == 'z') return make_key(letter_scan_code('y'), 'y' - 'a' + 1);
    // Control codes count from 1 at 'a': Ctrl-C gives 'c' - 'a' + 1 = 3. Alt was tested earlier,
    // so Ctrl and Alt together count as Alt.
    if (ctrl) return make_key(letter_scan_code(l), static_cast<std::uint8_t>(l - 'a' + 1));
    const bool caps = (mod & KMOD_CAPS) != 0;
    // Shift and Caps Lock cancel each other: with both on, the letter stays lower case.
    return make_key(letter_scan_code(l), static_cast<std::uint8_t>((shift != caps) ? l - 'a' + 'A' : l));
  }
  if (sym >= 32 && sym < 127 && !ctrl && !alt) {
    // The two strings pair up by position and must keep the same length and order: '2' is at index
    // 1, and so is '@'. A character missing from the first, such as space, passes through
    // unchanged.
    static constexpr const char* kPlain = "1234567890-=[];'`\\,./";
    static constexpr const char* kShifted = "!@#$%^&*()_+{}:\"~|<>?";
    char c = static_cast<char>(sym);
    if (shift) {
      if (const char* p = std::strchr(kPlain, c)) c = kShifted[p - kPlain];
    }
    if (auto w = char_key_word(c)) return *w;
  }
  return 0;
}

// Leaves five percent of the usable area free: 1920 x 1080 gives the layout 1824 x 1026 to fit
// into, for a picture of 400 rows.
Layout Window::opening_layout(int usable_w, int usable_h) {
  return Layout::fitting(usable_w * 95 / 100, usable_h * 95 / 100, 400);
}

std::unique_ptr<Window> Window::open(platform::Platform& platform) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // The constructor returns early on failure. The members it leaves null are checked here, and the
  // destructor then releases whatever was made and balances the SDL_InitSubSystem above.
  std::unique_ptr<Window> w(new Window(platform));
  if (!w->window_ || !w->renderer_) return nullptr;
  return w;
}

Window::Window(platform::Platform& platform) : platform_(platform) {
  SDL_Rect usable{0, 0, 1920, 1080};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  layout_ = opening_layout(usable.w, usable.h);
  window_ = SDL_CreateWindow("Pictra", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout_.width(),
                             layout_.height(), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return;
  const Layout smallest = Layout::of_face(0, 400);
  SDL_SetWindowMinimumSize(window_, smallest.width(), smallest.height());
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return;
  // Textures must exist before the pump is installed below, since from then on a keyboard call can
  // lead to a present.
  relayout();
  tablet_ = TabletX11::attach(window_, mouse_);
  platform_.keyboard.set_pump([this] { pump(); });
}

void Window::relayout() {
  SDL_GetWindowSize(window_, &window_w_, &window_h_);
  // Window size and drawable size differ on a high-DPI display. The layout works in drawable
  // pixels, while mouse events arrive in window units, so both are kept for to_layout().
  if (SDL_GetRendererOutputSize(renderer_, &drawable_w_, &drawable_h_) != 0) {
    drawable_w_ = window_w_;
    drawable_h_ = window_h_;
  }
  const Layout l = Layout::fitting(drawable_w_, drawable_h_, picture_rows_);
  // Compared before layout_ is overwritten. A change in picture height alone needs no new
  // textures, because the picture texture has room for the tallest one.
  const bool remake = l.face != layout_.face || l.picture_w != layout_.picture_w || !text_tex_;
  const bool band_width = l.width() != layout_.width();
  layout_ = l;
  // Centres the layout: a drawable 1900 wide with a layout of 1824 leaves a margin of 38 on the
  // left. A drawable smaller than the layout gets a margin of 0.
  origin_x_ = std::max(0, (drawable_w_ - layout_.width()) / 2);
  origin_y_ = std::max(0, (drawable_h_ - layout_.height()) / 2);
  if (remake || band_width || !band_tex_) make_textures();
  // Everything is drawn again at the new size, the picture taken afresh
  // (its texture may be new, and its scale is).
  shown_text_gen_ = ~0ull;
  shown_picture_hash_ = 0;
  // Lets update_picture() past its generation test even if the board has not moved.
  picture_shown_ = false;
  shown_info_.clear();
  dirty_ = true;
}

void Window::make_textures() {
  for (SDL_Texture** t : {&text_tex_, &picture_tex_, &band_tex_}) {
    if (*t) SDL_DestroyTexture(*t);
    *t = nullptr;
  }
  text_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, layout_.text_w(),
                                layout_.text_h());
  // Room for the tallest monitor at this cell size.
  const Layout tallest = Layout::of_face(layout_.face, Layout::kPictureMaxRows);
  picture_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   layout_.picture_w, tallest.picture_h);
  band_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, layout_.width(),
                                layout_.band_h());
}

void Window::to_layout(int wx, int wy, int& x, int& y) const {
  x = layout_coordinate(wx, window_w_, drawable_w_, origin_x_);
  y = layout_coordinate(wy, window_h_, drawable_h_, origin_y_);
}

Window::~Window() {
  // The pump holds a pointer to this window, so it goes first. The tablet was attached to the SDL
  // window and is released before it; textures go before their renderer, and the renderer before
  // the window.
  platform_.keyboard.set_pump(nullptr);
  tablet_.reset();
  if (band_tex_) SDL_DestroyTexture(band_tex_);
  if (picture_tex_) SDL_DestroyTexture(picture_tex_);
  if (text_tex_) SDL_DestroyTexture(text_tex_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::set_pointer_hidden(bool hidden) {
  if (hidden == pointer_hidden_) return;
  pointer_hidden_ = hidden;
  SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
}

void Window::handle(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  // Any event counts as input here, window events included, and puts off the idle rate in
  // present_if_due().
  last_input_ms_ = SDL_GetTicks();
  ++events_;
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the program as Ctrl-X does.
      platform_.keyboard.push(*platform::key_word("ctrl-x"));
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        mouse_.inside = false;
      if (e.window.event == SDL_WINDOWEVENT_ENTER || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        mouse_.inside = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED
#if SDL_VERSION_ATLEAST(2, 0, 18)
          || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED
#endif
      )
        relayout();
      // Set for every window event, so that an uncovered window is painted again even though no
      // content changed.
      dirty_ = true;
      break;
#if SDL_VERSION_ATLEAST(2, 0, 9)
    case SDL_DISPLAYEVENT:
      relayout();
      break;
#endif
    case SDL_MOUSEMOTION:
      to_layout(e.motion.x, e.motion.y, mouse_.x, mouse_.y);
      mouse_.inside = true;
      // A pen that left the tablet moves the pointer no more: this is the
      // mouse.
      mouse_.pen_away = false;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      to_layout(e.button.x, e.button.y, mouse_.x, mouse_.y);
      if (e.button.button == SDL_BUTTON_LEFT) {
        mouse_.left = down;
        // Set on the press and not cleared on the release, so a click that begins and ends within
        // one pump can still be noticed.
        if (down) mouse_.clicked = true;
      }
      if (e.button.button == SDL_BUTTON_RIGHT) mouse_.right = down;
      if (e.button.button == SDL_BUTTON_MIDDLE && down) ++mouse_.aborts;
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int step = (SDL_GetModState() & KMOD_SHIFT) ? 4 : 1;
      // Only the direction counts, not the size of the turn: y = -3 subtracts 1, or 4 with Shift
      // held.
      mouse_.wheel += (e.wheel.y > 0 ? step : e.wheel.y < 0 ? -step : 0);
      break;
    }
    case SDL_KEYDOWN: {
      // The word uses the modifiers stored in the event, while the shift state set below comes
      // from SDL's current ones. The fallthrough refreshes that state on a press as well as on a
      // release.
      if (std::uint16_t k = bios_key(e.key.keysym.sym, e.key.keysym.mod)) platform_.keyboard.push(k);
      [[fallthrough]];
    }
    case SDL_KEYUP: {
      const SDL_Keymod m = SDL_GetModState();
      std::uint8_t s = 0;
      if (m & KMOD_RSHIFT) s |= platform::Keyboard::kRightShift;
      if (m & KMOD_LSHIFT) s |= platform::Keyboard::kLeftShift;
      if (m & KMOD_CTRL) s |= platform::Keyboard::kCtrl;
      if (m & KMOD_ALT) s |= platform::Keyboard::kAlt;
      platform_.keyboard.set_shift_state(s);
      break;
    }
    default:
      break;
  }
}

void Window::pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(&e);
  present_if_due();
  if (speaker_) speaker_->close_when_silent();
}

// Presents at once, without the rate limit, so that the latest changes are visible before the
// thread sleeps. The wait takes its event off the queue, so it must be handled here; pump() then
// takes the rest.
void Window::wait_for_event(int hundredths) {
  present();
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, hundredths * 10)) handle(&e);
  pump();
}

void Window::wait(int hundredths) {
  const std::uint32_t end = SDL_GetTicks() + static_cast<std::uint32_t>(hundredths) * 10;
  for (;;) {
    pump();
    const std::uint32_t now = SDL_GetTicks();
    // The signed difference stays right when the tick counter wraps. With a wait of zero or less
    // the pump still runs once.
    if (static_cast<std::int32_t>(end - now) <= 0) return;
    SDL_Event e;
    // Short slices keep the picture and text refreshed during a long wait: 50 ms is slept as
    // roughly 16, 16, 16 and 2. An event ends a slice early, but not the whole wait.
    const std::uint32_t slice = std::min<std::uint32_t>(end - now, kPresentIntervalMs);
    if (SDL_WaitEventTimeout(&e, static_cast<int>(slice))) handle(&e);
  }
}

void Window::present_if_due() {
  const std::uint32_t now = SDL_GetTicks();
  if (now - last_present_ms_ < kPresentIntervalMs) return;
  last_present_ms_ = now;
  const bool idle = now - last_input_ms_ > kIdleAfterMs;
  // Text, info and frame colour are still checked at the full rate when idle; only the costlier
  // look at the picture is thinned out.
  const bool look_at_picture = !idle || now - last_picture_ms_ >= kIdlePictureIntervalMs;
  if (look_at_picture) last_picture_ms_ = now;
  present(look_at_picture);
}

void Window::present() { present(true); }

void Window::draw_band() {
  const TextFace& face = kTextFaces[layout_.face];
  std::vector<std::uint32_t> band(static_cast<std::size_t>(layout_.width()) * layout_.band_h(), 0x202020);
  // Two character cells are kept free: a band 1000 wide with 8-pixel cells holds 125 - 2 = 123
  // characters. Clamping at 0 matters because a negative count would become a huge unsigned one.
  const std::size_t fits = static_cast<std::size_t>(std::max(0, layout_.width() / face.width - 2));
  draw_string(band, layout_.width(), face.width, 2, shown_info_.substr(0, fits), face, 0xC0C0C0);
  SDL_UpdateTexture(band_tex_, nullptr, band.data(), layout_.width() * 4);
}

void Window::present(bool look_at_picture) {
  // The picture first: a monitor of another height lays the panes out
  // again, and the text is then drawn at the new size.
  bool changed = look_at_picture && update_picture();
  // Read after update_picture(), which may call relayout() and so set the flag; one pass then
  // serves both.
  changed |= dirty_;
  dirty_ = false;
  if (platform_.screen.generation() != shown_text_gen_) {
    shown_text_gen_ = platform_.screen.generation();
    render_text(platform_.screen, kTextFaces[layout_.face], scratch_);
    SDL_UpdateTexture(text_tex_, nullptr, scratch_.data(), layout_.text_w() * 4);
    changed = true;
  }
  std::string info = platform_.view ? platform_.view->info() : std::string("Starting");
  if (info != shown_info_) {
    shown_info_ = info;
    draw_band();
    changed = true;
  }
  // The mask keeps the index within 0 to 15 for the colour table; 10 is used until there is a
  // view.
  const int frame_index = platform_.view ? platform_.view->line_colour() & 15 : 10;
  if (frame_index != frame_colour_index_) {
    frame_colour_index_ = frame_index;
    changed = true;
  }
  if (!changed) return;
  const int ox = origin_x_, oy = origin_y_;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect text_dst{ox, oy + layout_.text_top(), layout_.text_w(), layout_.text_h()};
  SDL_RenderCopy(renderer_, text_tex_, nullptr, &text_dst);
  // The picture is scaled already: it is copied pixel for pixel.
  SDL_Rect pic{0, 0, layout_.picture_w, layout_.picture_h};
  SDL_Rect pic_dst{ox + layout_.picture_left(), oy + layout_.picture_top(), layout_.picture_w, layout_.picture_h};
  SDL_RenderCopy(renderer_, picture_tex_, &pic, &pic_dst);
  // A one-pixel frame in the line colour just outside the picture, so that
  // its edge shows on a black picture.
  const std::uint32_t frame = kTextColours[frame_colour_index_];
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(frame >> 16), static_cast<Uint8>(frame >> 8),
                         static_cast<Uint8>(frame), 255);
  // One pixel further out on each side: a picture at x = 10, 512 wide, covers 10 to 521, and its
  // frame is drawn at 9 and 522.
  SDL_Rect border{pic_dst.x - 1, pic_dst.y - 1, pic_dst.w + 2, pic_dst.h + 2};
  SDL_RenderDrawRect(renderer_, &border);
  SDL_Rect band_dst{ox, oy + layout_.panes_h(), layout_.width(), layout_.band_h()};
  SDL_RenderCopy(renderer_, band_tex_, nullptr, &band_dst);
  SDL_RenderPresent(renderer_);
}

// Returns true only when new pixels went into the texture. An unchanged generation saves taking
// the picture at all; if it did change, the hash still catches a picture that came out the same.
bool Window::update_picture() {
  int pw = 512, ph = 400;
  if (platform_.view) {
    // Nothing to take while the board has not moved (a resize or a new
    // scale only presents again what the textures hold).
    const std::uint64_t gen = platform_.view->picture_generation();
    if (picture_shown_ && gen == shown_picture_gen_) return false;
    shown_picture_gen_ = gen;
    picture_shown_ = true;
    platform_.view->monitor(picture_, pw, ph);
  } else {
    // Before the program shows anything: the frame memory as it is.
    picture_.resize(512 * 400);
    // The board's rows run the other way up: output row 0 is read from board row 399. The mask
    // drops the top byte, leaving 24 bits of colour.
    for (int r = 0; r < 400; ++r) {
      const std::uint32_t* src = platform_.board->row(399 - r);
      for (int x = 0; x < 512; ++x) picture_[static_cast<std::size_t>(r) * 512 + x] = src[x] & 0xFFFFFF;
    }
  }
  // Keeps the height within what the picture texture was made for.
  ph = std::clamp(ph, 1, Layout::kPictureMaxRows);
  const std::uint64_t hsh = hash_pixels(picture_, pw, ph);
  if (hsh == shown_picture_hash_) return false;
  if (ph != picture_rows_) {
    picture_rows_ = ph;
    // This clears the shown hash, so the new one is stored only afterwards, and the scaling below
    // must use the layout it leaves. It also clears picture_shown_, so the next look takes the
    // picture once more and stops at the equal hash.
    relayout();
  }
  shown_picture_hash_ = hsh;
  scale_nearest(picture_, pw, ph, scaled_, layout_.picture_w, layout_.picture_h);
  SDL_Rect r{0, 0, layout_.picture_w, layout_.picture_h};
  SDL_UpdateTexture(picture_tex_, &r, scaled_.data(), layout_.picture_w * 4);
  return true;
}

// Does nothing if the device is open, so play() can call it for each tone. The audio subsystem is
// started once and stays up while the device is closed and reopened.
bool AudioSpeaker::open() {
  if (device_ != 0) return true;
  if (!audio_started_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audio_started_ = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  rate_ = have.freq;
  // SDL opens a device paused; queued samples would not sound without this.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioSpeaker::close_when_silent() {
  if (device_ == 0) return;
  constexpr std::uint32_t kSilenceMs = 1000;
  if (SDL_GetQueuedAudioSize(device_) != 0) return;
  // The difference is negative while a tone is due to sound, so the device stays open. A tone due
  // to end at tick 2500 lets it close from 3500 on, provided the queue is empty.
  if (static_cast<std::int32_t>(SDL_GetTicks() - sounding_until_ms_) < static_cast<std::int32_t>(kSilenceMs)) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

AudioSpeaker::~AudioSpeaker() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  // Quits only what open() managed to start, and after the device is closed.
  if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSpeaker::play(const platform::Tone& tone) {
  if (tone.divisor <= 0 || tone.hundredths <= 0 || !open()) return;
  sounding_until_ms_ = SDL_GetTicks() + static_cast<std::uint32_t>(tone.hundredths) * 10;
  // The tone's pitch is a timer divisor: 1193 gives about 1000 Hz. At 44100 samples a second a
  // half period is then about 22.05 samples, so samples 0 to 22 are high and 23 to 44 low.
  const double freq = 1193182.0 / tone.divisor;
  const int n = rate_ * tone.hundredths / 100;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
  const double half_period = rate_ / (2.0 * freq);
  for (int i = 0; i < n; ++i) {
    samples[static_cast<std::size_t>(i)] = (static_cast<long>(i / half_period) % 2) ? -6000 : 6000;
  }
  // Appends to whatever is still queued, so tones follow one another. The length is in bytes, two
  // for each sample.
  SDL_QueueAudio(device_, samples.data(), static_cast<std::uint32_t>(n * 2));
}

}  // namespace pictra::app
