// The caster workbook: sheet roles in any letter case, the saved copy, the built-in plant
// "Varnholm" and the shipped example copy of it.
#include "caster/input_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/init_data.h"
#include "app/input_report.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/powder.h"
#include "caster/segments.h"
#include "cooling/boundary_condition.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/logger.h"
#include "platform/workbook.h"
#include "quality/quality_settings.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

// Path of the shipped example workbook, two folders above the test data folder and then under
// examples. WriteExample writes it; ShippedExampleIsWhatTheBuiltinPlantSaves and
// ReadingTheShippedExampleGivesTheBuiltinPlant read it.
const fs::path kExample =
    fs::path(TAVORA_TEST_DATA) / ".." / ".." / "examples" / "caster-varnholm.xlsx";

// Reads the whole file in binary into one string, so a test can show that a workbook on disk is
// unchanged byte for byte. A file that cannot be opened yields an empty string.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three faces that the row checks walk, in the order small radius, large radius, side.
constexpr TSideType kFaces[] = {TSideType::SmallR, TSideType::LargeR, TSideType::Side};

/// Containers of their own, a log and an output folder in a scratch folder.
class CasterWorkbook : public ::testing::Test {
 protected:
  // Points the log, the input folder and the output folder at the scratch folder. Saved copies
  // then land there, and relative file names resolve there. The shared Setting is created only if
  // no earlier code made it, and its previous folders are kept so TearDown can put them back.
  void SetUp() override {
    LogDirectory = dir.path().string() + "/";
    if (!Setting) Setting = std::make_unique<ToSetting>();
    saved_output_ = Setting->DirOutput;
    saved_input_ = Setting->DirInput;
    Setting->DirOutput = dir.path().string() + "/";
    Setting->DirInput = dir.path().string() + "/";
  }
  // The order matters: the containers go first, then the logger stops and the log folder is
  // forgotten, and last the folders are restored so that later tests see the settings they had
  // before.
  void TearDown() override {
    containers_.clear();  // writes the stop banners while the log folder still exists
    TLogger::Instance().Stop();
    LogDirectory.clear();
    Setting->DirOutput = saved_output_;
    Setting->DirInput = saved_input_;
  }
  // Each container is owned by the fixture through a unique_ptr, so the returned reference stays
  // valid after later pushes move the vector. CreateObjets runs before the caller sees the
  // container, so its Vo… members are there to use.
  TInitData& NewContainer() {
    containers_.push_back(std::make_unique<TInitData>());
    containers_.back()->CreateObjets();
    return *containers_.back();
  }
  /// A container holding the built-in plant.
  TInitData& BuiltinPlant() {
    // The reader is a temporary; the plant it reads stays in the container.
    TInitData& c = NewContainer();
    TInputData(&c).ReadInternal();
    return c;
  }

  // Scratch folder; `dir / "name"` builds a path inside it, and each test starts with the folder
  // empty.
  test::ScratchDir dir;
  // Records the messages of the whole test. Some tests add a local recorder to count only the
  // messages of one step.
  test::MessageRecorder messages;

 private:
  // Containers live until TearDown, which clears them before the logger stops.
  std::vector<std::unique_ptr<TInitData>> containers_;
  // Input and output folders from before SetUp, restored in TearDown.
  std::string saved_output_, saved_input_;
};

// --- reading and writing ---------------------------------------------------------------------

TEST_F(CasterWorkbook, UnreadableNameLoadsTheBuiltinPlantAndSavesItsCopy) {
  // Two passes: no name at all and the name of a file that does not exist. Both must end with the
  // built-in plant and its saved copy.
  for (const std::string name : {"", "no-such-caster.xlsx"}) {
    SCOPED_TRACE("file name \"" + name + "\"");
    // Removes the copy of the earlier pass, so the existence check at the end proves that this
    // pass saved it.
    fs::remove(dir / "Caster-Varnholm.XLSX");
    // A recorder per pass, so the check for message 115 sees only this pass.
    test::MessageRecorder recorder;
    TInitData& c = NewContainer();
    TInputData input(&c);
    input.SetFileName(name);
    input.ReadData();
    // No name at all is the usual way to the built-in plant; a name that cannot be read is not.
    EXPECT_EQ(recorder.Has(115, "E"), !name.empty());
    // The model came from the built-in tables, not from a workbook.
    EXPECT_FALSE(input.InitXLSXYes());
    EXPECT_EQ(c.VoCaster->Name, "Varnholm");
    // 14 segment slots, 17 cooling loops and 45 nozzle types are the built-in plant's counts,
    // which later tests also check.
    EXPECT_EQ(c.VoCaster->VSegments->NSegments, 14);
    EXPECT_EQ(c.VoSecondaryCooling->NCircle(), 17);
    EXPECT_EQ(c.VoNozzles->NuNozzle(), 45);
    // The copy is named "Caster-" plus the caster name, with an upper-case extension, in the
    // output folder.
    EXPECT_TRUE(fs::exists(dir / "Caster-Varnholm.XLSX"));
  }
}

TEST_F(CasterWorkbook, SavedCopyKeepsTheFourteenSheetsInOrderAndAddsTheHeat) {
  TInitData& c = BuiltinPlant();
  TInputData(&c).SaveXLSX();
  // SaveXLSX writes into the output folder, which SetUp made the scratch folder.
  const Workbook book = Workbook::Open(dir / "Caster-Varnholm.XLSX");
  // CONFIG through TAV_POWDER are the fourteen sheets at indexes 0 to 13, HEAT is index 14 and
  // four more sheets follow. The At(i) indexes used below rely on this order, for example 6 for
  // the roller rows, 11 for the loops and 12 for the loop curves.
  const std::vector<std::string> expected = {"CONFIG",
                                             "TAV_SLAB",
                                             "TAV_CASTER",
                                             "TAV_STRAND",
                                             "TAV_PYROMETERS",
                                             "TAV_SEGMENT",
                                             "TAV_ROLLER_LOC",
                                             "TAV_NOZZLE_LOC",
                                             "TAV_NOZZLE",
                                             "TAV_MOLD",
                                             "TAV_MOLD_DISTRIBUTION",
                                             "TAV_SEC_COOLING",
                                             "TAV_PRACT_COOL_LOOP",
                                             "TAV_POWDER",
                                             "HEAT",
                                             "TAV_BPS",
                                             "TAV_SEC_CONTROL",
                                             "TAV_CONTROL",
                                             "TAV_QUALITY"};
  std::vector<std::string> names;
  for (int i = 0; i < book.SheetCount(); ++i) names.push_back(book.At(i).Name());
  EXPECT_EQ(names, expected);
  // The container's settings, the mesh and the heat, which the copy needs to reproduce the
  // plant: a title row, the twelve keys; the slab's data row; the heat casting.
  EXPECT_EQ(book.At(0).LastRow(), 12);
  EXPECT_EQ(book.At(0).AsText(0, 4), "TIMESTEP");
  EXPECT_EQ(book.At(1).LastRow(), 1);
  // Column 9 of the slab's only data row holds the mesh count nz.
  EXPECT_EQ(book.At(1).AsText(9, 1), std::to_string(c.VoSlab->nz));
  const Sheet& heat = book.At(14);
  EXPECT_EQ(heat.LastRow(), 1);
  // The heat sheet is found by its header names rather than by fixed columns. OPMODE 1 is the
  // built-in heat's operation mode.
  EXPECT_EQ(heat.AsText(heat.ColumnOf("OPMODE", -1), 1), "1");
  EXPECT_EQ(heat.AsText(heat.ColumnOf("SEFLOW0117", -1), 1),
            book.At(11).AsText(5, 17));  // loop 17's flow, as the loop sheet has it
  // Row 1, column 1 of TAV_CASTER holds the caster name.
  EXPECT_EQ(book.At(2).AsText(1, 1), "Varnholm");
  // Rollers and nozzle rows: one sheet row per row of the three faces.
  EXPECT_EQ(book.At(6).LastRow(), 78 + 78 + 3);
  EXPECT_EQ(book.At(7).LastRow(), 78 + 78 + 3);
  // One row per nozzle type.
  EXPECT_EQ(book.At(8).LastRow(), 45);
  // 17 loops of 11 points each, written under the curve number the reader asks for.
  EXPECT_EQ(book.At(12).LastRow(), 17 * 11);
  EXPECT_EQ(book.At(12).AsText(1, 1), "1");
}

TEST_F(CasterWorkbook, SheetNamesInAnyLetterCaseAreFound) {
  TInitData& plant = BuiltinPlant();
  // BuildWorkbook makes the workbook in memory; nothing is written to disk here.
  Workbook book = TInputData(&plant).BuildWorkbook();
  for (int i = 0; i < book.SheetCount(); ++i) {
    std::string name = book.At(i).Name();
    // "TAV_Caster", "tav_strand", "TAV_Pyrometers", …: alternate the case sheet by sheet.
    for (std::size_t k = (i % 2 ? 0 : 5); k < name.size(); ++k)
      name[k] = static_cast<char>(std::tolower(name[k]));
    book.At(i).SetName(name);
  }
  const std::string bytes = book.SaveToBytes();
  TInitData& c = NewContainer();
  TInputData input(&c);
  // Reads from the saved bytes, not from a file.
  input.ReadXLSX(1, &bytes);
  EXPECT_TRUE(input.InitXLSXYes());
  // The reader records where it found each sheet: TAV_CASTER at 2, TAV_STRAND at 3 and
  // TAV_PRACT_COOL_LOOP at 12, the positions of the saved order.
  EXPECT_EQ(input.NuCaster, 2);
  EXPECT_EQ(input.NuStrand, 3);
  EXPECT_EQ(input.NuCoolingCurve, 12);
  // NameList keeps the upper-case name, not the case the sheet was found in.
  EXPECT_EQ(input.NameList[3], "TAV_STRAND");
  EXPECT_EQ(c.VoCaster->Name, "Varnholm");
  EXPECT_EQ(c.VoNozzles->NuNozzle(), 45);
  // Row 77 is the last of the 78 small-radius nozzle rows, so the rows were read to the end.
  EXPECT_DOUBLE_EQ(c.VoNozzleLayout->GetNozzle(77, TSideType::SmallR).Z,
                   plant.VoNozzleLayout->GetNozzle(77, TSideType::SmallR).Z);
}

TEST_F(CasterWorkbook, WithoutHeatSheetTheHeatReportsAndKeepsItsValuesButTheReadSucceeds) {
  TInitData& plant = BuiltinPlant();
  Workbook book = TInputData(&plant).BuildWorkbook();
  // A workbook of the earlier layout: no "HEAT" and no "TAV_BPS" sheet.
  book.At(book.FindSheet("HEAT")).SetName("NOTES");
  book.At(book.FindSheet("TAV_BPS")).SetName("MORE_NOTES");
  const std::string bytes = book.SaveToBytes();
  TInitData& c = NewContainer();
  // A value that differs from the built-in 1560, so the test can tell that the heat kept what it
  // held.
  c.VoHeat->TCast = 1549;
  TInputData input(&c);
  input.ReadXLSX(1, &bytes);
  // The missing heat is reported as message 444. Message 115, which the refused reads below raise,
  // does not appear.
  EXPECT_TRUE(messages.Has(444, "E"));
  EXPECT_FALSE(messages.Has(115));
  EXPECT_TRUE(input.InitXLSXYes());
  // -1 marks a sheet that was not found.
  EXPECT_EQ(input.NuHeat, -1);
  EXPECT_EQ(input.NuBPS, -1);
  EXPECT_DOUBLE_EQ(c.VoHeat->TCast, 1549);
  EXPECT_EQ(c.VoCaster->Name, "Varnholm");
}

// A workbook without segments, or with nozzles but without their types, describes no plant
// the solver can cool: refused, not read on with what the container held before.
TEST_F(CasterWorkbook, EmptySegmentSheetOrMissingNozzleSheetIsRefused) {
  TInitData& plant = BuiltinPlant();
  // Each read gets a fresh container, so nothing left by an earlier read can make a later one look
  // complete.
  const auto read = [&](const Workbook& book) {
    const std::string bytes = book.SaveToBytes();
    TInitData& c = NewContainer();
    TInputData input(&c);
    input.ReadXLSX(1, &bytes);
    return input.InitXLSXYes();
  };
  const Workbook whole = TInputData(&plant).BuildWorkbook();
  // The unedited workbook reads, so each refusal below comes from its own edit.
  ASSERT_TRUE(read(whole));

  // An edited copy; whole stays as built and is used again for the next case.
  Workbook no_segments = whole;
  Sheet& segments = no_segments.At(no_segments.FindSheet("TAV_SEGMENT"));
  // Clears every cell below the header row. The sheet is still found but holds no segment.
  for (int row = 1; row <= segments.LastRow(); ++row)
    for (int col = 0; col <= segments.LastCol(); ++col) segments.Clear(col, row);
  EXPECT_FALSE(read(no_segments));

  Workbook no_nozzles = whole;
  // Renaming hides the nozzle types while the nozzle rows on the layout sheets stay.
  no_nozzles.At(no_nozzles.FindSheet("TAV_NOZZLE")).SetName("NOTES");
  EXPECT_FALSE(read(no_nozzles));
  // One 115 for each refused read, counted over the whole test.
  EXPECT_GE(messages.Count(115), 2);
}

TEST_F(CasterWorkbook, SixteenSegmentsWithRowsForFourteenKeepTheLastTwoSlots) {
  TInitData& plant = BuiltinPlant();
  Workbook book = TInputData(&plant).BuildWorkbook();
  // Index 3 is TAV_STRAND. Column 17 holds the segment count.
  Sheet& strand = book.At(3);
  ASSERT_EQ(strand.AsText(17, 0), "NumberOfSegments");
  // The count becomes 16 while TAV_SEGMENT still has rows for only 14 slots.
  strand.SetInteger(17, 1, 16);
  const std::string bytes = book.SaveToBytes();
  TInitData& c = NewContainer();
  TSegments& seg = *c.VoCaster->VSegments;
  // Marker values in slots 14 and 15, so the test can see that slots without sheet rows keep what
  // they held.
  seg.StartSegment[14] = 111;
  seg.EndSegment[15] = 222;
  seg.NameSgm[15] = "kept";
  TInputData input(&c);
  input.ReadXLSX(1, &bytes);
  // The count comes from the strand sheet, not from the number of segment rows.
  EXPECT_EQ(seg.NSegments, 16);
  // Slot 13 is the last one with a row and takes the built-in end, 22895.99.
  EXPECT_DOUBLE_EQ(seg.GetEndSegment(13), 22895.99);
  EXPECT_DOUBLE_EQ(seg.GetStartSegment(14), 111);
  EXPECT_DOUBLE_EQ(seg.GetEndSegment(15), 222);
  EXPECT_EQ(seg.GetNSegment(15), "kept");
}

TEST_F(CasterWorkbook, BrokenOrMissingBytesReportAndLeaveTheModel) {
  TInitData& c = NewContainer();
  c.VoCaster->Name = "Before";
  TInputData input(&c);
  // Bytes that do not make a readable workbook.
  const std::string garbage = "PK\x03\x04 this is no workbook";
  input.ReadXLSX(1, &garbage);
  EXPECT_TRUE(messages.Has(115, "E"));
  EXPECT_FALSE(input.InitXLSXYes());
  // No bytes at all are reported the same way, which makes two 115 messages in all.
  input.ReadXLSX(1, nullptr);
  EXPECT_EQ(messages.Count(115), 2);
  // Neither failed read touched the model.
  EXPECT_EQ(c.VoCaster->Name, "Before");
}

TEST_F(CasterWorkbook, ReReadingKeepsOneSetOfNozzleTypes) {
  TInitData& plant = BuiltinPlant();
  // The copy goes to the output folder, which SetUp made the input folder as well.
  TInputData(&plant).SaveXLSX();
  TInitData& c = NewContainer();
  TInputData input(&c);
  // A bare name is looked up in the input folder.
  input.SetFileName("Caster-Varnholm.XLSX");  // found in the input folder
  input.ReadXLSX();
  ASSERT_TRUE(input.InitXLSXYes());
  // Reading the same workbook again replaces the types rather than adding to them, so the count
  // stays 45. The first type's FOwner points at the container that read it.
  input.ReReadXLSX();
  EXPECT_EQ(c.VoNozzles->NuNozzle(), 45);
  EXPECT_EQ(c.VoNozzles->GetNozzle(0)->FOwner, &c);

  // The built-in plant after types read from a workbook: its rows name its own 45 types.
  TInitData& d = NewContainer();
  // A type left in the container before the built-in plant is read.
  d.VoNozzles->Add()->Nozzle = "left by a broken workbook";
  TInputData(&d).ReadInternal();
  EXPECT_EQ(d.VoNozzles->NuNozzle(), 45);
  // The leftover type is gone: the list holds 45 types and starts with the built-in first type.
  EXPECT_EQ(d.VoNozzles->GetNozzle(0)->Nozzle, "612.416.16");
}

TEST_F(CasterWorkbook, CasterNameCannotLeadTheCopyOutOfTheOutputFolder) {
  TInitData& c = BuiltinPlant();
  c.VoCaster->Name = "../../evil";
  TInputData input(&c);
  // Whatever the name holds, the copy's folder is the output folder.
  EXPECT_EQ(fs::path(input.OutputFileName()).parent_path(), fs::path(dir.path()));
  input.SaveXLSX();
  // The slashes in the name become underscores, so "../../evil" gives "Caster-.._.._evil.XLSX"
  // inside the scratch folder.
  EXPECT_TRUE(fs::exists(dir / "Caster-.._.._evil.XLSX"));
}

// --- the built-in plant ------------------------------------------------------------------------

TEST_F(CasterWorkbook, BuiltinPlantTakesTheGivenMachineValues) {
  TInitData& c = BuiltinPlant();
  const TCaster& k = *c.VoCaster;
  EXPECT_EQ(k.Name, "Varnholm");
  EXPECT_EQ(k.CasterType, TCasterType::ctSlab);
  EXPECT_EQ(k.NuStrand, 1);
  EXPECT_EQ(k.Strand, 1);
  EXPECT_DOUBLE_EQ(k.MoldHeight, 900);
  EXPECT_DOUBLE_EQ(k.Radius, 8000);
  EXPECT_DOUBLE_EQ(k.Angle, 65.3091);
  EXPECT_DOUBLE_EQ(k.Bottom_Curve_Part, 3193.11);
  EXPECT_DOUBLE_EQ(k.StraightPart, 5600);
  EXPECT_DOUBLE_EQ(k.Burning, 2755);
  EXPECT_DOUBLE_EQ(k.Length_Top_Straight, 2436);
  EXPECT_DOUBLE_EQ(k.Top_CURVE_PART, 1998);
  // Only the sum of the three angles is fixed here: together they make a quarter turn.
  EXPECT_DOUBLE_EQ(k.Top_Angle + k.Angle + k.BOTTOM_Angle, 90);
  EXPECT_DOUBLE_EQ(c.VoSlab->Length, 26000);
  EXPECT_DOUBLE_EQ(c.VoSlab->Width, 1500);
  // The circuit count matches the 17 loops of the secondary cooling.
  EXPECT_EQ(k.NumberOfCircuts, 17);
  EXPECT_EQ(c.VoRollers->GetNuRow(TSideType::SmallR), 78);
  EXPECT_EQ(c.VoRollers->GetNuRow(TSideType::Side), 3);
  EXPECT_EQ(c.VoNozzleLayout->GetNuRow(TSideType::LargeR), 78);
  EXPECT_EQ(c.VoNozzleLayout->GetNuRow(TSideType::Side), 3);

  const TSegments& s = *k.VSegments;
  EXPECT_EQ(s.NSegments, 14);
  // Slot 0 is the mould. Machine segment k sits in slot k + 1, so slot 13 is "Seg.12".
  EXPECT_EQ(s.GetNSegment(0), "Mold");
  EXPECT_EQ(s.GetNSegment(1), "Seg.0");
  EXPECT_EQ(s.GetNSegment(13), "Seg.12");
  EXPECT_DOUBLE_EQ(s.GetStartSegment(0), 0);
  EXPECT_DOUBLE_EQ(s.GetEndSegment(0), 900);
  // The mould's widths differ from the 200 that every later slot has.
  EXPECT_DOUBLE_EQ(s.GetSirkaSegStart(0), 211);
  EXPECT_DOUBLE_EQ(s.GetSirkaSegEnd(0), 210);
  // Slot 1 starts at 5, not at the mould end 900, so the loop below checks that each slot starts
  // where the one before ends only from slot 2 on.
  EXPECT_DOUBLE_EQ(s.GetStartSegment(1), 5);
  EXPECT_DOUBLE_EQ(s.GetEndSegment(1), 4767.13);
  EXPECT_DOUBLE_EQ(s.GetEndSegment(13), 22895.99);
  for (int i = 1; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(s.GetSirkaSegStart(i), 200);
    EXPECT_DOUBLE_EQ(s.GetSirkaSegEnd(i), 200);
    EXPECT_EQ(s.GetSoftReductionYes(i), 0);
    if (i > 1) {
      EXPECT_DOUBLE_EQ(s.GetStartSegment(i), s.GetEndSegment(i - 1));
    }
  }

  // The first small-radius roll sits 105 mm below the mould end.
  const TRoller& first = *c.VoRollers->GeTRoller(0, TSideType::SmallR);
  EXPECT_DOUBLE_EQ(first.Z, 1005);
  EXPECT_DOUBLE_EQ(first.Diameter, 140);
  EXPECT_EQ(c.VoNozzles->NuNozzle(), 45);
  // Index 43 is type 44, which has a name; index 44, the 45th type, has none.
  EXPECT_FALSE(c.VoNozzles->GetNozzle(43)->Nozzle.empty());
  EXPECT_TRUE(c.VoNozzles->GetNozzle(44)->Nozzle.empty());

  const THeat& h = *c.VoHeat;
  EXPECT_DOUBLE_EQ(h.TCast, 1560);
  EXPECT_DOUBLE_EQ(h.Level, 100);
  EXPECT_DOUBLE_EQ(h.CastSpeed, 1.0);
  EXPECT_EQ(h.OperationMode, 1);
  EXPECT_EQ(h.CastingMode, 1);
  EXPECT_EQ(k.NumberPyrometers, 1);
  EXPECT_EQ(k.GetSidePyrometers(0), TOrderType::otSmall);
  EXPECT_DOUBLE_EQ(k.GetPozitionPyrometers(0), 16000);
  // Message 61 comes 17 times, as many as there are loops; messages 405 and 512 do not come at
  // all.
  EXPECT_TRUE(messages.Has(4, "M"));
  EXPECT_EQ(messages.Count(61), 17);
  EXPECT_FALSE(messages.Has(405));
  EXPECT_FALSE(messages.Has(512));

  // The steel: its identifier, the built-in text read, every element inside its range.
  const ToSteel& steel = *c.VoSteel;
  EXPECT_EQ(steel.ID_Steel, 1012);
  EXPECT_TRUE(steel.IDSYes);
  // Elements() pairs each element with member pointers; `.*e.ready` reads that element's ready
  // flag.
  for (const auto& e : ToSteel::Elements()) {
    SCOPED_TRACE(e.symbol);
    EXPECT_TRUE(steel.*e.ready);
  }
}

TEST_F(CasterWorkbook, BuiltinMachineHoldsItsSegmentsPyrometersAndCage) {
  TInitData& c = BuiltinPlant();
  TCaster& k = *c.VoCaster;
  // 900 + 2436 + 1998 + 9118.87 (arc) + 3193.11 = 17645.98, then the cage 5600 and the torch
  // zone 2755.
  EXPECT_DOUBLE_EQ(k.EndRadius(), 17645);
  // The existing comment's 17645.98 appears as 17645 from EndRadius, the cage adds 5600 to give
  // 23245, and the torch zone adds 2755 to give the length 26000.
  EXPECT_DOUBLE_EQ(k.EndCage(), 23245);
  EXPECT_DOUBLE_EQ(k.Length(), 26000);
  EXPECT_DOUBLE_EQ(c.VoSlab->Length, k.Length());
  const TSegments& s = *k.VSegments;
  // Every slot has a positive length and ends inside the cage.
  for (int i = 0; i < s.NSegments; ++i) {
    EXPECT_LT(s.GetStartSegment(i), s.GetEndSegment(i)) << "segment slot " << i;
    EXPECT_LE(s.GetEndSegment(i), k.EndCage()) << "segment slot " << i;
  }
  // Pyrometers lie between the mould end and the cage end; the built-in one is at 16000.
  for (int p = 0; p < k.NumberPyrometers; ++p) {
    EXPECT_GT(k.GetPozitionPyrometers(p), k.MoldHeight) << "pyrometer " << p + 1;
    EXPECT_LT(k.GetPozitionPyrometers(p), k.EndCage()) << "pyrometer " << p + 1;
  }
  // The mesh runs from the meniscus to the machine end: the end of cage lies on it.
  const TSlab& slab = *c.VoSlab;
  // The mesh starts at the meniscus Level (100), so the cage end lies 23245 − 100 = 23145 along
  // it, which must be less than the (nz − 1) · dz the mesh spans.
  EXPECT_LT(k.EndCage() - c.VoHeat->Level, (slab.nz - 1) * slab.dz);
}

TEST_F(CasterWorkbook, BuiltinPlantIsLaidOutAlongTheStrand) {
  TInitData& c = BuiltinPlant();
  const TSegments& seg = *c.VoCaster->VSegments;
  const double length = c.VoCaster->Length();
  // A half-open interval, so a z that equals a slot's end belongs to the next slot.
  auto inside_segment = [&](double z, int segment) {
    const int slot = segment + 1;  // the machine's segment k lives in slot k + 1
    return seg.GetStartSegment(slot) <= z && z < seg.GetEndSegment(slot);
  };

  for (TSideType face : kFaces) {
    SCOPED_TRACE(static_cast<int>(face));
    const TRollers& rollers = *c.VoRollers;
    for (int i = 0; i < rollers.GetNuRow(face); ++i) {
      const TRoller& r = *rollers.GeTRoller(i, face);
      // Every roll lies below the mould end at 900.
      EXPECT_GT(r.Z, 900);
      EXPECT_LT(r.Z, length);  // every roll acts on the modelled strand
      if (i > 0) {
        // Rolls are stored in strictly rising order along the strand.
        EXPECT_GT(r.Z, rollers.GeTRoller(i - 1, face)->Z);
      }
      // Only the small-radius rows are checked against their segment slots.
      if (face == TSideType::SmallR) {
        EXPECT_TRUE(inside_segment(r.Z, r.Segment)) << "roll " << i;
      }
    }
    const TNozzleLayout& layout = *c.VoNozzleLayout;
    int last_loop = 0;
    for (int i = 0; i < layout.GetNuRow(face); ++i) {
      const TRowNozzle& row = layout.GetNozzle(i, face);
      EXPECT_GT(row.Z, 900);
      EXPECT_LT(row.Z, length);
      if (i > 0) {
        EXPECT_GT(row.Z, layout.GetNozzle(i - 1, face).Z);
      }
      if (face == TSideType::SmallR) {
        EXPECT_TRUE(inside_segment(row.Z, row.Segment)) << "row " << i;
        // Small-radius rows name their type through the 1-based IDNozzle, so IDNozzle 3 is the
        // type at index 2. The other faces carry the number as text, so the row's Nozzle is "3".
        EXPECT_EQ(row.Nozzle, c.VoNozzles->GetNozzle(row.IDNozzle - 1)->Nozzle);
      } else {
        EXPECT_EQ(row.Nozzle, std::to_string(row.IDNozzle));
      }
      EXPECT_GE(row.Zone, last_loop) << "loops are fed in order along the strand";
      last_loop = row.Zone;
      EXPECT_GE(row.IDNozzle, 1);
      EXPECT_LE(row.IDNozzle, 45);
      // The nozzles of a row fit across the face they spray.
      const double across = face == TSideType::Side ? 200 : 1500;
      EXPECT_LE(row.Pitch * (row.NumberNozzle - 1), across);
    }
  }

  // Roll pitch grows down the machine (within 0.05 mm of rounding), and a roll fits its pitch.
  const TRollers& rollers = *c.VoRollers;
  // Starts at 0, so the first pitch has no lower bound.
  double last_pitch = 0;
  for (int i = 1; i < rollers.GetNuRow(TSideType::SmallR); ++i) {
    const TRoller& r = *rollers.GeTRoller(i, TSideType::SmallR);
    const double pitch = r.Z - rollers.GeTRoller(i - 1, TSideType::SmallR)->Z;
    EXPECT_GE(pitch, last_pitch - 0.05) << "roll " << i;
    // The gap between neighbouring rolls must exceed 10 mm, so a 140 mm roll needs a pitch above
    // 150.
    EXPECT_GT(pitch, r.Diameter + 10) << "roll " << i;
    last_pitch = pitch;
  }
}

TEST_F(CasterWorkbook, BuiltinLoopsWorkInsideTheirNozzleCharacteristics) {
  TInitData& c = BuiltinPlant();
  const TNozzleLayout& layout = *c.VoNozzleLayout;
  // Nozzles and nozzle types per loop, counted from the rows; a side row sprays both narrow
  // faces, so its nozzles count twice (as the field store counts them).
  std::map<int, int> nozzles;
  std::map<int, int> type_of_loop;
  for (TSideType face : kFaces) {
    for (int i = 0; i < layout.GetNuRow(face); ++i) {
      const TRowNozzle& row = layout.GetNozzle(i, face);
      nozzles[row.Zone] += row.NumberNozzle * (face == TSideType::Side ? 2 : 1);
      // emplace keeps the first type met for a loop; every later row of the loop is compared with
      // it.
      auto [it, fresh] = type_of_loop.emplace(row.Zone, row.IDNozzle);
      EXPECT_EQ(it->second, row.IDNozzle) << "one nozzle type per loop";
    }
  }
  const TSecondaryCooling& cooling = *c.VoSecondaryCooling;
  ASSERT_EQ(cooling.NCircle(), 17);
  for (int z = 0; z < cooling.NCircle(); ++z) {
    SCOPED_TRACE("loop " + std::to_string(z + 1));
    const TCoolingZone& zone = *cooling.GetZone(z);
    // Zones are counted from 0 and loops from 1, so zone z has the nozzles counted for loop z + 1.
    ASSERT_EQ(zone.NumberNozzles, nozzles[z + 1]);
    // IDNozzle is 1-based and the type list 0-based.
    const TNozzle& type = *c.VoNozzles->GetNozzle(type_of_loop[z + 1] - 1);
    // Type ranges are consistent with its own water law.
    EXPECT_LT(type.MinPressure, type.MaxPressure);
    // The type's flow limits are the ends of its own curve 0, points 0 and 9, within 0.01.
    EXPECT_NEAR(type.MinFlow, type.GetFlow(0, 0), 0.01);
    EXPECT_NEAR(type.MaxFlow, type.GetFlow(9, 0), 0.01);
    // Every point of the curve, the flow limits and the flow cast now, per nozzle.
    int points = 0;
    for (int k = 0; k < TCoolingZone::kCurvePoints; ++k) {
      // A point with no positive speed is unused and is skipped.
      if (zone.GetChC_V(k) <= 0) continue;
      ++points;
      // The loop's flow split evenly over its nozzles gives the flow per nozzle.
      const double q = zone.GetChC_Flow(k) / zone.NumberNozzles;
      EXPECT_GE(q, type.MinFlow);
      EXPECT_LE(q, type.MaxFlow);
      if (k > 0) {
        // Flow rises with the point index along the curve.
        EXPECT_GT(zone.GetChC_Flow(k), zone.GetChC_Flow(k - 1));
      }
    }
    EXPECT_EQ(points, 11);
    EXPECT_GE(zone.MinFlow / zone.NumberNozzles, type.MinFlow);
    EXPECT_LE(zone.MaxFlow / zone.NumberNozzles, type.MaxFlow);
    EXPECT_GE(zone.Flow(), zone.MinFlow);
    EXPECT_LE(zone.Flow(), zone.MaxFlow);
    EXPECT_GE(zone.PressureWater(), type.MinPressure);
    EXPECT_LE(zone.PressureWater(), type.MaxPressure);
    // The cast flow is within 2 % of the curve at 1 m/min (measured against set point).
    EXPECT_NEAR(zone.Flow(), zone.GetChC_Flow(4), 0.02 * zone.GetChC_Flow(4));
    // Point 4 is the curve's point for 1 m/min, the built-in cast speed, which is why the cast
    // flow is compared with it.
    EXPECT_DOUBLE_EQ(zone.GetChC_V(4), 1.0);
  }
}

TEST_F(CasterWorkbook, BuiltinSprayWaterIsAboutOneLitrePerKilogramAtOneMetrePerMinute) {
  TInitData& c = BuiltinPlant();
  double total = 0;
  for (int z = 0; z < c.VoSecondaryCooling->NCircle(); ++z)
    total += c.VoSecondaryCooling->GetZone(z)->Flow();
  // FlowTotal is the sum of the loop flows.
  EXPECT_NEAR(total, c.VoSecondaryCooling->FlowTotal(), 1e-9);
  // Steel through a 1500 x 200 mm strand at 1 m/min: ρ(900 °C) · 1.5 m · 0.2 m · 1 m/min.
  const double density = c.VoSteel->GetVlHustota(900);
  const double kg_per_min = density * 1.5 * 0.2 * 1.0;
  const double litres_per_kg = total / kg_per_min;
  // 2413.8 l/min (the loops as measured) over 7636.9 kg/m³ · 0.3 m² · 1 m/min = 2291.1 kg/min:
  // 1.054 l/kg.
  EXPECT_NEAR(total, 2413.8, 0.05);
  EXPECT_NEAR(density, 7636.9, 0.05);
  EXPECT_NEAR(litres_per_kg, 1.054, 0.001);
  // A wide band around the measured 1.054, so the test keeps holding if the loop data move a
  // little.
  EXPECT_GE(litres_per_kg, 0.5);
  EXPECT_LE(litres_per_kg, 1.5);
}

TEST_F(CasterWorkbook, BuiltinPlantGivesBoundaryMapsWithEveryRowOnTheMesh) {
  TInitData& c = BuiltinPlant();
  TBoundaryCondition bc;
  // The boundary condition reads the plant through FOwner. The test loads it and only then runs
  // Execute.
  bc.FOwner = &c;
  bc.LoadOOstrik();
  bc.Execute();
  // Neither the plant's loading nor the assembly finds anything to warn about.
  for (const auto& e : messages.Entries()) {
    EXPECT_EQ(e.kind, "M") << e.code << " " << e.text;
  }
  EXPECT_FALSE(messages.Has(874));  // a nozzle row off the mesh
  EXPECT_FALSE(messages.Has(875));  // a roller off the mesh
  // Under the tenth spray row of each broad face the sprays cool the strand.
  const TSlab& slab = *c.VoSlab;
  // Converts the row's z into a mesh row measured from the meniscus and rounds it. For example, z
  // 2100, Level 100 and dz 10 would give row 200.
  const int iz = static_cast<int>(std::lround(
      (c.VoNozzleLayout->GetNozzle(10, TSideType::SmallR).Z - c.VoHeat->Level) / slab.dz));
  // Column 0 of that mesh row must get a positive coefficient on both broad faces.
  EXPECT_GT(bc.Alfa.SR[static_cast<std::size_t>(iz)][0], 0);
  EXPECT_GT(bc.Alfa.LR[static_cast<std::size_t>(iz)][0], 0);
}

// --- the shipped example copy ------------------------------------------------------------------

/// Writes examples/caster-varnholm.xlsx when TAVORA_WRITE_EXAMPLE is set (after a change of the
/// built-in plant's tables): TAVORA_WRITE_EXAMPLE=1 caster_tests --gtest_filter=*WriteExample*
TEST_F(CasterWorkbook, WriteExample) {
  // Runs only when the variable is set, whatever its value.
  if (!std::getenv("TAVORA_WRITE_EXAMPLE")) GTEST_SKIP() << "TAVORA_WRITE_EXAMPLE not set";
  TInitData& c = BuiltinPlant();
  // Makes sure the examples folder exists before saving.
  fs::create_directories(kExample.parent_path());
  TInputData(&c).BuildWorkbook().Save(kExample);
}

TEST_F(CasterWorkbook, ShippedExampleIsWhatTheBuiltinPlantSaves) {
  ASSERT_TRUE(fs::exists(kExample)) << kExample;
  const Workbook shipped = Workbook::Open(kExample);
  TInitData& c = BuiltinPlant();
  // The heat number is drawn at random for each container; the example carries one of its own.
  const Sheet& heat = shipped.At(shipped.FindSheet("HEAT"));
  // Copies the example's own heat number, read from row 1 of its HEAT column, so that cell does
  // not differ.
  c.VoHeat->NuHeat = heat.IntOr(heat.ColumnOf("HEAT", -1), 1, -1);
  // Passing through bytes and back gives the fresh workbook the same cell form as the opened file.
  const Workbook fresh = Workbook::FromBytes(TInputData(&c).SaveToBytes());
  ASSERT_EQ(shipped.SheetCount(), fresh.SheetCount());
  for (int i = 0; i < fresh.SheetCount(); ++i) {
    const Sheet& a = shipped.At(i);
    const Sheet& b = fresh.At(i);
    SCOPED_TRACE(b.Name());
    EXPECT_EQ(a.Name(), b.Name());
    // Asserting the sizes first keeps the cell loop in range for both sheets.
    ASSERT_EQ(a.LastRow(), b.LastRow());
    ASSERT_EQ(a.LastCol(), b.LastCol());
    // Every cell is compared as text, the header row included.
    for (int r = 0; r <= b.LastRow(); ++r)
      for (int col = 0; col <= b.LastCol(); ++col)
        EXPECT_EQ(a.AsText(col, r), b.AsText(col, r)) << "cell (" << col << ", " << r << ")";
  }
}

// Compares the caster fields the workbook carries, the first pyrometer and every segment slot.
void ExpectSameCaster(const TCaster& a, const TCaster& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.NuStrand, b.NuStrand);
  EXPECT_EQ(a.CasterType, b.CasterType);
  EXPECT_DOUBLE_EQ(a.MoldHeight, b.MoldHeight);
  EXPECT_DOUBLE_EQ(a.Length_Top_Straight, b.Length_Top_Straight);
  EXPECT_DOUBLE_EQ(a.Top_CURVE_PART, b.Top_CURVE_PART);
  EXPECT_DOUBLE_EQ(a.Radius, b.Radius);
  EXPECT_DOUBLE_EQ(a.Angle, b.Angle);
  EXPECT_DOUBLE_EQ(a.Bottom_Curve_Part, b.Bottom_Curve_Part);
  EXPECT_DOUBLE_EQ(a.StraightPart, b.StraightPart);
  EXPECT_DOUBLE_EQ(a.Burning, b.Burning);
  EXPECT_EQ(a.NumberOfCircuts, b.NumberOfCircuts);
  EXPECT_EQ(a.NumberOfNozzles_SR, b.NumberOfNozzles_SR);
  EXPECT_EQ(a.NumberOfNozzles_LR, b.NumberOfNozzles_LR);
  EXPECT_EQ(a.NumberOfNozzles_SIDE, b.NumberOfNozzles_SIDE);
  EXPECT_EQ(a.NumberOfRollers_SR, b.NumberOfRollers_SR);
  EXPECT_EQ(a.NumberOfRollers_LR, b.NumberOfRollers_LR);
  EXPECT_EQ(a.NumberOfRollers_SIDE, b.NumberOfRollers_SIDE);
  EXPECT_EQ(a.NumberPyrometers, b.NumberPyrometers);
  EXPECT_EQ(a.GetSidePyrometers(0), b.GetSidePyrometers(0));
  EXPECT_DOUBLE_EQ(a.GetPozitionPyrometers(0), b.GetPozitionPyrometers(0));
  const TSegments& s = *a.VSegments;
  const TSegments& t = *b.VSegments;
  // Stops before indexing t past its own slot count.
  ASSERT_EQ(s.NSegments, t.NSegments);
  for (int i = 0; i < s.NSegments; ++i) {
    SCOPED_TRACE("segment slot " + std::to_string(i));
    EXPECT_EQ(s.GetNSegment(i), t.GetNSegment(i));
    EXPECT_DOUBLE_EQ(s.GetStartSegment(i), t.GetStartSegment(i));
    EXPECT_DOUBLE_EQ(s.GetEndSegment(i), t.GetEndSegment(i));
    EXPECT_DOUBLE_EQ(s.GetSirkaSegStart(i), t.GetSirkaSegStart(i));
    EXPECT_DOUBLE_EQ(s.GetSirkaSegEnd(i), t.GetSirkaSegEnd(i));
    EXPECT_EQ(s.GetSoftReductionYes(i), t.GetSoftReductionYes(i));
    EXPECT_DOUBLE_EQ(s.GetSR_Width_Start_Min(i), t.GetSR_Width_Start_Min(i));
  }
}

// Compares every roller and nozzle row of the three faces field by field. The count is asserted
// first, so a missing row fails once instead of reading past the end.
void ExpectSameRows(TInitData& a, TInitData& b) {
  for (TSideType face : kFaces) {
    SCOPED_TRACE("face " + std::to_string(static_cast<int>(face)));
    ASSERT_EQ(a.VoRollers->GetNuRow(face), b.VoRollers->GetNuRow(face));
    for (int i = 0; i < a.VoRollers->GetNuRow(face); ++i) {
      SCOPED_TRACE("roller " + std::to_string(i));
      const TRoller& r = *a.VoRollers->GeTRoller(i, face);
      const TRoller& q = *b.VoRollers->GeTRoller(i, face);
      EXPECT_DOUBLE_EQ(r.Z, q.Z);
      EXPECT_EQ(r.Number, q.Number);
      EXPECT_DOUBLE_EQ(r.Diameter, q.Diameter);
      EXPECT_DOUBLE_EQ(r.Length, q.Length);
      EXPECT_EQ(r.RollerType, q.RollerType);
      EXPECT_DOUBLE_EQ(r.HTC, q.HTC);
      EXPECT_DOUBLE_EQ(r.TempRoller, q.TempRoller);
      EXPECT_DOUBLE_EQ(r.T_Amb, q.T_Amb);
      EXPECT_EQ(r.Segment, q.Segment);
    }
    ASSERT_EQ(a.VoNozzleLayout->GetNuRow(face), b.VoNozzleLayout->GetNuRow(face));
    for (int i = 0; i < a.VoNozzleLayout->GetNuRow(face); ++i) {
      SCOPED_TRACE("nozzle row " + std::to_string(i));
      const TRowNozzle& r = a.VoNozzleLayout->GetNozzle(i, face);
      const TRowNozzle& q = b.VoNozzleLayout->GetNozzle(i, face);
      EXPECT_DOUBLE_EQ(r.Z, q.Z);
      EXPECT_EQ(r.IDNozzle, q.IDNozzle);
      EXPECT_DOUBLE_EQ(r.Excentric, q.Excentric);
      EXPECT_EQ(r.NumberNozzle, q.NumberNozzle);
      EXPECT_EQ(r.Zone, q.Zone);
      EXPECT_DOUBLE_EQ(r.Pitch, q.Pitch);
      EXPECT_DOUBLE_EQ(r.Distance, q.Distance);
      EXPECT_EQ(r.Segment, q.Segment);
      EXPECT_DOUBLE_EQ(r.Angle, q.Angle);
    }
  }
}

// Compares each type's limits, every curve coefficient and each point of flow curve 0 and of
// air-flow curve 3.
void ExpectSameNozzleTypes(const TNozzles& a, const TNozzles& b) {
  ASSERT_EQ(a.NuNozzle(), b.NuNozzle());
  for (int i = 0; i < a.NuNozzle(); ++i) {
    SCOPED_TRACE("nozzle type " + std::to_string(i + 1));
    const TNozzle& n = *a.GetNozzle(i);
    const TNozzle& m = *b.GetNozzle(i);
    EXPECT_EQ(n.ID, m.ID);
    EXPECT_EQ(n.Nozzle, m.Nozzle);
    EXPECT_DOUBLE_EQ(n.Angle_W, m.Angle_W);
    EXPECT_DOUBLE_EQ(n.Angle_L, m.Angle_L);
    EXPECT_DOUBLE_EQ(n.Width250, m.Width250);
    EXPECT_DOUBLE_EQ(n.Width500, m.Width500);
    EXPECT_DOUBLE_EQ(n.Coef_S, m.Coef_S);
    EXPECT_DOUBLE_EQ(n.Coef_C, m.Coef_C);
    EXPECT_DOUBLE_EQ(n.Coef_T, m.Coef_T);
    EXPECT_DOUBLE_EQ(n.Corection, m.Corection);
    EXPECT_DOUBLE_EQ(n.LimitX, m.LimitX);
    EXPECT_DOUBLE_EQ(n.LimitZ1, m.LimitZ1);
    EXPECT_EQ(n.HeightYes, m.HeightYes);
    EXPECT_DOUBLE_EQ(n.MinPressure, m.MinPressure);
    EXPECT_DOUBLE_EQ(n.MaxPressure, m.MaxPressure);
    EXPECT_DOUBLE_EQ(n.MinFlow, m.MinFlow);
    EXPECT_DOUBLE_EQ(n.MaxFlow, m.MaxFlow);
    for (int k = 0; k < TNozzleParameters::kCurves; ++k) {
      EXPECT_DOUBLE_EQ(n.GetPressureAir(k), m.GetPressureAir(k));
      EXPECT_DOUBLE_EQ(n.GetKoef_PF(k), m.GetKoef_PF(k));
      EXPECT_DOUBLE_EQ(n.GetKoef_PFB(k), m.GetKoef_PFB(k));
      EXPECT_DOUBLE_EQ(n.GetKoef_AIR(k), m.GetKoef_AIR(k));
      EXPECT_DOUBLE_EQ(n.GetKoef_AIRB(k), m.GetKoef_AIRB(k));
      EXPECT_EQ(n.GetExperiment(k), m.GetExperiment(k));
    }
    for (int p = 0; p < TNozzleParameters::kPoints; ++p) {
      EXPECT_DOUBLE_EQ(n.GetFlow(p, 0), m.GetFlow(p, 0));
      EXPECT_DOUBLE_EQ(n.GetFlowAir(p, 3), m.GetFlowAir(p, 3));
    }
  }
}

// Compares the mould's stored sheet values, the water values it cools with, the break-out values,
// the powder and the distribution tables.
void ExpectSameMould(const TMould& a, const TMould& b) {
  EXPECT_EQ(a.Mold_Type, b.Mold_Type);
  EXPECT_DOUBLE_EQ(a.Thickness, b.Thickness);
  EXPECT_DOUBLE_EQ(a.ActualWidth, b.ActualWidth);
  EXPECT_DOUBLE_EQ(a.Amplitude, b.Amplitude);
  EXPECT_DOUBLE_EQ(a.Frequency, b.Frequency);
  EXPECT_EQ(a.IDpowder, b.IDpowder);
  EXPECT_DOUBLE_EQ(a.defTW_Input_SR, b.defTW_Input_SR);
  EXPECT_DOUBLE_EQ(a.defTW_Output_SR, b.defTW_Output_SR);
  EXPECT_DOUBLE_EQ(a.defFlow_SR, b.defFlow_SR);
  EXPECT_DOUBLE_EQ(a.defTW_Input_LR, b.defTW_Input_LR);
  EXPECT_DOUBLE_EQ(a.defTW_Output_LR, b.defTW_Output_LR);
  EXPECT_DOUBLE_EQ(a.defFLOW_LR, b.defFLOW_LR);
  EXPECT_DOUBLE_EQ(a.defTW_Input_LEFT, b.defTW_Input_LEFT);
  EXPECT_DOUBLE_EQ(a.defTW_Output_LEFT, b.defTW_Output_LEFT);
  EXPECT_DOUBLE_EQ(a.defFlow_LEFT, b.defFlow_LEFT);
  EXPECT_DOUBLE_EQ(a.defTW_Input_RIGHT, b.defTW_Input_RIGHT);
  EXPECT_DOUBLE_EQ(a.defTW_Output_RIGHT, b.defTW_Output_RIGHT);
  EXPECT_DOUBLE_EQ(a.defFlow_RIGHT, b.defFlow_RIGHT);
  EXPECT_DOUBLE_EQ(a.Level_MIN, b.Level_MIN);
  EXPECT_DOUBLE_EQ(a.Level_MAX, b.Level_MAX);
  EXPECT_DOUBLE_EQ(a.Level_DEF, b.Level_DEF);
  // The water the mould cools with, not only the stored sheet values.
  const double TMould::*const water[] = {
      &TMould::TwInputSR,    &TMould::TwOutputSR,         &TMould::FlowSR,
      &TMould::TwInputLR,    &TMould::TwOutputLR,         &TMould::FlowLR,
      &TMould::TwInputLEFT,  &TMould::TwOutputLEFT,       &TMould::FlowLEFT,
      &TMould::TwInputRIGHT, &TMould::TwOutputRIGHT,      &TMould::FlowRIGHT,
      &TMould::TwInput,      &TMould::PressureWaterInput, &TMould::NegativeStrip,
      &TMould::OldWidth,     &TMould::NewWidth,           &TMould::Contraction};
  // The index in the message names the member that differs, for example 2 for FlowSR.
  for (std::size_t i = 0; i < std::size(water); ++i)
    EXPECT_DOUBLE_EQ(a.*water[i], b.*water[i]) << "mould value " << i;
  EXPECT_EQ(a.TokBySpeedYes, b.TokBySpeedYes);
  EXPECT_EQ(a.BPS_ZHi, b.BPS_ZHi);
  EXPECT_EQ(a.BPS_TLow, b.BPS_TLow);
  EXPECT_EQ(a.BPS_XLow, b.BPS_XLow);
  EXPECT_EQ(a.BPS_HHi, b.BPS_HHi);
  EXPECT_EQ(a.WidthChangeMode, b.WidthChangeMode);
  const TPowder& p = *a.VoPowder;
  const TPowder& q = *b.VoPowder;
  EXPECT_EQ(p.IDpowder, q.IDpowder);
  EXPECT_EQ(p.NamePowder, q.NamePowder);
  for (double TPowder::*field :
       {&TPowder::RatePowder, &TPowder::LatentHeatPr, &TPowder::ConductivityPr,
        &TPowder::CapacityPr, &TPowder::DensityPowder, &TPowder::TliqvidusPr, &TPowder::TsolidusPr,
        &TPowder::ViscosityPr})
    EXPECT_DOUBLE_EQ(p.*field, q.*field);
  // Four groups; each has rows 1 to 5 with five weights per row, and slot 0 is not compared.
  for (int g = 0; g < 4; ++g) {
    for (int r = 1; r <= 5; ++r) {
      EXPECT_DOUBLE_EQ(a.Zg(g)[r], b.Zg(g)[r]);
      for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(a.Weightg(g)[r][k], b.Weightg(g)[r][k]);
    }
  }
}

// Compares the water and ambient temperatures, then every loop with its three curve columns at
// each point.
void ExpectSameCooling(const TSecondaryCooling& a, const TSecondaryCooling& b) {
  EXPECT_DOUBLE_EQ(a.Twater(), b.Twater());
  EXPECT_DOUBLE_EQ(a.Tambient(), b.Tambient());
  ASSERT_EQ(a.NCircle(), b.NCircle());
  for (int z = 0; z < a.NCircle(); ++z) {
    SCOPED_TRACE("loop " + std::to_string(z + 1));
    const TCoolingZone& p = *a.GetZone(z);
    const TCoolingZone& q = *b.GetZone(z);
    EXPECT_EQ(p.Name, q.Name);
    EXPECT_DOUBLE_EQ(p.Flow(), q.Flow());
    EXPECT_DOUBLE_EQ(p.PressureWater(), q.PressureWater());
    EXPECT_DOUBLE_EQ(p.PressureAir, q.PressureAir);
    EXPECT_DOUBLE_EQ(p.Corection, q.Corection);
    EXPECT_DOUBLE_EQ(p.Speed, q.Speed);
    EXPECT_EQ(p.NumberNozzles, q.NumberNozzles);
    EXPECT_DOUBLE_EQ(p.MinFlow, q.MinFlow);
    EXPECT_DOUBLE_EQ(p.MaxFlow, q.MaxFlow);
    EXPECT_DOUBLE_EQ(p.Twater, q.Twater);
    EXPECT_DOUBLE_EQ(p.Tambient, q.Tambient);
    EXPECT_EQ(p.No_CoolingCurve, q.No_CoolingCurve);
    for (int k = 0; k < TCoolingZone::kCurvePoints; ++k) {
      EXPECT_DOUBLE_EQ(p.GetChC_V(k), q.GetChC_V(k));
      EXPECT_DOUBLE_EQ(p.GetChC_Flow(k), q.GetChC_Flow(k));
      EXPECT_DOUBLE_EQ(p.GetChC_AirP(k), q.GetChC_AirP(k));
    }
  }
}

// Compares the run settings, the mesh, the heat and, for every steel element, its value, its range
// and its ready flag.
void ExpectSameRunValues(TInitData& a, TInitData& b) {
  EXPECT_DOUBLE_EQ(a.TimeStep, b.TimeStep);
  EXPECT_DOUBLE_EQ(a.TimeOutput, b.TimeOutput);
  EXPECT_DOUBLE_EQ(a.Tminimal, b.Tminimal);
  EXPECT_DOUBLE_EQ(a.Tmaximal, b.Tmaximal);
  EXPECT_EQ(a.GlobalStrand, b.GlobalStrand);
  EXPECT_EQ(a.GlobalThickness, b.GlobalThickness);
  const TSlab& s = *a.VoSlab;
  const TSlab& t = *b.VoSlab;
  EXPECT_DOUBLE_EQ(s.Width, t.Width);
  EXPECT_DOUBLE_EQ(s.Height, t.Height);
  EXPECT_DOUBLE_EQ(s.Length, t.Length);
  EXPECT_EQ(s.nw, t.nw);
  EXPECT_EQ(s.nh, t.nh);
  EXPECT_EQ(s.nz, t.nz);
  EXPECT_DOUBLE_EQ(s.dw, t.dw);
  EXPECT_DOUBLE_EQ(s.dh, t.dh);
  EXPECT_DOUBLE_EQ(s.dz, t.dz);
  const THeat& h = *a.VoHeat;
  const THeat& k = *b.VoHeat;
  EXPECT_EQ(h.NuHeat, k.NuHeat);
  EXPECT_EQ(h.Seqence, k.Seqence);
  EXPECT_DOUBLE_EQ(h.TCast, k.TCast);
  EXPECT_DOUBLE_EQ(h.Level, k.Level);
  EXPECT_DOUBLE_EQ(h.CastSpeed, k.CastSpeed);
  EXPECT_DOUBLE_EQ(h.CastLength, k.CastLength);
  EXPECT_EQ(h.OperationMode, k.OperationMode);
  EXPECT_EQ(h.CastingMode, k.CastingMode);
  for (const auto& e : ToSteel::Elements()) {
    SCOPED_TRACE(e.symbol);
    // get() gives the raw pointer that ->* needs.
    EXPECT_DOUBLE_EQ(a.VoSteel.get()->*e.actual, b.VoSteel.get()->*e.actual);
    EXPECT_DOUBLE_EQ(a.VoSteel.get()->*e.min, b.VoSteel.get()->*e.min);
    EXPECT_DOUBLE_EQ(a.VoSteel.get()->*e.max, b.VoSteel.get()->*e.max);
    EXPECT_EQ(a.VoSteel.get()->*e.ready, b.VoSteel.get()->*e.ready);
  }
}

/// Every model object the caster workbook carries, field by field.
void ExpectSameModel(TInitData& a, TInitData& b) {
  // An ASSERT that fails inside one helper leaves only that helper, so the later helpers still run
  // and report.
  ExpectSameCaster(*a.VoCaster, *b.VoCaster);
  ExpectSameRows(a, b);
  ExpectSameNozzleTypes(*a.VoNozzles, *b.VoNozzles);
  ExpectSameMould(*a.VoMould, *b.VoMould);
  ExpectSameCooling(*a.VoSecondaryCooling, *b.VoSecondaryCooling);
  ExpectSameRunValues(a, b);
}

TEST_F(CasterWorkbook, CopyOfTheBuiltinPlantReadsBackAsTheSameModel) {
  TInitData& plant = BuiltinPlant();
  // Each value differs from what the built-in plant holds, so a copy that fell back on defaults
  // would fail.
  plant.TimeStep = 0.25;  // values a user may have set: the copy must carry them
  plant.TimeOutput = 7;
  plant.VoSlab->nz = 400;
  // Recomputes the element lengths after the new nz, so the mesh sizes match the count.
  plant.VoSlab->SetElementLengths();
  plant.VoMould->VoPowder->ViscosityPr = 4.5;
  plant.VoMould->SetBreakPSTHiSR(2, 1180);  // slots 0 and 1 stay empty
  // Writes the array directly, next to the setter above.
  plant.VoMould->BPS_TLow[3][0] = 160;
  const std::string bytes = TInputData(&plant).SaveToBytes();
  // Made after saving, so only the messages of the read are checked.
  test::MessageRecorder reading;
  TInitData& c = NewContainer();
  TInputData input(&c);
  input.ReadXLSX(1, &bytes);
  ASSERT_TRUE(input.InitXLSXYes());
  // Every sheet is found, every row taken, every element inside the range the copy carries.
  for (const auto& e : reading.Entries()) EXPECT_EQ(e.kind, "M") << e.code << " " << e.text;
  ExpectSameModel(plant, c);
}

// The quality limits go with the plant: a workbook's own sheet, with its rows for one steel, is
// carried into the copy as it stands, and is no sheet "not read"; the built-in plant's copy states
// the defaults, every key once.
TEST_F(CasterWorkbook, CopyCarriesTheQualityLimits) {
  TInitData& plant = BuiltinPlant();
  const Workbook builtin = TInputData(&plant).BuildWorkbook();
  const Sheet& defaults = builtin.At(builtin.FindSheet("TAV_QUALITY"));
  // A title row plus one row per quality key.
  EXPECT_EQ(defaults.LastRow(), static_cast<int>(QualityKeys().size()));
  // Steel 0 gets the defaults from the built-in sheet.
  EXPECT_DOUBLE_EQ(ReadQualitySheet(defaults, 0).ReheatRise, TQualitySettings{}.ReheatRise);

  Workbook own = builtin;
  Sheet& quality = own.At(own.FindSheet("TAV_QUALITY"));
  // Replaces the sheet with one under a lower-case name and two rows: REHEAT_RISE_MAX for any
  // steel and ZONE_BAND for steel 7 only.
  quality = Sheet("tav_quality");
  quality.SetText(0, 0, "KEY");
  quality.SetText(1, 0, "VALUE");
  quality.SetText(2, 0, "STEEL_ID");
  quality.SetText(0, 1, "REHEAT_RISE_MAX");
  quality.SetFloat(1, 1, 150);
  quality.SetText(0, 2, "ZONE_BAND");
  quality.SetFloat(1, 2, 80);
  quality.SetInteger(2, 2, 7);
  const std::string bytes = own.SaveToBytes();
  test::MessageRecorder reading;
  TInitData& c = NewContainer();
  TInputData input(&c);
  input.ReadXLSX(1, &bytes);
  ASSERT_TRUE(input.InitXLSXYes());
  // Runs the findings report, which would raise 261 for a sheet left unread.
  ReportCasterFindings(input, CellFallbackLog{});
  EXPECT_FALSE(reading.Has(261)) << "the quality sheet is read by its own reader";

  const Workbook copy = input.BuildWorkbook();
  const Sheet& carried = copy.At(copy.FindSheet("TAV_QUALITY"));
  // Both rows are carried as they stand, not expanded into the full default set.
  EXPECT_EQ(carried.LastRow(), 2);
  EXPECT_DOUBLE_EQ(ReadQualitySheet(carried, 0).ReheatRise, 150);
  // Steel 0 gets the default ZONE_BAND, and only steel 7 gets the 80.
  EXPECT_DOUBLE_EQ(ReadQualitySheet(carried, 0).ZoneBand, TQualitySettings{}.ZoneBand);
  EXPECT_DOUBLE_EQ(ReadQualitySheet(carried, 7).ZoneBand, 80);
}

TEST_F(CasterWorkbook, CopyWrittenForStrandTwoReadsBackWhole) {
  TInitData& plant = BuiltinPlant();
  plant.GlobalStrand = 2;  // the caster's own Strand stays 1
  ASSERT_EQ(plant.VoCaster->Strand, 1);
  const std::string bytes = TInputData(&plant).SaveToBytes();
  TInitData& c = NewContainer();
  TInputData input(&c);
  input.ReadXLSX(1, &bytes);
  ASSERT_TRUE(input.InitXLSXYes());
  // The strand the copy was written for comes back from the copy.
  ASSERT_EQ(c.GlobalStrand, 2);
  ExpectSameModel(plant, c);
  // Rows of another strand in the same sheets are still left out.
  TInitData& other = NewContainer();
  // A marker, so the test can see whether a pyrometer row was taken.
  other.VoCaster->SetPozitionPyrometers(0, 111);
  Workbook book = Workbook::FromBytes(bytes);
  // Renaming row 7's key in CONFIG hides the strand setting. The rows, all written for strand 2,
  // are then skipped: the marker 111 stays and nozzle row 0 keeps z 0.
  book.At(0).SetText(0, 7, "NOT_THE_STRAND");  // strand 1 from the container's default
  const std::string strand_one = book.SaveToBytes();
  TInputData(&other).ReadXLSX(1, &strand_one);
  EXPECT_EQ(other.GlobalStrand, 1);
  EXPECT_DOUBLE_EQ(other.VoCaster->GetPozitionPyrometers(0), 111);
  EXPECT_DOUBLE_EQ(other.VoNozzleLayout->GetNozzle(0, TSideType::SmallR).Z, 0);
}

TEST_F(CasterWorkbook, MouldCoolsWithTheWaterOfItsSheet) {
  TInitData& plant = BuiltinPlant();
  Workbook book = TInputData(&plant).BuildWorkbook();
  // Index 9 is TAV_MOLD; row 1 is its data row.
  Sheet& mould = book.At(9);
  ASSERT_EQ(mould.AsText(10, 0), "Flow_SR");
  // Column 10 is the small-radius flow. Column 8 is the value the test then expects in TwInputSR.
  mould.SetFloat(10, 1, 3100);
  mould.SetFloat(8, 1, 29.5);
  ASSERT_EQ(mould.AsText(7, 0), "FLOW_LR");
  // A cell of text where a number is expected.
  mould.SetText(7, 1, "n/a");
  const std::string bytes = book.SaveToBytes();
  TInitData& c = NewContainer();
  ASSERT_DOUBLE_EQ(c.VoMould->FlowSR, 2560);  // the constructor's
  TInputData(&c).ReadXLSX(1, &bytes);
  EXPECT_DOUBLE_EQ(c.VoMould->FlowSR, 3100);
  EXPECT_DOUBLE_EQ(c.VoMould->TwInputSR, 29.5);
  EXPECT_DOUBLE_EQ(c.VoMould->FlowLR, 2560);  // a cell that is no number leaves the flow
  // Untouched cells still take the sheet's values, 480 and 38.1, so the read went on past the bad
  // cell.
  EXPECT_DOUBLE_EQ(c.VoMould->FlowLEFT, 480);
  EXPECT_DOUBLE_EQ(c.VoMould->TwOutputRIGHT, 38.1);
  // A row of another thickness is not the mould's: its water is not taken.
  mould.SetInteger(3, 1, 250);
  const std::string other = book.SaveToBytes();
  TInitData& d = NewContainer();
  TInputData(&d).ReadXLSX(1, &other);
  EXPECT_DOUBLE_EQ(d.VoMould->FlowSR, 2560);
}

TEST_F(CasterWorkbook, StartUpCopyNeverReplacesTheWorkbookItRead) {
  TInitData& plant = BuiltinPlant();
  Workbook book = TInputData(&plant).BuildWorkbook();
  // An extra sheet makes the file differ from anything the builder writes, so unchanged bytes show
  // the file was not replaced.
  book.AddSheet("USER_NOTES").SetText(0, 0, "mine");
  // The workbook is put at exactly the name of the copy, in the folder that is both input and
  // output.
  const fs::path input_file = dir / "Caster-Varnholm.XLSX";  // the name the copy would take
  book.Save(input_file);
  const std::string before = FileBytes(input_file);
  TInitData& c = NewContainer();
  TInputData input(&c);
  input.SetFileName(input_file.string());
  input.ReadData();
  ASSERT_TRUE(input.InitXLSXYes());
  EXPECT_EQ(FileBytes(input_file), before);
  EXPECT_TRUE(messages.Has(460, "W"));
  // Warning 460 is raised and the copy goes under the "-copy" name instead.
  EXPECT_TRUE(fs::exists(dir / "Caster-Varnholm-copy.XLSX"));
  // Read by a relative name from the input folder: still the same file.
  TInitData& d = NewContainer();
  TInputData relative(&d);
  // The bare name resolves to the same file in the input folder, and it is still left alone.
  relative.SetFileName("Caster-Varnholm.XLSX");
  relative.ReadData();
  EXPECT_EQ(FileBytes(input_file), before);
}

TEST_F(CasterWorkbook, ReadingTheShippedExampleGivesTheBuiltinPlant) {
  ASSERT_TRUE(fs::exists(kExample)) << kExample;
  TInitData& plant = BuiltinPlant();
  TInitData& c = NewContainer();
  TInputData input(&c);
  input.SetFileName(kExample.string());
  input.ReadXLSX();
  ASSERT_TRUE(input.InitXLSXYes());
  EXPECT_FALSE(messages.Has(120));  // no roller or nozzle row refused
  // The heat number is drawn at random for each container; the example carries one of its own.
  plant.VoHeat->NuHeat = c.VoHeat->NuHeat;
  ExpectSameModel(plant, c);
}

}  // namespace
}  // namespace tavora
