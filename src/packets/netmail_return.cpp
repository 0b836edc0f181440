/*
 * Returns at once, with no answer written and the context untouched.
 */
#include "packets/netmail_return.h"

namespace js {

void ReturnNetmail(RunContext&, const PackedMessage&) {}

}  // namespace js
