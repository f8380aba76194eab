// The plant link's part of the JSON API: the model's results as the gateway publishes them to the
// plant, and the gateway's reports, which join the model's own messages and log.
#pragma once

#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace httplib {
class Server;
}  // namespace httplib

namespace tavora {

class TApiRoutes;

class TInitData;

/// Message codes the gateway may report under (its own range).
inline constexpr int kLinkCodeFirst = 560;
inline constexpr int kLinkCodeLast = 579;

/// The live results the link publishes: whether a run goes, the output count and simulated
/// time, the heat's speed and casting temperature, the pool and metallurgical lengths, the shell
/// at the mould exit, the surface temperatures at the pyrometers, the unbending point, the end
/// of the cage and the end of each cooling zone. A quantity that has no value (no run yet, a
/// point outside the machine) is null.
nlohmann::json LinkOutputs(TInitData& model, bool running);

/// True when a report from the gateway may enter the message list: kind "M", "W" or "E", a code
/// of the link's range, a text of one line of at most 1000 characters.
bool LinkReportAllowed(std::string_view kind, int code, std::string_view text);

/// GET /api/link/outputs and POST /api/link/report. `run_mutex` orders the reads with the run
/// control (no start replaces the model meanwhile).
void RegisterLinkApi(TApiRoutes& http, std::mutex& run_mutex);

}  // namespace tavora
