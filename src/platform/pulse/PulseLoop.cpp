#include "platform/pulse/PulseLoop.h"

namespace quendix::pulse {

bool await(pa_threaded_mainloop* loop, pa_operation* op) {
  if (!op) return false;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
  const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return done;
}

std::string sourceName(pa_threaded_mainloop* loop, pa_context* context, std::uint32_t index) {
  struct Lookup {
    pa_threaded_mainloop* loop;
    std::string name;
  } lookup{loop, {}};
  await(loop, pa_context_get_source_info_by_index(
                  context, index,
                  [](pa_context*, const pa_source_info* info, int, void* u) {
                    auto* l = static_cast<Lookup*>(u);
                    if (info && info->name) l->name = info->name;
                    pa_threaded_mainloop_signal(l->loop, 0);
                  },
                  &lookup));
  return lookup.name;
}

}  // namespace quendix::pulse
