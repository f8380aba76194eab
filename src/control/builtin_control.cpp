#include "control/builtin_control.h"

namespace tavora {

TControlParameters BuiltinPlantControl() {
  // Measured with `tavora run --cooling curve --time 2400` on the built-in plant.
  constexpr double kTargets[] = {1150, 1015, 1110, 1090, 1055, 1040, 1020, 1010, 995,
                                 985,  975,  960,  960,  950,  950,  935,  935};
  TControlParameters p;
  for (double t : kTargets) {
    TZoneControlParameters z;
    z.Ttarget = t;
    p.Zones.push_back(z);
  }
  return p;
}

}  // namespace tavora
