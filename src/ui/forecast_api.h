// The JSON API of the Forecast view: POST /api/forecast/start, GET /api/forecast (progress,
// result, advice and the live values beside them), POST /api/forecast/cancel.
#pragma once

#include <mutex>

#include "forecast/forecast_job.h"

namespace httplib {
class Server;
}

namespace tavora {

class TApiRoutes;

class TForecastApi {
 public:
  /// `run_mutex` serialises the run control's calls (a start replaces the live solver).
  void Register(TApiRoutes& http, std::mutex& run_mutex);

 private:
  TForecastJob job_;
};

}  // namespace tavora
