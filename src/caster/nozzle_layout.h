// The rows of spray nozzles of the secondary cooling, per strand face (small radius, large
// radius, sides), with the "TAV_NOZZLE_LOC" sheet of the caster workbook.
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

/// One row of nozzles across the strand.
class TRowNozzle {
 public:
  double Z = 0;           ///< position along the strand, mm from the top of the mould
  double Excentric = 0;   ///< eccentricity of the spray pattern, mm
  int NumberNozzle = 0;   ///< nozzles in the row
  std::string Nozzle;     ///< nozzle label (text only)
  int IDNozzle = 0;       ///< nozzle type number, from 1 (type n is entry n - 1 of the types)
  int Zone = 1;           ///< cooling loop feeding the row, from 1 (loop n is zone n - 1)
  double Pitch = 0;       ///< spacing of the nozzles across the row, mm
  double Distance = 200;  ///< spray distance from nozzle to strand surface, mm
  int Experiment = 0;     ///< measured characteristic (experiment) used for the row
  double TAmbient = 20;   ///< ambient temperature, °C (stored only)
  double TSurface = 750;  ///< surface temperature, °C (stored only)
  int Segment = 0;        ///< segment that carries the row
  double Angle = 0;       ///< spray angle of the row, degrees
};

class TNozzleLayout {
 public:
  static constexpr int kFaces = 3;
  /// Row capacity grows in steps of this many rows.
  static constexpr int kGrowth = 10;

  TNozzleLayout();  // CreateLayout

  /// Appends a row with the constructor's defaults to the face.
  void Add(TSideType iSide);
  /// Drops the face's rows.
  void Clear(TSideType iSide);
  /// Row i (from 0) of the face; throws std::out_of_range when i is not below the face's count.
  TRowNozzle& GetNozzle(int i, TSideType iSide);
  const TRowNozzle& GetNozzle(int i, TSideType iSide) const;
  /// Copies row's values into row i of the face (same bounds as GetNozzle).
  void SetNozzle(int i, TSideType iSide, const TRowNozzle& row);
  int GetNuRow(TSideType iSide) const { return FNuRow[static_cast<int>(iSide)]; }
  /// Sets the face's count; rows that do not exist yet are created (a negative count is 0).
  void SetNuRow(TSideType iSide, int count);
  /// Gives the three faces exactly these numbers of rows, the rows reset to an empty state.
  void InitData(int No_MalyR, int No_VelkyR, int No_Bok);

  /// Reads the rows of the container's strand and thickness from the nozzle-row sheet (index
  /// NuList; -1 or a missing sheet ends the reading quietly).
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;

  TInitData* FOwner = nullptr;
  int ActivRow = 0;                         ///< row selected in the editor
  TSideType ActivSide = TSideType::SmallR;  ///< face selected in the editor
  int LenOfRow = kGrowth;                   ///< row capacity

 private:
  std::array<int, kFaces> FNuRow{};
  /// Entry i holds row i of each face; a face's row exists once it has been added.
  std::vector<std::array<std::unique_ptr<TRowNozzle>, kFaces>> FRowNozzle;
};

}  // namespace tavora
