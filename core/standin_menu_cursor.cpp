// Stand-in for the menu cursor of the menu layer (see core/standins.hpp):
// the text screen shows no cursor yet.
#include "core/standins.hpp"

namespace pictra {

void move_menu_cursor(Context&, int, int) {}
void suspend_menu_cursor(Context&) {}

}  // namespace pictra
