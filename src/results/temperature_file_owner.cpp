// The field store's operations that read the plant through the model container: they gather the
// plain inputs of the analysis and write the zones' nozzle bookkeeping back.
#include <algorithm>
#include <exception>

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/segments.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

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
  if (const THeat* heat = FOwner->VoHeat.get()) s.MouldLevel = heat->Level;
  if (TCaster* caster = FOwner->VoCaster.get()) {
    s.CasterLength = caster->Length();
    s.Radius = caster->Radius;
    s.MoldHeight = caster->MoldHeight;
    s.BottomCurvePart = caster->Bottom_Curve_Part;
    s.StraightPart = caster->StraightPart;
    s.NCircle = caster->NumberOfCircuts;
    if (const TSegments* segments = caster->VSegments.get()) {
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
  return s;
}

TFieldInputs TTemperatureFile::GatherInputs() const {
  TFieldInputs in;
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
    in.MouldLevel = heat->Level;
    in.CastSpeed = heat->CastSpeed;
  }
  if (TCaster* caster = FOwner->VoCaster.get()) {
    in.CasterLength = caster->Length();
    in.NCircle = caster->NumberOfCircuts;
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
  ApplyZoneNozzles();
}

void TTemperatureFile::Analyza() {
  const TFieldInputs in = GatherInputs();
  Analyza(in);
  ZoneFlows(in.CastSpeed);
}

void TTemperatureFile::NajdiIzoCary() { NajdiIzoCary(GatherInputs()); }

void TTemperatureFile::ApplyZoneNozzles() {}

void TTemperatureFile::ZoneFlows(double /*cast_speed*/) {}

int TTemperatureFile::PyrometerSlot(int ix) const {
  int count = kFieldPyrometers;
  if (FOwner && FOwner->VoCaster) {
    count = std::clamp(FOwner->VoCaster->NumberPyrometers, 1, kFieldPyrometers);
  }
  return std::clamp(ix, 0, count - 1);
}

}  // namespace tavora
