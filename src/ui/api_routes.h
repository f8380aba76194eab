// The JSON API's routes as they are registered: every route of /api/ goes through this table,
// which hands it to the HTTP server and keeps its method and pattern, so that the API's test can
// hold the registered routes against the OpenAPI document.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

namespace tavora {

struct TApiRoute {
  std::string Method;   ///< "GET", "POST", …
  std::string Pattern;  ///< the path's regular expression as registered
};

class TApiRoutes {
 public:
  explicit TApiRoutes(httplib::Server& http) : http_(http) {}

  TApiRoutes& Get(const std::string& pattern, httplib::Server::Handler handler);
  TApiRoutes& Post(const std::string& pattern, httplib::Server::Handler handler);
  TApiRoutes& Post(const std::string& pattern, httplib::Server::HandlerWithContentReader handler);
  TApiRoutes& Put(const std::string& pattern, httplib::Server::Handler handler);
  TApiRoutes& Delete(const std::string& pattern, httplib::Server::Handler handler);

  /// The server itself, for a registration that has not been moved onto this table yet: its
  /// routes are not recorded, and the API's test says so.
  operator httplib::Server&();

  const std::vector<TApiRoute>& Routes() const { return routes_; }
  /// How often the server was taken around the table.
  int Bypassed() const { return bypassed_; }

 private:
  httplib::Server& http_;
  std::vector<TApiRoute> routes_;
  int bypassed_ = 0;
};

}  // namespace tavora
