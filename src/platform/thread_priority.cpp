/*
 * Lowers the calling thread alone, through its kernel thread id, and only when that lowers its
 * priority.
 */
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace tavora {

void LowerThisThreadPriority() {
  const auto self = static_cast<id_t>(gettid());
  // getpriority may return -1 as a valid nice value, so only errno tells a failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (errno == 0 && current < kBackgroundNice) setpriority(PRIO_PROCESS, self, kBackgroundNice);
}

}  // namespace tavora
