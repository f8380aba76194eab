// Laboratory measurements of a nozzle type: an experiment workbook with the rig and nozzle data,
// the measured characteristic, up to ten experiments (operating points) and, per experiment, a
// sheet of measured heat-transfer coefficients.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cooling/nozzle.h"

namespace tavora {

/// One experiment's coefficient sheet.
class TOneExperiment {
 public:
  TOneExperiment() = default;  // CreateOne

  /// Reads the coefficient sheet. A cell that should hold a number and does not ends the
  /// reading with a warning; what was read stays.
  void SetFromXLS(const Sheet& sheet);

  std::vector<std::string> Name;       ///< column names
  std::vector<double> xCoordinates;    ///< position across the spray per column, mm
  std::vector<double> Tmin, Tmax;      ///< surface-temperature interval per column, °C
  std::vector<double> zCoordinates;    ///< position along the spray per data row, mm
  std::vector<std::vector<double>> Alfa;  ///< [row][column], W/(m²·K)
  int NuColum = 0;  ///< named columns
  int NuBand = 0;   ///< leading columns sharing the first column's position
  int NuPoint = 0;  ///< measuring points = NuColum div NuBand
  int NuZ = 0;      ///< index of the sheet's last used row
  std::vector<double> Tserie;   ///< declared for evaluation; nothing fills it
  std::vector<int> AktSerie;    ///< declared for evaluation; nothing fills it
  std::vector<double> AktAlfa;  ///< declared for evaluation; nothing fills it
};

class TExperiment : public TNozzleParameters {
 public:
  static constexpr int kExperiments = 10;

  TExperiment() = default;  // CreateNozzle

  /// Loads an experiment workbook: the file iFileName (iOut 0) or the .xlsx bytes OutputData
  /// (iOut 1). A workbook that cannot be opened throws WorkbookError to the caller.
  void ReadExperimentExcel(int iOut, std::string_view OutputData, const std::string& iFileName);
  /// Loads an open workbook.
  void ReadExperimentExcel(const Workbook& XLS, const std::string& what = "workbook");

  /// Lays the map grid out like a nozzle type's. The measurements define no distribution over
  /// it, so zv and htc stay 0 (and suma, W 0). Never throws for a grid that fits.
  void InitCalculation(double idx, double idz);

  TInitData* FOwner = nullptr;  ///< the nozzle list does not set it
  std::string NozzleName;
  int Version = 0;
  int NumberPoint = 0;              ///< measuring points
  double DistacePoint = 0;          ///< distance between measuring points, mm
  int NumberTempInterval = 0;       ///< surface-temperature intervals
  int NumberSpeedInterval = 0;      ///< speed intervals
  int NumberExperiment = 0;         ///< experiments in the workbook, at most 10
  double Pitch = 0;                 ///< nozzle pitch on the rig, mm
  std::array<double, kExperiments> DistacePointIndiv{};  ///< individual point distances, mm
  std::array<std::string, kExperiments> NameExperiments;  ///< also the coefficient sheet's name
  std::array<double, kExperiments> FlowExperiments{};         ///< l/min
  std::array<double, kExperiments> SpeedExperiments{};        ///< m/min
  std::array<double, kExperiments> AirPressureExperiments{};
  std::array<double, kExperiments> PressureExperiments{};
  std::array<std::string, kExperiments> HTCExperiments;  ///< "NO": no coefficient sheet
  std::array<std::string, kExperiments> TempExperiments;          ///< stored
  std::array<std::string, kExperiments> DistributionExperiments;  ///< stored
  std::array<std::unique_ptr<TOneExperiment>, kExperiments> DataExperiment;
};

}  // namespace tavora
