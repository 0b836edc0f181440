// A helper thread that takes no asynchronous signal.
//
// The program's stop signals, and a SIGINT it blocks while break checking
// is off, must reach the thread that runs the program and nothing else: a
// helper thread with those signals unblocked would take them in its place
// (a blocked SIGINT would end the process there, a second stop signal
// would miss the running archiver).  So a helper starts with every signal
// blocked.
#pragma once

#include <pthread.h>

#include <functional>

namespace js {

class QuietThread {
 public:
  QuietThread() = default;
  ~QuietThread() { Join(); }
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;

  // Runs work on a new thread; false when none could be made (resource
  // limits): work is then not run, and the caller does it itself.
  bool Start(std::function<void()> work);
  // Waits for the thread's end, if one was started.
  void Join();
  // Lets the thread run on alone: it ends by itself, and its work (which
  // it owns) must touch nothing that goes with this object.
  void Detach();

 private:
  static void* Run(void* work);

  pthread_t id_{};
  bool started_ = false;
};

}  // namespace js
