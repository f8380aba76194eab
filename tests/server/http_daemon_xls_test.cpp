// The HTTP data server over real loopback sockets: the exact wire format, the paths, the requests
// that get no answer, and clients that misbehave while others are served.
#include "server/http_daemon_xls.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using namespace std::chrono_literals;

// ---- a plain blocking client ------------------------------------------------------------------

class Client {
 public:
  // Turns the millisecond timeout into a timeval and applies it to both receive and send, so a
  // server that stops answering makes recv or send fail instead of hanging the test. The result of
  // connect is kept rather than asserted, so tests can check that a stopped server refuses.
  explicit Client(int port, std::chrono::milliseconds receive_timeout = 10s) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{};
    // Whole seconds go in tv_sec and the rest in microseconds: 1500 ms gives tv_sec 1 and tv_usec
    // 500000, and the default 10 s gives 10 and 0.
    tv.tv_sec = static_cast<long>(receive_timeout.count() / 1000);
    tv.tv_usec = static_cast<long>(receive_timeout.count() % 1000) * 1000;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only loopback is ever dialled, matching the address the fixture forces on the server.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  // The socket is closed even when connect failed. Copying is deleted so that each descriptor is
  // closed exactly once.
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return connected_; }

  /// Sends all bytes; false once the server has closed (reset / broken pipe).
  bool Send(std::string_view bytes) {
    // send may take fewer bytes than offered, so the loop drops what was sent and tries again
    // until nothing is left.
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
      // would end the test process.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      // Zero or an error, including a send timeout, stops at once. Bytes already sent stay sent,
      // and the caller only learns false.
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Shuts only the write side: the server sees end of input while the client can still read
  // whatever it answers.
  void HalfClose() { ::shutdown(fd_, SHUT_WR); }

  /// Everything up to the server's close. `closed` is false when the receive timed out instead.
  std::string ReadAll(bool* closed = nullptr) {
    std::string out;
    char buf[8192];
    for (;;) {
      // Reads until recv returns 0 (orderly close) or fails. A receive timeout from SO_RCVTIMEO
      // also ends the loop, with whatever had arrived.
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      // Reset counts as closed because a server that drops a connection with unread input may
      // reset it instead of closing it cleanly. Any other error, such as the timeout, leaves
      // closed false.
      if (closed) *closed = n == 0 || errno == ECONNRESET;
      return out;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

/// One request, the whole answer.
std::string Exchange(int port, std::string_view request) {
  // The client never half-closes, so the exchange only ends when the server closes after its
  // answer or when the 10 s receive timeout runs out.
  Client c(port);
  EXPECT_TRUE(c.Connected());
  c.Send(request);
  return c.ReadAll();
}

// Holds the status line, every later header line in order, and everything after the blank line.
struct Parsed {
  std::string status;
  std::vector<std::string> headers;
  std::string body;
};

/// Splits an answer with headers at the first empty line.
Parsed Parse(const std::string& answer) {
  Parsed p;
  // With no blank line the result stays empty, so an answer without headers (a request without
  // protocol) parses to an empty status and body.
  const auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string::npos) return p;
  // The head keeps the last header's CR LF so the loop finds an end for every line. For "HTTP/1.0
  // 200\r\nA: b\r\n\r\nXY" the blank line is found at 18, the head is the first 20 bytes, the body
  // is "XY", the status is "HTTP/1.0 200" and the only header is "A: b".
  std::string head = answer.substr(0, head_end + 2);
  p.body = answer.substr(head_end + 4);
  std::size_t pos = 0;
  bool first = true;
  while (pos < head.size()) {
    const auto eol = head.find("\r\n", pos);
    std::string line = head.substr(pos, eol - pos);
    (first ? p.status : p.headers.emplace_back()) = line;
    first = false;
    pos = eol + 2;
  }
  return p;
}

// The content type every workbook path is expected to carry.
constexpr std::string_view kXlsx =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// ---- fixture --------------------------------------------------------------------------------

class HttpServer : public ::testing::Test {
 protected:
  // Fixed bytes for both workbooks. The result bytes hold CR LF and a NUL, so the length 22 is
  // passed explicitly to keep the bytes after the NUL and to show the body is sent as raw bytes.
  // The step counter reads the fixture's atomic, so a test changes the status page just by storing
  // into counter.
  THttpDataSources Sources() {
    THttpDataSources s;
    s.CasterWorkbook = [] { return std::string("caster-bytes"); };
    s.ResultWorkbook = [] { return std::string("result-bytes\r\n\0binary", 22); };
    s.StepCounter = [this] { return counter.load(); };
    return s;
  }
  // Port 0 lets the system pick a free port, which is read back after Start. Each test therefore
  // has its own listener, and the loopback address is forced whatever the caller set.
  void StartServer(THttpDataSources sources, THttpServerOptions options = {}) {
    options.BindAddress = "127.0.0.1";
    options.Port = 0;
    server = std::make_unique<TTCPHttpDaemonXLS>(std::move(sources), options);
    ASSERT_TRUE(server->Start());
    port = server->Port();
    ASSERT_GT(port, 0);
  }
  void StartServer() { StartServer(Sources()); }

  /// Waits (bounded) until the server holds `n` connections.
  bool WaitForConnections(std::size_t n) {
    // Polls for up to 500 × 10 ms, about 5 s, because the server drops finished connections on its
    // own schedule. The count must match exactly, not just reach n.
    for (int i = 0; i < 500; ++i) {
      if (server->ConnectionCount() == n) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The status page tests expect $G:1234, which is this starting value.
  std::atomic<long long> counter{1234};
  std::unique_ptr<TTCPHttpDaemonXLS> server;
  int port = 0;
};

// ---- wire format ----------------------------------------------------------------------------

TEST_F(HttpServer, StatusPageWithProtocolHasExactHeadersInOrder) {
  StartServer();
  const Parsed p = Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(p.status, "HTTP/1.0 200");
  // An HTTP/1.0 request gets exactly five headers, in this order. The status line has a code but
  // no reason phrase.
  ASSERT_EQ(p.headers.size(), 5u);
  EXPECT_EQ(p.headers[0], "Content-type: Text/Html");
  // The length is checked against the received body, so the header must count its bytes exactly.
  EXPECT_EQ(p.headers[1], "Content-length: " + std::to_string(p.body.size()));
  EXPECT_EQ(p.headers[2], "Connection: close");
  // The date needs English weekday and month names, a two-digit day, a four-digit year and a
  // numeric zone offset rather than a zone name.
  EXPECT_TRUE(std::regex_match(
      p.headers[3],
      std::regex(
          R"(Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d [+-]\d{4})")))
      << p.headers[3];
  EXPECT_EQ(p.headers[4], "Server: Quillon HTTP data server");
  EXPECT_EQ(p.body,
            "<html><head><title>Tavora</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n"
            "</head><body>\r\n"
            "<p>$G:1234</p>\r\n"
            "</body>\r\n"
            "</html>\r\n");
}

TEST_F(HttpServer, StatusPageFollowsTheStepCounter) {
  StartServer();
  // The counter changes between requests, so each request must read the step counter again instead
  // of keeping the value seen at start.
  counter = 0;
  EXPECT_NE(Exchange(port, "GET /\r\n").find("<p>$G:0</p>\r\n"), std::string::npos);
  counter = 999999;
  EXPECT_NE(Exchange(port, "GET /\r\n").find("<p>$G:999999</p>\r\n"), std::string::npos);
}

TEST_F(HttpServer, RequestWithoutProtocolGetsNoHeaders) {
  StartServer();
  // LF alone ends a line as well as CR LF.
  for (const char* request : {"GET /\r\n", "GET /\n", "POST /\r\nContent-Length: 5\r\n\r\n"}) {
    SCOPED_TRACE(request);
    // Even the POST with Content-Length 5 is answered while its five body bytes are never sent, so
    // a request without protocol is answered after its first line, with no headers before the
    // page.
    EXPECT_EQ(Exchange(port, request), "HTTP/1.0 200\r\n" + TTCPHttpDaemonXLS::StatusPage(1234));
  }
}

TEST_F(HttpServer, PathsInAnyLetterCase) {
  StartServer();
  // The same 22 bytes the fixture's writer returns, NUL included.
  const std::string result("result-bytes\r\n\0binary", 22);
  struct Case {
    const char* uri;
    std::string type;
    std::string body;
  };
  // Each path is matched case-insensitively against the whole URI. Anything else, including a
  // query string, a trailing slash or "//", still gets 200 with an empty Text/Html body.
  const Case cases[] = {
      {"/dc01", std::string(kXlsx), "caster-bytes"},
      {"/DC01", std::string(kXlsx), "caster-bytes"},
      {"/Caster.Xlsx", std::string(kXlsx), "caster-bytes"},
      {"/CASTER.XLSX", std::string(kXlsx), "caster-bytes"},
      {"/dd01", std::string(kXlsx), result},
      {"/data.xlsx", std::string(kXlsx), result},
      {"/other", "Text/Html", ""},
      {"/dc01?x=1", "Text/Html", ""},  // a query string prevents the match
      {"/dc01/", "Text/Html", ""},
      {"//", "Text/Html", ""},
  };
  for (const auto& c : cases) {
    for (const char* protocol : {"HTTP/1.0", "HTTP/1.1"}) {
      SCOPED_TRACE(std::string(c.uri) + " " + protocol);
      const Parsed p = Parse(
          Exchange(port, std::string("GET ") + c.uri + " " + protocol + "\r\nHost: x\r\n\r\n"));
      // The status line says HTTP/1.0 even when the request said HTTP/1.1.
      EXPECT_EQ(p.status, "HTTP/1.0 200");
      ASSERT_EQ(p.headers.size(), 5u);
      EXPECT_EQ(p.headers[0], "Content-type: " + c.type);
      EXPECT_EQ(p.headers[1], "Content-length: " + std::to_string(c.body.size()));
      EXPECT_EQ(p.body, c.body);
    }
  }
  // Without a protocol the workbook comes straight after the status line.
  EXPECT_EQ(Exchange(port, "GET /dc01\r\n"), "HTTP/1.0 200\r\ncaster-bytes");
}

TEST_F(HttpServer, RequestBodyIsReadAndIgnored) {
  StartServer();
  const std::string expected_body = TTCPHttpDaemonXLS::StatusPage(1234);
  struct Case {
    const char* name;
    std::vector<std::string> parts;  // sent one after another with a pause
  };
  // The header name is matched in any case. A value that is not a plain non-negative number after
  // "Content-Length: " means no body is read, and exactly 1048576 bytes is still accepted.
  const Case cases[] = {
      {"five-byte body", {"POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello"}},
      {"body in a later packet", {"POST / HTTP/1.0\r\ncontent-length: 5\r\n\r\n", "hel", "lo"}},
      {"no number: no body read", {"POST / HTTP/1.0\r\nContent-Length: abc\r\n\r\n"}},
      {"no space: no body read", {"POST / HTTP/1.0\r\nContent-Length:5\r\n\r\n"}},
      {"negative: no body read", {"POST / HTTP/1.0\r\nContent-Length: -4\r\n\r\n"}},
      {"zero", {"POST / HTTP/1.0\r\nContent-Length: 0\r\n\r\n"}},
      {"exactly the cap",
       {"POST / HTTP/1.0\r\nContent-Length: 1048576\r\n\r\n" + std::string(1048576, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(port);
    for (const auto& part : c.parts) {
      client.Send(part);
      // The pause makes each part arrive in its own read, so the server must put the head and the
      // body together across several receives.
      std::this_thread::sleep_for(20ms);
    }
    // Whatever body was sent, the answer is the status page for counter 1234.
    EXPECT_EQ(Parse(client.ReadAll()).body, expected_body);
  }
}

// ---- requests that get no answer ------------------------------------------------------------

TEST_F(HttpServer, BadRequestsAreClosedWithoutAnswer) {
  StartServer();
  // A hundred filler lines of just over 1000 bytes each give a head of about 101 KB, while the
  // request line stays short.
  std::string many_headers = "GET / HTTP/1.0\r\n";
  for (int i = 0; i < 100; ++i) many_headers += "X-Filler: " + std::string(1000, 'a') + "\r\n";
  many_headers += "\r\n";
  struct Case {
    const char* name;
    std::string request;
    bool half_close;
  };
  // The half-closed cases are incomplete requests. The end of input must make the server give up
  // at once, because otherwise it would wait its 120 s default receive timeout and the client's 5
  // s would expire first, leaving closed false.
  const Case cases[] = {
      {"protocol not HTTP", "GET / FTP/1.0\r\n\r\n", false},
      {"protocol in lower case", "GET / http/1.0\r\n\r\n", false},
      {"empty request line", "\r\nGET / HTTP/1.0\r\n\r\n", false},
      {"no URI", "GET\r\n", false},
      {"double space: empty URI", "GET  / HTTP/1.0\r\n\r\n", false},
      {"body beyond 1 MiB", "POST / HTTP/1.0\r\nContent-Length: 1048577\r\n\r\n", false},
      {"length out of range", "POST / HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       false},
      {"request line too long", "GET /" + std::string(20000, 'a') + " HTTP/1.0\r\n\r\n", false},
      {"header block too large", many_headers, false},
      {"body cut short", "POST / HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc", true},
      {"head cut short", "GET / HTTP/1.0\r\nHost: x\r\n", true},
      {"request line cut short", "GET / HTTP/1.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(port, 5s);
    client.Send(c.request);
    if (c.half_close) client.HalfClose();
    bool closed = false;
    EXPECT_EQ(client.ReadAll(&closed), "");
    // closed separates a server that dropped the connection from one still waiting, which would
    // end the read by timeout.
    EXPECT_TRUE(closed) << "the server should close, not wait";
  }
  // After all these refusals no connection lingers, and a normal request is still answered.
  EXPECT_TRUE(WaitForConnections(0));
  EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
}

TEST_F(HttpServer, OversizedRequestIsRefusedWithoutReadingIt) {
  StartServer();
  // An endless request line: the server must close long before 64 MiB have been sent.
  Client client(port, 5s);
  const std::string chunk(64 * 1024, 'a');
  // Starts a request line and never ends it. Each 64 KiB chunk is sent until Send fails or 64 MiB
  // have gone out.
  client.Send("GET /");
  std::size_t sent = 0;
  while (sent < (64u << 20) && client.Send(chunk)) sent += chunk.size();
  // Reaching 64 MiB would mean the server kept taking bytes of a line it could never accept.
  EXPECT_LT(sent, 64u << 20);
  EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
}

TEST_F(HttpServer, FailingBodyWriterClosesWithoutAnswerAndServerGoesOn) {
  THttpDataSources sources = Sources();
  // Every data source fails here: two throw and one is missing.
  sources.ResultWorkbook = []() -> std::string { throw std::runtime_error("no result yet"); };
  sources.CasterWorkbook = nullptr;  // not plugged in: counts as failing
  sources.StepCounter = []() -> long long { throw std::runtime_error("no model"); };
  StartServer(std::move(sources));
  // Both workbook paths and the status page need a failing source. Each gets no bytes at all, not
  // even the status line, so nothing is written before the body has been produced.
  for (const char* request : {"GET /DATA.XLSX HTTP/1.0\r\n\r\n", "GET /dd01\r\n",
                              "GET /dc01 HTTP/1.0\r\n\r\n", "GET / HTTP/1.0\r\n\r\n"}) {
    SCOPED_TRACE(request);
    bool closed = false;
    Client client(port, 5s);
    client.Send(request);
    EXPECT_EQ(client.ReadAll(&closed), "");
    EXPECT_TRUE(closed);
  }
  // A path that needs no source is still answered, and no failed connection is left open.
  EXPECT_EQ(Exchange(port, "GET /other\r\n"), "HTTP/1.0 200\r\n");
  EXPECT_TRUE(WaitForConnections(0));
}

// ---- a real workbook ------------------------------------------------------------------------

TEST_F(HttpServer, CasterWorkbookReadsBack) {
  THttpDataSources sources = Sources();
  // Builds a real two-sheet workbook so the test can show its bytes come through the answer
  // unchanged and still load.
  sources.CasterWorkbook = [] {
    Workbook book;
    Sheet& config = book.AddSheet("CONFIG");
    config.SetCurrentFormat(CellFormat::F1);
    config.SetText(0, 0, "KEY");
    config.SetCurrentFormat(CellFormat::Default);
    config.SetText(0, 1, "TCPPORTSERVER");
    config.SetInteger(1, 1, 8090);
    Sheet& caster = book.AddSheet("TAV_CASTER");
    caster.SetFloat(2, 3, 12.5);
    return book.SaveToBytes();
  };
  StartServer(std::move(sources));
  const Parsed p = Parse(Exchange(port, "GET /dc01 HTTP/1.1\r\n\r\n"));
  ASSERT_EQ(p.status, "HTTP/1.0 200");
  EXPECT_EQ(p.headers[0], "Content-type: " + std::string(kXlsx));
  // A body altered in transfer, for example by an added or dropped byte, would make this load fail
  // or the checks below differ.
  const Workbook back = Workbook::FromBytes(p.body, "HTTP answer");
  ASSERT_EQ(back.SheetCount(), 2);
  EXPECT_EQ(back.At(0).Name(), "CONFIG");
  EXPECT_EQ(back.At(0).AsText(0, 1), "TCPPORTSERVER");
  EXPECT_EQ(back.At(0).AsInteger(1, 1), 8090);
  EXPECT_EQ(back.At(1).Name(), "TAV_CASTER");
  EXPECT_EQ(back.At(1).AsFloat(2, 3), 12.5);
}

// The writers' side of the contract: the solver publishes immutable snapshots and a writer
// takes one whole, so a workbook served while the "solver" keeps stepping is never torn.
TEST_F(HttpServer, ResultWorkbookFromPublishedSnapshotIsConsistentUnderLoad) {
  struct Snapshot {
    long long step = 0;
    std::vector<double> field;
  };
  // Published under a mutex, as the store does (GCC 12's atomic<shared_ptr> hides its lock in
  // the pointer's bits, which ThreadSanitizer reports as a race).
  std::mutex published_mutex;
  // Each step replaces the whole snapshot pointer. A snapshot is never changed after it is made,
  // so a reader holding a pointer keeps a fixed state.
  std::shared_ptr<const Snapshot> published =
      std::make_shared<const Snapshot>(Snapshot{0, std::vector<double>(40, 0.0)});
  std::atomic<bool> stop{false};
  // Each snapshot has all 40 values equal to its own step, so a workbook mixing two steps would
  // show differing cells.
  std::thread solver([&] {
    for (long long step = 1; !stop; ++step) {
      auto next = std::make_shared<const Snapshot>(
          Snapshot{step, std::vector<double>(40, static_cast<double>(step))});
      {
        std::lock_guard lock(published_mutex);
        published = std::move(next);
      }
      counter = step;
    }
  });
  THttpDataSources sources = Sources();
  // Only the pointer copy is done under the lock. The workbook is built from that one snapshot
  // outside it, so the solver keeps publishing while a request is served.
  sources.ResultWorkbook = [&] {
    std::shared_ptr<const Snapshot> snap;
    {
      std::lock_guard lock(published_mutex);
      snap = published;
    }
    Workbook book;
    Sheet& sheet = book.AddSheet("T_CW");
    sheet.SetInteger(0, 0, snap->step);
    for (int i = 0; i < static_cast<int>(snap->field.size()); ++i) {
      // Lays the 40 values out as i % 8 and 1 + i / 8, so index 17 goes to (1, 3), clear of cell
      // (0, 0), which holds the step.
      sheet.SetFloat(i % 8, 1 + i / 8, snap->field[static_cast<std::size_t>(i)]);
    }
    return book.SaveToBytes();
  };
  StartServer(std::move(sources));
  std::atomic<int> consistent{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        const Parsed p = Parse(Exchange(port, "GET /DATA.XLSX HTTP/1.0\r\n\r\n"));
        const Workbook back = Workbook::FromBytes(p.body, "HTTP answer");
        const Sheet& sheet = back.At(0);
        // A missing step cell reads as -1, which no field value equals, so that workbook counts as
        // inconsistent.
        const double step = static_cast<double>(sheet.AsInteger(0, 0).value_or(-1));
        bool same = true;
        for (int k = 0; k < 40; ++k) same = same && sheet.AsFloat(k % 8, 1 + k / 8) == step;
        if (same) ++consistent;
      }
    });
  }
  for (auto& c : clients) c.join();
  // The solver is stopped only after every client has finished, so it keeps stepping through all
  // the requests.
  stop = true;
  solver.join();
  // Four clients with five requests each: all 20 workbooks must have every value equal to their
  // step.
  EXPECT_EQ(consistent.load(), 20);
}

// ---- load and misbehaving clients -----------------------------------------------------------

TEST_F(HttpServer, BurstFromConcurrentClientsIsAllAnswered) {
  StartServer();
  const std::string page = TTCPHttpDaemonXLS::StatusPage(1234);
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  // Twenty clients with ten requests each, rotating over three request kinds by (t + i) % 3, so
  // all 200 must come back right.
  for (int t = 0; t < 20; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        switch ((t + i) % 3) {
          case 0:
            if (Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).body == page) ++good;
            break;
          case 1:
            if (Parse(Exchange(port, "GET /DC01 HTTP/1.0\r\n\r\n")).body == "caster-bytes") ++good;
            break;
          default:
            if (Exchange(port, "GET /other\r\n") == "HTTP/1.0 200\r\n") ++good;
        }
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(good.load(), 200);
  EXPECT_TRUE(WaitForConnections(0));
}

TEST_F(HttpServer, SilentClientTimesOutWhileOthersAreServed) {
  THttpServerOptions options;
  // A short receive timeout so both stalled clients are dropped well within the test's own waits.
  options.ReceiveTimeout = 300ms;
  StartServer(Sources(), options);
  Client silent(port, 10s);
  Client half(port, 10s);
  half.Send("GET / HTTP/1.0\r\nHost: x\r\n");  // never finishes its head
  // Both stalled connections must be held before the others are tried, so the requests below run
  // while they wait.
  ASSERT_TRUE(WaitForConnections(2));
  // Others are answered at once while the two wait.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
  }
  const auto t0 = std::chrono::steady_clock::now();
  bool closed = false;
  EXPECT_EQ(silent.ReadAll(&closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(half.ReadAll(&closed), "");
  EXPECT_TRUE(closed);
  // Both were closed by the server's 300 ms timeout, long before their own 10 s receive timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST_F(HttpServer, EachReceiveStepHasItsOwnTimeout) {
  THttpServerOptions options;
  options.ReceiveTimeout = 400ms;
  StartServer(Sources(), options);
  // Four steps of 150 ms each: together longer than the time-out, each one well within it.
  Client client(port, 10s);
  for (const char* part :
       {"GET / HTTP/1.0\r\n", "Host: x\r\n", "Content-Length: 2\r\n", "\r\n", "ab"}) {
    client.Send(part);
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_EQ(Parse(client.ReadAll()).status, "HTTP/1.0 200");
}

TEST_F(HttpServer, AtTheCapTheOldestIdleConnectionMakesRoom) {
  THttpServerOptions options;
  options.MaxConnections = 4;
  StartServer(Sources(), options);
  std::vector<std::unique_ptr<Client>> idle;
  // Each connection is waited for before the next opens, so their age order is known.
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<Client>(port, 2s));
    ASSERT_TRUE(WaitForConnections(static_cast<std::size_t>(i + 1)));
  }
  // A fifth connection at the cap of four is still served, by closing the oldest idle one.
  EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
  bool closed = false;
  EXPECT_EQ(idle[0]->ReadAll(&closed), "");
  EXPECT_TRUE(closed) << "the oldest idle client made room";
  // The fifth connection has closed after its answer, leaving the three younger idle ones.
  EXPECT_TRUE(WaitForConnections(3));  // the three younger ones are still held
  // They can still finish their request.
  idle[3]->Send("GET /dc01\r\n");
  EXPECT_EQ(idle[3]->ReadAll(), "HTTP/1.0 200\r\ncaster-bytes");
}

TEST_F(HttpServer, SlowWriterDoesNotHoldUpOthers) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> entered{0};
  THttpDataSources sources = Sources();
  // This writer blocks until the test releases it, keeping one request busy inside a data source.
  sources.ResultWorkbook = [&] {
    ++entered;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    return std::string("late");
  };
  StartServer(std::move(sources));
  auto slow = std::async(std::launch::async,
                         [&] { return Exchange(port, "GET /DATA.XLSX HTTP/1.0\r\n\r\n"); });
  while (entered.load() == 0) std::this_thread::sleep_for(5ms);
  // Both are answered while the writer is still blocked, so a busy writer does not stop other
  // connections being served.
  EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
  EXPECT_EQ(Parse(Exchange(port, "GET /dc01 HTTP/1.0\r\n\r\n")).body, "caster-bytes");
  {
    std::lock_guard lock(m);
    release = true;
  }
  // Once released, the blocked request still gets its late body.
  cv.notify_all();
  EXPECT_EQ(Parse(slow.get()).body, "late");
}

// ---- start and stop -------------------------------------------------------------------------

TEST_F(HttpServer, StopClosesConnectionsAndCanStartAgain) {
  StartServer();
  Client idle(port, 5s);
  ASSERT_TRUE(WaitForConnections(1));
  const auto t0 = std::chrono::steady_clock::now();
  server->Stop();
  // Stop must not wait for the idle client, which would otherwise sit until the 120 s default
  // receive timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_FALSE(server->Running());
  EXPECT_EQ(server->Port(), 0);
  bool closed = false;
  EXPECT_EQ(idle.ReadAll(&closed), "");
  EXPECT_TRUE(closed);
  // The old port now refuses connections.
  EXPECT_FALSE(Client(port).Connected());
  server->Stop();  // twice is harmless

  ASSERT_TRUE(server->Start());
  // The restart binds port 0 again and may get another port, so the new one is read from the
  // server instead of the fixture.
  EXPECT_EQ(Parse(Exchange(server->Port(), "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
}

TEST_F(HttpServer, StopWaitsForARunningWriter) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  THttpDataSources sources = Sources();
  sources.CasterWorkbook = [&] {
    entered = true;
    // The writer is still sleeping when Stop is called from the test thread.
    std::this_thread::sleep_for(300ms);
    finished = true;
    return std::string("x");
  };
  StartServer(std::move(sources));
  Client client(port, 5s);
  client.Send("GET /dc01\r\n");
  while (!entered) std::this_thread::sleep_for(5ms);
  server->Stop();
  // finished is already set when Stop returns, so Stop waited for the writer to finish.
  EXPECT_TRUE(finished);  // nothing the writer uses is torn down under it
  // The request whose writer ran during Stop gets no answer.
  EXPECT_EQ(client.ReadAll(), "");
}

TEST_F(HttpServer, AddressThatCannotBeBoundIsReported) {
  test::MessageRecorder recorder;
  StartServer();
  THttpServerOptions taken;
  taken.BindAddress = "127.0.0.1";
  // Binding the port the first server already holds must fail.
  taken.Port = port;
  TTCPHttpDaemonXLS second(Sources(), taken);
  EXPECT_FALSE(second.Start());
  EXPECT_FALSE(second.Running());
  THttpServerOptions bad;
  bad.BindAddress = "not-an-address";
  TTCPHttpDaemonXLS third(Sources(), bad);
  EXPECT_FALSE(third.Start());
  // Two failed starts, two messages with code 711.
  EXPECT_EQ(recorder.Count(711), 2);
  // The first one is unaffected.
  EXPECT_EQ(Parse(Exchange(port, "GET / HTTP/1.0\r\n\r\n")).status, "HTTP/1.0 200");
}

TEST(HttpServerOptions, DefaultsListenOnThisComputerWithTwoMinuteTimeout) {
  const THttpServerOptions options;
  EXPECT_EQ(options.BindAddress, "127.0.0.1");
  EXPECT_EQ(options.ReceiveTimeout, 120s);
  EXPECT_EQ(options.MaxBodyBytes, 1024 * 1024);
}

// Start succeeds with empty data sources. Message 927 with "W" is recorded only for the
// all-interfaces address, not for loopback.
TEST(HttpServerOptions, ListeningBeyondThisComputerIsSaid) {
  for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
    test::MessageRecorder recorder;
    THttpServerOptions options;
    options.BindAddress = address;
    TTCPHttpDaemonXLS server(THttpDataSources{}, options);
    ASSERT_TRUE(server.Start()) << address;
    EXPECT_EQ(recorder.Has(927, "W"), std::string(address) == "0.0.0.0") << address;
  }
}

TEST(HttpServerDate, Rfc822WithEnglishNamesAndNumericZone) {
  // TZ is saved so the process's time zone can be put back after the cases change it.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // 2026-12-13 14:00:13 UTC
  const auto when = std::chrono::system_clock::from_time_t(1797170413);
  struct Case {
    const char* tz;
    const char* expected;
  };
  // POSIX TZ offsets have the opposite sign to the printed zone: "CET-1" is one hour east and
  // gives +0100, and "XST+3:30" is three and a half hours west and gives -0330 with 10:30:13.
  const Case cases[] = {
      {"UTC0", "Sun, 13 Dec 2026 14:00:13 +0000"},
      {"CET-1", "Sun, 13 Dec 2026 15:00:13 +0100"},
      {"XST+3:30", "Sun, 13 Dec 2026 10:30:13 -0330"},
  };
  for (const auto& c : cases) {
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    // Each case must print the local time of the zone just set together with its numeric offset.
    EXPECT_EQ(TTCPHttpDaemonXLS::Rfc822Date(when), c.expected) << c.tz;
  }
  // Puts TZ back as it was, or removes it if it was unset, and tzset applies that again for later
  // tests.
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tavora
