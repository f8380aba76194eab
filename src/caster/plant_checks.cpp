/*
 * Checks a caster plant against fixed bounds and turns each violation into a text that names the
 * sheet, the key, the value and the limit. The local Findings collector gathers these texts.
 * CountProblems, PlausibilityProblems and MeshFindings each fill one collector and hand back its
 * list, and RefuseIf turns a non-empty list into a PlantError. MeshMemoryLimit gives the byte
 * budget that MeshProblem divides by kBytesPerNode to get the largest allowed node count. No check
 * stops at the first failure, so every out-of-range value in a call is reported.
 */
#include "caster/plant_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "platform/number_format.h"
#include "solver/slab.h"

namespace tavora {

namespace {

// Generous physical bounds: nothing a real caster comes near, everything a typo produces.
constexpr double kMaxLengthMm = 200'000;                    // 200 m of strand
constexpr double kMaxSectionMm = 5'000;                     // 5 m wide or thick
constexpr double kMaxFlowLpm = 100'000;                     // l/min per loop
constexpr double kMinCastTemp = 1000, kMaxCastTemp = 2000;  // °C
constexpr double kMaxCastSpeed = 20;                        // m/min

// Appends at most one text per check and never throws for a bad value; Take moves the list out, so
// each collector is meant to be taken once.
class Findings {
 public:
  // Both ends are inclusive: against kMaxFaceRows = 10000, the values 0 and 10000 pass while -1
  // and 10001 are reported.
  void Count(const char* sheet, const char* key, long long value, long long most) {
    if (value < 0 || value > most)
      list_.push_back(
          Format("sheet \"%s\", %s = %lld: outside 0 .. %lld", sheet, key, value, most));
  }
  void Length(const char* sheet, const char* key, double value, double most, bool positive) {
    // A NaN or infinite cell fails isfinite and is reported. With positive set, 0 is refused
    // (MOLDHEIGHT 0 fails) but is accepted otherwise (STRAIGHTPART 0 passes).
    const bool ok = std::isfinite(value) && (positive ? value > 0 : value >= 0) && value <= most;
    if (!ok)
      list_.push_back(Format("sheet \"%s\", %s = %g mm: not a length %s %g mm", sheet, key, value,
                             positive ? "in (0," : "in [0,", most));
  }
  void Range(const char* sheet, const char* key, double value, double low, double high,
             const char* unit) {
    // The test is written as a negated conjunction because every comparison with NaN is false, so
    // a NaN would slip past a plain "value < low || value > high" test.
    if (!(std::isfinite(value) && value >= low && value <= high))
      list_.push_back(Format("sheet \"%s\", %s = %g %s: outside %g .. %g %s", sheet, key, value,
                             unit, low, high, unit));
  }
  std::vector<std::string> Take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
};

}  // namespace

std::vector<std::string> CountProblems(const TCaster& c) {
  Findings f;
  // Pairs each strand-sheet key with its field and limit, so the loop reports the findings in
  // table order.
  const struct {
    const char* key;
    int value;
    int most;
  } counts[] = {{"NUMBEROFNOZZLES_SR", c.NumberOfNozzles_SR, kMaxFaceRows},
                {"NUMBEROFNOZZLES_LR", c.NumberOfNozzles_LR, kMaxFaceRows},
                {"NUMBEROFNOZZLES_SIDE", c.NumberOfNozzles_SIDE, kMaxFaceRows},
                {"NUMBEROFROLLERS_SR", c.NumberOfRollers_SR, kMaxFaceRows},
                {"NUMBEROFROLLERS_LR", c.NumberOfRollers_LR, kMaxFaceRows},
                {"NUMBEROFROLLERS_SIDE", c.NumberOfRollers_SIDE, kMaxFaceRows},
                {"NUMBEROFCIRCUTS", c.NumberOfCircuts, kMaxCoolingLoops}};
  for (const auto& n : counts) f.Count("TAV_STRAND", n.key, n.value, n.most);
  return f.Take();
}

// If sysconf cannot tell either figure (it returns -1), the limit falls back to 4 GiB (4 << 30).
// For example, 16 GiB of physical memory gives an 8 GiB limit.
std::uint64_t MeshMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return std::uint64_t{4} << 30;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2;
}

std::string MeshProblem(const TSlab& s, std::uint64_t memory_limit) {
  // Counts below 1 are reported before the product is taken. Each factor is widened to 64 bits
  // first, because for example 2000 x 2000 x 2000 = 8e9 nodes overflows int.
  if (s.nw < 1 || s.nh < 1 || s.nz < 1)
    return Format("sheet \"TAV_SLAB\", NW x NH x NZ = %d x %d x %d: every count must be at least 1",
                  s.nw, s.nh, s.nz);
  const std::uint64_t nodes = static_cast<std::uint64_t>(s.nw) * static_cast<std::uint64_t>(s.nh) *
                              static_cast<std::uint64_t>(s.nz);
  // Worked example with an 8 GiB limit: 8589934592 / 128 = 67108864 nodes. A 500 x 200 x 1000 mesh
  // has 1e8 nodes and is refused, needing 1e8 * 128 >> 20 = 12207 MiB against 8192 MiB.
  const std::uint64_t most = memory_limit / kBytesPerNode;
  if (nodes <= most) return {};
  return Format(
      "sheet \"TAV_SLAB\", NW x NH x NZ = %d x %d x %d = %llu nodes: needs about %llu MiB, "
      "the limit is %llu MiB (%llu nodes)",
      s.nw, s.nh, s.nz, static_cast<unsigned long long>(nodes),
      static_cast<unsigned long long>(nodes * kBytesPerNode >> 20),
      static_cast<unsigned long long>(memory_limit >> 20), static_cast<unsigned long long>(most));
}

std::vector<std::string> MeshFindings(const TSlab& slab) {
  // Wraps the single text in a list so that RefuseIf can take it like the other findings.
  std::string problem = MeshProblem(slab, MeshMemoryLimit());
  if (problem.empty()) return {};
  return {std::move(problem)};
}

std::vector<std::string> PlausibilityProblems(const TInitData& plant) {
  Findings f;
  // Each part of the plant is checked only when its pointer is set; an absent part adds no
  // findings.
  if (TCaster* c = plant.VoCaster.get()) {
    f.Length("TAV_CASTER", "MOLDHEIGHT", c->MoldHeight, kMaxLengthMm, true);
    // RADIUS is bounded by 1e7 mm instead of kMaxLengthMm, and 0 passes.
    f.Length("TAV_CASTER", "RADIUS", c->Radius, 1e7, false);
    f.Range("TAV_CASTER", "ANGLE", c->Angle, 0, 360, "degrees");
    f.Length("TAV_CASTER", "BOTTOM_CURVE_PART", c->Bottom_Curve_Part, kMaxLengthMm, false);
    f.Length("TAV_CASTER", "STRAIGHTPART", c->StraightPart, kMaxLengthMm, false);
    f.Length("TAV_CASTER", "BURNING", c->Burning, kMaxLengthMm, false);
    f.Length("TAV_CASTER", "caster length", c->Length(), kMaxLengthMm, true);
    if (const TSegments* segs = c->VSegments.get()) {
      // Bounding by kSlots as well keeps the loop inside the arrays when NSegments was written
      // directly past 20. The labels are 1-based.
      for (int i = 0; i < std::min(segs->NSegments, TSegments::kSlots); ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // The Format temporary lives until Length returns, and Length copies the key into its
        // message before then.
        f.Length("TAV_SEGMENT", Format("start of segment %d", i + 1).c_str(),
                 segs->StartSegment[slot], kMaxLengthMm, false);
        f.Length("TAV_SEGMENT", Format("end of segment %d", i + 1).c_str(), segs->EndSegment[slot],
                 kMaxLengthMm, false);
      }
    }
  }
  if (const TSlab* s = plant.VoSlab.get()) {
    f.Length("TAV_SLAB", "WIDTH", s->Width, kMaxSectionMm, true);
    f.Length("TAV_SLAB", "HEIGHT", s->Height, kMaxSectionMm, true);
  }
  if (const THeat* h = plant.VoHeat.get()) {
    f.Range("HEAT", "casting temperature", h->TCast, kMinCastTemp, kMaxCastTemp, "°C");
    // A lower bound of 1e-6 instead of 0 makes a zero casting speed a finding.
    f.Range("HEAT", "casting speed", h->CastSpeed, 1e-6, kMaxCastSpeed, "m/min");
  }
  if (const TSecondaryCooling* cooling = plant.VoSecondaryCooling.get()) {
    for (int i = 0; i < cooling->NCircle(); ++i) {
      // A loop for which GetZone yields null is passed over without a finding.
      if (const TCoolingZone* z = cooling->GetZone(i))
        f.Range("TAV_SEC_COOLING", Format("flow of loop %d", i + 1).c_str(), z->Flow(), 0,
                kMaxFlowLpm, "l/min");
    }
  }
  if (const TNozzleLayout* layout = plant.VoNozzleLayout.get()) {
    // Row labels restart at 1 for each face and do not name the face, so the same text can appear
    // once per face.
    for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
      for (int i = 0; i < layout->GetNuRow(side); ++i) {
        f.Length("TAV_NOZZLE_LOC", Format("position of row %d", i + 1).c_str(),
                 layout->GetNozzle(i, side).Z, kMaxLengthMm, false);
      }
    }
  }
  return f.Take();
}

void RefuseIf(const std::vector<std::string>& findings, const std::string& what) {
  if (findings.empty()) return;
  std::string text = what;
  // The first finding is joined to `what` with ": " and the later ones with "; ". For example, 10
  // findings list the first 8 followed by "; and 2 more".
  for (std::size_t i = 0; i < findings.size() && i < 8; ++i)
    text += (i ? "; " : ": ") + findings[i];
  if (findings.size() > 8) text += Format("; and %zu more", findings.size() - 8);
  throw PlantError(text);
}

}  // namespace tavora
