// The base table (the tools every run has, and the group openers) and the
// status-field table registered at the end of start-up.
#pragma once

#include "core/tool.hpp"

namespace pictra {

extern const ToolEntry kBaseTools[];
extern const ToolEntry kStatusTools[];

// `exit`: asks, and ends the program with code 0 on a press in the prompt box.
void exit_tool(Context& ctx);
// `zap`: asks, and clears the picture on a press in the prompt box.
void zap_tool(Context& ctx);

}  // namespace pictra
