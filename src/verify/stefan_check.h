// The solver against the closed-form solidification with a freezing range: the real step on a
// mesh that makes the problem one-dimensional (two nodes across the width, three long slices,
// no casting speed), its upper broad face held near a fixed temperature by a very large
// heat-transfer coefficient and every other face adiabatic, compared at stated times with
// TStefanSolution on the middle slice.
#pragma once

#include <vector>

#include "verify/check_row.h"
#include "verify/stefan_solution.h"

namespace tavora {

struct TStefanCase {
  TStefanProblem Problem;
  double Spacing = 0.001;        ///< node spacing through the depth, m
  double Depth = 0.4;            ///< modelled depth, m
  double FaceCoefficient = 1e6;  ///< W/(m²·K) on the cooled face
  std::vector<double> Times{60, 180, 360};  ///< s
  /// The solver's own material may differ from the reference's (a deliberately wrong solver).
  double SolverLatentFactor = 1, SolverConductivityFactor = 1;
  /// Tolerances: fronts max(relative, absolute in m); temperatures absolute, K.
  double FrontRelative = 0.01, FrontAbsolute = 0.0005, TemperatureTolerance = 5;
};

/// A temperature profile through the depth at one time.
struct TStefanProfile {
  double Time = 0;         ///< s
  std::vector<double> X;   ///< depth of each node, m
  std::vector<double> Computed, Reference;  ///< °C
};

struct TStefanOutcome {
  std::vector<TCheckRow> Rows;
  std::vector<TStefanProfile> Profiles;
  double Mu = 0, Nu = 0;  ///< the reference's front constants, m/√s
  double Penetration = 0; ///< 4 √(α t) at the last time, m (to set against the depth)
  double Step = 0;        ///< solver time step used, s
};

/// Where the profile first reaches `level` from the face, by linear interpolation between
/// nodes `dx` apart; NaN when it never does.
double FrontDepth(const std::vector<double>& T, double dx, double level);

/// Runs the case through TKontiModel and compares. Throws std::runtime_error when the solver
/// cannot be prepared or the depth is too shallow for a semi-infinite melt.
TStefanOutcome RunStefanCheck(const TStefanCase& c);

}  // namespace tavora
