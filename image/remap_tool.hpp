// The outline remap of the _polyh group: the picture inside one traced
// outline bent into the shape of another, placed with the pen, and kept
// as a cell on request. The kernels are image/remap.hpp; the choices are
// docs/transforms.md.
#pragma once

namespace pictra {

class Context;

void remap(Context& ctx);

}  // namespace pictra
