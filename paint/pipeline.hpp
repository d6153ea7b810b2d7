// The pixel pipeline: every pixel a tool writes first passes a mask test on
// the pixel already there, then a draw operation makes the new pixel from
// the old one and the write colour (single-pixel form) or from a source and
// a destination pixel (copy form).
//
// Set pipeline picks, once, the per-pixel routines and the run routines the
// primitives call; no loop decides the mode per pixel. The tests and
// operations read the parameters below, which only the setters change (the
// derived fields follow their inputs).
#pragma once

#include <array>
#include <cstdint>

#include "display/pixels_layout.hpp"
#include "paint/pipeline_hsv.hpp"

namespace pictra {

class Context;

// Mask test codes.
namespace test_code {
inline constexpr int kCustom = 0;
inline constexpr int kAlways = 2;
inline constexpr int kEqual = 4;          // D = T, all 32 bits
inline constexpr int kNotEqual = 6;
inline constexpr int kAllBits = 8;        // every bit of T set in D
inline constexpr int kNoBits = 10;        // no bit of T set in D
inline constexpr int kNear = 12;          // D = T or within the tolerance
inline constexpr int kFar = 14;
inline constexpr int kUnmaskedNear = 16;  // no mask bit in D, and near
inline constexpr int kUnmaskedFar = 18;
inline constexpr int kLast = 18;
}  // namespace test_code

// Draw operation codes.
namespace op_code {
inline constexpr int kCustom = 0;
inline constexpr int kStore = 2;
inline constexpr int kXor = 4;
inline constexpr int kOver = 6;
inline constexpr int kShadow = 8;
inline constexpr int kStepToward = 10;  // the old pixel (destination) steps toward C (S)
inline constexpr int kStepSource = 12;  // C; copy form: S steps toward D
inline constexpr int kTransparent = 14;
inline constexpr int kTint = 16;
inline constexpr int kValuate = 18;
inline constexpr int kSaturate = 20;
inline constexpr int kColourise = 22;
inline constexpr int kDensity = 24;
inline constexpr int kKeepMasked = 26;     // copy only: D where S is masked, else S
inline constexpr int kColourUnmasked = 28; // copy only: D where S is masked, else C
inline constexpr int kLast = 28;
}  // namespace op_code

// The codes the mode selectors store.
namespace mode {
inline constexpr int kNormal = 2;
inline constexpr int kBlock = 2;
inline constexpr int kComplement = 4;
inline constexpr int kOver = 6;
inline constexpr int kShadow = 8;
inline constexpr int kTransparent = 14;
inline constexpr int kTint = 16;
inline constexpr int kValuate = 18;
inline constexpr int kSaturate = 20;
inline constexpr int kColourise = 22;
inline constexpr int kDensity = 24;

inline constexpr int kMaskNone = 2;
inline constexpr int kStencil = 10;
inline constexpr int kWrite = 12;
inline constexpr int kProtect = 14;
}  // namespace mode

struct PipelineParams;
using MaskTest = bool (*)(const PipelineParams& p, std::uint32_t d);
using PixelOp = std::uint32_t (*)(const PipelineParams& p, std::uint32_t o);
using CopyOp = std::uint32_t (*)(const PipelineParams& p, std::uint32_t s, std::uint32_t d);
using FillRun = void (*)(const PipelineParams& p, std::uint32_t* run, int n);
using CopyRun = void (*)(const PipelineParams& p, const std::uint32_t* s, std::uint32_t* d, int n);

// A custom operation in both its forms; either may be left null (a form
// that changes nothing).
struct CustomOperation {
  PixelOp single = nullptr;
  CopyOp copy = nullptr;
};

struct PipelineParams {
  std::uint32_t write_colour = 0;        // C
  std::uint32_t reference_colour = 0;    // T, what the mask tests compare with
  std::uint32_t transparent_colour = 0;  // X
  std::uint32_t guide_colour = 0;        // exclusive-ored out of pixels with the guide bit
  std::uint32_t current_colour = 0;      // K
  int numerator = 100;                   // weight of the transparent blend
  int denominator = 100;
  int tolerance = 0;                     // largest colour distance counted as equal
  int step = 1;                          // 1-32
  std::array<int, 3> airbrush{};         // red, green, blue the airbrush moves toward
  // The background colour (the off-image colour of the pixel state): the
  // colour the copy form of the transparent blend skips.
  const std::uint32_t* background = nullptr;
  // Whatever a custom test or operation needs besides the pixels.
  const void* custom_data = nullptr;

  MaskTest custom_test = nullptr;
  PixelOp custom_op = nullptr;
  CopyOp custom_copy = nullptr;

  // Derived from the write colour and the guide colour.
  Hsv write_hsv;
  std::uint32_t write_clean = 0;  // C with any guide taken out
  // scale(diff, numerator, denominator) for diff = -255 .. 255, at index
  // diff + 255.
  std::array<std::int16_t, 511> blend{};
  // The same quotients as (|diff| x numerator + blend_half) x blend_magic
  // >> blend_shift, when blend_exact says that gives every entry.
  bool blend_exact = false;
  std::uint32_t blend_half = 0;
  std::uint32_t blend_magic = 0;
  int blend_shift = 0;
};

// A pixel that shows a guide (its guide bit set) with the guide colour
// exclusive-ored out, as the guide-aware forms clean what they read; any
// other pixel as it is.
inline std::uint32_t guide_cleaned(const PipelineParams& p, std::uint32_t x) {
  return x ^ (p.guide_colour & (0u - ((x >> 30) & 1u)));
}

// |red(P) - red(Q)| + |green(P) - green(Q)| + |blue(P) - blue(Q)|, 0-765.
int colour_distance(std::uint32_t p, std::uint32_t q);

// P moved toward Q by `step` in its dominant component(s): a component
// moves when its distance exceeds half of each of the other two; it never
// passes the target. The result has attribute byte 0.
std::uint32_t step_toward(std::uint32_t p, std::uint32_t q, int step);

class Pipeline {
 public:
  Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Selects the test and the operation. A code that is not in the tables
  // (odd, negative or too large) counts as 2. For code 0 the custom test or
  // operation given here is used (null: one that changes nothing).
  void set_pipeline(int test, int operation, CustomOperation custom = {}, MaskTest custom_test = nullptr);

  // The codes as the setter reduced them: codes above 10 (test) and 8 or
  // more (operation) read 0, the routine then being held in the custom slot.
  int mask_code() const { return mask_code_; }
  int operation_code() const { return operation_code_; }
  // The codes as last requested, for tools that save and restore the pipeline.
  int requested_test() const { return requested_test_; }
  int requested_operation() const { return requested_operation_; }

  void set_write_colour(std::uint32_t colour);
  void set_reference_colour(std::uint32_t colour) { p_.reference_colour = colour; }
  void set_transparent_colour(std::uint32_t colour) { p_.transparent_colour = colour; }
  void set_guide_colour(std::uint32_t colour);
  void set_current_colour(std::uint32_t colour) { p_.current_colour = colour; }
  void set_transparency_numerator(int numerator);
  void set_transparency_denominator(int denominator);
  void set_tolerance(int tolerance) { p_.tolerance = tolerance; }
  void set_step(int step);  // kept within 1-32
  void set_airbrush_colour(int r, int g, int b);
  void set_custom_data(const void* data) { p_.custom_data = data; }

  // Replace the routine in a custom slot; it takes effect when the slot is
  // in use (its code reads 0).
  void set_custom_test(MaskTest test);
  void set_custom_operation(PixelOp op);
  void set_custom_copy_operation(CopyOp op);

  // Guide lines on or off: installs the guide-aware forms of the table
  // tests and operations, or the plain ones; ignored while the guide lock
  // is set.
  void show_guides(bool on);
  bool guides_installed() const { return guides_; }
  void set_guide_lock(int lock) { guide_lock_ = lock; }
  int guide_lock() const { return guide_lock_; }

  // Where the background colour lives (the pixel state binds it).
  void bind_background(const std::uint32_t* colour) { p_.background = colour ? colour : &no_background_; }

  const PipelineParams& params() const { return p_; }

  // One pixel at a time.
  bool test(std::uint32_t d) const { return test_fn_(p_, d); }
  std::uint32_t operate(std::uint32_t o) const { return single_fn_(p_, o); }
  std::uint32_t operate_copy(std::uint32_t s, std::uint32_t d) const { return copy_fn_(p_, s, d); }
  void put(std::uint32_t* pixel) const {
    if (test_fn_(p_, *pixel)) *pixel = single_fn_(p_, *pixel);
  }

  // Whole runs: the single-pixel form over n pixels, and the copy form of
  // n source pixels onto n destination pixels.
  void fill_run(std::uint32_t* run, int n) const { fill_fn_(p_, run, n); }
  void copy_run(const std::uint32_t* s, std::uint32_t* d, int n) const { copy_run_fn_(p_, s, d, n); }

 private:
  void select();
  void build_blend();

  PipelineParams p_;
  int mask_code_ = 2;
  int operation_code_ = 2;
  int requested_test_ = 2;
  int requested_operation_ = 2;
  // The table entries in use; 0 is the custom slot.
  int test_index_ = 2;
  int single_index_ = 2;
  int copy_index_ = 2;
  bool guides_ = false;
  int guide_lock_ = 0;
  std::uint32_t no_background_ = 0;

  MaskTest test_fn_ = nullptr;
  PixelOp single_fn_ = nullptr;
  CopyOp copy_fn_ = nullptr;
  FillRun fill_fn_ = nullptr;
  CopyRun copy_run_fn_ = nullptr;
};

// The airbrush combination, installed as the custom copy operation by the
// spray tools: the source is a density image (0-255 in the blue byte), each
// component of D becomes d + ((t - d) x density) >> 8, t being the airbrush
// colour's; D's attribute byte is kept. The guided form takes the guide out
// of D first (its guide bit with it).
std::uint32_t airbrush_copy(const PipelineParams& p, std::uint32_t s, std::uint32_t d);
std::uint32_t airbrush_copy_guided(const PipelineParams& p, std::uint32_t s, std::uint32_t d);
// Takes the airbrush colour from the write colour and installs the form
// that suits the guides.
void install_airbrush(Pipeline& pipeline);

// The user's choices behind the two preparations.
struct ModeSettings {
  int mask_mode = mode::kMaskNone;
  int draw_mode = mode::kNormal;
  int move_mode = mode::kBlock;
  int transparency = 0;  // percent; kept within 0-100
  int depth = 0;         // kept within 0-255
  std::uint32_t current_colour = 0;
  // The mask bit while the mask mode tests it, the test colour otherwise.
  std::uint32_t mask_reference = 0;
};

// Before a stroke: the target is the screen; the pipeline paints the
// current colour with the draw mode.
void painting_preparation(Context& ctx, const ModeSettings& settings);
// Before a block transfer: the pipeline copies with the move mode, the
// background colour being the transparent one.
void copy_preparation(Context& ctx, const ModeSettings& settings);

}  // namespace pictra
