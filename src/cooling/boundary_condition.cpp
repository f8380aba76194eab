/*
 * Builds the boundary maps of the slab's three faces, which are the heat-transfer coefficient,
 * heat flux and coolant temperature per mesh row. LoadOOstrik sizes the arrays from the slab and
 * prepares the nozzle types; Execute does nothing until it has run. Execute clears the maps,
 * copies the mould values, lays each nozzle row's spray map, carries coolant temperatures down
 * rows that have none, then sets roller fluxes, and may write the faces that changed to files.
 * CopyTo hands the maps over in flat arrays. LoadOOstrik, Execute and CopyTo work under one mutex,
 * and warnings keyed by their text are given once.
 */
#include "cooling/boundary_condition.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "cooling/cooling_zone.h"
#include "cooling/face_text.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "platform/safe_files.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace {

constexpr TSideType kSides[3] = {TSideType::SmallR, TSideType::LargeR, TSideType::Side};
constexpr const char* kFaceNames[3] = {"High", "Low", "Side"};

// Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }  // halves to even

void Zero(T2Ddouble& map, int rows, int cols) {
  // One row and one column more than the mesh counts, so index nz is valid; LayNozzleRows writes
  // tok at nrow == nz.
  map.assign(static_cast<size_t>(rows) + 1, T1Ddouble(static_cast<size_t>(cols) + 1, 0.0));
}

}  // namespace

void TBoundaryCondition::ReportOnce(int code, const std::string& text) {
  // The key is the whole text, so the same code for a different row or face is still reported once
  // for each.
  if (reported_.insert(text).second) ReportMessage(kKindWarning, code, text);
}

void TBoundaryCondition::LoadOOstrik() {
  std::lock_guard lock(mutex_);
  const TSlab& slab = *FOwner->VoSlab;
  nw = slab.nw, nh = slab.nh, nz = slab.nz;
  dw = slab.dw, dh = slab.dh, dz = slab.dz;
  for (int f = 0; f < 3; ++f) {
    Zero(Alfa.Face(f), nz, Across(f));
    Zero(Qtok.Face(f), nz, Across(f));
    Tok(f).assign(static_cast<size_t>(nz) + 1, 0.0);
  }
  if (TNozzles* nozzles = FOwner->VoNozzles.get()) {
    for (int n = 0; n < nozzles->NuNozzle(); ++n) {
      TNozzle* type = nozzles->GetNozzle(n);
      try {
        // The spray map is laid with a cross step of dh for types with HeightYes 1, else dw, and
        // with dz along the cast.
        type->InitCalculation(type->HeightYes == 1 ? dh : dw, dz);
      } catch (const std::exception& e) {
        // A type without a usable spray geometry cools nothing; the others still work.
        ReportOnce(876,
                   fmt::format("Nozzle type {} cannot be laid on the mesh: {}", n + 1, e.what()));
      }
    }
  }
}

void TBoundaryCondition::Execute() {
  std::lock_guard lock(mutex_);
  if (nz <= 0) return;  // LoadOOstrik has not sized the arrays yet
  if (TMould* mould = FOwner->VoMould.get()) {
    try {
      mould->CalculationHeatFlow();
      mould->CalculationDistributionHeatFlow();
    } catch (const std::exception&) {
      // After this error the assembly goes on with whatever the mould's maps hold.
      ReportMessage(kKindError, 871, "Error compute of heat flow MOLD");
    }
  }
  // The flux maps are cleared with the rest: rows that left the mould after a level change
  // must not keep the mould flux of an earlier assembly.
  for (int f = 0; f < 3; ++f) {
    for (int iz = 0; iz < nz; ++iz) {
      const auto z = static_cast<size_t>(iz);
      std::fill(Alfa.Face(f)[z].begin(), Alfa.Face(f)[z].end(), 0.0);
      std::fill(Qtok.Face(f)[z].begin(), Qtok.Face(f)[z].end(), 0.0);
      Tok(f)[z] = 0.0;
    }
  }
  // Within a face the mould values come first, nozzle rows then build on them, and FillForward
  // fills the remaining coolant gaps.
  for (int f = 0; f < 3; ++f) {
    CopyMould(f);
    LayNozzleRows(f);
    FillForward(f);
  }
  // Roller fluxes come after all faces are built and replace whole Qtok rows, including mould flux
  // copied into those rows.
  for (int f = 0; f < 3; ++f) SetRollerFluxes(f);
  if (WriteFiles) WriteChangedFaces();
}

void TBoundaryCondition::CopyMould(int face) {
  const TMould* mould = FOwner->VoMould.get();
  if (!mould) return;
  const T2Ddouble* alfa[3] = {&mould->AlfaMR, &mould->AlfaVR, &mould->AlfaBok};
  const T2Ddouble* qtok[3] = {&mould->QtokMR, &mould->QtokVR, &mould->QtokBok};
  const T1Ddouble* tokoli[3] = {&mould->TokoliSR, &mould->TokoliLR, &mould->TokoliBok};
  // Only rows inside both the mould and the mesh are copied, and non-positive mould values leave
  // the zeros from clearing.
  const int rows = std::min(mould->nz_m, nz);
  for (int iz = 0; iz < rows; ++iz) {
    auto& a = Alfa.Face(face)[static_cast<size_t>(iz)];
    auto& q = Qtok.Face(face)[static_cast<size_t>(iz)];
    for (int i = 0; i < Across(face); ++i) {
      const double ma = MapValue(*alfa[face], iz, i), mq = MapValue(*qtok[face], iz, i);
      if (ma > 0) a[static_cast<size_t>(i)] = ma;
      if (mq > 0) q[static_cast<size_t>(i)] = mq;
    }
    if (static_cast<size_t>(iz) < tokoli[face]->size())
      Tok(face)[static_cast<size_t>(iz)] = (*tokoli[face])[static_cast<size_t>(iz)];
  }
}

void TBoundaryCondition::LayNozzleRows(int face) {
  const TNozzleLayout* layout = FOwner->VoNozzleLayout.get();
  TSecondaryCooling* cooling = FOwner->VoSecondaryCooling.get();
  TNozzles* nozzles = FOwner->VoNozzles.get();
  const THeat* heat = FOwner->VoHeat.get();
  const TTemperatureFile* field = FOwner->VoTemperature.get();
  if (!layout || !cooling || !nozzles || !heat) return;
  const TSideType side = kSides[face];
  const int across = Across(face);
  T2Ddouble& alfa = Alfa.Face(face);
  T1Ddouble& tok = Tok(face);

  for (int r = 0; r < layout->GetNuRow(side); ++r) {
    const TRowNozzle& row = layout->GetNozzle(r, side);
    if (row.Z <= 0) break;
    // The row's node relative to the level, in cells: Z 1200 mm, Level 100 and dz 10 give row 110.
    const int nrow = Nearest((row.Z - heat->Level) / dz);
    if (row.NumberNozzle < 1) {
      // A row without nozzles marks the ambient temperature at its node, and FillForward carries
      // that temperature down to the next marked row.
      if (nrow >= 0 && nrow <= nz) tok[static_cast<size_t>(nrow)] = cooling->Tambient();
      continue;
    }
    cooling->SetActiveCircle(row.Zone - 1);
    const TCoolingZone* zone = cooling->GetZone(row.Zone - 1);
    if (!zone) {
      ReportOnce(873,
                 fmt::format("Nozzle row {} of face {} names cooling loop {}, which does not exist",
                             r + 1, kFaceNames[face], row.Zone));
      continue;
    }
    if (row.IDNozzle - 1 < 0) {
      ReportMessage(kKindError, 872, "Error of index nozzle");
      continue;
    }
    TNozzle* type = nozzles->GetNozzle(row.IDNozzle - 1);
    if (!type) {
      ReportOnce(872,
                 fmt::format("Nozzle row {} of face {} names nozzle type {}, which does not exist",
                             r + 1, kFaceNames[face], row.IDNozzle));
      continue;
    }
    // The zone's flow is split evenly among its nozzles: 120 l/min over 8 nozzles gives 15, and a
    // zone with no nozzles gives 0.
    type->FlowO = zone->NumberNozzles > 0 ? zone->Flow() / zone->NumberNozzles : 0.0;
    // Without a temperature field, 800 is used as the surface temperature.
    type->TemperatureSurfaceO = !field      ? 800.0
                                : face == 0 ? field->GetTSR(0, nrow)
                                : face == 1 ? field->GetTLR(0, nrow)
                                            : field->GetTSIDE(0, nrow);
    type->TemperatureWaterO = cooling->Twater();
    type->CastingSpeedO = heat->CastSpeed;
    // Face 0 gets a correction 5 % above the zone's.
    type->Corection = zone->Corection * (face == 0 ? 1.05 : 1.0);
    type->EvalueFlow();

    std::vector<int> centres;
    if (face < 2) {
      // On faces 0 and 1, copies sit at pitch steps from −Excentric, m + 1 of them: 5 nozzles give
      // 2.5 → 2, so 3 centres.
      const int m = Nearest(row.NumberNozzle / 2.0);
      for (int k = 1; k <= m + 1; ++k)
        centres.push_back(Nearest((-row.Excentric + row.Pitch * (k - 1)) / dw));
    } else {
      // On the side face all m copies share one node, offset by Excentric/dh from mid-height: 3
      // nozzles give 1.95 → 2 copies stacked there.
      const int m = Nearest((row.NumberNozzle + 0.9) / 2.0);
      centres.assign(static_cast<size_t>(std::max(m, 0)), Nearest(row.Excentric / dh) + nh / 2);
    }
    bool outside = false;
    for (const int c : centres) {
      // The map's axis point lands on the row's node and the copy's centre node.
      for (int jz = 0; jz < type->NZ; ++jz) {
        const int iz = nrow + jz - type->AxisZ();
        if (iz < 0 || iz >= nz) {
          outside = true;
          continue;
        }
        tok[static_cast<size_t>(iz)] = cooling->Twater();
        auto& line = alfa[static_cast<size_t>(iz)];
        for (int ixy = 0; ixy < type->NX; ++ixy) {
          const int i = c + ixy - type->AxisX();
          if (i < 0 || i >= across) continue;
          // The new coefficient is added to 0.8 of the present one, so overlapping copies build
          // up: 100 on 100 gives 180.
          line[static_cast<size_t>(i)] = type->GetHTC(ixy, jz) + 0.8 * line[static_cast<size_t>(i)];
        }
      }
    }
    // The warning is given only when a cell fell off the mesh and the row's own node lies outside
    // it.
    if (outside && (nrow < 0 || nrow >= nz))
      ReportOnce(874, fmt::format("Nozzle row {} of face {} at {} mm lies outside the mesh", r + 1,
                                  kFaceNames[face], row.Z));
  }
}

void TBoundaryCondition::FillForward(int face) {
  T1Ddouble& tok = Tok(face);
  // Each row with a non-positive temperature takes the last positive one above it, starting from
  // row 0.
  double last = tok.empty() ? 0.0 : tok[0];
  for (int iz = 1; iz < nz; ++iz) {
    double& t = tok[static_cast<size_t>(iz)];
    if (t <= 0) {
      t = last;
    } else {
      last = t;
    }
  }
}

void TBoundaryCondition::SetRollerFluxes(int face) {
  TRollers* rollers = FOwner->VoRollers.get();
  TMould* mould = FOwner->VoMould.get();
  const TSlab* slab = FOwner->VoSlab.get();
  if (!rollers || !slab) return;
  // A level of 100 is used when there is no mould.
  const double level = mould ? mould->Level() : 100.0;
  const double width = face < 2 ? slab->Width : slab->Height;
  const TSideType side = kSides[face];
  for (int r = 0; r < rollers->GetNuRow(side); ++r) {
    TRoller* roller = rollers->GeTRoller(r, side);
    if (!roller || roller->Z <= 0) break;
    // Truncated, unlike the rounding of nozzle rows: 1195 mm with level 100 and dz 10 gives 109.
    const int iz = static_cast<int>(std::trunc((roller->Z - level) / dz));
    roller->EvalueQflow();
    if (iz < 0 || iz >= nz) {
      ReportOnce(875, fmt::format("Roller row {} of face {} at {} mm lies outside the mesh", r + 1,
                                  kFaceNames[face], roller->Z));
      continue;
    }
    // The roller's heat flow is spread over a strip dz long and the face width wide, both in mm
    // turned into m: 10 mm by 1500 mm gives 0.015 m².
    const double flux = roller->QFlow() / ((dz / 1000.0) * width / 1000.0);
    auto& line = Qtok.Face(face)[static_cast<size_t>(iz)];
    std::fill(line.begin(), line.begin() + Across(face), flux);
  }
}

std::string TBoundaryCondition::FileName(int face, bool flux) const {
  return LogDirectory + kFaceNames[face] + (flux ? "Q" : "") + FOwner->StrGlobalStrand() + ".DAT";
}

void TBoundaryCondition::WriteFace(int face) const {
  TFaceText text;
  // Both files are written on every call, whether or not the maps changed since the last write.
  text.Update(Alfa.Face(face), Qtok.Face(face), Tok(face), nz, Across(face), dz);
  // Each write has a part file of its own: two assemblies (the run's and the boundary
  // view's, or a file written while a reader copies it) never share a temporary name.
  WriteFileWhole(FileName(face, false), text.AlfaText(), TDurability::Scratch);
  WriteFileWhole(FileName(face, true), text.FluxText(), TDurability::Scratch);
}

void TBoundaryCondition::WriteBondaryCondition() const {
  if (nz <= 0) return;
  for (int f = 0; f < 3; ++f) WriteFace(f);
}

int TBoundaryCondition::WriteChangedFaces() {
  if (nz <= 0) return 0;
  int written = 0;
  for (int f = 0; f < 3; ++f) {
    WrittenFace& last = written_[static_cast<size_t>(f)];
    // The auxiliary pass assembles the maps every output, but most rows change only with the
    // process values: rewriting unchanged files was most of that pass's work.
    const TFaceText::TChanged changed =
        last.text.Update(Alfa.Face(f), Qtok.Face(f), Tok(f), nz, Across(f), dz);
    const bool alfa = WriteIfNeeded(FileName(f, false), changed.alfa, last.alfa_file,
                                    [&] { return last.text.AlfaText(); });
    const bool flux = WriteIfNeeded(FileName(f, true), changed.flux, last.flux_file,
                                    [&] { return last.text.FluxText(); });
    written += alfa || flux;
  }
  return written;
}

template <class Text>
bool TBoundaryCondition::WriteIfNeeded(const std::string& file, bool changed,
                                       std::string& written_as, Text text) {
  // A write is skipped only when nothing changed, this same name was written last and the file
  // still exists, so a deleted file or a new strand name forces a rewrite.
  if (!changed && written_as == file && std::filesystem::exists(file)) return false;
  // Forgotten until the write succeeds, so that a failed write is tried again next pass.
  written_as.clear();
  WriteFileWhole(file, text(), TDurability::Scratch);
  written_as = file;
  return true;
}

void TBoundaryCondition::CopyTo(TBoundaryMaps& maps) const {
  std::lock_guard lock(mutex_);
  // The arrays are resized only when the mesh size differs from theirs.
  if (maps.iek != nw || maps.jek != nh || maps.kk != nz) maps.Resize(nw, nh, nz);
  for (int iz = 0; iz < nz; ++iz) {
    const size_t z = static_cast<size_t>(iz);
    for (int i = 0; i < nw; ++i) {
      // Row-major flat index: row z of the width-wise faces starts at z·nw.
      const size_t k = z * static_cast<size_t>(nw) + static_cast<size_t>(i);
      maps.ALFXH[k] = Alfa.SR[z][static_cast<size_t>(i)];
      maps.ALFXD[k] = Alfa.LR[z][static_cast<size_t>(i)];
      maps.QTOKXH[k] = Qtok.SR[z][static_cast<size_t>(i)];
      maps.QTOKXD[k] = Qtok.LR[z][static_cast<size_t>(i)];
    }
    for (int j = 0; j < nh; ++j) {
      const size_t k = z * static_cast<size_t>(nh) + static_cast<size_t>(j);
      maps.ALFY[k] = Alfa.Side[z][static_cast<size_t>(j)];
      maps.QTOKY[k] = Qtok.Side[z][static_cast<size_t>(j)];
    }
    maps.TOMH[z] = HorniTok[z];
    maps.TOMD[z] = DolniTok[z];
    maps.TOMY[z] = BocniTok[z];
  }
}

}  // namespace tavora
