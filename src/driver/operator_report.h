#pragma once

#include "driver/run_context.h"

namespace js {

// Posts REPORT.TXT as a private netmail to the operator when a netmail
// directory is configured and something was removed.  Called with the
// program's directory current, after REPORT.TXT was closed.
void WriteOperatorReport(RunContext& ctx);

}  // namespace js
