/*
 * Holds the owned list of cooling zones (loops) and works out their flow set points. Process
 * builds a TCoolingProcess snapshot from the owner's heat, slab, steel, solver and temperature
 * file, each part only when that object exists. InitParametersLoop spreads the heat's parameter
 * vector over the zones. CalculationCooling uses the snapshot to set each zone's curve, ABC and
 * model set points, and the flows per kilogram of steel. The zone and curve sheets are written
 * with the owner's strand and thickness, which the readers filter on, so a written sheet reads
 * back into the same zones.
 */
#include "cooling/secondary_cooling.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/heat.h"
#include "cooling/rtpid.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace {

// Zone sheet titles in column order. The writer puts field c in column c, and the reader looks
// each title up, passing its position c.
constexpr const char* kZoneTitles[] = {
    "ID",       "STRAND_NO",      "LOOP_NO",        "NAME",         "WIDTH",          "FLOW",
    "PRESSURE", "AIR_PRESSURE",   "CORECTION",      "CASTINGSPEED", "NUMBER_NOZZLES", "MINFLOW",
    "MAXFLOW",  "AIRMINPRESSURE", "AIRMAXPRESSURE", "T_WATTER",     "T_AIR"};
constexpr int kZoneColumns = static_cast<int>(std::size(kZoneTitles));

// Cooling-curve sheet titles; the sheet has one row per curve point.
constexpr const char* kCurveTitles[] = {"ID",    "TAB_NO",     "LOOP_NO",   "DESCRIPTION",
                                        "WIDTH", "CAST_SPEED", "FLOW_RATE", "AIR_PRESSURE"};
constexpr int kCurveColumns = static_cast<int>(std::size(kCurveTitles));

const char* const kErrorText444 = "Excel list do no t exists";

}  // namespace

// Turns a zone's extent into slice indices counted from Level in steps of dz, truncated toward
// zero. Example: Level 800, dz 10 and 1200 .. 2350 give 40 .. 155. Both indices stay 0 for an
// unknown zone, a dz that is not positive, or a zone without nozzles.
void ZoneWindow(const TCoolingProcess& p, int j, int& iz1, int& iz2) {
  iz1 = iz2 = 0;
  if (j < 0 || j >= static_cast<int>(p.Zones.size()) || !(p.dz > 0)) return;
  const TZoneExtent& z = p.Zones[static_cast<std::size_t>(j)];
  auto take = [&](bool has, double start, double end) {
    if (!has) return;
    iz1 = static_cast<int>(std::trunc((start - p.Level) / p.dz));
    iz2 = static_cast<int>(std::trunc((end - p.Level) / p.dz));
  };
  // Side, then LR, then SR: the last face with nozzles wins.
  take(z.HasSide, z.MinSide, z.MaxSide);
  take(z.HasLR, z.MinLR, z.MaxLR);
  take(z.HasSR, z.MinSR, z.MaxSR);
}

TSecondaryCooling::TSecondaryCooling() {
  // Each controller starts in position form; a rate clamp of -1 means no rate limit, and the
  // sample period is 0.5.
  for (auto& pid : BPID) {
    pid = std::make_unique<TRTPID>();
    pid->RTSetPIDParameters(0, 1000, 2, 200, 0.1, 100, 1, 1000, -1, 0.5, 0);
  }
}

TSecondaryCooling::~TSecondaryCooling() = default;

TCoolingZone* TSecondaryCooling::Add() {
  auto zone = std::make_unique<TCoolingZone>();
  zone->FOwner = FOwner;
  // Ids are the 1-based position at the time of adding; Delete does not renumber the zones after
  // it.
  zone->IDClass = zone->IDzone = static_cast<int>(zones_.size()) + 1;
  zones_.push_back(std::move(zone));
  return zones_.back().get();
}

void TSecondaryCooling::Clear() { zones_.clear(); }

void TSecondaryCooling::Delete(int Nc) {
  // Erasing shifts the later zones down, so indices that callers hold move by one.
  if (Nc >= 0 && Nc < NCircle()) zones_.erase(zones_.begin() + Nc);
}

TCoolingZone* TSecondaryCooling::GetZone(int index) const {
  return index >= 0 && index < NCircle() ? zones_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TSecondaryCooling::SetZone(int index, std::unique_ptr<TCoolingZone> value) {
  // A null zone or an index outside the list is ignored; the new zone gets this container's owner.
  if (index >= 0 && index < NCircle() && value) {
    value->FOwner = FOwner;
    zones_[static_cast<std::size_t>(index)] = std::move(value);
  }
}

void TSecondaryCooling::SetNCircle(int value) {
  // Removes zones from the end or appends them through Add, so the kept zones stay in place and
  // new zones get ids after them.
  if (value < 0) value = 0;
  while (NCircle() > value) zones_.pop_back();
  while (NCircle() < value) Add();
}

// Rebuilds the list with default zones: ids 1 .. Nu_Loop, water and ambient at 20 °C, a target of
// 1200, zero flow and pressures, and a correction of 1.
void TSecondaryCooling::InitLoop(int Nu_Loop) {
  Clear();
  for (int n = 0; n < Nu_Loop; ++n) {
    TCoolingZone* z = Add();
    z->IDzone = n + 1;
    z->Tambient = 20;
    z->Twater = 20;
    z->NumberNozzles = 0;
    z->Aorig = 1;
    z->Borig = 0;
    z->Corig = 0;
    z->Weight1 = 1;
    z->Weight2 = 0;
    z->Weight3 = 0;
    z->vcastavg = z->vcasteff = 0;
    z->Tsuperavg = z->Tsupereff = 0;
    z->Ttarget = 1200;
    z->SetFlow(0);
    z->SetPressureWater(0);
    z->PressureAir = 0;
    z->Speed = 0;
    z->Corection = 1;
  }
}

void TSecondaryCooling::SetTambient(double value) {
  tambient_ = value;
  // The value is kept even when it is out of range; only the report and ErrorStatus mark it.
  if (value < 0) {
    ReportMessage(kKindError, 81, Translate("Temperature of ambient below zero"));
    ErrorStatus = 1;
  } else if (value > 90) {
    ReportMessage(kKindError, 82, Translate("Temperature of ambient great 90 °C"));
    ErrorStatus = 2;
  }
}

void TSecondaryCooling::SetTwater(double value) {
  twater_ = value;
  // Values below 4 °C and above 80 °C are reported, but the stored value changes only below 0 (to
  // 0) or above 100 (to 25).
  if (value < 4) {
    ReportMessage(kKindError, 83, Translate("Temperature of water below 4 °C"));
    ErrorStatus = 3;
    if (value < 0) twater_ = 0;
  } else if (value > 80) {
    ReportMessage(kKindError, 84, Translate("Temperature of water great 80 °C"));
    ErrorStatus = 4;
    if (value > 100) twater_ = 25;
  }
}

void TSecondaryCooling::Setpwater(double value) {
  // Cut to 0 .. 1000 with a report whenever it leaves that range; exactly 0 is also reported as
  // too low.
  pwater_ = value;
  if (value <= 0) {
    pwater_ = 0;
    ReportMessage(kKindError, 85, Translate("Pressure of water is low"));
    ErrorStatus = 5;
  } else if (value > 1000) {
    pwater_ = 1000;
    ReportMessage(kKindError, 86, Translate("Pressure of water is great"));
    ErrorStatus = 6;
  }
}

// ---------------------------------------------------------------------------------------------
// Set points

void TSecondaryCooling::InitParametersLoop() { InitParametersLoop(Process(false)); }

// Entries 0 .. 4, 8 and 11 go to every zone. With more than 8 zones, zones 3 .. 8 take entries 5
// .. 7 in pairs as Dorig, and zones 0 .. 8 take entries 11 .. 19 as Eorig. With exactly 13 zones,
// zones 9 .. 12 alternate entries 18 and 19. Parameters must therefore hold 12 entries, or 20 when
// there are more than 8 zones.
void TSecondaryCooling::InitParametersLoop(const TCoolingProcess& process) {
  const auto& P = process.Parameters;
  const int n = NCircle();
  for (int j = 0; j < n; ++j) {
    TCoolingZone& z = *zones_[static_cast<std::size_t>(j)];
    // A zone keeps its target when the snapshot has none for it, for example with no temperature
    // file loaded or a zone beyond kFieldZones.
    if (j < static_cast<int>(process.Ttarget.size())) z.Ttarget = process.Ttarget[j];
    z.Weight1 = P[0];
    z.Weight2 = P[1];
    z.Weight3 = P[2];
    z.Beta = P[3];
    z.Dorig = P[4];
    z.delta = P[8];
    z.Eorig = P[11];
  }
  if (n > 8) {
    // Fixed factors for zones 0 .. 8, in zone order.
    const double coef[9] = {13.85, 17.62, 24.35, 2.85, 1, 11.3, 1, 10, 10.27};
    zones_[3]->Dorig = zones_[4]->Dorig = P[5];
    zones_[5]->Dorig = zones_[6]->Dorig = P[6];
    zones_[7]->Dorig = zones_[8]->Dorig = P[7];
    for (int j = 0; j <= 8; ++j) {
      zones_[static_cast<std::size_t>(j)]->Eorig = P[static_cast<std::size_t>(11 + j)];
      zones_[static_cast<std::size_t>(j)]->Coef_PF_Zone = coef[j];
    }
  }
  if (n == 13) {
    const double coef[4] = {11.3, 1, 10, 10.27};
    const double e[4] = {P[18], P[19], P[18], P[19]};
    for (int j = 9; j <= 12; ++j) {
      zones_[static_cast<std::size_t>(j)]->Eorig = e[j - 9];
      zones_[static_cast<std::size_t>(j)]->Dorig = P[7];
      zones_[static_cast<std::size_t>(j)]->Coef_PF_Zone = coef[j - 9];
    }
  }
  if (MessageDetailLevel > 0)
    for (int j = 0; j < n; ++j) {
      const TCoolingZone& z = *zones_[static_cast<std::size_t>(j)];
      ReportMessage(kKindMessage, 499,
                    "Parameters " + std::to_string(j) + " Ar:" + FormatFloat(z.Aorig) +
                        "Br:" + FormatFloat(z.Borig) + "Cr:" + FormatFloat(z.Corig) +
                        "A:" + FormatFloat(z.A) + "B:" + FormatFloat(z.B) +
                        "C:" + FormatFloat(z.C) + "w1:" + FormatFloat(z.Weight1) +
                        "w2:" + FormatFloat(z.Weight2) + "w3:" + FormatFloat(z.Weight3) +
                        "b:" + FormatFloat(z.Beta) + "Dr:" + FormatFloat(z.Dorig) +
                        "td:" + FormatFloat(z.Tdefault) + "de:" + FormatFloat(z.delta) +
                        "Er:" + FormatFloat(z.Eorig) + "Tt:" + FormatFloat(z.Ttarget));
    }
}

void TSecondaryCooling::CalculationCooling() { CalculationCooling(Process()); }

double TSecondaryCooling::LawSpeedLimit() const {
  // A fixed 2 m/min would stop the laws of a plant whose curves are measured beyond it.
  double limit = 2.0;
  // Example: curve points up to 3.2 m/min raise the limit to 3.2; curves that stay below 2 leave
  // it at 2.
  for (const auto& z : zones_)
    for (int i = 0; i < TCoolingZone::kCurvePoints; ++i) limit = std::max(limit, z->GetChC_V(i));
  return limit;
}

void TSecondaryCooling::CalculationCooling(const TCoolingProcess& p) {
  const double v = p.CastSpeed;
  // Outside 0.01 m/min .. the limit nothing is recomputed, and every zone keeps its previous set
  // points.
  if (v < 0.01 || v > LawSpeedLimit()) {
    // Said once while the speed stays outside the control's range, not at every pass.
    if (!speed_outside_reported_)
      ReportMessage(kKindError, 425,
                    Translate("Casting speed is low or bigger. Calculation of secondary cooling "
                              "flow do not work"));
    speed_outside_reported_ = true;
    LastErrorCode = 425;
    return;
  }
  // Reset here so that the next excursion is reported again.
  speed_outside_reported_ = false;

  for (auto& z : zones_) {
    // An exception stops this loop, and the zones after the failing one keep their previous set
    // points.
    try {
      z->SetPointFlow = z->SetFlowDleKrivky(v);
      z->SetPointFlow = z->SetFlowDleABCorig(v);
    } catch (const std::exception&) {
      ReportMessage(kKindError, 427, Translate("Error calculation of curve flow"));
      break;
    }
  }

  double speed = v;  // carried over to the following zones until a window replaces it
  for (int j = 0; j < NCircle(); ++j) {
    TCoolingZone& z = *zones_[static_cast<std::size_t>(j)];
    try {
      int iz1 = 0, iz2 = 0;
      ZoneWindow(p, j, iz1, iz2);
      double zone_speed = speed;
      // The zone speed is the largest cast speed recorded over the zone's slices; a value above 2
      // or below 0 is replaced by the current speed. A zone without a window or history uses the
      // speed of the nearest earlier zone that had one, or the current speed if none did.
      if (iz1 < iz2 && ChannelHistory) {
        const std::vector<double> samples = ChannelHistory(kChannelCastSpeed, iz1, iz2);
        if (!samples.empty()) {
          double largest = *std::max_element(samples.begin(), samples.end());
          if (largest > 2 || largest < 0) largest = v;
          speed = zone_speed = largest;
        }
      }
      if (j < static_cast<int>(p.Zones.size())) {
        const TZoneExtent& e = p.Zones[static_cast<std::size_t>(j)];
        auto check = [&](bool has, double start, double end) {
          if (!has) return;
          // Distances are measured from Level. Example: Level 800 and DBLength 3000 zero a zone
          // that starts at 4000, because 3200 > 3000; a zone at speed 0 gets no model flow.
          if (p.DBYes && start - p.Level > p.DBLength) zone_speed = 0;
          if (p.TailYes && end - p.Level < p.TailLength) zone_speed = 0;
        };
        check(e.HasSide, e.MinSide, e.MaxSide);
        check(e.HasLR, e.MinLR, e.MaxLR);
        check(e.HasSR, e.MinSR, e.MaxSR);
      }
      // A zone without an end temperature in the snapshot passes 0.
      const double tend = j < static_cast<int>(p.TemperatureEnd.size()) ? p.TemperatureEnd[j] : 0.0;
      z.SetPointFlowTavora =
          zone_speed > 0 ? z.SetFlowDleTavora(zone_speed, p.SuperHeat, tend, p, j, ChannelHistory)
                         : 0.0;
    } catch (const std::exception&) {
      ReportMessage(kKindError, 428, Translate("Error calculation of Tavora flow"));
      break;
    }
  }

  // Example: density 7800, width 1500, height 200 and speed 1.0 give 2340 kg/min; flows in l/min
  // divided by this are in l/kg.
  const double m = p.Density900 * p.Width * p.Height * v / 1e6;  // kg/min
  // A zero or non-finite throughput leaves every per-kilogram value as it was.
  if (!(m > 0) || !std::isfinite(m)) {
    ReportMessage(kKindError, 426, Translate("Error calculation of flow per kilogram steel"));
    return;
  }
  for (auto& z : zones_) {
    z->Flowperkg = z->Flow() / m;
    z->SetPointFlowperkg = z->SetPointFlow / m;
    z->SetPointFlowTavoraperkg = z->SetPointFlowTavora / m;
  }
}

// ---------------------------------------------------------------------------------------------
// Sheets

void TSecondaryCooling::SetFromXLS(const Workbook& XLS, int NuList) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) {
    ReportMessage(kKindError, 444, Translate(kErrorText444));
    return;
  }
  SetFromXLS(XLS.At(NuList));
}

void TSecondaryCooling::SetFromXLS(const Sheet& sheet) {
  try {
    int col[kZoneColumns];
    for (int c = 0; c < kZoneColumns; ++c) col[c] = sheet.ColumnOf(kZoneTitles[c], c);
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      // Only rows of the owner's thickness and strand are taken. A missing WIDTH cell compares the
      // row number, a missing STRAND_NO counts as strand 1, and a missing LOOP_NO takes the row
      // number as the loop.
      if (sheet.IntOr(col[4], row, row) != GlobalThickness()) continue;
      if (sheet.IntOr(col[1], row, 1) != GlobalStrand()) continue;
      const int loop = sheet.IntOr(col[2], row, row);
      if (loop < 1 || loop > NCircle()) continue;
      TCoolingZone& z = *zones_[static_cast<std::size_t>(loop - 1)];
      if (sheet.Find(col[3], row)) z.Name = sheet.AsText(col[3], row);
      // Each reader gets the zone's current value as its default.
      z.SetFlow(sheet.FloatOr(col[5], row, z.Flow()));
      z.SetPressureWater(sheet.FloatOr(col[6], row, z.PressureWater()));
      z.PressureAir = sheet.FloatOr(col[7], row, z.PressureAir);
      z.Corection = sheet.FloatOr(col[8], row, z.Corection);
      z.Speed = sheet.FloatOr(col[9], row, z.Speed);
      z.NumberNozzles = sheet.IntOr(col[10], row, z.NumberNozzles);
      z.MinFlow = sheet.FloatOr(col[11], row, z.MinFlow);
      z.MaxFlow = sheet.FloatOr(col[12], row, z.MaxFlow);
      z.MinAirPressure = sheet.FloatOr(col[13], row, z.MinAirPressure);
      z.MaxAirPressure = sheet.FloatOr(col[14], row, z.MaxAirPressure);
      z.Twater = sheet.FloatOr(col[15], row, z.Twater);
      z.Tambient = sheet.FloatOr(col[16], row, z.Tambient);
    }
    // The first zone's temperatures go through the range checks, which report and may adjust the
    // container's values but not the zone's.
    if (NCircle() > 0) {
      SetTwater(zones_[0]->Twater);
      SetTambient(zones_[0]->Tambient);
    }
  } catch (const std::exception&) {
    // The values read so far stay.
  }
}

void TSecondaryCooling::GetToXLS(Workbook& XLS, int NuList) const {
  if (NuList >= 0 && NuList < XLS.SheetCount()) GetToXLS(XLS.At(NuList));
}

void TSecondaryCooling::GetToXLS(Sheet& sheet) const {
  // Each zone n is written to row n + 1, with its number n + 1 as both ID and LOOP_NO.
  SetTitleRow(sheet, std::span(kZoneTitles, kZoneColumns));
  for (int n = 0; n < NCircle(); ++n) {
    const TCoolingZone& z = *zones_[static_cast<std::size_t>(n)];
    const int r = n + 1;
    sheet.SetInteger(0, r, n + 1);
    sheet.SetInteger(1, r, GlobalStrand());
    sheet.SetInteger(2, r, n + 1);
    sheet.SetText(3, r, z.Name);
    sheet.SetInteger(4, r, GlobalThickness());
    sheet.SetFloat(5, r, z.Flow());
    sheet.SetFloat(6, r, z.PressureWater());
    sheet.SetFloat(7, r, z.PressureAir);
    sheet.SetFloat(8, r, z.Corection);
    sheet.SetFloat(9, r, z.Speed);
    sheet.SetInteger(10, r, z.NumberNozzles);
    sheet.SetFloat(11, r, z.MinFlow);
    sheet.SetFloat(12, r, z.MaxFlow);
    sheet.SetFloat(13, r, z.MinAirPressure);
    sheet.SetFloat(14, r, z.MaxAirPressure);
    sheet.SetFloat(15, r, z.Twater);
    sheet.SetFloat(16, r, z.Tambient);
  }
}

void TSecondaryCooling::SetCurveFromXLS(const Workbook& XLS, int Curve, int NuList) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) {
    ReportMessage(kKindError, 444, Translate(kErrorText444));
    return;
  }
  SetCurveFromXLS(XLS.At(NuList), Curve);
}

void TSecondaryCooling::SetCurveFromXLS(const Sheet& sheet, int Curve) {
  try {
    int col[kCurveColumns];
    for (int c = 0; c < kCurveColumns; ++c) col[c] = sheet.ColumnOf(kCurveTitles[c], c);
    // Next free point of each zone: a zone's points are filled in sheet order from 0, and points
    // beyond those read keep their earlier values.
    std::vector<int> next(static_cast<std::size_t>(NCircle()), 0);
    for (int row = 1; row <= sheet.LastRow(); ++row) {
      if (sheet.IntOr(col[4], row, row) != GlobalThickness()) continue;
      if (sheet.IntOr(col[0], row, row) <= 0) continue;
      const int tab = sheet.IntOr(col[1], row, 1);
      if (tab != Curve) continue;
      const int loop = sheet.IntOr(col[2], row, 1);
      // Loops above 20 or above the zone count are skipped.
      if (loop < 1 || loop > 20 || loop > NCircle()) continue;
      const auto zi = static_cast<std::size_t>(loop - 1);
      TCoolingZone& z = *zones_[zi];
      // Set as soon as a row for the zone matches, even when its point is then dropped for being
      // past kCurvePoints.
      z.No_CoolingCurve = tab;
      const int point = next[zi];
      if (point >= TCoolingZone::kCurvePoints) continue;
      z.SetChC_V(point, sheet.FloatOr(col[5], row, 0));
      z.SetChC_Flow(point, sheet.FloatOr(col[6], row, 0));
      z.SetChC_AirP(point, sheet.FloatOr(col[7], row, 0));
      next[zi] = point + 1;
    }
  } catch (const std::exception&) {
    // The points read so far stay.
  }
}

void TSecondaryCooling::GetCurveFromXLS(Workbook& XLS, int Curve, int NuList) const {
  if (NuList >= 0 && NuList < XLS.SheetCount()) GetCurveFromXLS(XLS.At(NuList), Curve);
}

void TSecondaryCooling::GetCurveFromXLS(Sheet& sheet, int Curve) const {
  SetTitleRow(sheet, std::span(kCurveTitles, kCurveColumns));
  int r = 1;
  for (int n = 0; n < NCircle(); ++n) {
    const TCoolingZone& z = *zones_[static_cast<std::size_t>(n)];
    for (int i = 0; i < TCoolingZone::kCurvePoints; ++i) {
      // Points without a positive speed are not written. ID keeps counting over all zones, so
      // every written row passes the reader's ID > 0 check.
      if (!(z.GetChC_V(i) > 0)) continue;
      sheet.SetInteger(0, r, r);
      sheet.SetInteger(1, r, Curve);
      sheet.SetInteger(2, r, n + 1);
      // DESCRIPTION holds the curve number as text.
      sheet.SetText(3, r, std::to_string(Curve));
      sheet.SetInteger(4, r, GlobalThickness());
      sheet.SetFloat(5, r, z.GetChC_V(i));
      sheet.SetFloat(6, r, z.GetChC_Flow(i));
      sheet.SetFloat(7, r, z.GetChC_AirP(i));
      ++r;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Links to the rest of the model

int TSecondaryCooling::GlobalStrand() const { return FOwner ? FOwner->GlobalStrand : 1; }
// Without an owner the strand is 1 and the thickness 200.
int TSecondaryCooling::GlobalThickness() const { return FOwner ? FOwner->GlobalThickness : 200; }

TCoolingProcess TSecondaryCooling::Process(bool with_superheat) const {
  TCoolingProcess p;
  // Without an owner every field keeps its default.
  if (!FOwner) return p;
  if (const THeat* heat = FOwner->VoHeat.get()) {
    p.CastSpeed = heat->CastSpeed;
    p.Level = heat->Level;
    if (with_superheat) p.SuperHeat = heat->SuperHeat();
    p.Parameters = heat->Parameters;
  }
  if (const TSlab* slab = FOwner->VoSlab.get()) {
    p.dz = slab->dz;
    p.Width = slab->Width;
    p.Height = slab->Height;
  }
  // The throughput uses the formula density (7800 kg/m³ in the solid), not the property table:
  // the per-kilogram flows are then comparable between steels and with the plant's figures.
  if (ToSteel* steel = FOwner->VoSteel.get()) p.Density900 = steel->Get_Density(900);
  if (const TKontiModel* solver = FOwner->VKontiModel.get()) {
    p.DBYes = solver->DBYes;
    p.DBLength = solver->DBLength;
    p.TailYes = solver->TailYes;
    p.TailLength = solver->TailLength;
  }
  if (const TTemperatureFile* f = FOwner->VoTemperature.get()) {
    // Extents and temperatures are taken for at most kFieldZones zones, so later zones get no
    // window, end temperature or target.
    const int zones = std::min(NCircle(), kFieldZones);
    for (int j = 0; j < zones; ++j) {
      TZoneExtent e;
      e.HasSide = f->NuTrysek_SIDE[j] > 0;
      e.MinSide = f->COZmin_SIDE[j];
      e.MaxSide = f->COZmax_SIDE[j];
      e.HasLR = f->NuTrysek_LR[j] > 0;
      e.MinLR = f->COZmin_LR[j];
      e.MaxLR = f->COZmax_LR[j];
      e.HasSR = f->NuTrysek_SR[j] > 0;
      e.MinSR = f->COZmin_SR[j];
      e.MaxSR = f->COZmax_SR[j];
      p.Zones.push_back(e);
      p.TemperatureEnd.push_back(f->TemperatureEnd[j]);
      p.Ttarget.push_back(f->LimitSurfaceTemperatureSegment[j]);
    }
  }
  return p;
}

}  // namespace tavora
