// JUNKSIFT: filters junk mail out of FidoNet packets and ARCmail bundles.
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/host.h"
#include "platform/memory_policy.h"

int main(int argc, char** argv) {
  js::KeepFreedMemoryForReuse();
  js::Host& host = js::RealHost();
  std::vector<std::string> args(argv + 1, argv + argc);
  return js::RunJunksift(host, args);
}
