/*
 * Reads a channel log workbook (names in row 0, units in row 1, numbers from row 2) and turns it
 * into a transient series of the model's inputs. ReadChannelLog accepts the log only if it has a
 * CompTime column and at least one data row. ChannelLogConditions starts from the time column,
 * then adds each known channel present in the log under its transient name. The five process
 * channels always go in. Zone and mould channels go in only when some value differs from the
 * model's present value for them.
 */
#include "transient/channel_log.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/init_data.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "platform/workbook.h"
#include "views/editor_secondary.h"

namespace tavora {

namespace {

// Marks cells that hold no number and positions past the end of a short row.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A logged channel and the transient name it becomes, with the model's present value for the
// channels that are replayed only where they differ from it (nothing: always replayed).
struct TLogChannel {
  std::string Log;
  std::string Name;
  std::optional<double> Present;
};

std::vector<TLogChannel> LogChannels(TInitData& model) {
  std::vector<TLogChannel> channels = {{"Speed", "speed", {}},
                                       {"Tcast", "tcast", {}},
                                       {"Level", "level", {}},
                                       {"Mode", "mode", {}},
                                       {"Heat", "heat", {}}};
  // Zones are numbered from 1 with two digits in the log: zone 3 gives SF_03 and zone3.flow. A
  // zone the cooling returns null for adds no channels.
  const int zones = EditorZoneCount(model);
  for (int n = 1; n <= zones; ++n) {
    const TCoolingZone* zone = model.VoSecondaryCooling->GetZone(n - 1);
    if (!zone) continue;
    channels.push_back({fmt::format("SF_{:02d}", n), fmt::format("zone{}.flow", n), zone->Flow()});
    channels.push_back(
        {fmt::format("SP_{:02d}", n), fmt::format("zone{}.pressure", n), zone->PressureWater()});
  }
  // Only a model with a mould gets these twelve channels: four faces, three each.
  if (const TMould* m = model.VoMould.get()) {
    const struct {
      const char* log;
      const char* face;
      double flow, tin, tout;
    } faces[] = {{"SR", "sr", m->FlowSR, m->TwInputSR, m->TwOutputSR},
                 {"LR", "lr", m->FlowLR, m->TwInputLR, m->TwOutputLR},
                 {"L", "left", m->FlowLEFT, m->TwInputLEFT, m->TwOutputLEFT},
                 {"R", "right", m->FlowRIGHT, m->TwInputRIGHT, m->TwOutputRIGHT}};
    for (const auto& f : faces) {
      channels.push_back(
          {fmt::format("MFlow{}", f.log), fmt::format("mould.{}.flow", f.face), f.flow});
      channels.push_back(
          {fmt::format("MTwIn{}", f.log), fmt::format("mould.{}.tin", f.face), f.tin});
      channels.push_back(
          {fmt::format("MTwOut{}", f.log), fmt::format("mould.{}.tout", f.face), f.tout});
    }
  }
  return channels;
}

bool Differs(const std::vector<double>& values, double present) {
  for (const double v : values)
    if (std::isfinite(v) && std::fabs(v - present) > 1e-9 * std::max(1.0, std::fabs(present)))
      return true;
  return false;
}

TTransientCell NumberCell(double v) {
  // Non-finite values become a default-constructed cell.
  if (!std::isfinite(v)) return {};
  return {TTransientCell::Kind::Number, v, {}};
}

}  // namespace

// Returns the first column with exactly this name, or -1 when there is none.
int TChannelLog::Column(const std::string& name) const {
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (Names[i] == name) return static_cast<int>(i);
  return -1;
}

std::vector<double> TChannelLog::Values(const std::string& name) const {
  const int col = Column(name);
  std::vector<double> values;
  if (col < 0) return values;
  for (const auto& row : Rows)
    values.push_back(static_cast<std::size_t>(col) < row.size() ? row[col] : kNaN);
  return values;
}

TChannelLog ReadChannelLog(const std::filesystem::path& file) {
  Workbook book;
  try {
    // Any failure to open is rethrown with the file's name.
    book = Workbook::Open(file);
  } catch (const std::exception& e) {
    throw std::runtime_error(file.string() + ": not a readable workbook (" + e.what() + ")");
  }
  if (book.SheetCount() == 0) throw std::runtime_error(file.string() + ": the workbook is empty");
  // Only the first sheet is read; its last column sets the width of every row.
  const Sheet& sheet = book.At(0);
  TChannelLog log;
  log.File = file.string();
  for (int c = 0; c <= sheet.LastCol(); ++c) {
    log.Names.push_back(sheet.AsText(c, 0));
    log.Units.push_back(sheet.AsText(c, 1));
  }
  for (int r = 2; r <= sheet.LastRow(); ++r) {
    std::vector<double> row;
    // Text and empty cells become NaN.
    for (int c = 0; c <= sheet.LastCol(); ++c) row.push_back(sheet.AsFloat(c, r).value_or(kNaN));
    log.Rows.push_back(std::move(row));
  }
  if (log.Column("CompTime") < 0)
    throw std::runtime_error(file.string() +
                             ": not a channel log of this program (no column \"CompTime\")");
  if (log.Rows.empty()) throw std::runtime_error(file.string() + ": the log holds no rows");
  return log;
}

TTransientSeries ChannelLogConditions(const TChannelLog& log, TInitData& model) {
  // Row 0 of the table holds the names; log row r goes in table row r + 1, starting with its time.
  std::vector<std::vector<TTransientCell>> table(log.Rows.size() + 1);
  table[0].push_back({TTransientCell::Kind::Text, 0, "time"});
  const auto times = log.Values("CompTime");
  for (std::size_t r = 0; r < log.Rows.size(); ++r) table[r + 1].push_back(NumberCell(times[r]));
  for (const auto& channel : LogChannels(model)) {
    const auto values = log.Values(channel.Log);
    // A channel the log lacks is skipped, as is a compared channel whose finite values all match
    // the model.
    if (values.empty() || (channel.Present && !Differs(values, *channel.Present))) continue;
    table[0].push_back({TTransientCell::Kind::Text, 0, channel.Name});
    for (std::size_t r = 0; r < values.size(); ++r) table[r + 1].push_back(NumberCell(values[r]));
  }
  // The log's rows begin in its row 3 (after the abbreviations and the units).
  TTransientSeries series = TransientSeriesFromTable(log.File, table, 2);
  return series;
}

}  // namespace tavora
