// The web UI server: serves the built front end, the help folder and the JSON API under /api/
// on its own thread, with the checks of TUiGuard in front of every request.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace tavora {

class TApiRoutes;
struct TApiRoute;
class TUiApi;
class TUiGuard;
class TUiHttpServer;

/// How the server keeps a few slow or silent clients from holding every worker.
struct TConnectionLimits {
  int Workers = 12;                 ///< requests answered at once
  std::size_t MaxConnections = 96;  ///< accepted and not yet closed; beyond it: 503 at once
  std::size_t MaxHeadBytes = 32 * 1024;           ///< request line and headers
  std::chrono::milliseconds HeadDeadline{10000};  ///< request line and headers, from their start
  std::chrono::milliseconds RequestDeadline{60000};  ///< the whole request, body included
  std::chrono::milliseconds WriteDeadline{120000};   ///< the whole answer
  /// A request younger than this is never cut to make room (a page's own requests send their
  /// headers at once).
  std::chrono::milliseconds Grace{1000};
  int ListenBacklog = 128;
};

struct TUiOptions {
  std::string Host = "127.0.0.1";
  int Port = 8080;  ///< 0: any free port
  /// Folder of the built front end (index.html and its assets).
  std::filesystem::path WebRoot;
  std::size_t MaxBody = 64 * 1024;         ///< bytes of a request body
  std::size_t MaxPictureBody = 16u << 20;  ///< bytes of a picture sent for "Export JPG"
  TConnectionLimits Connections;
  /// Folder in which the folders chosen in the page must lie, for this run (empty: the
  /// settings' root, else the working folder).
  std::string FolderRoot;
};

class TUiServer {
 public:
  explicit TUiServer(TUiOptions options);
  ~TUiServer();  // Stop
  TUiServer(const TUiServer&) = delete;
  TUiServer& operator=(const TUiServer&) = delete;

  /// Binds and starts serving; false, with a report, when the address cannot be bound.
  bool Start();
  void Stop();

  int Port() const { return port_; }
  /// The address to open in a browser.
  std::string Address() const;
  const std::string& Token() const;
  /// The JSON API's routes as registered (after Start), and how often a registration took the
  /// HTTP server around the route table (its routes then go unrecorded).
  const std::vector<TApiRoute>& ApiRoutes() const;
  int ApiRoutesBypassed() const;

 private:
  void Routes();
  bool BodyAllowed(const httplib::Request& req) const;
  void ServeFile(const std::filesystem::path& root, const std::string& name, void* response) const;

  TUiOptions options_;
  int port_ = 0;
  std::unique_ptr<TUiHttpServer> http_;
  std::unique_ptr<TUiGuard> guard_;
  std::unique_ptr<TApiRoutes> routes_;
  std::unique_ptr<TUiApi> api_;
  std::thread thread_;
};

/// The folder of the built front end: `configured` when given, else "web" next to the program,
/// else the source tree's "web/dist" beside the build folder.
std::filesystem::path FindWebRoot(const std::filesystem::path& configured);
/// Copies the shipped user's manual into the help folder when that has no index.html yet.
void InstallHelp(const std::filesystem::path& help_folder);

}  // namespace tavora
