/*
 * Accepts the run context and returns at once, without any effect.
 */
#include "driver/operator_report.h"

namespace js {

void WriteOperatorReport(RunContext&) {}

}  // namespace js
