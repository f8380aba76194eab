// Quantities read off one published field: lengths, the shell at the mould exit and surface
// temperatures at the points of the caster. The study's summary, the forecast and its view
// measure the same way.
#pragma once

#include <string>
#include <vector>

namespace tavora {

struct TFieldSnapshot;
class TInitData;

/// Shell thickness at slice k on the width centre line, from the small-radius face or the
/// large-radius face, mm: the depth of the solidification front, placed between the nodes from
/// where it passes each of them along the strand (TFieldResults::FrontSR, FrontLR). 0 before the
/// surface has reached the solidus; half the thickness where the shells have met; NaN when there
/// is no field or no such slice. A field without fronts is measured where its temperature first
/// reaches the solidus.
double ShellThickness(const TFieldSnapshot& f, int k, double solidus, bool from_large);

/// How close the shell, the lengths and the surface temperatures of a field on this mesh are to
/// the mesh-converged values, as `tavora verify` checks them on the built-in plant: one sentence
/// for the summary and the views. A mesh coarser through the thickness than the default is
/// said to be outside what was verified.
std::string AccuracyNote(const TFieldSnapshot& f);

/// true when a point at `position` (mm from the mould top) on slice `slice` lies on the strand
/// of the mesh inside the caster.
bool OnMachine(const TFieldSnapshot& f, int slice, double position, double caster_length);

/// Where the plant's points lie (mm from the mould top) and what the measures need of it.
struct TMeasurePoints {
  double Level = 0;         ///< meniscus below the mould top, mm
  double Solidus = 0;       ///< °C
  double CasterLength = 0;  ///< mm
  double MouldHeight = 0;   ///< mm
  double EndRadius = 0, EndCage = 0;
  std::vector<double> Pyrometers;                             ///< the pyrometers in use
  double MachineEnd() const { return CasterLength - Level; }  ///< from the meniscus
};

/// The plant's points; the caller holds the model lock when a run may change the plant.
TMeasurePoints MeasurePoints(TInitData& d);

struct TFieldMeasures {
  double MetallurgicalCenter = 0, MetallurgicalMax = 0;  ///< mm from the meniscus
  double PoolCenter = 0, PoolMax = 0;                    ///< mm from the meniscus
  double ShellSR = 0, ShellLR = 0;    ///< at the mould exit, width centre, mm (NaN: none)
  double UnBending = 0, EndCage = 0;  ///< surface, °C (NaN: outside the machine)
  std::vector<double> Pyrometers;     ///< calculated surface, °C (NaN: outside the machine)
};

/// The measures of an analysed field.
TFieldMeasures MeasureField(const TFieldSnapshot& f, const TMeasurePoints& p);

}  // namespace tavora
