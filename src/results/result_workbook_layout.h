// The cell layout that the result workbook's writer and the archive reader share: cell names,
// the composition labels, the mould rows and the plant objects a workbook is made of.
#pragma once

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "solver/slab.h"

namespace tavora::result_layout {

inline std::string CellRef(const Sheet& sheet, int col, int row) {
  return sheet.Name() + "!" + ColumnLetters(col) + std::to_string(row + 1);
}

/// The composition labels of row 6 (S before P, cobalt last as "CO").
inline constexpr std::array<const char*, 19> kCompositionLabels = {
    "C", "Si", "Mn", "S", "P",  "Ni", "Cu", "Cr", "Al", "Mo",
    "N", "Nb", "Ti", "V", "Ca", "B",  "O",  "H",  "CO"};

/// The steel's actual content member of a row-6 label.
inline double ToSteel::*ContentOf(const char* label) {
  for (const ToSteel::Element& e : ToSteel::Elements()) {
    if (std::strlen(e.symbol) != std::strlen(label)) continue;
    bool same = true;
    for (std::size_t i = 0; label[i] != '\0'; ++i) {
      if (std::toupper(static_cast<unsigned char>(e.symbol[i])) !=
          std::toupper(static_cast<unsigned char>(label[i]))) {
        same = false;
      }
    }
    if (same) return e.actual;
  }
  return nullptr;
}

struct MouldRow {
  const char* label;
  double TMould::*a;
  double TMould::*b;
  double TMould::*tin;
  double TMould::*tout;
  double TMould::*flow;
  double (TMould::*dt)() const;
  double TMould::*q;
};

inline constexpr std::array<MouldRow, 4> kMouldRows = {{
    {"COOLING MOLD SR", &TMould::A_SR, &TMould::B_SR, &TMould::TwInputSR, &TMould::TwOutputSR,
     &TMould::FlowSR, &TMould::DtSR, &TMould::QSR},
    {"COOLING MOLD LR", &TMould::A_LR, &TMould::B_LR, &TMould::TwInputLR, &TMould::TwOutputLR,
     &TMould::FlowLR, &TMould::DtLR, &TMould::QLR},
    {"COOLING MOLD RIGHT", &TMould::A_Right, &TMould::B_Right, &TMould::TwInputRIGHT,
     &TMould::TwOutputRIGHT, &TMould::FlowRIGHT, &TMould::DtRIGHT, &TMould::QRIGHT},
    {"COOLING MOLD LEFT", &TMould::A_Left, &TMould::B_Left, &TMould::TwInputLEFT,
     &TMould::TwOutputLEFT, &TMould::FlowLEFT, &TMould::DtLEFT, &TMould::QLEFT},
}};

inline constexpr std::array<const char*, 6> kZoneEdgeLabels = {
    "SR START", "SR END", "LR START", "LR END", "SIDE START", "SIDE END"};

/// The plant objects of a container (any may be missing).
struct Plant {
  THeat* heat = nullptr;
  ToSteel* steel = nullptr;
  TMould* mould = nullptr;
  TSecondaryCooling* cooling = nullptr;
  TCaster* caster = nullptr;
  TSegments* segments = nullptr;
  TSlab* slab = nullptr;
};

inline Plant PlantOf(TInitData* o) {
  Plant p;
  if (!o) return p;
  p.heat = o->VoHeat.get();
  p.steel = o->VoSteel.get();
  p.mould = o->VoMould.get();
  p.cooling = o->VoSecondaryCooling.get();
  p.caster = o->VoCaster.get();
  p.segments = p.caster ? p.caster->VSegments.get() : nullptr;
  p.slab = o->VoSlab.get();
  return p;
}

}  // namespace tavora::result_layout
