// KILLCONV: converts the kill list of QWIRN.OT into JUNKSIFT.INC.
#include <string>
#include <vector>

#include "killconv/killconv.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  js::Host& host = js::RealHost();
  std::vector<std::string> args(argv + 1, argv + argc);
  return js::RunKillConv(host, args);
}
