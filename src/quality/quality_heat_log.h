// The quality of one heat: a row per output (window, lengths, the worst of each family) and,
// per indicator, how often and how long it was crossed and its worst value; written at the end
// of the heat or the run as a workbook (sheets "QUALITY_LOG" and "QUALITY") and a page to print.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quality/quality_state.h"

namespace tavora {

class Workbook;

struct TQualityRow {
  double Time = 0, CastLength = 0, Speed = 0;
  double WindowStart = 0, WindowEnd = 0;  ///< mm from the mould top (NaN: not reached)
  double Metallurgical = 0;               ///< mm from the mould top
  std::array<int, 5> Groups{};            ///< TQualityState::GroupState
};

/// One indicator over the heat.
struct TIndicatorRecord {
  std::string Label, Unit;
  TIndicatorGroup Group = TIndicatorGroup::Zone;
  double Low = 0, High = 0;
  bool Inside = false;
  int Judged = 0;      ///< outputs it was judged at
  int Crossings = 0;   ///< times it crossed
  double CrossedTime = 0;  ///< simulated seconds it stayed crossed
  double Worst = 0;        ///< the value furthest on the wrong side (or the last when never)
  double WorstTime = 0;
  bool Crossed = false;    ///< at the last judgement
  double LastTime = 0;
};

class TQualityHeatLog {
 public:
  TQualityHeatLog() = default;
  TQualityHeatLog(int heat, int steel_id) : heat_(heat), steel_(steel_id) {}
  int Heat() const { return heat_; }
  bool Empty() const { return rows_.empty(); }
  void Add(const TQualityState& state);

  /// "QUALITY_LOG" (a row per output) and "QUALITY" (the heat's report).
  Workbook BuildWorkbook() const;
  /// The heat's report as a page to print.
  std::string Html() const;
  /// Writes "Quality<strand>_<heat>.xlsx" and "Quality<strand>_<heat>.html" into `folder`
  /// (whole files); returns the workbook's path. Failures throw.
  std::filesystem::path Write(const std::filesystem::path& folder,
                              const std::string& strand) const;

  const std::vector<TQualityRow>& Rows() const { return rows_; }
  const std::map<std::string, TIndicatorRecord>& Records() const { return records_; }
  /// The soft-reduction window over the heat: least, mean and greatest start and end.
  struct TWindowSpan {
    double StartMin = 0, StartMean = 0, StartMax = 0, EndMin = 0, EndMean = 0, EndMax = 0;
    int Count = 0;
  };
  TWindowSpan WindowSpan() const;
  const std::string& PlanNote() const { return plan_note_; }

 private:
  int heat_ = 0, steel_ = 0;
  std::vector<TQualityRow> rows_;
  std::map<std::string, TIndicatorRecord> records_;
  std::vector<std::string> order_;  ///< keys in the order first seen
  std::string plan_note_;
  TQualitySettings settings_;
};

}  // namespace tavora
