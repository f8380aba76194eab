// The water-cooled mould: the heat each face removes (from the water or from the casting speed),
// the oscillation quantities, and the maps of heat flux and heat-transfer coefficient that the
// boundary assembly lays over the first metres of the strand.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavora {

class Sheet;
class Workbook;
class TInitData;
class TPowder;

using T1Ddouble = std::vector<double>;
using T2Ddouble = std::vector<std::vector<double>>;

/// A mould computation that cannot give a sound result (a division by zero on the way).
class MouldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the mould computations read from the rest of the model. `TMould::Surroundings` gathers
/// it through the owner; tests and editors may hand one of their own.
struct TMouldSurroundings {
  double MoldHeight = 900;  ///< mould height, mm
  double Level = 100;       ///< meniscus level below the mould top, mm
  double Width = 1500;      ///< strand width, mm
  double Height = 205;      ///< strand thickness, mm
  int nw = 32;              ///< nodes across the half width
  int nh = 29;              ///< nodes across the thickness
  double dw = 750.0 / 31;   ///< node spacing across the half width, mm
  double dh = 205.0 / 28;   ///< node spacing across the thickness, mm
  double dz = 26000.0 / 999;  ///< node spacing along the strand, mm
  double CastSpeed = 1.0;   ///< m/min
  /// Strand surface temperature (°C) at node i across and length node iz, per face.
  std::function<double(int i, int iz)> TSR, TLR, TSide;
};

class TMould {
 public:
  static constexpr int IDClass = 800300;
  static constexpr int kBreakSlots = 50;

  TMould();  // CreateMould
  ~TMould();
  TMould(const TMould&) = delete;
  TMould& operator=(const TMould&) = delete;

  /// Meniscus level, mm below the mould top: the heat's level, 100 without a heat object.
  double Level();
  double DtSR() const;
  double DtLR() const;
  double DtLEFT() const;
  double DtRIGHT() const;

  /// Negative-strip time, s (computed, stored and returned).
  double Tstrip();
  /// Depth of the oscillation marks, mm, from the stored negative-strip time.
  double Dmarks();
  /// Mould-powder consumption, kg/m².
  double Qpowder();
  /// The same three at a given casting speed (m/min).
  double Tstrip(double cast_speed);
  double Dmarks(double cast_speed);
  double Qpowder(double cast_speed);

  /// Heat removed by each face, mean fluxes and mean coefficients.
  void CalculationHeatFlow();
  void CalculationHeatFlow(const TMouldSurroundings& s);
  /// The maps; follows CalculationHeatFlow. Each face stands alone: a face whose water removes
  /// no heat is mapped with the default water data ("W" 880), a face whose map cannot be built
  /// keeps its previous maps while their shape fits, none otherwise ("E" 881). Throws
  /// MouldError when the mould or the mesh leaves nothing to map; all maps then stay.
  void CalculationDistributionHeatFlow();
  void CalculationDistributionHeatFlow(const TMouldSurroundings& s);
  /// Both computations in one guarded block: a failure reports "E" 871 and keeps the previous
  /// maps. Returns false on failure.
  bool CalculationMould();
  bool CalculationMould(const TMouldSurroundings& s);

  /// What the computations read from the owner's strand, caster, heat and field store.
  TMouldSurroundings Surroundings();

  /// Mould sheet ("TAV_MOLD", index NuList) and distribution sheet ("TAV_MOLD_DISTRIBUTION",
  /// index NuList1); a negative index skips that sheet quietly.
  void SetFromXLS(const Workbook& XLS, int NuList, int NuList1);
  void GetToXLS(Workbook& XLS, int NuList, int NuList1) const;
  /// The mould sheet's row of this strand and thickness: its water data become the operating
  /// values as well as the stored ones.
  void SetMouldFromXLS(const Sheet& sheet);
  void SetDistributionFromXLS(const Sheet& sheet);
  void GetMouldToXLS(Sheet& sheet) const;
  void GetDistributionToXLS(Sheet& sheet) const;
  /// Breakout sheet ("TAV_BPS"), read only.
  void SetBPSFromXLS(const Workbook& XLS, int NuList);
  void SetBPSFromXLS(const Sheet& sheet);
  /// Writes the breakout sheet SetBPSFromXLS reads (for the copy of the caster workbook): per
  /// level and face the slots up to the last one holding a value.
  void GetBPSToXLS(Sheet& sheet) const;

  // Breakout thresholds; face suffixes SR, LR, LV (left), PV (right); index from 0. An index
  // outside the store reads 0 and is ignored on writing.
  double GetBreakPSTHiSR(int i) const { return Get(BPS_THi[0], i); }
  double GetBreakPSTHiLR(int i) const { return Get(BPS_THi[1], i); }
  double GetBreakPSTHiLV(int i) const { return Get(BPS_THi[2], i); }
  double GetBreakPSTHiPV(int i) const { return Get(BPS_THi[3], i); }
  double GetBreakPSTLowSR(int i) const { return Get(BPS_TLow[0], i); }
  double GetBreakPSTLowLR(int i) const { return Get(BPS_TLow[1], i); }
  double GetBreakPSTLowLV(int i) const { return Get(BPS_TLow[2], i); }
  double GetBreakPSTLowPV(int i) const { return Get(BPS_TLow[3], i); }
  double GetBreakPSZHiSR(int i) const { return Get(BPS_ZHi[0], i); }
  double GetBreakPSZHiLR(int i) const { return Get(BPS_ZHi[1], i); }
  double GetBreakPSZHiLV(int i) const { return Get(BPS_ZHi[2], i); }
  double GetBreakPSZHiPV(int i) const { return Get(BPS_ZHi[3], i); }
  double GetBreakPSZLowSR(int i) const { return Get(BPS_ZLow[0], i); }
  double GetBreakPSZLowLR(int i) const { return Get(BPS_ZLow[1], i); }
  double GetBreakPSZLowLV(int i) const { return Get(BPS_ZLow[2], i); }
  double GetBreakPSZLowPV(int i) const { return Get(BPS_ZLow[3], i); }
  void SetBreakPSTHiSR(int i, double v) { Set(BPS_THi[0], i, v); }
  void SetBreakPSTHiLR(int i, double v) { Set(BPS_THi[1], i, v); }
  void SetBreakPSTHiLV(int i, double v) { Set(BPS_THi[2], i, v); }
  void SetBreakPSTHiPV(int i, double v) { Set(BPS_THi[3], i, v); }
  void SetBreakPSTLowSR(int i, double v) { Set(BPS_TLow[0], i, v); }
  void SetBreakPSTLowLR(int i, double v) { Set(BPS_TLow[1], i, v); }
  void SetBreakPSTLowLV(int i, double v) { Set(BPS_TLow[2], i, v); }
  void SetBreakPSTLowPV(int i, double v) { Set(BPS_TLow[3], i, v); }
  void SetBreakPSZHiSR(int i, double v) { Set(BPS_ZHi[0], i, v); }
  void SetBreakPSZHiLR(int i, double v) { Set(BPS_ZHi[1], i, v); }
  void SetBreakPSZHiLV(int i, double v) { Set(BPS_ZHi[2], i, v); }
  void SetBreakPSZHiPV(int i, double v) { Set(BPS_ZHi[3], i, v); }
  void SetBreakPSZLowSR(int i, double v) { Set(BPS_ZLow[0], i, v); }
  void SetBreakPSZLowLR(int i, double v) { Set(BPS_ZLow[1], i, v); }
  void SetBreakPSZLowLV(int i, double v) { Set(BPS_ZLow[2], i, v); }
  void SetBreakPSZLowPV(int i, double v) { Set(BPS_ZLow[3], i, v); }

  TInitData* FOwner = nullptr;
  std::unique_ptr<TPowder> VoPowder;  ///< the mould powder

  // Configuration.
  int Mold_Type = 0;            ///< 0 "Plate", 1 "Tube"
  double Amplitude = 12;        ///< oscillation amplitude, mm
  double Frequency = 75;        ///< oscillation frequency, cycles/min
  double Contraction = 0;       ///< stored only
  int distributionType = 1;     ///< MOLD_DISTR_TYPE written with the distribution sheet
  int IDpowder = 0;             ///< mould powder identifier
  double NegativeStrip = 10;    ///< stored only
  double Thickness = 203;       ///< strand thickness of the mould row read, mm
  double ActualWidth = 1530;    ///< mould width, mm
  int WidthChangeMode = 0;      ///< stored only
  double OldWidth = 1530;       ///< mm, stored only
  double NewWidth = 1530;       ///< mm, stored only
  int TokBySpeedYes = 0;        ///< 0 "Water flows", 1 "By casting speed"
  double A_SR = 2688000, A_LR = 2688000, A_Left = 2688000, A_Right = 2688000;  ///< W/m²
  double B_SR = 263630, B_LR = 263630, B_Left = 263630, B_Right = 263630;  ///< W/(m²·s^0.5)
  double TwInput = 0;           ///< common inlet water temperature, °C
  double PressureWaterInput = 0;  ///< stored only
  double TwInputSR = 34.6, TwOutputSR = 39.5, FlowSR = 2560;  ///< °C, °C, l/min
  double TwInputLR = 34.6, TwOutputLR = 39.5, FlowLR = 2560;  ///< °C, °C, l/min
  double TwInputLEFT = 34.6, TwOutputLEFT = 39.5, FlowLEFT = 400;  ///< °C, °C, l/min
  double TwInputRIGHT = 34.6, TwOutputRIGHT = 39.5, FlowRIGHT = 400;  ///< °C, °C, l/min
  // Values of the mould sheet, stored and written back only (°C, °C, l/min).
  double defTW_Input_SR = 0, defTW_Output_SR = 0, defFlow_SR = 0;
  double defTW_Input_LR = 0, defTW_Output_LR = 0, defFLOW_LR = 0;
  double defTW_Input_LEFT = 0, defTW_Output_LEFT = 0, defFlow_LEFT = 0;
  double defTW_Input_RIGHT = 0, defTW_Output_RIGHT = 0, defFlow_RIGHT = 0;
  double Level_MIN = 150;       ///< lowest meniscus level, mm below the mould top
  double Level_MAX = 50;        ///< highest meniscus level, mm
  double Level_DEF = 80;        ///< default meniscus level, mm
  double HeatPowder = 10800;    ///< heat taken by the powder, W
  double HeatAmbient = 18000;   ///< heat lost to the surroundings, W
  double deltaTkrys = 1350;     ///< mean flux -> mean coefficient, K

  // Heat balance results.
  double dtSR = 0, dtLR = 0, dtRIGHT = 0, dtLEFT = 0;  ///< water temperature rise, K
  double QSR = 0, QLR = 0, QRIGHT = 0, QLEFT = 0;      ///< face heat, W
  double AreaSR = 0, AreaLR = 0, AreaRg = 0, AreaLf = 0;  ///< active face area, m²
  double mQSR = 0, mQLR = 0, mQRIGHT = 0, mQLEFT = 0;  ///< mean heat flux, W/m²
  double HTCSR = 0, HTCLR = 0, HTCRIGHT = 0, HTCLEFT = 0;  ///< mean coefficient, W/(m²·K)
  double Qoverall = 0;          ///< total heat removed by the mould, W
  double FTstrip = 0;           ///< negative-strip time, s
  double FDmarks = 0;           ///< oscillation-mark depth, mm
  double FQprasku = 0;          ///< powder consumption, kg/m²

  // Breakout thresholds [face SR, LR, left, right][slot].
  using BreakArray = std::array<std::array<double, kBreakSlots>, 4>;
  BreakArray BPS_ZHi{}, BPS_XHi{}, BPS_HHi{}, BPS_THi{};
  BreakArray BPS_ZLow{}, BPS_XLow{}, BPS_HLow{}, BPS_TLow{};
  int NBreakPS_SR = 0, NBreakPS_LR = 0, NBreakPS_LV = 0, NBreakPS_PR = 0;

  // Distribution grid per group 0 SR, 1 LR, 2 narrow side, 3 left (stored only): heights of
  // the rows (mm from the mould top), positions across (mm) and relative weights [row][column].
  using Rows = std::array<double, 7>;
  using Columns = std::array<double, 5>;
  using Weights = std::array<std::array<double, 5>, 7>;
  Rows Z0{}, Z1{}, Z2{}, Z3{};
  Columns x0{}, x1{}, x2{}, x3{};
  Weights Weight0{}, Weight1{}, Weight2{}, Weight3{};
  std::array<double, 20> Texp0{}, Texp1{}, Texp2{}, Texp3{};  ///< not used
  /// Group g (0 … 3) of the grid.
  Rows& Zg(int g) { return *Zs()[g & 3]; }
  const Rows& Zg(int g) const { return *const_cast<TMould*>(this)->Zs()[g & 3]; }
  Columns& xg(int g) { return *xs()[g & 3]; }
  const Columns& xg(int g) const { return *const_cast<TMould*>(this)->xs()[g & 3]; }
  Weights& Weightg(int g) { return *Ws()[g & 3]; }
  const Weights& Weightg(int g) const { return *const_cast<TMould*>(this)->Ws()[g & 3]; }

  // Distribution results.
  int nw_m = 0, nh_m = 0, nz_m = 0;
  T2Ddouble AlfaMR, AlfaVR, AlfaBok;    ///< [iz][i], W/(m²·K)
  T2Ddouble QtokMR, QtokVR, QtokBok;    ///< [iz][i], W/m²
  T1Ddouble TokoliSR, TokoliLR, TokoliBok;  ///< [iz], °C
  T2Ddouble T_SR, T_LR, T_Side;         ///< [iz][i], °C
  bool RozlozeniVypocteno = false;

 private:
  static double Get(const std::array<double, kBreakSlots>& a, int i) {
    return i >= 0 && i < kBreakSlots ? a[static_cast<std::size_t>(i)] : 0.0;
  }
  static void Set(std::array<double, kBreakSlots>& a, int i, double v) {
    if (i >= 0 && i < kBreakSlots) a[static_cast<std::size_t>(i)] = v;
  }
  std::array<Rows*, 4> Zs() { return {&Z0, &Z1, &Z2, &Z3}; }
  std::array<Columns*, 4> xs() { return {&x0, &x1, &x2, &x3}; }
  std::array<Weights*, 4> Ws() { return {&Weight0, &Weight1, &Weight2, &Weight3}; }
  double CastSpeed() const;
  double PowderViscosity() const;
  int GlobalStrand() const;
  int GlobalThickness() const;
  /// Faults of the last distribution per face (SR, LR, side; bits, 0 none), so that a fault
  /// standing over many assemblies is reported once.
  std::array<unsigned, 3> FaceFault{};
  bool StripFailed = false;  ///< the last negative-strip time failed (reported)
};

}  // namespace tavora
