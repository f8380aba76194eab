/*
 * Moves one heat between the model and the "HEAT" sheet, where row 0 holds the keys and a data row
 * holds the values. Heat fields are stored on THeat itself, while element contents, their
 * admissible ranges and the SEFLOW01nn loop flows go into the owner's steel and secondary cooling.
 * After every column is read, the steel checks its composition. Heat numbers come from one
 * process-wide generator, seeded once from std::random_device; a mutex guards every draw and
 * reseed.
 */
#include "caster/heat.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

constexpr int kCodeNoDataRow = 445;

std::mutex& GeneratorMutex() {
  static std::mutex m;
  return m;
}

std::mt19937& Generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}

}  // namespace

// The distribution is inclusive at both ends, so 99 998 can be drawn.
int RandomHeatNumber() {
  std::lock_guard<std::mutex> lock(GeneratorMutex());
  return std::uniform_int_distribution<int>(0, 99998)(Generator());
}

void SeedHeatNumbers(unsigned seed) {
  std::lock_guard<std::mutex> lock(GeneratorMutex());
  Generator().seed(seed);
}

// Each new heat draws a number; reading a HEAT cell that holds an integer replaces it.
THeat::THeat() : NuHeat(RandomHeatNumber()) { LastErrorCode = 0; }

double THeat::SuperHeat() const {
  // Without a steel there is no liquidus to stand above: reported like a superheat of 0.
  const double superheat = (FOwner && FOwner->VoSteel) ? TCast - SteelLiquidus() : 0;
  // The negated test also catches a NaN. For example, TCast 1560 with a liquidus of 1520 gives 40,
  // while a liquidus of 1560 or more gives error 474 and 0.
  if (!(superheat > 0)) {
    ReportMessage(kKindError, 474, Translate("Error of Temperature of superheat"));
    LastErrorCode = 474;
    return 0;
  }
  return superheat;
}

void THeat::SetSequence(int value) {
  // Only a different value resets the position, so setting the same sequence again keeps
  // OrderSeqence.
  if (value != Seqence) OrderSeqence = 1;
  Seqence = value;
}

void THeat::SetFromXLS(const Workbook& XLS, int NuList, int irow) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) {
    ReportMessage(kKindError, 444, Translate("Excel list do no t exists"));
    return;
  }
  SetFromXLS(XLS.At(NuList), irow);
}

void THeat::SetFromXLS(const Sheet& sheet, int irow) {
  // Row 0 holds the keys, so a sheet whose LastRow is 0 has no data. With irow 0 and LastRow 3,
  // row 3 is read.
  const int row = irow < 1 ? sheet.LastRow() : irow;
  if (row < 1 || row > sheet.LastRow()) {
    // Without a data row every cell would be a key or empty and every field its fallback.
    ReportMessage(kKindWarning, kCodeNoDataRow,
                  Format("Sheet \"%s\" has no data row %d; the heat keeps its values",
                         sheet.Name().c_str(), irow < 1 ? 1 : irow + 1));
    return;
  }
  // This count bounds the SEFLOW keys; without a caster, no loop flow is accepted.
  const int loops = (FOwner && FOwner->VoCaster) ? FOwner->VoCaster->NumberOfCircuts : 0;
  const int last_col = sheet.LastCol();
  for (int col = 0; col <= last_col; ++col) {
    const std::string key = UpperCase(sheet.AsText(col, 0));
    if (key.empty()) continue;
    auto real = [&](double fallback) { return sheet.FloatOr(col, row, fallback); };
    auto integer = [&](int fallback) { return sheet.AsInt(col, row).value_or(fallback); };
    // The order matters: named heat fields come first, then bare element symbols, and only then
    // the "_MIN"/"_MAX" range keys. The carbon content falls back to 0.1 and every other element
    // to 0.
    if (key == "ID" || key == "STEEL") {
      // read and discarded
    } else if (key == "LENGTH") {
      CastLength = real(0);
    } else if (key == "SEQNCE") {
      Seqence = integer(1);
    } else if (key == "HEAT") {
      const std::optional<int> heat = sheet.AsInt(col, row);
      NuHeat = heat ? *heat : RandomHeatNumber();
    } else if (key == "VCAST") {
      CastSpeed = real(1);
    } else if (key == "TCAST") {
      TCast = real(1560);
    } else if (key == "LEVEL") {
      Level = real(100);
    } else if (key == "OPMODE") {
      OperationMode = integer(1);
    } else if (key == "CASTINGMODE") {
      CastingMode = integer(1);
    } else if (SetElement(key, real(key == "C" ? 0.1 : 0))) {
      // an element of the steel's composition
    } else if (SetElementRange(key, sheet.AsFloat(col, row))) {
      // a limit of an element's admissible range
    } else if (key.size() >= 10 && key.compare(0, 8, "SEFLOW01") == 0) {
      const std::string digits = key.substr(8);
      const std::optional<long long> loop = ParseInteger(digits);
      // The number after SEFLOW01 must be written as exactly two digits. "SEFLOW0103" sets loop 3,
      // but "SEFLOW01003" parses as 3, formats as "03" and is ignored.
      if (loop && *loop >= 1 && *loop <= loops &&
          Format("%2.2d", static_cast<int>(*loop)) == digits) {
        const std::optional<double> flow = sheet.AsFloat(col, row);
        if (flow) SetLoopFlow(static_cast<int>(*loop), *flow);
      }
    }
  }
  // This runs after the loop, so the check sees the contents and ranges from every column.
  CheckComposition();
}

void THeat::GetToXLS(Sheet& sheet) const {
  int c = 0;
  // The key goes into row 0 in the header format, and the returned column receives the value in
  // row 1. Each call advances one column.
  auto key = [&](const std::string& text) {
    sheet.SetCurrentFormat(CellFormat::F1);
    sheet.SetText(c, 0, text);
    sheet.SetCurrentFormat(CellFormat::Default);
    return c++;
  };
  const ToSteel* steel = FOwner ? FOwner->VoSteel.get() : nullptr;
  // The ID is always written as 1; the reader discards it.
  sheet.SetInteger(key("ID"), 1, 1);
  sheet.SetFloat(key("LENGTH"), 1, CastLength);
  sheet.SetInteger(key("SEQNCE"), 1, Seqence);
  sheet.SetInteger(key("HEAT"), 1, NuHeat);
  sheet.SetInteger(key("STEEL"), 1, steel ? steel->ID_Steel : 0);
  sheet.SetFloat(key("VCAST"), 1, CastSpeed);
  sheet.SetFloat(key("TCAST"), 1, TCast);
  sheet.SetFloat(key("LEVEL"), 1, Level);
  sheet.SetInteger(key("OPMODE"), 1, OperationMode);
  sheet.SetInteger(key("CASTINGMODE"), 1, CastingMode);
  if (steel) {
    for (const ToSteel::Element& e : ToSteel::Elements())
      sheet.SetFloat(key(UpperCase(e.symbol)), 1, steel->*e.actual);
    // The grade's admissible range of each element, which the composition check reads.
    for (const ToSteel::Element& e : ToSteel::Elements()) {
      sheet.SetFloat(key(UpperCase(e.symbol) + "_MIN"), 1, steel->*e.min);
      sheet.SetFloat(key(UpperCase(e.symbol) + "_MAX"), 1, steel->*e.max);
    }
  }
  const TSecondaryCooling* cooling = FOwner ? FOwner->VoSecondaryCooling.get() : nullptr;
  const int loops = (FOwner && FOwner->VoCaster) ? FOwner->VoCaster->NumberOfCircuts : 0;
  // Zones that GetZone does not return are skipped, so fewer SEFLOW columns than loops may be
  // written.
  for (int loop = 1; cooling && loop <= loops; ++loop) {
    if (const TCoolingZone* zone = cooling->GetZone(loop - 1))
      sheet.SetFloat(key(Format("SEFLOW01%2.2d", loop)), 1, zone->Flow());
  }
}

// There is no null check here; SuperHeat tests the owner and steel before calling this.
double THeat::SteelLiquidus() const { return FOwner->VoSteel->GetTlikvidus(); }

bool THeat::SetElement(const std::string& key, double value) {
  for (const ToSteel::Element& e : ToSteel::Elements()) {
    if (UpperCase(e.symbol) != key) continue;
    // A known symbol returns true even without a steel, so its key is never tried as a range key.
    if (FOwner && FOwner->VoSteel) FOwner->VoSteel.get()->*e.actual = value;
    return true;
  }
  return false;
}

bool THeat::SetElementRange(const std::string& key, std::optional<double> value) {
  const bool min = key.ends_with("_MIN");
  if (!min && !key.ends_with("_MAX")) return false;
  // Both suffixes are four characters long, so "MN_MAX" yields "MN".
  const std::string symbol = key.substr(0, key.size() - 4);
  for (const ToSteel::Element& e : ToSteel::Elements()) {
    if (UpperCase(e.symbol) != symbol) continue;
    // A known element still returns true when the cell holds no number; the range is simply left
    // unchanged.
    if (value && FOwner && FOwner->VoSteel) FOwner->VoSteel.get()->*(min ? e.min : e.max) = *value;
    return true;
  }
  return false;
}

void THeat::SetLoopFlow(int loop, double flow) {
  if (!FOwner || !FOwner->VoSecondaryCooling) return;
  // Loops count from 1, while zones are indexed from 0.
  if (TCoolingZone* zone = FOwner->VoSecondaryCooling->GetZone(loop - 1)) zone->SetFlow(flow);
}

void THeat::CheckComposition() {
  if (FOwner && FOwner->VoSteel) FOwner->VoSteel->ControlOfComposition();
}

}  // namespace tavora
