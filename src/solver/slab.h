// The strand cross-section: the strand's dimensions and the numbers of mesh nodes (or the element
// lengths) that size the solver's grid, with the "TAV_SLAB" sheet of the caster workbook.
#pragma once

namespace tavora {

class Sheet;
class Workbook;
class TInitData;

class TSlab {
 public:
  /// Node counts used when a count is missing or too small to span the strand. Across the
  /// thickness the cells are 7.3 mm on the 205 mm strand: a shell of 10 to 30 mm at the mould
  /// exit then spans two to four cells, few enough for the study's pace and enough for its shell
  /// and lengths to lie within a few per cent of the mesh-converged values (see `tavora verify`).
  static constexpr int kDefaultNw = 32;
  static constexpr int kDefaultNh = 29;
  static constexpr int kDefaultNz = 1000;

  TSlab();  // CreateSlab

  /// Element lengths from the node counts (a count below 2 takes its default first).
  void SetElementLengths();
  /// Node counts from the element lengths (an element length below 1 mm is taken as 1 mm).
  void SetNumbersOfNodes();
  /// SetElementLengths when nodeYes, otherwise SetNumbersOfNodes.
  void SetMesh();
  /// New strand width; the element lengths follow.
  void SetWidth(double iWidth);

  /// Reads the "TAV_SLAB" sheet with index NuList of XLS (-1: the workbook has none).
  /// A cell of the data row that is not a number throws WorkbookError and changes nothing.
  void SetFromXLS(const Workbook& XLS, int NuList);
  void SetFromXLS(const Sheet& sheet);
  /// Writes the key row of the slab sheet.
  void GetToXLS(Workbook& XLS, int NuList) const;
  void GetToXLS(Sheet& sheet) const;
  /// Writes data row 1 (identifier 1, then the columns SetFromXLS reads, ACTWIDTH = Width)
  /// below the key row, so that a copy of the caster workbook carries the mesh.
  void GetRowToXLS(Sheet& sheet) const;

  TInitData* FOwner = nullptr;
  double Width = 1500;    ///< strand width, mm
  double Height = 205;    ///< strand thickness, mm
  double Length = 26000;  ///< strand length, mm (set to the caster length after reading)
  double dw = 0;          ///< element length across the half width, mm
  double dh = 0;          ///< element length across the thickness, mm
  double dz = 0;          ///< element length along the strand, mm
  bool nodeYes = true;    ///< true: node counts given, element lengths follow; false: the reverse
  int nw = kDefaultNw;    ///< nodes across the half width
  int nh = kDefaultNh;    ///< nodes across the thickness
  int nz = kDefaultNz;    ///< nodes along the strand
};

}  // namespace tavora
