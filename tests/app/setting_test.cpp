/*
 * Tests ToSetting, which reads a settings workbook from the working folder. The workbook has a CFG
 * sheet of group, key and value rows and a TRANSLATE sheet of text pairs. ToSetting sets up the
 * input, output and temporary folders from it and writes values and the grown dictionary back with
 * ReadWriteCFG. The fixture points WorkingDirectory at a scratch folder and clears the tavora
 * environment variable. WriteConfig prepares a workbook before GetFileAndDirectory runs.
 */
#include "app/setting.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/init_data.h"
#include "platform/workbook.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

// A settings object working in a scratch folder, away from the real working folder.
struct SettingsFixture : ::testing::Test {
  void SetUp() override {
    unsetenv("tavora");
    setting.WorkingDirectory = dir.path().string();
  }
  // The name under which the settings workbook is looked for and created in the working folder.
  std::string ConfigName() const { return (dir / "tavora.XLSX").string(); }
  // Writes a settings workbook with the given CFG rows (group, key, value) and TRANSLATE rows.
  void WriteConfig(const std::vector<std::array<std::string, 3>>& cfg,
                   const std::vector<std::array<std::string, 2>>& translate) {
    // Row 0 holds a single header cell, GROUP or ENGLISH. The data rows start at row 1.
    Workbook book;
    Sheet& s = book.AddSheet("CFG");
    s.SetText(0, 0, "GROUP");
    for (size_t i = 0; i < cfg.size(); ++i)
      for (int c = 0; c < 3; ++c) s.SetText(c, static_cast<int>(i) + 1, cfg[i][c]);
    Sheet& t = book.AddSheet("TRANSLATE");
    t.SetText(0, 0, "ENGLISH");
    for (size_t i = 0; i < translate.size(); ++i)
      for (int c = 0; c < 2; ++c) t.SetText(c, static_cast<int>(i) + 1, translate[i][c]);
    book.Save(ConfigName());
  }
  ScratchDir dir;
  ToSetting setting;
};

// With no workbook, GetFileAndDirectory writes a default one and reads it back. It has two sheets:
// CFG, with a VALUE header in column 2 and rows up to 11, and TRANSLATE, already holding pairs
// such as Yes and Ano. DirTmp is the folder that LogDirectory names, and no caster workbook is
// set. No duplicate warning 700 arises.
TEST_F(SettingsFixture, NoWorkbookAnywhereCreatesOneAndReadsItBack) {
  MessageRecorder rec;
  setting.GetFileAndDirectory();
  ASSERT_TRUE(std::filesystem::exists(ConfigName()));
  const Workbook book = Workbook::Open(ConfigName());
  ASSERT_EQ(book.SheetCount(), 2);
  EXPECT_EQ(book.At(0).Name(), "CFG");
  EXPECT_EQ(book.At(1).Name(), "TRANSLATE");
  EXPECT_EQ(book.At(0).AsText(2, 0), "VALUE");
  EXPECT_EQ(book.At(0).Find(0, 0)->format, CellFormat::F1);
  EXPECT_EQ(book.At(0).ColumnWidth(2), 7680);
  EXPECT_EQ(book.At(0).LastRow(), 11);
  EXPECT_EQ(book.At(1).AsText(1, 3), "Storno");
  // An empty folder means the fallback folder under the working folder, not the root.
  EXPECT_EQ(setting.DirInput, (dir / "Input").string() + "/");
  EXPECT_EQ(setting.DirOutput, (dir / "Output").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(setting.DirInput));
  EXPECT_EQ(setting.DirTmp, LogDirectory);
  EXPECT_EQ(setting.XLSConfigCaster, "");
  EXPECT_EQ(setting.Translate("Yes"), "Ano");
  EXPECT_FALSE(rec.Has(700));
}

// Group and key must match exactly, so the lower-case "directory" row is skipped and DirOutput
// stays empty. A bare file name is looked for in the input folder, and a file found nowhere leaves
// its path empty. The unreadable Step gives 0.5. "1,234.5" reads as 1234.5, with the comma as a
// thousands separator. The later of two TimeOutput rows wins, and a Language of "x" gives index 0.
TEST_F(SettingsFixture, ReadsRowsByExactGroupAndKeyWithFallbacks) {
  const std::string input = (dir / "in").string();
  std::filesystem::create_directories(input);
  std::ofstream(input + "/caster.xlsx") << "x";
  WriteConfig({{"Directory", "Input", input},
               {"directory", "Output", "/nowhere/ignored"},  // lower-case group: ignored
               {"File", "FileCaster", "caster.xlsx"},        // bare name in the input folder
               {"File", "FileSteel", "missing.xlsx"},        // found nowhere
               {"Time", "Step", "abc"},
               {"Time", "TimeInput", "1,234.5"},
               {"Time", "TimeOutput", "7"},
               {"Time", "TimeOutput", "8"},  // a later row wins
               {"Language", "Language", "x"},
               {"Limit", "Tmax", "1550"}},
              {});
  setting.lXLSConfigName.clear();
  setting.GetFileAndDirectory();
  EXPECT_EQ(setting.DirInput, input + "/");
  EXPECT_EQ(setting.DirOutput, "");
  EXPECT_EQ(setting.XLSConfigCaster, input + "/caster.xlsx");
  EXPECT_EQ(setting.XLSSteel, "");
  EXPECT_DOUBLE_EQ(setting.TimeStep, 0.5);
  EXPECT_DOUBLE_EQ(setting.TimeInput, 1234.5);
  EXPECT_DOUBLE_EQ(setting.TimeOutput, 8);
  EXPECT_EQ(setting.iLang, 0);
  EXPECT_DOUBLE_EQ(setting.TemperatureMax, 1550);
  EXPECT_DOUBLE_EQ(setting.TemperatureMin, 600);
}

// When two TRANSLATE rows share a key, the first is kept and the duplicate is reported once as
// 700. An empty translation maps a text to itself. An unknown text is returned unchanged and added
// to the dictionary.
TEST_F(SettingsFixture, DictionaryRulesAndDuplicates) {
  MessageRecorder rec;
  WriteConfig({}, {{"Start", "Spustit"}, {"Stop", ""}, {"Start", "Jinak"}});
  setting.GetFileAndDirectory();
  EXPECT_EQ(setting.Translate("Start"), "Spustit");  // the first of two equal keys
  EXPECT_EQ(rec.Count(700), 1);
  EXPECT_EQ(setting.Translate("Stop"), "Stop");  // empty translation: the text itself
  EXPECT_EQ(setting.Translate("New text"), "New text");
  EXPECT_EQ(setting.Dictionary().count("New text"), 1u);
}

// ReadWriteCFG(true) rewrites CFG in a fixed row order, with TimeOutput in row 12 and HTCmax in
// row 16, and other sheets such as NOTES stay as they are. A cleared file setting gets no value
// cell. A fresh object reading the file back sees the new step and the text "Caster" that
// Translate added.
TEST_F(SettingsFixture, WritingKeepsOtherContentAndSavesGrownDictionary) {
  setting.GetFileAndDirectory();
  {
    Workbook book = Workbook::Open(ConfigName());
    book.AddSheet("NOTES").SetText(3, 4, "keep me");
    book.Save(ConfigName());
  }
  setting.Translate("Caster");
  setting.TimeStep = 0.25;
  setting.XLSSteel.clear();
  setting.ReadWriteCFG(true);
  const Workbook book = Workbook::Open(ConfigName());
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.At(2).AsText(3, 4), "keep me");
  EXPECT_EQ(book.At(0).AsText(1, 12), "TimeOutput");
  EXPECT_EQ(book.At(0).AsText(1, 16), "HTCmax");
  EXPECT_EQ(book.At(0).Find(2, 7), nullptr);  // empty file settings are not written

  ToSetting again;
  again.WorkingDirectory = dir.path().string();
  again.GetFileAndDirectory();
  EXPECT_DOUBLE_EQ(again.TimeStep, 0.25);
  EXPECT_EQ(again.Dictionary().count("Caster"), 1u);
  EXPECT_EQ(again.Translate("No"), "Ne");
}

// Pace and CatchUp make the round trip through the workbook. An unknown pace and a negative
// catch-up time each give warning 213, two in all, and leave the live-run defaults, CatchUp and 0.
TEST_F(SettingsFixture, PaceReadWrittenAndBadValuesKeptWithAWarning) {
  {
    MessageRecorder rec;
    WriteConfig({{"Time", "Pace", "RealTime"}, {"Time", "CatchUp", "600"}}, {});
    setting.GetFileAndDirectory();
    EXPECT_EQ(setting.Pace, TPace::RealTime);
    EXPECT_DOUBLE_EQ(setting.CatchUpTime, 600);
    EXPECT_FALSE(rec.Has(213));
  }
  setting.Pace = TPace::Fast;
  setting.CatchUpTime = 0;
  setting.ReadWriteCFG(true);
  ToSetting again;
  again.WorkingDirectory = dir.path().string();
  again.GetFileAndDirectory();
  EXPECT_EQ(again.Pace, TPace::Fast);
  EXPECT_DOUBLE_EQ(again.CatchUpTime, 0);

  MessageRecorder rec;
  WriteConfig({{"Time", "Pace", "slow"}, {"Time", "CatchUp", "-5"}}, {});
  ToSetting bad;
  bad.WorkingDirectory = dir.path().string();
  bad.GetFileAndDirectory();
  EXPECT_EQ(bad.Pace, TPace::CatchUp);  // the default of a live run
  EXPECT_DOUBLE_EQ(bad.CatchUpTime, 0);
  EXPECT_EQ(rec.Count(213), 2);
}

TEST_F(SettingsFixture, UnopenableWorkbookPassesToCaller) {
  std::ofstream(ConfigName()) << "not a workbook";
  // A file that exists but cannot be opened as a workbook is not dealt with here; the
  // WorkbookError reaches the caller.
  EXPECT_THROW(setting.GetFileAndDirectory(), WorkbookError);
}

// A folder that cannot be created is replaced by the working folder's fallback for this run
// only: writing the settings back keeps what the user configured.
TEST_F(SettingsFixture, FallbackFolderIsUsedInMemoryOnly) {
  std::ofstream(dir / "blocker") << "a file, so no folder can be made below it";
  const std::string configured = (dir / "blocker" / "out").string();
  WriteConfig({{"Directory", "Output", configured}}, {});
  MessageRecorder messages;
  setting.GetFileAndDirectory();
  EXPECT_EQ(setting.DirOutput, (dir / "Output").string() + "/");
  EXPECT_TRUE(messages.Has(209, "W"));
  setting.ReadWriteCFG(true);
  // What is written back to the value column is the configured path, not the fallback used for
  // this run.
  EXPECT_EQ(Workbook::Open(ConfigName()).At(0).AsText(2, 3), configured);
}

TEST_F(SettingsFixture, UnreadableWorkbookLeavesTheWorkingFoldersOwnFolders) {
  std::ofstream(ConfigName()) << "not a workbook";
  EXPECT_THROW(setting.GetFileAndDirectory(), WorkbookError);
  // After a failed read, UseWorkingFolders creates Input, Output and Temp under the working folder
  // and points LogDirectory at Temp.
  setting.UseWorkingFolders();
  for (const auto& [field, name] : {std::pair{&setting.DirInput, "Input"},
                                    {&setting.DirOutput, "Output"}, {&setting.DirTmp, "Temp"}}) {
    EXPECT_EQ(*field, (dir / name).string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(*field));
  }
  EXPECT_EQ(LogDirectory, setting.DirTmp);
}

// A caster workbook saved under the settings' name: neither read as settings nor written over.
TEST_F(SettingsFixture, WorkbookWithoutCfgSheetIsNoSettingsWorkbook) {
  std::filesystem::copy_file(test::DataFile("small-caster.xlsx"), ConfigName());
  const auto bytes = [&] {
    std::ifstream in(ConfigName(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  // A workbook without a CFG sheet is refused on reading, like a file that is no workbook.
  // ReadWriteCFG then refuses to write, so the file's bytes stay as they were.
  EXPECT_THROW(setting.GetFileAndDirectory(), WorkbookError);
  setting.UseWorkingFolders();
  EXPECT_EQ(setting.DirOutput, (dir / "Output").string() + "/") << "nothing read from it";
  setting.Translate("Caster");
  EXPECT_THROW(setting.ReadWriteCFG(true), WorkbookError);
  EXPECT_EQ(bytes(), before) << "not written";
}

// Sheets are found by name: CFG in third place and TRANSLATE in second are still read. Writing
// back keeps NOTES first and puts Step in row 9 of CFG, the fixed layout, not the row it was read
// from.
TEST_F(SettingsFixture, SheetsAreFoundByNameWhereverTheyStand) {
  Workbook book;
  book.AddSheet("NOTES").SetText(0, 0, "first");
  book.AddSheet("TRANSLATE").SetText(0, 1, "Start");
  book.At(1).SetText(1, 1, "Spustit");
  Sheet& cfg = book.AddSheet("CFG");
  cfg.SetText(0, 1, "Time");
  cfg.SetText(1, 1, "Step");
  cfg.SetText(2, 1, "0.25");
  book.Save(ConfigName());
  setting.GetFileAndDirectory();
  EXPECT_DOUBLE_EQ(setting.TimeStep, 0.25);
  EXPECT_EQ(setting.Translate("Start"), "Spustit");
  setting.TimeStep = 0.75;
  setting.ReadWriteCFG(true);
  const Workbook written = Workbook::Open(ConfigName());
  ASSERT_EQ(written.SheetCount(), 3);
  EXPECT_EQ(written.At(0).AsText(0, 0), "first") << "other sheets stay as they are";
  EXPECT_EQ(written.At(2).AsText(1, 9), "Step");
  EXPECT_DOUBLE_EQ(written.At(2).FloatOr(2, 9, 0), 0.75);
}

// Texts from clients are kept only within bounds; an over-long entry of any origin never
// spoils the save of the other settings.
TEST_F(SettingsFixture, OfferedTextsAreBoundedAndLongEntriesDoNotSpoilTheSave) {
  setting.GetFileAndDirectory();
  const std::size_t before = setting.Dictionary().size();
  // TranslateOffered translates known texts. A text longer than kMaxOfferedLength is returned but
  // not stored. After kMaxOfferedTexts new texts, the remaining 100 are not stored either.
  EXPECT_EQ(setting.TranslateOffered("Yes"), "Ano");
  const std::string long_text(ToSetting::kMaxOfferedLength + 1, 'x');
  EXPECT_EQ(setting.TranslateOffered(long_text), long_text);
  EXPECT_EQ(setting.Dictionary().count(long_text), 0u);
  for (std::size_t i = 0; i < ToSetting::kMaxOfferedTexts + 100; ++i)
    setting.TranslateOffered("text " + std::to_string(i));
  EXPECT_EQ(setting.Dictionary().size(), before + ToSetting::kMaxOfferedTexts);

  MessageRecorder rec;
  setting.Translate(std::string(40000, 'y'));  // the program's own texts are not bounded
  setting.TimeInput = 33;
  // The very long entry does not stop the save. It gives warning 926, and the other settings, such
  // as TimeInput 33, are still written and read back.
  EXPECT_NO_THROW(setting.ReadWriteCFG(true));
  EXPECT_TRUE(rec.Has(926, "W"));
  ToSetting again;
  again.WorkingDirectory = dir.path().string();
  again.GetFileAndDirectory();
  EXPECT_DOUBLE_EQ(again.TimeInput, 33);
}

// DataBindAddress is not read: the address keeps its local default, and warning 925 is given.
// DataAddress is read. ChoiceRoot takes the configured root unless FolderRootForRun is set, which
// then wins.
TEST_F(SettingsFixture, DataServerOnThisComputerUnlessTheSettingsNameAnAddress) {
  MessageRecorder rec;
  WriteConfig({{"Server", "DataBindAddress", "0.0.0.0"}}, {});
  setting.GetFileAndDirectory();
  EXPECT_EQ(setting.DataServerAddress, "127.0.0.1") << "the old key, written by default, is not read";
  EXPECT_TRUE(rec.Has(925, "W"));
  WriteConfig({{"Server", "DataAddress", "192.0.2.10"}, {"Directory", "Root", "/srv/plant"}}, {});
  ToSetting chosen;
  chosen.WorkingDirectory = dir.path().string();
  chosen.GetFileAndDirectory();
  EXPECT_EQ(chosen.DataServerAddress, "192.0.2.10");
  EXPECT_EQ(chosen.ChoiceRoot(), "/srv/plant");
  chosen.FolderRootForRun = "/run/other";
  EXPECT_EQ(chosen.ChoiceRoot(), "/run/other");
}

// InsideChoiceRoot takes relative paths from the working folder and counts the root itself as
// inside. A symlink leading out, a ".." that climbs above the root, the filesystem root and a
// missing path are all outside. The sibling folder whose name begins with the root's name must
// also be outside, so a plain string prefix is not enough to count as inside.
TEST_F(SettingsFixture, ChosenFoldersMustLieInsideTheRoot) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "a" / "b");
  fs::create_directory_symlink(fs::temp_directory_path(), dir / "a" / "link");
  EXPECT_EQ(setting.ChoiceRoot(), dir.path().string()) << "the working folder";
  EXPECT_TRUE(setting.InsideChoiceRoot((dir / "a" / "b").string()));
  EXPECT_TRUE(setting.InsideChoiceRoot("a/b/"));  // relative to the working folder
  EXPECT_TRUE(setting.InsideChoiceRoot(dir.path().string()));
  EXPECT_FALSE(setting.InsideChoiceRoot((dir / "a" / "link").string()));
  EXPECT_FALSE(setting.InsideChoiceRoot((dir / "a" / ".." / "..").string()));
  EXPECT_FALSE(setting.InsideChoiceRoot("/"));
  EXPECT_FALSE(setting.InsideChoiceRoot((dir / "missing").string()));
  const fs::path sibling = dir.path().string() + "-sibling";  // the root's name as a prefix
  fs::create_directories(sibling);
  EXPECT_FALSE(setting.InsideChoiceRoot(sibling.string()));
  fs::remove(sibling);
}

TEST(Translate, GlobalFunctionWithoutSettingsReturnsText) {
  // The global Setting is moved aside so that Translate runs without a settings object, then put
  // back for later tests.
  auto saved = std::move(Setting);
  EXPECT_EQ(Translate("Start"), "Start");
  Setting = std::move(saved);
}

// Indices 0 and 5 give the defaults 800 and 20000, and SetZCrossSection changes a single entry.
// Index 6 gives 0 and reports error 207.
TEST(CrossSections, DefaultsAndBadIndex) {
  MessageRecorder rec;
  ToSetting s;
  EXPECT_DOUBLE_EQ(s.GetZCrossSection(0), 800);
  EXPECT_DOUBLE_EQ(s.GetZCrossSection(5), 20000);
  s.SetZCrossSection(2, 9000);
  EXPECT_DOUBLE_EQ(s.GetZCrossSection(2), 9000);
  EXPECT_DOUBLE_EQ(s.GetZCrossSection(6), 0);
  EXPECT_TRUE(rec.Has(207, "E"));
}

}  // namespace
}  // namespace tavora
