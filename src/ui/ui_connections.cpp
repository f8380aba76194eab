#include "ui/ui_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/report_message.h"

namespace tavora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCodeConnectionsFull = 923;
constexpr int kCodeWorkerFailed = 922;
/// A full server is said at most this often, not once per refused connection.
constexpr std::chrono::seconds kFullReportPause{60};
/// How often a connection waiting for its head looks whether others wait for a worker.
constexpr std::chrono::milliseconds kCrowdCheck{250};

// Set on the accepting thread while it closes a connection beyond the cap.
thread_local bool refusing = false;
// When the connection a worker runs was accepted.
thread_local Clock::time_point accepted_at{};

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Waits for `events` on the socket until the deadline; false on time-out or error.
bool WaitFor(socket_t sock, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{sock, events, 0};
    const int n = ::poll(&p, 1, RemainingMs(deadline));
    if (n > 0) return true;
    if (n == 0 && Clock::now() >= deadline) return false;
    if (n < 0 && errno != EINTR) return false;
  }
}

void Address(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

void SendAll(socket_t sock, std::string_view text) {
  // A best effort on a connection being closed: never waits.
  (void)::send(sock, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void CloseSocket(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The worker threads. Jobs are the accepted connections; one beyond the cap is closed at once on
// the accepting thread, and when every worker is taken the oldest slow head makes room.

class TUiHttpServer::TPool : public httplib::TaskQueue {
 public:
  explicit TPool(TUiHttpServer& server) : server_(server) {
    for (int i = 0; i < std::max(server.limits_.Workers, 1); ++i)
      threads_.emplace_back([this] { Work(); });
  }
  ~TPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    bool full = false;
    std::size_t waiting = 0;
    {
      std::lock_guard lock(server_.mutex_);
      full = server_.held_ >= std::max<std::size_t>(server_.limits_.MaxConnections, 1);
      if (!full) {
        ++server_.held_;
        jobs_.push_back({Clock::now(), std::move(fn)});
        waiting = server_.held_ > threads_.size() ? server_.held_ - threads_.size() : 0;
      }
    }
    if (full) return Refuse(fn);
    cv_.notify_one();
    // Every connection waiting for a worker gets one that a slow head held.
    if (waiting > 0) server_.CutOldestHeads(waiting, true);
  }

  void shutdown() override {
    {
      std::lock_guard lock(server_.mutex_);
      if (stopping_) return;
      stopping_ = true;
      server_.closing_ = true;
    }
    // Heads still coming would hold the stop for their whole deadline.
    server_.CutOldestHeads(SIZE_MAX, false);
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void Work() {
    for (;;) {
      TJob job;
      {
        std::unique_lock lock(server_.mutex_);
        cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      accepted_at = job.Accepted;
      try {
        job.Run();
      } catch (const std::exception& e) {
        ReportMessage(kKindError, kCodeWorkerFailed, std::string("Request failed: ") + e.what());
      } catch (...) {
        ReportMessage(kKindError, kCodeWorkerFailed, "Request failed");
      }
      std::lock_guard lock(server_.mutex_);
      --server_.held_;
    }
  }

  // The job closes its socket with a short answer when it runs on the accepting thread.
  void Refuse(std::function<void()>& fn) {
    refusing = true;
    fn();
    refusing = false;
    const auto now = Clock::now();
    if (last_full_report_ == Clock::time_point{} || now - last_full_report_ > kFullReportPause) {
      last_full_report_ = now;
      ReportMessage(kKindWarning, kCodeConnectionsFull,
                    "User interface: " + std::to_string(server_.limits_.MaxConnections) +
                        " connections held, further ones are refused");
    }
  }

  struct TJob {
    Clock::time_point Accepted;
    std::function<void()> Run;
  };

  TUiHttpServer& server_;
  std::vector<std::thread> threads_;
  std::deque<TJob> jobs_;  // guarded by the server's mutex
  std::condition_variable cv_;
  bool stopping_ = false;
  Clock::time_point last_full_report_{};  // the accepting thread's
};

// ---------------------------------------------------------------------------------------------
// One connection's reading and writing. The request line and headers must arrive within the
// head deadline and byte budget; the whole request within the request deadline; the answer
// within the write deadline.

class TUiHttpServer::TStream : public httplib::Stream {
 public:
  TStream(TUiHttpServer& server, socket_t sock)
      : server_(server),
        sock_(sock),
        start_(Clock::now()),
        head_deadline_(start_ + std::min(server.limits_.HeadDeadline,
                                         server.limits_.RequestDeadline)),
        request_deadline_(start_ + server.limits_.RequestDeadline) {
    server_.HeadStarted(sock_);
  }
  ~TStream() override { EndHead(); }

  bool HeadTooLarge() const { return head_too_large_; }

  bool is_readable() const override {
    return in_head_ ? HeadReadable() : WaitFor(sock_, POLLIN, request_deadline_);
  }
  bool is_writable() const override {
    return WaitFor(sock_, POLLOUT,
                   write_deadline_.value_or(Clock::now() + server_.limits_.WriteDeadline));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (in_head_) size = std::min(size, server_.limits_.MaxHeadBytes + 1 - head_bytes_);
    if (size == 0 || !is_readable()) return -1;
    ssize_t n;
    do {
      n = ::recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && in_head_) ScanHead(ptr, static_cast<std::size_t>(n));
    return n;
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!write_deadline_) write_deadline_ = Clock::now() + server_.limits_.WriteDeadline;
    if (!WaitFor(sock_, POLLOUT, *write_deadline_)) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      Address(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      Address(address, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // The head ends at its first empty line ("\r\n\r\n" or "\n\n"); bytes read past it belong to
  // the body.
  void ScanHead(const char* ptr, std::size_t n) {
    for (std::size_t i = 0; i < n && in_head_; ++i) {
      const char c = ptr[i];
      ++head_bytes_;
      if (c == '\n') {
        if (line_empty_) EndHead();
        line_empty_ = true;
      } else if (c != '\r') {
        line_empty_ = false;
      }
    }
    if (in_head_ && head_bytes_ > server_.limits_.MaxHeadBytes) head_too_large_ = true;
  }

  void EndHead() {
    if (!in_head_) return;
    in_head_ = false;
    server_.HeadEnded(sock_);
  }

  // More of the head, until its deadline; but a connection accepted longer than the grace ago
  // that has nothing more to read gives its worker up at once while other connections wait for
  // one, so that a crowd of slow clients is worked through instead of being waited for.
  bool HeadReadable() const {
    for (;;) {
      if (WaitFor(sock_, POLLIN, Clock::now())) return true;
      const auto now = Clock::now();
      if (now >= head_deadline_) return false;
      if (now - accepted_ >= server_.limits_.Grace && server_.Crowded()) return false;
      if (WaitFor(sock_, POLLIN, std::min(head_deadline_, now + kCrowdCheck))) return true;
    }
  }

  TUiHttpServer& server_;
  socket_t sock_;
  Clock::time_point accepted_ = accepted_at == Clock::time_point{} ? Clock::now() : accepted_at;
  Clock::time_point start_, head_deadline_, request_deadline_;
  std::optional<Clock::time_point> write_deadline_;
  bool in_head_ = true;
  bool line_empty_ = false;
  bool head_too_large_ = false;
  std::size_t head_bytes_ = 0;
};

// ---------------------------------------------------------------------------------------------

TUiHttpServer::TUiHttpServer(TConnectionLimits limits) : limits_(limits) {
  new_task_queue = [this] { return new TPool(*this); };
  // Only this process may take the port: a second program bound to it as well would be handed
  // part of the connections.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

TUiHttpServer::~TUiHttpServer() = default;

int TUiHttpServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // The library listens with a backlog of five; a burst of connections must not be dropped
  // before they are accepted.
  if (bound > 0) ::listen(svr_sock_, limits_.ListenBacklog);
  return bound;
}

std::size_t TUiHttpServer::Held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool TUiHttpServer::Crowded() const {
  std::lock_guard lock(mutex_);
  return held_ > static_cast<std::size_t>(std::max(limits_.Workers, 1));
}

void TUiHttpServer::HeadStarted(socket_t sock) {
  std::lock_guard lock(mutex_);
  heads_[sock] = THead{accepted_at == Clock::time_point{} ? Clock::now() : accepted_at, closing_};
  if (closing_) ::shutdown(sock, SHUT_RDWR);
}

void TUiHttpServer::HeadEnded(socket_t sock) {
  std::lock_guard lock(mutex_);
  heads_.erase(sock);
}

void TUiHttpServer::CutOldestHeads(std::size_t count, bool after_grace) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  std::vector<std::map<socket_t, THead>::iterator> slow;
  for (auto it = heads_.begin(); it != heads_.end(); ++it)
    if (!it->second.Cut && (!after_grace || now - it->second.Start >= limits_.Grace))
      slow.push_back(it);
  std::sort(slow.begin(), slow.end(),
            [](const auto& a, const auto& b) { return a->second.Start < b->second.Start; });
  slow.resize(std::min(slow.size(), count));
  for (auto& it : slow) {
    // The socket stays open until its worker has left this list, so the number names it still.
    it->second.Cut = true;
    ::shutdown(it->first, SHUT_RDWR);
  }
}

bool TUiHttpServer::process_and_close_socket(socket_t sock) {
  if (refusing) {
    SendAll(sock, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    CloseSocket(sock);
    return false;
  }
  bool answered = false;
  {
    TStream stream(*this, sock);
    bool closed = false;
    try {
      answered = process_request(stream, true, closed, nullptr);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, kCodeWorkerFailed, std::string("Request failed: ") + e.what());
    }
    if (!answered && stream.HeadTooLarge())
      SendAll(sock,
              "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n");
  }
  CloseSocket(sock);
  return answered;
}

}  // namespace tavora
