// An independent reference for the strand: one cross-section (full thickness, half the width)
// travelling down the machine at the casting speed, time = distance / speed, without conduction
// along the strand. Explicit finite volumes in enthalpy form on nodes that sit on the faces (half
// cells there), with the boundary maps of a run read from its boundary files, interpolated to the
// section's nodes and to its position, and the run's property tables. The face rule (imposed
// flux, heat-transfer coefficient, radiation and natural convection) is written here from its
// formulas; nothing of the solver's step is used.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "verify/boundary_files.h"

namespace tavora {

struct TSliceSetup {
  double HalfWidth = 0.75, Thickness = 0.205;  ///< m
  double Spacing = 0.001;       ///< node spacing through the thickness, m
  double WidthSpacing = 0.005;  ///< node spacing across the half width, m
  double Speed = 1;             ///< m/min
  double TCast = 1550;          ///< °C, the whole section at the meniscus
  double Length = 26;           ///< m from the meniscus where the march ends
  double Liquidus = 1500, Solidus = 1450;  ///< °C
  /// Volumetric enthalpy (J/m³) and conductivity (W/(m·K)) per whole degree from 0 °C.
  std::vector<double> Enthalpy, Conductivity;
  /// Small-radius face, large-radius face, narrow side; across the broad faces the nodes run
  /// from the width centre to the narrow face, across the side from the small-radius face.
  std::vector<TFaceMaps> Faces;
  std::vector<double> Stations;  ///< m from the meniscus where the section is measured
  std::function<void(double)> Progress;  ///< fraction of the length done (may be empty)
};

/// The section measured at one station.
struct TSliceStation {
  double Z = 0;                  ///< m from the meniscus
  double ShellSR = 0, ShellLR = 0;      ///< at the width centre, mm
  double SurfaceSR = 0, SurfaceLR = 0;  ///< at the width centre, °C
};

struct TSliceResult {
  std::vector<TSliceStation> Stations;
  double Pool = 0, Metallurgical = 0;  ///< mm from the meniscus where the hottest node passes the
                                       ///< liquidus and the solidus; NaN when it does not
  /// Along the strand every few centimetres, for the plots.
  std::vector<double> Z, SurfaceSR, SurfaceLR, ShellSR, ShellLR;  ///< m, °C, °C, mm, mm
  int Nx = 0, Ny = 0;
  double Step = 0;  ///< s
  long Steps = 0;
};

/// Face rule of the strand surface: W/(m²·K) of a face at T towards surroundings at Tm with an
/// imposed flux q (> 0: the flux counts, at least as much as radiation) or a coefficient α.
double SliceFaceCoefficient(double Tm, double T, double q, double alpha);

/// Shell depth from the face at node 0 of a column: where T first reaches `solidus` (the slice
/// passes the temperature of its solidification front), by linear
/// interpolation between nodes `h` mm apart; half the column when it never does.
double ColumnShell(const std::vector<double>& column, double h, double solidus);

/// Marches the section down the strand. Throws std::runtime_error for inputs it cannot use.
TSliceResult RunSlice(const TSliceSetup& s);

}  // namespace tavora
