// The JSON routes of the transient input:
//   POST /api/transient  {"values": {"<name>": <number or text>, ...}, "source": "<sender>"}
//        changes from outside (the plant link, an operator's tool) written into the model as the
//        editors write them, under the model lock, taken up at the solver's next pass. Answer 200
//        {"accepted": [names], "refused": [{"name", "reason"}]}; 409 when no run is going or the
//        calculation mode does not take outside changes (only "Transient" does); 400 for a body
//        not of this form.
//   GET  /api/transient  the calculation mode, the transient file and how far it has played.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace tavora {

class TApiRoutes;

struct TTransientProgress;

/// `run_mutex` serialises the run control's calls and the model writes of the user interface.
void RegisterTransientApi(TApiRoutes& http, std::mutex& run_mutex);

/// The progress as the simulation panel reads it.
nlohmann::json TransientProgressJson(const TTransientProgress& progress);

}  // namespace tavora
