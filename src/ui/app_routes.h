// The application's own routes beside the views': the run's file buttons that say what they
// wrote and where, "Exit", and the page's own failures.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace tavora {

class TApiRoutes;

/// "Save result": the workbook's name and folder into `answer`; false when the refusal (514,
/// nothing computed yet) or the failure has been sent instead. The caller holds the run mutex.
bool SaveResult(nlohmann::json& answer, httplib::Response& res);

/// "Write boundary": the folder of the six files into `answer`; false when the refusal (no
/// boundary conditions assembled yet) or the failure has been sent instead.
bool SaveBoundary(nlohmann::json& answer, httplib::Response& res);

/// POST /api/exit and POST /api/client-error.
void RegisterAppRoutes(TApiRoutes& http, std::mutex& run_mutex);

}  // namespace tavora
