// The checks of the user interface's security layer, case by case.
#include "ui/ui_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace tavora {
namespace {

TEST(UiGuard, HostHeaderMustNameThisServer) {
  const TUiGuard loopback("127.0.0.1", 8080);
  const TUiGuard plant("10.1.2.3", 8080);
  const TUiGuard any("0.0.0.0", 8080);
  struct Case {
    const TUiGuard& guard;
    const char* host;
    bool allowed;
  } cases[] = {
      {loopback, "127.0.0.1:8080", true},
      {loopback, "localhost:8080", true},
      {loopback, "LOCALHOST", true},
      {loopback, "[::1]:8080", true},
      {loopback, "127.0.0.1:9090", false},         // another port
      {loopback, "attacker.example:8080", false},  // a rebound name
      {loopback, "", false},
      {plant, "10.1.2.3:8080", true},
      {plant, "10.1.2.4:8080", false},
      {plant, "localhost:8080", true},
      {any, "192.168.7.7:8080", true},
      {any, "tavora.attacker.example:8080", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.guard.HostAllowed(c.host), c.allowed) << c.host;
}

// An empty Origin passes, as does a matching one, while a foreign origin or the literal "null"
// fails. Each guard makes its own 64-character token and accepts only that token, never an empty
// one.
TEST(UiGuard, OriginAndToken) {
  EXPECT_TRUE(TUiGuard::OriginAllowed("", "127.0.0.1:8080"));
  EXPECT_TRUE(TUiGuard::OriginAllowed("http://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(TUiGuard::OriginAllowed("http://evil.example", "127.0.0.1:8080"));
  EXPECT_FALSE(TUiGuard::OriginAllowed("null", "127.0.0.1:8080"));

  const TUiGuard a("127.0.0.1", 1), b("127.0.0.1", 1);
  EXPECT_EQ(a.Token().size(), 64u);
  EXPECT_NE(a.Token(), b.Token()) << "a token per process start, not a constant";
  EXPECT_TRUE(a.TokenValid(a.Token()));
  EXPECT_FALSE(a.TokenValid(b.Token()));
  EXPECT_FALSE(a.TokenValid(""));
}

// FileInFolder gives a path only for names that resolve inside the folder, including a file not
// yet made in a subfolder. Climbing, absolute, empty and backslash names fail, and so does a
// symlink pointing outside.
TEST(UiGuard, FileNamesStayInsideTheirFolder) {
  test::ScratchDir dir;
  const auto folder = dir / "Input";
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "a.xlsx") << "x";
  std::ofstream(dir / "secret.txt") << "x";
  std::filesystem::create_symlink(dir / "secret.txt", folder / "link.txt");
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {{"a.xlsx", true},         {"sub/b.xlsx", true},
               {"../secret.txt", false}, {"sub/../../secret.txt", false},
               {"/etc/passwd", false},   {"", false},
               {"link.txt", false},      {"..\\secret.txt", false}};
  for (const auto& c : cases)
    EXPECT_EQ(FileInFolder(folder, c.name).has_value(), c.inside) << c.name;
  // A trailing slash on the folder gives the same result, which equals weakly_canonical of the
  // joined path.
  EXPECT_EQ(*FileInFolder(folder.string() + "/", "a.xlsx"),
            std::filesystem::weakly_canonical(folder / "a.xlsx"));
}

}  // namespace
}  // namespace tavora
