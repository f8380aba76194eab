// The value channels: the catalogue, the sources of ActualValue on a real container, the
// histories, the per-heat log workbook with its journal and crash recovery, the channel list
// workbook, and the Tavora-law averaging over the histories.
#include "results/virtual_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;
using test::MessageRecorder;
using test::ScratchDir;

/// Program settings whose output folder is the test's; the previous settings come back after.
class OutputScope {
 public:
  explicit OutputScope(const fs::path& out) : saved_(std::move(Setting)) {
    Setting = std::make_unique<ToSetting>();
    Setting->DirOutput = out.string();
  }
  ~OutputScope() { Setting = std::move(saved_); }

 private:
  std::unique_ptr<ToSetting> saved_;
};

/// A container with every object and a solver, writing into a scratch folder.
struct Model {
  ScratchDir dir;
  OutputScope scope{dir.path()};
  TInitData c;
  TVirtualValues* vv = nullptr;
  TKontiModel* m = nullptr;

  Model() {
    c.CreateObjets();
    c.VKontiModel = std::make_unique<TKontiModel>();
    c.VKontiModel->FOwner = &c;
    vv = c.VVirtualValues.get();
    m = c.VKontiModel.get();
  }
};

// ---------------------------------------------------------------------------------------------
// Catalogue

TEST(VirtualValueCatalogue, CountsGroupsAndLoggedSet) {
  std::map<std::string, int> groups;
  int split[4] = {};  // saved and active, saved only, neither, active only
  std::set<int> logged;
  for (int i = 0; i < kVirtualValueCount; ++i) {
    const TVirtualValueEntry& e = VirtualValueEntry(i);
    ++groups[e.Group];
    const bool s = e.Save > 0, a = e.Active > 0;
    ++split[s && a ? 0 : s ? 1 : a ? 3 : 2];
    if (s && a) logged.insert(i);
  }
  const std::map<std::string, int> expected = {
      {"All", 10},        {"Technology", 18},   {"Mold", 37},   {"Mould", 2},      {"Steel", 21},
      {"Secondary", 160}, {"Roller", 63},       {"Driver", 79}, {"Pyrometer", 35}, {"BPS", 100},
      {"Solidify", 6},    {"Temperature", 220}, {"Shell", 120}};
  EXPECT_EQ(groups, expected);
  EXPECT_EQ(split[0], 98);
  EXPECT_EQ(split[1], 456);
  EXPECT_EQ(split[2], 309);
  EXPECT_EQ(split[3], 8);

  std::set<int> want;
  auto span = [&](int a, int b) {
    for (int i = a; i <= b; ++i) want.insert(i);
  };
  span(0, 9), span(21, 21), span(23, 68), span(70, 70), span(73, 85), span(93, 105);
  span(275, 275), span(400, 407), span(492, 493), span(508, 510);
  EXPECT_EQ(logged, want);
}

TEST(VirtualValueCatalogue, IdsFollowTheRuleAndItsExceptions) {
  const struct {
    int index, id;
  } cases[] = {{0, 1},     {246, 247}, {247, 242}, {248, 249}, {460, 461}, {461, 463},
               {538, 540}, {539, 547}, {561, 569}, {562, 560}, {563, 571}, {634, 642},
               {635, 644}, {655, 664}, {675, 684}, {676, 684}, {791, 799}, {792, 801},
               {800, 809}, {801, 800}, {802, 810}, {870, 878}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(VirtualValueEntry(c.index).ID, c.id);
  }
}

TEST(VirtualValueCatalogue, NamesUnitsAndRanges) {
  const struct {
    int index;
    const char* name;
    const char* unit;
    const char* abbr;
  } cases[] = {
      {0, "DateTime", "dd/mm/yy hh:mm:ss", "DateTime"},
      {23, "Speed", "m/min", "Speed"},
      {73, "SecFlow_01", "l/min", "SF_01"},
      {154, "RollerWaterFlow_07", "l.min", "RF_07"},
      {267, "SegmentSoftRedout_01", "-", "SoftOut_01"},
      {284, "AeasurePyrometerTemperature_4", "°C", "Apm_4"},
      {339, "Temp BPS_30", "°C", "BPS_30"},
      {508, "Tsuper", "°C", "Tsuper"},
      {511, "SegmentSurfaceTemperature_SR_00", "°C", "T_SR_00"},
      {631, "CoolingSurfaceTemperature_SR_00", "°C", "TcSR_00"},
      {712, "CoolingShell_LS_01", "mm", "CShell_LS_01"},
      {811, "TemperatureEnd_00", "°C", "T_End_00"},
      {870, "SecFlowPerkg_20", "l/min/kg", "SFkg_20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const TVirtualValueEntry& e = VirtualValueEntry(c.index);
    EXPECT_STREQ(e.Name, c.name);
    EXPECT_STREQ(e.UUnit, c.unit);
    EXPECT_STREQ(e.Abbreviation, c.abbr);
  }
  EXPECT_EQ(VirtualValueEntry(0).Typ, 1);
  EXPECT_EQ(VirtualValueEntry(0).Nwidth, 17);
  EXPECT_EQ(VirtualValueEntry(1).Ndec, 2);
  EXPECT_EQ(VirtualValueEntry(24).Minimum, 1200);
  EXPECT_EQ(VirtualValueEntry(24).Maximum, 1600);
  EXPECT_EQ(VirtualValueEntry(407).Ndec, 3);
  EXPECT_EQ(VirtualValueEntry(48).Maximum, 9999999);
}

// ---------------------------------------------------------------------------------------------
// Channel set

TEST(VirtualValues, SetValuesAndListOperations) {
  ScratchDir dir;
  OutputScope scope(dir.path());
  TInitData c;
  c.CreateObjets();
  TVirtualValues& vv = *c.VVirtualValues;
  ASSERT_EQ(vv.NMaxChannels(), 871);
  EXPECT_EQ(vv.GetChannel(23).Name, "Speed");
  EXPECT_EQ(vv.GetChannel(23).History.size(), static_cast<std::size_t>(c.VoSlab->nz) + 1);
  EXPECT_EQ(&vv.GetChannel(871), &vv.GetChannel(0));
  EXPECT_EQ(&vv.GetChannel(-1), &vv.GetChannel(0));

  TVirtualValue replacement;
  replacement.Name = "X";
  vv.SetChannel(871, replacement);  // ignored
  vv.SetChannel(5, replacement);
  EXPECT_EQ(vv.GetChannel(5).Name, "X");

  vv.AddZa(1);  // a new channel at index 2, the rest shifted and renumbered
  EXPECT_EQ(vv.NMaxChannels(), 872);
  EXPECT_EQ(vv.GetChannel(2).Name, "");
  EXPECT_EQ(vv.GetChannel(2).Save, 1);
  EXPECT_EQ(vv.GetChannel(2).Active, 0);
  EXPECT_EQ(vv.GetChannel(3).Name, "CompTime");
  EXPECT_EQ(vv.GetChannel(871).ID, 872);
  vv.Delete(2);
  EXPECT_EQ(vv.GetChannel(2).Name, "CompTime");
  EXPECT_EQ(vv.GetChannel(249).ID, 250);  // ReNumber drops the catalogue's exceptions
  vv.SetValues();                         // the catalogue restores them
  EXPECT_EQ(vv.GetChannel(247).ID, 242);
  vv.Clear();
  EXPECT_EQ(vv.NMaxChannels(), 0);
  EXPECT_EQ(vv.GetChannel(3).Name, "");  // no channel at all: an empty one
}

TEST(VirtualValues, ChannelListWorkbook) {
  ScratchDir dir;
  OutputScope scope(dir.path());
  TInitData c;
  c.CreateObjets();  // writes the list at creation
  const Workbook wb = Workbook::Open(dir / "VirValue.xlsx");
  const Sheet& s = wb.At(0);
  const char* titles[] = {"ID",       "Name",    "Unit",    "Abbreviation", "Group",
                          "Type",     "Minimum", "Maximum", "Ndec",         "Nwidth",
                          "Standard", "L_From",  "L_To",    "Save",         "Active"};
  for (int col = 0; col < 15; ++col) EXPECT_EQ(s.AsText(col, 0), titles[col]);
  EXPECT_EQ(s.Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(s.LastRow(), 871);
  EXPECT_EQ(s.AsInteger(0, 248), 242);  // entry 247
  EXPECT_EQ(s.AsText(1, 510), "TLikvidus");
  EXPECT_EQ(s.AsText(4, 871), "Secondary");
  EXPECT_EQ(s.AsFloat(7, 25), 1600);  // CastTemperature maximum
  EXPECT_EQ(s.AsInteger(13, 23), 1);  // DRVCastingSpeed: saved, not active
  EXPECT_EQ(s.AsInteger(14, 23), 0);
  EXPECT_EQ(s.AsInteger(13, 114), 0);  // AirPressure_01: neither
}

// ---------------------------------------------------------------------------------------------
// Sources and histories

TEST(VirtualValues, ActualValueReadsTheModel) {
  Model x;
  TInitData& c = x.c;
  x.m->vmpm = 0.85;
  x.m->tp = 1545;
  x.m->CastLength = 1234;
  x.m->Heat = 4711;
  c.VoHeat->OperationMode = 3;
  c.VoHeat->DRVTailoutLength = 77;
  c.VoMould->FlowLR = 2222;
  c.VoSteel->C = 0.17;
  c.VoSteel->Co = 0.02;
  c.VoRollers->WaterFlow[9] = 55;
  c.VoRollers->WaterFlow[10] = 66;  // circuit 11 has no channel source
  c.VoTemperature->MetallurgicalLengthMax = 18000;
  c.VoTemperature->SegmentShell_LR[3] = 42;
  c.VoTemperature->HeatLost[19] = 9e6;
  c.VoTemperature->MeasurePyrometerTemperature[0] = 950;
  c.VoCaster->NumberOfCircuts = 7;
  c.VoSecondaryCooling->InitLoop(9);
  for (int j = 0; j < 9; ++j) {
    TCoolingZone* z = c.VoSecondaryCooling->GetZone(j);
    z->SetFlow(100 + j);
    z->SetPointFlow = 200 + j;
    z->SetPointFlowTavora = 300 + j;
    z->Flowperkg = 0.5 + j;
  }
  x.vv->ActualValue();

  const struct {
    int channel;
    double value;
  } cases[] = {
      {3, 1234},  {8, 4711},  {9, 3},     {10, 3},      {21, 77},  {23, 0.85}, {24, 1545},
      {41, 2222}, {50, 0.17}, {58, 0.02}, {73, 100},    {79, 106}, {80, 0},  // zone 8 lies beyond
                                                                             // the caster's 7 loops
      {92, 0},    {163, 55},  {166, 0},   {402, 18000}, {594, 42}, {850, 9e6}, {275, 950},
      {432, 200}, {438, 206}, {439, 0},   {452, 300},   {459, 0},  {471, 0},   {851, 0.5},
      {859, 8.5},  // per kilogram up to the zone count of the secondary cooling
      {860, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.channel);
    EXPECT_DOUBLE_EQ(x.vv->GetChannel(k.channel).Value, k.value);
  }
  EXPECT_DOUBLE_EQ(x.vv->GetChannel(509).Value, c.VoSteel->Tlikvidus);
  EXPECT_GT(x.vv->GetChannel(0).Value, 40000);  // a serial day number of this century
}

TEST(VirtualValues, ActualValueWithoutObjectsGivesZeros) {
  TInitData c;  // no objects at all
  TVirtualValues vv(&c);
  vv.SetValues();
  vv.GetChannel(23).Value = 5;
  vv.ActualValue();
  EXPECT_EQ(vv.GetChannel(23).Value, 0);
  EXPECT_EQ(vv.GetChannel(402).Value, 0);
  EXPECT_EQ(vv.LastHistoryIndex(), 0);  // no solver, no mesh: histories untouched
}

TEST(VirtualValues, HistoriesFollowTheCastLengthSlice) {
  Model x;
  TVirtualValues& vv = *x.vv;
  const std::size_t nz = static_cast<std::size_t>(x.c.VoSlab->nz);
  auto update = [&](int k, double speed) {
    x.m->CastLengthIC = k;
    x.m->vmpm = speed;
    vv.ActualValue();
  };
  update(0, 0.5);  // the first update fills the whole history
  std::vector<double> h = vv.HistoryOf(kVvSpeed);
  ASSERT_EQ(h.size(), nz + 1);
  EXPECT_EQ(h[0], 0.5);
  EXPECT_EQ(h[nz], 0.5);
  EXPECT_TRUE(vv.HistoriesInitialised());

  update(3, 0.7);
  update(7, 0.9);  // 3 … 6 and 7 take the current value
  h = vv.HistoryOf(kVvSpeed);
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(h[static_cast<std::size_t>(k)], 0.7) << k;  // 0 → 3
  for (int k = 3; k <= 7; ++k) EXPECT_EQ(h[static_cast<std::size_t>(k)], 0.9) << k;
  EXPECT_EQ(h[8], 0.5);
  EXPECT_EQ(vv.LastHistoryIndex(), 7);

  update(1, 1.1);  // back to the start (wrapped): only slice 1, the rest stays
  h = vv.HistoryOf(kVvSpeed);
  EXPECT_EQ(h[1], 1.1);
  EXPECT_EQ(h[0], 0.7);
  EXPECT_EQ(h[5], 0.9);

  vv.SetValues();  // a new run: histories cleared and initialised again at the first update
  EXPECT_FALSE(vv.HistoriesInitialised());
  update(1, 1.3);
  EXPECT_EQ(vv.HistoryOf(kVvSpeed)[nz], 1.3);
}

// ---------------------------------------------------------------------------------------------
// The per-heat log

std::vector<int> LoggedChannels() {
  std::vector<int> out;
  for (int i = 0; i < kVirtualValueCount; ++i)
    if (VirtualValueEntry(i).Save > 0 && VirtualValueEntry(i).Active > 0) out.push_back(i);
  return out;
}

TEST(VirtualValuesLog, RowsLandInTheWorkbookWhereTheyBelong) {
  Model x;
  x.c.VoHeat->NuHeat = 4711;
  x.vv->OpenFile();
  const fs::path first = x.dir / "Heat01_47111.XLSX";
  ASSERT_EQ(x.vv->LogFile(), first);
  ASSERT_TRUE(fs::exists(first));  // headings on disk at once
  EXPECT_TRUE(fs::exists(TVirtualValues::JournalOf(first)));
  EXPECT_EQ(x.vv->NextRow(), 2);
  for (int r = 0; r < 3; ++r) {
    x.m->vmpm = 0.8 + 0.1 * r;
    x.m->CastLength = 1000.0 * r;
    x.vv->ActualValue();
    x.vv->WriteRow();
  }
  EXPECT_EQ(x.vv->NextRow(), 5);
  x.vv->CloseFile();
  EXPECT_FALSE(x.vv->LogOpen());
  EXPECT_FALSE(fs::exists(TVirtualValues::JournalOf(first)));

  const std::vector<int> logged = LoggedChannels();
  const Workbook wb = Workbook::Open(first);
  const Sheet& s = wb.At(0);
  ASSERT_EQ(s.LastCol(), static_cast<int>(logged.size()) - 1);
  EXPECT_EQ(s.LastRow(), 4);
  for (std::size_t col = 0; col < logged.size(); ++col) {
    SCOPED_TRACE(logged[col]);
    EXPECT_EQ(s.AsText(static_cast<int>(col), 0), VirtualValueEntry(logged[col]).Abbreviation);
    EXPECT_EQ(s.AsText(static_cast<int>(col), 1), VirtualValueEntry(logged[col]).UUnit);
  }
  EXPECT_EQ(s.Find(0, 2)->format, CellFormat::Date);
  const int speed_col = 11;  // channels 0 … 9 and 21 come before it
  ASSERT_EQ(s.AsText(speed_col, 0), "Speed");
  EXPECT_DOUBLE_EQ(*s.AsFloat(speed_col, 2), 0.8);
  EXPECT_DOUBLE_EQ(*s.AsFloat(speed_col, 4), 1.0);
  EXPECT_DOUBLE_EQ(*s.AsFloat(3, 3), 1000);  // CastLength of the second row

  // The same heat again: a second file.
  x.vv->OpenFile();
  EXPECT_EQ(x.vv->LogFile(), x.dir / "Heat01_47112.XLSX");
  x.vv->CloseFile();
}

TEST(VirtualValuesLog, WorkbookRewrittenWhileOpen) {
  Model x;
  x.c.VoHeat->NuHeat = 5;
  x.vv->RewriteInterval = 0;  // every row starts a rewrite once the previous one has ended
  x.vv->OpenFile();
  const fs::path file = x.vv->LogFile();
  for (int r = 0; r < 50; ++r) {
    x.vv->ActualValue();
    x.vv->WriteRow();
  }
  x.vv->WaitForRewrite();
  const int rows = Workbook::Open(file).At(0).LastRow() - 1;  // data rows on disk
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 50);
  x.vv->CloseFile();
  EXPECT_EQ(Workbook::Open(file).At(0).LastRow(), 51);
}

TEST(VirtualValuesLog, JournalLeftByACrashIsRecoveredAtTheNextOpening) {
  Model x;
  x.c.VoHeat->NuHeat = 99;
  x.vv->OpenFile();
  const fs::path live = x.vv->LogFile();
  for (int r = 0; r < 4; ++r) {
    x.m->vmpm = 0.5 + r;
    x.vv->ActualValue();
    x.vv->WriteRow();
  }
  // What a crash right now leaves behind: the headings-only workbook and the journal, whose last
  // line may be torn.
  const fs::path crashed = x.dir / "Heat01_1231.XLSX";
  fs::copy_file(TVirtualValues::JournalOf(live), TVirtualValues::JournalOf(crashed));
  std::ofstream(TVirtualValues::JournalOf(crashed), std::ios::app) << "R\t1\t2";
  x.vv->CloseFile();
  Workbook empty;
  empty.AddSheet("Sheet1").SetText(0, 0, "DateTime");
  empty.Save(crashed);

  MessageRecorder rec;
  x.c.VoHeat->NuHeat = 123;
  x.vv->OpenFile();
  EXPECT_TRUE(rec.Has(208, "W"));
  EXPECT_FALSE(fs::exists(TVirtualValues::JournalOf(crashed)));
  EXPECT_EQ(x.vv->LogFile(), x.dir / "Heat01_1232.XLSX");  // n = 1 is taken by the crashed log
  const Workbook wb = Workbook::Open(crashed);
  const Sheet& s = wb.At(0);
  EXPECT_EQ(s.LastRow(), 5);  // headings and the four complete rows
  EXPECT_EQ(s.AsText(11, 0), "Speed");
  EXPECT_EQ(s.AsText(11, 1), "m/min");
  EXPECT_DOUBLE_EQ(*s.AsFloat(11, 5), 3.5);
  EXPECT_EQ(s.Find(0, 2)->format, CellFormat::Date);
  x.vv->CloseFile();
}

TEST(VirtualValuesLog, UnwritableFolderLeavesTheLogClosed) {
  Model x;
  Setting->DirOutput = (x.dir / "missing" / "deeper").string();
  MessageRecorder rec;
  x.vv->OpenFile();
  EXPECT_FALSE(x.vv->LogOpen());
  EXPECT_TRUE(rec.Has(3, "E"));
  x.vv->WriteRow();  // nothing to write to: no effect
  x.vv->CloseFile();
}

// ---------------------------------------------------------------------------------------------
// The Tavora law over real channel histories

TEST(VirtualValuesTavora, ZoneWindowAveragesTheLoggedSpeedAndSuperheat) {
  Model x;
  TInitData& c = x.c;
  const double liquidus = c.VoSteel->GetTlikvidus();
  auto update = [&](int k, double speed, double superheat) {
    x.m->CastLengthIC = k;
    x.m->vmpm = speed;
    c.VoHeat->TCast = liquidus + superheat;
    x.vv->ActualValue();
  };
  // Zone 1 lies 20 … 60 mm below the meniscus on a 10 mm mesh: window iz1 = 2, iz2 = 6.
  TCoolingProcess p;
  p.Level = 0;
  p.dz = 10;
  TZoneExtent e;
  e.HasSR = true;
  e.MinSR = 20;
  e.MaxSR = 60;
  p.Zones = {e};
  p.TemperatureEnd = {1000};
  c.VoSecondaryCooling->InitLoop(1);
  TCoolingZone& z = *c.VoSecondaryCooling->GetZone(0);
  z.ChC_V_O[0] = 0.8, z.ChC_V_O[1] = 1.0, z.ChC_V_O[2] = 1.2, z.ChC_V_O[3] = 1.4;
  z.ChC_Flow_O[0] = 192, z.ChC_Flow_O[1] = 230, z.ChC_Flow_O[2] = 272, z.ChC_Flow_O[3] = 318;
  z.ChK_Max_O = 1000;
  const TChannelHistory& history = c.VoSecondaryCooling->ChannelHistory;
  ASSERT_TRUE(history);

  // Right after the start the window reaches back past slice 0: it wraps to the end of the ring,
  // which the first update filled with the first values.
  update(0, 0.5, 40);
  update(1, 0.6, 41);
  z.SetFlowDleTavora(0.6, 41, 1000, p, 0, history);
  EXPECT_DOUBLE_EQ(z.vcastavg, 0.5);
  EXPECT_NEAR(z.Tsuperavg, 40, 1e-9);

  // Later, at c = 10, the window holds slices 8 … 5: speeds 1.2 … 0.9, superheats 28 … 25.
  for (int k = 2; k <= 10; ++k) update(k, 0.4 + 0.1 * k, 20 + k);  // slices 5 … 8: 0.9 … 1.2
  const double vavg = (0.9 + 1.0 + 1.1 + 1.2) / 4;
  const double tavg = (25.0 + 26 + 27 + 28) / 4;
  const double flow = z.SetFlowDleTavora(1.2, 30, 1000, p, 0, history);
  EXPECT_NEAR(z.vcastavg, vavg, 1e-12);
  EXPECT_NEAR(z.Tsuperavg, tavg, 1e-9);  // the superheat, not the liquidus next to it
  EXPECT_NEAR(z.vcasteff, (1 - z.Beta) * 1.2 + z.Beta * vavg, 1e-12);
  EXPECT_GT(flow, 0);
  EXPECT_LT(flow, 1000);  // a liquidus average would have pinned it to the maximum

  // The set points of all zones read the same histories through the container.
  c.VoSecondaryCooling->CalculationCooling(p);
  EXPECT_NEAR(z.vcast, 1.2, 1e-12);  // the largest logged speed in the window
}

}  // namespace
}  // namespace tavora
