// Support rollers of the caster, one roller per row and face, with the heat each takes from
// the strand, and the "TAV_ROLLER_LOC" sheet of the caster workbook.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/model_types.h"

namespace tavora {

class Sheet;
class Workbook;
class TInitData;

class TRoller {
 public:
  TRoller() = default;  // CreateRoller

  int Tag() const { return tag_; }
  /// Heat taken from the strand by the last EvalueQflow, W.
  double QFlow() const { return QFlow_; }

  /// Heat the roller takes by convection and radiation over half its surface. A roller colder
  /// than its surroundings (negative convective part) keeps the previous value. No allocation.
  void EvalueQflow();

  double Z = 0.0;           ///< position along the caster, mm from the mould top
  int Number = 0;           ///< row number
  double Diameter = 0.0;    ///< mm
  int RollerType = 0;
  double Length = 0.0;      ///< mm
  double TempRoller = 0.0;  ///< roller surface temperature, °C
  double T_Amb = 0.0;       ///< ambient temperature, °C
  double HTC = 0.0;         ///< heat-transfer coefficient roller -> ambient
  double HTCOut = 0.0;      ///< stored
  double Gap = 0.0;         ///< roller gap, mm (stored)
  std::string Name;
  int Segment = 0;          ///< segment number

 private:
  int tag_ = 3269009;
  double QFlow_ = 0.0;
};

class TRollers {
 public:
  static constexpr int kWaterCircuits = 20;
  /// Most rows one face may hold (a caster has about a hundred).
  static constexpr int kMaxRows = 10000;

  TRollers();  // CreateRollers

  int Tag() const { return tag_; }

  /// Appends a default roller to the next row of the side and returns it.
  TRoller* Add(TSideType iSide);
  /// Removes row Nc of the side; later rows move up. An index outside the side is ignored.
  void Delete(int Nc, TSideType iSide);
  void Clear(TSideType iSide);
  /// Roller of row `index` (from 0) of the side, nullptr outside the side's rows.
  TRoller* GeTRoller(int index, TSideType index2);
  const TRoller* GeTRoller(int index, TSideType index2) const;
  /// Copies the values into row `index` of the side; ignored outside the side's rows.
  void SeTRoller(int index, TSideType index2, const TRoller& value);
  int GetNuRow(TSideType index) const { return NuRow[Idx(index)]; }
  /// Sets the row count of a side (bounded to 0 .. kMaxRows); new rows get default rollers.
  void SetNuRow(TSideType index, int value);

  /// Creates the given numbers of rollers per side (Number = 0-based row index, all else 0).
  /// A count above kMaxRows is bounded to it with a warning.
  void InitData(int No_SmallR, int No_LargeR, int No_Bok);

  /// Reads sheet NuList of XLS; an index outside the workbook ends the reading quietly.
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;

  TInitData* FOwner = nullptr;

  int ActivRow = 0;                           ///< stored
  TSideType ActivSide = TSideType::SmallR;    ///< stored
  int LenOfRow = 10;                          ///< row capacity, grown in steps of 10

  double TemperatureInputWater = 15;    ///< roller cooling water inlet, °C
  double PressureInputWater = 100;      ///< kPa
  double WaterFlowPerAllRoller = 1000;  ///< l/min
  std::array<double, kWaterCircuits> WaterFlow{};               ///< per circuit, l/min
  std::array<double, kWaterCircuits> WaterPressure{};           ///< per circuit, kPa
  std::array<double, kWaterCircuits> TemperatureOutputWater{};  ///< per circuit, °C

 private:
  static int Idx(TSideType side) { return static_cast<int>(side); }
  void EnsureCapacity(int rows);

  int tag_ = 3269010;
  /// roller [row][side]; a slot is filled for rows below the side's count.
  std::vector<std::array<std::unique_ptr<TRoller>, 3>> FRoller;
  std::array<int, 3> NuRow{};
};

}  // namespace tavora
