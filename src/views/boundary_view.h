// Boundary conditions along the caster (view 16): on opening the conditions are computed and
// their files written; then one line of the heat-transfer coefficient or of the heat-flow density
// of a face, along the strand or across it at a position.
#pragma once

#include <nlohmann/json.hpp>

namespace tavora {

class TInitData;
struct TBoundaryMaps;
struct TFieldSnapshot;
struct TViewPlant;

/// What the user chose.
struct TBoundaryChoice {
  int Face = 0;           ///< 0 "Small radius", 1 "Large radius", 2 "Side"
  bool HeatFlow = false;  ///< false: heat-transfer coefficient; true: heat-flow density
  bool Across = false;    ///< false "Along"; true "Cross"
  double Position = 0;    ///< mm below the meniscus, for "Cross" (taken in steps of dz)
};

/// The opening: the boundary object sizes its arrays and lays out the sprays, computes and
/// writes its files; the store creates its arrays when it has fewer than 5 slices. A failure is
/// reported (E 110 "Exception in calcuation boundary condition") and the view opens anyway.
/// While a simulation runs nothing is recomputed: the run keeps conditions and files current,
/// and re-sizing arrays under its threads would break them. The caller holds the model lock.
/// Returns false when the computation failed.
bool OpenBoundaryView(TInitData& model, bool running);

/// The mesh spacing along the strand and the length the maps cover (mm), for the position
/// choice.
struct TBoundaryMesh {
  int nw = 0, nh = 0, nz = 0;
  double dw = 0, dh = 0, dz = 0;  ///< mm
};

/// The chosen line from a copy of the maps: the coefficient the solver applies to the face
/// (an imposed flux or radiation plus the larger of α and natural convection), or the heat-flow
/// density it gives. The surface temperature is the mean of two neighbouring surface nodes of
/// the field (1300 − 500 / Length × k without a field or below Tminimal), as the boundary
/// assembly itself reads it.
nlohmann::json BoundaryLine(const TBoundaryMaps& maps, const TBoundaryMesh& mesh,
                            const TFieldSnapshot& field, const TViewPlant& plant,
                            const TBoundaryChoice& choice);

}  // namespace tavora
