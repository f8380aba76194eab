// One entry of a catalogue of steel grades: identity, descriptions, class, phase temperatures,
// physical constants and the composition with its ranges. Plain stored values; nothing is
// computed from the composition.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/model_types.h"

namespace tavora {

class ToSteelGrade {
 public:
  static constexpr int IDClass = 0;

  /// Catalogue columns of a grade, in order (54 names).
  static const std::array<std::string_view, 54>& CatalogueColumns();

  ToSteelGrade();  ///< all defaults; LastErrorCode 0

  int ID_Steel = 0;
  std::string STEEL_NUMBER = "1.0012";
  int Group = 1;
  std::string Groupname;
  std::string Grade = "C15";
  std::string STANDARD = "ISO";
  std::string DESCRIPTION_ENG;
  std::string DESCRIPTION_LOC;
  TQuality Quality = TQuality::none;
  double Tlikvidus = 1536;     ///< °C
  double TSolidus = 1480;      ///< °C
  double Density = 0;          ///< kg/m³
  double LatentHeat = 267900;  ///< J/kg
  int PracticeCode = 0;
  double Cekvivalent = 0;  ///< wt% (stored)

  // Composition, wt%.
  double C = 0.045, Si = 0.016, Mn = 0.23, P = 0.011, S = 0.013, Ni = 0.021, Cu = 0.021, Cr = 0.021,
         Al = 0.045, Mo = 0.001, N = 0.006, Nb = 0.003, Ti = 0.006, V = 0.008, Ca = 0, B = 0, O = 0,
         H = 0, Co = 0;
  double C_min = 0, Si_min = 0, Mn_min = 0, P_min = 0, S_min = 0, Ni_min = 0, Cu_min = 0,
         Cr_min = 0, Al_min = 0, Mo_min = 0, N_min = 0, Nb_min = 0, Ti_min = 0, V_min = 0,
         Ca_min = 0, B_min = 0, O_min = 0, H_min = 0, Co_min = 0;
  double C_max = 0, Si_max = 0, Mn_max = 0, P_max = 0, S_max = 0, Ni_max = 0, Cu_max = 0,
         Cr_max = 0, Al_max = 0, Mo_max = 0, N_max = 0, Nb_max = 0, Ti_max = 0, V_max = 0,
         Ca_max = 0, B_max = 0, O_max = 0, H_max = 0, Co_max = 0;

  std::string FileName;
};

}  // namespace tavora
