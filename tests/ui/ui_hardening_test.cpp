// The user interface's server against bad input and hostile clients, over real sockets: a
// workbook that would span a huge grid, folders outside the permitted root, the help route, slow
// and silent clients, chunked bodies, texts that would grow the dictionary, and the refusals
// that must come as answers, never as a crash.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "ui/ui_fixture.h"
#include "views/editor.h"
#include "views/editor_excel.h"
#include "views/picture_canvas.h"

namespace tavora {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizers reserve more address space than the limit
#else
constexpr bool kSanitized = false;
#endif

// A raw connection to the server, for clients no library would be.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval t{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  bool Send(const std::string& text) const {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  /// Everything until the server closes (or 20 s pass).
  std::string ReadAll() const {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, n);
    return all;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class UiHardeningTest : public test::UiFixture {
 protected:
  std::size_t MaxBody() const override { return 64 * 1024; }
  std::string Head() const { return "Host: " + host_ + "\r\n"; }
};

// One cell far out: a grid over the used range would hold 17 billion cells.
void WriteFarCellWorkbook(const fs::path& file) {
  Workbook book;
  book.AddSheet("DATA").SetText(16383, 1048575, "far");
  book.Save(file);
}

TEST(WorkbookEditorUnderMemoryLimit, FarCellIsRefusedBeforeItsGridIsBuilt) {
  if (kSanitized) GTEST_SKIP() << "address-space limit and sanitizer do not mix";
  test::ScratchDir dir;
  WriteFarCellWorkbook(dir / "far.xlsx");
  // In a child limited to 512 MiB of address space: building the grid first would fail there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    Setting = std::make_unique<ToSetting>();
    Setting->DirInput = (dir.path() / "").string();
    int status = 3;
    try {
      TInitData model;
      MakeExcelEditor()->Action(model, "read",
                                {{"file", {{"folder", "Input"}, {"name", "far.xlsx"}}}});
      status = 1;  // read as if it were small
    } catch (const TEditorRefusal& refusal) {
      status = refusal.Status == 422 ? 0 : 2;
    } catch (...) {
      status = 4;  // out of memory, or anything else
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read; 2: other refusal; 4: a failure";
}

TEST_F(UiHardeningTest, FarCellWorkbookIsAnsweredAndTheServerGoesOn) {
  WriteFarCellWorkbook(fs::path(Setting->DirInput) / "far.xlsx");
  auto read = Post("/api/editor/excel/read", {{"file", {{"folder", "Input"}, {"name", "far.xlsx"}}}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 422);
  EXPECT_EQ(ErrorCode(read), kCodeWorkbookEditor);
  EXPECT_EQ(Client().Get("/api/status")->status, 200);
}

TEST_F(UiHardeningTest, FoldersChosenInThePageStayInsideTheRoot) {
  fs::create_directories(dir_ / "plant" / "help");
  fs::create_directory_symlink("/etc", dir_ / "plant" / "out");
  const std::string outside = fs::temp_directory_path().string();
  const struct {
    const char* field;
    std::string value;
  } refused[] = {
      {"DirHelp", "/"},
      {"DirOutput", outside},
      {"DirInput", (dir_ / "plant" / "out").string()},  // a link that leads out
      {"DirTmp", (dir_ / "plant" / ".." / "..").string()},
      {"TimeInput", "0x10"},  // number fields take decimal numbers only
      {"TimeOutput", "inf"},
  };
  for (const auto& r : refused) {
    auto write = Post("/api/editor/setting", {{"fields", {{r.field, r.value}}}});
    ASSERT_TRUE(write);
    EXPECT_EQ(write->status, 422) << r.field << " " << r.value;
    EXPECT_TRUE(Json(write)["errors"].contains(r.field)) << r.field << " " << r.value;
  }
  EXPECT_EQ(Setting->DirHelp.rfind(dir_.path().string(), 0), 0u) << "nothing written";

  auto inside = Post("/api/editor/setting", {{"fields", {{"DirHelp", (dir_ / "plant" / "help").string()}}}});
  ASSERT_EQ(inside->status, 200) << inside->body;
  EXPECT_EQ(fs::path(Setting->DirHelp), dir_ / "plant" / "help" / "");

  // A root given for this run (the command line's) moves the limit.
  Setting->FolderRootForRun = outside;
  EXPECT_EQ(Post("/api/editor/setting", {{"fields", {{"DirOutput", outside}}}})->status, 200);
  Setting->FolderRootForRun.clear();
}

TEST_F(UiHardeningTest, HelpRouteServesTheManualOnly) {
  const fs::path help = dir_ / "help-folder";
  fs::create_directories(help);
  std::ofstream(help / "index.html") << "<title>manual</title>";
  std::ofstream(help / "notes.txt") << "secret";
  Setting->DirHelp = help.string() + "/";
  EXPECT_EQ(Client().Get("/help/index.html")->status, 200);
  EXPECT_EQ(Client().Get("/help/notes.txt")->status, 404) << "not a page of the manual";

  // A help folder at the root of the file system (as a settings workbook may say) still hands
  // out no system file.
  Setting->DirHelp = "/";
  for (const char* path : {"/help/etc/passwd", "/help/etc/shadow", "/help/proc/self/environ"}) {
    auto r = Client().Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
}

TEST_F(UiHardeningTest, SlowClientsDoNotStarveThePage) {
  // Forty clients (more than three times the workers) that send a header line every second and
  // never end their headers.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawClient>(server_->Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("GET /api/status HTTP/1.1\r\n" + Head());
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    for (int line = 0; !done; ++line) {
      for (auto& c : slow) c->Send("X-Slow-" + std::to_string(line) + ": 1\r\n");
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the grace
  for (int i = 0; i < 3; ++i) {
    auto status = Client().Get("/api/status");
    ASSERT_TRUE(status) << "the page's request went unanswered, try " << i;
    EXPECT_EQ(status->status, 200);
  }
  done = true;
  drip.join();
}

TEST_F(UiHardeningTest, SilentAndOversizedHeadsAreClosed) {
  TUiOptions options;
  options.Port = 0;
  options.WebRoot = dir_ / "web";
  options.Connections.HeadDeadline = std::chrono::milliseconds(1000);
  options.Connections.MaxHeadBytes = 1024;
  TUiServer server(options);
  ASSERT_TRUE(server.Start());

  RawClient silent(server.Port());
  EXPECT_EQ(silent.ReadAll(), "") << "closed without answer at the deadline";

  RawClient big(server.Port());
  big.Send("GET / HTTP/1.1\r\nX-Big: " + std::string(4096, 'x') + "\r\n\r\n");
  EXPECT_EQ(big.ReadAll().rfind("HTTP/1.1 4", 0), 0u) << "refused, not read on";

  // Beyond the cap of held connections a newcomer is refused at once.
  options.Connections = TConnectionLimits{};
  options.Connections.MaxConnections = 4;
  TUiServer capped(options);
  ASSERT_TRUE(capped.Start());
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawClient>(capped.Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawClient extra(capped.Port());
  const std::string refused = extra.ReadAll();
  EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << "[" << refused << "]";
}

TEST_F(UiHardeningTest, ChunkedBodyIsRefusedBeforeItIsRead) {
  RawClient client(server_->Port());
  client.Send("POST /api/texts HTTP/1.1\r\n" + Head() + "X-Tavora-Token: " + server_->Token() +
              "\r\nContent-Type: application/json\r\nContent-Length: 10\r\n"
              "Transfer-Encoding: chunked\r\n\r\n");
  // A body far beyond the limit; the answer comes whatever of it arrives.
  const std::string chunk = std::string("100000\r\n") + std::string(0x100000, 'a') + "\r\n";
  for (int i = 0; i < 2; ++i) client.Send(chunk);
  const std::string answer = client.ReadAll();
  EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer.substr(0, 200);
  EXPECT_NE(answer.find("921"), std::string::npos);
}

TEST_F(UiHardeningTest, PageTextsCannotGrowTheDictionaryOrSpoilTheSave) {
  const std::string huge(40000, 'x');
  auto texts = Post("/api/texts", {{"texts", {huge, "Start"}}});
  ASSERT_EQ(texts->status, 200);
  EXPECT_EQ(Json(texts)["texts"][huge], huge) << "shown as it stands";
  const auto dictionary = Setting->Dictionary();
  EXPECT_EQ(dictionary.count(huge), 0u);
  EXPECT_EQ(dictionary.count("Start"), 1u) << "a page's own caption is listed";
  EXPECT_NO_THROW(Setting->ReadWriteCFG(true));
}

TEST_F(UiHardeningTest, UnknownViewNumberAndRepeatedExportAreAnswered) {
  auto view = Post("/api/views/99999999999/open");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->status, 404);
  EXPECT_EQ(ErrorCode(view), 809);

  InitData->VoTemperature->NumberCalculation = 3;
  InitData->VoTemperature->Publish();
  const std::string jpeg = EncodeJpeg(TImage{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)});
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    auto r = Client().Post("/api/export/jpg?tag=-K-",
                           {{"X-Tavora-Token", server_->Token()}, {"Origin", "http://" + host_}},
                           jpeg, "image/jpeg");
    ASSERT_EQ(r->status, 200) << r->body;
    names.push_back(Json(r)["file"].get<std::string>());
  }
  EXPECT_NE(names[0], names[1]) << "the earlier export is kept";
  for (const auto& name : names) EXPECT_TRUE(fs::exists(fs::path(Setting->DirOutput) / name));
}

TEST_F(UiHardeningTest, RunEndedOnAFailureIsNoLongerRunning) {
  DMglobal->AfterPass = [](TKontiModel&, const TKontiSnapshot&) {
    throw std::runtime_error("evaluation fails");
  };
  ASSERT_EQ(Post("/api/simulation/start")->status, 200);
  ASSERT_TRUE(InitData->VKontiModel->WaitEnded(std::chrono::seconds(60)));
  EXPECT_FALSE(Json(Client().Get("/api/status"))["running"].get<bool>());
  EXPECT_TRUE(messages_.Has(920, "W"));
  DMglobal->AfterPass = nullptr;
  auto again = Post("/api/simulation/start");
  ASSERT_EQ(again->status, 200) << again->body;
  EXPECT_TRUE(Json(again)["running"].get<bool>()) << "started again without a stop";
  Post("/api/simulation/stop");
}

}  // namespace
}  // namespace tavora
