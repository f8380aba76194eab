// Where the solidification fronts lie between the nodes of the mesh. A node's temperature is
// that of its whole cell's enthalpy: it falls below the liquidus as soon as the liquidus front
// enters the cell, not when the front reaches the node. On the coarse meshes a study runs on
// (cells of several millimetres across a front that moves a millimetre in a second) reading the
// fronts off the node temperatures alone puts them up to half a cell away, and makes them jump
// by whole cells as the casting conditions change. These functions place a front inside its
// cell from the enthalpies of the cell and its neighbours.
#pragma once

#include <vector>

namespace tavora {

/// Where a line of nodes first falls below `Tx` along the strand, mm from the meniscus:
/// interpolated linearly between the slice before and the first slice below (never before the
/// slice before), or `none` when the line stays at or above `Tx` from slice 1 on.
double LineCrossing(const double* line, int nz, double dz, double Tx, double none);

/// Depth of a front at distance `b` (mm from the meniscus) from where it passes the nodes of a
/// line, `passes[n]` for the node at depth n·`spacing` (mm). Between two nodes the depth squared
/// grows linearly with the distance, as a shell's does where the heat flow through it is steady,
/// so that the depth changes smoothly with `b` and with the casting conditions. 0 before the
/// front passes the first node; `cap` beyond the last node of the line.
double DepthAt(const std::vector<double>& passes, double spacing, double b, double cap);

/// Where the liquid core closes on the centre line of the thickness, mm from the meniscus, from
/// where the centre node and its two neighbours across the thickness fall below the liquidus
/// (`centre`, `upper`, `lower`, mm from the meniscus).
///
/// A node falls below the liquidus as soon as the liquidus front enters its cell: a neighbour
/// (cell from h/2 to 3h/2 off the centre line) when the core's half-width is 3h/2, the centre
/// node (cell from −h/2 to h/2) when it is h/2. Near its end the core narrows at a steady rate
/// along the strand, so it closes half the distance between those two crossings after the
/// centre node's. Where the neighbours cross after the centre (no core narrowing towards the
/// centre line), the centre's own crossing stands.
double LiquidCoreEnd(double centre, double upper, double lower);

}  // namespace tavora
