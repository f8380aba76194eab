/*
 * Records every route registered through it as a method and pattern, and hands that route to the
 * wrapped httplib server. Each registration returns the table so that calls can be chained.
 * Routes() and Bypassed() let a test compare what was recorded with the routes it expects.
 */
#include "ui/api_routes.h"

namespace tavora {

TApiRoutes& TApiRoutes::Get(const std::string& pattern, httplib::Server::Handler handler) {
  routes_.push_back({"GET", pattern});
  http_.Get(pattern, std::move(handler));
  return *this;
}

TApiRoutes& TApiRoutes::Post(const std::string& pattern, httplib::Server::Handler handler) {
  routes_.push_back({"POST", pattern});
  http_.Post(pattern, std::move(handler));
  return *this;
}

TApiRoutes& TApiRoutes::Post(const std::string& pattern,
                             httplib::Server::HandlerWithContentReader handler) {
  routes_.push_back({"POST", pattern});
  http_.Post(pattern, std::move(handler));
  return *this;
}

TApiRoutes& TApiRoutes::Put(const std::string& pattern, httplib::Server::Handler handler) {
  routes_.push_back({"PUT", pattern});
  http_.Put(pattern, std::move(handler));
  return *this;
}

TApiRoutes& TApiRoutes::Delete(const std::string& pattern, httplib::Server::Handler handler) {
  routes_.push_back({"DELETE", pattern});
  http_.Delete(pattern, std::move(handler));
  return *this;
}

// Each conversion counts as a bypass, whether or not any route is then registered on the server.
TApiRoutes::operator httplib::Server&() {
  ++bypassed_;
  return http_;
}

}  // namespace tavora
