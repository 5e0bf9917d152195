#pragma once

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace quendix {

// A thread that runs a GLib main context of its own, so GSettings and GDBus
// signals arrive whether or not the program's loop iterates GLib's default
// context. Objects whose signals should arrive here are created in `run`.
class GlibThread {
 public:
  GlibThread();
  ~GlibThread();
  GlibThread(const GlibThread&) = delete;
  GlibThread& operator=(const GlibThread&) = delete;

  // Runs `work` on the thread with its context as the thread default and
  // returns when it has finished.
  void run(const std::function<void()>& work);

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace quendix
