// A heat's channel log as this program writes it (row 0 the channels' abbreviations, row 1 their
// units, one row per output from row 2), read back for the replay.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "transient/transient_series.h"

namespace tavora {

class TInitData;

struct TChannelLog {
  std::string File;
  std::vector<std::string> Names;  ///< abbreviations
  std::vector<std::string> Units;
  std::vector<std::vector<double>> Rows;  ///< NaN where a cell holds no number

  /// The column of that abbreviation, or -1.
  int Column(const std::string& name) const;
  /// The column's values, one per row (empty when there is no such column).
  std::vector<double> Values(const std::string& name) const;
};

/// Reads the log; throws std::runtime_error naming the file when it is not such a log.
TChannelLog ReadChannelLog(const std::filesystem::path& file);

/// The log's casting conditions as a transient input over its simulated time ("CompTime"): the
/// speed, casting temperature, meniscus level, operation mode and heat number at every row, and
/// the zones' water (zones the plant has) and the mould faces' water where the log differs from
/// the model's present values. Throws std::runtime_error when the log has no simulated time.
/// The caller holds the model lock.
TTransientSeries ChannelLogConditions(const TChannelLog& log, TInitData& model);

}  // namespace tavora
