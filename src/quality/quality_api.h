// The quality in the JSON API: GET /api/quality (the last evaluation, the last hour and the
// settings in use; the Quality and Soft reduction views and the plant link read it) and
// GET /api/quality/report (the heat's report page, to print).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace httplib {
class Server;
}

namespace tavora {

class TApiRoutes;

struct TQualityState;
struct TQualityHistoryPoint;

nlohmann::json QualityJson(const TQualityState& state,
                           const std::vector<TQualityHistoryPoint>& history);

void RegisterQualityApi(TApiRoutes& http);

}  // namespace tavora
