/*
 * Supplies the catalogue column names of a steel grade and the grade's constructor. The names come
 * from one function-local constant array, so every caller gets a reference to the same 54 entries,
 * valid for the whole run. The constructor keeps all in-class defaults of the header and only sets
 * LastErrorCode to 0.
 */
#include "material/steel_grade.h"

#include "app/report_message.h"

namespace tavora {

// The order is fixed: 16 identity, class and property columns from STEEL_ID to CEQV, then two
// composition columns per element, with the maximum before the minimum. The count works out as 16
// + 19 × 2 = 54, the array size.
const std::array<std::string_view, 54>& ToSteelGrade::CatalogueColumns() {
  // Here Co follows Cr, unlike the element lists of the steel files, which end with Co. A column's
  // position therefore cannot be turned into an element index of those lists by arithmetic alone.
  static constexpr std::array<std::string_view, 54> kColumns = {"STEEL_ID",
                                                                "STEEL_NUMBER",
                                                                "STEEL_GRADE",
                                                                "STEEL_STANDARD",
                                                                "DESCRIPTION_ENG",
                                                                "DESCRIPTION_LOC",
                                                                "GROUP",
                                                                "GROUP_NAME",
                                                                "STAINLESS",
                                                                "LIQ_TEMP",
                                                                "SOL_TEMP",
                                                                "DENSITY",
                                                                "LATENTHEAT",
                                                                "PRACTICE_CODE_CC",
                                                                "DATA",
                                                                "CEQV",
                                                                "C_max",
                                                                "C_min",
                                                                "Si_max",
                                                                "Si_min",
                                                                "Mn_max",
                                                                "Mn_min",
                                                                "P_max",
                                                                "P_min",
                                                                "S_max",
                                                                "S_min",
                                                                "Ni_max",
                                                                "Ni_min",
                                                                "Cu_max",
                                                                "Cu_min",
                                                                "Cr_max",
                                                                "Cr_min",
                                                                "Co_max",
                                                                "Co_min",
                                                                "Al_max",
                                                                "Al_min",
                                                                "Mo_max",
                                                                "Mo_min",
                                                                "N_max",
                                                                "N_min",
                                                                "Nb_max",
                                                                "Nb_min",
                                                                "Ti_max",
                                                                "Ti_min",
                                                                "V_max",
                                                                "V_min",
                                                                "Ca_max",
                                                                "Ca_min",
                                                                "B_max",
                                                                "B_min",
                                                                "O_max",
                                                                "O_min",
                                                                "H_max",
                                                                "H_min"};
  // A static constexpr local lives until the program ends, so the returned reference never
  // dangles.
  return kColumns;
}

// Only LastErrorCode is set here. Identity, temperatures and composition take their values from
// the member initializers, for example Grade "C15", C 0.045 wt% and Tlikvidus 1536 °C.
ToSteelGrade::ToSteelGrade() { LastErrorCode = 0; }

}  // namespace tavora
