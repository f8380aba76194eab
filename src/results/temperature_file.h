// The temperature field store: the three-dimensional temperature and enthalpy fields that the
// solver writes at each output, and everything derived from them for reporting (isolines, pool
// and metallurgical lengths, shells and surface temperatures at segment and cooling-zone
// boundaries, liquid fractions, pyrometers, unbending point and end of cage, zone profiles and
// heat losses, slice heat content, solidification constant).
//
// Threads: the solver writes Temperature3D and FEnt at an output, while no auxiliary pass runs;
// the auxiliary pass analyses them and, at its end, publishes the derived results together with
// a copy of the temperature field as one immutable snapshot. Views and servers read only
// Snapshot(): never the live arrays, never the members below while a run is going.
//
// One output, in order: the solver's StoreSolverField (or SetEntalpie and Temperature3D); then the
// auxiliary pass: TeplotniRozdil, Analyza, the boundary rebuild (GetTSR …), NajdiIzoCary,
// MoveBLOB, the state file from EntalphiBLOB, the channels, NumberCalculation + 1, Publish.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/model_types.h"
#include "results/field_arrays.h"

namespace tavora {

class TInitData;

/// Capacities of the fixed stores.
inline constexpr int kFieldBoundaries = 20;  ///< segment and cooling-zone boundaries
inline constexpr int kFieldZones = 20;       ///< cooling zones
inline constexpr int kFieldZoneTypes = 10;   ///< nozzle types per zone and face
inline constexpr int kFieldPyrometers = 5;   ///< pyrometer slots
/// Segments whose boundaries fit the store (entries 0 … N + 1, and N + 2 read as the end).
inline constexpr int kFieldMaxSegments = kFieldBoundaries - 3;

using TBoundaryDoubles = std::array<double, kFieldBoundaries>;
using TZoneDoubles = std::array<double, kFieldZones>;
using TZoneInts = std::array<int, kFieldZones>;
using TZoneTypeTable = std::array<std::array<int, kFieldZoneTypes>, kFieldZones>;
/// Cooling-zone boundary entries: (slice index, zone number).
using TZoneBoundaries = std::array<std::array<int, 2>, kFieldBoundaries>;

/// Everything the analysis derives, plus the mesh it was derived on. Readers receive a copy of it
/// in TFieldSnapshot.
struct TFieldResults {
  // Mesh the arrays were made for (copies taken by VytvorPole).
  int nw = 0;
  int nh = 0;
  int nz = 0;
  double dw = 0;      ///< mm
  double dh = 0;      ///< mm
  double dz = 0;      ///< mm
  double Width = 0;   ///< strand width, mm
  double Height = 0;  ///< strand thickness, mm
  double Length = 0;  ///< strand length of the mesh, mm

  double Tmax = 600;   ///< highest field temperature after analysis, °C
  double Tmin = 1600;  ///< lowest field temperature after analysis, °C

  /// Per cross-section node (i, j), (nw + 1) × (nh + 1): [0] distance from the meniscus where the
  /// node falls below the solidus, mm; [1] the same for the liquidus, mm; [2] local
  /// solidification time, s.
  TArray2D<std::array<double, 3>> Interval;

  // Line arrays, [index across][k].
  TArray2D<double> Temperature_SR;    ///< [nw][nz] = T(i, 0, k), °C
  TArray2D<double> Temperature_LR;    ///< [nw][nz] = T(i, nh − 1, k), °C
  TArray2D<double> Temperature_CW;    ///< [nw][nz] = T(i, (nh − 1) div 2, k), °C
  TArray2D<double> Temperature_Side;  ///< [nh][nz] = T(nw − 1, j, k), °C
  TArray2D<double> Temperature_CH;    ///< [nh][nz] = T(0, j, k), °C

  /// Where the solidification front passes each node of the lines the shells are measured on,
  /// mm from the meniscus (the caster length where it never does): the width centre line from
  /// the small-radius face and from the large-radius face to the centre node, the mid-thickness
  /// line from the narrow face to the width centre. The front passes a node when half of its
  /// cell's latent heat is gone (the temperature TFront of the analysis inputs); a surface node,
  /// when it reaches the solidus. Empty before the first analysis.
  std::vector<double> FrontSR, FrontLR, FrontSide;

  double MetallurgicalLengthMax = 0;     ///< greatest end-of-solidification distance, mm
  double LiquidPoolLengthMax = 0;        ///< greatest end-of-liquid distance, mm
  double MetallurgicalLengthCenter = 0;  ///< end of solidification at node (0, nh div 2), mm
  double LiquidPoolLengthCenter = 0;     ///< end of liquid at node (0, nh div 2), mm
  double CasTuhnutiMax = 0;              ///< greatest local solidification time, s
  double SolidificationConst = 0;        ///< mm/min^0.5

  double SurfaceTemperatureUnBending = 0;       ///< SR face at the unbending point, °C
  double SurfaceTemperatureEndCage = 0;         ///< SR face at the end of the cage, °C
  double ErrorSurfaceTemperatureUnBending = 0;  ///< deviation from the limits, K
  double ErrorSurfaceTemperatureEndCage = 0;    ///< deviation from the limits, K
  int iUnBending = 0;                           ///< slice of the unbending point
  int iEndCage = 0;                             ///< slice of the end of the cage

  double LimitLiquidLengthMin = 15000;               ///< mm
  double LimitMetalurgicalLengthMax = 21000;         ///< mm
  double LimitSurfaceTemperatureUnBendingMin = 850;  ///< °C
  double LimitSurfaceTemperatureUnBendingMax = 900;  ///< °C
  double LimitSurfaceTemperatureEndCageMin = 700;    ///< °C
  double LimitSurfaceTemperatureEndCageMax = 750;    ///< °C
  /// Demanded surface temperature of each cooling zone (index = zone number − 1), °C.
  TZoneDoubles LimitSurfaceTemperatureSegment = {1060, 1060, 1040, 980, 980, 880, 880,
                                                 850,  850,  800,  800, 750, 750};

  double TeplotniRozdil = 0;  ///< the solver's last temperature difference, K
  /// Simulated time of the run at the output being analysed, s (infinite when not known), set by
  /// the auxiliary pass like TeplotniRozdil.
  double RunTime = std::numeric_limits<double>::infinity();
  int NumberCalculation = 0;  ///< analysed solver results
  double G_CastingSpeed = 0;  ///< casting speed at the last analysis, m/min

  // Segment boundaries.
  std::array<int, kFieldBoundaries> Hranice{};      ///< slice of each boundary (entry 0: meniscus)
  TBoundaryDoubles SegmentSurfaceTemperature_SR{};  ///< °C
  TBoundaryDoubles SegmentSurfaceTemperature_LR{};  ///< °C
  TBoundaryDoubles SegmentSurfaceTemperature_Side{};  ///< °C
  TBoundaryDoubles SegmentShell_SR{};                 ///< mm
  TBoundaryDoubles SegmentShell_LR{};                 ///< mm
  TBoundaryDoubles SegmentShell_Side{};               ///< mm
  TBoundaryDoubles Tekuta{};                          ///< % of the cross-section not yet solid
  TBoundaryDoubles Tekutalik{};                       ///< % of the cross-section still liquid
  TBoundaryDoubles QSegment{};                        ///< heat released along the segment, J
  TBoundaryDoubles Esuma{};                           ///< heat content of the boundary slice, J

  // Cooling-zone boundaries per face.
  TZoneBoundaries HraniceC_SR{};
  TZoneBoundaries HraniceC_LR{};
  TZoneBoundaries HraniceC_Side{};
  int NuHraniceC_SR = 0;
  int NuHraniceC_LR = 0;
  int NuHraniceC_SIDE = 0;
  TBoundaryDoubles CoolingSurfaceTemperature_SR{};    ///< °C
  TBoundaryDoubles CoolingSurfaceTemperature_LR{};    ///< °C
  TBoundaryDoubles CoolingSurfaceTemperature_Side{};  ///< °C
  TBoundaryDoubles CoolingShell_SR{};                 ///< mm
  TBoundaryDoubles CoolingShell_LR{};                 ///< mm
  TBoundaryDoubles CoolingShell_Side{};               ///< mm

  // Per cooling zone (index = zone number − 1) and face: extent along the strand (caster
  // co-ordinate, mm), nozzle count, distinct nozzle types and their counts.
  TZoneDoubles COZmin_LR{}, COZmax_LR{};
  TZoneDoubles COZmin_SR{}, COZmax_SR{};
  TZoneDoubles COZmin_SIDE{}, COZmax_SIDE{};
  TZoneInts NuTrysek_LR{}, NuTrysek_SR{}, NuTrysek_SIDE{};
  TZoneInts NuRuznychTyTrysek_LR{}, NuRuznychTyTrysek_SR{}, NuRuznychTyTrysek_SIDE{};
  TZoneTypeTable TyTrysek_LR{}, TyTrysek_SR{}, TyTrysek_SIDE{};
  TZoneTypeTable NuTyTrysek_LR{}, NuTyTrysek_SR{}, NuTyTrysek_SIDE{};
  TZoneInts NuTrysek{};               ///< all nozzles of the zone: LR + SR + 2 × side
  TZoneDoubles TemperatureEnd{};      ///< surface temperature at the zone end, °C
  TZoneDoubles TemperatureFall{};     ///< temperature change over the zone, K
  TZoneDoubles TemperatureGrad{};     ///< K/m
  TZoneDoubles TemperatureProfile{};  ///< K²/m²
  TZoneDoubles HeatLost{};            ///< J
  TZoneDoubles G_Flow{};              ///< zone water flow by its cooling curve, l/min

  // Pyrometer slots (see the accessors of TTemperatureFile).
  std::array<double, kFieldPyrometers> MeasurePyrometerTemperature{};    ///< °C
  std::array<double, kFieldPyrometers> CalculatePyrometerTemperature{};  ///< °C
  std::array<double, kFieldPyrometers> ErrorPyrometerTemperature{};      ///< K

  std::vector<double> Erezy;  ///< heat content of each slice, J (nz + 1)
  std::vector<double> Qout;   ///< heat released between slice k and k + 1, J (nz + 1)
};

/// One published state of the store: the results and the temperature field they came from.
/// Immutable once published; readers keep it as long as they need it.
struct TFieldSnapshot : TFieldResults {
  /// The temperature field, node (i, j, k) at ((i·nh + j)·nz + k); empty before a field exists.
  std::shared_ptr<const std::vector<double>> Temperature;

  bool HasField() const {
    return Temperature && !Temperature->empty() &&
           Temperature->size() == static_cast<std::size_t>(nw) * nh * nz;
  }
  bool Contains(int i, int j, int k) const {
    return i >= 0 && i < nw && j >= 0 && j < nh && k >= 0 && k < nz;
  }
  /// T(i, j, k); the caller keeps the indices inside the mesh and checks HasField().
  double T(int i, int j, int k) const {
    return (*Temperature)[(static_cast<std::size_t>(i) * nh + j) * nz + k];
  }
};

/// A nozzle row as the zone bookkeeping reads it.
struct TFieldNozzleRow {
  double Z = 0;          ///< position along the strand, mm from the mould top
  int Zone = 0;          ///< cooling zone, from 1
  int NumberNozzle = 0;  ///< nozzles in the row
  int IDNozzle = 0;      ///< nozzle type, from 1
};

/// What the creation of the arrays reads from the mesh and the plant.
struct TFieldSetup {
  // Mesh (TSlab).
  int nw = 0, nh = 0, nz = 0;
  double dw = 0, dh = 0, dz = 0;             ///< mm
  double Width = 0, Height = 0, Length = 0;  ///< mm
  double Tminimal = 600;                     ///< °C
  double Tmaximal = 1600;                    ///< °C
  // Caster.
  double CasterLength = 0;  ///< mm
  double MouldLevel = 0;    ///< meniscus below the mould top (TMould.Level), mm
  double MoldHeight = 0;    ///< mm
  double EndRadius = 0;     ///< unbending point, from the mould top (TCaster.EndRadius), mm
  double EndCage = 0;       ///< end of the cage, from the mould top (TCaster.EndCage), mm
  /// Entry and exit of each segment slot in use (slot 0 first), mm.
  std::vector<std::array<double, 2>> Segments;
  // Nozzle layout, per face in TSideType order (SmallR, LargeR, Side), rows in layout order.
  std::array<std::vector<TFieldNozzleRow>, 3> Rows;
  int NCircle = 0;  ///< cooling zones
};

/// A pyrometer as the analysis reads it.
struct TFieldPyrometer {
  TOrderType Side = TOrderType::otSmall;
  double Position = 0;  ///< mm from the mould top
};

/// What each analysis reads from the plant, the heat and the steel.
struct TFieldInputs {
  double TL = 1520;         ///< liquidus, °C
  double TS = 1450;         ///< solidus, °C
  /// Temperature at which the steel's enthalpy lies midway between its values at the solidus
  /// and at the liquidus, °C; 0 when unknown (the fronts are then placed at the solidus).
  double TFront = 0;
  double MouldExit = 0;      ///< mould exit below the meniscus, mm (0: unknown)
  double ShellCritical = 0;  ///< shell at the mould exit below which to warn, mm (0: never)
  /// Simulated time since the run started, s (infinite when unknown).
  double RunTime = std::numeric_limits<double>::infinity();
  double MouldLevel = 0;    ///< TMould.Level, mm
  double HeatLevel = 0;     ///< THeat.Level, mm
  double CastSpeed = 0;     ///< m/min
  double Tminimal = 600;    ///< °C
  double Tmaximal = 1600;   ///< °C
  double CasterLength = 0;  ///< mm
  double Width = 0;         ///< mm
  double Height = 0;        ///< mm
  int NSegments = 0;
  int NCircle = 0;
  std::vector<TFieldPyrometer> Pyrometers;  ///< the caster's pyrometers in use
};

class TTemperatureFile : public TFieldResults {
 public:
  TTemperatureFile() = default;
  explicit TTemperatureFile(TInitData* owner) : FOwner(owner) {}
  TTemperatureFile(const TTemperatureFile&) = delete;
  TTemperatureFile& operator=(const TTemperatureFile&) = delete;

  // --- Operations reading the plant through FOwner ---
  /// (Re)creates every array for the current mesh and the geometric bookkeeping; then the
  /// zones' nozzle counts and limits (InitValue) and an initial snapshot.
  void VytvorPole();
  /// Extremes, line arrays, zone flows by their cooling curves.
  void Analyza();
  /// Isolines and every derived result.
  void NajdiIzoCary();

  // --- The same on plain inputs (what the operations above gather) ---
  void VytvorPole(const TFieldSetup& setup);
  void Analyza(const TFieldInputs& in);
  void NajdiIzoCary(const TFieldInputs& in);

  /// Copies the live fields into TemperatureBLOB and EntalphiBLOB (node order of the field files).
  void MoveBLOB();
  /// Sets every node of FEnt to iEnt.
  void InitEnt(double iEnt);
  /// Publishes the current results with TemperatureBLOB as the snapshot readers take. The
  /// auxiliary pass calls it last; VytvorPole calls it for the empty field.
  void Publish();
  /// The last published state (never null after VytvorPole; an empty state before).
  std::shared_ptr<const TFieldSnapshot> Snapshot() const;

  // --- Surface lookups (the boundary assembly and the mould, inside the auxiliary pass or
  // before a run; they take no lock) ---
  /// Fallback surface temperature 1300 − (500 / Length)·z, Length of the mesh.
  double Tsurface(double z) const;
  /// Mean surface temperature between two neighbouring surface nodes at slice ix2; Tsurface(ix2)
  /// without a field, outside the mesh or below Tminimal.
  double GetTSR(int ix1, int ix2) const;
  double GetTLR(int ix1, int ix2) const;
  double GetTSIDE(int ix1, int ix2) const;
  /// T(it, jt, kt) of the last published field; outside the mesh reports 420 and returns Tmin.
  double GetOneTemperature3D(int it, int jt, int kt) const;

  // --- The solver's access to the live enthalpy ---
  double GetEntalpie(int ix1, int ix2, int ix3) const;
  void SetEntalpie(int ix1, int ix2, int ix3, double hodnota);

  /// Takes a whole output of the solver, whose node (i, j, k) lies at (k·nh + j)·nw + i, into
  /// Temperature3D and FEnt. Returns false (and changes nothing) when a size does not match.
  bool StoreSolverField(const std::vector<double>& temperature,
                        const std::vector<double>& enthalpy);

  // --- Pyrometers; an index is clamped into 0 … NumberPyrometers − 1 of the caster ---
  double GetMeasurePyrometerTemperature(int ix) const;
  void SetMeasurePyrometerTemperature(int ix, double value);
  double GetCalculatePyrometerTemperature(int ix) const;
  void SetCalculatePyrometerTemperature(int ix, double value);
  double GetErrorPyrometerTemperature(int ix) const;
  void SetErrorPyrometerTemperature(int ix, double value);

  TInitData* FOwner = nullptr;

  /// Live fields, (nw + 1) × (nh + 1) × (nz + 1): temperature (°C) and volumetric enthalpy
  /// (J/m³). Only indices below nw, nh, nz carry data.
  TArray3D Temperature3D;
  TArray3D FEnt;

  /// Copies of the fields in the node order of the field files; the temperature copy is shared
  /// with the published snapshot and replaced (never changed) by MoveBLOB.
  std::shared_ptr<const std::vector<double>> TemperatureBLOB;
  std::vector<double> EntalphiBLOB;
  std::size_t iDimBLOB = 0;  ///< bytes of each buffer

 private:
  /// The plain inputs gathered through FOwner (missing objects leave the defaults).
  TFieldSetup GatherSetup() const;
  TFieldInputs GatherInputs() const;
  /// Counts, types and limits of the zones from the nozzle rows (after the plain set-up).
  void ApplyZoneNozzles();
  /// Zone water flows by their cooling curves.
  void ZoneFlows(double cast_speed);
  int PyrometerSlot(int ix) const;
  /// Reports a position that falls outside the mesh, once until the arrays are made again.
  void ReportOutside(const std::string& what) const;
  /// Shells at boundary slice `slice` on the three faces from the fronts (kept before a field
  /// has fronts).
  void Shells(int slice, double& sr, double& lr, double& side) const;
  /// FrontSR, FrontLR, FrontSide from the field.
  void PlaceFronts(const TFieldInputs& in);

 public:
  /// Warns (W 477) once when the shell at the mould exit becomes thinner than the critical
  /// value of the inputs, and says so (M 478) when it is thick enough again. Not judged until
  /// the steel in the mould at the start of the run has left it, nor while the surface at the
  /// exit is above the solidus.
  void WatchShell(const TFieldInputs& in);

 private:
  bool shell_thin_ = false;  ///< the last judgement of WatchShell
  /// Moves the end of the liquid core on the centre line from the centre node's liquidus
  /// crossing to where the core closes (LiquidCoreEnd), when the tables' enthalpies are known.
  void PlaceLiquidCoreEnd(const TFieldInputs& in);
  double SurfaceMean(int i1, int j1, int i2, int j2, int k) const;

  void MoveBLOBUnlocked();
  /// The spare copy of `n` values when no reader holds it any more, else null.
  std::shared_ptr<std::vector<double>> TakeSpare(std::size_t n);
  void PublishUnlocked();

  double tminimal_ = 600;  ///< °C, from the last set-up or analysis
  /// The temperature copy before TemperatureBLOB, reused by MoveBLOB once no reader holds it
  /// (a fresh 4 MB buffer each pass costs its page faults and zeroing).
  std::shared_ptr<std::vector<double>> spare_blob_;
  /// Held by every operation that reallocates, writes or reads the live arrays as a whole
  /// (creation, the solver's output, the analysis, the buffers, the publication), so that a
  /// re-creation on another thread can never pull the arrays from under one of them.
  mutable std::mutex field_mutex_;
  mutable std::mutex report_mutex_;
  mutable std::set<std::string> reported_;
  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const TFieldSnapshot> snapshot_ = std::make_shared<TFieldSnapshot>();
};

}  // namespace tavora
