// The heat (one ladle of steel) being cast and the casting process the simulation follows, with
// the "HEAT" sheet of the caster workbook (which also carries the heat's chemical composition
// and the water flows of the secondary-cooling loops).
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tavora {

class Sheet;
class Workbook;
class TInitData;

/// A heat number from the run's seeded pseudo-random generator, 0 .. 99 998.
int RandomHeatNumber();
/// Restarts the generator from a seed (tests, reproducible studies).
void SeedHeatNumbers(unsigned seed);

class THeat {
 public:
  static constexpr int IDClass = 800400;

  THeat();  // CreateHeat

  /// Casting temperature above the steel's liquidus, °C; 0 (with a report) when at or below it.
  double SuperHeat() const;
  void SetSuperHeat(double value) { FSuperHeat = value; }
  int Sequence() const { return Seqence; }
  /// A new sequence number puts the heat back at position 1 of its sequence.
  void SetSequence(int value);

  /// Reads the "HEAT" sheet (index NuList, -1 when the workbook has none) from data row irow;
  /// irow below 1 means the sheet's last used row.
  void SetFromXLS(const Workbook& XLS, int NuList, int irow);
  void SetFromXLS(const Sheet& sheet, int irow);
  /// Writes the "HEAT" sheet SetFromXLS reads: keys in row 0, the heat in row 1 (with the
  /// steel's composition and the loops' water flows), so that a copy of the caster workbook
  /// casts the same heat.
  void GetToXLS(Sheet& sheet) const;

  TInitData* FOwner = nullptr;
  int NuHeat = 0;                ///< heat number
  int Seqence = 1;               ///< sequence number (set through SetSequence)
  int OrderSeqence = 1;          ///< position of the heat within its sequence
  int Order = 1;                 ///< calculation order last confirmed in the heat editor
  double TCast = 1560;           ///< casting temperature (tundish), °C
  double Level = 100;            ///< meniscus level below the top of the mould, mm
  double CastSpeed = 1.0;        ///< casting speed, m/min
  bool RightYes = true;          ///< calculation side
  double CastLengthStart = 0;    ///< cast length at the start of the sequence, m
  double CastLength = 0;         ///< cast length (during a run the solver's, mm)
  double FSuperHeat = 0;         ///< value given to SetSuperHeat, °C (SuperHeat() computes)
  double ActualTime = 0;         ///< current time of the run (serial day number)
  double StartTime = 0;          ///< start time of the run (serial day number)
  double CastTime = 0;           ///< casting time of the run, s
  double DBLength = 0;           ///< dummy-bar length, mm
  double TailoutLength = 0;      ///< tail-out length, mm
  double DRVStrandLength = 0;    ///< strand length measured by the plant's drives, mm
  double DRVTailoutLength = 0;   ///< tail-out length measured by the plant's drives, mm
  double DRVCastingSpeed = 0.8;  ///< casting speed measured by the plant's drives, m/min
  int OperationMode = 0;         ///< selects the solver's casting phase
  int CastingMode = 0;  ///< 0 no casting, 1 preparation, 2 dummy bar, 3 casting, 4 tail out
  /// Parameters of the Tavora cooling law of the secondary-cooling zones.
  std::array<double, 20> Parameters{0.6, 0.1, 0.3, 0.5, 1, 1, 1, 1, 0.5, 0,
                                    0,   1,   1,   1,   1, 1, 1, 1, 1,   1};

 private:
  /// Liquidus of the model's steel (which must exist), °C.
  double SteelLiquidus() const;
  /// Writes the content of the element named by the (upper-case) key into the steel; false when
  /// the key names no element.
  bool SetElement(const std::string& key, double value);
  /// The same for a key "<element>_MIN" or "<element>_MAX" (the element's admissible range,
  /// which the copy of the caster workbook carries); a value that is no number changes nothing.
  bool SetElementRange(const std::string& key, std::optional<double> value);
  /// Water flow of secondary-cooling loop `loop` (from 1), l/min.
  void SetLoopFlow(int loop, double flow);
  /// Lets the steel check and complete its composition.
  void CheckComposition();
};

}  // namespace tavora
