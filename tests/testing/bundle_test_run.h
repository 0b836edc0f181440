// TestRun for the bundle tests: ProcessBundle and ClearWorkDirectory over
// the run's parts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bundles/bundle.h"
#include "swapexec/swap_exec.h"
#include "testing/test_run.h"

namespace js::testing {

class BundleTestRun : public TestRun {
 public:
  using TestRun::TestRun;

  // Every bundle test's run goes on: none meets a fatal stop.
  void Bundle(const std::string& path) {
    const FatalStop stopped =
        ProcessBundle(host, Settings(), Inbound(), record, spam, pending, read_ahead, busy_flags,
                      mail_files, journal, swap_engine, path);
    EXPECT_TRUE(stopped.ok()) << stopped.line();
  }

  bool ClearWork() {
    bool clear = false;
    EXPECT_TRUE(ClearWorkDirectory(host, Settings(), record.output, pending, journal, &clear).ok());
    return clear;
  }

  SwapEngine* swap_engine = nullptr;  // none: archivers never swap
};

}  // namespace js::testing
