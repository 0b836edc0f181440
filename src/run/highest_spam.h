// SPAMMED/HIGHEST.DAT: the number of the last spam packet filed, one
// signed 32-bit little-endian record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace js {

// 0 when the file is missing, empty or unreadable.
int32_t LoadHighestSpamNumber(Host& host, const std::string& path);
// Creates the file anew with the single record.  A file that cannot be
// created is left as it was, and that is no failure (Ok): the number in it
// stands.  A failed write, sync or close is returned: the file, cut to
// nothing when it was created, may now be empty or torn.
Status SaveHighestSpamNumber(Host& host, const std::string& path, int32_t value);

}  // namespace js
