/*
 * Keeps the channel set and its values, fills the values from the owner's plant objects, and logs
 * the logged channels to a workbook beside a line-per-row journal. ActualValue fills every channel
 * and stores it into a per-slice history under values_mutex_. OpenFile, WriteRow and CloseFile
 * must run in that order and share the Log under log_mutex_; OpenFile and WriteRow take
 * values_mutex_ only while already holding log_mutex_. WriteRow appends each row to the journal at
 * once and rewrites the workbook on a background thread every RewriteInterval seconds. A journal
 * left behind by a failed close is turned back into its workbook at the next OpenFile.
 */
#include "results/virtual_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogSheet = "Sheet1";
constexpr const char* kJournalSuffix = ".journal";
/// Rows a worksheet can hold; the log stops there (rows 0 and 1 are headings).
constexpr int kSheetRows = 1048576;

const char* const kText3 = "Write error to XLS file";

void ReportWriteError(const std::string& detail) {
  ReportMessage(kKindError, 3, Translate(kText3) + ": " + detail);
}

// An empty path puts files relative to the working directory.
fs::path OutputFolder() {
  return Setting && !Setting->DirOutput.empty() ? fs::path(Setting->DirOutput) : fs::path();
}

/// A heading as one journal field: no tabs or line breaks.
std::string Field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// Always yields at least one field: "a\t\tb" gives "a", "", "b", and an empty line gives one empty
// field.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    out.emplace_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return out;
}

/// What a log workbook is made of: headings, column types and the data rows (flat).
struct LogContent {
  std::vector<std::string> abbr, units;
  std::vector<int> types;
  // Row-major: column col of row r sits at r·Columns() + col.
  std::vector<double> rows;  ///< columns × rows

  std::size_t Columns() const { return types.size(); }
  // Integer division; 0 when there are no columns.
  std::size_t Rows() const { return Columns() ? rows.size() / Columns() : 0; }
};

// Row 0 takes the abbreviations, row 1 the units and data starts at row 2; a type-1 column is
// written as dates, any other as plain numbers. abbr and units must be at least as long as types.
Workbook BuildLog(const LogContent& c) {
  Workbook wb;
  Sheet& s = wb.AddSheet(kLogSheet);
  const std::size_t n = c.Columns();
  for (std::size_t col = 0; col < n; ++col) {
    s.SetText(static_cast<int>(col), 0, c.abbr[col]);
    s.SetText(static_cast<int>(col), 1, c.units[col]);
  }
  const std::size_t rows = c.Rows();
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t col = 0; col < n; ++col) {
      const double v = c.rows[r * n + col];
      if (!std::isfinite(v)) continue;  // a cell that cannot be written is skipped
      const int row = static_cast<int>(r) + 2;
      if (c.types[col] == 1)
        s.SetDate(static_cast<int>(col), row, v);
      else
        s.SetFloat(static_cast<int>(col), row, v);
    }
  return wb;
}

void AppendNumber(std::string& line, double v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes the shortest text from_chars reads back to the same double, so a recovered
  // workbook holds the values logged.
  line.append(buf, res.ptr);
}

/// Reads a journal: its headings and every complete row. A last line cut short by a crash, or a
/// row with the wrong number of fields, is left out.
LogContent ReadJournal(const fs::path& journal) {
  // Binary mode keeps line ends untranslated, so lines are cut at '\n' exactly as written.
  std::ifstream in(journal, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + journal.string());
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  LogContent c;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // torn last line
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Every journal line is a one-letter tag and a tab; lines not shaped so are skipped.
    if (line.size() < 2 || line[1] != '\t') continue;
    std::vector<std::string> f = SplitTabs(line.substr(2));
    switch (line[0]) {
      case 'H':
        c.abbr = std::move(f);
        break;
      case 'U':
        c.units = std::move(f);
        break;
      case 'T':
        c.types.clear();
        // Any type other than "1" is read as 2, as OpenFile writes it.
        for (const auto& t : f) c.types.push_back(t == "1" ? 1 : 2);
        break;
      case 'R': {
        // Rows before the types line or with another field count are dropped; e.g. with 3 columns
        // a row of 2 fields is skipped.
        if (c.types.empty() || f.size() != c.types.size()) break;
        for (const auto& v : f) {
          double x = std::nan("");
          // A field that does not parse leaves x at NaN, which BuildLog skips.
          std::from_chars(v.data(), v.data() + v.size(), x);
          c.rows.push_back(x);
        }
        break;
      }
      default:
        break;
    }
  }
  // Without all three heading lines of equal length no workbook can be built, so the journal is
  // kept by the caller.
  if (c.types.empty() || c.abbr.size() != c.types.size() || c.units.size() != c.types.size())
    throw std::runtime_error(journal.string() + ": no headings");
  return c;
}

}  // namespace

double SerialDateTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // to_time_t takes whole seconds, so the fraction is split off first and added back.
  const auto whole = floor<seconds>(t);
  const double frac = duration<double>(t - whole).count();
  const std::time_t tt = system_clock::to_time_t(whole);
  std::tm lt{};
  localtime_r(&tt, &lt);
  const double local = static_cast<double>(tt) + static_cast<double>(lt.tm_gmtoff) + frac;
  // Local seconds since the Unix epoch in days, offset by 25569, the spreadsheet serial of the
  // Unix epoch; e.g. epoch at +3600 s local offset gives 25569.041666….
  return local / 86400.0 + 25569.0;
}

// ---------------------------------------------------------------------------------------------
// The log

struct TVirtualValues::Log {
  fs::path file;
  fs::path journal;
  std::FILE* fp = nullptr;
  std::vector<int> channels;  ///< channel index of each column
  LogContent content;
  // Sheet row for the next data row; after n rows it is n + 2.
  int next_row = 2;
  std::string line;  ///< reused for each journal line
  std::chrono::steady_clock::time_point last_rewrite;
  // Shared so the rewrite thread can still clear it after the Log is gone.
  std::shared_ptr<std::atomic<bool>> rewriting = std::make_shared<std::atomic<bool>>(false);
  bool full_reported = false;
  bool journal_failed = false;

  // Closes the journal without removing it.
  ~Log() {
    if (fp) std::fclose(fp);
  }
};

TVirtualValues::TVirtualValues() = default;

TVirtualValues::~TVirtualValues() {
  // CloseFile saves the workbook; the join after it keeps a rewrite thread from outliving the
  // object.
  CloseFile();
  JoinRewrite();
}

fs::path TVirtualValues::JournalOf(const fs::path& workbook) {
  // Appends to the full name, e.g. Heat01_5.XLSX gives Heat01_5.XLSX.journal; RecoverJournals
  // strips it again.
  return fs::path(workbook.string() + kJournalSuffix);
}

bool TVirtualValues::LogOpen() const {
  std::lock_guard lock(log_mutex_);
  return log_ != nullptr;
}

fs::path TVirtualValues::LogFile() const {
  std::lock_guard lock(log_mutex_);
  return log_ ? log_->file : fs::path();
}

int TVirtualValues::NextRow() const {
  std::lock_guard lock(log_mutex_);
  return log_ ? log_->next_row : 2;
}

void TVirtualValues::WaitForRewrite() {
  // Holding log_mutex_ stops WriteRow from starting a rewrite during the join.
  std::lock_guard lock(log_mutex_);
  JoinRewrite();
}

void TVirtualValues::JoinRewrite() {
  // Callers other than the destructor hold log_mutex_, so rewriter_ is not replaced during the
  // join.
  if (rewriter_.joinable()) rewriter_.join();
}

void TVirtualValues::RecoverJournals(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  std::vector<fs::path> journals;
  // A directory error ends the scan quietly; names are collected first so removals below do not
  // disturb the iteration.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The strictly greater length asks for at least one character between prefix and suffix.
    if (name.size() > prefix.size() + std::char_traits<char>::length(kJournalSuffix) &&
        name.compare(0, prefix.size(), prefix) == 0 && name.ends_with(kJournalSuffix))
      journals.push_back(it->path());
  }
  for (const fs::path& journal : journals) {
    std::string target = journal.string();
    target.resize(target.size() - std::char_traits<char>::length(kJournalSuffix));
    try {
      // The journal is removed only after the workbook saves; a failing removal is reported and
      // the journal is rebuilt again next time.
      BuildLog(ReadJournal(journal)).Save(target);
      fs::remove(journal);
      ReportMessage(kKindWarning, 208, "Channel log recovered from its journal: " + target);
    } catch (const std::exception& e) {
      // The journal stays, so that nothing of it is lost; the next opening tries again.
      ReportWriteError(e.what());
    }
  }
}

void TVirtualValues::OpenFile() {
  // CloseFile takes log_mutex_ itself, so it runs before the lock here.
  CloseFile();
  std::unique_lock lock(log_mutex_);
  JoinRewrite();
  auto log = std::make_unique<Log>();
  try {
    const fs::path folder = OutputFolder();
    std::string strand = "01";
    int heat = 0;
    if (FOwner) {
      strand = FOwner->StrGlobalStrand();
      if (FOwner->VoHeat) heat = FOwner->VoHeat->NuHeat;
    }
    // e.g. strand "01" and heat 5 give prefix "Heat01_" and base name Heat01_5.
    const std::string prefix = "Heat" + strand + "_";
    // Leftover journals of this strand are turned into workbooks before the new file name is
    // chosen.
    RecoverJournals(folder, prefix);
    log->file = UniqueFileName((folder / (prefix + std::to_string(heat))).string(), ".XLSX", true);
    log->journal = JournalOf(log->file);
    {
      std::lock_guard values(values_mutex_);
      // Only logged channels get a column; channels remembers each column's channel index for
      // WriteRow.
      for (int i = 0; i < NMaxChannels(); ++i) {
        const TVirtualValue& ch = *channels_[static_cast<std::size_t>(i)];
        if (!ch.Logged()) continue;
        log->channels.push_back(i);
        log->content.abbr.push_back(Field(ch.Abbreviation));
        log->content.units.push_back(Field(ch.UUnit));
        log->content.types.push_back(ch.Typ == 1 ? 1 : 2);
      }
    }
    // The workbook exists with headings before any row is written.
    BuildLog(log->content).Save(log->file);
  } catch (const std::exception& e) {
    ReportWriteError(e.what());
    return;  // the log stays closed
  }

  // The journal: headings first, then one line per row.
  log->fp = std::fopen(log->journal.c_str(), "wb");
  // The H, U and T lines carry the tags ReadJournal expects.
  if (log->fp) {
    std::string head = "H";
    for (const auto& a : log->content.abbr) head += "\t" + a;
    head += "\nU";
    for (const auto& u : log->content.units) head += "\t" + u;
    head += "\nT";
    for (int t : log->content.types) head += t == 1 ? "\t1" : "\t2";
    head += "\n";
    // A write or flush failure closes and drops the journal, so no half heading is appended to.
    if (std::fwrite(head.data(), 1, head.size(), log->fp) != head.size() ||
        std::fflush(log->fp) != 0) {
      std::fclose(log->fp);
      log->fp = nullptr;
    }
  }
  // Without a journal the log still runs: rows live in memory and reach disk only through rewrites
  // and the close.
  if (!log->fp) {
    log->journal_failed = true;
    ReportWriteError(log->journal.string() +
                     ": journal cannot be written, rows reach the disk "
                     "only with the workbook");
  }
  // The first rewrite comes RewriteInterval seconds after opening.
  log->last_rewrite = std::chrono::steady_clock::now();
  log_ = std::move(log);
}

void TVirtualValues::WriteRow() {
  std::unique_lock lock(log_mutex_);
  if (!log_) return;
  Log& L = *log_;
  try {
    // A full sheet is reported once; later rows are dropped.
    if (L.next_row >= kSheetRows) {
      if (!L.full_reported)
        ReportWriteError(L.file.string() + ": the sheet is full, later rows are not logged");
      L.full_reported = true;
      return;
    }
    // The row is added to content first, so the next rewrite and the close see it even without a
    // journal.
    const std::size_t n = L.channels.size();
    const std::size_t base = L.content.rows.size();
    L.content.rows.resize(base + n);
    {
      std::lock_guard values(values_mutex_);
      for (std::size_t c = 0; c < n; ++c) {
        const int ch = L.channels[c];
        L.content.rows[base + c] =
            ch < NMaxChannels() ? channels_[static_cast<std::size_t>(ch)]->Value : std::nan("");
      }
    }
    if (L.fp) {
      L.line.assign("R");
      for (std::size_t c = 0; c < n; ++c) {
        L.line.push_back('\t');
        AppendNumber(L.line, L.content.rows[base + c]);
      }
      L.line.push_back('\n');
      // Each row is flushed at once, so a crash loses at most the line being written, which
      // ReadJournal drops as torn.
      if (std::fwrite(L.line.data(), 1, L.line.size(), L.fp) != L.line.size() ||
          std::fflush(L.fp) != 0)
        throw std::runtime_error(L.journal.string() + ": cannot append");
    }
    ++L.next_row;
    const auto now = std::chrono::steady_clock::now();
    // RewriteInterval is in seconds; a rewrite still running postpones the next one to a later
    // row.
    if (std::chrono::duration<double>(now - L.last_rewrite).count() >= RewriteInterval &&
        !L.rewriting->load())
      StartRewrite(lock);
  } catch (const std::exception& e) {
    ReportWriteError(e.what());
  }
}

// Needs log_ set and log_mutex_ held by the caller.
void TVirtualValues::StartRewrite(std::unique_lock<std::mutex>& lock) {
  (void)lock;  // held by the caller
  Log& L = *log_;
  // Only called with the flag down, so this join waits at most for the thread's last step.
  JoinRewrite();  // the previous rewrite has ended (its flag is down)
  // A copy, so WriteRow keeps appending while the thread saves the snapshot.
  auto content = std::make_shared<LogContent>(L.content);
  auto flag = L.rewriting;
  flag->store(true);
  L.last_rewrite = std::chrono::steady_clock::now();
  rewriter_ = std::thread([content, flag, file = L.file] {
    try {
      BuildLog(*content).Save(file);
    } catch (const std::exception& e) {
      ReportWriteError(e.what());
    }
    // Cleared even after a failure, so the next interval tries again.
    flag->store(false);
  });
}

void TVirtualValues::CloseFile() {
  std::unique_lock lock(log_mutex_);
  // Joined first, so an older snapshot cannot overwrite the final save.
  JoinRewrite();
  if (!log_) return;
  // Moved out, so LogOpen reads false from here on even if the save fails.
  std::unique_ptr<Log> L = std::move(log_);
  try {
    // On failure the Log destructor closes the journal at scope end and leaves it on disk.
    BuildLog(L->content).Save(L->file);
    if (L->fp) {
      std::fclose(L->fp);
      L->fp = nullptr;
    }
    std::error_code ec;
    fs::remove(L->journal, ec);
  } catch (const std::exception& e) {
    // The journal stays beside the workbook; the next opening rebuilds the workbook from it.
    ReportWriteError(e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// The channel set

void TVirtualValues::SetValues() {
  // Entries 0 … kVirtualValueCount − 1 are set from the table, appending channels as needed;
  // channels past that range keep their settings.
  std::lock_guard lock(values_mutex_);
  int nz = 0;
  if (FOwner && FOwner->VoSlab) nz = std::max(FOwner->VoSlab->nz, 0);
  int i = 0;
  try {
    for (; i < kVirtualValueCount; ++i) {
      if (i >= NMaxChannels()) channels_.push_back(std::make_unique<TVirtualValue>());
      TVirtualValue& ch = *channels_[static_cast<std::size_t>(i)];
      const TVirtualValueEntry& e = VirtualValueEntry(i);
      ch.Owner = FOwner;
      ch.ID = e.ID;
      ch.Name = e.Name;
      ch.UUnit = e.UUnit;
      ch.Abbreviation = e.Abbreviation;
      ch.Typ = e.Typ;
      ch.Group = e.Group;
      ch.Minimum = e.Minimum;
      ch.Maximum = e.Maximum;
      ch.Ndec = e.Ndec;
      ch.Nwidth = e.Nwidth;
      ch.Standard = e.Standard;
      ch.L_From = e.L_From;
      ch.L_To = e.L_To;
      ch.Save = e.Save;
      ch.Active = e.Active;
      // One history slot per slice 0 … nz, so a slab with nz = 100 gives 101 slots.
      ch.History.assign(static_cast<std::size_t>(nz) + 1, 0.0);
    }
  } catch (const std::exception&) {
    // An exception stops the loop; channels before it keep their new settings.
    LastErrorCode = 203;
    ReportMessage(kKindError, 203, Translate("Exception virtual value"));
  }
  // Resetting these makes the next StoreHistories fill every slot again.
  histories_init_ = false;
  last_index_ = 0;
}

// No lock is taken; an out-of-range index gives channel 0 and an empty set gives none_.
TVirtualValue& TVirtualValues::GetChannel(int Nch) {
  if (channels_.empty()) return none_;
  if (Nch < 0 || Nch >= NMaxChannels()) Nch = 0;
  return *channels_[static_cast<std::size_t>(Nch)];
}

void TVirtualValues::SetChannel(int Nch, const TVirtualValue& hodnota) {
  std::lock_guard lock(values_mutex_);
  // An out-of-range index is ignored; in range, the whole channel, ID and Owner too, is replaced.
  if (Nch < 0 || Nch >= NMaxChannels()) return;
  *channels_[static_cast<std::size_t>(Nch)] = hodnota;
}

void TVirtualValues::Add() {
  std::lock_guard lock(values_mutex_);
  channels_.push_back(std::make_unique<TVirtualValue>());
  channels_.back()->Owner = FOwner;
}

void TVirtualValues::AddZa(int Nch) {
  {
    std::lock_guard lock(values_mutex_);
    // Inserts after Nch: with 3 channels Nch = 1 goes to position 2, Nch = −1 to the front, and a
    // large Nch to the end.
    const int at = std::clamp(Nch + 1, 0, NMaxChannels());
    auto ch = std::make_unique<TVirtualValue>();
    ch->Owner = FOwner;
    channels_.insert(channels_.begin() + at, std::move(ch));
  }
  // ReNumber takes values_mutex_ itself, so it runs after the lock scope.
  ReNumber();
}

void TVirtualValues::Delete(int Nc) {
  {
    std::lock_guard lock(values_mutex_);
    if (Nc < 0 || Nc >= NMaxChannels()) return;
    channels_.erase(channels_.begin() + Nc);
  }
  ReNumber();
}

void TVirtualValues::ReNumber() {
  std::lock_guard lock(values_mutex_);
  // IDs follow positions, starting at 1.
  for (int i = 0; i < NMaxChannels(); ++i) channels_[static_cast<std::size_t>(i)]->ID = i + 1;
}

void TVirtualValues::Clear() {
  std::lock_guard lock(values_mutex_);
  channels_.clear();
}

double TVirtualValues::ValueOf(int Nch) const {
  std::lock_guard lock(values_mutex_);
  // 0 for an out-of-range channel.
  return Nch >= 0 && Nch < NMaxChannels() ? channels_[static_cast<std::size_t>(Nch)]->Value : 0.0;
}

std::vector<double> TVirtualValues::HistoryOf(int Nch) const {
  std::lock_guard lock(values_mutex_);
  // A copy of the history, empty for an out-of-range channel.
  return Nch >= 0 && Nch < NMaxChannels() ? channels_[static_cast<std::size_t>(Nch)]->History
                                          : std::vector<double>{};
}

int TVirtualValues::SolverSlice(bool& has_solver) const {
  // The solver's current slice, 0 without a solver; has_solver tells the two apart.
  const TKontiModel* m = FOwner ? FOwner->VKontiModel.get() : nullptr;
  has_solver = m != nullptr;
  return m ? m->CastLengthIC : 0;
}

std::vector<double> TVirtualValues::WindowSamples(int Nch, int iz1, int iz2) const {
  bool has_solver = false;
  // Read before values_mutex_ is taken.
  const int c = SolverSlice(has_solver);
  std::lock_guard lock(values_mutex_);
  std::vector<double> out;
  if (!has_solver || Nch < 0 || Nch >= NMaxChannels()) return out;
  const std::vector<double>& h = channels_[static_cast<std::size_t>(Nch)]->History;
  // Histories hold nz + 1 slots, as SetValues sizes them.
  const int nz = static_cast<int>(h.size()) - 1;  // the mesh's nz
  if (nz <= 0) return out;
  for (int slot : RingWindow(c, iz1, iz2, nz)) out.push_back(h[static_cast<std::size_t>(slot)]);
  return out;
}

void TVirtualValues::ActualTime() { DateTime = SerialDateTime(std::chrono::system_clock::now()); }

void TVirtualValues::WriteCfgXLS() {
  // Written to VirValue.xlsx in the output folder, replacing any earlier one.
  const fs::path file = OutputFolder() / "VirValue.xlsx";
  try {
    Workbook wb;
    Sheet& s = wb.AddSheet(kLogSheet);
    static constexpr const char* kTitles[] = {
        "ID",   "Name",   "Unit",     "Abbreviation", "Group", "Type", "Minimum", "Maximum",
        "Ndec", "Nwidth", "Standard", "L_From",       "L_To",  "Save", "Active"};
    s.SetCurrentFormat(CellFormat::F1);
    // Row 0 takes the 15 titles in format F1; each channel follows at row index + 1, columns in
    // title order.
    for (int c = 0; c < 15; ++c) s.SetText(c, 0, kTitles[c]);
    s.SetCurrentFormat(CellFormat::Default);
    {
      std::lock_guard lock(values_mutex_);
      for (int i = 0; i < NMaxChannels(); ++i) {
        const TVirtualValue& ch = *channels_[static_cast<std::size_t>(i)];
        const int r = i + 1;
        s.SetInteger(0, r, ch.ID);
        s.SetText(1, r, ch.Name);
        s.SetText(2, r, ch.UUnit);
        s.SetText(3, r, ch.Abbreviation);
        s.SetText(4, r, ch.Group);
        s.SetInteger(5, r, ch.Typ);
        s.SetFloat(6, r, ch.Minimum);
        s.SetFloat(7, r, ch.Maximum);
        s.SetInteger(8, r, ch.Ndec);
        s.SetInteger(9, r, ch.Nwidth);
        s.SetFloat(10, r, ch.Standard);
        s.SetFloat(11, r, ch.L_From);
        s.SetFloat(12, r, ch.L_To);
        s.SetInteger(13, r, ch.Save);
        s.SetInteger(14, r, ch.Active);
      }
    }
    wb.Save(file);
  } catch (const std::exception& e) {
    ReportWriteError(e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// Values and histories

void TVirtualValues::ActualValue() {
  // Both steps run under values_mutex_; a failure in FillValues still lets StoreHistories store
  // whatever values were set before it.
  std::lock_guard lock(values_mutex_);
  try {
    FillValues();
  } catch (const std::exception&) {
    LastErrorCode = 206;
    ReportMessage(kKindError, 206, Translate("Exception virtual value setting"));
  }
  try {
    StoreHistories();
  } catch (const std::exception&) {
    LastErrorCode = 204;
    ReportMessage(kKindError, 204, Translate("Exception init virtual value"));
  }
}

void TVirtualValues::FillValues() {
  const int n = NMaxChannels();
  // Indices past the channel count are dropped, so a shorter set simply leaves those values out.
  auto set = [&](int i, double v) {
    if (i >= 0 && i < n) channels_[static_cast<std::size_t>(i)]->Value = v;
  };
  TInitData* o = FOwner;
  const TKontiModel* m = o ? o->VKontiModel.get() : nullptr;
  const THeat* heat = o ? o->VoHeat.get() : nullptr;
  TMould* mould = o ? o->VoMould.get() : nullptr;
  ToSteel* steel = o ? o->VoSteel.get() : nullptr;
  const TCaster* caster = o ? o->VoCaster.get() : nullptr;
  const TSecondaryCooling* sc = o ? o->VoSecondaryCooling.get() : nullptr;
  const TRollers* rollers = o ? o->VoRollers.get() : nullptr;
  const TTemperatureFile* store = o ? o->VoTemperature.get() : nullptr;

  // Times and lengths of the run, the heat.
  set(0, m ? SerialDateTime(m->ActualTime) : 0);
  set(1, m ? m->CastTime : 0);
  set(2, m ? m->ComputeTime : 0);
  set(3, m ? m->CastLength : 0);
  set(4, m ? m->ComputeLength : 0);
  set(5, m ? m->DBLength : 0);
  set(6, m ? m->TailLength : 0);
  set(7, heat ? heat->Sequence() : 0);
  set(8, m ? m->Heat : 0);
  set(9, heat ? heat->OperationMode : 0);
  set(10, heat ? heat->OperationMode : 0);
  // 11 … 19: stopper positions, weights, ladle temperature and strand signals come from the
  // plant's process data, which this heat object does not carry: 0.
  for (int i = 11; i <= 19; ++i) set(i, 0);
  set(20, heat ? heat->DRVStrandLength : 0);
  set(21, heat ? heat->DRVTailoutLength : 0);
  set(22, heat ? heat->DRVCastingSpeed : 0);
  set(23, m ? m->vmpm : 0);
  set(24, m ? m->tp : 0);

  // Mould.
  set(25, mould ? mould->Level() : 0);
  set(26, mould ? mould->Frequency : 0);
  set(27, mould ? mould->Amplitude : 0);
  set(28, mould ? mould->Thickness : 0);
  set(29, mould ? mould->ActualWidth : 0);
  set(30, mould ? mould->WidthChangeMode : 0);
  set(31, mould ? mould->OldWidth : 0);
  set(32, mould ? mould->NewWidth : 0);
  set(33, mould ? mould->IDpowder : 0);
  set(34, mould ? mould->TwInput : 0);
  set(35, mould ? mould->PressureWaterInput : 0);
  if (mould) {
    const double faces[12] = {mould->TwInputSR,    mould->TwOutputSR,    mould->FlowSR,
                              mould->TwInputLR,    mould->TwOutputLR,    mould->FlowLR,
                              mould->TwInputLEFT,  mould->TwOutputLEFT,  mould->FlowLEFT,
                              mould->TwInputRIGHT, mould->TwOutputRIGHT, mould->FlowRIGHT};
    // Channels 36 … 47 hold SR, LR, LEFT, RIGHT in turn, each as inlet temperature, outlet
    // temperature, flow; e.g. 39 is TwInputLR.
    for (int k = 0; k < 12; ++k) set(36 + k, faces[k]);
  } else {
    for (int k = 0; k < 12; ++k) set(36 + k, 0);
  }

  // Steel.
  set(48, steel ? steel->ID_Steel : 0);
  set(49, steel ? steel->Group : 0);
  static constexpr double ToSteel::*kElements[19] = {
      &ToSteel::C,  &ToSteel::Si, &ToSteel::S,  &ToSteel::P,  &ToSteel::Mn,
      &ToSteel::Ni, &ToSteel::Cu, &ToSteel::Cr, &ToSteel::Co, &ToSteel::Al,
      &ToSteel::Mo, &ToSteel::N,  &ToSteel::Nb, &ToSteel::Ti, &ToSteel::V,
      &ToSteel::Ca, &ToSteel::B,  &ToSteel::O,  &ToSteel::H};
  // Composition elements go to channels 50 … 68 in table order, e.g. 54 is Mn.
  for (int k = 0; k < 19; ++k) set(50 + k, steel ? steel->*kElements[k] : 0);

  // Secondary cooling: zones 1 … the caster's loop count.
  const int loops = caster ? caster->NumberOfCircuts : 0;
  // n counts from 1; zones past the limit read as absent and give 0.
  auto zone = [&](int n, int limit) -> const TCoolingZone* {
    return sc && n <= limit ? sc->GetZone(n - 1) : nullptr;
  };
  // Zone flows fill 73 … 92 and water pressures 93 … 112.
  for (int n = 1; n <= 20; ++n) {
    const TCoolingZone* z = zone(n, loops);
    set(72 + n, z ? z->Flow() : 0);
    set(92 + n, z ? z->PressureWater() : 0);
  }

  // Rollers: circuits 1 … 10.
  set(133, rollers ? rollers->TemperatureInputWater : 0);
  set(134, rollers ? rollers->PressureInputWater : 0);
  set(135, rollers ? rollers->WaterFlowPerAllRoller : 0);
  for (int n = 1; n <= 10; ++n) {
    const std::size_t c = static_cast<std::size_t>(n - 1);
    // Circuit n takes flow, pressure and outlet temperature at 136 + 3·(n − 1); circuit 10 ends at
    // 165.
    const int b = 136 + 3 * (n - 1);
    set(b, rollers ? rollers->WaterFlow[c] : 0);
    set(b + 1, rollers ? rollers->WaterPressure[c] : 0);
    set(b + 2, rollers ? rollers->TemperatureOutputWater[c] : 0);
  }
  // Drive forces, segment pressures and soft-reduction clamps (segments 1 … 10) are process
  // data of the plant that this heat object does not carry: 0.
  for (int n = 1; n <= 10; ++n)
    for (int q = 0; q < 3; ++q) set(196 + 4 * (n - 1) + q, 0);

  // Field store results.
  const std::size_t pyros = kFieldPyrometers;
  // Measured pyrometers fill 275 … 279; entries past kFieldPyrometers give 0.
  for (std::size_t k = 0; k < 5; ++k) {
    const int i = static_cast<int>(k);
    set(275 + i, store && k < pyros ? store->MeasurePyrometerTemperature[k] : 0);
  }
  set(402, store ? store->MetallurgicalLengthMax : 0);
  set(403, store ? store->LiquidPoolLengthMax : 0);
  set(404, store ? store->MetallurgicalLengthCenter : 0);
  set(405, store ? store->LiquidPoolLengthCenter : 0);
  set(406, store ? store->SolidificationConst : 0);
  set(407, store ? store->CasTuhnutiMax : 0);
  set(408, mould ? mould->DtSR() : 0);
  set(409, mould ? mould->DtLR() : 0);
  set(410, mould ? mould->DtLEFT() : 0);
  set(411, mould ? mould->DtRIGHT() : 0);
  set(420, mould ? mould->NegativeStrip : 0);
  // Calculated temperatures fill 422 … 426 and their errors 427 … 431.
  for (std::size_t k = 0; k < 5; ++k) {
    const int i = static_cast<int>(k);
    set(422 + i, store && k < pyros ? store->CalculatePyrometerTemperature[k] : 0);
    set(427 + i, store && k < pyros ? store->ErrorPyrometerTemperature[k] : 0);
  }
  // Set points fill 432 … 451 and 452 … 471.
  for (int n = 1; n <= 20; ++n) {
    const TCoolingZone* z = zone(n, loops);
    set(431 + n, z ? z->SetPointFlow : 0);
    set(451 + n, z ? z->SetPointFlowTavora : 0);
  }
  set(492, store ? store->SurfaceTemperatureUnBending : 0);
  set(493, store ? store->SurfaceTemperatureEndCage : 0);
  set(494, store ? store->LimitSurfaceTemperatureUnBendingMin : 0);
  set(495, store ? store->LimitSurfaceTemperatureUnBendingMax : 0);
  set(496, store ? store->LimitSurfaceTemperatureEndCageMin : 0);
  set(497, store ? store->LimitSurfaceTemperatureEndCageMax : 0);
  set(498, store ? store->ErrorSurfaceTemperatureUnBending : 0);
  set(499, store ? store->ErrorSurfaceTemperatureEndCage : 0);
  set(500, store ? store->LimitLiquidLengthMin : 0);
  set(501, store ? store->LimitMetalurgicalLengthMax : 0);
  set(508, heat ? heat->SuperHeat() : 0);
  set(509, steel ? steel->GetTlikvidus() : 0);
  set(510, steel ? steel->GetTSolidus() : 0);

  // Segment and cooling-zone boundaries, zone results (entries 0 … 19 of the store).
  for (std::size_t k = 0; k < 20; ++k) {
    const int i = static_cast<int>(k);
    // 17 blocks of 20 channels from 511; e.g. entry 3 of SegmentShell_LR goes to 594. Entries past
    // an array's size give 0.
    auto at = [&](const auto& arr) { return store && k < arr.size() ? arr[k] : 0.0; };
    if (store) {
      set(511 + i, at(store->SegmentSurfaceTemperature_SR));
      set(531 + i, at(store->SegmentSurfaceTemperature_LR));
      set(551 + i, at(store->SegmentSurfaceTemperature_Side));
      set(571 + i, at(store->SegmentShell_SR));
      set(591 + i, at(store->SegmentShell_LR));
      set(611 + i, at(store->SegmentShell_Side));
      set(631 + i, at(store->CoolingSurfaceTemperature_SR));
      set(651 + i, at(store->CoolingSurfaceTemperature_LR));
      set(671 + i, at(store->CoolingSurfaceTemperature_Side));
      set(691 + i, at(store->CoolingShell_SR));
      set(711 + i, at(store->CoolingShell_LR));
      set(731 + i, at(store->CoolingShell_Side));
      set(751 + i, at(store->TemperatureFall));
      set(771 + i, at(store->TemperatureGrad));
      set(791 + i, at(store->TemperatureProfile));
      set(811 + i, at(store->TemperatureEnd));
      set(831 + i, at(store->HeatLost));
    } else {
      // Without a store, the same 17 blocks (511, 531, …, 831) are zeroed.
      for (int first = 511; first <= 831; first += 20) set(first + i, 0);
    }
  }
  // Flow per kg is limited by NCircle, not by the caster's circuit count used above.
  const int circles = sc ? sc->NCircle() : 0;
  for (int n = 1; n <= 20; ++n) {
    const TCoolingZone* z = zone(n, circles);
    set(850 + n, z ? z->Flowperkg : 0);
  }
}

void TVirtualValues::StoreHistories() {
  bool has_solver = false;
  const int k = SolverSlice(has_solver);
  // Histories are stored only when both a solver and a slab exist.
  if (!has_solver || !FOwner || !FOwner->VoSlab) return;
  auto store = [&](int idx) {
    for (auto& ch : channels_)
      if (idx >= 0 && idx < static_cast<int>(ch->History.size()))
        ch->History[static_cast<std::size_t>(idx)] = ch->Value;
  };
  store(k);
  // A forward jump fills the skipped slots too; e.g. last 4 and k = 8 write slots 4 … 8. A
  // backward jump writes only k.
  if (last_index_ < k - 1)
    for (int idx = std::max(last_index_, 0); idx <= k - 1; ++idx) store(idx);
  last_index_ = k;
  // At the run's start every slot is filled once with the current values; SetValues re-arms this.
  if (k <= 1 && !histories_init_) {
    histories_init_ = true;
    std::size_t longest = 0;
    for (const auto& ch : channels_) longest = std::max(longest, ch->History.size());
    for (int idx = 0; idx < static_cast<int>(longest); ++idx) store(idx);
  }
}

}  // namespace tavora
