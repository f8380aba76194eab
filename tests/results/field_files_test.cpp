// The enthalpy state file and the result workbook, on real files and real workbooks.
#include "results/field_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using test::MessageRecorder;
using test::ScratchDir;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content with exactly the given bytes. The damaged state files of the cases
// below are planted this way.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// Program settings of a test, with its own temporary and output folders; the previous settings
/// come back afterwards.
class SettingScope {
 public:
  // Moves the global Setting aside and installs a fresh one whose folders exist before any writer
  // looks for them. The destructor puts the saved settings back, so later tests see the previous
  // settings again.
  SettingScope(const fs::path& tmp, const fs::path& out) : saved_(std::move(Setting)) {
    fs::create_directories(tmp);
    fs::create_directories(out);
    Setting = std::make_unique<ToSetting>();
    Setting->DirTmp = tmp.string() + "/";
    Setting->DirOutput = out.string();  // no separator: the writer appends one
  }
  ~SettingScope() { Setting = std::move(saved_); }

 private:
  std::unique_ptr<ToSetting> saved_;
};

/// Values of node (i, j, k) in file order that tell every node apart.
std::vector<double> NodeValues(int nw, int nh, int nz, double offset = 0) {
  // Node (i, j, k) gets offset + 1000·i + 100·j + k, pushed with k varying fastest, as in the
  // file. For example, (1, 0, 2) gets 1002. Values stay distinct while nh ≤ 10 and nz ≤ 100.
  std::vector<double> v;
  for (int i = 0; i < nw; ++i)
    for (int j = 0; j < nh; ++j)
      for (int k = 0; k < nz; ++k) v.push_back(offset + 1000.0 * i + 100.0 * j + k);
  return v;
}

// ------------------------------------------------------------------------------------------------
// Enthalpy state file

TEST(EnthalpyStateFile, LayoutOfA3x2x4Mesh) {
  ScratchDir dir;
  const fs::path file = dir / "EEET01.BIN";
  WriteEnthalpyState(file, 3, 2, 4, NodeValues(3, 2, 4));
  const std::string bytes = ReadBytes(file);
  // 12 header bytes + 8 · 3 · 2 · 4 = 204; node (1, 0, 2) at 12 + 8·((1·2 + 0)·4 + 2) = 92.
  ASSERT_EQ(bytes.size(), 204u);
  // The header shows the counts nw, nh and nz as three 4-byte integers, low byte first.
  const unsigned char header[12] = {3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 12), 0);
  double node = 0;
  // Copying the bytes avoids an unaligned read of a double at offset 92.
  std::memcpy(&node, bytes.data() + 92, 8);
  EXPECT_EQ(node, 1002.0);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);

  std::vector<double> back;
  // Reading with the same nw, nh and nz must succeed and give every node back in file order.
  ASSERT_TRUE(ReadEnthalpyState(file, 3, 2, 4, back));
  EXPECT_EQ(back, NodeValues(3, 2, 4));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Every unusable file falls back to the uniform field, never reading past its end.
TEST(EnthalpyStateFile, UnusableFilesFallBackToTheUniformField) {
  ScratchDir dir;
  SettingScope settings(dir / "tmp", dir / "out");
  // Every case changes only this file in the temporary folder, and ReadEntalphiBLOB below reads
  // from that folder.
  const fs::path file = dir / "tmp" / "EEET01.BIN";
  const fs::path good = dir / "good.BIN";
  WriteEnthalpyState(good, 3, 2, 4, NodeValues(3, 2, 4));
  const std::string body = ReadBytes(good);
  std::string nan_body = body;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN replaces node (1, 0, 2), the same node whose offset the layout test checks.
  std::memcpy(nan_body.data() + 92, &nan, 8);

  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // Each case damages the state file in one way. "truncated body" is 196 bytes, one node short of
  // 204. "same node count, other shape" holds 24 nodes like 3 × 2 × 4, so only its header tells it
  // apart. "trailing bytes" adds a single byte.
  const Case cases[] = {
      {"missing file", [&] { fs::remove(file); }},
      {"another mesh", [&] { WriteEnthalpyState(file, 3, 2, 5, NodeValues(3, 2, 5)); }},
      {"same node count, other shape",
       [&] { WriteEnthalpyState(file, 2, 3, 4, NodeValues(2, 3, 4)); }},
      {"truncated body", [&] { WriteBytes(file, body.substr(0, 196)); }},
      {"header only", [&] { WriteBytes(file, body.substr(0, 12)); }},
      {"shorter than its header", [&] { WriteBytes(file, body.substr(0, 5)); }},
      {"trailing bytes", [&] { WriteBytes(file, body + "x"); }},
      {"value that is not a number", [&] { WriteBytes(file, nan_body); }},
      {"a folder in its place",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears whatever the previous case left, a folder included. The error code absorbs a file
    // that is not there.
    fs::remove_all(file, ec);
    c.make();
    TTemperatureFile store;
    TFieldSetup setup;
    setup.nw = 3, setup.nh = 2, setup.nz = 4, setup.dw = setup.dh = setup.dz = 10;
    store.VytvorPole(setup);
    // One node is set to 5.0 first. The checks below therefore show that the fallback overwrites
    // every node and does not just keep earlier values.
    store.SetEntalpie(1, 0, 2, 5.0);
    MessageRecorder messages;
    // 7.5 is the uniform enthalpy that every node must hold after a fallback.
    ReadEntalphiBLOB(store, 7.5);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(store.GetEntalpie(i, j, k), 7.5);
    // The fallback is silent: no case may raise any message.
    EXPECT_TRUE(messages.Entries().empty());
  }
  // Removes the folder that the last case left behind.
  fs::remove_all(file);
}

TEST(EnthalpyStateFile, StoreRoundTripAndSolverLayout) {
  ScratchDir dir;
  SettingScope settings(dir / "tmp", dir / "out");
  TFieldSetup setup;
  setup.nw = 3, setup.nh = 2, setup.nz = 4, setup.dw = setup.dh = setup.dz = 10;
  TTemperatureFile written;
  written.VytvorPole(setup);
  const std::vector<double> values = NodeValues(3, 2, 4, 0.25);
  for (int i = 0, at = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 4; ++k) written.SetEntalpie(i, j, k, values[at++]);
  written.MoveBLOB();
  WriteEntalphiBLOB(written);
  // 204 bytes is the same layout as the 3 × 2 × 4 file of LayoutOfA3x2x4Mesh.
  EXPECT_EQ(ReadBytes(dir / "tmp" / "EEET01.BIN").size(), 204u);

  TTemperatureFile read;
  read.VytvorPole(setup);
  std::vector<double> E;
  ReadInitialEnthalpy(read, -1, 3, 2, 4, E);
  ASSERT_EQ(E.size(), 24u);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(read.GetEntalpie(x, y, z), written.GetEntalpie(x, y, z));
        // The solver array runs with x fastest, at index (z·nh + y)·nw + x. Node (1, 0, 2) lands
        // at (2·2 + 0)·3 + 1 = 13, unlike its file position.
        EXPECT_EQ(E[(z * 2 + y) * 3 + x], written.GetEntalpie(x, y, z));
      }
  // A solver mesh other than the store's starts uniform.
  ReadInitialEnthalpy(read, -1, 3, 2, 5, E);
  // A 3 × 2 × 5 solver mesh does not match the 3 × 2 × 4 store, so all 30 values take the −1 given
  // as the uniform value.
  EXPECT_EQ(E, std::vector<double>(30, -1.0));
}

// A failed write leaves the previous state file whole and no temporary file behind.
TEST(EnthalpyStateFile, FailedWriteKeepsTheOldFile) {
  ScratchDir dir;
  const fs::path file = dir / "EEET01.BIN";
  WriteEnthalpyState(file, 3, 2, 4, NodeValues(3, 2, 4));
  const std::string before = ReadBytes(file);

  // The file-size limit makes the write fail half-way, as a full disk would.
  rlimit saved{};
  // The current limit is saved so it can be restored after the write.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ turns a write past the limit into a failing write instead of a killed
  // process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // A 100-byte limit lets the 12-byte header and about 11 nodes through, so the 204-byte write
  // fails part-way.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    WriteEnthalpyState(file, 3, 2, 4, NodeValues(3, 2, 4, 0.5));
  } catch (const std::runtime_error& e) {
    threw = true;
    // The error has to name the state file.
    EXPECT_NE(std::string(e.what()).find("EEET01.BIN"), std::string::npos) << e.what();
  }
  // Limit and handler are restored before any check, so later writes in this process are not cut
  // short.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(file), before);
  // Only the old file is left in the folder: no temporary file from the failed write.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(EnthalpyStateFile, UnwritableFolderIsReportedAndTheRunGoesOn) {
  ScratchDir dir;
  SettingScope settings(dir / "tmp", dir / "out");
  // DirTmp now points at a folder that does not exist.
  Setting->DirTmp = (dir / "missing" / "folder").string() + "/";
  TFieldSetup setup;
  setup.nw = 3, setup.nh = 2, setup.nz = 4, setup.dw = setup.dh = setup.dz = 10;
  TTemperatureFile store;
  store.VytvorPole(setup);
  MessageRecorder messages;
  EXPECT_NO_THROW(WriteEntalphiBLOB(store));
  // The failure comes out as error 451, not as an exception.
  EXPECT_TRUE(messages.Has(451, "E"));
  // The writer must not create the missing folders.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// ------------------------------------------------------------------------------------------------
// Result workbook

/// T(i, j, k) of the small plant's field.
double FieldT(int i, int j, int k) { return 1000 + 100 * i + 10 * j + k; }

/// A container with a 3 × 5 × 11 mesh (10 mm spacing), 7 zones, 3 segments, 3 circuits and a
/// field whose every node is told apart by its value.
class ResultWorkbookTest : public ::testing::Test {
 protected:
  // Fills the 3 × 5 × 11 field and the values that the result workbook reports, then publishes
  // that state.
  void SetUp() override {
    MakePlant(a);
    store = a.VoTemperature.get();
    store->VytvorPole();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 11; ++k) {
          store->Temperature3D(i, j, k) = FieldT(i, j, k);
          // Enthalpies are 1e9 above the temperatures, so no enthalpy value can equal a
          // temperature cell.
          store->FEnt(i, j, k) = 1e9 + FieldT(i, j, k);
        }
    store->Analyza();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 5; ++j) store->Interval(i, j) = {500.0 + i + 0.1 * j, 200.0 + i, 0};
    store->LiquidPoolLengthCenter = 15100;
    store->MetallurgicalLengthCenter = 20100;
    store->LiquidPoolLengthMax = 15200;
    store->MetallurgicalLengthMax = 20200;
    store->SolidificationConst = 27.5;
    store->SurfaceTemperatureUnBending = 880;
    store->SurfaceTemperatureEndCage = 720;
    store->LimitLiquidLengthMin = 16000;
    store->LimitMetalurgicalLengthMax = 22000;
    store->LimitSurfaceTemperatureUnBendingMin = 800;
    store->LimitSurfaceTemperatureUnBendingMax = 900;
    store->LimitSurfaceTemperatureEndCageMin = 700;
    store->LimitSurfaceTemperatureEndCageMax = 800;
    store->SegmentSurfaceTemperature_SR = {1100, 1050, 1000, 950};
    store->SegmentShell_LR = {0, 12, 24, 36};
    store->NumberCalculation = 3;
    store->SetMeasurePyrometerTemperature(1, 905);
    store->SetCalculatePyrometerTemperature(1, 911);
    store->MoveBLOB();
    // Publish comes last, after every value is set, so the published state holds all of them.
    store->Publish();
  }

  void MakePlant(TInitData& c) {
    c.CreateObjets();
    TSlab& slab = *c.VoSlab;
    slab.Width = 40, slab.Height = 40, slab.Length = 100;
    slab.nw = 3, slab.nh = 5, slab.nz = 11;
    slab.SetElementLengths();  // 10 mm everywhere
    THeat& heat = *c.VoHeat;
    heat.NuHeat = 4711;
    // Sequence 12 is expected at HEAT (1, 3) and (2, 57), and read back by Sequence().
    heat.SetSequence(12);
    heat.CastSpeed = 1.25;
    heat.TCast = 1555;
    heat.Level = 90;
    ToSteel& steel = *c.VoSteel;
    steel.Grade = "S355";
    steel.Group = 3;
    steel.FileName = "s355.txt";
    steel.S = 0.021;
    steel.P = 0.017;
    c.VoMould->FlowLR = 2222;
    c.VoMould->Frequency = 88;
    c.VoSecondaryCooling->SetNCircle(7);
    // Circuit l gets a flow of 10·(l + 1) and an air pressure of 0.5·l. Zone 2 therefore has 30
    // and zone 6 has 3.
    for (int l = 0; l < 7; ++l) {
      c.VoSecondaryCooling->GetZone(l)->SetFlow(10.0 * (l + 1));
      c.VoSecondaryCooling->GetZone(l)->PressureAir = 0.5 * l;
    }
    TCaster& caster = *c.VoCaster;
    caster.NumberOfCircuts = 3;
    caster.NumberPyrometers = 2;
    caster.SetSidePyrometers(1, TOrderType::otLarge);
    caster.SetPozitionPyrometers(1, 12345);
    TSegments& seg = *caster.VSegments;
    seg.SetNSegments(3);
    // Segment i starts at 1000·i and ends 900 mm later, with T_Input 30 + i. Slot 2 thus spans
    // 2000 to 2900.
    for (int i = 0; i < 3; ++i) {
      seg.SetStartSegment(i, 1000.0 * i);
      seg.SetEndSegment(i, 1000.0 * i + 900);
      seg.SetT_Input(i, 30 + i);
    }
  }

  ScratchDir dir;
  // Members are built in order: dir before settings, which uses its path, and settings before a.
  // They are destroyed in reverse, so Setting is restored only after the container is gone.
  SettingScope settings{dir / "tmp", dir / "out"};
  TInitData a;
  TTemperatureFile* store = nullptr;
};

TEST_F(ResultWorkbookTest, ARepeatedNameNeverReplacesAnEarlierResult) {
  const fs::path first = SaveXLSX(*store);
  const std::string before = ReadBytes(first);
  const fs::path second = SaveXLSX(*store);
  // The name comes from heat 4711 and calculation number 3. A repeat takes a suffix _1, then _2,
  // and the earlier file keeps its bytes.
  EXPECT_EQ(second, fs::path((dir / "out").string() + "/Field-4711-3_1.xlsx"));
  EXPECT_EQ(ReadBytes(first), before);
  EXPECT_EQ(SaveXLSX(*store).filename(), "Field-4711-3_2.xlsx");
}

TEST_F(ResultWorkbookTest, CellsWhereTheyBelong) {
  MessageRecorder messages;
  const fs::path file = SaveXLSX(*store);
  EXPECT_EQ(file, fs::path((dir / "out").string() + "/Field-4711-3.xlsx"));
  // A successful save is reported as message 116.
  EXPECT_TRUE(messages.Has(116, "M"));
  const Workbook wb = Workbook::Open(file);
  // The field's own sheets first, where readers of the old layout find them; the judgements
  // and the cooling control's set-points after them.
  const char* names[] = {"HEAT",    "T_CW",    "T_CH",           "T_SR",
                         "T_LR",    "T_SIDE",  "SOLIDUS",        "LIQIDUS",
                         "QUALITY", "SOFT_REDUCTION", "CONTROL"};
  // Exactly these 11 sheets, in this order.
  ASSERT_EQ(wb.SheetCount(), 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(wb.At(i).Name(), names[i]);

  const Sheet& h = wb.At(0);
  EXPECT_EQ(h.ColumnWidth(0), 7680);
  // Labels in "F1", values without it.
  EXPECT_EQ(h.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(h.AsText(2, 0), "TIME");
  EXPECT_EQ(h.Find(1, 20)->format, CellFormat::F1);
  EXPECT_EQ(h.Find(1, 3)->format, CellFormat::Default);
  EXPECT_FALSE(h.AsText(1, 1).empty());

  struct Expect {
    int col, row;
    double value;
  };
  ToSteel steel = *a.VoSteel;
  // Each entry is one HEAT cell traced from MakePlant or SetUp. Examples: 4711 is the heat number,
  // 1.25 the cast speed, 2222 the mould flow, 2900 the end of segment slot 2, and 12345, 905 and
  // 911 the position, measured and calculated temperatures of pyrometer 1.
  const Expect cells[] = {
      {1, 3, 12},
      {2, 3, 4711},
      {2, 5, 3},
      {4, 7, 0.021},
      {5, 7, 0.017},
      {1, 9, steel.GetTlikvidus()},
      {2, 9, steel.GetTSolidus()},
      {3, 9, 1555},
      {1, 10, 1.25},
      {1, 12, 90},
      {2, 12, 88},
      {5, 15, 2222},
      {7, 20, 7},
      {3, 21, 30},
      {4, 23, 1.5},
      // Segments: 3 → headers 0, 1 in row 24, values of slots 1, 2 below.
      {1, 24, 0},
      {2, 24, 1},
      {1, 25, 31},
      {2, 25, 32},
      {2, 28, 0},
      {3, 28, 1},
      {1, 41, 40},
      {2, 41, 40},
      {3, 41, 100},
      {1, 42, 10},
      {2, 42, 10},
      {3, 42, 10},
      {5, 40, 0},
      {6, 40, 1},
      {4, 41, 0},
      {6, 41, 2000},
      {6, 42, 2900},
      {1, 44, 15100},
      {2, 44, 20100},
      {3, 44, 15200},
      {4, 44, 20200},
      {5, 44, 27.5},
      {6, 44, 880},
      {7, 44, 720},
      // Length limits in both rows, 0 under the constant.
      {1, 45, 16000},
      {1, 46, 16000},
      {4, 45, 22000},
      {4, 46, 22000},
      {5, 45, 0},
      {5, 46, 0},
      {6, 45, 800},
      {6, 46, 900},
      {7, 45, 700},
      {7, 46, 800},
      {5, 47, 5},
      {2, 48, 1},
      {2, 49, 12345},
      {2, 50, 905},
      {2, 51, 911},
      {2, 52, 1},
      {3, 52, 2},
      {1, 53, 1100},
      {3, 53, 1000},
      {2, 57, 12},
      {3, 59, 3},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(::testing::Message() << "cell (" << e.col << ", " << e.row << ")");
    // ASSERT stops this entry before an empty cell is dereferenced.
    ASSERT_TRUE(h.AsFloat(e.col, e.row));
    EXPECT_DOUBLE_EQ(*h.AsFloat(e.col, e.row), e.value);
  }
  EXPECT_EQ(h.AsText(1, 5), "S355");
  EXPECT_EQ(h.AsText(3, 5), "s355.txt");
  EXPECT_EQ(h.AsText(4, 6), "S");
  EXPECT_EQ(h.AsText(19, 6), "CO");
  EXPECT_EQ(h.AsText(4, 40), "MOLD");
  // The seven zones fill columns 1 to 7 of row 20, so column 8 is empty.
  EXPECT_EQ(h.Find(8, 20), nullptr);  // 7 zones
  EXPECT_EQ(h.Find(4, 59), nullptr);  // 3 circuits

  // Line sheets: positions across in row 0, along in column 0, T(c, line, k) at (c + 1, k + 1).
  const Sheet& sr = wb.At(3);
  // Three columns, one per i, and 11 rows, one per k. Row 0 holds i·10 mm, so column 3 is 20;
  // column 0 holds k·10 mm, so row 11 is 100.
  EXPECT_EQ(sr.LastCol(), 3);
  EXPECT_EQ(sr.LastRow(), 11);
  EXPECT_EQ(sr.FloatOr(3, 0, -1), 20);
  EXPECT_EQ(sr.FloatOr(0, 11, -1), 100);
  EXPECT_EQ(sr.Find(3, 0)->format, CellFormat::F1);
  // Column 2 and row 5 are c = 1 and k = 4 on line j = 0.
  EXPECT_EQ(sr.FloatOr(2, 5, -1), FieldT(1, 0, 4));
  EXPECT_EQ(wb.At(1).FloatOr(3, 11, -1), FieldT(2, 2, 10));  // T_CW: j = (5 − 1) div 2
  EXPECT_EQ(wb.At(2).FloatOr(5, 1, -1), FieldT(0, 4, 0));    // T_CH
  EXPECT_EQ(wb.At(4).FloatOr(1, 2, -1), FieldT(0, 4, 1));    // T_LR
  EXPECT_EQ(wb.At(5).FloatOr(4, 3, -1), FieldT(2, 3, 2));    // T_SIDE
  // Isoline maps: i·dw across row 0, j·dh down column 0.
  EXPECT_EQ(wb.At(6).FloatOr(0, 5, -1), 40);
  // Column 3 and row 4 are i = 2 and j = 3: 500 + 2 + 0.3 = 502.3.
  EXPECT_DOUBLE_EQ(wb.At(6).FloatOr(3, 4, -1), 502.3);
  EXPECT_DOUBLE_EQ(wb.At(7).FloatOr(2, 1, -1), 201);
}

TEST_F(ResultWorkbookTest, OneSegmentLeavesTheSegmentRowsEmpty) {
  a.VoCaster->VSegments->SetNSegments(1);
  // Given a byte buffer, SaveXLSX writes the workbook into it, and the workbook is opened from
  // memory.
  const Workbook wb = Workbook::FromBytes([&] {
    std::string bytes;
    SaveXLSX(*store, 1, &bytes);
    return bytes;
  }());
  const Sheet& h = wb.At(0);
  // With one segment, rows 24 to 27 stay empty, and the MOLD label sits at (1, 28) instead of (4,
  // 40).
  for (int row = 24; row <= 27; ++row) EXPECT_EQ(h.Find(1, row), nullptr) << row;
  EXPECT_EQ(h.AsText(1, 28), "MOLD");
  EXPECT_EQ(h.Find(2, 28), nullptr);
}

// Zone start and end values follow the cooling-zone boundary lists; a list that runs to its
// last entry ends there.
TEST_F(ResultWorkbookTest, ZoneStartAndEnd) {
  // By the expected cells, column c of rows 60 and 61 holds the surface temperatures of entries c
  // − 1 and c. Column 1 is 900 then 850, and column 3 is 800 then 780.
  store->HraniceC_SR = {};
  store->HraniceC_SR[0] = {5, 1};
  store->HraniceC_SR[1] = {8, 2};
  store->HraniceC_SR[2] = {12, 3};
  store->HraniceC_SR[3] = {15, 3};
  store->CoolingSurfaceTemperature_SR = {900, 850, 800, 780};
  store->CoolingShell_SR = {3, 6, 9, 12};
  for (int e = 0; e < kFieldBoundaries; ++e) {
    store->HraniceC_LR[e] = {e, 1};
    // The LR list covers every boundary, so its end is the last entry's 700 + e.
    store->CoolingSurfaceTemperature_LR[e] = 700 + e;
  }
  // An empty side list leaves its rows at 0.
  store->HraniceC_Side = {};
  store->Publish();
  const Workbook wb = BuildResultWorkbook(*store);
  const Sheet& h = wb.At(0);
  struct Expect {
    int col, row;
    double value;
  };
  const Expect cells[] = {
      {1, 60, 900}, {1, 61, 850}, {2, 60, 850}, {2, 61, 800}, {3, 60, 800},
      {3, 61, 780}, {1, 66, 3},   {1, 67, 6},   {3, 67, 12},  {1, 62, 700},
      {1, 63, 719}, {2, 62, 0},   {1, 64, 0},   {3, 71, 0},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(::testing::Message() << "cell (" << e.col << ", " << e.row << ")");
    EXPECT_EQ(h.FloatOr(e.col, e.row, -1), e.value);
  }
}

// A writer on another thread sees one published state whole while passes publish new ones.
TEST_F(ResultWorkbookTest, WriterTakesOnePublishedStateWhole) {
  TFieldInputs in;
  in.Width = 40, in.Height = 40, in.CasterLength = 100;
  // Each pass publishes a uniform field, so one state read whole has one value everywhere.
  auto pass = [&](int n) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 11; ++k) store->Temperature3D(i, j, k) = 1000 + n;
    store->Analyza(in);
    store->MoveBLOB();
    store->Publish();
  };
  pass(0);
  std::atomic<bool> done{false};
  std::atomic<int> workbooks{0}, mixed{0};
  // The writer loops until the passes are done and at least one workbook has been built.
  std::thread writer([&] {
    while (!done.load() || workbooks.load() == 0) {
      const Workbook wb = BuildResultWorkbook(*store);
      for (const char* name : {"T_SR", "T_SIDE"}) {
        const Sheet& s = wb.At(wb.FindSheet(name));
        // Every T_SR and T_SIDE cell is compared with the first. Any other value means the
        // workbook mixed two passes.
        const double first = s.FloatOr(1, 1, -1);
        for (int c = 1; c <= s.LastCol(); ++c)
          for (int k = 1; k <= s.LastRow(); ++k)
            if (s.FloatOr(c, k, -2) != first) ++mixed;
      }
      ++workbooks;
    }
  });
  // 40 passes race the writer, each with its own uniform value.
  for (int n = 1; n <= 40; ++n) pass(n);
  done = true;
  writer.join();
  EXPECT_GT(workbooks.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
}

TEST_F(ResultWorkbookTest, ArchiveRoundTrip) {
  std::string bytes;
  // With a buffer, SaveXLSX fills it and returns an empty path.
  EXPECT_TRUE(SaveXLSX(*store, 1, &bytes).empty());

  TInitData b;
  b.CreateObjets();
  // b starts with 10 circuits and zone 7 at 77, so that a read stopping after the saved seven
  // zones shows.
  b.VoSecondaryCooling->SetNCircle(10);
  b.VoSecondaryCooling->GetZone(7)->SetFlow(77);
  TTemperatureFile archive(&b);
  MessageRecorder messages;
  ReadTemperatureExcel(archive, 1, bytes, {});
  // On failure, the text of the last message is printed.
  EXPECT_FALSE(messages.Has(557)) << messages.Entries().back().text;

  EXPECT_EQ(b.VoSlab->nw, 3);
  EXPECT_EQ(b.VoSlab->nh, 5);
  EXPECT_EQ(b.VoSlab->nz, 11);
  EXPECT_DOUBLE_EQ(b.VoSlab->dz, 10);
  EXPECT_EQ(b.VoHeat->NuHeat, 4711);
  EXPECT_EQ(b.VoHeat->Sequence(), 12);
  EXPECT_EQ(b.VoHeat->CastSpeed, 1.25);
  EXPECT_EQ(b.VoSteel->Grade, "S355");
  EXPECT_EQ(b.VoSteel->S, 0.021);
  EXPECT_EQ(b.VoSteel->P, 0.017);
  // Sixteen significant digits in the workbook: equal to the last few bits.
  EXPECT_DOUBLE_EQ(b.VoSteel->Tlikvidus, ToSteel(*a.VoSteel).GetTlikvidus());
  EXPECT_EQ(b.VoMould->FlowLR, 2222);
  EXPECT_EQ(b.VoMould->Frequency, 88);
  EXPECT_EQ(b.VoSecondaryCooling->GetZone(2)->Flow(), 30);
  EXPECT_EQ(b.VoSecondaryCooling->GetZone(6)->PressureAir, 3);
  EXPECT_EQ(b.VoSecondaryCooling->GetZone(7)->Flow(), 77);  // column 8 is empty: reading stops
  EXPECT_EQ(b.VoCaster->GetSidePyrometers(1), TOrderType::otLarge);
  EXPECT_EQ(b.VoCaster->GetPozitionPyrometers(1), 12345);
  EXPECT_EQ(archive.GetMeasurePyrometerTemperature(1), 905);
  EXPECT_EQ(archive.LimitLiquidLengthMin, 16000);
  EXPECT_EQ(archive.LimitSurfaceTemperatureEndCageMax, 800);
  EXPECT_EQ(archive.MetallurgicalLengthMax, 20200);

  // Line arrays and isoline maps as saved; the field holds the five lines and 0 elsewhere.
  EXPECT_EQ(archive.Temperature_SR.Data(), store->Temperature_SR.Data());
  EXPECT_EQ(archive.Temperature_Side.Data(), store->Temperature_Side.Data());
  EXPECT_DOUBLE_EQ(archive.Interval(2, 4)[0], 502.4);
  EXPECT_DOUBLE_EQ(archive.Interval(2, 4)[1], 202);
  const auto snap = archive.Snapshot();
  ASSERT_TRUE(snap->HasField());
  EXPECT_EQ(snap->T(1, 0, 5), FieldT(1, 0, 5));
  EXPECT_EQ(snap->T(1, 4, 5), FieldT(1, 4, 5));
  EXPECT_EQ(snap->T(1, 2, 5), FieldT(1, 2, 5));
  EXPECT_EQ(snap->T(2, 3, 5), FieldT(2, 3, 5));
  EXPECT_EQ(snap->T(0, 3, 5), FieldT(0, 3, 5));
  // (1, 1, 5) and (1, 3, 7) lie on none of the saved lines, so they read 0.
  EXPECT_EQ(snap->T(1, 1, 5), 0);
  EXPECT_EQ(snap->T(1, 3, 7), 0);
  EXPECT_EQ(snap->MetallurgicalLengthMax, 20200);
}

// Sheets larger than the mesh: read within the mesh, reported once per sheet.
TEST_F(ResultWorkbookTest, ArchiveLargerThanTheMesh) {
  Workbook wb = BuildResultWorkbook(*store);
  Sheet& sr = wb.At(wb.FindSheet("T_SR"));
  // Column 40 and row 500 lie far outside the 3 × 11 sheet. They are ignored and reported, once
  // for T_SR.
  sr.SetFloat(40, 3, 1);
  sr.SetFloat(2, 500, 1);
  wb.At(wb.FindSheet("SOLIDUS")).SetFloat(30, 30, 1);
  Sheet& side = wb.At(wb.FindSheet("T_SIDE"));
  // Cell C3 is column 2, row 2, which is element (1, 1) of the side array. That element must stay
  // 0.
  side.SetText(2, 2, "hot");  // inside the mesh, not a number

  TInitData b;
  b.CreateObjets();
  TTemperatureFile archive(&b);
  MessageRecorder messages;
  ReadTemperatureExcel(archive, 1, wb.SaveToBytes(), {});
  EXPECT_EQ(archive.Temperature_SR.Rows(), 3);
  EXPECT_EQ(archive.Temperature_SR.Cols(), 11);
  EXPECT_EQ(archive.Temperature_SR.Data(), store->Temperature_SR.Data());
  EXPECT_DOUBLE_EQ(archive.Interval(2, 4)[0], 502.4);
  EXPECT_EQ(archive.Temperature_Side(1, 1), 0);
  // All the problems are gathered into one message 557.
  ASSERT_EQ(messages.Count(557), 1);
  std::string text;
  for (const auto& e : messages.Entries())
    if (e.code == 557) text = e.text;
  EXPECT_NE(text.find("T_SR"), std::string::npos) << text;
  EXPECT_NE(text.find("SOLIDUS"), std::string::npos) << text;
  EXPECT_NE(text.find("T_SIDE!C3"), std::string::npos) << text;
}

// Value cells that do not convert keep their values; zones the cooling lacks are skipped.
TEST_F(ResultWorkbookTest, ArchiveWithBadValueCells) {
  Workbook wb = BuildResultWorkbook(*store);
  Sheet& h = wb.At(0);
  // B11 is cell (1, 10), the casting speed, and C4 is cell (2, 3), the heat number. Both must keep
  // b's values of 0.8 and 5.
  h.SetText(1, 10, "fast");  // casting speed
  h.Clear(2, 3);             // heat number
  TInitData b;
  b.CreateObjets();
  b.VoHeat->CastSpeed = 0.8;
  b.VoHeat->NuHeat = 5;
  // With five circuits, the saved zones 6 and 7 are skipped and named. Zone 4 still gets the saved
  // 50 = 10·5.
  b.VoSecondaryCooling->SetNCircle(5);
  TTemperatureFile archive(&b);
  MessageRecorder messages;
  ReadTemperatureExcel(archive, 1, wb.SaveToBytes(), {});
  EXPECT_EQ(b.VoHeat->CastSpeed, 0.8);
  EXPECT_EQ(b.VoHeat->NuHeat, 5);
  // The cast temperature is read even though other cells failed.
  EXPECT_EQ(b.VoHeat->TCast, 1555);
  EXPECT_EQ(b.VoSecondaryCooling->GetZone(4)->Flow(), 50);
  ASSERT_EQ(messages.Count(557), 1);
  std::string text;
  for (const auto& e : messages.Entries())
    if (e.code == 557) text = e.text;
  EXPECT_NE(text.find("HEAT!B11"), std::string::npos) << text;
  EXPECT_NE(text.find("HEAT!C4"), std::string::npos) << text;
  EXPECT_NE(text.find("zones 6, 7"), std::string::npos) << text;
}

// Workbooks that cannot be an archive are refused before anything changes.
TEST_F(ResultWorkbookTest, RefusedArchivesChangeNothing) {
  const Workbook good = BuildResultWorkbook(*store);
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
  };
  auto edited = [&](std::function<void(Sheet&)> edit) {
    // Each case edits a copy of the good workbook's HEAT sheet.
    Workbook wb = good;
    edit(wb.At(0));
    return wb.SaveToBytes();
  };
  const Case cases[] = {
      {"not a workbook", [] { return std::string("PK\x03\x04 broken"); }},
      {"no HEAT sheet",
       [] {
         Workbook wb;
         wb.AddSheet("T_SR").SetFloat(1, 1, 1500);
         return wb.SaveToBytes();
       }},
      {"element length not a number",
       [&] { return edited([](Sheet& h) { h.SetText(2, 42, "x"); }); }},
      {"thickness missing", [&] { return edited([](Sheet& h) { h.Clear(1, 41); }); }},
      {"negative length", [&] { return edited([](Sheet& h) { h.SetFloat(3, 41, -100); }); }},
      {"mesh too large", [&] { return edited([](Sheet& h) { h.SetFloat(3, 41, 1e12); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInitData b;
    b.CreateObjets();
    b.VoHeat->NuHeat = 5;
    TTemperatureFile archive(&b);
    EXPECT_THROW(ReadTemperatureExcel(archive, 1, c.bytes(), {}), WorkbookError);
    // A refused archive leaves b's heat number, b's slab mesh and the archive's own mesh as they
    // were.
    EXPECT_EQ(b.VoHeat->NuHeat, 5);
    EXPECT_EQ(b.VoSlab->nw, TSlab::kDefaultNw);
    EXPECT_EQ(archive.nw, 0);
  }
  TTemperatureFile archive(&a);
  // With 0 and no bytes, the path is read, as in ArchiveFromAFile, and a missing file is refused
  // the same way.
  EXPECT_THROW(ReadTemperatureExcel(archive, 0, {}, dir / "absent.xlsx"), WorkbookError);
}

TEST_F(ResultWorkbookTest, ArchiveFromAFile) {
  const fs::path file = SaveXLSX(*store);
  TInitData b;
  b.CreateObjets();
  TTemperatureFile archive(&b);
  ReadTemperatureExcel(archive, 0, {}, file);
  // Read from a file, the T_CH line comes back as it was saved.
  EXPECT_EQ(archive.Temperature_CH.Data(), store->Temperature_CH.Data());
}

}  // namespace
}  // namespace tavora
