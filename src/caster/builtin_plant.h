// The built-in plant "Varnholm": a complete slab caster (1500 x 200 mm, radius 8 m) that the
// model loads when no caster workbook can be read. The tables are plain data, one table per
// record shape; TInputData::ReadInternal puts them into the model objects.
//
// The numeric tables (segments, rollers, nozzle rows, nozzle types, loops, cooling curves) are
// written by scripts/gen_builtin_plant.py, which also states how they were laid out; edit the
// script and run it again rather than the generated file.
#pragma once

#include <array>
#include <span>

namespace tavora::builtin_plant {

// --- the machine ---------------------------------------------------------------------------

inline constexpr const char* kName = "Varnholm";
inline constexpr double kMoldHeight = 900;  ///< mm
// The bending and unbending curves with the main arc turn the strand through 90 degrees
// (9.5411 + 65.3091 + 15.1498); the straight part and bending curve above the arc make the
// machine 26000 mm long, so that every segment and the end of the cage lie on it.
inline constexpr double kLengthTopStraight = 2436;   ///< mm
inline constexpr double kTopCurvePart = 1998;        ///< mm
inline constexpr double kTopAngle = 9.5411;          ///< degrees
inline constexpr double kRadius = 8000;              ///< mm
inline constexpr double kAngle = 65.3091;            ///< degrees
inline constexpr double kBottomCurvePart = 3193.11;  ///< mm
inline constexpr double kBottomAngle = 15.1498;      ///< degrees
inline constexpr double kStraightPart = 5600;        ///< mm
inline constexpr double kBurning = 2755;             ///< mm
inline constexpr int kNuStrand = 1;
inline constexpr int kStrand = 1;
inline constexpr int kSegmentCount = 14;
inline constexpr int kLoopCount = 17;
inline constexpr int kNozzleTypeCount = 45;
inline constexpr int kLabelledNozzleTypes = 44;
inline constexpr int kRowsSR = 78, kRowsLR = 78, kRowsSide = 3;  ///< nozzle and roller rows
inline constexpr double kStrandWidth = 1500;                     ///< mm

/// One segment: extent along the strand, opening at entry and exit, soft reduction.
struct SegmentRecord {
  double start, end;                  ///< mm from the mould top
  double opening_start, opening_end;  ///< mm
  int soft_reduction;                 ///< 1: the segment performs soft reduction
  double sr_start_min, sr_start_max;  ///< allowed opening at entry under soft reduction, mm
  double sr_end_min, sr_end_max;      ///< allowed opening at exit under soft reduction, mm
};

/// One roller row of a face.
struct RollerRecord {
  double z;          ///< mm from the mould top
  double diameter;   ///< mm
  double length;     ///< barrel length, mm
  int type;          ///< 1 foot roll, 2 segment roll, 3 narrow-face foot roll
  double htc;        ///< heat-transfer coefficient roller -> ambient
  double t_roller;   ///< roller surface temperature, °C
  double t_ambient;  ///< °C
  int segment;       ///< machine segment number (slot - 1); set on small-radius rows only
};

/// One row of spray nozzles of a face.
struct NozzleRowRecord {
  double z;          ///< mm from the mould top
  int type;          ///< nozzle type, from 1
  double excentric;  ///< mm
  int nozzles;       ///< nozzles in the row
  int loop;          ///< cooling loop, from 1
  double pitch;      ///< nozzle spacing across the row, mm
  double distance;   ///< spray distance, mm
  int experiment;    ///< measured characteristic (0: none)
  int segment;       ///< machine segment number (slot - 1); set on small-radius rows only
  double angle;      ///< spray angle, degrees; set on small-radius rows only
};

/// One characteristic curve of a nozzle type (one air pressure).
struct NozzleCurve {
  double air_pressure;    ///< bar; curves 1 to 3 exist when > 0
  double water_exponent;  ///< Koef_PF: flow = Koef_PFB · p^Koef_PF
  double water_factor;    ///< Koef_PFB, l/min at 1 bar
  double air_exponent;    ///< Koef_AIR: air flow = Koef_AIRB · e^(Koef_AIR · p)
  double air_factor;      ///< Koef_AIRB, Nm³/h
  int experiment;         ///< measured characteristic (0: none)
};

/// One nozzle type.
struct NozzleTypeRecord {
  int id;
  double min_flow, max_flow;          ///< l/min (curve 0 at the pressure limits)
  double min_pressure, max_pressure;  ///< bar
  double max_air_flow;                ///< Nm³/h
  double angle_w, angle_l;            ///< wide and narrow spray angle, degrees
  double width250, width500;          ///< measured spray width at 250 and 500 mm, mm
  double limit_x, limit_z;            ///< map extent across and along (sum of both halves), mm
  int height_yes;                     ///< 1: sprays a narrow face
  std::array<NozzleCurve, 4> curves;
};

/// One secondary-cooling loop as configured.
struct LoopRecord {
  double t_water;             ///< °C
  double flow;                ///< l/min at the rated speed
  int nozzles;                ///< nozzles fed by the loop (all faces)
  double pressure;            ///< bar
  double air_pressure;        ///< bar
  double correction;          ///< multiplier of the loop's spray coefficient
  double speed;               ///< rated casting speed, m/min
  double min_flow, max_flow;  ///< l/min
  double t_ambient;           ///< °C
};

/// The process values of a loop while the built-in heat is cast (1 m/min).
struct LoopProcessRecord {
  double flow;      ///< l/min
  double pressure;  ///< bar
};

/// The cooling curve of a loop.
struct CurveRecord {
  int curve;                     ///< curve number
  double intensity;              ///< stored
  double min_flow, max_flow;     ///< clamp of every set point, l/min
  std::array<double, 11> speed;  ///< m/min
  std::array<double, 11> flow;   ///< l/min
};

std::span<const SegmentRecord> Segments();
std::span<const RollerRecord> RollersSR();
std::span<const RollerRecord> RollersLR();
std::span<const RollerRecord> RollersSide();
std::span<const NozzleRowRecord> NozzleRowsSR();
std::span<const NozzleRowRecord> NozzleRowsLR();
std::span<const NozzleRowRecord> NozzleRowsSide();
std::span<const NozzleTypeRecord> NozzleTypes();
/// Maker's part numbers of the first kLabelledNozzleTypes types.
std::span<const char* const> NozzleLabels();
std::span<const LoopRecord> Loops();
std::span<const LoopProcessRecord> LoopProcess();
std::span<const CurveRecord> Curves();

// --- single records (hand-written, builtin_plant.cpp) --------------------------------------

/// The mould as built: plate mould, water per face, oscillation, powder.
struct MouldRecord {
  int mold_type;                                 ///< 0 plate
  double thickness;                              ///< mm
  double width;                                  ///< mould width at the top, mm
  double amplitude;                              ///< mm
  double frequency;                              ///< cycles/min
  int powder;                                    ///< mould powder identifier
  double tw_in_sr, tw_out_sr, flow_sr;           ///< °C, °C, l/min
  double tw_in_lr, tw_out_lr, flow_lr;           ///< °C, °C, l/min
  double tw_in_left, tw_out_left, flow_left;     ///< °C, °C, l/min
  double tw_in_right, tw_out_right, flow_right;  ///< °C, °C, l/min
};

/// The mould's operating values: level limits, oscillation strip, width, inlet water.
struct MouldProcessRecord {
  double level_min, level_max, level_def;              ///< mm below the mould top
  double negative_strip;                               ///< %
  double old_width, new_width;                         ///< mm
  double tw_input;                                     ///< common inlet water temperature, °C
  double pressure_input;                               ///< bar
  double tw_in_sr, tw_in_lr, tw_in_left, tw_in_right;  ///< °C
};

/// One element of the steel with its admissible range, wt%.
struct ElementRange {
  const char* symbol;
  double content, min, max;
};

struct SteelRecord {
  int id;
  int group;
  std::array<ElementRange, 19> elements;  ///< in the steel's element order
};

struct HeatRecord {
  double t_cast;      ///< °C
  double level;       ///< mm
  double cast_speed;  ///< m/min
  int operation_mode;
  int casting_mode;
};

/// The secondary cooling's shared water state while the built-in heat is cast.
struct CoolingWaterRecord {
  double t_water;   ///< °C
  double pressure;  ///< header pressure, bar
};

struct PyrometerRecord {
  int face;         ///< TOrderType ordinal
  double position;  ///< mm
};

const MouldRecord& Mould();
const MouldProcessRecord& MouldProcess();
const SteelRecord& Steel();
const HeatRecord& Heat();
const CoolingWaterRecord& CoolingWater();
std::span<const PyrometerRecord> Pyrometers();

}  // namespace tavora::builtin_plant
