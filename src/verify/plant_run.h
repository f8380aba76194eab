// A run of the program's plant on a private copy of the model (its own container, boundary
// assembly and solver, as a forecast has), from molten steel on a chosen number of nodes through
// the thickness, until the strand is steady or a time limit; what the checks need of it is kept
// when the private model is gone: the measures the summary prints, the last two outputs, the
// boundary maps with the texts of their six files, the property tables.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "results/field_measures.h"
#include "solver/konti_model.h"

namespace tavora {

class TInitData;

struct TPlantRunOptions {
  int Nh = 0;                ///< nodes through the thickness (0: the plant's own mesh)
  double Speed = 0;          ///< casting speed, m/min (0: the heat's)
  double MinTime = 0;        ///< simulated s before the run may end as steady
  double MaxTime = 3600;     ///< simulated s at which it ends in any case
  bool UntilSteady = false;  ///< end once steady (else run to MaxTime)
  /// Steady: over the last passage of the machine neither length has moved by more than this
  /// fraction of itself (nor by more than one slice).
  double SteadyFraction = 0.002;
  int Threads = 2;
  std::function<void(const std::string&)> Progress;  ///< a line now and then (may be empty)
};

/// One output of the run, as the program's summary measures it.
struct TPlantSample : TFieldMeasures {
  double Time = 0;  ///< simulated s
};

struct TPlantRunResult {
  // The mesh and the plant.
  int nw = 0, nh = 0, nz = 0;
  double xek = 0, yek = 0, zek = 0;  ///< half width, thickness, modelled length, m
  double dh = 0, dz = 0;             ///< mm
  double Speed = 0;                  ///< m/min
  double TCast = 0, Liquidus = 0, Solidus = 0;  ///< °C
  TMeasurePoints Points;
  std::string Plant;  ///< the caster's name

  // The run.
  std::vector<TPlantSample> Samples;
  bool Steady = false;
  double SteadyChange = 0;  ///< largest change of a length over the last passage, mm
  double Passage = 0;       ///< s for the steel to pass the machine
  double Wall = 0;          ///< s
  std::vector<std::string> Problems;  ///< errors and warnings the private model reported

  // What the balance and the slice reference read.
  TKontiSnapshot Last, Previous;  ///< the last two outputs
  /// Where the solidification front passes the width centre's nodes at the last output, mm from
  /// the meniscus (the field store's FrontSR, FrontLR).
  std::vector<double> FrontSR, FrontLR;
  TBoundaryMaps Maps;             ///< the solver's maps at the end
  double EPnula = 0;              ///< J/m³
  std::vector<double> EnthalpyTable, ConductivityTable;  ///< per whole degree 0 … 1601
  /// The six boundary files as the assembly writes them: High, HighQ, Low, LowQ, Side, SideQ.
  std::array<std::pair<std::string, std::string>, 6> BoundaryFiles;

  const TPlantSample& Final() const { return Samples.back(); }
};

/// Runs the plant of `plant` (the program's container; read under its lock) as `options` say.
/// Throws std::runtime_error when the plant cannot be copied or the solver cannot start.
TPlantRunResult RunPlant(TInitData& plant, const TPlantRunOptions& options);

}  // namespace tavora
