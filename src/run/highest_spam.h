// SPAMMED/HIGHEST.DAT: the number of the last spam packet filed, one
// signed 32-bit little-endian record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace js {

// 0 when the file is missing, empty or unreadable.
int32_t LoadHighestSpamNumber(Host& host, const std::string& path);
// Creates the file anew with the single record; failures are silent.
void SaveHighestSpamNumber(Host& host, const std::string& path, int32_t value);

}  // namespace js
