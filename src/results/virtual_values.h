// The value channels: a fixed catalogue of 871 named scalars that gathers, after every solver
// result, the process and computed values an operator follows (times and lengths, heat, mould,
// steel, cooling flows, rollers, pyrometers, solidification lengths, surface temperatures and
// shells, zone losses). Each channel keeps its current value and a history along the strand;
// the logged set is written, one row per result, into a workbook per heat.
//
// The per-heat log never keeps its rows only in memory: each row is appended to a journal beside
// the workbook (one line, flushed), the workbook is rewritten whole from the rows (temporary file
// + rename) in the background every RewriteInterval seconds and at CloseFile, and a journal left
// behind by a crash is turned back into its workbook at the next OpenFile.
//
// Threads: ActualValue and WriteRow run on the auxiliary thread; OpenFile and CloseFile on the
// run control's thread; readers take values and histories through the locked accessors
// (ValueOf, HistoryOf, WindowSamples).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavora {

class TInitData;

/// Number of channels of the catalogue.
inline constexpr int kVirtualValueCount = 871;

/// One row of the catalogue.
struct TVirtualValueEntry {
  int ID;
  const char* Name;
  const char* UUnit;
  const char* Abbreviation;
  const char* Group;
  int Typ;
  double Minimum, Maximum;
  int Ndec, Nwidth;
  double Standard, L_From, L_To;
  int Save, Active;
};

/// Catalogue entry `index` (0 … kVirtualValueCount − 1; the caller keeps it inside).
const TVirtualValueEntry& VirtualValueEntry(int index);

/// Channel indices the rest of the model refers to.
inline constexpr int kVvSpeed = 23;       ///< casting speed, m/min
inline constexpr int kVvSuperheat = 508;  ///< superheat, K

/// One channel.
class TVirtualValue {
 public:
  TInitData* Owner = nullptr;
  int ID = 0;  ///< channel number of the catalogue
  std::string Name;
  std::string UUnit;         ///< unit text
  std::string Abbreviation;  ///< short name, the log's column heading
  std::string Group;
  int Typ = 0;                      ///< 1 date-time (serial day number), 2 and 3 numeric
  double Minimum = 0, Maximum = 0;  ///< display range
  int Ndec = 0, Nwidth = 0;         ///< decimals and field width for display
  double Standard = 0, L_From = 0, L_To = 0;
  int Save = 1;                                                   ///< > 0: may be logged
  int Active = 0;                                                 ///< > 0: logged (with Save)
  double Value = 0;                                               ///< current value
  double MaxValue = 0, MinValue = 0, Average = 0, Deviation = 0;  ///< statistics slots (kept 0)
  std::vector<double> History;  ///< one value per strand slice, nz + 1 entries

  bool Logged() const { return Save > 0 && Active > 0; }
};

class TVirtualValues {
 public:
  TVirtualValues();
  explicit TVirtualValues(TInitData* owner) : TVirtualValues() { FOwner = owner; }
  ~TVirtualValues();  // closes an open log
  TVirtualValues(const TVirtualValues&) = delete;
  TVirtualValues& operator=(const TVirtualValues&) = delete;

  /// Fills the channel set from the catalogue, histories sized for the current mesh.
  void SetValues();
  /// Copies every source value into its channel, then the values into the histories.
  void ActualValue();
  /// DateTime := now.
  void ActualTime();

  /// The per-heat log: DirOutput + "Heat" + strand + "_" + heat number + n + ".XLSX".
  void OpenFile();
  void WriteRow();
  void CloseFile();

  /// The channel list workbook DirOutput + "VirValue.xlsx".
  void WriteCfgXLS();
  void ReadCfgXLS() {}

  /// Channel Nch; an index outside the set gives channel 0.
  TVirtualValue& GetChannel(int Nch);
  /// Replaces channel Nch by a copy of `hodnota`; an index outside the set is ignored.
  void SetChannel(int Nch, const TVirtualValue& hodnota);
  void Add();
  void AddZa(int Nch);
  void Delete(int Nc);
  void ReNumber();
  void Clear();
  int NMaxChannels() const { return static_cast<int>(channels_.size()); }

  /// Locked copies for readers on other threads.
  double ValueOf(int Nch) const;
  std::vector<double> HistoryOf(int Nch) const;
  /// History samples of a channel for the steel now inside the strand window [iz1, iz2): the
  /// ring slots from c − iz1 down to c − iz2 + 1, c the solver's cast-length slice. Empty
  /// without a solver, a history or a window.
  std::vector<double> WindowSamples(int Nch, int iz1, int iz2) const;

  /// Waits until a background rewrite of the log workbook has ended.
  void WaitForRewrite();
  bool LogOpen() const;
  std::filesystem::path LogFile() const;
  /// The journal beside a log workbook.
  static std::filesystem::path JournalOf(const std::filesystem::path& workbook);
  int NextRow() const;
  int LastHistoryIndex() const { return last_index_; }
  bool HistoriesInitialised() const { return histories_init_; }

  TInitData* FOwner = nullptr;
  double DateTime = 0;          ///< time stamp of ActualTime (serial day number)
  double RewriteInterval = 60;  ///< s between background rewrites of the log workbook

 private:
  struct Log;
  void FillValues();
  void StoreHistories();
  int SolverSlice(bool& has_solver) const;
  void RecoverJournals(const std::filesystem::path& folder, const std::string& prefix);
  void StartRewrite(std::unique_lock<std::mutex>& lock);
  void JoinRewrite();

  std::vector<std::unique_ptr<TVirtualValue>> channels_;
  TVirtualValue none_;  ///< what GetChannel gives when there is no channel at all
  mutable std::mutex values_mutex_;
  int last_index_ = 0;
  bool histories_init_ = false;

  mutable std::mutex log_mutex_;
  std::unique_ptr<Log> log_;
  std::thread rewriter_;
};

/// Serial day number (days since 1899-12-30, local time) of a clock time.
double SerialDateTime(std::chrono::system_clock::time_point t);

}  // namespace tavora
