// The caster overview (home view): a drawing of the caster computed from its geometry, the steel
// table, the zone table and the cross-section.
#pragma once

#include <string>
#include <vector>

namespace tavora {

class TInitData;

/// A point of the drawing, mm: x to the right from the mould's centre line, y downwards from the
/// top of the mould.
struct TDrawPoint {
  double x = 0;
  double y = 0;
};

/// A place on the strand's centre line, with the distance from the top of the mould.
struct TDrawMark {
  std::string Label;
  double s = 0;  ///< mm along the strand
  TDrawPoint At;
  TDrawPoint Outward;  ///< unit normal of the centre line there, towards the outside of the bow
};

struct TCasterDrawing {
  std::vector<TDrawPoint> CentreLine;  ///< from the top of the mould to the end of the machine
  double Thickness = 0;                ///< strand thickness, mm (the drawn band's width)
  double MoldHeight = 0;               ///< mm along the strand
  /// Segment exits, labelled "Seg." + number; pyrometers, labelled "P" + number. Places outside
  /// the machine (before the top of the mould or beyond its end) are left out.
  std::vector<TDrawMark> Segments;
  std::vector<TDrawMark> Pyrometers;
  TDrawMark Unbending;  ///< end of the radius (unbending point)
  TDrawMark EndCage;    ///< end of the cage
  TDrawMark MouldExit;
  double Length = 0;  ///< caster length, mm
};

/// The caster's geometry as the drawing needs it (mm, degrees).
struct TCasterShape {
  double MoldHeight = 900;
  double TopStraight = 0;
  double TopCurve = 0, TopAngle = 0;
  double Radius = 8000, Angle = 65;
  double BottomCurve = 0, BottomAngle = 0;
  double StraightPart = 700, Burning = 1355;
};

/// The point at distance `s` along the centre line: straight down through the mould and the top
/// straight part, then bending by the top curve's angle (evenly over its length), by the main arc
/// (radius `Radius`) and by the bottom curve's angle, then straight on.
TDrawPoint CentreLinePoint(const TCasterShape& shape, double s);
/// Direction of the centre line at `s`, radians from straight down towards the bow's outside.
double CentreLineHeading(const TCasterShape& shape, double s);
/// Total length along the centre line up to the end of the burning part, mm.
double ShapeLength(const TCasterShape& shape);

struct TOverviewRow {
  std::string Caption;
  std::vector<std::string> Cells;
};

struct TOverview {
  TCasterDrawing Drawing;
  std::vector<TOverviewRow> Steel;       ///< "Steel", "Group", "Grade", "Standard", "C  [wt%]" …
  std::vector<std::string> ZoneColumns;  ///< "Zone 1" …
  std::vector<TOverviewRow> Zones;       ///< "l/min", "MPa", air pressure
  std::string CrossSection;              ///< width × thickness in whole millimetres
  double Width = 0;                      ///< strand width, mm
  double Thickness = 0;                  ///< strand thickness, mm
  std::string CasterName;
};

/// Reads the model (the caller holds its lock).
TOverview BuildOverview(TInitData& model);

}  // namespace tavora
