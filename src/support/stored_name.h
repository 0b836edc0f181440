// The built-in names kept enciphered in the program (the robots whose mail
// is protected).  Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace js {

// Decodes a stored name; the result has the length of the stored text.
// The cipher is its own inverse: decoding a plain name with the same three
// values gives its stored form.
std::string DecodeStoredName(std::string_view stored, uint32_t key, uint16_t add, uint16_t step);

}  // namespace js
