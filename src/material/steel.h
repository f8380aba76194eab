// The steel being cast: identity, composition in four parallel sets, phase temperatures from
// the composition, and the temperature-dependent property table (from an analysis text or the
// steel workbook) with the closed-form formula model as the alternative source.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/model_types.h"

namespace tavora {

class TInitData;

class ToSteel {
 public:
  static constexpr int IDClass = 800600;
  /// Row capacity of the property table.
  static constexpr int LenOfVektor = 1001;

  /// One element of the composition: its symbol and the members of its five sets.
  struct Element {
    const char* symbol;
    double ToSteel::*actual;
    double ToSteel::*standard;
    double ToSteel::*min;
    double ToSteel::*max;
    bool ToSteel::*ready;
  };
  /// The 19 elements in the order C, Si, Mn, P, S, Ni, Cu, Cr, Al, Mo, N, Nb, Ti, V, Ca, B, O,
  /// H (the block copied by IDStoSlozeni) and then Co.
  static const std::array<Element, 19>& Elements();

  /// Creation: defaults, the built-in property text (steel 10012) read and evaluated.
  explicit ToSteel(TInitData* owner = nullptr);
  ToSteel(const ToSteel&) = default;
  ToSteel& operator=(const ToSteel&) = default;

  // --- composition and phase temperatures --------------------------------------------------

  /// Liquidus of the current composition, °C; stored into Tlikvidus.
  double GetTlikvidus();
  /// Solidus of the current composition, °C, at least 10 K below the stored liquidus (else
  /// stored liquidus - 20); stored into TSolidus.
  double GetTSolidus();
  /// Carbon equivalent of the actual composition, wt% (a negative result gives C).
  double GetCekvivalent() const;
  /// Steel class of the actual composition; stored into Quality.
  TQuality GetQuality();

  /// Every actual, standard, minimum and maximum content 0; property and IDS rows cleared in
  /// place (their lengths stay).
  void ZeroToComposition();
  /// Range check: readiness flags, LastErrorCode 0, a warning per element out of its range.
  void ControlOfComposition();
  /// The standard contents C ... H (not Co) into the actual contents.
  void IDStoSlozeni();
  /// IDStoSlozeni, then Quality, Tlikvidus and TSolidus in this order.
  void Evalue();

  // --- property-text readers -----------------------------------------------------------------

  /// Reads an analysis text given whole. A text of 9 lines or fewer (or without data rows) is
  /// reported (601) and changes nothing; a header value or a leading temperature that is not a
  /// number throws std::runtime_error and changes nothing.
  void ReadIDSStringS(std::string_view iIDS);
  /// Reads the analysis text file FileName. A missing file only sets IDSYes. Malformed
  /// content throws std::runtime_error and changes nothing.
  void ReadIDS();

  // --- files ---------------------------------------------------------------------------------

  /// Steel workbook "<STEEL_NUMBER>.xlsx" in the settings' output folder (or `folder`); returns
  /// the path written. Failures throw.
  std::filesystem::path WriteToXLSX();
  std::filesystem::path WriteToXLSX(const std::filesystem::path& folder);
  /// Reads the steel workbook FileName. Failures throw; the steel is left unchanged when the
  /// workbook cannot be opened or lacks its sheets.
  void ReadToXLSX();
  /// XML export "<STEEL_NUMBER>.xml" in the settings' output folder (or `folder`).
  std::filesystem::path WriteToXML();
  std::filesystem::path WriteToXML(const std::filesystem::path& folder);
  /// MAT file "<STEEL_NUMBER>.mat" in the current folder (or `folder`); written also when a
  /// step fails (the failure is then thrown after saving).
  std::filesystem::path WriteToMat();
  std::filesystem::path WriteToMat(const std::filesystem::path& folder);

  // --- formula model (C, Si, Mn of the actual composition) -----------------------------------

  double Get_Latentni() const;        ///< J/kg
  double Get_Density(double t);       ///< kg/m³
  double Get_Conductivity(double t);  ///< W/(m·K)
  double Get_Kapacita(double t);      ///< J/(kg·K)
  double Get_Entalpie(double tx);     ///< J/kg

  // --- property table lookups (rows 0 ... NTemperatures - 1, linear interpolation) ----------

  double Get_CapacityIDS(double t) const noexcept { return Lookup(capacity_, t); }
  double Get_ConductivityIDS(double t) const noexcept { return Lookup(conductivity_, t); }
  double Get_DensityIDS(double t) const noexcept { return Lookup(density_, t); }
  double Get_EntalphyIDS(double t) const noexcept { return Lookup(entalphy_, t); }
  double Get_ContractionIDS(double t) const noexcept { return Lookup(contraction_, t); }
  double Get_AlfaIDS(double t) const noexcept { return Lookup(alfa_, t); }
  double Get_ViscosityIDS(double t) const noexcept { return Lookup(viscosity_, t); }

  /// The selectors of the solver: table when IDSYes, formula otherwise.
  double GetVlCapacity(double t) { return IDSYes ? Get_CapacityIDS(t) : Get_Kapacita(t); }
  double GetVlConductivity(double t) {
    return IDSYes ? Get_ConductivityIDS(t) : Get_Conductivity(t);
  }
  double GetVlHustota(double t) { return IDSYes ? Get_DensityIDS(t) : Get_Density(t); }
  double GetVlEntalphy(double t) { return IDSYes ? Get_EntalphyIDS(t) : Get_Entalpie(t); }

  // --- indexed access to the property table: rows >= NTemperatures read 0 / "" and ignore sets

  double GetTemperature(int i) const { return Row(temperature_, i); }
  double GetEntalphy(int i) const { return Row(entalphy_, i); }
  double GetCapacity(int i) const { return Row(capacity_, i); }
  double GetConductivity(int i) const { return Row(conductivity_, i); }
  double GetDensity(int i) const { return Row(density_, i); }
  double GetContraction(int i) const { return Row(contraction_, i); }
  double GetAlfa(int i) const { return Row(alfa_, i); }
  double GetViscosity(int i) const { return Row(viscosity_, i); }
  std::string GetSign(int i) const { return InTable(i) ? sign_[i] : std::string(); }
  int GetZn(int i) const { return InTable(i) ? zn_[i] : 0; }
  void SetTemperature(int i, double v);
  void SetEntalphy(int i, double v) { SetRow(entalphy_, i, v); }
  void SetCapacity(int i, double v) { SetRow(capacity_, i, v); }
  void SetConductivity(int i, double v) { SetRow(conductivity_, i, v); }
  void SetDensity(int i, double v) { SetRow(density_, i, v); }
  void SetContraction(int i, double v) { SetRow(contraction_, i, v); }
  void SetAlfa(int i, double v) { SetRow(alfa_, i, v); }
  void SetViscosity(int i, double v) { SetRow(viscosity_, i, v); }
  void SetSign(int i, const std::string& v) {
    if (InTable(i)) sign_[i] = v;
  }
  void SetZn(int i, int v) {
    if (InTable(i)) zn_[i] = v;
  }

  /// Allocated rows of the property table (LenOfVektor, or n after the file reader).
  int TableLength() const { return static_cast<int>(temperature_.size()); }
  /// Whole columns with all allocated rows (for the exports).
  const std::vector<double>& TemperatureColumn() const { return temperature_; }
  const std::vector<double>& ConductivityColumn() const { return conductivity_; }
  const std::vector<double>& CapacityColumn() const { return capacity_; }
  const std::vector<double>& DensityColumn() const { return density_; }
  const std::vector<double>& EntalphyColumn() const { return entalphy_; }
  const std::vector<double>& ContractionColumn() const { return contraction_; }
  const std::vector<double>& AlfaColumn() const { return alfa_; }
  const std::vector<double>& ViscosityColumn() const { return viscosity_; }

  /// Sum of the event values found in an event text (the two readers number them differently).
  static int EventCodeText(std::string_view sign);
  static int EventCodeFile(std::string_view sign);

  /// The file name of an export: the steel number with path separators and control
  /// characters replaced, so that a number read from a file cannot leave the folder.
  std::string ExportBaseName() const;

  TInitData* FOwner = nullptr;

  int ID_Steel = 10012;  ///< steel identifier
  int Group = 1;         ///< steel group
  std::string STEEL_NUMBER = "1.0012";
  std::string Grade = "C15";
  std::string STANDARD = "ISO";
  TQuality Quality = TQuality::none;  ///< stored class (GetQuality)
  double Tlikvidus = 1536;            ///< stored liquidus, °C (GetTlikvidus)
  double TSolidus = 1480;             ///< stored solidus, °C (GetTSolidus)
  double TlikvidusIDS = 0;            ///< liquidus of the property data (row LIQ), °C
  double TSolidusIDS = 0;             ///< solidus of the property data (row SOL), °C
  double LatentHeat = 267900;         ///< J/kg (stored only)
  bool IDSYes = true;                 ///< property source: true table, false formulas
  std::string FileName;               ///< steel file last chosen (analysis text or workbook)
  int NTemperatures = 0;              ///< rows used by the lookups and exports

  // Actual composition, wt%.
  double C = 0.045, Si = 0.016, Mn = 0.23, P = 0.011, S = 0.013, Ni = 0.021, Cu = 0.021, Cr = 0.021,
         Al = 0.045, Mo = 0.001, N = 0.006, Nb = 0.003, Ti = 0.006, V = 0.008, Ca = 0, B = 0, O = 0,
         H = 0;
  double Co = 0;
  // Standard composition of the property data source, wt%.
  double C_IDS = 0.045, Si_IDS = 0.016, Mn_IDS = 0.23, P_IDS = 0.011, S_IDS = 0.013, Ni_IDS = 0.021,
         Cu_IDS = 0.021, Cr_IDS = 0.021, Al_IDS = 0.045, Mo_IDS = 0.001, N_IDS = 0.006,
         Nb_IDS = 0.003, Ti_IDS = 0.006, V_IDS = 0.008, Ca_IDS = 0, B_IDS = 0, O_IDS = 0, H_IDS = 0;
  double Co_IDS = 0;
  // Admissible range, wt%.
  double C_min = 0, Si_min = 0, Mn_min = 0, P_min = 0, S_min = 0, Ni_min = 0, Cu_min = 0,
         Cr_min = 0, Al_min = 0, Mo_min = 0, N_min = 0, Nb_min = 0, Ti_min = 0, V_min = 0,
         Ca_min = 0, B_min = 0, O_min = 0, H_min = 0, Co_min = 0;
  double C_max = 0, Si_max = 0, Mn_max = 0, P_max = 0, S_max = 0, Ni_max = 0, Cu_max = 0,
         Cr_max = 0, Al_max = 0, Mo_max = 0, N_max = 0, Nb_max = 0, Ti_max = 0, V_max = 0,
         Ca_max = 0, B_max = 0, O_max = 0, H_max = 0, Co_max = 0;
  // Readiness: the actual content lies inside its range.
  bool C_ready = true, Si_ready = true, Mn_ready = true, P_ready = true, S_ready = true,
       Ni_ready = true, Cu_ready = true, Cr_ready = true, Al_ready = true, Mo_ready = true,
       N_ready = true, Nb_ready = true, Ti_ready = true, V_ready = true, Ca_ready = true,
       B_ready = true, O_ready = true, H_ready = true, Co_ready = true;

  // IDS table: data row k of the text counted from the last line up at index k (1 ... nIDS);
  // index 0 only used by the text reader.
  std::vector<double> IDSt, IDSh, IDSc, IDSk, IDSd, IDScont, IDSalfa, IDSV;
  std::vector<int> IDSzn;
  std::vector<std::string> IDSSign;
  int nIDS = 0;
  std::vector<std::string> IDSList;  ///< lines of the text last parsed by the text reader

  /// What a reader parsed, before it goes into the steel (internal to the readers).
  struct ParsedIds;

 private:
  void Commit(ParsedIds&& parsed);
  void ResizeTable(int rows);
  void UpdateAscending();
  void CopyStandardBlock();

  bool InTable(int i) const {
    return i >= 0 && i < NTemperatures && i < static_cast<int>(temperature_.size());
  }
  double Row(const std::vector<double>& v, int i) const { return InTable(i) ? v[i] : 0.0; }
  void SetRow(std::vector<double>& v, int i, double value) {
    if (InTable(i)) v[i] = value;
  }

  /// Linear interpolation in column v over rows 0 ... NTemperatures - 1; no extrapolation.
  /// The first row interval holding t is used; for ascending temperatures that is found by
  /// bisection. An empty table reads 0.
  double Lookup(const std::vector<double>& v, double t) const noexcept {
    const int n = std::min(NTemperatures, static_cast<int>(temperature_.size()));
    if (n <= 0) return 0.0;
    const double* T = temperature_.data();
    if (t >= T[n - 1]) return v[n - 1];
    if (t < T[0]) return v[0];
    int i = -1;
    if (n <= ascending_rows_) {
      i = static_cast<int>(std::upper_bound(T, T + n, t) - T) - 1;
      if (i < 0 || i >= n - 1) return v[0];  // only a NaN gets here
    } else {
      for (int k = 0; k + 1 < n; ++k)
        if (T[k] <= t && t < T[k + 1]) {
          i = k;
          break;
        }
      if (i < 0) return v[0];
    }
    return v[i] + (v[i + 1] - v[i]) * (t - T[i]) / (T[i + 1] - T[i]);
  }

  // Property table, one column per quantity, all of the same length.
  std::vector<double> temperature_, capacity_, conductivity_, density_, entalphy_, contraction_,
      alfa_, viscosity_;
  std::vector<std::string> sign_;
  std::vector<int> zn_;
  int ascending_rows_ = 0;  ///< length of the non-decreasing prefix of temperature_
};

}  // namespace tavora
