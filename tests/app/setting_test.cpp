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
  std::string ConfigName() const { return (dir / "tavora.XLSX").string(); }
  // Writes a settings workbook with the given CFG rows (group, key, value) and TRANSLATE rows.
  void WriteConfig(const std::vector<std::array<std::string, 3>>& cfg,
                   const std::vector<std::array<std::string, 2>>& translate) {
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
  EXPECT_EQ(Workbook::Open(ConfigName()).At(0).AsText(2, 3), configured);
}

TEST_F(SettingsFixture, UnreadableWorkbookLeavesTheWorkingFoldersOwnFolders) {
  std::ofstream(ConfigName()) << "not a workbook";
  EXPECT_THROW(setting.GetFileAndDirectory(), WorkbookError);
  setting.UseWorkingFolders();
  for (const auto& [field, name] : {std::pair{&setting.DirInput, "Input"},
                                    {&setting.DirOutput, "Output"}, {&setting.DirTmp, "Temp"}}) {
    EXPECT_EQ(*field, (dir / name).string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(*field));
  }
  EXPECT_EQ(LogDirectory, setting.DirTmp);
}

TEST(Translate, GlobalFunctionWithoutSettingsReturnsText) {
  auto saved = std::move(Setting);
  EXPECT_EQ(Translate("Start"), "Start");
  Setting = std::move(saved);
}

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
