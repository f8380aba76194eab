// The continuous-casting machine being modelled: the lengths and radii of the parts that the
// strand passes from the top of the mould to the torch-cutting zone, the counts that size the
// other equipment objects, the pyrometers, and the segment list. Reads and writes the
// "TAV_CASTER", "TAV_STRAND" and "TAV_PYROMETERS" sheets of the caster workbook.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/model_types.h"
#include "caster/segments.h"

namespace tavora {

class Sheet;
class Workbook;
class TInitData;

class TCaster {
 public:
  /// Pyrometer slots of the store; pyrometer number n (from 1) lives in slot n - 1.
  static constexpr int kPyrometerSlots = 5;

  TCaster();  // CreateCaster
  ~TCaster();
  TCaster(const TCaster&) = delete;
  TCaster& operator=(const TCaster&) = delete;

  /// End of the unbending zone, whole mm; also kept in FEndRadius.
  double EndRadius();
  /// End of the last cage, whole mm; also kept in FEndCage.
  double EndCage();
  /// Total length of the machine, whole mm; also kept in FLength.
  double Length();

  /// Pyrometer slot accessors: an index below 0 is taken as 0, one above NumberPyrometers as
  /// NumberPyrometers, and never beyond the last slot of the store.
  TOrderType GetSidePyrometers(int i) const { return SidePyrometers[PyrometerSlot(i)]; }
  void SetSidePyrometers(int i, TOrderType side) { SidePyrometers[PyrometerSlot(i)] = side; }
  double GetPozitionPyrometers(int i) const { return PozitionPyrometers[PyrometerSlot(i)]; }
  void SetPozitionPyrometers(int i, double pos) { PozitionPyrometers[PyrometerSlot(i)] = pos; }
  int PyrometerSlot(int i) const;

  /// Number of pyrometers in use; a value outside 0 .. kPyrometerSlots is refused with a
  /// warning and bounded to the store.
  void SetNumberPyrometers(int value);

  /// Reads the caster sheet (NuList), the strand sheet (NuList2) and the pyrometer sheet
  /// (NuList3); an index of -1 (no such sheet) ends the reading quietly.
  void SetFromXLS(const Workbook& XLS, int NuList, int NuList2, int NuList3);
  /// Writes the same three sheets.
  void GetToXLS(Workbook& XLS, int NuList, int NuList2, int NuList3);

  // The three sheets one by one (the workbook forms above call these).
  void ReadCasterSheet(const Sheet& sheet);
  void ReadStrandSheet(const Sheet& sheet);
  void ReadPyrometerSheet(const Sheet& sheet);
  void WriteCasterSheet(Sheet& sheet) const;
  void WriteStrandSheet(Sheet& sheet) const;
  void WritePyrometerSheet(Sheet& sheet) const;

  TInitData* FOwner = nullptr;
  int ID = 0;                        ///< caster identifier ("CASTER_ID")
  std::string Name = "Slab Caster";  ///< caster name (also in the saved workbook's name)
  int NuStrand = 2;                  ///< number of strands of the machine
  int Strand = 1;                    ///< the strand this model describes
  TCasterType CasterType = TCasterType::ctSlab;
  double MoldHeight = 900;         ///< mm
  double MoldUppPart = 0;          ///< top part of the mould, mm (edited and shown only)
  double Length_Top_Straight = 0;  ///< straight part below the mould, mm
  double Top_CURVE_PART = 0;       ///< length of the upper (bending) curve, mm
  double Top_Angle = 0;            ///< angle of the upper curve, degrees
  double Radius = 8000;            ///< radius of the main arc, mm
  double Angle = 65.3091;          ///< angle of the main arc, degrees
  double Bottom_Curve_Part = 0;    ///< length of the lower (unbending) curve, mm
  double BOTTOM_Angle = 0;         ///< angle of the lower curve, degrees
  double StraightPart = 700;       ///< straight cage after the unbending, mm
  double Burning = 1355;           ///< torch-cutting zone, mm
  double FLength = 26000;          ///< last computed total length, mm (written as stored)
  double FEndRadius = 0;           ///< last computed end of the unbending zone, mm
  double FEndCage = 0;             ///< last computed end of the last cage, mm
  double Thicknessblank = 0;       ///< strand thickness, mm
  double Widthblankmin = 0;        ///< smallest strand width, mm
  double Widthblankmax = 0;        ///< largest strand width, mm
  int NumberOfCircuts = 17;        ///< secondary-cooling loops
  int NumberOfNozzles_SR = 78;     ///< nozzle rows on the small-radius face
  int NumberOfNozzles_LR = 78;     ///< nozzle rows on the large-radius face
  int NumberOfNozzles_SIDE = 3;    ///< nozzle rows on the sides
  int NumberOfRollers_SR = 78;     ///< roller rows on the small-radius face
  int NumberOfRollers_LR = 78;     ///< roller rows on the large-radius face
  int NumberOfRollers_SIDE = 3;    ///< roller rows on the sides
  int NUMBERTHERMOCOUPLEBPS = 0;   ///< breakout-prediction thermocouples in the mould
  int NumberPyrometers = 2;        ///< pyrometers in use
  std::array<TOrderType, kPyrometerSlots> SidePyrometers{};  ///< face each pyrometer looks at
  std::array<double, kPyrometerSlots> PozitionPyrometers{};  ///< position along the strand, mm
  std::unique_ptr<TSegments> VSegments;                      ///< the segment list
};

}  // namespace tavora
