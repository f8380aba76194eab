// The plant data of the cooling control: each zone's target surface temperature and loop
// gains, and the limits every set-point change keeps. Read from and written to the caster
// workbook in two sheets of their own, which readers of the older layout skip.
#pragma once

#include <string>
#include <vector>

namespace tavora {

class Sheet;
class Workbook;

/// One zone's loop.
struct TZoneControlParameters {
  double Ttarget = 0;  ///< demanded surface temperature at the zone end, °C (0: the default)
  double Kp = 0;       ///< proportional gain, l/min per K (0: 1 % of the zone's flow range)
  double Ti = 60;      ///< integral time, s (0: no integral action)
  double Td = 0;       ///< derivative time, s
};

struct TControlParameters {
  double MaxStep = 0.1;        ///< largest set-point change per output, share of the flow range
  double MaxRate = 0.4;        ///< largest rate of change, share of the flow range per minute
  double Filter = 0.3;         ///< filter constant of the measured temperature, 0 … 0.9
  double Extrapolate = 0.25;   ///< curve extrapolation beyond its ends, share of its speed span
  double FallbackOutputs = 3;  ///< output periods without an output before the fall-back
  double LengthTarget = 0;     ///< metallurgical length to hold, mm (0: machine end − margin)
  double LengthMargin = 1000;  ///< default distance of that position from the machine end, mm
  double LengthKp = 0.005;     ///< target shift per mm of length error, K/mm
  double LengthTi = 600;       ///< integral time of the length loop, s
  double LengthShift = 80;     ///< largest shift of the zone targets, K
  std::vector<TZoneControlParameters> Zones;  ///< per zone index (missing: defaults)

  /// The zone's parameters (defaults for a zone beyond the list).
  TZoneControlParameters Zone(int index) const;
};

/// Names of the two sheets.
inline constexpr const char* kControlZoneSheet = "TAV_SEC_CONTROL";
inline constexpr const char* kControlSheet = "TAV_CONTROL";

/// Reads the sheets of the workbook into `p` (sheets missing: `p` unchanged). A cell that is
/// not a number or lies outside its range is reported once (W 627, naming sheet, row and
/// column) and leaves the value it would replace. Rows of another strand or thickness are
/// skipped, like the zone sheet's.
void ReadControlSheets(const Workbook& book, int strand, int thickness, int zones,
                       TControlParameters& p);
/// Adds the two sheets to the workbook.
void WriteControlSheets(Workbook& book, int strand, int thickness, int zones,
                        const TControlParameters& p);

/// A global value by its sheet key (upper case); false for an unknown key or a value outside
/// its range, which is then left as it was. The editor and the API write through this.
bool SetControlValue(TControlParameters& p, const std::string& key, double value);
/// A zone value ("T_TARGET", "KP", "TI", "TD"); false as above.
bool SetZoneControlValue(TControlParameters& p, int zone, const std::string& key, double value,
                         int zones);
/// The keys and ranges, for the editor.
struct TControlKey {
  const char* Key;
  const char* Caption;
  const char* Unit;
  double Min, Max;
};
const std::vector<TControlKey>& ControlKeys();
const std::vector<TControlKey>& ZoneControlKeys();
double ControlValue(const TControlParameters& p, const std::string& key);
double ZoneControlValue(const TZoneControlParameters& z, const std::string& key);

}  // namespace tavora
