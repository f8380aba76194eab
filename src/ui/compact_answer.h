// Large JSON answers (the result views' data) compressed quickly and sent as they are.
//
// The HTTP library would otherwise compress every answer itself, preferring brotli at its highest
// quality when the browser offers it: seconds of processor time for the half megabyte of a
// temperature map, taken from the solver. gzip with run-length matches only packs the same map
// to less than half in a few milliseconds; on loopback or a plant network that is the better
// trade.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tavora {

/// `text` in the gzip format, fastest level, run-length matches only; nullopt when zlib fails.
std::optional<std::string> GzipFast(const std::string& text);

/// Sends `json_text` as "application/json", gzip-compressed when the request accepts gzip, with
/// "Cache-Control: no-store".
void SendCompactJson(const httplib::Request& req, httplib::Response& res, std::string json_text);

/// Sends a small answer (a status, a list, a refusal) as "application/json" as it is, with
/// "Cache-Control: no-store": uncompressed, so that the server spends no time packing it.
void SendJson(httplib::Response& res, const nlohmann::json& body);

}  // namespace tavora
