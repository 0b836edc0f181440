// TestRun for the bundle tests: ProcessBundle and ClearWorkDirectory over
// the run's parts.
#pragma once

#include <string>

#include "bundles/bundle.h"
#include "swapexec/swap_exec.h"
#include "testing/test_run.h"

namespace js::testing {

class BundleTestRun : public TestRun {
 public:
  using TestRun::TestRun;

  void Bundle(const std::string& path) {
    ProcessBundle(host, Settings(), Inbound(), record, spam, pending, read_ahead, busy_flags,
                  mail_files, journal, swap_engine, path);
  }

  bool ClearWork() { return ClearWorkDirectory(host, Settings(), record.output, pending, journal); }

  SwapEngine* swap_engine = nullptr;  // none: archivers never swap
};

}  // namespace js::testing
