// The JSON API of a heat's replay from the archive view: POST /api/replay starts the replay of a
// channel log of the output folder, GET /api/replay tells how it goes and, once done, its report.
#pragma once

#include <mutex>

#include "transient/replay_job.h"

namespace tavora {

class TApiRoutes;

class TReplayApi {
 public:
  TReplayApi();
  /// `run_mutex` serialises the reads of the settings against the editors' writes.
  void Register(TApiRoutes& http, std::mutex& run_mutex);

 private:
  TReplayJob job_;
};

}  // namespace tavora
