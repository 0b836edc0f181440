#pragma once

#include "run/run_context.h"

namespace js {

// Hands every entry matching ctx.mask_dir + ctx.mask_pattern to the
// classifier, and the files of point directories (eight-character names
// with the extension .PNT) when the pattern holds a "*".  A key waiting at
// the terminal ends the walk after the entry in hand.
void WalkMailDirectory(RunContext& ctx);

}  // namespace js
