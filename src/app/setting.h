// Program-wide settings that do not belong to a caster: folders, workbooks, times, limits and the
// user-interface dictionary. They live in the settings workbook "<program>.XLSX" (sheets "CFG"
// and "TRANSLATE").
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "solver/pace.h"

namespace tavora {

class ToSetting {
 public:
  ToSetting();  // CreateSetting

  /// Finds or creates the settings workbook and reads it.
  void GetFileAndDirectory();
  /// false: reads the settings workbook; true: writes the fields and the dictionary into it.
  /// A workbook that cannot be opened or saved throws (WorkbookError).
  void ReadWriteCFG(bool iWrite);
  /// Writes a new settings workbook with the current values under lXLSConfigName.
  void CreateXLSconfig();

  /// The working folder's Input, Output, Temp and Help folders (created when missing), for a
  /// run whose settings workbook could not be read: never a folder shared with other runs.
  void UseWorkingFolders();

  /// The text to show for iText; unknown texts are added as their own translation.
  std::string Translate(std::string_view iText);
  /// Translate for a text a client sends: an unknown one is added only while clients have added
  /// fewer than kMaxOfferedTexts and when it is at most kMaxOfferedLength bytes long; any other
  /// is shown as it stands and not kept.
  std::string TranslateOffered(std::string_view iText);
  static constexpr std::size_t kMaxOfferedTexts = 2000;
  static constexpr std::size_t kMaxOfferedLength = 256;
  /// Dictionary entries in enumeration order (copy).
  std::map<std::string, std::string> Dictionary() const;

  double GetZCrossSection(int index) const;
  void SetZCrossSection(int index, double position);

  int ScalingMode = 0;
  std::string ProgramFileName;       ///< program file name without folder and extension
  std::string ProgramFileDirectory;  ///< program folder, trailing separator
  std::string DirInput;              ///< input folder (caster, steel, nozzle workbooks)
  std::string DirOutput;             ///< output folder (results, exports)
  std::string DirTmp;                ///< temporary and log folder
  std::string DirHelp = "./help/";   ///< folder of the HTML help
  std::string XLSConfigCaster;       ///< caster workbook
  std::string XLSSteel;              ///< steel workbook
  std::string XLSTransient;          ///< transient-data workbook
  double TimeStep = 0.5;             ///< solver time step, s
  double TimeInput = 20;             ///< input period, s
  double TimeOutput = 20;            ///< output period, s
  int iLang = 0;                     ///< 0 "English", 1 "Czech"
  std::string ServerIP = "127.0.0.1";
  std::string ClientIP = "127.0.0.1";
  int ServerPort = 8081;
  int ClientPort = 8081;
  double TemperatureMin = 600;   ///< °C
  double TemperatureMax = 1600;  ///< °C
  double HTCmax = 5000;          ///< W/(m²·K)
  /// Address the HTTP data server listens on ("Server", "DataAddress"): this computer only
  /// unless the settings name another address.
  std::string DataServerAddress = "127.0.0.1";
  /// Folder in which every folder chosen in the user interface must lie ("Directory", "Root");
  /// empty: the working folder.
  std::string FolderRoot;
  /// The root given on the command line, for this run only (never written).
  std::string FolderRootForRun;
  /// The root in force: the command line's, else the settings', else the working folder.
  std::string ChoiceRoot() const;
  /// `folder` (relative names against the working folder) exists and lies inside ChoiceRoot
  /// once links are resolved.
  bool InsideChoiceRoot(const std::string& folder) const;
  /// Pace of a live run against the wall clock ("Time", "Pace").
  TPace Pace = TPace::CatchUp;
  /// Stated catch-up, simulated s; 0: until the steady state ("Time", "CatchUp").
  double CatchUpTime = 0;
  /// Cooling mode of the runs: plant, curve, dynamic, target or length ("Control", "Cooling").
  std::string CoolingMode = "plant";
  /// Whether the program's end writes the settings workbook back. A run started by another
  /// program in the same folder (the replay of a heat from the user interface) leaves it alone,
  /// so that it cannot put back values the other program has changed since.
  bool SaveOnExit = true;
  int CalcultionMode = 0;  ///< 0 stationary, 1 transient, 2 transient from file
  std::string CalculationTransientFile;

  std::string lXLSConfigName;  ///< full name of the settings workbook
  std::string lINIConfigName;
  std::string lEnvConfigPath;  ///< configuration folder

  /// Working folder against which relative names and fallback folders are resolved
  /// (the current folder unless a caller sets it first).
  std::string WorkingDirectory;

 private:
  void ReadCFG();
  void WriteCFG();
  void ReadPace(const std::string& text);
  void ReadCatchUpTime(double value, const std::string& text);
  void ReadCoolingMode(const std::string& text);
  std::string FolderRule(const std::string& value, const char* fallback_name);
  std::string FileRule(const std::string& value) const;
  /// What the settings workbook keeps for a folder: the configured value while the field holds
  /// the fallback that replaced it, else the field.
  std::string StoredFolder(const char* fallback_name, const std::string& field) const;

  /// Fallback name -> (fallback folder in use, configured value it replaced).
  std::map<std::string, std::pair<std::string, std::string>> folder_fallbacks_;

  std::array<double, 6> FZCrossSection{800, 2000, 8000, 10000, 16000, 20000};
  mutable std::mutex dictionary_mutex_;
  std::map<std::string, std::string> DLanguage;
  std::size_t offered_added_ = 0;  ///< entries clients have added (under dictionary_mutex_)
};

/// The program-wide settings object (set by start-up; tests may set their own).
extern std::unique_ptr<ToSetting> Setting;

/// Translates through Setting when it exists, otherwise returns the text unchanged.
std::string Translate(std::string_view text);

}  // namespace tavora
