#include "views/boundary_view.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "cooling/boundary_condition.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/step_kernel.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

namespace {
constexpr int kCodeBoundaryView = 110;
constexpr int kStoreMinSlices = 5;
}  // namespace

bool OpenBoundaryView(TInitData& model, bool running) {
  if (running) return true;
  try {
    if (!model.VoBoundaryCondition || !model.VoTemperature) throw std::runtime_error("no model");
    model.VoBoundaryCondition->LoadOOstrik();
    model.VoBoundaryCondition->Execute();
    model.VoBoundaryCondition->WriteBondaryCondition();
    if (model.VoTemperature->nz < kStoreMinSlices) model.VoTemperature->VytvorPole();
    return true;
  } catch (...) {
    ReportMessage(kKindError, kCodeBoundaryView,
                  Translate("Exception in calcuation boundary condition"));
    return false;
  }
}

namespace {

// The face's map values at (iz, i) in the flat layout of the maps.
struct FaceMaps {
  const std::vector<double>* alfa;
  const std::vector<double>* flux;
  const std::vector<double>* tok;
  int across;  ///< nodes across the face
};

FaceMaps Face(const TBoundaryMaps& m, int face) {
  if (face == 1) return {&m.ALFXD, &m.QTOKXD, &m.TOMD, m.iek};
  if (face == 2) return {&m.ALFY, &m.QTOKY, &m.TOMY, m.jek};
  return {&m.ALFXH, &m.QTOKXH, &m.TOMH, m.iek};
}

// Surface temperature between across nodes a and a + 1 of the face at slice k (the last node
// pairs with the one before it).
double SurfaceTemperature(const TFieldSnapshot& f, const TViewPlant& p, int face, int a, int k) {
  const double fallback = 1300 - (f.Length > 0 ? 500 / f.Length : 0) * k;
  if (!f.HasField()) return fallback;
  const int n = face == 2 ? f.nh : f.nw;
  const int a1 = std::clamp(a, 0, std::max(0, n - 2));
  const int a2 = std::min(a1 + 1, n - 1);
  auto t = [&](int across) {
    if (face == 0) return f.T(across, 0, k);
    if (face == 1) return f.T(across, f.nh - 1, k);
    return f.T(f.nw - 1, across, k);
  };
  if (k < 0 || k >= f.nz) return fallback;
  const double mean = (t(a1) + t(a2)) / 2;
  return mean < p.Tminimal ? fallback : mean;
}

// What the solver applies at (iz, i): beyond the sprays α is 0 and the face still loses heat by
// radiation and natural convection, and an imposed flux (mould, rollers) replaces α, so the map
// values alone would show a bare face as not cooled at all.
double Value(const FaceMaps& face, const TFieldSnapshot& f, const TViewPlant& p,
             const TBoundaryChoice& c, int iz, int i) {
  const std::size_t at = static_cast<std::size_t>(iz) * face.across + i;
  const double surroundings = (*face.tok)[iz];
  const double ts = SurfaceTemperature(f, p, c.Face, i, iz);
  const double w = kernel::FaceCoefficient(surroundings, ts, (*face.flux)[at], (*face.alfa)[at]);
  // The density of the heat the face gives off, kW/m².
  return c.HeatFlow ? w * (ts - surroundings) / 1000 : w;
}

}  // namespace

json BoundaryLine(const TBoundaryMaps& m, const TBoundaryMesh& mesh, const TFieldSnapshot& f,
                  const TViewPlant& p, const TBoundaryChoice& c) {
  TBoundaryChoice choice = c;
  choice.Face = std::clamp(c.Face, 0, 2);
  const FaceMaps face = Face(m, choice.Face);
  std::vector<double> x, y;
  int slice = 0;
  if (m.kk > 0 && face.across > 0) {
    if (!choice.Across) {
      // Along the strand on the width centre of a broad face, the middle of the side.
      const int i = choice.Face == 2 ? (face.across - 1) / 2 : 0;
      for (int iz = 0; iz < m.kk; ++iz) {
        x.push_back(iz * mesh.dz + p.Level);
        y.push_back(Value(face, f, p, choice, iz, i));
      }
    } else {
      slice = mesh.dz > 0 ? static_cast<int>(std::lround(choice.Position / mesh.dz)) : 0;
      slice = std::clamp(slice, 0, m.kk - 1);
      const double spacing = choice.Face == 2 ? mesh.dh : mesh.dw;
      for (int i = 0; i < face.across; ++i) {
        x.push_back(i * spacing);
        y.push_back(Value(face, f, p, choice, slice, i));
      }
    }
  }
  static const char* const faces[] = {"Small radius", "Large radius", "Side"};
  const std::string quantity =
      choice.HeatFlow ? "Density of heat flow" : "Heat tranfer coefficient";
  json out = ChartFrame(p);
  out["tag"] = "HTC_";
  out["series"] = {Series(ViewText(quantity), x, y)};
  out["valueTitle"] = ViewText(quantity) + (choice.HeatFlow ? " [kW/m²]" : " [W/m²K]");
  out["face"] = ViewText(faces[choice.Face]);
  out["across"] = choice.Across;
  out["position"] = slice * mesh.dz;
  out["positionLabel"] = Format("%5.0f mm", slice * mesh.dz);
  out["positionStep"] = mesh.dz;
  out["positionMax"] = mesh.nz > 0 ? (mesh.nz - 1) * mesh.dz : 0;
  out["acrossTitle"] = ViewText(choice.Face == 2 ? "Thickness" : "Width") + " [mm]";
  out["output"] = f.NumberCalculation;
  return out;
}

}  // namespace tavora
