// The cooling control's part of the JSON API. `GET /api/control` (`?history=1` adds the set-points
// of the run so far) is what the views and the plant link read: the mode, whether the set-points
// fell back, and per zone target, computed surface temperature, set-point, actual flow, curve
// flow and limits. `POST /api/control` chooses the mode ({"mode": "target"}; a running simulation
// takes it at its next output) and edits the targets and loop parameters
// ({"parameters": {"MAX_RATE": 0.3}, "zones": [{"zone": 3, "T_TARGET": 950}]}).
#pragma once

#include <mutex>
#include <nlohmann/json_fwd.hpp>

namespace httplib {
class Server;
}  // namespace httplib

namespace tavora {

class TApiRoutes;

class TCoolingControl;
struct TControlStatus;

/// The status as the API answers it.
nlohmann::json ControlStatusJson(const TControlStatus& s);
/// The parameters with their keys, captions, units and ranges.
nlohmann::json ControlParametersJson(const TCoolingControl& control, int zones);

void RegisterControlApi(TApiRoutes& http, std::mutex& run_mutex);

}  // namespace tavora
