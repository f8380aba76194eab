// Part files of interrupted saves and free result names.
#include "platform/safe_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "test_support.h"

namespace tavora {
namespace {

namespace fs = std::filesystem;

// The test expects only the first of these three to be removed: a part file whose pid names no
// running process. The second carries this test's own pid, and the third ends right after its pid,
// without the further "-" tail the other two have.
TEST(PartFiles, OnlyThoseOfEndedProcessesAreRemoved) {
  test::ScratchDir dir;
  // pid 2^22 + 1 lies above Linux's largest process id: no such process runs.
  const fs::path dead = dir / ".Field-1-2.xlsx.part-4194305-Ab12Cd";
  // This is built from PartFileTemplate's result with only the file name swapped, so it lies in
  // the folder the template names.
  const fs::path ours =
      fs::path(PartFileTemplate(dir / "Field-1-2.xlsx"))
          .replace_filename(".Field-1-2.xlsx.part-" + std::to_string(::getpid()) + "-Xy34Zw");
  const fs::path user = dir / ".notes.part-4194305";  // not of our making
  for (const fs::path& p : {dead, ours, user}) std::ofstream(p) << "x";
  // The return value counts the removed files, and only the dead process's file should go.
  EXPECT_EQ(RemoveStalePartFiles(dir.path()), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(user));
  // A folder that does not exist gives a count of 0, not an exception.
  EXPECT_EQ(RemoveStalePartFiles(dir / "no such folder"), 0);
}

TEST(FreeFileName, NextSuffixBeforeTheExtension) {
  test::ScratchDir dir;
  const fs::path name = dir / "Field-7-3.xlsx";
  // While the name is unused it comes back unchanged. Each taken name moves the "_N" suffix on by
  // one, and the suffix goes before ".xlsx".
  EXPECT_EQ(FreeFileName(name), name);
  std::ofstream(name) << "x";
  EXPECT_EQ(FreeFileName(name), dir / "Field-7-3_1.xlsx");
  std::ofstream(dir / "Field-7-3_1.xlsx") << "x";
  EXPECT_EQ(FreeFileName(name), dir / "Field-7-3_2.xlsx");
}

TEST(ProbeWritableFolder, SaysWhyAFolderCannotBeWritten) {
  test::ScratchDir dir;
  // An empty string means the folder is writable, and the missing folders are made on the way.
  EXPECT_EQ(ProbeWritableFolder(dir / "new" / "folder", 4096), "");
  EXPECT_TRUE(fs::is_directory(dir / "new" / "folder"));
  std::ofstream(dir / "file") << "x";
  // No folder can exist below a regular file, so a non-empty reason comes back.
  EXPECT_NE(ProbeWritableFolder(dir / "file" / "below", 0), "");
  EXPECT_TRUE(fs::is_empty(dir / "new" / "folder"));  // the probe is gone
}

}  // namespace
}  // namespace tavora

namespace tavora {
namespace {

TEST(WriteFileWhole, ReplacesTheFileAndLeavesNoPartFile) {
  test::ScratchDir dir;
  const auto file = dir / "steel.xml";
  std::ofstream(file) << "old and longer content";
  WriteFileWhole(file, "new");
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  // The read gives exactly "new", so none of the longer old content is left at the end. Only one
  // entry remains in the folder, so no part file stays beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // The parent folder is missing, so the write fails with std::runtime_error.
  EXPECT_THROW(WriteFileWhole(dir / "missing" / "x.xml", "new"), std::runtime_error);
}

}  // namespace
}  // namespace tavora
