// Archive type detection on any bytes: the file path through the host and
// the probe built from the bytes agree, and the result is a known type.
#include <cstdint>
#include <string>

#include "bundles/archive_detect.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace js;
  static fuzz::MemoryHost* host = new fuzz::MemoryHost;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ArchiveType from_bytes = ClassifyProbe(ProbeFromBytes(bytes));
  FUZZ_CHECK(from_bytes <= kArchiveTypeCount, "a known type");
  FUZZ_CHECK(ArchiveTypeName(from_bytes).size() == 3, "a three-letter name");
  host->files["/mail/0001f00d.mo0"] = bytes;
  FUZZ_CHECK(DetectArchiveType(*host, "/mail/0001f00d.mo0") == from_bytes,
             "file and bytes agree");
  return 0;
}
