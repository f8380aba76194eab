// The HTTP data server: a small HTTP/1.0 server that hands the caster workbook, the current
// result workbook and a one-line status page (the solver's step counter) to other programs.
//
// Wire format (kept exact, other programs parse it):
//   - one request per connection, answered with "HTTP/1.0 <code>" (no reason phrase) and closed;
//   - a request line without a protocol ("GET /") is answered with the status line and the body
//     only, no header lines; a protocol that does not begin with "HTTP/" gets no answer;
//   - with a protocol the headers are, in this order: Content-type, Content-length, Connection,
//     Date, Server, then an empty line;
//   - "/" is the status page, "/CASTER.XLSX" and "/DC01" the caster workbook, "/DATA.XLSX" and
//     "/DD01" the result workbook (paths compared upper-cased, so any letter case matches); every
//     other path is answered 200 with an empty "Text/Html" body.
//
// Threads: one listener thread runs all socket work (accept, receive, send) asynchronously;
// the workbook writers run on a small pool of worker threads so that a slow writer never holds
// up the other connections. Stop() closes every connection and joins all threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tavora {

class TInitData;
class TTCPHttpThrdXLS;  // one accepted connection (internal)

/// Where the server takes its answers from. Each writer returns the complete body.
///
/// Contract for the two workbook writers:
///   - they run on the server's worker threads, possibly several at once and concurrently with
///     the solver, so each must build its workbook from a consistent state: from the immutable
///     snapshot the solver publishes after each output, or while holding the model lock; never
///     from arrays a solver thread may be writing;
///   - a writer that cannot produce its workbook (no result yet, no model) throws; the client then
///     gets no answer and its connection is closed, the server goes on serving;
///   - a writer that is not set counts as failing;
///   - Stop() waits for writers that are running, so a writer must not wait for something that
///     only ends after the server has stopped, and must never call Stop() itself.
/// The step counter is read on the listener thread: it must be cheap and never block (read an
/// atomic). If it throws, the client gets no answer.
struct THttpDataSources {
  std::function<std::string()> CasterWorkbook;  ///< .xlsx bytes of the caster description
  std::function<std::string()> ResultWorkbook;  ///< .xlsx bytes of the current result workbook
  std::function<long long()> StepCounter;       ///< the solver's step counter
};

/// Settings of the server; the defaults are those of the running program.
struct THttpServerOptions {
  std::string BindAddress = "127.0.0.1";  ///< address to listen on (this computer by default)
  int Port = 0;                         ///< TCP port; 0 = any free port (see Port())
  /// Longest wait for each receive step (the request line, each header line, the body) and
  /// for each send.
  std::chrono::milliseconds ReceiveTimeout{120'000};
  /// Connections held at once. At the cap a new connection closes the oldest one that is not
  /// having its workbook written (an idle or slow client), so silent clients cannot lock others
  /// out; when every held connection is being answered, the new one is closed.
  std::size_t MaxConnections = 256;
  std::size_t MaxLineBytes = 8 * 1024;     ///< longest request line or header line, bytes
  std::size_t MaxHeaderBytes = 64 * 1024;  ///< request line plus all header lines, bytes
  long long MaxBodyBytes = 1024 * 1024;    ///< largest accepted Content-Length, bytes
  int WorkerThreads = 2;                   ///< threads that run the workbook writers
};

/// The listener of the HTTP data server.
class TTCPHttpDaemonXLS {
 public:
  explicit TTCPHttpDaemonXLS(THttpDataSources sources, THttpServerOptions options = {});
  ~TTCPHttpDaemonXLS();  // Stop()
  TTCPHttpDaemonXLS(const TTCPHttpDaemonXLS&) = delete;
  TTCPHttpDaemonXLS& operator=(const TTCPHttpDaemonXLS&) = delete;

  /// Binds, listens and starts the threads. false (and an error report) when the address cannot
  /// be bound; true when serving, or already serving.
  bool Start();
  /// Closes the listener and every connection, waits for running writers, joins the threads.
  /// Safe to call more than once; the server can be started again afterwards.
  void Stop();

  bool Running() const;
  /// The port actually bound (useful with Port = 0); 0 when not running.
  int Port() const;
  /// Connections currently held (for tests and status displays).
  std::size_t ConnectionCount() const;

  const THttpServerOptions& Options() const { return options_; }

  /// The answer to one request: the status code, the header lines (without CR LF) and the body.
  struct TResponse {
    int Code = 200;
    std::string ContentType;
    std::string Body;
  };
  /// Fills the answer for the method and the upper-cased URI (the method is not looked at).
  /// Throws when the body cannot be produced. Runs the workbook writers on the calling thread.
  static TResponse ProcessHttpRequest(std::string_view method, std::string_view uri,
                                      const THttpDataSources& sources);
  /// True when the upper-cased URI names one of the two workbooks (their writers may be slow).
  static bool IsWorkbookPath(std::string_view uri);

  /// The six-line status page for a step counter.
  static std::string StatusPage(long long step_counter);
  /// Local time in the RFC 822 form with English names and a numeric zone, e.g.
  /// "Sun, 13 Dec 2026 15:04:05 +0100".
  static std::string Rfc822Date(std::chrono::system_clock::time_point when);

  TInitData* FOwner = nullptr;

 private:
  friend class TTCPHttpThrdXLS;
  struct TImpl;

  THttpDataSources sources_;
  THttpServerOptions options_;
  mutable std::mutex mutex_;  // guards impl_ against Start/Stop racing with the queries
  std::unique_ptr<TImpl> impl_;
};

}  // namespace tavora
