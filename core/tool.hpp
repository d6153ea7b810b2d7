// Tools are plain functions found by name. A tool table is static data: an
// array of (handler, name) entries ending at the first entry whose handler
// is null. Names have at most 7 characters and are compared exactly.
#pragma once

namespace pictra {

class Context;

using ToolFn = void (*)(Context& ctx);

struct ToolEntry {
  ToolFn handler;
  char name[8];
};

}  // namespace pictra
