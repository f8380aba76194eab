/*
 * Runs the verification suite on the started model and reports it to the console and to a Markdown
 * file. It first sets up the shared context: the suite, the plots folder under the output folder,
 * and a progress printer stamped with elapsed seconds. It then fills the report header and runs
 * the checks in order, printing one table of every row and writing the report. A check that throws
 * becomes a failed section, so the checks after it still run. The closed-form check comes first
 * because it needs no plant run; a failed plant run stops the three checks that read it.
 */
#include "verify/verify_command.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <optional>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "platform/safe_files.h"
#include "verify/verify_sections.h"

namespace tavora {

namespace {

// Takes the first "model name" line of /proc/cpuinfo and skips the colon and the space after it;
// an unreadable file keeps "unknown processor", and a failing uname leaves the system part empty.
std::string Machine() {
  std::string cpu = "unknown processor";
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  utsname u{};
  const std::string os = uname(&u) == 0 ? fmt::format("{} {}", u.sysname, u.release) : "";
  return fmt::format("{}, {} logical processors, {}", cpu, std::thread::hardware_concurrency(), os);
}

// Setting may be null or have no output folder, in which case the relative folder "Output" is
// used.
std::filesystem::path OutputFolder() {
  return Setting && !Setting->DirOutput.empty() ? std::filesystem::path(Setting->DirOutput)
                                                : std::filesystem::path("Output");
}

/// A check that cannot run fails with what stopped it.
TReportSection Failed(const std::string& title, const std::string& why) {
  // The row's Computed is NaN, which Figure prints as "-".
  TReportSection s;
  s.Title = title;
  s.Text = "The check could not run: " + why;
  TCheckRow row;
  row.Check = title + ": could not run";
  row.Computed = std::nan("");
  s.Rows.push_back(row);
  return s;
}

// Only std::exception is caught: the message goes to `err` and a failed section with the same
// title takes the check's place.
template <class Make>
void Add(TReport& report, const std::string& title, Make make, std::ostream& err) {
  try {
    report.Sections.push_back(make());
  } catch (const std::exception& e) {
    err << "tavora: " << title << ": " << e.what() << "\n";
    report.Sections.push_back(Failed(title, e.what()));
  }
}

void RunChecks(const TVerifyContext& c, TReport& report, std::ostream& err) {
  // InitData was checked for null by RunVerifyCommand before any check runs.
  TInitData& plant = *InitData;
  Add(report, "Solver against closed-form solidification", [&] { return StefanSection(c); }, err);
  // The run is optional because it may throw; without it the energy, slice and convergence checks
  // have nothing to read, so the function returns.
  std::optional<TPlantRunResult> run;
  try {
    run = ReferenceRun(c, plant);
  } catch (const std::exception& e) {
    err << "tavora: plant run: " << e.what() << "\n";
    report.Sections.push_back(Failed("Plant run", e.what()));
    return;
  }
  // Problems the plant run reports are printed but do not stop the checks that follow.
  for (const auto& problem : run->Problems) err << "tavora: plant run: " << problem << "\n";
  Add(report, "Energy balance", [&] { return EnergySection(c, *run); }, err);
  Add(report, "Slice reference", [&] { return SliceSection(c, *run); }, err);
  // The mesh convergence study runs only in the full suite.
  if (!c.Quick)
    Add(report, "Mesh convergence", [&] { return ConvergenceSection(c, plant, *run); }, err);
}

// All sections' rows in section order, for the one console table.
std::vector<TCheckRow> AllRows(const TReport& report) {
  std::vector<TCheckRow> rows;
  for (const auto& s : report.Sections) rows.insert(rows.end(), s.Rows.begin(), s.Rows.end());
  return rows;
}

}  // namespace

int RunVerifyCommand(const TVerifyOptions& options, std::ostream& out, std::ostream& err) {
  // Returns 2 before any folder is made or any check runs.
  if (!InitData || !DMglobal || !InitData->VoCaster) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  const auto began = std::chrono::steady_clock::now();
  TVerifyContext c;
  c.Quick = options.Quick;
  c.Folder = OutputFolder() / "verify";
  std::filesystem::create_directories(c.Folder);
  // `out` is captured by reference and must outlive the context; std::endl flushes so each line
  // shows while the checks run.
  c.Progress = [&out, began](const std::string& line) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    out << fmt::format("  [{:6.1f} s] {}", s, line) << std::endl;
  };
  TReport report;
  report.Date = fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::time(nullptr)));
  report.Version = TAVORA_VERSION;
  report.Machine = Machine();
  report.Plant = InitData->VoCaster->Name;
  report.Suite = options.Quick ? "quick (--quick)" : "full";
  out << "Verification (" << report.Suite << ") of the plant " << report.Plant << "\n";
  RunChecks(c, report, err);
  report.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  const auto rows = AllRows(report);
  PrintTable(out, rows);
  // The report lies one folder above the plots folder, matching the relative plot names WritePlot
  // returns.
  const auto file = OutputFolder() / "verify.md";
  try {
    WriteFileWhole(file, ReportMarkdown(report));
  } catch (const std::exception& e) {
    err << "tavora: report not written: " << e.what() << "\n";
    // A report that cannot be written gives 1 even when every check passed.
    return 1;
  }
  const bool pass = report.Pass();
  out << fmt::format("{} in {:.0f} s; report {}\n", pass ? "All checks pass" : "A check FAILS",
                     report.Wall, file.string());
  return pass ? 0 : 1;
}

}  // namespace tavora
