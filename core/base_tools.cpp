/*
 * Binds tool names to handlers in two tables and defines the two base tools that ask before they
 * act. Running a group opener from kBaseTools registers a further table, which makes that group's
 * tools available by name. kStatusTools is searched by name when a status field is pressed. Both
 * tables close with a row of a null handler and an empty name.
 */
#include "core/base_tools.hpp"

#include "config/setup_tools.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/registry.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "display/board.hpp"
#include "display/pixels.hpp"
#include "display/status_line_tools.hpp"
#include "display/video_tools.hpp"
#include "image/buffer_tools.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/mask.hpp"
#include "paint/palette_tools.hpp"
#include "ui/dialogue.hpp"
#include "ui/help_tools.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// A name that needs no action still needs a real function, because callers run the handler of a
// found entry without testing it for null.
void nothing(Context&) {}

// The table is a template argument, so each group gets a function of its own with the plain
// void(Context&) form of a handler, and no table has to be passed at run time.
template <const ToolEntry* Table>
void open_group(Context& ctx) {
  register_tools(ctx, Table);
}

// The grid tools come with the outline-form tools behind them, so grids
// work without the forms group being opened.
void open_grids(Context& ctx) {
  register_tools(ctx, kFormsTools);
  register_tools(ctx, kGridsTools);
}

}  // namespace

void exit_tool(Context& ctx) {
  show_unless_playback(ctx, {"~exit"});
  // The press that picked the tool must end first, or it could be taken for the answer.
  wait_release(ctx);
  // 7 is the region code of the prompt box; any other answer leaves the program running.
  if (read_answer(ctx) == 7) shutdown(ctx, 0);
  clear_prompt(ctx);
  wait_release(ctx);
}

void zap_tool(Context& ctx) {
  show_unless_playback(ctx, {"~zap"});
  wait_release(ctx);
  if (read_answer(ctx) == 7) {
    // The fill is the current background colour, which chgbkg can change, so the cleared picture
    // need not be black.
    clear_screen(ctx, ctx.get<Pixels>().background_colour);
    reset_mask_display(ctx);
    remove_overlays(ctx);
    update_status_line(ctx);
    // Given only once the clearing is done; a refusal goes straight to clearing the prompt.
    feedback(ctx);
  }
  clear_prompt(ctx);
  wait_release(ctx);
}

// The forms tools are registered by two entries, _forms and _grids.
const ToolEntry kBaseTools[] = {
    {exit_tool, "exit"},
    {nothing, "magnify"},
    {nothing, "peekify"},
    {nothing, "hdzoom"},
    {zap_tool, "zap"},
    {dodoc, "dodoc"},
    {dodox, "dodox"},
    {wtstup, "wtstup"},
    {open_group<kFormsTools>, "_forms"},
    {open_group<kShapesTools>, "_shapes"},
    {open_group<kImagesTools>, "_images"},
    {open_group<kCellsTools>, "_cells"},
    {open_group<kPensTools>, "_pens"},
    {open_group<kBrushesTools>, "_brshs"},
    {open_group<kDiskTools>, "_disk"},
    {open_group<kTextTools>, "_textm"},
    {open_group<kSetupTools>, "_setup"},
    {open_video, "_video"},
    {open_group<kAtestTools>, "_atest"},
    {open_group<kMovesTools>, "_moves"},
    {open_group<kPaletteTools>, "_palet"},
    {open_group<kSmoothTools>, "_smoth"},
    {open_group<kRotsTools>, "_rots"},
    {open_group<kFillsTools>, "_fills"},
    {open_group<kScalesTools>, "_scales"},
    {open_group<kAnimTools>, "_anim"},
    {open_group<kTextureTools>, "_textur"},
    {nothing, "_flmout"},
    {open_group<kMenuEditTools>, "_menedt"},
    {open_masks, "_masks"},
    {open_group<kImageProcTools>, "_imgprc"},
    {open_group<kPressureTools>, "_presr"},
    {open_group<kFontsTools>, "_fonts"},
    {open_group<kColourOutTools>, "_colout"},
    {open_group<kTapeTools>, "_tapecn"},
    {open_group<kBigPicTools>, "_bigpic"},
    {open_group<kScannerTools>, "_scaner"},
    {open_group<kWarpsTools>, "_warps"},
    {open_grids, "_grids"},
    {open_group<kPolyTools>, "_polyh"},
    {open_group<kVideoBoxTools>, "_vboxes"},
    {nullptr, ""},
};

// The status fields in their order; those whose tools are not built yet
// are left out (a press on their field then only gives the feedback).
// scolor, rgbcol, cmycol, hsvcol, bytef, stool and animode are status
// fields whose press does nothing beyond the feedback, by design.
const ToolEntry kStatusTools[] = {
    {nothing, "scolor"},
    {nothing, "rgbcol"},
    {nothing, "cmycol"},
    {nothing, "hsvcol"},
    {askpth, "path"},
    {nothing, "bytef"},
    {nothing, "stool"},
    {stsize, "stsize"},
    {setpif, "setpif"},
    {setdmd, "setdmd"},
    {setmmd, "setmmd"},
    {selbuf, "selbuf"},
    {depthin, "depthin"},
    {xparin, "xparin"},
    {nothing, "animode"},
    {mskvis, "mskvis"},
    {tstcol, "tstcol"},
    {bkgcol, "bkgcol"},
    {usrcol, "usrcol"},
    {ignore, "ignore"},
    {palclr, "palclr"},
    {olcol, "olcol"},
    {shdcol, "shdcol"},
    {palgrd, "palgrd"},
    {nullptr, ""},
};

}  // namespace pictra
