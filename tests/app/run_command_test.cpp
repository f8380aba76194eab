// `tavora run` under faults, as a user meets them: interrupted, killed and restarted, fed bad
// caster workbooks, and on a file system that is full. The real program in a scratch folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/workbook.h"
#include "program_support.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The console text of a program run in `dir`, read from out.txt in that folder.
std::string Output(const test::ScratchDir& dir) { return test::ReadText(dir / "out.txt"); }

// Counts the entries whose name begins with "Field-". A missing folder gives 0, because the
// error_code overload leaves the loop empty instead of throwing.
int CountResults(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().starts_with("Field-")) ++n;
  return n;
}

// The run would go on for a very long time, and it is interrupted after 2.5 s. SIGINT must end it
// with status 128 + 2 = 130. By then it must have printed the summary, written exactly one Field-
// result and High01.DAT, and logged the stop banner.
TEST(RunCommand, SigintSavesThePartialStudy) {
  test::ScratchDir dir;
  const pid_t pid = test::StartProgram(dir.path(), {"run", "--time", "1000000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  EXPECT_EQ(test::WaitProgram(pid, seconds(60)), 128 + SIGINT) << Output(dir);
  const std::string out = Output(dir);
  EXPECT_NE(out.find("interrupted (signal 2)"), std::string::npos) << out;
  EXPECT_NE(out.find("Simulated "), std::string::npos) << out;  // the summary of the time reached
  EXPECT_EQ(CountResults(dir / "Output"), 1);
  EXPECT_TRUE(fs::exists(dir / "Temp" / "High01.DAT"));
  EXPECT_NE(test::ReadText(dir / "Temp" / "TavoraT01.log").find("<<<< Stop"), std::string::npos);
}

// Killed without warning at random moments, the next run either continues from a whole state
// file or says that it starts from molten steel; never from a torn one.
TEST(RunCommand, KilledAtRandomMomentsRestartsFromAWholeStateOrSaysSo) {
  // A fixed seed makes the four kill moments, each between 0.3 and 2.5 s, the same on every run of
  // the test.
  test::ScratchDir dir;
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> moment_ms(300, 2500);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t pid = test::StartProgram(dir.path(), {"run", "--time", "1000000"});
    std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
    ::kill(pid, SIGKILL);
    test::WaitProgram(pid, seconds(10));
    const fs::path state = dir / "Temp" / "EEET01.BIN";
    std::error_code ec;
    // A mesh of 1000 nodes, for example, gives 12 + 8·1000 = 8012 bytes. A file cut off at 8000
    // bytes fails the check, since 7988 is not a multiple of 8.
    if (fs::exists(state, ec)) {
      // A whole file of the mesh: header plus 8 bytes per node, nothing else.
      EXPECT_EQ((fs::file_size(state) - 12) % 8, 0u);
    }
  }
  // This fifth, short run starts from whatever the killed runs left and must end normally. Only
  // the log text after its own start banner is checked, because earlier runs wrote to the same
  // log.
  ASSERT_EQ(test::RunProgram(dir.path(), {"run", "--time", "10"}), 0) << Output(dir);
  const std::string log = test::ReadText(dir / "Temp" / "TavoraT01.log");
  const auto last_start = log.rfind(">>>> Start");
  ASSERT_NE(last_start, std::string::npos);
  const std::string last_run = log.substr(last_start);
  EXPECT_TRUE(last_run.find("[M149] Continuing from the state file") != std::string::npos ||
              last_run.find("starting from molten steel") != std::string::npos)
      << last_run;
  // No part file of the killed saves is left behind after the last start.
  for (const auto& e : fs::directory_iterator(dir / "Temp"))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
}

// Sixteen bytes of text stand where the state file should be. The run must warn with W151, start
// from molten steel and still exit with 0.
TEST(RunCommand, AGarbledStateFileIsToldAndTheRunStartsFromMoltenSteel) {
  test::ScratchDir dir;
  fs::create_directories(dir / "Temp");
  {
    std::ofstream bad(dir / "Temp" / "EEET01.BIN", std::ios::binary);
    bad << "not a state file";
  }
  EXPECT_EQ(test::RunProgram(dir.path(), {"run", "--time", "5"}), 0) << Output(dir);
  EXPECT_NE(Output(dir).find("W151"), std::string::npos) << Output(dir);
  EXPECT_NE(Output(dir).find("starting from molten steel"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Bad caster workbooks: the built-in plant's saved copy, spoilt one way each.

class BadCasterWorkbook : public ::testing::Test {
 protected:
  // The program runs once for the whole suite, and its Output folder keeps the caster workbook
  // that the built-in plant was saved to. Each case copies that workbook and spoils it. The folder
  // lives on the heap so that it lasts until TearDownTestSuite.
  static void SetUpTestSuite() {
    base_ = new test::ScratchDir;
    ASSERT_EQ(test::RunProgram(base_->path(), {"run", "--time", "5"}), 0);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  // The saved workbook is opened afresh on each call, so every case starts from a copy that is not
  // yet spoilt.
  static Workbook Copy() { return Workbook::Open(*base_ / "Output" / "Caster-Varnholm.XLSX"); }

  static test::ScratchDir* base_;
};
test::ScratchDir* BadCasterWorkbook::base_ = nullptr;

// Writes text in the column headed `key`, in the sheet's last row. If the key is not found the
// assertion fails. Being a fatal gtest assertion, it returns from this helper only, not from the
// calling test.
void SetKey(Sheet& s, const char* key, const std::string& text) {
  const int col = s.ColumnOf(key, -1);
  ASSERT_GE(col, 0) << key;
  s.SetText(col, s.LastRow(), text);
}

// Like SetKey, but stores a number instead of text.
void SetKeyNumber(Sheet& s, const char* key, double value) {
  const int col = s.ColumnOf(key, -1);
  ASSERT_GE(col, 0) << key;
  s.SetFloat(col, s.LastRow(), value);
}

TEST_F(BadCasterWorkbook, EachGivesItsClearMessageAndLeavesTheInputAsItWas) {
  // Each case pairs a way to spoil the workbook with the exit status `tavora run` must give and a
  // text its console output must contain.
  struct Case {
    const char* name;
    std::function<Workbook()> make;
    int status;           // exit status of `tavora run`
    const char* message;  // on the console
  };
  const Case cases[] = {
      {"missing sheet",
       [] {
         // Copies every sheet except TAV_SEGMENT into a new workbook. With no segment rows left,
         // the run must fail with status 1.
         Workbook in = Copy(), out;
         for (int i = 0; i < in.SheetCount(); ++i)
           if (in.At(i).Name() != "TAV_SEGMENT") out.AddSheet(in.At(i).Name()) = in.At(i);
         return out;
       },
       1, "TAV_SEGMENT: no segment rows"},
      {"misnamed sheet",
       [] {
         Workbook w = Copy();
         // A misnamed sheet is not fatal: the run exits with 0 and says that the sheet under the
         // wrong name is not read.
         w.At(w.FindSheet("TAV_NOZZLE_LOC")).SetName("TAV_NOZZLES_LOC");
         return w;
       },
       0, "sheet \"TAV_NOZZLES_LOC\" is not read"},
      {"text in numbers",
       [] {
         Workbook w = Copy();
         // A radius given as words does not stop the run: it exits with 0, and the message names
         // the number used in its place.
         SetKey(w.At(w.FindSheet("TAV_STRAND")), "RADIUS", "eight metres");
         return w;
       },
       0, "\"eight metres\" is not a number, 8000 used"},
      {"absurd count",
       [] {
         Workbook w = Copy();
         // A nozzle count of two billion is refused with status 1, and the message names the key
         // in upper case.
         SetKeyNumber(w.At(w.FindSheet("TAV_STRAND")), "NumberOfNozzles_SR", 2e9);
         return w;
       },
       1, "NUMBEROFNOZZLES_SR"},
      {"absurd length",
       [] {
         Workbook w = Copy();
         // A mold length of 1e300 is refused with status 1, and the message reports it under the
         // name MOLDHEIGHT.
         SetKeyNumber(w.At(w.FindSheet("TAV_STRAND")), "LENGTH_MOLD", 1e300);
         return w;
       },
       1, "MOLDHEIGHT = 1e+300"},
      {"absurd mesh",
       [] {
         Workbook w = Copy();
         // The first two rows of TAV_SLAB are rewritten as a header and one data row. NW by NH by
         // NZ is 20000 × 20000 × 1000, which is 4·10^11 nodes. That must be refused with status 1
         // and a message quoting the three counts.
         Sheet& slab = w.At(w.FindSheet("TAV_SLAB"));
         const char* keys[] = {"ID", "WIDTH", "HEIGHT", "DW", "NW",
                               "DH", "NH",    "LENGTH", "DZ", "NZ"};
         const double values[] = {1, 1500, 200, 0.04, 20000, 0.01, 20000, 26000, 26, 1000};
         for (int c = 0; c < 10; ++c) {
           slab.SetText(c, 0, keys[c]);
           slab.SetFloat(c, 1, values[c]);
         }
         return w;
       },
       1, "sheet \"TAV_SLAB\", NW x NH x NZ = 20000 x 20000 x 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const fs::path input = dir / "caster.xlsx";
    c.make().Save(input);
    // The input's bytes are read before the run and compared after it, so no case may write into
    // the workbook it was given.
    const std::string before = test::ReadText(input);
    const int status =
        test::RunProgram(dir.path(), {"run", "--time", "5", "--caster", input.string()});
    const std::string out = Output(dir);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(test::ReadText(input), before);
  }
}

// ---------------------------------------------------------------------------------------------
// A full file system: a small tmpfs made for the test (root and the right to mount needed).

class FullFileSystem : public ::testing::Test {
 protected:
  // The test is skipped unless it runs as root and the mount succeeds. mounted_ is set only after
  // a successful mount, so TearDown unmounts only what was mounted.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    fs::create_directories(mount_);
    if (::mount("tavora-test", mount_.c_str(), "tmpfs", 0, "size=8m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH detaches at once even while files on the tmpfs are still open.
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  // Fills the file system up to `leave` free bytes.
  void Fill(std::uintmax_t leave) {
    // Appends 4 KiB blocks until what was written plus `leave` reaches the free space measured
    // once at the start. With 8 MiB available and leave at 64 KiB, that is 2032 blocks. If no more
    // than `leave` is free, nothing is written.
    const auto space = fs::space(mount_);
    std::ofstream filler(mount_ / "filler", std::ios::binary | std::ios::app);
    const std::string block(4096, 'x');
    for (std::uintmax_t written = 0; space.available > leave && written + leave < space.available;
         written += block.size())
      filler.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  test::ScratchDir dir_;
  // Declared after dir_ because members are initialised in declaration order, and this path is
  // built from the scratch folder.
  fs::path mount_ = dir_ / "fs";
  bool mounted_ = false;
};

// Only 64 KiB is left free before the start. The run must fail, but not by hanging (-1 after 60 s)
// and not by a signal (status 128 or above). It must also say what it cannot do.
TEST_F(FullFileSystem, AtStartTheStudyIsRefusedWithAClearMessage) {
  Fill(64 * 1024);
  const int status = test::RunProgram(mount_, {"run", "--time", "30"}, seconds(60));
  const std::string out = test::ReadText(mount_ / "out.txt");
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(status, -1) << "hang";
  EXPECT_LT(status, 128) << "killed by a signal: " << out;
  EXPECT_NE(out.find("cannot"), std::string::npos) << out;
}

TEST_F(FullFileSystem, MidRunTheStudyEndsWithAClearMessage) {
  // The terminal is not on the full disk: what the program says goes to a file beside it.
  const fs::path terminal = dir_ / "out.txt";
  // The run starts on a disk with free space, and Fill(0) fills it while the run goes on.
  // WaitProgram then allows 90 s, and -1 means the run did not end within that time.
  const pid_t pid = test::StartProgram(mount_, {"run", "--time", "1000000"}, terminal);
  std::this_thread::sleep_for(seconds(2));
  Fill(0);
  const int status = test::WaitProgram(pid, seconds(90));
  const std::string out = test::ReadText(terminal);
  EXPECT_NE(status, -1) << "no end on a full disk: " << out;
  EXPECT_NE(status, 0) << out;
  EXPECT_LT(status, 128) << "killed by a signal: " << out;
  EXPECT_NE(out.find("tavora: "), std::string::npos) << out;
}

}  // namespace
}  // namespace tavora
