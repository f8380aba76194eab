// The single records of the built-in plant "Varnholm": mould, steel, heat, cooling water and
// pyrometer. The many-row tables are in builtin_plant_tables.cpp.
#include "caster/builtin_plant.h"

// Records laid out as tables.
// clang-format off
namespace tavora::builtin_plant {

const MouldRecord& Mould() {
  // A plate mould for 1500 x 200 mm: about 1.4 MW/m² on the broad faces at 1 m/min
  // (3700 l/min heated by 6.6 K over 0.8 m x 1.5 m).
  static constexpr MouldRecord kMould{
      .mold_type = 0,
      .thickness = 200,
      .width = 1525,
      .amplitude = 4,
      .frequency = 150,
      .powder = 1,
      .tw_in_sr = 31.0, .tw_out_sr = 37.6, .flow_sr = 3700,
      .tw_in_lr = 31.0, .tw_out_lr = 37.9, .flow_lr = 3700,
      .tw_in_left = 31.0, .tw_out_left = 38.2, .flow_left = 480,
      .tw_in_right = 31.0, .tw_out_right = 38.1, .flow_right = 480,
  };
  return kMould;
}

const MouldProcessRecord& MouldProcess() {
  static constexpr MouldProcessRecord kProcess{
      .level_min = 130, .level_max = 70, .level_def = 100,
      .negative_strip = 25,
      .old_width = 1525, .new_width = 1525,
      .tw_input = 31.0,
      .pressure_input = 6.5,
      .tw_in_sr = 31.0, .tw_in_lr = 31.0, .tw_in_left = 31.0, .tw_in_right = 31.0,
  };
  return kProcess;
}

const SteelRecord& Steel() {
  // A low-carbon aluminium-killed sheet grade; the contents are those of the built-in property
  // text "<1012>" (which states no nitrogen), the ranges those of the grade.
  static constexpr SteelRecord kSteel{
      .id = 1012,
      .group = 1,
      .elements = {{
          {"C", 0.045, 0.020, 0.080},
          {"Si", 0.016, 0.0, 0.030},
          {"Mn", 0.230, 0.150, 0.350},
          {"P", 0.011, 0.0, 0.020},
          {"S", 0.013, 0.0, 0.020},
          {"Ni", 0.021, 0.0, 0.080},
          {"Cu", 0.021, 0.0, 0.080},
          {"Cr", 0.021, 0.0, 0.080},
          {"Al", 0.045, 0.020, 0.060},
          {"Mo", 0.001, 0.0, 0.020},
          {"N", 0.0, 0.0, 0.008},
          {"Nb", 0.003, 0.0, 0.010},
          {"Ti", 0.006, 0.0, 0.010},
          {"V", 0.008, 0.0, 0.010},
          {"Ca", 0.0, 0.0, 0.005},
          {"B", 0.0, 0.0, 0.0005},
          {"O", 0.0, 0.0, 0.005},
          {"H", 0.0, 0.0, 0.0005},
          {"Co", 0.0, 0.0, 0.020},
      }},
  };
  return kSteel;
}

const HeatRecord& Heat() {
  static constexpr HeatRecord kHeat{.t_cast = 1560,
                                    .level = 100,
                                    .cast_speed = 1.0,
                                    .operation_mode = 1,
                                    .casting_mode = 1};
  return kHeat;
}

const CoolingWaterRecord& CoolingWater() {
  static constexpr CoolingWaterRecord kWater{.t_water = 30.0, .pressure = 10.0};
  return kWater;
}

std::span<const PyrometerRecord> Pyrometers() {
  // One pyrometer on the upper (small-radius) face in the straight part.
  static constexpr PyrometerRecord kPyrometers[] = {{0, 16000}};
  return kPyrometers;
}

}  // namespace tavora::builtin_plant
// clang-format on
