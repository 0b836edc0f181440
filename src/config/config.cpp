// Names of the archive type codes.
#include "config/config.h"

namespace js {

std::string ArchiveTypeName(int type) {
  static constexpr const char* kNames[kArchiveTypeCount + 1] = {
      "???", "DWC", "ZOO", "ZIP", "ARC", "PAK", "LZH",
      "ARJ", "SQZ", "RAR", "UC2", "JAR", "ACE"};
  if (type < 0 || type > kArchiveTypeCount) return {};
  return kNames[type];
}

}  // namespace js
