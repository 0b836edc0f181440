// Where the wall time of a run goes, for the benchmark: one stopwatch per
// phase of the work, the time between two switches going to the phase that
// was current.  Off unless Enable()d; switching a clock that is off costs a
// test and nothing else, so the phases stay marked in the normal run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace js {

enum class Phase : int {
  kStart,    // start-up: configuration, rule automaton, locks, log
  kWalk,     // the walk itself: directory lists, busy flags, log lines
  kRead,     // opening and reading packets
  kTest,     // indexing packets and testing their messages
  kFile,     // writing the spam archive
  kRewrite,  // writing rewritten packets under temporary names
  kSync,     // bringing written files to stable storage
  kReplace,  // renaming rewritten packets over their originals
  kEnd,      // the end sequence: summary, report, log
  kCount
};

class PhaseClock {
 public:
  // A monotonic clock in nanoseconds.
  using Now = int64_t (*)();
  static int64_t SteadyNow();

  // Starts timing now, in kStart.
  void Enable(Now now = SteadyNow);
  bool enabled() const { return now_ != nullptr; }

  // Makes phase current; returns the phase that was.
  Phase Switch(Phase phase) {
    const Phase previous = current_;
    if (now_ != nullptr) Account();
    current_ = phase;
    return previous;
  }

  // Nanoseconds spent in phase so far (the current one up to the last
  // switch).
  int64_t Spent(Phase phase) const { return spent_[static_cast<size_t>(phase)]; }

  // "phases start 0.012 walk 0.034 ... total 1.234": seconds per phase,
  // after accounting the current one up to now.
  std::string Report();

 private:
  void Account();

  Now now_ = nullptr;
  Phase current_ = Phase::kStart;
  int64_t since_ = 0;
  std::array<int64_t, static_cast<size_t>(Phase::kCount)> spent_{};
};

// Makes a phase current for a scope and restores the one before.
class PhaseScope {
 public:
  PhaseScope(PhaseClock& clock, Phase phase) : clock_(clock), previous_(clock.Switch(phase)) {}
  ~PhaseScope() { clock_.Switch(previous_); }
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

 private:
  PhaseClock& clock_;
  Phase previous_;
};

}  // namespace js
