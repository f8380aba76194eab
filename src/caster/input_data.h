// The caster workbook: finds each sheet by name and lets every model object read its own sheet,
// loads the built-in plant "Varnholm" when the workbook cannot be read, and writes the caster
// description back ("Caster-<name>.XLSX" in the output folder, or bytes for the data server).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "material/steel_grade.h"

namespace tavora {

class Sheet;
class TInitData;
class Workbook;

class TInputData {
 public:
  /// CreateInit. The objects filled are those of `owner`, or of the program-wide container when
  /// none is given.
  explicit TInputData(TInitData* owner = nullptr);
  ~TInputData();
  TInputData(const TInputData&) = delete;
  TInputData& operator=(const TInputData&) = delete;

  bool InitXLSXYes() const { return FInitXLSXYes; }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& name) { FFileName = name; }

  /// Reads the workbook; without success loads the built-in plant; then saves the copy. A
  /// failure of the save passes to the caller.
  void ReadData();
  /// iOut 1: reads the bytes of OutputData (when given); otherwise the file FileName (a
  /// relative name that does not exist as it stands is looked for in the input folder).
  void ReadXLSX(int iOut = 0, const std::string* OutputData = nullptr);
  void ReReadXLSX() { ReadXLSX(0, nullptr); }
  /// iOut 1 with OutputData: the workbook's bytes into OutputData; otherwise the file
  /// CopyFileName(). Failures throw (WorkbookError, std::runtime_error).
  void SaveXLSX(int iOut = 0, std::string* OutputData = nullptr);
  /// The caster description as .xlsx bytes (for the HTTP data server).
  std::string SaveToBytes();
  /// The workbook SaveXLSX writes, built in memory.
  Workbook BuildWorkbook();
  /// Output folder + "Caster-" + caster name + ".XLSX"; characters of the name that would
  /// leave the folder (path separators, control characters) are replaced by "_".
  std::string OutputFileName() const;
  /// OutputFileName(), or, when that is the workbook last read from a file, the same name with
  /// "-copy" before the extension (reported): the copy never replaces the file it was read from.
  std::string CopyFileName() const;
  /// Loads the built-in plant "Varnholm".
  void ReadInternal();
  /// Appends the catalogue's grades to SteelGrades: the two test grades "Test 2" and "Test 3".
  void ReadSteelGrades();

  TInitData* FOwner = nullptr;
  bool FInitXLSXYes = false;
  std::string FFileName = "TavCasterVR01";
  int NuLists = 0;                        ///< sheets of the workbook last opened
  std::vector<std::string> NameList;      ///< its upper-cased sheet names, in sheet order
  std::vector<ToSteelGrade> SteelGrades;  ///< the grade list, filled by ReadSteelGrades
  int NuConfig = -1, NuHeat = -1, NuCaster = -1, NuSlab = -1, NuStrand = -1, NuPyrometer = -1,
      NuSegment = -1, NuRollerLoc = -1, NuNozzleLoc = -1, NuMold = -1, NuMold2 = -1, NuBPS = -1,
      NuNozzle = -1, NuSecondaryCooling = -1, NuCoolingCurve = -1;
  int NuPowder = -1;
  /// The workbook's quality limits as read ("TAV_QUALITY"), which the copy carries; null: the
  /// workbook had none (the copy then states the defaults in force).
  std::shared_ptr<const Sheet> QualitySheet;
  std::filesystem::path
      FReadPath;  ///< the file ReadXLSX last opened (empty: none)  ///< "TAV_POWDER", which the
                  ///< copy carries and the reader takes back

 private:
  TInitData& Owner() const;
  void FindSheets(const Workbook& XLS);
  void ReadObjects(const Workbook& XLS);
  void KeepQualitySheet(const Workbook& XLS);
  void ReadInternalSteps();
};

/// The program-wide caster workbook reader (set by start-up only).
extern std::unique_ptr<TInputData> InputData;

}  // namespace tavora
