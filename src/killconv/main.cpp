// KILLCONV: converts the kill list of QWIRN.OT into JUNKSIFT.INC.
#include "killconv/killconv.h"
#include "platform/host.h"

int main() {
  js::Host& host = js::RealHost();
  host.Exit(js::RunKillConv(host));
}
