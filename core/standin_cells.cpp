// The stand-in for the cell gallery (see core/standins.hpp): there are no
// cells to pick.
#include "core/context.hpp"
#include "core/standins.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

Image* pick_cell(Context& ctx) {
  show_and_wait(ctx, {"~cellf"});
  return nullptr;
}

}  // namespace pictra
