// The MAT-file writer: the bytes it lays down, and its files read back by an independent
// reader (libmatio) — the writer's own records and the steel export.
#include "results/mat_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "material/steel.h"
#include "test_support.h"

#ifdef TAVORA_HAVE_MATIO
#include <matio.h>
#endif

namespace tavora {
namespace {

// Reads four bytes at the given offset as one word in host byte order; memcpy avoids an unaligned
// read from the string's buffer.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(MatFileWriter, HeaderIs128BytesWithVersionAndEndianIndicator) {
  TMatFileWriter w;
  w.Header("tavora");
  const std::string& b = w.Bytes();
  ASSERT_EQ(b.size(), 128u);
  EXPECT_EQ(b.substr(0, 50), "matlab 5.0 MAT-file, Platform: PCWIN, Created on: ");
  EXPECT_NE(b.substr(0, 124).find(" by tavora"), std::string::npos);
  EXPECT_EQ(b.substr(116, 8), std::string(8, ' '));  // blank subsystem-data offset
  // The same four bytes are checked twice, once as characters and once as a 32-bit word read in
  // host order, so the word form pins both the bytes and their order.
  EXPECT_EQ(b.substr(124, 4), std::string("\x00\x01IM", 4));
  EXPECT_EQ(U32(b, 124), 0x4D490100u);

  TMatFileWriter longer;
  // A 300-character creator string still yields exactly 128 bytes. Byte 123 holding 'x' shows that
  // the text fills everything before the indicator at 124, including the span left blank with a
  // short name.
  longer.Header(std::string(300, 'x'));  // cut, never longer than 128 bytes
  EXPECT_EQ(longer.Bytes().size(), 128u);
  EXPECT_EQ(longer.Bytes()[123], 'x');
}

TEST(MatFileWriter, ElementLayouts) {
  struct Case {
    const char* what;
    std::string name;
    bool int32;
    std::vector<double> values;
    std::uint32_t matrix_size;  // bytes after the miMATRIX tag
    std::uint32_t name_word;    // first word of the name subelement
    std::size_t data_tag;       // offset of the real-part tag
  };
  // Sizes follow the Level 5 layout, with every subelement padded to 8 bytes. For "SteelSign" as
  // 1x3 int32: flags 16 + dims 16 + name tag 8 + 9 characters padded to 16 + data tag 8 + 12 data
  // bytes padded to 16 = 80. The data tag sits at 8 + 16 + 16 + 8 + 16 = 64.
  const Case cases[] = {
      // flags 16 + dims 16 + name tag 8 + "SteelCwt" 8 + data tag 8 + value 8
      {"1x1 double, 8-char name", "SteelCwt", false, {1.5}, 64, 1, 56},
      // the 4-character name is a small data element: 8 bytes in all
      {"1x1 double, 4-char name", "Temp", false, {2.5}, 56, 1 + 4 * 65536, 48},
      // 5 characters padded to 8
      {"1x2 double, 5-char name", "Steel", false, {1, 2}, 72, 1, 56},
      // 3 int32 values: 12 data bytes and 4 zero bytes
      {"1x3 int32", "SteelSign", true, {5, 256, -1}, 80, 1, 64},
      // a single int32 is a small data element
      {"1x1 int32", "SteelSign", true, {7}, 64, 1, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMatFileWriter w;
    if (c.int32) {
      std::vector<std::int32_t> v(c.values.begin(), c.values.end());
      w.WriteInt32Vector(c.name, v);
    } else {
      w.WriteDoubleVector(c.name, c.values);
    }
    const std::string& b = w.Bytes();
    // The whole buffer is the 8-byte miMATRIX tag plus the size that tag declares.
    ASSERT_EQ(b.size(), 8u + c.matrix_size);
    EXPECT_EQ(U32(b, 0), 14u);  // miMATRIX
    EXPECT_EQ(U32(b, 4), c.matrix_size);
    EXPECT_EQ(U32(b, 8), 6u);  // flags: miUINT32, 8 bytes, class, 0
    EXPECT_EQ(U32(b, 12), 8u);
    EXPECT_EQ(U32(b, 16), c.int32 ? 12u : 6u);
    EXPECT_EQ(U32(b, 20), 0u);
    EXPECT_EQ(U32(b, 24), 5u);  // dimensions 1 x n
    EXPECT_EQ(U32(b, 28), 8u);
    EXPECT_EQ(U32(b, 32), 1u);
    EXPECT_EQ(U32(b, 36), c.values.size());
    // Names longer than 4 characters get a full miINT8 tag (type 1, length in the next word).
    // Names of up to 4 characters pack type and length into one word: 1 + 4·65536 for "Temp".
    EXPECT_EQ(U32(b, 40), c.name_word);
    if (c.name.size() > 4) {
      EXPECT_EQ(U32(b, 44), c.name.size());
      EXPECT_EQ(b.substr(48, c.name.size()), c.name);
    } else {
      EXPECT_EQ(b.substr(44, c.name.size()), c.name);
    }
    const std::size_t n = c.values.size();
    if (c.int32 && n == 1) {
      // A single int32 fits in a small data element: type 5 in the low half, 4 bytes in the high
      // half, and the value in the next word.
      EXPECT_EQ(U32(b, c.data_tag), 5u + 4u * 65536u);
      EXPECT_EQ(static_cast<std::int32_t>(U32(b, c.data_tag + 4)), 7);
    } else if (c.int32) {
      EXPECT_EQ(U32(b, c.data_tag), 5u);
      EXPECT_EQ(U32(b, c.data_tag + 4), 4 * n);
      // Values start 8 bytes after the tag, so the third int32 (-1) sits at +16 and the padding
      // word at +20.
      EXPECT_EQ(static_cast<std::int32_t>(U32(b, c.data_tag + 16)), -1);
      EXPECT_EQ(U32(b, c.data_tag + 20), 0u);  // padding
    } else {
      EXPECT_EQ(U32(b, c.data_tag), 9u);
      EXPECT_EQ(U32(b, c.data_tag + 4), 8 * n);
      double first;
      std::memcpy(&first, b.data() + c.data_tag + 8, 8);
      // Only the first double is compared, and exactly, since the writer must copy the bits
      // unchanged.
      EXPECT_EQ(first, c.values[0]);
    }
  }
}

// Primed tags form a stack: each CompleteMtlTag closes the most recent open tag, and completing
// with none open throws EMtlHeaderError.
TEST(MatFileWriter, TagStack) {
  TMatFileWriter w;
  EXPECT_THROW(w.CompleteMtlTag(), EMtlHeaderError);
  try {
    w.CompleteMtlTag();
  } catch (const EMtlHeaderError& e) {
    EXPECT_STREQ(e.what(), "PrimeMtlTag must be called before CompleteMtlTag");
  }
  // Nested tags each get the size of what was written inside them.
  w.PrimeMtlTag(14);
  w.PrimeMtlTag(1);
  w.WriteDoubleScalar("abc", 1.0);  // 8 + 56 bytes
  w.CompleteMtlTag();
  w.CompleteMtlTag();
  // The outer tag at offset 0 encloses the inner 8-byte tag plus the scalar's 8-byte tag and
  // 56-byte body, 72 bytes in all. The inner tag at offset 8 keeps type 1 and covers just the 64
  // bytes of the scalar.
  EXPECT_EQ(U32(w.Bytes(), 4), 8u + 64u);
  EXPECT_EQ(U32(w.Bytes(), 8), 1u);
  EXPECT_EQ(U32(w.Bytes(), 12), 64u);
  EXPECT_THROW(w.CompleteMtlTag(), EMtlHeaderError);
}

#ifdef TAVORA_HAVE_MATIO

// Copy of one variable as libmatio reports it, kept after the library's structure is freed.
struct MatVar {
  std::string name;
  int cls = 0;
  int rank = 0;
  std::size_t rows = 0, cols = 0;
  std::vector<double> doubles;
  std::vector<std::int32_t> ints;
};

// Returns the variables in file order. An unreadable file gives an empty list, so callers fail on
// their size assertion instead of dereferencing null.
std::vector<MatVar> ReadWithMatio(const std::filesystem::path& file) {
  std::vector<MatVar> vars;
  mat_t* mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
  if (!mat) return vars;
  EXPECT_EQ(Mat_GetVersion(mat), MAT_FT_MAT5);
  while (matvar_t* v = Mat_VarReadNext(mat)) {
    MatVar m;
    m.name = v->name ? v->name : "";
    m.cls = v->class_type;
    m.rank = v->rank;
    // Rows and columns are read only when the rank reaches that dimension; the element count
    // rows·cols covers 1-by-n and n-by-1 data.
    m.rows = v->rank > 0 ? v->dims[0] : 0;
    m.cols = v->rank > 1 ? v->dims[1] : 0;
    const std::size_t n = m.rows * m.cols;
    // Only double and int32 payloads are copied; any other class leaves both vectors empty.
    if (v->data && v->class_type == MAT_C_DOUBLE) {
      const auto* d = static_cast<const double*>(v->data);
      m.doubles.assign(d, d + n);
    } else if (v->data && v->class_type == MAT_C_INT32) {
      const auto* d = static_cast<const std::int32_t*>(v->data);
      m.ints.assign(d, d + n);
    }
    vars.push_back(std::move(m));
    // Each variable is freed right after its data is copied into the vectors.
    Mat_VarFree(v);
  }
  Mat_Close(mat);
  return vars;
}

TEST(MatFileWriter, ReadBackByMatio) {
  test::ScratchDir dir;
  TMatFileWriter w(1024);
  w.Header("tavora");
  w.WriteDoubleVector("Vector", std::vector<double>{1.5, -2.25, 1e300});
  w.WriteDoubleScalar("x", 42.0);
  w.WriteInt32Vector("Ints", std::vector<std::int32_t>{1, -2, 3});
  w.WriteInt32Vector("One", std::vector<std::int32_t>{99});
  const auto file = dir / "t.mat";
  w.SaveToFile(file);
  const auto vars = ReadWithMatio(file);
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars[0].name, "Vector");
  EXPECT_EQ(vars[0].cls, MAT_C_DOUBLE);
  EXPECT_EQ(vars[0].rows, 1u);
  EXPECT_EQ(vars[0].cols, 3u);
  EXPECT_EQ(vars[0].doubles, (std::vector<double>{1.5, -2.25, 1e300}));
  EXPECT_EQ(vars[1].name, "x");
  EXPECT_EQ(vars[1].doubles, std::vector<double>{42.0});
  EXPECT_EQ(vars[2].name, "Ints");
  EXPECT_EQ(vars[2].cls, MAT_C_INT32);
  EXPECT_EQ(vars[2].ints, (std::vector<std::int32_t>{1, -2, 3}));
  EXPECT_EQ(vars[3].name, "One");
  EXPECT_EQ(vars[3].ints, std::vector<std::int32_t>{99});
}

TEST(SteelMatFile, EveryVariableReadBack) {
  test::ScratchDir dir;
  ToSteel s;
  s.Co_IDS = 0.07;
  const auto file = s.WriteToMat(dir.path());
  EXPECT_EQ(file, dir / "10012.mat");
  const auto vars = ReadWithMatio(file);

  const std::vector<std::pair<std::string, const std::vector<double>*>> columns = {
      {"SteelTemperature", &s.TemperatureColumn()}, {"SteelConductivity", &s.ConductivityColumn()},
      {"SteelCapacity", &s.CapacityColumn()},       {"SteelDensity", &s.DensityColumn()},
      {"SteelEntalphy", &s.EntalphyColumn()},       {"SteelAlfa", &s.AlfaColumn()},
      {"SteelViscosity", &s.ViscosityColumn()},     {"SteelContraction", &s.ContractionColumn()}};
  const char* scalars[] = {"SteelCwt",  "SteelSiwt", "SteelMnwt", "SteelPwt",  "SteelSwt",
                           "SteelNiwt", "SteelCuwt", "SteelCrwt", "SteelAlwt", "SteelMowt",
                           "SteelNwt",  "SteelNbwt", "SteelTiwt", "SteelVwt",  "SteelCawt",
                           "SteelBwt",  "SteelOwt",  "SteelHwt",  "SteelCOwt"};
  // Eight property columns, the SteelSign codes, 19 element scalars, then liquidus and solidus: 30
  // variables, in this order.
  ASSERT_EQ(vars.size(), columns.size() + 1 + 19 + 2);
  std::size_t i = 0;
  for (const auto& [name, column] : columns) {
    SCOPED_TRACE(name);
    const MatVar& v = vars[i++];
    EXPECT_EQ(v.name, name);
    EXPECT_EQ(v.cls, MAT_C_DOUBLE);
    EXPECT_EQ(v.rank, 2);
    EXPECT_EQ(v.rows, 1u);
    EXPECT_EQ(v.cols, 1001u);  // every allocated row
    EXPECT_EQ(v.doubles, *column);
  }
  const MatVar& sign = vars[i++];
  EXPECT_EQ(sign.name, "SteelSign");
  EXPECT_EQ(sign.cls, MAT_C_INT32);
  EXPECT_EQ(sign.cols, 384u);  // the IDS table's event codes
  EXPECT_EQ(sign.ints, std::vector<std::int32_t>(s.IDSzn.begin(), s.IDSzn.end()));
  const auto& elements = ToSteel::Elements();
  for (std::size_t e = 0; e < 19; ++e) {
    SCOPED_TRACE(scalars[e]);
    const MatVar& v = vars[i++];
    EXPECT_EQ(v.name, scalars[e]);
    EXPECT_EQ(v.cls, MAT_C_DOUBLE);
    EXPECT_EQ(v.cols, 1u);
    ASSERT_EQ(v.doubles.size(), 1u);
    // Each scalar is taken through the pointer to member in ToSteel::Elements(), so the names in
    // scalars must follow that table's order.
    EXPECT_EQ(v.doubles[0], s.*elements[e].standard);
  }
  EXPECT_EQ(vars[i].name, "SteelTliqvidus");
  // Both temperatures are compared exactly as doubles.
  EXPECT_EQ(vars[i].doubles, std::vector<double>{1532.08});
  EXPECT_EQ(vars[i + 1].name, "SteelTsolidus");
  EXPECT_EQ(vars[i + 1].doubles, std::vector<double>{1504.55});
  // Index 27 is 8 columns + 1 sign + the 19th scalar, the one set to 0.07 above; this checks that
  // a set value, not a default, reaches the file.
  EXPECT_EQ(vars[27].doubles.at(0), 0.07);  // SteelCOwt
}

#endif  // TAVORA_HAVE_MATIO

}  // namespace
}  // namespace tavora
