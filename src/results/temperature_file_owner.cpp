// The field store's operations that read the plant through the model container: they gather the
// plain inputs of the analysis and write the zones' nozzle bookkeeping back.
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace {

/// Volumetric enthalpy at T as the solver's table holds it: the steel's enthalpy per kg at whole
/// degrees times its density at 1000 °C, interpolated linearly (0 outside the table).
double TableEnthalpy(ToSteel& steel, double T) {
  // Both bounds sit in one negated test, so a NaN T also returns 0, and the bound 1601 keeps lo +
  // 1 in the table; e.g. T = 1500.25 gives lo = 1500 and h = a + 0.25·(b − a).
  if (!(T >= 0 && T < 1601)) return 0.0;
  const double rho = steel.GetVlHustota(1000.0);
  const double lo = std::floor(T);
  const double a = steel.GetVlEntalphy(lo) * rho;
  const double b = steel.GetVlEntalphy(lo + 1) * rho;
  const double h = a + (T - lo) * (b - a);
  return std::isfinite(h) ? h : 0.0;
}

/// The temperature between TS and TL at which the table's enthalpy lies midway between its values
/// at the two (bisection: the enthalpy grows with the temperature); 0 when it cannot be found.
double MidEnthalpyTemperature(ToSteel& steel, double TS, double TL) {
  double lo = TS, hi = TL;
  // The target is the mean of the end enthalpies, not of the temperatures, so the result generally
  // differs from (TS + TL)/2.
  const double H = (TableEnthalpy(steel, lo) + TableEnthalpy(steel, hi)) / 2;
  // No search when TL is not above TS or the enthalpy does not rise, which also covers both ends
  // outside the table (both 0).
  if (!(hi > lo) || !(TableEnthalpy(steel, lo) < TableEnthalpy(steel, hi))) return 0.0;
  for (int i = 0; i < 40; ++i) {
    // Keeps H bracketed: mid replaces lo when its enthalpy is below H, otherwise hi; 40 halvings
    // shrink a 50 °C bracket below 1e-10 °C.
    const double mid = (lo + hi) / 2;
    (TableEnthalpy(steel, mid) < H ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace

// Each owner object that is absent leaves its fields at TFieldSetup's defaults; no owner returns
// the defaults entirely.
TFieldSetup TTemperatureFile::GatherSetup() const {
  TFieldSetup s;
  if (!FOwner) return s;
  s.Tminimal = FOwner->Tminimal;
  s.Tmaximal = FOwner->Tmaximal;
  if (const TSlab* slab = FOwner->VoSlab.get()) {
    s.nw = slab->nw;
    s.nh = slab->nh;
    s.nz = slab->nz;
    s.dw = slab->dw;
    s.dh = slab->dh;
    s.dz = slab->dz;
    s.Width = slab->Width;
    s.Height = slab->Height;
    s.Length = slab->Length;
  }
  if (TMould* mould = FOwner->VoMould.get()) s.MouldLevel = mould->Level();
  if (TCaster* caster = FOwner->VoCaster.get()) {
    s.CasterLength = caster->Length();
    s.MoldHeight = caster->MoldHeight;
    s.EndRadius = caster->EndRadius();
    s.EndCage = caster->EndCage();
    if (const TSegments* segments = caster->VSegments.get()) {
      // A negative segment count gives no segments.
      const int n = std::max(segments->NSegments, 0);
      for (int i = 0; i < n; ++i) {
        s.Segments.push_back({segments->GetStartSegment(i), segments->GetEndSegment(i)});
      }
    }
  }
  if (const TNozzleLayout* layout = FOwner->VoNozzleLayout.get()) {
    for (TSideType side : {TSideType::SmallR, TSideType::LargeR, TSideType::Side}) {
      auto& rows = s.Rows[static_cast<int>(side)];
      for (int r = 0; r < layout->GetNuRow(side); ++r) {
        const TRowNozzle& row = layout->GetNozzle(r, side);
        rows.push_back({row.Z, row.Zone, row.NumberNozzle, row.IDNozzle});
      }
    }
  }
  if (const TSecondaryCooling* cooling = FOwner->VoSecondaryCooling.get()) {
    s.NCircle = cooling->NCircle();
  }
  return s;
}

TFieldInputs TTemperatureFile::GatherInputs() const {
  TFieldInputs in;
  // Width and Height start as the store's own, so they are set even without an owner; a slab
  // replaces them.
  in.Width = Width;
  in.Height = Height;
  if (!FOwner) return in;
  in.Tminimal = FOwner->Tminimal;
  in.Tmaximal = FOwner->Tmaximal;
  if (const TSlab* slab = FOwner->VoSlab.get()) {
    in.Width = slab->Width;
    in.Height = slab->Height;
  }
  if (const THeat* heat = FOwner->VoHeat.get()) {
    in.HeatLevel = heat->Level;
    in.CastSpeed = heat->CastSpeed;
  }
  if (TMould* mould = FOwner->VoMould.get()) in.MouldLevel = mould->Level();
  in.ShellCritical = FOwner->ShellCritical;
  in.RunTime = RunTime;
  // The composition does not change during one analysis: both read once.
  if (ToSteel* steel = FOwner->VoSteel.get()) {
    in.TL = steel->GetTlikvidus();
    in.TS = steel->GetTSolidus();
    // 0 when the mid-enthalpy search cannot run.
    in.TFront = MidEnthalpyTemperature(*steel, in.TS, in.TL);
  }
  if (const TSecondaryCooling* cooling = FOwner->VoSecondaryCooling.get()) {
    in.NCircle = cooling->NCircle();
  }
  if (TCaster* caster = FOwner->VoCaster.get()) {
    in.CasterLength = caster->Length();
    // Uses MouldLevel as set above, default without a mould; e.g. MoldHeight 0.9 and level 0.1
    // give 0.8.
    in.MouldExit = caster->MoldHeight - in.MouldLevel;
    if (caster->VSegments) in.NSegments = caster->VSegments->NSegments;
    const int n = std::clamp(caster->NumberPyrometers, 0, kFieldPyrometers);
    for (int ix = 0; ix < n; ++ix) {
      in.Pyrometers.push_back({caster->GetSidePyrometers(ix), caster->GetPozitionPyrometers(ix)});
    }
  }
  return in;
}

void TTemperatureFile::VytvorPole() {
  const TFieldSetup setup = GatherSetup();
  VytvorPole(setup);
  // Runs after the build, so it reads the nozzle arrays as the overload left them.
  ApplyZoneNozzles();
}

void TTemperatureFile::Analyza() {
  // One snapshot serves both steps, so the zone flows use the analysis's casting speed.
  const TFieldInputs in = GatherInputs();
  Analyza(in);
  ZoneFlows(in.CastSpeed);
}

void TTemperatureFile::NajdiIzoCary() {
  const TFieldInputs in = GatherInputs();
  NajdiIzoCary(in);
  WatchShell(in);
}

void TTemperatureFile::ApplyZoneNozzles() {
  const TSecondaryCooling* cooling = FOwner ? FOwner->VoSecondaryCooling.get() : nullptr;
  if (!cooling) return;
  const int zones = std::min(cooling->NCircle(), kFieldZones);
  for (int l = 0; l < zones; ++l) {
    TCoolingZone* zone = cooling->GetZone(l);
    if (!zone) continue;
    try {
      // Only a zone with fewer than 1 nozzle takes the store's count, and the message formats
      // afterwards, so 0 against 6 reads 6-6.
      if (zone->NumberNozzles != NuTrysek[l]) {
        if (zone->NumberNozzles < 1) zone->NumberNozzles = NuTrysek[l];
        ReportMessage(kKindError, 74,
                      Format("Error number of nozzle %d-%d", NuTrysek[l], zone->NumberNozzles));
      }
      zone->NumberTypeNozzle = std::max(
          {NuRuznychTyTrysek_LR[l], NuRuznychTyTrysek_SR[l], NuRuznychTyTrysek_SIDE[l], 0});
      zone->NuTypeNozzle1 = 0;
      zone->NuTypeNozzle2 = 0;
      struct Face {
        int types;
        const std::array<int, kFieldZoneTypes>& id;
        const std::array<int, kFieldZoneTypes>& count;
        int factor;  // both narrow faces carry the side rows
      };
      // Each face with a type overwrites the type IDs, so the last such face's stay, while counts
      // add; e.g. 4 on the large face and 3 per side give NuTypeNozzle1 = 4 + 3·2 = 10.
      for (const Face& f :
           {Face{NuRuznychTyTrysek_LR[l], TyTrysek_LR[l], NuTyTrysek_LR[l], 1},
            Face{NuRuznychTyTrysek_SR[l], TyTrysek_SR[l], NuTyTrysek_SR[l], 1},
            Face{NuRuznychTyTrysek_SIDE[l], TyTrysek_SIDE[l], NuTyTrysek_SIDE[l], 2}}) {
        if (f.types < 1) continue;
        zone->TypeNozzle1 = f.id[0];
        zone->NuTypeNozzle1 += f.count[0] * f.factor;
        if (f.types > 1) {
          zone->TypeNozzle2 = f.id[1];
          zone->NuTypeNozzle2 += f.count[1] * f.factor;
        }
      }
      zone->InitValue();
    } catch (const std::exception&) {
      // The failing zone is reported and the loop continues.
      ReportMessage(kKindError, 75, Format("Zone: %d", l));
    }
  }
}

void TTemperatureFile::ZoneFlows(double cast_speed) {
  const TSecondaryCooling* cooling = FOwner ? FOwner->VoSecondaryCooling.get() : nullptr;
  if (!cooling || !FOwner->VoCaster) return;
  const int zones = std::min(FOwner->VoCaster->NumberOfCircuts, kFieldZones);
  // A copy of G_Flow, so a missing or throwing zone keeps its previous flow and the shared array
  // is replaced at once under the lock.
  TZoneDoubles flows = G_Flow;
  for (int l = 0; l < zones; ++l) {
    try {
      if (TCoolingZone* zone = cooling->GetZone(l)) flows[l] = zone->SetFlowDleKrivky(cast_speed);
    } catch (const std::exception&) {
      ReportMessage(kKindError, 421, "Exception of calculation of secondary cooling flow");
    }
  }
  std::lock_guard field_lock(field_mutex_);
  G_Flow = flows;
}

// e.g. 3 pyrometers map ix 7 to slot 2; a count of 0 is raised to 1, mapping every ix to slot 0.
int TTemperatureFile::PyrometerSlot(int ix) const {
  int count = kFieldPyrometers;
  if (FOwner && FOwner->VoCaster) {
    count = std::clamp(FOwner->VoCaster->NumberPyrometers, 1, kFieldPyrometers);
  }
  return std::clamp(ix, 0, count - 1);
}

}  // namespace tavora
