// The mould powder (casting flux): its properties and its sheet of the saved caster workbook.
// Owned by the mould, which uses the viscosity for the powder consumption.
#pragma once

#include <string>

namespace tavora {

class Sheet;
class Workbook;

class TPowder {
 public:
  static constexpr int IDClass = 800300;

  TPowder();  // CreatePowder

  /// Writes the key row and one value row (the heat capacity is not written).
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;
  /// Reads the sheet GetToXLS writes (keys in row 0, values in the last used row), so that a
  /// copy of the caster workbook reproduces the powder; keys it does not know are skipped, a
  /// cell that is no number leaves its field.
  void SetFromXLS(const Sheet& sheet);

  void* FSelf = nullptr;      ///< back-reference slot; never set
  double RatePowder = 0;      ///< powder rate
  int IDpowder = 1;           ///< powder identifier
  std::string NamePowder;     ///< powder name
  double LatentHeatPr = 0;    ///< latent heat
  double ConductivityPr = 0;  ///< thermal conductivity
  double CapacityPr = 0;      ///< heat capacity
  double DensityPowder = 0;   ///< density
  double TliqvidusPr = 0;     ///< liquidus temperature, °C
  double TsolidusPr = 0;      ///< solidus temperature, °C
  double ViscosityPr = 9.0;   ///< viscosity (the consumption divides by its square root)
};

}  // namespace tavora
