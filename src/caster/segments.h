// The caster's segments (containment and drive units): their extent along the strand, their
// opening at entry and exit, soft-reduction settings and cooling-water slots, with the
// "TAV_SEGMENT" sheet of the caster workbook.
#pragma once

#include <array>
#include <string>

namespace tavora {

class Sheet;
class Workbook;
class TInitData;

class TSegments {
 public:
  /// Slots of the store: slot 0 is the mould, slot k >= 1 the machine's segment k - 1.
  static constexpr int kSlots = 20;

  TSegments();  // CreateSegments

  /// Number of segments in use. A value outside 0 .. kSlots is refused with a warning and the
  /// count is bounded to the store.
  int GetNSegments() const { return NSegments; }
  void SetNSegments(int value);

  // Indexed accessors: an index below 0 is taken as 0, one above NSegments as NSegments (and
  // never beyond the last slot of the store).
  double GetStartSegment(int i) const { return StartSegment[Slot(i)]; }
  void SetStartSegment(int i, double v) { StartSegment[Slot(i)] = v; }
  double GetEndSegment(int i) const { return EndSegment[Slot(i)]; }
  void SetEndSegment(int i, double v) { EndSegment[Slot(i)] = v; }
  const std::string& GetNSegment(int i) const { return NameSgm[Slot(i)]; }
  void SetNSegment(int i, std::string v) { NameSgm[Slot(i)] = std::move(v); }
  double GetSirkaSegStart(int i) const { return WidthSegStart[Slot(i)]; }
  void SetSirkaSegStart(int i, double v) { WidthSegStart[Slot(i)] = v; }
  double GetSirkaSegEnd(int i) const { return WidthSegEnd[Slot(i)]; }
  void SetSirkaSegEnd(int i, double v) { WidthSegEnd[Slot(i)] = v; }
  int GetSoftReductionYes(int i) const { return SoftReductionYes[Slot(i)]; }
  void SetSoftReductionYes(int i, int v) { SoftReductionYes[Slot(i)] = v; }
  double GetSR_Width_Start_Min(int i) const { return SR_Width_Start_Min[Slot(i)]; }
  void SetSR_Width_Start_Min(int i, double v) { SR_Width_Start_Min[Slot(i)] = v; }
  double GetSR_Width_Start_Max(int i) const { return SR_Width_Start_Max[Slot(i)]; }
  void SetSR_Width_Start_Max(int i, double v) { SR_Width_Start_Max[Slot(i)] = v; }
  double GetSR_Width_Start(int i) const { return SR_Width_Start[Slot(i)]; }
  void SetSR_Width_Start(int i, double v) { SR_Width_Start[Slot(i)] = v; }
  double GetSR_Width_End_Min(int i) const { return SR_Width_End_Min[Slot(i)]; }
  void SetSR_Width_End_Min(int i, double v) { SR_Width_End_Min[Slot(i)] = v; }
  double GetSR_Width_End_Max(int i) const { return SR_Width_End_Max[Slot(i)]; }
  void SetSR_Width_End_Max(int i, double v) { SR_Width_End_Max[Slot(i)] = v; }
  double GetSR_Width_End(int i) const { return SR_Width_End[Slot(i)]; }
  void SetSR_Width_End(int i, double v) { SR_Width_End[Slot(i)] = v; }
  double GetT_Input(int i) const { return T_Input[Slot(i)]; }
  void SetT_Input(int i, double v) { T_Input[Slot(i)] = v; }
  double GetT_Output(int i) const { return T_Output[Slot(i)]; }
  void SetT_Output(int i, double v) { T_Output[Slot(i)] = v; }
  double GetFlow(int i) const { return Flow[Slot(i)]; }
  void SetFlow(int i, double v) { Flow[Slot(i)] = v; }

  /// Reads the rows of the container's strand and thickness from the segment sheet (index
  /// NuList; -1 or a missing sheet ends the reading quietly).
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  /// Writes the key row and one row per segment in use.
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;

  /// The slot an accessor index refers to (clamped as described above).
  int Slot(int i) const;

  TInitData* FOwner = nullptr;
  int NSegments = 0;                           ///< segments in use (from the strand sheet)
  int iSegment = 0;                            ///< segment selected in the editor and the views
  std::array<double, kSlots> StartSegment{};   ///< entry position, mm
  std::array<double, kSlots> EndSegment{};     ///< exit position, mm
  std::array<std::string, kSlots> NameSgm;     ///< segment name
  std::array<double, kSlots> WidthSegStart{};  ///< opening at entry, mm
  std::array<double, kSlots> WidthSegEnd{};    ///< opening at exit, mm
  std::array<int, kSlots> SoftReductionYes{};  ///< 1: the segment performs soft reduction
  std::array<double, kSlots> SR_Width_Start_Min{};  ///< allowed opening at entry under SR, mm
  std::array<double, kSlots> SR_Width_Start_Max{};  ///< mm
  std::array<double, kSlots> SR_Width_Start{};      ///< current opening at entry under SR, mm
  std::array<double, kSlots> SR_Width_End_Min{};    ///< allowed opening at exit under SR, mm
  std::array<double, kSlots> SR_Width_End_Max{};    ///< mm
  std::array<double, kSlots> SR_Width_End{};        ///< current opening at exit under SR, mm
  std::array<double, kSlots>
      T_Input{};  ///< cooling water inlet temperature (as the caller sets it)
  std::array<double, kSlots>
      T_Output{};                     ///< cooling water outlet temperature (as the caller sets it)
  std::array<double, kSlots> Flow{};  ///< cooling water flow (as the caller sets it)
};

}  // namespace tavora
