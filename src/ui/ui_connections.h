// The connections of the user interface's server: its own worker threads, a cap on the
// connections held, deadlines for reading a request, and room made for a new connection by
// cutting the oldest one still sending its request line and headers. A few clients that send
// their headers slowly (or never) must not hold every worker while the page waits.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "ui/ui_server.h"  // TConnectionLimits

namespace tavora {

/// An httplib server whose connections follow TConnectionLimits. Reading and writing go through
/// this class's own stream; httplib parses and routes as usual.
class TUiHttpServer : public httplib::Server {
 public:
  explicit TUiHttpServer(TConnectionLimits limits);
  ~TUiHttpServer() override;

  /// Binds (port 0: any free port) and listens with the longer backlog; the port, or -1.
  int Bind(const std::string& host, int port);

  const TConnectionLimits& Limits() const { return limits_; }
  /// Connections accepted and not yet closed.
  std::size_t Held() const;
  /// Connections wait for a worker.
  bool Crowded() const;

 private:
  class TPool;
  class TStream;
  friend class TPool;
  friend class TStream;

  bool process_and_close_socket(socket_t sock) override;

  /// Closes up to `count` connections still sending their heads, the oldest first (with
  /// `after_grace`: of those accepted longer than the grace ago).
  void CutOldestHeads(std::size_t count, bool after_grace);
  void HeadStarted(socket_t sock);
  void HeadEnded(socket_t sock);

  struct THead {
    std::chrono::steady_clock::time_point Start;
    bool Cut = false;
  };

  TConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::map<socket_t, THead> heads_;  ///< sockets still sending their request line and headers
  std::size_t held_ = 0;             ///< accepted, not yet closed (queued or being answered)
  bool closing_ = false;             ///< the server stops: heads are cut as they start
};

}  // namespace tavora
