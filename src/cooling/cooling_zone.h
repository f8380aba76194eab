// One secondary-cooling zone (loop): its actual water flow and pressure with their checks, the
// per-nozzle recalculation, and its cooling curve with the three set-point laws.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tavora {

class TInitData;
struct TCoolingProcess;

/// Samples of a logged channel for the steel now inside a zone window: the ring slots from
/// c − iz1 down to c − iz2 + 1 of the channel's history (see RingWindow). Empty when no
/// history is kept.
using TChannelHistory = std::function<std::vector<double>(int channel, int iz1, int iz2)>;

/// Channels the Tavora law averages: casting speed (m/min) and superheat (K). The superheat is
/// channel 508 ("Tsuper"); its neighbour 509 holds the liquidus, whose average in place of the
/// superheat would drive every zone to its maximum flow.
inline constexpr int kChannelCastSpeed = 23;
inline constexpr int kChannelSuperheat = 508;

/// Ring slots of a zone window [iz1, iz2) for the current slice counter c of a history of nz
/// slots: c − iz1 down to c − iz2 + 1, a slot below 0 wrapped by adding nz − 1; slots that
/// still fall outside 0 … nz − 1 are left out.
std::vector<int> RingWindow(int c, int iz1, int iz2, int nz);

class TCoolingZone {
 public:
  static constexpr int kCurvePoints = 11;

  TCoolingZone();  // CreateZone

  /// Actual water flow of the whole zone, l/min (validated).
  double Flow() const { return flow_; }
  void SetFlow(double value);
  /// Actual water pressure (validated; runs the per-nozzle recalculation).
  double PressureWater() const { return pressure_; }
  void SetPressureWater(double value);

  /// Pressure limits from the characteristic of the zone's first nozzle type (once).
  void InitValue();
  /// Per-nozzle recalculation of flow and pressure against the nozzle characteristic.
  void PrepocetNaTrysku();

  /// Set point by piecewise-linear interpolation of the cooling curve, l/min.
  double SetFlowDleKrivky(double iRychlost);
  /// Least-squares parabola through the curve (Aorig, Borig, Corig).
  void SetPolynomOriginal();
  double SetFlowDleABCorig(double iRychlost);
  /// Parabola of the Tavora law and the zone window, from the owner's model.
  void SetTavoraBasic();
  void SetTavoraBasic(const TCoolingProcess& process, int zone_index);
  double SetFlowDleTavora(double iRychlost, double iTsuper, double iTcompute);
  double SetFlowDleTavora(double iRychlost, double iTsuper, double iTcompute,
                          const TCoolingProcess& process, int zone_index,
                          const TChannelHistory& history);

  double GetChC_V(int i) const { return Get(ChC_V_O, i); }
  void SetChC_V(int i, double v) { Set(ChC_V_O, i, v); }
  double GetChC_Flow(int i) const { return Get(ChC_Flow_O, i); }
  void SetChC_Flow(int i, double v) { Set(ChC_Flow_O, i, v); }
  double GetChC_AirP(int i) const { return Get(ChC_AirP_O, i); }
  void SetChC_AirP(int i, double v) { Set(ChC_AirP_O, i, v); }

  TInitData* FOwner = nullptr;
  int IDClass = 0;             ///< zone number quoted in flow and pressure messages
  int IDzone = 0;              ///< zone number, from 1
  std::string Name;
  std::string Experiment;
  int NExperiment = 0;
  double PressureAir = 0;      ///< air pressure
  bool ByPressure = false;     ///< stored only
  std::array<double, 3> BufferFlow{};      ///< last three flow samples, l/min
  std::array<double, 3> BufferPressure{};  ///< last three pressure samples
  double DerivateFlow = 0;
  double DerivatePressure = 0;
  double Tambient = 20;        ///< °C
  double Twater = 20;          ///< °C
  double Speed = 1;            ///< casting speed column of the zone sheet, m/min (stored)
  double Corection = 1;        ///< multiplier of the zone's spray coefficient
  int NumberNozzles = 1;       ///< nozzles fed by the zone
  int NumberTypeNozzle = 1;    ///< 1 or 2 nozzle types
  int TypeNozzle1 = 0;         ///< nozzle type, position in the nozzle list from 1
  int TypeNozzle2 = 0;
  int NuTypeNozzle1 = 0;       ///< nozzles of each type
  int NuTypeNozzle2 = 0;
  double Coef_PF = 1;          ///< pressure coefficient of the first nozzle type
  double Coef_PF_Zone = 1;     ///< expected pressure coefficient of the zone
  double Coef_PF_Exper = 0;    ///< pressure coefficient from measured pressure and flow
  int ModeConversionPressures = 0;  ///< stored only
  double PressurePerNozzle = 0;
  double FlowPerNozzle1 = 0, FlowPerNozzle2 = 0;  ///< l/min
  double PressurePerCharakteristic1 = 0, PressurePerCharakteristic2 = 0;
  double FlowPerCharakteristic1 = 0, FlowPerCharakteristic2 = 0;  ///< l/min
  double PressurePerCharakteristic = 0;
  double pressurePerDemand = 0;  ///< stored only
  double ErrorPressure = 0;      ///< stored only
  double MinFlow = 0, MaxFlow = 0;            ///< l/min
  double MinPressure = 0, MaxPressure = 0;
  double MinAirPressure = 0, MaxAirPressure = 0;
  double SetPointFlow = 0;        ///< set point from the curve, l/min
  double SetPointFlowTavora = 0;  ///< set point from the Tavora law, l/min
  double Flowperkg = 0, SetPointFlowperkg = 0, SetPointFlowTavoraperkg = 0;  ///< l/kg
  int Pripustne = 0;              ///< stored only
  bool InitYes = false;           ///< limits initialised (enables the limit checks)
  int ErrorStatus = 0;            ///< validation status
  int No_CoolingCurve = 0;
  std::array<double, kCurvePoints> ChC_V_O{};     ///< curve speeds, m/min (> 0: a point)
  std::array<double, kCurvePoints> ChC_Flow_O{};  ///< curve flows, l/min
  std::array<double, kCurvePoints> ChC_AirP_O{};  ///< curve air pressures
  double ChK_Min_O = 0, ChK_Max_O = 0;  ///< clamp of every set point, l/min
  double Intensity = 0;           ///< stored only
  double Aorig = 0, Borig = 0, Corig = 0;  ///< curve parabola; (1, 0, 0) = not fitted yet
  double A = 1, B = 0, C = 0;     ///< Tavora parabola; (1, 0, 0) = not fitted yet
  double D = 0, E = 0;            ///< flow shares of superheat and temperature terms, l/min
  double Weight1 = 0.6, Weight2 = 0.1, Weight3 = 0.3;
  double Beta = 0.5;              ///< weight of the averaged casting speed
  double Dorig = 1;               ///< superheat gain
  double Tdefault = 30;           ///< reference superheat, K
  double delta = 1;               ///< weight of the averaged superheat
  double Eorig = 1;               ///< temperature-feedback gain
  double vcast = 0, vcastavg = 1.2, vcasteff = 1.2;  ///< m/min
  double Tsuper = 0, Tsuperavg = 30, Tsupereff = 30;  ///< K
  double Ttarget = 1000;          ///< target surface temperature, °C
  double TCompute = 0;            ///< computed surface temperature at the zone end, °C
  double Terror = 0;              ///< TCompute − Ttarget, K
  int iz1 = 0, iz2 = 0;           ///< first and last strand node of the zone
  int radTavora = 0;              ///< stored only
  std::array<double, kCurvePoints> BetaTavora{};  ///< stored only

 private:
  static double Get(const std::array<double, kCurvePoints>& a, int i) {
    return i >= 0 && i < kCurvePoints ? a[static_cast<std::size_t>(i)] : 0.0;
  }
  static void Set(std::array<double, kCurvePoints>& a, int i, double v) {
    if (i >= 0 && i < kCurvePoints) a[static_cast<std::size_t>(i)] = v;
  }
  /// Fits flow = c0 + c1·v + c2·v² through the points with a positive speed; throws on failure.
  void FitCurve(const std::array<double, kCurvePoints>& flows, double& c0, double& c1,
                double& c2) const;
  /// Pressure coefficient and characteristic pressures of the zone's first nozzle type;
  /// throws when the zone names no type of the nozzle list.
  double NozzleCoefficient() const;
  std::vector<double> NozzlePressures() const;
  int ZoneIndex() const { return IDzone - 1; }

  double flow_ = 0;
  double pressure_ = 0;
};

}  // namespace tavora
