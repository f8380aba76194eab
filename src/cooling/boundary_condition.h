// Boundary condition assembly: turns the mould, the spray rows and the rollers into the
// per-face maps of heat-transfer coefficient, imposed flux and surroundings temperature that the
// solver applies, and writes them to six text files for inspection.
#pragma once

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/model_types.h"
#include "cooling/face_text.h"

namespace tavora {

class TInitData;
struct TBoundaryMaps;

/// Three maps in the order small-radius face, large-radius face, narrow side; [iz][i].
struct tHTCProfile {
  T2Ddouble SR, LR, Side;
  T2Ddouble& Face(int f) { return f == 0 ? SR : (f == 1 ? LR : Side); }
  const T2Ddouble& Face(int f) const { return f == 0 ? SR : (f == 1 ? LR : Side); }
};

class TBoundaryCondition {
 public:
  static constexpr int IDClass = 800200;

  TBoundaryCondition() = default;  // CreateBC

  /// Sizes every array for the current mesh and lays each nozzle type on the mesh spacing.
  void LoadOOstrik();
  /// Mould balance and maps, coefficient maps, surroundings temperatures, roller fluxes, files.
  void Execute();
  /// The six text files only, into LogDirectory.
  void WriteBondaryCondition() const;
  /// The files of the faces whose maps changed since they were last written here (or whose
  /// files are gone); returns how many faces were written.
  int WriteChangedFaces();

  /// A consistent copy of the maps in the solver's flat layout (any thread).
  void CopyTo(TBoundaryMaps& maps) const;

  TInitData* FOwner = nullptr;
  /// Execute writes the changed faces' files; an assembly of its own beside the live one (a
  /// forecast) turns this off, so that it never touches the live model's files.
  bool WriteFiles = true;
  tHTCProfile Alfa;    ///< heat-transfer coefficient, W/(m²·K)
  tHTCProfile Qtok;    ///< heat flux withdrawn from the surface, W/m²
  T1Ddouble HorniTok;  ///< surroundings temperature of the small-radius face per length node, °C
  T1Ddouble DolniTok;  ///< the same for the large-radius face, °C
  T1Ddouble BocniTok;  ///< the same for the narrow side, °C

  int nw = 0, nh = 0, nz = 0;     ///< mesh the arrays were sized for
  double dw = 0, dh = 0, dz = 0;  ///< mm

 private:
  T1Ddouble& Tok(int face) { return face == 0 ? HorniTok : (face == 1 ? DolniTok : BocniTok); }
  const T1Ddouble& Tok(int face) const {
    return face == 0 ? HorniTok : (face == 1 ? DolniTok : BocniTok);
  }
  int Across(int face) const { return face == 2 ? nh : nw; }
  void CopyMould(int face);
  void LayNozzleRows(int face);
  void FillForward(int face);
  void SetRollerFluxes(int face);
  /// LogDirectory + "High01.DAT", or "HighQ01.DAT" for the flux map.
  std::string FileName(int face, bool flux) const;
  void WriteFace(int face) const;

  /// The texts of one face's files as last assembled, and the names they were last written
  /// under (empty when that write failed).
  struct WrittenFace {
    TFaceText text;
    std::string alfa_file, flux_file;
  };
  /// Writes `file` from text() unless it exists, was last written under this name and did not
  /// change; returns whether it wrote.
  template <class Text>
  static bool WriteIfNeeded(const std::string& file, bool changed, std::string& written_as,
                            Text text);
  /// Reports a configuration problem once per text.
  void ReportOnce(int code, const std::string& text);

  mutable std::mutex mutex_;  ///< Execute against copies taken by the solver and the views
  std::set<std::string> reported_;
  std::array<WrittenFace, 3> written_;
};

}  // namespace tavora
