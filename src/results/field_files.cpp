// The enthalpy state file and the result workbook of the field store.
#include "results/field_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/init_data.h"
#include "app/model_types.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------------------------------------
// Little-endian encoding of the state file

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Stores the value's two's-complement bits lowest byte first, so the header has one layout on
// every host; for example 258 becomes the bytes 02 01 00 00.
void PutInt32(unsigned char* out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>((u >> (8 * b)) & 0xFFu);
}

// Inverse of PutInt32: ORs the four bytes back together, lowest first, and casts the result, so
// bytes FF FF FF FF read back as -1.
std::int32_t GetInt32(const unsigned char* in) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(in[b]) << (8 * b);
  return static_cast<std::int32_t>(u);
}

// Moves byte b to position 7 − b, so 0x0102030405060708 becomes 0x0807060504030201; it is used
// only on big-endian hosts, so the doubles on disk stay little-endian.
std::uint64_t SwapBytes(std::uint64_t v) {
  std::uint64_t r = 0;
  for (int b = 0; b < 8; ++b) r |= ((v >> (8 * b)) & 0xFFu) << (8 * (7 - b));
  return r;
}

/// nw·nh·nz, or 0 when a count is not positive or the product would not fit a file.
std::size_t NodeCount(int nw, int nh, int nz) {
  // A zero or negative dimension gives 0, which every caller treats as "no mesh".
  if (nw <= 0 || nh <= 0 || nz <= 0) return 0;
  // limit is the largest node count whose 8-byte values plus the header still fit a size_t, so the
  // later header + n·8 cannot wrap.
  const auto limit = (std::numeric_limits<std::size_t>::max() - kStateHeaderBytes) / 8;
  std::size_t n = static_cast<std::size_t>(nw);
  // Each product is tested by division before it is formed: n > limit / nh means n·nh would pass
  // limit.
  if (n > limit / static_cast<std::size_t>(nh)) return 0;
  n *= static_cast<std::size_t>(nh);
  if (n > limit / static_cast<std::size_t>(nz)) return 0;
  return n * static_cast<std::size_t>(nz);
}

// Builds the message as "what: <system text for the code>", so the caller's context comes first.
[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::runtime_error(what + ": " + std::generic_category().message(error));
}

// Loops until every byte is out, because write may accept fewer bytes than asked; each call is
// capped at 2^30 bytes.
void WriteAll(int fd, const void* data, std::size_t size, const std::string& what) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
    const ssize_t written = ::write(fd, p, chunk);
    if (written < 0) {
      // The call was interrupted by a signal: the same chunk is tried again.
      if (errno == EINTR) continue;
      ThrowErrno(errno, what);
    }
    // A write that accepts nothing would loop forever, so it is turned into an I/O error.
    if (written == 0) ThrowErrno(EIO, what);
    p += written;
    size -= static_cast<std::size_t>(written);
  }
}

/// A temporary file beside the target that is removed unless it was renamed into place.
class TempFile {
 public:
  // mkstemp replaces the trailing X's of templ in place and opens a new file under that unique
  // name; the name lies in the target's directory, so the later rename stays within that
  // directory.
  explicit TempFile(const fs::path& target) {
    std::string templ = target.string() + ".XXXXXX";
    fd_ = ::mkstemp(templ.data());
    if (fd_ < 0) ThrowErrno(errno, "cannot create a temporary file beside " + target.string());
    path_ = templ;
  }
  // Closes any open descriptor; unless MarkRenamed was called, it then removes the temporary path
  // and ignores any error, so a throw anywhere while writing leaves no stray file behind.
  ~TempFile() {
    Close();
    if (!renamed_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  // Copying is disabled because two copies would close the same descriptor and remove the same
  // path.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // fd_ is set to -1 before close, so a second call (for example from the destructor after an
  // explicit Close) does nothing; only the first close error is kept.
  void Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !closed_error_) closed_error_ = errno;
  }
  // 0 means the descriptor closed without error or has not been closed yet.
  int CloseError() const { return closed_error_; }
  // Call this only after a successful rename; from then on the destructor leaves the path alone.
  void MarkRenamed() { renamed_ = true; }

 private:
  int fd_ = -1;
  int closed_error_ = 0;
  bool renamed_ = false;
  fs::path path_;
};

// ------------------------------------------------------------------------------------------------
// Result workbook helpers

/// "A", "B", … "Z", "AA", … for a column from 0.
std::string ColumnLetters(int col) {
  // Bijective base 26 on col + 1: (c − 1) % 26 gives the last letter and (c − 1) / 26 the rest.
  // For col 27: c = 28 gives 'B', then c = 1 gives 'A', so the result is "AB".
  std::string s;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

// The row becomes 1-based in the reference: sheet HEAT, column 1, row 41 gives "HEAT!B42".
std::string CellRef(const Sheet& sheet, int col, int row) {
  return sheet.Name() + "!" + ColumnLetters(col) + std::to_string(row + 1);
}

// Local time as "YYYY-MM-DD HH:MM:SS"; localtime_r fills the caller's tm and does not use a shared
// static one.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

/// The composition labels of row 6 (S before P, cobalt last as "CO").
constexpr std::array<const char*, 19> kCompositionLabels = {"C",  "Si", "Mn", "S", "P",  "Ni", "Cu",
                                                            "Cr", "Al", "Mo", "N", "Nb", "Ti", "V",
                                                            "Ca", "B",  "O",  "H", "CO"};

/// The steel's actual content member of a row-6 label.
double ToSteel::*ContentOf(const char* label) {
  // A symbol matches when it has the label's length and the same letters regardless of case. The
  // result points to that element's actual content member; null means no element matches, and both
  // callers then skip the cell.
  for (const ToSteel::Element& e : ToSteel::Elements()) {
    if (std::strlen(e.symbol) != std::strlen(label)) continue;
    bool same = true;
    for (std::size_t i = 0; label[i] != '\0'; ++i) {
      if (std::toupper(static_cast<unsigned char>(e.symbol[i])) !=
          std::toupper(static_cast<unsigned char>(label[i]))) {
        same = false;
      }
    }
    if (same) return e.actual;
  }
  return nullptr;
}

// One mould row of HEAT: its label and, per column, the TMould member that holds the value; dt is
// a const member function, and the reader skips that column.
struct MouldRow {
  const char* label;
  double TMould::*a;
  double TMould::*b;
  double TMould::*tin;
  double TMould::*tout;
  double TMould::*flow;
  double (TMould::*dt)() const;
  double TMould::*q;
};

// This order fixes rows 14–17; WriteHeatLabels, WriteHeatValues and ReadTemperatureExcel all use
// 14 + i, so reordering moves the rows in all three at once.
constexpr std::array<MouldRow, 4> kMouldRows = {{
    {"COOLING MOLD SR", &TMould::A_SR, &TMould::B_SR, &TMould::TwInputSR, &TMould::TwOutputSR,
     &TMould::FlowSR, &TMould::DtSR, &TMould::QSR},
    {"COOLING MOLD LR", &TMould::A_LR, &TMould::B_LR, &TMould::TwInputLR, &TMould::TwOutputLR,
     &TMould::FlowLR, &TMould::DtLR, &TMould::QLR},
    {"COOLING MOLD RIGHT", &TMould::A_Right, &TMould::B_Right, &TMould::TwInputRIGHT,
     &TMould::TwOutputRIGHT, &TMould::FlowRIGHT, &TMould::DtRIGHT, &TMould::QRIGHT},
    {"COOLING MOLD LEFT", &TMould::A_Left, &TMould::B_Left, &TMould::TwInputLEFT,
     &TMould::TwOutputLEFT, &TMould::FlowLEFT, &TMould::DtLEFT, &TMould::QLEFT},
}};

// Labels for rows 60–65 (temperatures) and again for 66–71 (shells), in the order WriteZoneEdges
// fills its cells.
constexpr std::array<const char*, 6> kZoneEdgeLabels = {"SR START", "SR END",     "LR START",
                                                        "LR END",   "SIDE START", "SIDE END"};

/// The plant objects of a container (any may be missing).
struct Plant {
  // Non-owning pointers taken with get() from the container; they are valid only while the
  // container keeps those objects.
  THeat* heat = nullptr;
  ToSteel* steel = nullptr;
  TMould* mould = nullptr;
  TSecondaryCooling* cooling = nullptr;
  TCaster* caster = nullptr;
  TSegments* segments = nullptr;
  TSlab* slab = nullptr;
};

// A null container gives all nulls. The segments are reached through the caster, so a missing
// caster also means no segments.
Plant PlantOf(TInitData* o) {
  Plant p;
  if (!o) return p;
  p.heat = o->VoHeat.get();
  p.steel = o->VoSteel.get();
  p.mould = o->VoMould.get();
  p.cooling = o->VoSecondaryCooling.get();
  p.caster = o->VoCaster.get();
  p.segments = p.caster ? p.caster->VSegments.get() : nullptr;
  p.slab = o->VoSlab.get();
  return p;
}

/// Segments in use, bounded to the store of segment boundaries.
int SegmentCount(const Plant& p) {
  // Clamped to 0 … min(kSlots, kFieldBoundaries): a negative count writes nothing, and a count
  // larger than either store is cut to what both can hold.
  if (!p.segments) return 0;
  return std::clamp(p.segments->NSegments, 0, std::min(TSegments::kSlots, kFieldBoundaries));
}

/// The caster's cooling circuits, bounded to the zone store (a larger count is reported once).
int CircuitCount(const Plant& p) {
  // Warning 119 is issued on every call that finds more circuits than kFieldZones. The value
  // returned is always within 0 … kFieldZones.
  if (!p.caster) return 0;
  const int c = p.caster->NumberOfCircuts;
  if (c > kFieldZones) {
    ReportMessage(kKindWarning, 119,
                  Format("Result workbook: %d cooling circuits, only the first %d are written", c,
                         kFieldZones));
  }
  return std::clamp(c, 0, kFieldZones);
}

// Column 0 carries the row labels, and a block's column headers sit on the row above its values
// (e.g. labels on row 8, values on row 9). Z, N and C decide how many numbered header columns the
// zone, segment and circuit blocks get.
void WriteHeatLabels(Sheet& s, int Z, int N, int C) {
  // Writes the labels from column 0 to the right; a null entry leaves its cell empty but still
  // takes up a column.
  auto row = [&](int r, std::initializer_list<const char*> labels) {
    int c = 0;
    for (const char* t : labels) {
      if (t) s.SetText(c, r, t);
      ++c;
    }
  };
  row(0, {"DATE/TIME", "DATE", "TIME"});
  row(1, {"DATE/TIME"});
  row(2, {"SEQENCE/HEAT", "SEQENCE", "HEAT"});
  row(3, {"SEQENCE/HEAT"});
  row(4, {"STEEL", "GRADE", "GROUP", "FILE"});
  row(5, {"STEEL"});
  s.SetText(0, 6, "COMPOSITION");
  for (int i = 0; i < 19; ++i) s.SetText(i + 1, 6, kCompositionLabels[i]);
  row(7, {"COMPOSITION"});
  row(8, {"TEMPERATURE", "LIQUDUS", "SOLIDUS", "CASTING"});
  row(9, {"TEMPERATURE"});
  row(10, {"CASTING SPEED"});
  row(11, {"MOLD", "LEVEL", "FREQVENCI", "AMPLITUDE"});
  row(12, {"MOLD"});
  row(13, {"COOLING MOLD", "A", "B", "TINPUT", "TOUTPUT", "FLOW", "DT", "Q"});
  for (int i = 0; i < 4; ++i) s.SetText(0, 14 + i, kMouldRows[i].label);
  row(18, {"SECONDARY COOLING", "T WATER", "T AIR"});
  row(19, {"SECONDARY COOLING"});
  row(20, {"SECONDARY COOLING"});
  // Zones are numbered 1…Z in columns 1…Z; when the sheet is read back, the zones end at the first
  // column of this row that holds no integer.
  for (int c = 1; c <= Z; ++c) s.SetInteger(c, 20, c);
  row(21, {"WATER FLOW"});
  row(22, {"WATER PRESSSURE"});
  row(23, {"AIR PRESSSURE"});
  row(24, {"SEGMENT COOLING"});
  // Segment-cooling columns 1…N−1 are numbered 0…N−2.
  for (int c = 1; c <= N - 1; ++c) s.SetInteger(c, 24, c - 1);
  row(25, {"SEGMENT COOLING TI"});
  row(26, {"SEGMENT COOLING TO"});
  row(27, {"SEGMENT COOLING FL"});
  row(28, {"SOFT REDUCTION", "MOLD"});
  // Column 1 is labelled for the mould, and columns 2…N are numbered 0…N−2.
  for (int c = 2; c <= N; ++c) s.SetInteger(c, 28, c - 2);
  row(29, {"SOFT REDUCTION I"});
  row(30, {"SOFT REDUCTION O"});
  row(31, {"BPS"});
  row(32, {"BPS SR"});
  row(33, {"BPS SR"});
  row(34, {"BPS LR"});
  row(35, {"BPS LR"});
  row(36, {"BPS Left"});
  row(37, {"BPS Left"});
  row(38, {"BPS Right"});
  row(39, {"BPS Right"});
  row(40, {"SIZE", "THICKNESS", "WIDTH", "LENGTH", "MOLD"});
  // The four size labels take columns 1–4; columns 5…N+3 are numbered 0…N−2 (with N = 4, columns
  // 5–7 carry 0–2).
  for (int c = 5; c <= N + 3; ++c) s.SetInteger(c, 40, c - 5);
  row(41, {"SIZE"});
  row(42, {"SIZE"});
  row(43, {"VALUE", "LIQUID", "METALLURGICAL", "LIQUID MAX", "METALLURGICAL MAX", "CONSTANT",
           "TEMP UND", "TEMP END"});
  row(44, {"REAL"});
  row(45, {"MIN"});
  row(46, {"MAX"});
  row(47, {"PYROMETERS"});
  // Every pyrometer slot gets a number from 1, whatever count the caster uses.
  for (int c = 1; c <= kFieldPyrometers; ++c) s.SetInteger(c, 47, c);
  row(48, {"SIDE"});
  row(49, {"Z"});
  row(50, {"MEASURE"});
  row(51, {"EVALUE"});
  row(52, {"TP SEGMENT", "MOLD"});
  // Column 1 is the mould; columns 2…N carry 1…N−1.
  for (int c = 2; c <= N; ++c) s.SetInteger(c, 52, c - 1);
  row(53, {"SR"});
  row(54, {"LR"});
  row(55, {"SIDE"});
  row(56, {"SR"});
  row(57, {"LR"});
  row(58, {"SIDE"});
  row(59, {"TP ZONE"});
  // Circuit columns 1…C, the same columns that rows 60–71 fill.
  for (int c = 1; c <= C; ++c) s.SetInteger(c, 59, c);
  // The six labels appear twice: rows 60–65 hold surface temperatures and rows 66–71 hold shells,
  // matching part·6 in WriteZoneEdges.
  for (int i = 0; i < 6; ++i) {
    s.SetText(0, 60 + i, kZoneEdgeLabels[i]);
    s.SetText(0, 66 + i, kZoneEdgeLabels[i]);
  }
}

/// Rows 60–71: start and end values of each zone per face from the cooling-zone boundary lists.
void WriteZoneEdges(Sheet& s, const TFieldResults& r, int C) {
  // Ties each face's boundary list, whose entry e has the circuit number at [e][1], to the
  // temperature and shell values at the same index e.
  struct Face {
    const TZoneBoundaries& list;
    const TBoundaryDoubles& temperature;
    const TBoundaryDoubles& shell;
  };
  const std::array<Face, 3> faces = {{
      {r.HraniceC_SR, r.CoolingSurfaceTemperature_SR, r.CoolingShell_SR},
      {r.HraniceC_LR, r.CoolingSurfaceTemperature_LR, r.CoolingShell_LR},
      {r.HraniceC_Side, r.CoolingSurfaceTemperature_Side, r.CoolingShell_Side},
  }};
  // cells[row − 60][c − 1]
  std::array<std::array<double, kFieldZones>, 12> cells{};
  // The target row is part·6 + face·2, plus 1 for the end. For example, the LR shell end is 6 + 2
  // + 1 = 9, which is sheet row 69.
  for (int c = 1; c <= C; ++c) {
    for (int f = 0; f < 3; ++f) {
      const Face& face = faces[f];
      for (int part = 0; part < 2; ++part) {  // 0 temperatures, 1 shells
        const TBoundaryDoubles& values = part == 0 ? face.temperature : face.shell;
        double& start = cells[part * 6 + f * 2][c - 1];
        double& end = cells[part * 6 + f * 2 + 1][c - 1];
        // start takes the value of the first entry of circuit c. end is replaced after each entry
        // of c whose next entry has circuit c or later, so it finishes as the value that follows
        // the last such entry.
        for (int e = 0; e < kFieldBoundaries; ++e) {
          if (face.list[e][1] != c) continue;
          // 0 counts as "not set yet", so a start whose value really is 0 is replaced by the next
          // matching entry.
          if (start == 0) start = values[e];
          // The entry after the last one does not exist: the list ends there.
          if (e + 1 < kFieldBoundaries && face.list[e + 1][1] >= c) end = values[e + 1];
        }
      }
    }
  }
  // Circuits with no boundary entry are written as 0.
  for (int row = 0; row < 12; ++row) {
    for (int c = 1; c <= C; ++c) s.SetFloat(c, 60 + row, cells[row][c - 1]);
  }
}

// Fills the value rows under the labels. Each plant block is skipped when its object is missing
// and leaves those cells empty; the snapshot blocks (lengths, pyrometer temperatures, segment and
// zone values) are always written.
void WriteHeatValues(Sheet& s, const TFieldSnapshot& r, const Plant& p, int Z, int N, int C) {
  // The time of writing the workbook, not of the calculation.
  s.SetText(1, 1, NowText());
  if (p.heat) {
    s.SetInteger(1, 3, p.heat->Sequence());
    s.SetInteger(2, 3, p.heat->NuHeat);
  }
  if (p.steel) {
    s.SetText(1, 5, p.steel->Grade);
    s.SetInteger(2, 5, p.steel->Group);
    s.SetText(3, 5, p.steel->FileName);
    // Columns 1–19 of row 7 follow the row-6 labels; a label with no matching element leaves its
    // cell empty.
    for (int i = 0; i < 19; ++i) {
      if (double ToSteel::*m = ContentOf(kCompositionLabels[i])) s.SetFloat(i + 1, 7, p.steel->*m);
    }
    // Recomputed from the composition on a copy: a server thread never writes the live steel.
    ToSteel steel = *p.steel;
    s.SetFloat(1, 9, steel.GetTlikvidus());
    s.SetFloat(2, 9, steel.GetTSolidus());
  }
  if (p.heat) {
    s.SetFloat(3, 9, p.heat->TCast);
    s.SetFloat(1, 10, p.heat->CastSpeed);
    s.SetFloat(1, 12, p.heat->Level);
  }
  if (p.mould) {
    s.SetFloat(2, 12, p.mould->Frequency);
    s.SetFloat(3, 12, p.mould->Amplitude);
    for (int i = 0; i < 4; ++i) {
      const MouldRow& m = kMouldRows[i];
      const int row = 14 + i;
      s.SetFloat(1, row, p.mould->*m.a);
      s.SetFloat(2, row, p.mould->*m.b);
      s.SetFloat(3, row, p.mould->*m.tin);
      s.SetFloat(4, row, p.mould->*m.tout);
      s.SetFloat(5, row, p.mould->*m.flow);
      // DT comes from a member-function call, unlike the stored columns on either side of it.
      s.SetFloat(6, row, (p.mould->*m.dt)());
      s.SetFloat(7, row, p.mould->*m.q);
    }
  }
  if (p.cooling) {
    s.SetFloat(1, 19, p.cooling->Twater());
    s.SetFloat(2, 19, p.cooling->Tambient());
    // Columns 1…Z map to zones 0…Z−1; a zone that GetZone does not return leaves its column empty.
    for (int c = 1; c <= Z; ++c) {
      const TCoolingZone* zone = p.cooling->GetZone(c - 1);
      if (!zone) continue;
      s.SetFloat(c, 21, zone->Flow());
      s.SetFloat(c, 22, zone->PressureWater());
      s.SetFloat(c, 23, zone->PressureAir);
    }
  }
  if (p.segments) {
    for (int c = 1; c <= N - 1; ++c) {
      // These getters are called with 1…N−1, while the soft-reduction getters below are called
      // with c − 1, which is 0…N−1.
      s.SetFloat(c, 25, p.segments->GetT_Input(c));
      s.SetFloat(c, 26, p.segments->GetT_Output(c));
      s.SetFloat(c, 27, p.segments->GetFlow(c));
    }
    for (int c = 1; c <= N; ++c) {
      s.SetFloat(c, 29, p.segments->GetSirkaSegStart(c - 1));
      s.SetFloat(c, 30, p.segments->GetSirkaSegEnd(c - 1));
    }
  }
  if (p.mould) {
    const TMould& m = *p.mould;
    // One BPS block: the hi values go on row `row` and the low values on the row below, columns
    // 1…count.
    struct Bps {
      int row;
      int count;
      double (TMould::*hi)(int) const;
      double (TMould::*low)(int) const;
    };
    for (const Bps& b :
         {Bps{32, m.NBreakPS_SR, &TMould::GetBreakPSTHiSR, &TMould::GetBreakPSTLowSR},
          Bps{34, m.NBreakPS_LR, &TMould::GetBreakPSTHiLR, &TMould::GetBreakPSTLowLR},
          Bps{36, m.NBreakPS_LV, &TMould::GetBreakPSTHiLV, &TMould::GetBreakPSTLowLV},
          Bps{38, m.NBreakPS_PR, &TMould::GetBreakPSTHiPV, &TMould::GetBreakPSTLowPV}}) {
      // Clamping to kBreakSlots keeps the getters within their slots; a negative count writes
      // nothing.
      const int count = std::clamp(b.count, 0, TMould::kBreakSlots);
      for (int c = 1; c <= count; ++c) {
        s.SetFloat(c, b.row, (m.*b.hi)(c - 1));
        s.SetFloat(c, b.row + 1, (m.*b.low)(c - 1));
      }
    }
  }
  // The mesh the arrays were made for; the live mesh before any arrays exist.
  const bool has_mesh = r.nw > 0;
  // With a mesh in the snapshot, its sizes are written; otherwise the live slab's sizes, or 0 when
  // there is no slab.
  s.SetFloat(1, 41, has_mesh ? r.Height : p.slab ? p.slab->Height : 0);
  s.SetFloat(2, 41, has_mesh ? r.Width : p.slab ? p.slab->Width : 0);
  s.SetFloat(3, 41, has_mesh ? r.Length : p.slab ? p.slab->Length : 0);
  s.SetFloat(1, 42, has_mesh ? r.dh : p.slab ? p.slab->dh : 0);
  s.SetFloat(2, 42, has_mesh ? r.dw : p.slab ? p.slab->dw : 0);
  s.SetFloat(3, 42, has_mesh ? r.dz : p.slab ? p.slab->dz : 0);
  if (p.segments) {
    // Columns 4…N+3 hold the start (row 41) and end (row 42) of segments 0…N−1, to the right of
    // the three mesh values.
    for (int c = 4; c <= N + 3; ++c) {
      s.SetFloat(c, 41, p.segments->GetStartSegment(c - 4));
      s.SetFloat(c, 42, p.segments->GetEndSegment(c - 4));
    }
  }
  // Row 44, columns 1–7, in the order of the row-43 labels.
  const std::array<double, 7> real = {r.LiquidPoolLengthCenter,   r.MetallurgicalLengthCenter,
                                      r.LiquidPoolLengthMax,      r.MetallurgicalLengthMax,
                                      r.SolidificationConst,      r.SurfaceTemperatureUnBending,
                                      r.SurfaceTemperatureEndCage};
  // Columns 1 and 3 both take LimitLiquidLengthMin, columns 2 and 4 both take
  // LimitMetalurgicalLengthMax, and column 5 is 0.
  const std::array<double, 7> min = {r.LimitLiquidLengthMin,
                                     r.LimitMetalurgicalLengthMax,
                                     r.LimitLiquidLengthMin,
                                     r.LimitMetalurgicalLengthMax,
                                     0,
                                     r.LimitSurfaceTemperatureUnBendingMin,
                                     r.LimitSurfaceTemperatureEndCageMin};
  // The max row repeats the min row for columns 1–5; only the two surface-temperature limits
  // differ.
  std::array<double, 7> max = min;
  max[5] = r.LimitSurfaceTemperatureUnBendingMax;
  max[6] = r.LimitSurfaceTemperatureEndCageMax;
  for (int c = 1; c <= 7; ++c) {
    s.SetFloat(c, 44, real[c - 1]);
    s.SetFloat(c, 45, min[c - 1]);
    s.SetFloat(c, 46, max[c - 1]);
  }
  // Every slot is written. Side and position are written only with a caster, and the side is
  // stored as its integer, which the reader accepts in 0 … otRight.
  for (int c = 1; c <= kFieldPyrometers; ++c) {
    if (p.caster) {
      s.SetInteger(c, 48, static_cast<int>(p.caster->GetSidePyrometers(c - 1)));
      s.SetFloat(c, 49, p.caster->GetPozitionPyrometers(c - 1));
    }
    s.SetFloat(c, 50, r.MeasurePyrometerTemperature[c - 1]);
    s.SetFloat(c, 51, r.CalculatePyrometerTemperature[c - 1]);
  }
  // Columns 1…N take the snapshot's entries 0…N−1 for each face.
  for (int c = 1; c <= N; ++c) {
    s.SetFloat(c, 53, r.SegmentSurfaceTemperature_SR[c - 1]);
    s.SetFloat(c, 54, r.SegmentSurfaceTemperature_LR[c - 1]);
    s.SetFloat(c, 55, r.SegmentSurfaceTemperature_Side[c - 1]);
    s.SetFloat(c, 56, r.SegmentShell_SR[c - 1]);
    s.SetFloat(c, 57, r.SegmentShell_LR[c - 1]);
    s.SetFloat(c, 58, r.SegmentShell_Side[c - 1]);
  }
  WriteZoneEdges(s, r, C);
}

// Layout: row 0, columns 1…, holds positions across the strand at c·spacing; column 0, rows 1…,
// holds positions along it at k·dz (spacing 10, c = 3 puts 30 in column 4). Array row c goes down
// column c + 1. Both counts are limited by the array's size and the given mesh counts.
void WriteLineSheet(Workbook& wb, const char* name, const TArray2D<double>& a, int across,
                    double spacing, int nz, double dz) {
  Sheet& s = wb.AddSheet(name);
  const int rows = std::min(a.Rows(), across);
  const int cols = std::min(a.Cols(), nz);
  // F1 applies only to the two position axes; the values go back to the default format.
  s.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < rows; ++c) s.SetFloat(c + 1, 0, c * spacing);
  for (int k = 0; k < cols; ++k) s.SetFloat(0, k + 1, k * dz);
  s.SetCurrentFormat(CellFormat::Default);
  for (int c = 0; c < rows; ++c) {
    const double* line = a.Row(c);
    for (int k = 0; k < cols; ++k) s.SetFloat(c + 1, k + 1, line[k]);
  }
}

// Column i+1 is at i·dw across the width and row j+1 at j·dh; a cell holds component `which` of
// the node's Interval entry (0 on SOLIDUS, 1 on LIQIDUS). Nodes outside Interval leave their cells
// empty.
void WriteIsolineSheet(Workbook& wb, const char* name, const TFieldResults& r, int which) {
  Sheet& s = wb.AddSheet(name);
  s.SetCurrentFormat(CellFormat::F1);
  for (int i = 0; i < r.nw; ++i) s.SetFloat(i + 1, 0, i * r.dw);
  for (int j = 0; j < r.nh; ++j) s.SetFloat(0, j + 1, j * r.dh);
  s.SetCurrentFormat(CellFormat::Default);
  for (int i = 0; i < r.nw; ++i) {
    for (int j = 0; j < r.nh; ++j) {
      if (r.Interval.Contains(i, j)) s.SetFloat(i + 1, j + 1, r.Interval(i, j)[which]);
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Archive reading helpers

/// Largest mesh an archive may ask for (nodes in all); beyond it the workbook is refused rather
/// than the program running out of memory.
constexpr long long kMaxArchiveNodes = 10'000'000;
// Cap on the node count in each single direction, checked before the total.
constexpr long long kMaxArchiveCount = 100'000;

/// Reads value cells, remembering those that are empty or not a number.
class CellReader {
 public:
  // Keeps a reference to the sheet, so the reader must not outlive it.
  explicit CellReader(const Sheet& sheet) : sheet_(sheet) {}

  // An empty, non-numeric, infinite or NaN cell is recorded as bad and leaves out unchanged.
  bool Float(int col, int row, double& out) {
    const std::optional<double> v = sheet_.AsFloat(col, row);
    if (!v || !std::isfinite(*v)) return Bad(col, row);
    out = *v;
    return true;
  }
  // Also rejects integers outside the int range, so the narrowing below cannot wrap.
  bool Int(int col, int row, int& out) {
    const std::optional<long long> v = sheet_.AsInteger(col, row);
    if (!v || *v < INT_MIN || *v > INT_MAX) return Bad(col, row);
    out = static_cast<int>(*v);
    return true;
  }
  // Any cell that exists is accepted as text whatever its type; only a missing cell counts as bad.
  bool Text(int col, int row, std::string& out) {
    if (!sheet_.Find(col, row)) return Bad(col, row);
    out = sheet_.AsText(col, row);
    return true;
  }
  /// Assigns the cell to `field` when it converts.
  void Into(int col, int row, double& field) {
    double v = 0;
    if (Float(col, row, v)) field = v;
  }
  const std::vector<std::string>& BadCells() const { return bad_; }

 private:
  // Records a reference such as "HEAT!B42" and returns false, so callers can return its result
  // directly.
  bool Bad(int col, int row) {
    bad_.push_back(CellRef(sheet_, col, row));
    return false;
  }
  const Sheet& sheet_;
  std::vector<std::string> bad_;
};

// The six HEAT cells from rows 41 (Height, Width, Length) and 42 (dh, dw, dz).
struct ArchiveMesh {
  double Height = 0, Width = 0, Length = 0;  ///< mm
  double dh = 0, dw = 0, dz = 0;             ///< mm
};

/// Node count the strand's mesh derives from a length and an element length (an element length
/// below 1 mm taken as 1 mm, nearest integer with halves to even, plus 1).
long double DerivedCount(double length, double element) {
  // Traced: length 1000 and element 100 give 10 + 1 = 11; element 0.5 is treated as 1, giving
  // 1001; 2.5 rounds to 2, giving 3. long double keeps huge ratios from overflowing an integer.
  return std::nearbyint(static_cast<long double>(length) / std::max(element, 1.0)) + 1;
}

// Every cell is checked before anything in the model changes; the first cell that is not a
// positive finite number throws, quoting its text.
ArchiveMesh ReadArchiveMesh(const Sheet& s, const std::string& what) {
  ArchiveMesh m;
  struct Item {
    int col, row;
    double ArchiveMesh::*field;
  };
  for (const Item& it : {Item{1, 41, &ArchiveMesh::Height}, Item{2, 41, &ArchiveMesh::Width},
                         Item{3, 41, &ArchiveMesh::Length}, Item{1, 42, &ArchiveMesh::dh},
                         Item{2, 42, &ArchiveMesh::dw}, Item{3, 42, &ArchiveMesh::dz}}) {
    const std::optional<double> v = s.AsFloat(it.col, it.row);
    if (!v || !std::isfinite(*v) || *v <= 0) {
      throw WorkbookError(what + ": cell " + CellRef(s, it.col, it.row) + " (\"" +
                          s.AsText(it.col, it.row) +
                          "\") is not a positive size of the mesh; nothing was read");
    }
    m.*it.field = *v;
  }
  // nw counts nodes over half the width: Width 1500 with dw 15 gives 750 / 15 + 1 = 51.
  const long double nw = DerivedCount(m.Width / 2, m.dw);
  const long double nh = DerivedCount(m.Height, m.dh);
  const long double nz = DerivedCount(m.Length, m.dz);
  // Each count must be at least 2 and at most kMaxArchiveCount, and the product at most
  // kMaxArchiveNodes. For example 51 × 21 × 3001 = 3,214,071 passes. The product is formed in long
  // double, so it cannot overflow.
  const bool usable = nw >= 2 && nh >= 2 && nz >= 2 && nw <= kMaxArchiveCount &&
                      nh <= kMaxArchiveCount && nz <= kMaxArchiveCount &&
                      nw * nh * nz <= kMaxArchiveNodes;
  if (!usable) {
    throw WorkbookError(what + Format(": the mesh of sheet \"%s\" (%.0Lf x %.0Lf x %.0Lf nodes) "
                                      "is not usable; nothing was read",
                                      s.Name().c_str(), nw, nh, nz));
  }
  return m;
}

/// Reads a line sheet into a line array within the mesh; notes a sheet of another size.
void ReadLineSheet(const Workbook& wb, const char* name, TArray2D<double>& a,
                   std::vector<std::string>& notes, std::vector<std::string>& bad) {
  const int index = wb.FindSheet(name, true);
  if (index < 0) return;  // a missing sheet leaves its array at 0
  const Sheet& s = wb.At(index);
  // The sizes come from the array itself; ReadTemperatureExcel calls this only after
  // store.VytvorPole().
  const int across = a.Rows();
  const int nz = a.Cols();
  // A sheet from WriteLineSheet for the same mesh ends at column `across` and row nz, because
  // column and row 0 hold the axes; any other extent only adds a note.
  if (s.LastCol() != across || s.LastRow() != nz) {
    notes.push_back(
        Format("sheet \"%s\" holds %d x %d values, the mesh %d x %d (cells beyond "
               "the mesh are not read, missing ones are 0)",
               name, std::max(s.LastCol(), 0), std::max(s.LastRow(), 0), across, nz));
  }
  // Only the first bad cell is named; the others are counted and summed into one "N more" entry.
  int bad_cells = 0;
  for (int c = 0; c < across; ++c) {
    double* line = a.Row(c);
    for (int k = 0; k < nz; ++k) {
      const Cell* cell = s.Find(c + 1, k + 1);
      // A missing cell is not bad: the array keeps whatever value it held.
      if (!cell) continue;
      const std::optional<double> v = s.AsFloat(c + 1, k + 1);
      if (v && std::isfinite(*v)) {
        line[k] = *v;
      } else if (bad_cells++ == 0) {
        bad.push_back(CellRef(s, c + 1, k + 1));
      }
    }
  }
  if (bad_cells > 1) bad.push_back(Format("%d more in sheet \"%s\"", bad_cells - 1, name));
}

// Works like ReadLineSheet for one Interval component. Nodes outside Interval are skipped even
// when the sheet has a cell there.
void ReadIsolineSheet(const Workbook& wb, const char* name, TTemperatureFile& store, int which,
                      std::vector<std::string>& notes, std::vector<std::string>& bad) {
  const int index = wb.FindSheet(name, true);
  if (index < 0) return;
  const Sheet& s = wb.At(index);
  if (s.LastCol() != store.nw || s.LastRow() != store.nh) {
    notes.push_back(
        Format("sheet \"%s\" holds %d x %d values, the mesh %d x %d (cells beyond "
               "the mesh are not read, missing ones are 0)",
               name, std::max(s.LastCol(), 0), std::max(s.LastRow(), 0), store.nw, store.nh));
  }
  int bad_cells = 0;
  for (int i = 0; i < store.nw; ++i) {
    for (int j = 0; j < store.nh; ++j) {
      if (!store.Interval.Contains(i, j) || !s.Find(i + 1, j + 1)) continue;
      const std::optional<double> v = s.AsFloat(i + 1, j + 1);
      if (v && std::isfinite(*v)) {
        store.Interval(i, j)[which] = *v;
      } else if (bad_cells++ == 0) {
        bad.push_back(CellRef(s, i + 1, j + 1));
      }
    }
  }
  if (bad_cells > 1) bad.push_back(Format("%d more in sheet \"%s\"", bad_cells - 1, name));
}

// At most `most` items, then a count of the rest: 15 items with most = 12 give the first 12
// followed by " and 3 more".
std::string Joined(const std::vector<std::string>& items, std::size_t most,
                   const char* separator = ", ") {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < most; ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  if (items.size() > most) text += Format(" and %zu more", items.size() - most);
  return text;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Enthalpy state file

fs::path EnthalpyStateFileName(TInitData* owner) {
  // Folder from Setting->DirTmp, else TempDirectory, else the system temp directory, else "/tmp".
  // Folder "/var/tmp" with strand "02" gives "/var/tmp/EEET02.BIN".
  std::string folder;
  if (Setting) folder = Setting->DirTmp;
  if (folder.empty()) folder = TempDirectory;
  if (folder.empty()) {
    std::error_code ec;
    folder = fs::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
  }
  // The folder cannot be empty at this point, so back() is valid.
  if (folder.back() != '/') folder += '/';
  const std::string strand = owner ? owner->StrGlobalStrand() : std::string("01");
  return fs::path(folder + "EEET" + strand + ".BIN");
}

// The file holds nw, nh, nz as little-endian int32 at byte offsets 0, 4 and 8 of the header, then
// the values as little-endian doubles. The data goes to a temporary file, is synced and then
// renamed over the target, so a reader sees either the old file or the new one, never a partial
// file.
void WriteEnthalpyState(const fs::path& file, int nw, int nh, int nz,
                        const std::vector<double>& values) {
  const std::size_t n = NodeCount(nw, nh, nz);
  // The vector must hold exactly nw·nh·nz values; anything else throws before a file is created.
  if (n == 0 || values.size() != n) {
    throw std::invalid_argument(Format("%s: %zu values do not fill a mesh of %d x %d x %d nodes",
                                       file.string().c_str(), values.size(), nw, nh, nz));
  }
  unsigned char header[kStateHeaderBytes];
  PutInt32(header, nw);
  PutInt32(header + 4, nh);
  PutInt32(header + 8, nz);

  TempFile temp(file);
  const std::string what = "writing " + temp.path().string();
  ::fchmod(temp.fd(), 0644);
  WriteAll(temp.fd(), header, sizeof header, what);
  // On a little-endian host the doubles in memory already have the file's byte order.
  if constexpr (kLittleEndian) {
    WriteAll(temp.fd(), values.data(), n * sizeof(double), what);
  } else {
    std::vector<std::uint64_t> swapped(n);
    for (std::size_t i = 0; i < n; ++i)
      swapped[i] = SwapBytes(std::bit_cast<std::uint64_t>(values[i]));
    WriteAll(temp.fd(), swapped.data(), n * sizeof(double), what);
  }
  // On the disk before the rename, so that even a power cut leaves the old or the new file whole.
  if (::fdatasync(temp.fd()) != 0) ThrowErrno(errno, what);
  // Closed explicitly before the rename, so a close failure can still stop the rename.
  temp.Close();
  if (temp.CloseError() != 0) ThrowErrno(temp.CloseError(), what);
  // On the same file system, rename replaces an existing target in one step.
  if (::rename(temp.path().c_str(), file.c_str()) != 0) {
    ThrowErrno(errno, "renaming " + temp.path().string() + " to " + file.string());
  }
  temp.MarkRenamed();
}

// Returns false and leaves values untouched on any mismatch: no mesh, not a regular file, wrong
// size, wrong header, short read or a non-finite value. A 2 × 3 × 4 mesh expects the header plus
// 192 bytes.
bool ReadEnthalpyState(const fs::path& file, int nw, int nh, int nz, std::vector<double>& values) {
  const std::size_t n = NodeCount(nw, nh, nz);
  if (n == 0) return false;
  std::error_code ec;
  // The error_code overloads report failure through ec rather than throwing.
  if (!fs::is_regular_file(file, ec)) return false;
  const std::uintmax_t size = fs::file_size(file, ec);
  // n·8 cannot wrap here because NodeCount bounded n.
  if (ec || size != kStateHeaderBytes + n * sizeof(double)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  unsigned char header[kStateHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  // Each dimension must match, not just the product: a 3 × 2 × 4 file of the same size is
  // rejected.
  if (GetInt32(header) != nw || GetInt32(header + 4) != nh || GetInt32(header + 8) != nz) {
    return false;
  }
  std::vector<double> body(n);
  if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(n * 8))) {
    return false;
  }
  if constexpr (!kLittleEndian) {
    for (double& v : body) v = std::bit_cast<double>(SwapBytes(std::bit_cast<std::uint64_t>(v)));
  }
  // A state with a value that is not a number would poison the whole solver run.
  for (double v : body) {
    if (!std::isfinite(v)) return false;
  }
  // values is replaced only once every check has passed.
  values.swap(body);
  return true;
}

// Exceptions never leave this function: any failure becomes error 451 followed by a message with
// its text.
void WriteEntalphiBLOB(const TTemperatureFile& store) {
  fs::path file;
  try {
    file = EnthalpyStateFileName(store.FOwner);
    WriteEnthalpyState(file, store.nw, store.nh, store.nz, store.EntalphiBLOB);
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 451, "I/O Error write entalphi field");
    ReportMessage(kKindMessage, 451, e.what());
  }
}

// Does nothing when FEnt is smaller than the mesh; a missing or mismatching state file resets the
// field with InitEnt(iEnt) instead. FEnt can be larger than the mesh, so the data is copied one
// (i, j) line at a time through Line, which uses FEnt's own stride.
void ReadEntalphiBLOB(TTemperatureFile& store, double iEnt) {
  const int nw = store.nw, nh = store.nh, nz = store.nz;
  if (store.FEnt.NI() < nw || store.FEnt.NJ() < nh || store.FEnt.NK() < nz) return;
  std::vector<double> values;
  bool loaded = false;
  try {
    // A throw from building the name or from reading counts as no state.
    loaded = ReadEnthalpyState(EnthalpyStateFileName(store.FOwner), nw, nh, nz, values);
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) {
    store.InitEnt(iEnt);
    return;
  }
  const double* from = values.data();
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j, from += nz) std::copy_n(from, nz, store.FEnt.Line(i, j));
  }
}

// E gets iek·jek·kk values of fill. Nodes are copied from FEnt only when the sizes equal the
// store's mesh, and E is laid out x fastest: the index is (z·jek + y)·iek + x. With iek = 2 and
// jek = 3, node (1, 2, 4) lands at 29.
void ReadInitialEnthalpy(TTemperatureFile& store, double fill, int iek, int jek, int kk,
                         std::vector<double>& E) {
  const std::size_t n = NodeCount(iek, jek, kk);
  E.assign(n, fill);
  // A zero dimension leaves E empty and does not touch the file.
  if (n == 0) return;
  ReadEntalphiBLOB(store, fill);
  // With other sizes E stays at fill, even though FEnt may have been loaded.
  if (iek != store.nw || jek != store.nh || kk != store.nz) return;
  for (int x = 0; x < iek; ++x) {
    for (int y = 0; y < jek; ++y) {
      const double* line = store.FEnt.Line(x, y);
      std::size_t at = static_cast<std::size_t>(y) * iek + x;
      const std::size_t plane = static_cast<std::size_t>(iek) * jek;
      for (int z = 0; z < kk; ++z, at += plane) E[at] = line[z];
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Result workbook

namespace {

// Z is the cooling's NCircle (negative counts become 0). HEAT comes first, then five line sheets
// and two isoline sheets; their names must match the ones ReadTemperatureExcel looks up.
Workbook BuildFromSnapshot(const TFieldSnapshot& r, TInitData* owner) {
  const Plant p = PlantOf(owner);
  const int Z = p.cooling ? std::max(p.cooling->NCircle(), 0) : 0;
  const int N = SegmentCount(p);
  const int C = CircuitCount(p);

  Workbook wb;
  Sheet& heat = wb.AddSheet("HEAT");
  // Widens column 0, which holds the long row labels.
  heat.SetColumnWidth(0, 30 * 256);
  heat.SetCurrentFormat(CellFormat::F1);
  WriteHeatLabels(heat, Z, N, C);
  heat.SetCurrentFormat(CellFormat::Default);
  WriteHeatValues(heat, r, p, Z, N, C);

  // The across count is nw for T_CW, T_SR and T_LR and nh for T_CH and T_SIDE, matching the row
  // counts the reader takes from the same arrays.
  WriteLineSheet(wb, "T_CW", r.Temperature_CW, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_CH", r.Temperature_CH, r.nh, r.dh, r.nz, r.dz);
  WriteLineSheet(wb, "T_SR", r.Temperature_SR, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_LR", r.Temperature_LR, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_SIDE", r.Temperature_Side, r.nh, r.dh, r.nz, r.dz);
  WriteIsolineSheet(wb, "SOLIDUS", r, 0);
  WriteIsolineSheet(wb, "LIQIDUS", r, 1);
  return wb;
}

// DirOutput "out", heat 1234 and calculation 7 give "out/Field-1234-7.xlsx"; with no owner or no
// heat the heat number is 0.
fs::path WorkbookName(const TFieldSnapshot& r, TInitData* owner) {
  std::string folder = Setting ? Setting->DirOutput : std::string();
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  const int heat = owner && owner->VoHeat ? owner->VoHeat->NuHeat : 0;
  return fs::path(folder + "Field-" + std::to_string(heat) + "-" +
                  std::to_string(r.NumberCalculation) + ".xlsx");
}

}  // namespace

// Takes its own snapshot, as ResultWorkbookName does; SaveXLSX uses one snapshot for both the name
// and the contents.
Workbook BuildResultWorkbook(const TTemperatureFile& store) {
  return BuildFromSnapshot(*store.Snapshot(), store.FOwner);
}

fs::path ResultWorkbookName(const TTemperatureFile& store) {
  return WorkbookName(*store.Snapshot(), store.FOwner);
}

// With iOut 1 the workbook goes as bytes into *OutputData and an empty path is returned; otherwise
// it is saved under WorkbookName and that path is returned. The missing-stream check comes before
// any work.
fs::path SaveXLSX(const TTemperatureFile& store, int iOut, std::string* OutputData) {
  ReportMessage(kKindMessage, 116, "Export of output temperature field");
  if (iOut == 1 && !OutputData) {
    throw std::invalid_argument("SaveXLSX: no stream to write the result workbook into");
  }
  // One published state for the name and the contents.
  const std::shared_ptr<const TFieldSnapshot> snapshot = store.Snapshot();
  const Workbook wb = BuildFromSnapshot(*snapshot, store.FOwner);
  if (iOut == 1) {
    *OutputData = wb.SaveToBytes();
    return {};
  }
  const fs::path file = WorkbookName(*snapshot, store.FOwner);
  wb.Save(file);
  return file;
}

// Reads a workbook laid out by BuildFromSnapshot, from bytes when iOut is 1 and from iFileName
// otherwise. A missing owner, a missing HEAT sheet or an unusable mesh throws before anything
// changes. After that each cell that converts overwrites its field, a bad cell leaves its field as
// it was, and all notes end in one warning 557.
void ReadTemperatureExcel(TTemperatureFile& store, int iOut, std::string_view OutputData,
                          const fs::path& iFileName) {
  const std::string what = iOut == 1 ? std::string("result workbook") : iFileName.string();
  const Workbook wb = iOut == 1 ? Workbook::FromBytes(OutputData, what) : Workbook::Open(iFileName);
  TInitData* owner = store.FOwner;
  if (!owner) throw WorkbookError(what + ": the field store has no model container");
  const int heat_index = wb.FindSheet("HEAT", true);
  if (heat_index < 0) {
    throw WorkbookError(what + ": no sheet \"HEAT\", not a result workbook; nothing was read");
  }
  const Sheet& s = wb.At(heat_index);
  // The mesh decides every array: checked before anything is changed.
  const ArchiveMesh mesh = ReadArchiveMesh(s, what);

  const Plant p = PlantOf(owner);
  CellReader rd(s);
  std::vector<std::string> notes;

  // 1. Heat, steel, temperatures, casting speed, level and oscillation.
  if (p.heat) {
    int v = 0;
    // The sequence changes only through SetSequence and only on a valid integer; NuHeat is read in
    // place and kept when the cell is bad.
    if (rd.Int(1, 3, v)) p.heat->SetSequence(v);
    rd.Int(2, 3, p.heat->NuHeat);
  }
  if (p.steel) {
    rd.Text(1, 5, p.steel->Grade);
    rd.Int(2, 5, p.steel->Group);
    rd.Text(3, 5, p.steel->FileName);
    for (int i = 0; i < 19; ++i) {
      // Row 7, columns 1–19, matched to steel members through the row-6 labels.
      if (double ToSteel::*m = ContentOf(kCompositionLabels[i])) rd.Into(i + 1, 7, p.steel->*m);
    }
    // Stored directly into the steel's fields; the writer put recomputed values in these cells.
    rd.Into(1, 9, p.steel->Tlikvidus);
    rd.Into(2, 9, p.steel->TSolidus);
  }
  if (p.heat) {
    rd.Into(3, 9, p.heat->TCast);
    rd.Into(1, 10, p.heat->CastSpeed);
    rd.Into(1, 12, p.heat->Level);
  }
  // 2. Mould cooling (the DT column is derived, not read).
  if (p.mould) {
    rd.Into(2, 12, p.mould->Frequency);
    rd.Into(3, 12, p.mould->Amplitude);
    for (int i = 0; i < 4; ++i) {
      const MouldRow& m = kMouldRows[i];
      const int row = 14 + i;
      rd.Into(1, row, p.mould->*m.a);
      rd.Into(2, row, p.mould->*m.b);
      rd.Into(3, row, p.mould->*m.tin);
      rd.Into(4, row, p.mould->*m.tout);
      rd.Into(5, row, p.mould->*m.flow);
      // Column 6 (DT) is skipped.
      rd.Into(7, row, p.mould->*m.q);
    }
  }
  // 3., 4. Secondary cooling and its zones, up to the first column without a zone number.
  if (p.cooling) {
    double v = 0;
    // Applied through the setters only when the cell converts.
    if (rd.Float(1, 19, v)) p.cooling->SetTwater(v);
    if (rd.Float(2, 19, v)) p.cooling->SetTambient(v);
    std::vector<std::string> missing;
    for (int c = 1; c <= kFieldZones; ++c) {
      // Stops at the first row-20 cell without an integer; this is tested on the sheet directly,
      // so that cell is not listed as bad.
      if (!s.AsInteger(c, 20)) break;
      TCoolingZone* zone = p.cooling->GetZone(c - 1);
      // Numbered zones that the cooling lacks are collected into one note naming at most 20 of
      // them.
      if (!zone) {
        missing.push_back(std::to_string(c));
        continue;
      }
      if (rd.Float(c, 21, v)) zone->SetFlow(v);
      if (rd.Float(c, 22, v)) zone->SetPressureWater(v);
      rd.Into(c, 23, zone->PressureAir);
    }
    if (!missing.empty()) {
      notes.push_back(Format("zones %s are not in the secondary cooling (%d zones)",
                             Joined(missing, 20).c_str(), p.cooling->NCircle()));
    }
  }
  // 6. The mesh, then the arrays for it.
  if (p.slab) {
    // The slab takes the mesh ReadArchiveMesh has already checked.
    p.slab->Height = mesh.Height;
    p.slab->Width = mesh.Width;
    p.slab->Length = mesh.Length;
    p.slab->dh = mesh.dh;
    p.slab->dw = mesh.dw;
    p.slab->dz = mesh.dz;
    // Counts from the archived element lengths first: the lengths alone name the mesh.
    p.slab->SetNumbersOfNodes();
    p.slab->SetElementLengths();
  }
  // Comes after the slab takes the archived mesh and before the values and arrays below are
  // filled.
  store.VytvorPole();
  // 7. Lengths, constant, surface temperatures and limits (the row-46 length limits remain).
  rd.Into(1, 44, store.LiquidPoolLengthCenter);
  rd.Into(2, 44, store.MetallurgicalLengthCenter);
  rd.Into(3, 44, store.LiquidPoolLengthMax);
  rd.Into(4, 44, store.MetallurgicalLengthMax);
  rd.Into(5, 44, store.SolidificationConst);
  rd.Into(6, 44, store.SurfaceTemperatureUnBending);
  rd.Into(7, 44, store.SurfaceTemperatureEndCage);
  // Rows 45 and 46 feed the same four fields: a converting row-46 cell overrides row 45, and a bad
  // one keeps row 45's value.
  for (int row : {45, 46}) {
    rd.Into(1, row, store.LimitLiquidLengthMin);
    rd.Into(2, row, store.LimitMetalurgicalLengthMax);
    rd.Into(3, row, store.LimitLiquidLengthMin);
    rd.Into(4, row, store.LimitMetalurgicalLengthMax);
  }
  rd.Into(6, 45, store.LimitSurfaceTemperatureUnBendingMin);
  rd.Into(7, 45, store.LimitSurfaceTemperatureEndCageMin);
  rd.Into(6, 46, store.LimitSurfaceTemperatureUnBendingMax);
  rd.Into(7, 46, store.LimitSurfaceTemperatureEndCageMax);
  // 8. Pyrometers: only the slots in use, so that a later column never lands, clamped, on an
  // earlier pyrometer's slot.
  const int pyrometers = p.caster ? std::clamp(p.caster->NumberPyrometers, 0, kFieldPyrometers) : 0;
  for (int ix = 0; ix < pyrometers; ++ix) {
    int face = 0;
    if (rd.Int(ix + 1, 48, face)) {
      // A face outside 0 … otRight is noted and not applied.
      if (face >= 0 && face <= static_cast<int>(TOrderType::otRight)) {
        p.caster->SetSidePyrometers(ix, static_cast<TOrderType>(face));
      } else {
        notes.push_back(
            Format("%s holds face %d, not 0 … 3", CellRef(s, ix + 1, 48).c_str(), face));
      }
    }
    double v = 0;
    if (rd.Float(ix + 1, 49, v)) p.caster->SetPozitionPyrometers(ix, v);
    if (rd.Float(ix + 1, 50, v)) store.SetMeasurePyrometerTemperature(ix, v);
    if (rd.Float(ix + 1, 51, v)) store.SetCalculatePyrometerTemperature(ix, v);
  }
  // Any non-zero measured or calculated value in an unused slot gives a single note for the whole
  // range, then the scan stops.
  for (int ix = pyrometers; ix < kFieldPyrometers; ++ix) {
    if (s.FloatOr(ix + 1, 50, 0) != 0 || s.FloatOr(ix + 1, 51, 0) != 0) {
      notes.push_back(Format("pyrometers %d … %d of the workbook are not in the caster (%d in use)",
                             ix + 1, kFieldPyrometers, pyrometers));
      break;
    }
  }
  // 9. Line arrays and isoline maps, within the mesh.
  std::vector<std::string> bad = rd.BadCells();
  ReadLineSheet(wb, "T_CW", store.Temperature_CW, notes, bad);
  ReadLineSheet(wb, "T_CH", store.Temperature_CH, notes, bad);
  ReadLineSheet(wb, "T_SR", store.Temperature_SR, notes, bad);
  ReadLineSheet(wb, "T_LR", store.Temperature_LR, notes, bad);
  ReadLineSheet(wb, "T_SIDE", store.Temperature_Side, notes, bad);
  ReadIsolineSheet(wb, "SOLIDUS", store, 0, notes, bad);
  ReadIsolineSheet(wb, "LIQIDUS", store, 1, notes, bad);
  // 10. The five lines into the field; every other node stays 0.
  const int nw = store.nw, nh = store.nh, nz = store.nz;
  TArray3D& T = store.Temperature3D;
  // Needs a field at least as large as the mesh. SR goes to j = 0, LR to j = nh−1, CW to j =
  // (nh−1)/2 (nh = 21 gives 10), Side to i = nw−1 and CH to i = 0. Where two lines meet, the later
  // write wins, so (0, 0, k) ends with CH.
  if (T.NI() >= nw && T.NJ() >= nh && T.NK() >= nz && nw > 0 && nh > 0) {
    for (int i = 0; i < nw; ++i) {
      for (int k = 0; k < nz; ++k) {
        T(i, 0, k) = store.Temperature_SR(i, k);
        T(i, nh - 1, k) = store.Temperature_LR(i, k);
        T(i, (nh - 1) / 2, k) = store.Temperature_CW(i, k);
      }
    }
    for (int j = 0; j < nh; ++j) {
      for (int k = 0; k < nz; ++k) {
        T(nw - 1, j, k) = store.Temperature_Side(j, k);
        T(0, j, k) = store.Temperature_CH(j, k);
      }
    }
  }
  store.MoveBLOB();
  // Comes last, once every value of the read is in the store.
  store.Publish();

  // Bad cells come first in the warning, at most 12 of them named.
  if (!bad.empty()) {
    notes.insert(notes.begin(),
                 "cells left as they were (empty or not a number): " + Joined(bad, 12));
  }
  if (!notes.empty()) {
    // Every note is joined with "; " into a single warning.
    ReportMessage(kKindWarning, 557, what + ": " + Joined(notes, notes.size(), "; "));
  }
}

}  // namespace tavora
