// The secondary cooling below the mould: the list of cooling zones, the water state they share,
// the set points of all zones, the Tavora parameters, and the zone and curve sheets.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cooling/cooling_zone.h"

namespace tavora {

class Sheet;
class Workbook;
class TInitData;
class TRTPID;

/// Where a zone lies along the strand on each face (caster co-ordinate, mm) and whether that
/// face has nozzles in the zone.
struct TZoneExtent {
  bool HasSide = false, HasLR = false, HasSR = false;
  double MinSide = 0, MaxSide = 0;
  double MinLR = 0, MaxLR = 0;
  double MinSR = 0, MaxSR = 0;
};

/// What the set-point laws read from the rest of the model. `TSecondaryCooling::Process`
/// gathers it through the owner; tests may hand one of their own.
struct TCoolingProcess {
  double CastSpeed = 1.0;  ///< m/min
  double Level = 100;      ///< meniscus level, mm below the mould top
  double SuperHeat = 0;    ///< K
  std::array<double, 20> Parameters{0.6, 0.1, 0.3, 0.5, 1, 1, 1, 1, 0.5, 0,
                                    0,   1,   1,   1,   1, 1, 1, 1, 1,   1};
  double dz = 26000.0 / 999;           ///< strand node spacing, mm
  double Width = 1500;                 ///< strand width, mm
  double Height = 205;                 ///< strand thickness, mm
  double Density900 = 0;               ///< steel density at 900 °C, kg/m³
  bool DBYes = false;                  ///< dummy bar in
  double DBLength = 0;                 ///< mm
  bool TailYes = false;                ///< tail out
  double TailLength = 0;               ///< mm
  std::vector<TZoneExtent> Zones;      ///< per zone index
  std::vector<double> TemperatureEnd;  ///< surface temperature at each zone end, °C
  std::vector<double> Ttarget;         ///< demanded surface temperature per zone, °C
};

/// The window [iz1, iz2) of strand nodes a zone covers (0, 0 without nozzles on any face).
void ZoneWindow(const TCoolingProcess& process, int zone_index, int& iz1, int& iz2);

class TSecondaryCooling {
 public:
  static constexpr int IDClass = 800700;

  TSecondaryCooling();  // CreateSecondary
  ~TSecondaryCooling();
  TSecondaryCooling(const TSecondaryCooling&) = delete;
  TSecondaryCooling& operator=(const TSecondaryCooling&) = delete;

  // Zone list (0-based; an index outside the list gives nullptr / is ignored).
  TCoolingZone* Add();
  void Clear();
  void Delete(int Nc);
  TCoolingZone* GetZone(int index) const;
  void SetZone(int index, std::unique_ptr<TCoolingZone> value);
  /// Clears the list and creates Nu_Loop zones with their defaults.
  void InitLoop(int Nu_Loop);

  /// Number of zones; a new count adds default zones or drops the last ones (never below 0).
  int NCircle() const { return static_cast<int>(zones_.size()); }
  void SetNCircle(int value);
  int ActiveCircle() const { return active_; }
  void SetActiveCircle(int value) { active_ = value < 0 ? 0 : value; }
  double FlowTotal() const { return flow_total_; }
  void SetFlowTotal(double value) { flow_total_ = value < 0 ? 0 : value; }
  double Tambient() const { return tambient_; }
  void SetTambient(double value);
  double Twater() const { return twater_; }
  void SetTwater(double value);
  double pwater() const { return pwater_; }
  void Setpwater(double value);

  /// Loads the Tavora parameters of every zone.
  void InitParametersLoop();
  void InitParametersLoop(const TCoolingProcess& process);
  /// Highest casting speed the set-point laws compute at, m/min: 2, or the fastest curve point
  /// of any zone when a plant's curves reach beyond it.
  double LawSpeedLimit() const;
  /// Set points of all zones.
  void CalculationCooling();
  void CalculationCooling(const TCoolingProcess& process);

  /// What the laws read from the owner's heat, strand, field store, solver and steel. The
  /// superheat (which reports when the casting temperature is at or below the liquidus) is
  /// read only when asked for.
  TCoolingProcess Process(bool with_superheat = true) const;
  /// Channel histories for the zone windows; without one the window averages fall back to the
  /// current values.
  TChannelHistory ChannelHistory;

  /// Zone sheet ("TAV_SEC_COOLING").
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;
  /// Curve sheet ("TAV_PRACT_COOL_LOOP"); GetCurveFromXLS writes.
  void SetCurveFromXLS(const Workbook& XLS, int Curve, int NuList);
  void SetCurveFromXLS(const Sheet& sheet, int Curve);
  void GetCurveFromXLS(Workbook& XLS, int Curve, int NuList) const;
  void GetCurveFromXLS(Sheet& sheet, int Curve) const;

  TInitData* FOwner = nullptr;
  bool RadiaceYes = true;                       ///< radiation to the surroundings on
  double RadiaceEmisivita = 0.8;                ///< surface emissivity
  double RadiaceTokoli = 30;                    ///< surroundings for radiation, °C
  double RadiaceTpovrch = 1000;                 ///< reference surface temperature, °C
  int NuChladiciKrivka = 0;                     ///< cooling curve in use
  std::string NazevChladiciKrivka;              ///< its name
  double Intenzita = 0;                         ///< stored only
  int ErrorStatus = 0;                          ///< last validation status
  std::array<std::unique_ptr<TRTPID>, 2> BPID;  ///< two PID controllers (unused elsewhere)
  std::array<double, 11> ChC_V{}, ChC_Flow{}, ChC_Min{}, ChC_Max{};  ///< stored only

 private:
  int GlobalStrand() const;
  int GlobalThickness() const;

  std::vector<std::unique_ptr<TCoolingZone>> zones_;
  int active_ = 0;
  double flow_total_ = 0;
  double pwater_ = 0;
  double tambient_ = 0;
  bool speed_outside_reported_ = false;  ///< E 425 said for the present excursion
  double twater_ = 0;
};

}  // namespace tavora
