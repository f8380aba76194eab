/*
 * Builds the home view's overview from the model. The caster geometry becomes a centre line of 401
 * points and marks for the segments, pyrometers, radius end, cage end and mould, each placed by
 * walking the heading along the bent part in short steps. The steel gives a table of its identity
 * and sixteen contents, and the secondary cooling one column per zone with flow and two pressures.
 * Each part is filled only when its model object exists; otherwise it stays empty or at 0.
 */
#include "views/overview.h"

#include <cmath>
#include <numbers>

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "solver/slab.h"

namespace tavora {

namespace {

// The shape's angles are in degrees; this turns them into radians.
constexpr double kDegree = std::numbers::pi / 180;

// Heading (radians from straight down) reached after the first `s` mm of the bent part.
double Heading(const TCasterShape& c, double s) {
  double heading = 0;
  auto bend = [&](double length, double angle) {
    // Only the part of `s` inside this stretch counts; a stretch of zero or negative length turns
    // nothing.
    const double taken = std::clamp(s, 0.0, std::max(length, 0.0));
    if (length > 0) heading += angle * kDegree * taken / length;
    // `s` is moved past this stretch so the next one counts from its end: with a top curve of 1000
    // mm and s = 1500, 500 mm reach the arc.
    s -= std::max(length, 0.0);
  };
  bend(c.TopCurve, c.TopAngle);
  // The arc's length is radius times angle in radians: 8000 mm and 65° give about 9076 mm.
  bend(c.Radius * c.Angle * kDegree, c.Angle);
  bend(c.BottomCurve, c.BottomAngle);
  // Past the bottom curve the heading stays at the sum of the three angles, so the straight part
  // continues in that direction.
  return heading;
}

}  // namespace

double ShapeLength(const TCasterShape& c) {
  return c.MoldHeight + c.TopStraight + c.TopCurve + c.Radius * c.Angle * kDegree + c.BottomCurve +
         c.StraightPart + c.Burning;
}

double CentreLineHeading(const TCasterShape& c, double s) {
  // The heading is counted from the start of the bent part, so the mould and top straight are
  // subtracted; a negative argument gives heading 0.
  return Heading(c, s - (c.MoldHeight + c.TopStraight));
}

TDrawPoint CentreLinePoint(const TCasterShape& c, double s) {
  const double straight = c.MoldHeight + c.TopStraight;
  // Through the mould and the top straight part the line runs straight down from the origin.
  if (s <= straight) return {0, s};
  // The bent part is integrated in short steps: its curvature is piecewise constant, so the
  // midpoint rule is exact enough for a drawing.
  constexpr double kStep = 10;
  TDrawPoint p{0, straight};
  for (double done = 0; done < s - straight;) {
    // The last step is shortened so the walk ends exactly at `s`: 25 mm past the straight part
    // takes steps of 10, 10 and 5.
    const double step = std::min(kStep, s - straight - done);
    const double heading = Heading(c, done + step / 2);
    // Heading 0 is straight down, so sin gives the sideways and cos the downward component.
    p.x += step * std::sin(heading);
    p.y += step * std::cos(heading);
    done += step;
  }
  return p;
}

namespace {

TDrawMark Mark(const TCasterShape& shape, std::string label, double s) {
  const double heading = CentreLineHeading(shape, s);
  // The bow turns towards +x, so its outside lies to the left of the direction of casting.
  return {std::move(label), s, CentreLinePoint(shape, s), {-std::cos(heading), std::sin(heading)}};
}

// Marks of the places that lie on the machine, from the top of the mould to its end.
void AddMark(std::vector<TDrawMark>& marks, const TCasterShape& shape, std::string label, double s,
             double length) {
  // Marks at s ≤ 0 or beyond the caster length are dropped; a mark exactly at the end is kept.
  if (s > 0 && s <= length) marks.push_back(Mark(shape, std::move(label), s));
}

TCasterShape ShapeOf(const TCaster& c) {
  TCasterShape s;
  s.MoldHeight = c.MoldHeight;
  s.TopStraight = c.Length_Top_Straight;
  s.TopCurve = c.Top_CURVE_PART;
  s.TopAngle = c.Top_Angle;
  s.Radius = c.Radius;
  s.Angle = c.Angle;
  s.BottomCurve = c.Bottom_Curve_Part;
  s.BottomAngle = c.BOTTOM_Angle;
  s.StraightPart = c.StraightPart;
  s.Burning = c.Burning;
  return s;
}

TCasterDrawing Drawing(TCaster& caster, double thickness) {
  const TCasterShape shape = ShapeOf(caster);
  TCasterDrawing d;
  // The drawing's length is the caster's own Length(), and the centre line is sampled over it.
  d.Length = caster.Length();
  d.Thickness = thickness;
  d.MoldHeight = caster.MoldHeight;
  constexpr int kPoints = 400;
  // n runs to kPoints inclusive, giving 401 points from s = 0 to the full length.
  for (int n = 0; n <= kPoints; ++n)
    d.CentreLine.push_back(CentreLinePoint(shape, d.Length * n / kPoints));
  // Segment slots count from 1 but are labelled from 0, so slot 1 is "Seg.0"; with no segment
  // table no segment marks are made.
  if (const TSegments* segments = caster.VSegments.get())
    for (int slot = 1; slot <= segments->GetNSegments(); ++slot)
      AddMark(d.Segments, shape, "Seg." + std::to_string(slot - 1), segments->GetEndSegment(slot),
              d.Length);
  // The count is bounded by kPyrometerSlots too, so at most that many pyrometer marks are made.
  for (int i = 0; i < caster.NumberPyrometers && i < TCaster::kPyrometerSlots; ++i)
    AddMark(d.Pyrometers, shape, "P" + std::to_string(i + 1), caster.GetPozitionPyrometers(i),
            d.Length);
  // These three marks bypass AddMark, so they are made even when their place lies outside the
  // machine.
  d.Unbending = Mark(shape, "Radius End", caster.EndRadius());
  d.EndCage = Mark(shape, "Cage End", caster.EndCage());
  d.MouldExit = Mark(shape, "Mold", caster.MoldHeight);
  return d;
}

std::string Fixed3(double v) { return Format("%.3f", v); }

std::vector<TOverviewRow> SteelRows(const ToSteel& s) {
  std::vector<TOverviewRow> rows = {{"Steel", {s.STEEL_NUMBER}},
                                    {"Group", {std::to_string(s.Group)}},
                                    {"Grade", {s.Grade}},
                                    {"Standard", {s.STANDARD}}};
  // Sixteen contents, each shown with three decimals and captioned with its sign and "  [wt%]".
  const std::pair<const char*, double> contents[] = {
      {"C", s.C},   {"Si", s.Si}, {"Mn", s.Mn}, {"P", s.P},   {"S", s.S},   {"Ni", s.Ni},
      {"Cu", s.Cu}, {"Cr", s.Cr}, {"N", s.N},   {"Nb", s.Nb}, {"Ti", s.Ti}, {"V", s.V},
      {"Ca", s.Ca}, {"B", s.B},   {"H", s.H},   {"O", s.O}};
  for (const auto& [sign, value] : contents)
    rows.push_back({std::string(sign) + "  [wt%]", {Fixed3(value)}});
  return rows;
}

}  // namespace

TOverview BuildOverview(TInitData& model) {
  // 1 bar is 0.1 MPa.
  constexpr double kMPaPerBar = 0.1;
  TOverview o;
  // Without a slab, width and thickness are 0 and the cross-section reads "0 x 0 mm".
  const double width = model.VoSlab ? model.VoSlab->Width : 0;
  const double thickness = model.VoSlab ? model.VoSlab->Height : 0;
  if (model.VoCaster) {
    o.Drawing = Drawing(*model.VoCaster, thickness);
    o.CasterName = model.VoCaster->Name;
  }
  if (model.VoSteel) o.Steel = SteelRows(*model.VoSteel);
  if (const TSecondaryCooling* cooling = model.VoSecondaryCooling.get()) {
    TOverviewRow flow{"l/min", {}}, water{"MPa", {}}, air{"Air MPa", {}};
    for (int n = 0; n < cooling->NCircle(); ++n) {
      const TCoolingZone* zone = cooling->GetZone(n);
      // A missing zone adds no cell to any row, so the rows stay aligned with the columns, but the
      // numbers can skip: zone 2 missing gives "Zone 1", "Zone 3".
      if (!zone) continue;
      o.ZoneColumns.push_back("Zone " + std::to_string(n + 1));
      flow.Cells.push_back(Format("%.1f", zone->Flow()));
      // The zones hold their pressures in bar, the unit of the nozzle characteristics; the rows
      // are captioned in MPa.
      water.Cells.push_back(Format("%.3f", zone->PressureWater() * kMPaPerBar));
      air.Cells.push_back(Format("%.3f", zone->PressureAir * kMPaPerBar));
    }
    o.Zones = {flow, water, air};
  }
  // Whole millimetres: 1500.4 by 225 gives "1500 x 225 mm".
  o.CrossSection = Format("%.0f x %.0f mm", width, thickness);
  o.Width = width;
  o.Thickness = thickness;
  return o;
}

}  // namespace tavora
