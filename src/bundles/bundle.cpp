#include "bundles/bundle.h"

namespace js {

void ProcessBundle(RunContext&, const std::string&) {}

void ClearWorkPackets(RunContext&) {}

}  // namespace js
