/*
 * Runs a small HTTP server on asio that answers one request per connection: a status page at "/"
 * and two workbooks produced by callbacks in THttpDataSources. Start binds the acceptor, then
 * starts a worker pool and a listener thread that runs the io_context. Each accepted socket
 * becomes a TTCPHttpThrdXLS that reads the request line and headers, each line under its own
 * time-out, drops any announced body, sends the answer, drains the input and closes. Workbook
 * requests are built on the pool and their answers are posted back to the io thread. Stop posts
 * the shutdown onto that thread, joins the pool, releases the work guard and joins the listener.
 */
#include "server/http_daemon_xls.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <list>
#include <thread>
#include <utility>

#include "app/report_message.h"
#include "platform/thread_priority.h"

namespace tavora {

namespace {

using asio::ip::tcp;

// Used for the status page and for every URI ProcessHttpRequest does not know, which gets code 200
// with an empty body.
constexpr std::string_view kContentTypeHtml = "Text/Html";
constexpr std::string_view kContentTypeXlsx =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::string_view kServerName = "Quillon HTTP data server";

// After the answer has gone out the client may still be sending (a body we did not expect):
// closing on unread data would reset the connection and could destroy the answer in flight, so
// the remaining input is read and dropped for a short while before the socket is closed.
constexpr std::chrono::milliseconds kDrainTime{1000};
// More drained input than this closes the socket at once, so a client that keeps sending cannot
// hold the connection for the whole drain time.
constexpr std::size_t kDrainBytes = 64 * 1024;
// An accept that fails (out of descriptors, for example) is retried after this pause instead of
// at once, which would spin the listener thread.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// Changes only the bytes a–z, without any locale, so "/data.xlsx" becomes "/DATA.XLSX" and header
// names compare without regard to case.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Every byte up to 0x20 counts as space, so tabs, CR and control characters are trimmed as well.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The text up to the next single space (trimmed); `rest` keeps what follows that space.
std::string_view FetchWord(std::string_view& rest) {
  // Splits on single spaces only: "GET  /" gives "GET" and then an empty word, because the second
  // space starts the rest; TakeLine rejects that empty URI.
  const auto space = rest.find(' ');
  std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  return TrimSpaces(word);
}

// Three outcomes, so TakeLine can treat a malformed length as no body but refuse one that does not
// fit in a long long.
enum class LengthValue { NotANumber, Value, TooLarge };

// The number after the first space of a "Content-Length:" line.
LengthValue ParseContentLength(std::string_view line, long long& value) {
  // The value begins after the first space, so "Content-Length:12" with no space gives NotANumber.
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return LengthValue::NotANumber;
  const std::string_view digits = TrimSpaces(line.substr(space + 1));
  if (digits.empty()) return LengthValue::NotANumber;
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  // from_chars accepts a leading minus but not a plus, so the plus is skipped; "-5" is parsed as a
  // Value of -5, and TakeLine then stores it as a body_left_ that is not positive, so no body is
  // read.
  if (*first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // For example "99999999999999999999" does not fit in a long long and gives TooLarge, which
  // closes the connection.
  if (ec == std::errc::result_out_of_range) return LengthValue::TooLarge;
  // Trailing text such as "12abc" stops the parse early, so end != last and the header counts as
  // NotANumber.
  if (ec != std::errc{} || end != last) return LengthValue::NotANumber;
  return LengthValue::Value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared state of one running server. Everything except `count` and the pool is touched only on
// the listener thread.

class TTCPHttpThrdXLS;

struct TTCPHttpDaemonXLS::TImpl {
  TImpl(const THttpDataSources& s, const THttpServerOptions& o) : sources(s), options(o) {}

  const THttpDataSources& sources;
  const THttpServerOptions& options;
  asio::io_context io;  // declared first: destroyed last, after everything that uses it
  // Keeps io.run() going after Stop has closed the acceptor and the connections, so that answers
  // posted back by pool workers still find a running loop; Stop releases it only after joining the
  // pool.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_retry{io};
  std::unique_ptr<asio::thread_pool> pool;
  std::thread listener;
  // Holds weak pointers, so the list does not keep connections alive; the pending handlers do that
  // through shared_from_this. Each connection keeps the iterator to its own entry, which stays
  // valid while other entries come and go.
  std::list<std::weak_ptr<TTCPHttpThrdXLS>> connections;  // in order of acceptance
  // Atomic because ConnectionCount reads it from other threads; Start increments it and Close
  // decrements it.
  std::atomic<std::size_t> count{0};
  // Set by the handler that Stop posts; the accept handlers check it so that they do not arm
  // another accept.
  bool stopping = false;
  int port = 0;

  void Accept();
  void Admit(tcp::socket socket);
};

// ---------------------------------------------------------------------------------------------
// One accepted connection: reads one request, answers it, closes.

class TTCPHttpThrdXLS : public std::enable_shared_from_this<TTCPHttpThrdXLS> {
 public:
  // A connection moves from Reading through Producing (workbooks only), Writing and Draining, and
  // can jump to Closed from any state; each completion handler checks the state and ignores a late
  // completion.
  enum class EState { Reading, Producing, Writing, Draining, Closed };

  TTCPHttpThrdXLS(TTCPHttpDaemonXLS::TImpl& server, tcp::socket socket)
      : server_(server), sock_(std::move(socket)), timer_(server.io) {}

  // slot must point to this connection's own entry in server_.connections, because Close erases
  // through it.
  void Start(std::list<std::weak_ptr<TTCPHttpThrdXLS>>::iterator slot) {
    slot_ = slot;
    ++server_.count;
    ArmTimer(server_.options.ReceiveTimeout);
    ReadMore();
  }

  EState State() const { return state_; }

  // Closes the connection without further answer; idempotent. Listener thread only.
  void Close() {
    if (state_ == EState::Closed) return;
    state_ = EState::Closed;
    // Atomic copy of the Closed state, so a pool worker can skip building a workbook for a
    // connection that is already gone.
    closed_.store(true);
    asio::error_code ignored;
    sock_.shutdown(tcp::socket::shutdown_both, ignored);
    sock_.close(ignored);
    timer_.cancel();
    // Only the list entry goes; the object stays alive while its handlers hold shared pointers,
    // and the cancelled operations then complete with errors and find the state Closed.
    server_.connections.erase(slot_);
    --server_.count;
  }

 private:
  enum class EPhase { RequestLine, Headers, Body };

  // cancel cannot recall an expiry whose handler is already queued, so every arm and disarm bumps
  // the generation. If an expiry armed as generation 3 is queued just as ArmTimer moves to
  // generation 4, its handler sees 3 ≠ 4 and returns.
  void ArmTimer(std::chrono::milliseconds timeout) {
    const unsigned generation = ++timer_generation_;
    timer_.expires_after(timeout);
    timer_.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
      if (ec || generation != self->timer_generation_) return;
      self->Close();
    });
  }
  void DisarmTimer() {
    ++timer_generation_;
    timer_.cancel();
  }

  void ReadMore() {
    sock_.async_read_some(asio::buffer(chunk_),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                            self->OnRead(ec, n);
                          });
  }

  // A read that completes after the state has changed is ignored.
  void OnRead(const asio::error_code& ec, std::size_t n) {
    if (state_ != EState::Reading) return;
    if (ec) {  // end of stream, reset or time-out: no answer
      Close();
      return;
    }
    // chunk_ is shared with DrainMore; only one read is outstanding at any time, so the buffer is
    // never filled twice at once.
    input_.append(chunk_.data(), n);
    Consume();
  }

  // Takes complete lines (and then the body) out of the input; reads more when needed.
  void Consume() {
    const auto& o = server_.options;
    while (phase_ != EPhase::Body) {
      const auto eol = input_.find('\n');
      if (eol == std::string::npos) {
        // Refuse an over-long line or head before holding it in memory.
        if (input_.size() > o.MaxLineBytes || head_bytes_ + input_.size() > o.MaxHeaderBytes) {
          Close();
        } else {
          ReadMore();
        }
        return;
      }
      // Includes the newline, so head_bytes_ counts every byte of the head taken so far.
      head_bytes_ += eol + 1;
      if (eol > o.MaxLineBytes || head_bytes_ > o.MaxHeaderBytes) {
        Close();
        return;
      }
      std::string line = input_.substr(0, eol);
      input_.erase(0, eol + 1);
      // Accepts lines ending in CRLF as well as a bare LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!TakeLine(line)) {
        Close();
        return;
      }
      // Each line is its own receive step with its own time-out.
      if (phase_ != EPhase::Body) ArmTimer(o.ReceiveTimeout);
    }
    // Body: read and drop the announced bytes; they are not used.
    if (body_left_ > 0) {
      // For example, with body_left_ at 10000 and 300 bytes buffered, 300 are dropped and 9700
      // remain, so it reads more. The timer is not re-armed after the blank line, so the whole
      // body must arrive within the time-out armed after the last header line.
      const auto take = static_cast<std::size_t>(
          std::min<long long>(body_left_, static_cast<long long>(input_.size())));
      input_.erase(0, take);
      body_left_ -= static_cast<long long>(take);
      if (body_left_ > 0) {
        ReadMore();
        return;
      }
    }
    // Any bytes after the body stay in input_ and are never used.
    Respond();
  }

  // One request or header line; false closes the connection without answer.
  bool TakeLine(const std::string& line) {
    if (phase_ == EPhase::RequestLine) {
      // An empty first line closes the connection; blank lines before the request are not skipped.
      if (line.empty()) return false;
      std::string_view rest = line;
      method_ = std::string(FetchWord(rest));
      uri_ = std::string(FetchWord(rest));
      protocol_ = std::string(FetchWord(rest));
      if (method_.empty() || uri_.empty()) return false;
      // rfind with position 0 is a prefix test: only a protocol that starts with "HTTP/" is
      // accepted.
      if (!protocol_.empty() && protocol_.rfind("HTTP/", 0) != 0) return false;
      phase_ = protocol_.empty() ? EPhase::Body : EPhase::Headers;  // no protocol: no headers
      return true;
    }
    if (line.empty()) {
      phase_ = EPhase::Body;
      return true;
    }
    // Each Content-Length line overwrites body_left_, so with duplicates the last one counts.
    if (UpperAscii(line).rfind("CONTENT-LENGTH:", 0) == 0) {
      long long value = -1;
      switch (ParseContentLength(line, value)) {
        case LengthValue::NotANumber:
          // -1 means no body, so a length that is not a number is treated as none.
          body_left_ = -1;
          break;
        case LengthValue::TooLarge:
          return false;
        case LengthValue::Value:
          // The limit is applied before any body byte is read.
          if (value > server_.options.MaxBodyBytes) return false;
          body_left_ = value;
          break;
      }
    }
    return true;
  }

  void Respond() {
    // No time-out runs while the answer is being produced; Send arms a new one for the write.
    DisarmTimer();
    // The upper-case URI goes on to ProcessHttpRequest, so paths match without regard to case. A
    // query string is not stripped: "/DATA.XLSX?x" is not a workbook path and gets the empty 200
    // page.
    const std::string uri = UpperAscii(uri_);
    if (!TTCPHttpDaemonXLS::IsWorkbookPath(uri)) {
      try {
        // Runs inline on the io thread; an exception closes the connection without an answer.
        Send(TTCPHttpDaemonXLS::ProcessHttpRequest(method_, uri, server_.sources));
      } catch (...) {
        Close();
      }
      return;
    }
    // Workbook writers may take a while: off the listener thread, answered back on it.
    state_ = EState::Producing;
    // The worker reads method_, which is not written again after the request line; the lambda also
    // takes its own copy of the upper-case URI.
    asio::post(*server_.pool, [self = shared_from_this(), uri] {
      // A client polling the workbooks must not take the solver's cores.
      LowerThisThreadPriority();
      auto result = std::make_shared<TTCPHttpDaemonXLS::TResponse>();
      bool ok = false;
      // Skips the workbook writer when the connection was closed while the job waited in the pool
      // queue.
      if (!self->closed_.load()) {
        try {
          *result =
              TTCPHttpDaemonXLS::ProcessHttpRequest(self->method_, uri, self->server_.sources);
          ok = true;
        } catch (...) {
          ok = false;  // no answer; nothing is reported
        }
      }
      // Sends the result back onto the io thread, where Send and Close may run.
      asio::post(self->server_.io, [self, result, ok] {
        // While a connection is Producing it has no read or timer pending and Admit never picks
        // it, so in the code shown only Stop can have closed it.
        if (self->state_ != EState::Producing) return;  // closed meanwhile
        if (ok) {
          self->Send(std::move(*result));
        } else {
          self->Close();
        }
      });
    });
  }

  void Send(TTCPHttpDaemonXLS::TResponse response) {
    state_ = EState::Writing;
    // Always HTTP/1.0 with the code only and no reason phrase, for example "HTTP/1.0 200".
    output_ = "HTTP/1.0 " + std::to_string(response.Code) + "\r\n";
    // A request line without a protocol gets only the status line and the body, with no header
    // block.
    if (!protocol_.empty()) {
      output_ += "Content-type: " + response.ContentType + "\r\n";
      output_ += "Content-length: " + std::to_string(response.Body.size()) + "\r\n";
      output_ += "Connection: close\r\n";
      output_ +=
          "Date: " + TTCPHttpDaemonXLS::Rfc822Date(std::chrono::system_clock::now()) + "\r\n";
      output_ += "Server: " + std::string(kServerName) + "\r\n";
      output_ += "\r\n";
    }
    output_ += response.Body;
    // ReceiveTimeout also bounds the write; when it expires the connection is closed.
    ArmTimer(server_.options.ReceiveTimeout);
    asio::async_write(sock_, asio::buffer(output_),
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                        if (self->state_ != EState::Writing) return;
                        if (ec) {
                          self->Close();
                        } else {
                          self->Drain();
                        }
                      });
  }

  void Drain() {
    state_ = EState::Draining;
    output_.clear();
    output_.shrink_to_fit();
    asio::error_code ignored;
    // Shutting down the send side marks the end of the answer for the client while input can still
    // be read and dropped.
    sock_.shutdown(tcp::socket::shutdown_send, ignored);
    // The drain lasts the shorter of one second and ReceiveTimeout.
    ArmTimer(std::min(kDrainTime, server_.options.ReceiveTimeout));
    DrainMore();
  }
  void DrainMore() {
    sock_.async_read_some(asio::buffer(chunk_),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                            if (self->state_ != EState::Draining) return;
                            self->drained_ += n;
                            // Any error, end of stream included, closes the socket, and so does a
                            // client that sends 70000 bytes here, more than the 65536 allowed.
                            if (ec || self->drained_ > kDrainBytes) {
                              self->Close();
                            } else {
                              self->DrainMore();
                            }
                          });
  }

  TTCPHttpDaemonXLS::TImpl& server_;
  tcp::socket sock_;
  asio::steady_timer timer_;
  unsigned timer_generation_ = 0;
  std::list<std::weak_ptr<TTCPHttpThrdXLS>>::iterator slot_;
  EState state_ = EState::Reading;
  std::atomic<bool> closed_{false};  // read by the worker threads
  EPhase phase_ = EPhase::RequestLine;
  std::array<char, 4096> chunk_{};
  std::string input_;
  std::size_t head_bytes_ = 0;
  // -1 means no body was announced.
  long long body_left_ = -1;
  std::size_t drained_ = 0;
  std::string method_, uri_, protocol_;
  std::string output_;
};

// ---------------------------------------------------------------------------------------------

void TTCPHttpDaemonXLS::TImpl::Accept() {
  // The handler captures this; TImpl outlives every handler because Stop joins the listener thread
  // before TImpl is destroyed.
  acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
    // After Stop closes the acceptor, the aborted accept returns here without arming another.
    if (stopping || !acceptor.is_open()) return;
    if (ec) {  // accept errors are ignored; try again after a pause
      accept_retry.expires_after(kAcceptRetry);
      accept_retry.async_wait([this](const asio::error_code& wait_ec) {
        if (!wait_ec && !stopping) Accept();
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

void TTCPHttpDaemonXLS::TImpl::Admit(tcp::socket socket) {
  // A MaxConnections of 0 counts as 1. With a limit of 2 and one connection Producing and one
  // Reading, the Reading one is closed and the newcomer is admitted.
  if (connections.size() >= std::max<std::size_t>(options.MaxConnections, 1)) {
    // Make room by closing the oldest connection that is only waiting on its client.
    std::shared_ptr<TTCPHttpThrdXLS> victim;
    for (const auto& weak : connections) {
      auto c = weak.lock();
      if (c && c->State() != TTCPHttpThrdXLS::EState::Producing) {
        victim = std::move(c);
        break;
      }
    }
    if (!victim) {  // every slot is being answered: refuse the newcomer
      asio::error_code ignored;
      socket.close(ignored);
      return;
    }
    victim->Close();
  }
  auto connection = std::make_shared<TTCPHttpThrdXLS>(*this, std::move(socket));
  connections.push_back(connection);
  // Passes the entry just pushed, so the connection can later erase itself.
  connection->Start(std::prev(connections.end()));
}

// ---------------------------------------------------------------------------------------------

TTCPHttpDaemonXLS::TTCPHttpDaemonXLS(THttpDataSources sources, THttpServerOptions options)
    : sources_(std::move(sources)), options_(std::move(options)) {}

TTCPHttpDaemonXLS::~TTCPHttpDaemonXLS() { Stop(); }

bool TTCPHttpDaemonXLS::Start() {
  std::lock_guard lock(mutex_);
  // A second Start while the server runs changes nothing and reports success.
  if (impl_) return true;
  auto impl = std::make_unique<TImpl>(sources_, options_);
  try {
    // Port 0 passes this check and lets the system choose; the port actually bound is read back
    // below.
    if (options_.Port < 0 || options_.Port > 65535) throw std::out_of_range("port out of range");
    const tcp::endpoint endpoint(asio::ip::make_address(options_.BindAddress),
                                 static_cast<unsigned short>(options_.Port));
    impl->acceptor.open(endpoint.protocol());
    // Lets the server bind again while sockets from an earlier run linger in TIME_WAIT.
    impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl->acceptor.bind(endpoint);
    impl->acceptor.listen();
    impl->port = impl->acceptor.local_endpoint().port();
    if (!endpoint.address().is_loopback())
      ReportMessage(kKindWarning, 927,
                    "HTTP data server listens beyond this computer on " + options_.BindAddress +
                        ": anyone who reaches it can fetch the caster and result workbooks");
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 711,
                  "HTTP data server cannot listen on " + options_.BindAddress + ":" +
                      std::to_string(options_.Port) + ": " + e.what());
    return false;
  }
  // At least one worker, so workbook requests are always served.
  impl->pool = std::make_unique<asio::thread_pool>(std::max(options_.WorkerThreads, 1));
  impl->Accept();
  // The thread gets a raw pointer because impl moves into impl_; Stop joins the thread before the
  // TImpl is destroyed.
  TImpl* raw = impl.get();
  impl->listener = std::thread([raw] {
    // An exception that escapes a handler is reported and run() is entered again; run() returns
    // normally only when no work is left, after Stop has released the guard.
    for (;;) {
      try {
        raw->io.run();
        return;
      } catch (const std::exception& e) {  // handlers catch their own; this is a last guard
        ReportMessage(kKindError, 712, std::string("HTTP data server: ") + e.what());
      } catch (...) {
        ReportMessage(kKindError, 712, "HTTP data server: unknown failure");
      }
    }
  });
  // impl_ is set only after listening has succeeded; on failure the TImpl is destroyed before any
  // thread has started.
  impl_ = std::move(impl);
  return true;
}

void TTCPHttpDaemonXLS::Stop() {
  std::unique_ptr<TImpl> impl;
  {
    std::lock_guard lock(mutex_);
    // Taking ownership under the lock lets only one of several concurrent Stop calls do the
    // shutdown, and Running reports false at once.
    impl = std::move(impl_);
  }
  if (!impl) return;
  TImpl* raw = impl.get();
  // Posted so that the acceptor and the connections are closed on the io thread, where their state
  // lives.
  asio::post(raw->io, [raw] {
    raw->stopping = true;
    asio::error_code ignored;
    raw->acceptor.close(ignored);
    raw->accept_retry.cancel();
    // Close erases the front entry itself, so the loop moves on; entries whose connection no
    // longer exists are popped here.
    while (!raw->connections.empty()) {
      if (auto c = raw->connections.front().lock()) {
        c->Close();  // erases itself from the list
      } else {
        raw->connections.pop_front();
      }
    }
  });
  // Writers still running finish (their answers are dropped); queued ones see the closed flag.
  raw->pool->join();
  raw->work.reset();
  // Returns once the guard is gone and the remaining handlers have completed.
  raw->listener.join();
  // Destroying the context drops the handlers still queued, and with them the last connections.
}

bool TTCPHttpDaemonXLS::Running() const {
  std::lock_guard lock(mutex_);
  return impl_ != nullptr;
}

int TTCPHttpDaemonXLS::Port() const {
  std::lock_guard lock(mutex_);
  return impl_ ? impl_->port : 0;
}

std::size_t TTCPHttpDaemonXLS::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return impl_ ? impl_->count.load() : 0;
}

bool TTCPHttpDaemonXLS::IsWorkbookPath(std::string_view uri) {
  // Expects the upper-case URI; each workbook has two paths.
  return uri == "/CASTER.XLSX" || uri == "/DC01" || uri == "/DATA.XLSX" || uri == "/DD01";
}

TTCPHttpDaemonXLS::TResponse TTCPHttpDaemonXLS::ProcessHttpRequest(
    std::string_view /*method*/, std::string_view uri, const THttpDataSources& sources) {
  TResponse response;
  response.Code = 200;
  response.ContentType = std::string(kContentTypeHtml);
  if (uri == "/") {
    response.Body = StatusPage(sources.StepCounter ? sources.StepCounter() : 0);
  } else if (uri == "/CASTER.XLSX" || uri == "/DC01") {
    response.ContentType = std::string(kContentTypeXlsx);
    // A missing writer throws; both callers then close the connection without an answer.
    if (!sources.CasterWorkbook) throw std::runtime_error("no caster workbook writer");
    response.Body = sources.CasterWorkbook();
  } else if (uri == "/DATA.XLSX" || uri == "/DD01") {
    response.ContentType = std::string(kContentTypeXlsx);
    if (!sources.ResultWorkbook) throw std::runtime_error("no result workbook writer");
    response.Body = sources.ResultWorkbook();
  }
  return response;
}

std::string TTCPHttpDaemonXLS::StatusPage(long long step_counter) {
  std::string page;
  page += "<html><head><title>Tavora</title>\r\n";
  page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n";
  page += "</head><body>\r\n";
  // A counter value of 42, for example, gives "<p>$G:42</p>"; without a StepCounter source it is
  // 0.
  page += "<p>$G:" + std::to_string(step_counter) + "</p>\r\n";
  page += "</body>\r\n";
  page += "</html>\r\n";
  return page;
}

// Formats local time with a numeric UTC offset: a tm_gmtoff of -19800 s gives offset_min -330 and
// abs_min 330, printed as "-0530".
std::string TTCPHttpDaemonXLS::Rfc822Date(std::chrono::system_clock::time_point when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  const long offset_min = local.tm_gmtoff / 60;
  const long abs_min = offset_min < 0 ? -offset_min : offset_min;
  char text[64];
  // The % 7 and % 12 keep the name indices inside the tables.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset_min < 0 ? '-' : '+', abs_min / 60, abs_min % 60);
  return text;
}

}  // namespace tavora
