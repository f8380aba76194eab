// Spray nozzle types of the secondary cooling: the hydraulic characteristic, the water
// distribution of one nozzle on the strand surface and the heat-transfer coefficient map it gives
// at an operating point, with the "TAV_NOZZLE" sheet of the caster workbook.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tavora {

class Sheet;
class Workbook;
class TInitData;
class TExperiment;

/// The parameter set, characteristic and spray map shared by a nozzle type and the record of its
/// laboratory experiments.
class TNozzleParameters {
 public:
  static constexpr int kCurves = 4;   ///< characteristic curves (air pressures)
  static constexpr int kPoints = 10;  ///< points of the tabulated characteristic
  static constexpr int kSlots = 4;    ///< experiment slots

  TNozzleParameters();

  /// Rebuilds the tabulated characteristic from the flow laws.
  void InitCharacteristic();
  /// Rebuilds htc from zv at the operating point (FlowO, CastingSpeedO, TemperatureWaterO,
  /// TemperatureSurfaceO, Corection). Works in place: no allocation.
  void EvalueFlow();
  /// The correlation for the distribution density iz at the operating point; 0 on failure.
  double EvalueFlowIZ(double iz) const;
  /// Coefficient at x across and z along (mm from the nozzle axis) for surface temperature t,
  /// without Corection; 0 outside the map or on failure. No allocation.
  double GetAlfa(double x, double z, double t) const;
  /// One map value (ixy across, iz along); 0 outside the map.
  double GetHTC(int ixy, int iz) const { return Inside(ixy, iz) ? htc[At(ixy, iz)] : 0.0; }
  double GetIZ(int ixy, int iz) const { return Inside(ixy, iz) ? zv[At(ixy, iz)] : 0.0; }

  // Array accessors: an index out of range reads as 0 and is ignored on writing.
  double GetPressureAir(int i) const { return Ok(i, kCurves) ? PressureAir[i] : 0.0; }
  void SetPressureAir(int i, double v) { if (Ok(i, kCurves)) PressureAir[i] = v; }
  double GetKoef_PF(int i) const { return Ok(i, kCurves) ? Koef_PF[i] : 0.0; }
  void SetKoef_PF(int i, double v) { if (Ok(i, kCurves)) Koef_PF[i] = v; }
  double GetKoef_PFB(int i) const { return Ok(i, kCurves) ? Koef_PFB[i] : 0.0; }
  void SetKoef_PFB(int i, double v) { if (Ok(i, kCurves)) Koef_PFB[i] = v; }
  double GetKoef_AIR(int i) const { return Ok(i, kCurves) ? Koef_AIR[i] : 0.0; }
  void SetKoef_AIR(int i, double v) { if (Ok(i, kCurves)) Koef_AIR[i] = v; }
  double GetKoef_AIRB(int i) const { return Ok(i, kCurves) ? Koef_AIRB[i] : 0.0; }
  void SetKoef_AIRB(int i, double v) { if (Ok(i, kCurves)) Koef_AIRB[i] = v; }
  double GetPressure(int i) const { return Ok(i, kPoints) ? ChPressure[i] : 0.0; }
  void SetPressure(int i, double v) { if (Ok(i, kPoints)) ChPressure[i] = v; }
  double GetFlow(int Index, int IAir) const {
    return Ok(Index, kPoints) && Ok(IAir, kCurves) ? ChFlow[Index][IAir] : 0.0;
  }
  void SetFlow(int Index, int IAir, double v) {
    if (Ok(Index, kPoints) && Ok(IAir, kCurves)) ChFlow[Index][IAir] = v;
  }
  double GetFlowAir(int Index, int IAir) const {
    return Ok(Index, kPoints) && Ok(IAir, kCurves) ? ChFlowAir[Index][IAir] : 0.0;
  }
  void SetFlowAir(int Index, int IAir, double v) {
    if (Ok(Index, kPoints) && Ok(IAir, kCurves)) ChFlowAir[Index][IAir] = v;
  }
  /// Experiment number of slot i: 0 unless i < NumberExperiments.
  int GetExperiment(int i) const;
  /// Stores slot i when i <= NumberExperiments; storing the slot just past the used ones
  /// extends NumberExperiments to it, so that what is stored can be read back.
  void SetExperiment(int i, int value);

  int ID = 0;
  int NumberExperiments = 0;
  std::array<int, kSlots> CislaExperimentu{};
  double Koef_PF_prum = 1.0;  ///< stored
  double Coef_S = 0.005;      ///< exponent scale of the distribution
  double Coef_C = 1.0;        ///< amplitude of the distribution
  double Coef_T = 1.2;        ///< downstream stretch of the distribution
  double Distance = 250;      ///< nozzle-to-surface distance, mm
  double Angle_W = 90;        ///< wide spray angle, degrees (stored)
  double Angle_L = 20;        ///< narrow spray angle, degrees
  double Vz250 = 250;         ///< first reference distance, mm
  double Width250 = 1240;     ///< spray width at Vz250, mm
  double Vz500 = 500;         ///< second reference distance, mm
  double Width500 = 2150;     ///< spray width at Vz500, mm
  double dX = 0.01;           ///< map spacing across the strand, mm
  double dZ = 0.01;           ///< map spacing along the strand, mm
  int HeightYes = 0;          ///< 1: sprays a narrow face (map across the thickness)
  double Leidenfrost = 750;   ///< °C (stored; the correlation uses 750)
  double MaxAirFlow = 16;     ///< stored
  std::array<double, kCurves> PressureAir{};               ///< air pressure of each curve
  std::array<double, kCurves> Koef_PF{0.5, 0, 0, 0};       ///< water law exponent per curve
  std::array<double, kCurves> Koef_PFB{};                  ///< water law factor per curve
  std::array<double, kCurves> Koef_AIR{};                  ///< air law exponent per curve
  std::array<double, kCurves> Koef_AIRB{};                 ///< air law factor per curve
  std::array<double, kPoints> ChPressure{4, 5.66, 8, 9.8, 12.65, 17.89, 0, 0, 0, 0};
  std::array<std::array<double, kCurves>, kPoints> ChFlow{};     ///< water flow, l/min
  std::array<std::array<double, kCurves>, kPoints> ChFlowAir{};  ///< air flow
  double MinPressure = 0, MaxPressure = 0;  ///< pressure range of the characteristic
  double MinFlow = 0, MaxFlow = 0;          ///< flow range, l/min (stored)
  double PressureCharacteristic = 0;        ///< stored
  double FlowCharacteristic = 0;            ///< stored
  int LenChar = 0;                          ///< stored
  double MaxSpeed = 2.0;                    ///< m/min (stored)
  double MinSpeed = 0;                      ///< m/min (stored)
  double LimitX = 0;                        ///< map extent across the strand, mm
  double LimitZ1 = 0, LimitZ2 = 0;          ///< map extents along the strand, mm
  int NX = 0, NZ = 0;                       ///< map points across and along
  /// Map indices of the nozzle axis: the grid runs from -(axis) to +(rest) spacings, so with an
  /// even point count the axis is the lower of the two middle points.
  int AxisX() const { return (NX - 1) / 2; }
  int AxisZ() const { return (NZ - 1) / 2; }
  /// Water distribution per unit flow, [NX][NZ] stored row by row (index ixy * NZ + iz):
  /// FlowO (l/min) * zv is the impingement density in l/(m²·s).
  std::vector<double> zv;
  /// Heat-transfer coefficient map, W/(m²·K), same layout as zv.
  std::vector<double> htc;
  double suma = 0;   ///< integral of the raw distribution, m²
  double W = 0;      ///< normalising factor 1 / suma / 60
  double FlowO = 10;                 ///< operating point: flow through one nozzle, l/min
  double PressureO = 0;              ///< operating point: water pressure (stored)
  double CastingSpeedO = 1.0;        ///< operating point: casting speed, m/min
  double TemperatureWaterO = 15;     ///< operating point: water temperature, °C
  double TemperatureSurfaceO = 800;  ///< operating point: strand surface temperature, °C
  double Corection = 1.0;            ///< multiplier of the map (sheet column "ALFA")
  double KorekceMimoRozsah = 1.0;    ///< stored
  double KorekceRychlost = 1.5;      ///< stored
  double ang = 0, ang_U = 0;         ///< spray half-angle at Distance, rad and degrees
  double b_h = 0, w_h = 0;           ///< footprint across and along at Distance, mm
  std::array<double, 2> mu{};        ///< centre of the distribution (along, across)
  std::array<std::array<double, 2>, 2> sigma{};     ///< covariance, upstream half
  std::array<std::array<double, 2>, 2> sigmaHAT{};  ///< covariance, downstream half
  double B = 0;  ///< slope of the line dividing the halves

 protected:
  /// Steps shared by both map builders: spacing, spray geometry, spreads and the grid (maps
  /// sized and zeroed). Throws std::invalid_argument for a spacing <= 0 or a map too large.
  void LayOutMap(double idx, double idz);
  /// The correlation with the given speed factor, surface temperature and multiplier.
  double Correlation(double density, double ts, double speed_factor, double corr) const;
  double SpeedFactor() const;

  std::size_t At(int ixy, int iz) const {
    return static_cast<std::size_t>(ixy) * static_cast<std::size_t>(NZ) + iz;
  }
  bool Inside(int ixy, int iz) const {
    return ixy >= 0 && ixy < NX && iz >= 0 && iz < NZ &&
           At(ixy, iz) < zv.size() && At(ixy, iz) < htc.size();
  }
  static bool Ok(int i, int n) { return i >= 0 && i < n; }
};

class TNozzle : public TNozzleParameters {
 public:
  TNozzle();  // CreateNozzle
  ~TNozzle();
  TNozzle(const TNozzle&) = delete;
  TNozzle& operator=(const TNozzle&) = delete;

  /// Sets the map spacing (mm), builds zv normalised to the nozzle's flow and a first htc map.
  /// Throws std::runtime_error when the map has no area or the casting speed is not positive,
  /// std::invalid_argument for a spacing <= 0 or a map too large; the caller reports it.
  void InitCalculation(double idx, double idz);

  TInitData* FOwner = nullptr;
  std::string Nozzle;          ///< nozzle name
  std::string FileNozzleName;  ///< experiment workbook, relative to the input folder
  std::unique_ptr<TExperiment> VoExperiment;  ///< measurements loaded from FileNozzleName
};

class TNozzles {
 public:
  TNozzles();  // CreateNozzles
  ~TNozzles();

  int NuNozzle() const { return static_cast<int>(FNozzle.size()); }
  int LenOfNozzle() const { return len_of_nozzle_; }
  /// Appends a default nozzle type (owner set) and returns it.
  TNozzle* Add();
  /// Nozzle type Nc (from 0), nullptr outside the list.
  TNozzle* GetNozzle(int Nc);
  const TNozzle* GetNozzle(int Nc) const;
  /// Replaces type Nc; ignored outside the list.
  void SetNozzle(int Nc, std::unique_ptr<TNozzle> Value);

  /// Appends one nozzle type per data row of the sheet (the list is not cleared first).
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  /// Writes the sheet, rebuilds each type's characteristic and loads each type's experiment
  /// workbook from the input folder when the file exists.
  void GetToXLS(Workbook& XLS, int NuList);
  void GetToXLS(Sheet& sheet);
  /// The name callers of the nozzle list know the writer by.
  void GetFromXLS(Workbook& XLS, int NuList) { GetToXLS(XLS, NuList); }

  TInitData* FOwner = nullptr;

 private:
  int len_of_nozzle_ = 0;
  std::vector<std::unique_ptr<TNozzle>> FNozzle;
};

}  // namespace tavora
