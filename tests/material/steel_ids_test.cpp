// The property texts: the built-in data, both readers, the table lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "material/builtin_ids.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "test_support.h"

namespace tavora {
namespace {

std::string DataLine(double t, double h, double c, double k, double d, const char* event) {
  return Format("%9.2f%10.2f%8.4f%9.3f%10.2f%9.4f%10.2fe-06%11.3e  %s", t, h, c, k, d, 1.0, 20.0,
                5.9e18, event);
}

// A small text: 3 header lines and 7 data rows (hottest first), 10 lines in all.
std::string SmallText(const std::string& title = "# PROPERTIES for <77>.RUN") {
  std::vector<std::string> lines = {
      title,
      "#                     C  = 0.1000 wt%      Mn = 0.5000 wt%",
      "#  T(C)   H(J/g) C(J/gK) K(W/Km) D(kg/m3)  Cont(%)    Alfa(1/K)    V(mPas)  Event",
      DataLine(1500, 1200, 0.80, 30, 7000, "LIQ"),
      DataLine(1400, 1000, 0.70, 31, 7100, "SOL"),
      DataLine(1000, 700, 0.60, 32, 7300, "*"),
      DataLine(500, 300, 0.50, 40, 7500, "Ae3"),
      DataLine(300, 150, 0.48, 45, 7600, "*"),
      DataLine(100, 50, 0.45, 50, 7800, "*"),
      DataLine(20, -2, 0.44, 52, 7850, "endL")};
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// What a failed read must leave untouched.
struct Snapshot {
  std::string number;
  int id, n, length;
  double c_ids, t100, h100, tliq;
  explicit Snapshot(const ToSteel& s)
      : number(s.STEEL_NUMBER),
        id(s.ID_Steel),
        n(s.NTemperatures),
        length(s.TableLength()),
        c_ids(s.C_IDS),
        t100(s.GetTemperature(100)),
        h100(s.GetEntalphy(100)),
        tliq(s.TlikvidusIDS) {}
  bool operator==(const Snapshot&) const = default;
};

TEST(BuiltinIds, TwoTextsOfTheSameLayout) {
  const auto a = Lines(BuiltinIdsText10012());
  const auto b = Lines(BuiltinIdsText1012());
  ASSERT_EQ(a.size(), 400u);
  ASSERT_EQ(b.size(), 400u);
  EXPECT_EQ(a[0], "# THERMOPHYSICAL PROPERTIES for <10012>.RUN");
  EXPECT_EQ(b[0], "# THERMOPHYSICAL PROPERTIES for <1012>.RUN");
  for (std::size_t i = 1; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
  int header = 0;
  for (const auto& l : a) header += !l.empty() && l[0] == '#';
  EXPECT_EQ(header, 17);
  EXPECT_EQ(a[16],
            "#  T(C)   H(J/g) C(J/gK) K(W/Km) D(kg/m3)  Cont(%)    Alfa(1/K)    V(mPas)  Event");
  EXPECT_EQ(a[17].substr(0, 9), "  1600.00");
  EXPECT_EQ(a[399].substr(0, 9), "    25.00");
}

TEST(BuiltinIds, TextReaderResults) {
  ToSteel s;  // creation reads the "<10012>" text
  EXPECT_DOUBLE_EQ(s.TlikvidusIDS, 1532.08);
  EXPECT_DOUBLE_EQ(s.TSolidusIDS, 1504.55);
  EXPECT_EQ(s.nIDS, 383);
  EXPECT_EQ(s.IDSt.size(), 384u);
  EXPECT_EQ(s.NTemperatures, 383);
  EXPECT_EQ(s.TableLength(), ToSteel::LenOfVektor);
  // Row 0 is the coldest row again at 0 °C; the 1600 °C row is filled but outside the lookups.
  EXPECT_EQ(s.GetTemperature(0), 0.0);
  EXPECT_EQ(s.GetSign(0), "*");
  EXPECT_EQ(s.GetTemperature(1), 25.0);
  EXPECT_EQ(s.GetTemperature(382), 1590.0);
  EXPECT_EQ(s.GetTemperature(383), 0.0);
  EXPECT_EQ(s.TemperatureColumn()[383], 1600.0);
  EXPECT_EQ(s.TemperatureColumn()[384], 0.0);
  // -0.53 J/g at 25 °C: kept in the IDS table, 0 in the property table.
  EXPECT_DOUBLE_EQ(s.IDSh[1], -530);
  EXPECT_EQ(s.GetEntalphy(0), 0.0);
  EXPECT_EQ(s.GetEntalphy(1), 0.0);
  EXPECT_DOUBLE_EQ(s.GetCapacity(1), 446.3);

  EXPECT_DOUBLE_EQ(s.GetVlEntalphy(1600), 1339770);  // the 1590 °C row
  EXPECT_EQ(s.GetVlEntalphy(0.5), 0.0);
  EXPECT_DOUBLE_EQ(s.Get_CapacityIDS(-10), 446.3);  // below the table: row 0
  EXPECT_DOUBLE_EQ(s.Get_ConductivityIDS(-1e9), 73.909);

  // Standard composition as stated in the header (no nitrogen).
  EXPECT_DOUBLE_EQ(s.Cr_IDS, 0.021);
  EXPECT_DOUBLE_EQ(s.Mn_IDS, 0.23);
  EXPECT_DOUBLE_EQ(s.C_IDS, 0.045);
  EXPECT_DOUBLE_EQ(s.S_IDS, 0.013);
  EXPECT_EQ(s.N_IDS, 0.0);
  EXPECT_EQ(s.Co_IDS, 0.0);
}

TEST(BuiltinIds, TellingRowsAndTheirEvents) {
  ToSteel s;
  struct Case {
    double t, h, c, k, d;
    int zn;
  };
  const Case cases[] = {{1532.08, 1291850, 816.5, 34.992, 7029.22, 5},
                        {1522.86, 1090030, 754.4, 34.486, 7231.88, 256},
                        {1504.55, 1029650, 737.1, 34.122, 7289.77, 2},
                        {1447.10, 986450, 729.1, 33.597, 7317.55, 8},
                        {1382.80, 923050, 682.2, 33.017, 7392.66, 32},
                        {1360.00, 907510, 678.5, 32.812, 7404.30, 128},
                        {1000.00, 673330, 622.6, 29.568, 7586.33, 0},
                        {900.00, 611840, 607.3, 28.667, 7636.89, 512},
                        {850.90, 582210, 599.8, 28.224, 7661.72, 2048},
                        {721.63, 453800, 882.0, 34.019, 7648.79, 16384},
                        {687.13, 406510, 900.9, 35.565, 7639.40, 24576}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    int row = -1;
    for (int i = 0; i < s.NTemperatures; ++i)
      if (s.GetTemperature(i) == c.t) row = i;
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(s.GetEntalphy(row), c.h);
    EXPECT_DOUBLE_EQ(s.GetCapacity(row), c.c);
    EXPECT_DOUBLE_EQ(s.GetConductivity(row), c.k);
    EXPECT_DOUBLE_EQ(s.GetDensity(row), c.d);
    EXPECT_EQ(s.GetZn(row), c.zn);
    // A table lookup at a row's own temperature returns that row.
    EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(c.t), c.h);
  }
  int row = 0;
  while (s.GetTemperature(row) != 1522.86) ++row;
  EXPECT_DOUBLE_EQ(s.GetAlfa(row), 358.11e-6);
  EXPECT_DOUBLE_EQ(s.GetContraction(row), 0.952);
  EXPECT_DOUBLE_EQ(s.GetViscosity(row), 5.612);
  EXPECT_EQ(s.GetSign(row), "zst");
}

TEST(BuiltinIds, PhysicallyConsistentRows) {
  ToSteel s;
  // IDS rows 1 (25 °C) ... 383 (1600 °C).
  for (int k = 2; k <= s.nIDS; ++k) {
    SCOPED_TRACE(s.IDSt[k]);
    ASSERT_GT(s.IDSt[k], s.IDSt[k - 1]);
    ASSERT_GT(s.IDSh[k], s.IDSh[k - 1]);  // enthalpy strictly increasing
    EXPECT_GT(s.IDSc[k], 400);
    EXPECT_LT(s.IDSc[k], 2000);
    EXPECT_LT(std::fabs(s.IDSc[k] - s.IDSc[k - 1]), 350);  // capacity without jumps
    EXPECT_GT(s.IDSd[k], 6900);
    EXPECT_LT(s.IDSd[k], 7900);
    EXPECT_LT(std::fabs(s.IDSd[k] - s.IDSd[k - 1]), 30);  // density without jumps
    EXPECT_LE(s.IDSd[k], s.IDSd[k - 1] + 15);             // hardly denser when hotter
  }
  // Outside the mushy zone the enthalpy grows with the capacity; between SOL and LIQ the
  // latent heat is released on top of it.
  double latent = 0;
  for (int k = 2; k <= s.nIDS; ++k) {
    const double dh = s.IDSh[k] - s.IDSh[k - 1];
    const double sensible = 0.5 * (s.IDSc[k] + s.IDSc[k - 1]) * (s.IDSt[k] - s.IDSt[k - 1]);
    if (s.IDSt[k - 1] >= s.TSolidusIDS && s.IDSt[k] <= s.TlikvidusIDS) {
      latent += dh - sensible;
    } else if (s.IDSt[k] > 900 || s.IDSt[k - 1] < 687.13) {
      EXPECT_NEAR(dh, sensible, 0.02 * sensible + 50) << s.IDSt[k];
    }
  }
  EXPECT_GT(latent, 200000);
  EXPECT_LT(latent, 300000);
  // The lookups are monotone wherever the solver reads them.
  double prev = s.GetVlEntalphy(1);
  for (int t = 2; t <= 1600; ++t) {
    const double h = s.GetVlEntalphy(t);
    ASSERT_GE(h, prev) << t;
    prev = h;
  }
}

TEST(IdsReaders, IdentifierOfTheTitleLine) {
  struct Case {
    const char* title;
    bool file;
    const char* number;
    int id;
  };
  const Case cases[] = {{"# X for <10012>.RUN", false, "10012", 10012},
                        {"# X for <1.0012>.RUN", false, "1.0012", 10012},
                        {"# X for <2>.RUN", false, "2", 2},
                        {"# X for <1.5>.RUN", false, "1.5", 15000},
                        {"# X for <C15>.RUN", false, "C15", 19999},
                        {"# X without identifier", false, "", 19999},
                        {"# X for <1e300>.RUN", false, "1e300", 19999},
                        {"# X for <10012>.RUN", true, "10012", 100120000},
                        {"# X for <1.0012>.RUN", true, "1.0012", 10012},
                        {"# X for <C15>.RUN", true, "C15", 19999}};
  test::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.file ? " (file)" : " (text)"));
    ToSteel s;
    if (c.file) {
      s.FileName = (dir / "ids.txt").string();
      // The file reader skips the line after the header block.
      std::string text = SmallText(c.title);
      const auto pos = text.find("Event\n") + 6;
      WriteFile(s.FileName, text.substr(0, pos) + "\n" + text.substr(pos));
      s.ReadIDS();
    } else {
      s.ReadIDSStringS(SmallText(c.title));
    }
    EXPECT_EQ(s.STEEL_NUMBER, c.number);
    EXPECT_EQ(s.ID_Steel, c.id);
    EXPECT_DOUBLE_EQ(s.C_IDS, 0.1);
    EXPECT_DOUBLE_EQ(s.Mn_IDS, 0.5);
    EXPECT_EQ(s.Si_IDS, 0.0);  // not stated: cleared
  }
}

TEST(IdsReaders, EventCodes) {
  struct Case {
    const char* sign;
    int text, file;
  };
  const Case cases[] = {{"LIQ", 1, 1},          {"LI", 0, 0},           {"LIQ_fer+", 5, 5},
                        {"zst", 256, 0},        {"Ae3", 512, 256},      {"pea+", 16384, 8192},
                        {"pea-", 24576, 16384}, {"mar+", 40960, 65536}, {"bai+", 32768, 32768},
                        {"MnS_SOL", 130, 130},  {"endH", 0, 0},         {"*", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sign);
    EXPECT_EQ(ToSteel::EventCodeText(c.sign), c.text);
    EXPECT_EQ(ToSteel::EventCodeFile(c.sign), c.file);
  }
}

TEST(IdsReaders, TextReaderOnASmallText) {
  ToSteel s;
  s.ReadIDSStringS(SmallText());
  EXPECT_EQ(s.nIDS, 7);
  EXPECT_EQ(s.NTemperatures, 7);  // rows 0 (0 °C) ... 6 (1400 °C); 1500 °C stays outside
  EXPECT_EQ(s.TemperatureColumn()[7], 1500);
  EXPECT_DOUBLE_EQ(s.TlikvidusIDS, 1500);
  EXPECT_DOUBLE_EQ(s.TSolidusIDS, 1400);
  EXPECT_EQ(s.IDSList.size(), 10u);
  EXPECT_EQ(s.GetZn(4), 512);
  // Linear interpolation between 100 °C (50 J/g) and 300 °C (150 J/g).
  EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(200), 100000);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(250), 7650);
  EXPECT_DOUBLE_EQ(s.Get_CapacityIDS(1450), 700);  // beyond the last lookup row
}

TEST(IdsReaders, TextReaderEndsAtATemperatureBelowOneDegree) {
  std::string text = SmallText();
  text +=
      DataLine(0.5, -5, 0.4, 52, 7860, "*") + "\n" + DataLine(0.2, -6, 0.4, 52, 7860, "*") + "\n";
  ToSteel s;
  s.ReadIDSStringS(text);
  EXPECT_EQ(s.nIDS, 8);  // the 0.5 °C line is the last one counted
  EXPECT_DOUBLE_EQ(s.IDSt[1], 0.5);
  EXPECT_DOUBLE_EQ(s.IDSt[8], 1500);
}

TEST(IdsReaders, BlankLinesAreNoRows) {
  // Blank lines in the header block, between rows and at the end: neither reader may turn them
  // into rows of 0 °C with zero density at the cold end of the table. A header line among the
  // rows is no row either.
  std::string text = SmallText();
  text.insert(text.find("#  T(C)"), "\n");
  const std::string hot = DataLine(1400, 1000, 0.70, 31, 7100, "SOL") + "\n";
  text.insert(text.find(hot) + hot.size(), "# a remark between the rows\n");
  const std::string row = DataLine(500, 300, 0.50, 40, 7500, "Ae3") + "\n";
  text.insert(text.find(row) + row.size(), "\n   \t\n");
  text += "\n\n";
  test::ScratchDir dir;
  struct Case {
    const char* reader;
    double row0, row1;                               // temperatures of property rows 0 and 1
  } cases[] = {{"text", 0, 20}, {"file", 20, 100}};  // the text reader adds a 0 °C row
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    ToSteel s;
    if (std::string(c.reader) == "text") {
      s.ReadIDSStringS(text);
    } else {
      s.FileName = (dir / "gaps.txt").string();
      WriteFile(s.FileName, text);
      s.ReadIDS();
    }
    ASSERT_EQ(s.nIDS, 7);
    EXPECT_EQ(s.GetTemperature(0), c.row0);
    EXPECT_EQ(s.GetTemperature(1), c.row1);
    EXPECT_DOUBLE_EQ(s.Get_DensityIDS(20), 7850);
    EXPECT_DOUBLE_EQ(s.Get_DensityIDS(400), 7550);  // 300 and 500 °C rows stay neighbours
    EXPECT_EQ(s.IDSSign[7], "LIQ");
  }
}

TEST(IdsReaders, WordsThatAreNotNumbersReadAsZero) {
  std::string text = SmallText();
  const std::string row = DataLine(300, 150, 0.48, 45, 7600, "*");
  std::string bad = row;
  bad.replace(bad.find("45.000"), 6, "abcdef");
  text.replace(text.find(row), row.size(), bad);
  ToSteel s;
  s.ReadIDSStringS(text);
  EXPECT_EQ(s.NTemperatures, 7);
  EXPECT_EQ(s.IDSk[3], 0.0);
  EXPECT_DOUBLE_EQ(s.IDSd[3], 7600);
}

TEST(IdsReaders, BrokenTextsLeaveTheSteelAsItWas) {
  struct Case {
    const char* what;
    std::string text;
    bool throws;
  };
  std::string bad_header = SmallText();
  bad_header.replace(bad_header.find("0.1000"), 6, "0.1x00");
  std::string bad_temperature = SmallText();
  bad_temperature.replace(bad_temperature.find("\n  1000.00") + 1, 9, "  1OOO.00");
  std::string nine_lines;
  for (int i = 0; i < 9; ++i) nine_lines += "# line\n";
  std::string headers_only;
  for (int i = 0; i < 12; ++i) headers_only += "# line <5>\n";
  const Case cases[] = {{"nine lines", nine_lines, false},
                        {"empty text", "", false},
                        {"header lines only", headers_only, false},
                        {"header value not a number", bad_header, true},
                        {"temperature not a number", bad_temperature, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MessageRecorder messages;
    ToSteel s;
    const Snapshot before(s);
    if (c.throws) {
      EXPECT_THROW(s.ReadIDSStringS(c.text), std::runtime_error);
    } else {
      s.ReadIDSStringS(c.text);
      EXPECT_TRUE(messages.Has(601, "E"));
    }
    EXPECT_TRUE(Snapshot(s) == before);
    EXPECT_DOUBLE_EQ(s.GetVlEntalphy(1600), 1339770);  // still usable
  }
}

TEST(IdsReaders, RowsBeyondTheTableAreRefused) {
  std::string text = "# big <5>\n#\n#  T(C)\n";
  for (int i = 0; i < 1200; ++i) text += DataLine(1600 - i, 1348 - i, 0.8, 30, 7000, "*") + "\n";
  test::MessageRecorder messages;
  ToSteel s;
  s.ReadIDSStringS(text);
  EXPECT_TRUE(messages.Has(605, "W"));
  EXPECT_EQ(s.nIDS, 1200);
  EXPECT_EQ(s.TableLength(), ToSteel::LenOfVektor);
  EXPECT_EQ(s.NTemperatures, ToSteel::LenOfVektor - 1);
  // The coldest rows are kept: row 1 is 401 °C.
  EXPECT_EQ(s.GetTemperature(1), 401);
  EXPECT_EQ(s.GetTemperature(999), 1399);
  EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(2000), s.GetEntalphy(999));
}

TEST(IdsReaders, FileReaderSkipsTheLineAfterTheHeader) {
  test::ScratchDir dir;
  ToSteel s;
  s.FileName = (dir / "steel.txt").string();
  WriteFile(s.FileName, BuiltinIdsText10012());
  s.ReadIDS();
  // The 1600 °C line follows the header block directly and is skipped.
  EXPECT_EQ(s.nIDS, 382);
  EXPECT_EQ(s.NTemperatures, 382);
  EXPECT_EQ(s.TableLength(), 382);
  EXPECT_EQ(s.ID_Steel, 100120000);
  EXPECT_EQ(s.IDSt[0], 0.0);
  EXPECT_EQ(s.GetTemperature(0), 25.0);      // no 0 °C row
  EXPECT_DOUBLE_EQ(s.GetEntalphy(0), -530);  // no clamping
  EXPECT_EQ(s.GetTemperature(381), 1590.0);
  EXPECT_DOUBLE_EQ(s.TlikvidusIDS, 1532.08);
  int zst = -1;
  for (int i = 0; i < s.NTemperatures; ++i)
    if (s.GetSign(i) == "zst") zst = i;
  ASSERT_GE(zst, 0);
  EXPECT_EQ(s.GetZn(zst), 0);  // the file reader knows no "zst"

  // The text reader gives the table its full length back.
  s.ReadIDSStringS(BuiltinIdsText10012());
  EXPECT_EQ(s.TableLength(), ToSteel::LenOfVektor);
  EXPECT_EQ(s.NTemperatures, 383);
}

TEST(IdsReaders, FileReaderReadsFreeFormatAndStopsAtANegativeTemperature) {
  test::ScratchDir dir;
  const std::string file = (dir / "free.txt").string();
  WriteFile(file,
            "# free format <3.5>\n"
            "#                     Cr = 1.2000 wt%\n"
            "\n"
            "  900.00  600.0 0.60 28.0\n"
            "  7600.0  2.8 22e-06 5.9e18 LIQ_fer+\n"
            "  500.00  300.0 0.50 40.0 7700 3.0 20e-06 5.9e18   SOL  \n"
            "   -1.00    0.0 0.40 50.0 7800 3.5 12e-06 5.9e18 endL\n"
            "   20.00   10.0 0.40 50.0 7800 3.5 12e-06 5.9e18 after\n");
  ToSteel s;
  s.FileName = file;
  s.ReadIDS();
  // Lines passed: 7 (to the -1 line), header 2, minus the skipped line: 4 rows, so one row
  // more is read than lines were counted with numbers (the second line continues the first).
  EXPECT_EQ(s.nIDS, 4);
  EXPECT_EQ(s.ID_Steel, 35000);
  EXPECT_DOUBLE_EQ(s.Cr_IDS, 1.2);
  EXPECT_DOUBLE_EQ(s.IDSt[4], 900);
  EXPECT_DOUBLE_EQ(s.IDSd[4], 7600);  // read from the next line
  EXPECT_DOUBLE_EQ(s.IDSV[4], 5.9e18);
  EXPECT_EQ(s.IDSSign[4], "LIQ_fer+");
  EXPECT_EQ(s.IDSzn[4], 5);
  EXPECT_EQ(s.IDSSign[3], "SOL");
  EXPECT_DOUBLE_EQ(s.IDSt[2], -1);
  EXPECT_DOUBLE_EQ(s.IDSt[1], 20);
  EXPECT_EQ(s.NTemperatures, 4);
  EXPECT_DOUBLE_EQ(s.GetTemperature(0), 20);
  EXPECT_DOUBLE_EQ(s.GetTemperature(3), 900);
  EXPECT_DOUBLE_EQ(s.TlikvidusIDS, 900);
  EXPECT_DOUBLE_EQ(s.TSolidusIDS, 500);
}

TEST(IdsReaders, FileReaderMissingOrBrokenFiles) {
  test::ScratchDir dir;
  {
    ToSteel s;
    s.IDSYes = false;
    s.FileName = (dir / "absent.txt").string();
    const Snapshot before(s);
    s.ReadIDS();
    EXPECT_TRUE(s.IDSYes);
    EXPECT_TRUE(Snapshot(s) == before);
  }
  {
    const std::string file = (dir / "bad.txt").string();
    WriteFile(file, "# <1>\n\n  900.00  600.0 0.60 28.0 7600 x.8 22e-06 5.9e18 *\n");
    ToSteel s;
    s.FileName = file;
    const Snapshot before(s);
    EXPECT_THROW(s.ReadIDS(), std::runtime_error);
    EXPECT_TRUE(Snapshot(s) == before);
  }
  {
    const std::string file = (dir / "short.txt").string();
    WriteFile(file, "# <1>\n# only a header\n");
    test::MessageRecorder messages;
    ToSteel s;
    s.FileName = file;
    const Snapshot before(s);
    s.ReadIDS();
    EXPECT_TRUE(messages.Has(601, "E"));
    EXPECT_TRUE(Snapshot(s) == before);
  }
}

TEST(PropertyTable, LookupEdgeCases) {
  ToSteel s;
  s.ReadIDSStringS(SmallText());  // rows 0 ... 6: 0, 20, 100, 300, 500, 1000, 1400 °C
  // Temperatures that do not ascend: a lookup that finds no interval returns row 0.
  s.SetTemperature(3, 50);                       // 0, 20, 100, 50, 500, ...
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(10), 7850);  // first interval still found
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(75), 7850 + (7800 - 7850) * 55.0 / 80);  // 20 .. 100
  // 100 .. 50 holds nothing; the first interval that holds 200 is 50 .. 500.
  EXPECT_NEAR(s.Get_DensityIDS(200), 7600 - 100.0 / 3, 1e-9);
  s.SetTemperature(3, 300);
  EXPECT_DOUBLE_EQ(s.Get_DensityIDS(200), 7700);

  // Indexed access outside the used rows.
  EXPECT_EQ(s.GetTemperature(7), 0.0);
  EXPECT_EQ(s.GetTemperature(-1), 0.0);
  s.SetEntalphy(7, 99);
  s.SetEntalphy(-3, 99);
  EXPECT_EQ(s.EntalphyColumn()[7], 1200000);

  // No rows, or more rows claimed than allocated: no reads outside the table.
  s.NTemperatures = 0;
  EXPECT_EQ(s.Get_EntalphyIDS(500), 0.0);
  EXPECT_EQ(s.GetVlConductivity(500), 0.0);
  s.NTemperatures = 5000;
  EXPECT_EQ(s.Get_EntalphyIDS(1e6), s.EntalphyColumn().back());
  EXPECT_EQ(s.GetTemperature(4000), 0.0);
  s.NTemperatures = 7;
  EXPECT_DOUBLE_EQ(s.Get_EntalphyIDS(std::nan("")), s.GetEntalphy(0));
}

}  // namespace
}  // namespace tavora
