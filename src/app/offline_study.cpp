#include "app/offline_study.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "cooling/boundary_condition.h"
#include "cooling/mould.h"
#include "material/steel.h"
#include "results/field_files.h"
#include "results/field_measures.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"

namespace tavora {

namespace {

std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds);
  return fmt::format("{:d}:{:02d}:{:02d}", s / 3600, s / 60 % 60, s % 60);
}

// The shell as the summary prints it: "-" without a slice, "< half a cell" when the surface
// node has already reached the solidus.
std::string ShellText(const TFieldSnapshot& f, int k, double solidus, bool from_large) {
  const double shell = ShellThickness(f, k, solidus, from_large);
  if (std::isnan(shell)) return "-";
  if (shell == 0.0) return fmt::format("< {:.1f}", f.dh / 2);
  return fmt::format("{:.1f}", shell);
}

/// A length measured from the meniscus, or where it ends when the isoline leaves the machine.
std::string LengthText(double length, double machine_end) {
  if (length >= machine_end)
    return fmt::format("beyond the machine end (> {:.0f} mm)", machine_end);
  return fmt::format("{:10.0f} mm", length);
}

/// A surface temperature at a point of the caster, or why there is none.
std::string PointText(const TFieldSnapshot& f, int slice, double position, double caster_length,
                      double temperature) {
  if (!OnMachine(f, slice, position, caster_length)) return "outside the machine";
  return fmt::format("{:10.1f} °C", temperature);
}

constexpr int kCodeNoCasting = 461;

// Operation modes 0 and 11 stand for "no casting": the solver keeps the strand empty, and a
// study of such a heat would report an empty machine as its result.
bool HeatCasts(const THeat& heat, std::ostream& err) {
  if (heat.OperationMode != 0 && heat.OperationMode != 11) return true;
  const std::string text = fmt::format(
      "The heat's operation mode {} means no casting: nothing to study (set OPMODE in the caster "
      "workbook's HEAT sheet, for example 1)",
      heat.OperationMode);
  ReportMessage(kKindError, kCodeNoCasting, text);
  err << "tavora: " << text << "\n";
  return false;
}

// A study whose state files cannot be written any more stops: it could not be continued.
bool WriteFailed(TKontiModel& model) {
  return model.Failed() || (DMglobal && DMglobal->WriteFailures() > 0);
}

// Exit status and the console's word on a study that did not run to its end.
int StudyEndStatus(TKontiModel& model, double simulated, std::ostream& err) {
  if (WriteFailed(model)) {
    err << "tavora: the study stopped at simulated time " << Clock(simulated)
        << ": its files could not be written (see the messages above)\n";
    return 1;
  }
  if (const int signal = StudySignal.load()) {
    err << "tavora: interrupted (signal " << signal << ") at simulated time " << Clock(simulated)
        << "; the results computed so far are saved\n";
    return 128 + signal;
  }
  return 0;
}

}  // namespace

std::atomic<int> StudySignal{0};

void InterruptStudy(int signal) {
  StudySignal = signal;
  StopFlag = true;
}

int RunOfflineStudy(const TStudyOptions& options, std::ostream& out, std::ostream& err) {
  if (!InitData || !DMglobal || !InitData->VoHeat) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  // A caster workbook named on the command line must be the one computed: without it the
  // built-in plant would stand in silently.
  if (!options.caster.empty() && (!InputData || !InputData->InitXLSXYes())) {
    err << "tavora: caster workbook " << options.caster << " could not be read (see the log)\n";
    return 1;
  }
  THeat& heat = *InitData->VoHeat;
  if (options.speed) {
    if (*options.speed <= 0 || *options.speed > 10) {
      err << "tavora: --speed must lie in (0, 10] m/min\n";
      return 2;
    }
    heat.CastSpeed = *options.speed;
  }
  if (options.tcast) {
    // The property tables end at 1600 °C: a hotter melt would enter with the enthalpy of 1600.
    if (*options.tcast < 1000 || *options.tcast > 1600) {
      err << "tavora: --tcast must lie in [1000, 1600] °C\n";
      return 2;
    }
    heat.TCast = *options.tcast;
  }

  if (!HeatCasts(heat, err)) return 1;

  const double target = options.time;
  DMglobal->Offline = !options.realtime;
  DMglobal->StopAfter = target;
  const auto started = std::chrono::steady_clock::now();
  DMglobal->StartofSimulation();
  TKontiModel* model = InitData->VKontiModel.get();
  if (!model || !DMglobal->StartYes()) {
    err << "tavora: the simulation could not be started (see the log)\n";
    return 1;
  }

  // Woken at once when the run ends, so that no time is lost between its end and the results.
  while (!model->WaitEnded(std::chrono::milliseconds(200))) {
    if (WriteFailed(*model)) StopFlag = true;
    if (!options.progress) continue;
    const auto snap = model->Snapshot();
    if (!snap) continue;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto field = InitData->VoTemperature->Snapshot();
    out << fmt::format(
               "\r  simulated {:>9}  cast {:8.2f} m  metallurgical length {:7.2f} m  {:6.1f}x real "
               "time ",
               Clock(snap->ComputeTime), snap->CastLength / 1000.0,
               field->MetallurgicalLengthMax / 1000.0, wall > 0 ? snap->ComputeTime / wall : 0.0)
        << std::flush;
  }
  if (options.progress) out << "\n";
  DMglobal->StopofSimulation();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const auto last = model->Snapshot();
  const auto field = InitData->VoTemperature->Snapshot();
  std::filesystem::path result;
  try {
    result = SaveXLSX(*InitData->VoTemperature);
  } catch (const std::exception& e) {
    err << "tavora: result workbook not written: " << e.what() << "\n";
    return 1;
  }
  try {
    InitData->VoBoundaryCondition->WriteBondaryCondition();
  } catch (const std::exception& e) {
    err << "tavora: boundary files not written: " << e.what() << "\n";
    return 1;
  }

  const double simulated = last ? last->ComputeTime : 0.0;
  out << fmt::format("Simulated {} of casting in {:.1f} s ({:.0f}x real time)\n", Clock(simulated),
                     wall, wall > 0 ? simulated / wall : 0.0);
  out << fmt::format("  casting speed                  {:10.2f} m/min\n", heat.CastSpeed);
  out << fmt::format("  casting temperature            {:10.1f} °C\n", heat.TCast);
  TCaster& caster = *InitData->VoCaster;
  const double level = InitData->VoMould->Level();
  const double machine_end = caster.Length() - level;  // from the meniscus
  out << fmt::format("  liquid-pool length             {}\n",
                     LengthText(field->LiquidPoolLengthMax, machine_end));
  out << fmt::format("  metallurgical length           {}\n",
                     LengthText(field->MetallurgicalLengthMax, machine_end));
  const double solidus = InitData->VoSteel->GetTSolidus();
  const int mould_exit =
      field->dz > 0 ? static_cast<int>(std::lround((caster.MoldHeight - level) / field->dz)) : -1;
  // Measured on the field at the mould's exit slice; the result workbook's segment shells are
  // taken at segment boundaries instead.
  out << fmt::format("  shell at mould exit, width centre (SR / LR) {} / {} mm\n",
                     ShellText(*field, mould_exit, solidus, false),
                     ShellText(*field, mould_exit, solidus, true));
  out << fmt::format("  surface at unbending point     {}\n",
                     PointText(*field, field->iUnBending, caster.EndRadius(), caster.Length(),
                               field->SurfaceTemperatureUnBending));
  out << fmt::format("  surface at end of cage         {}\n",
                     PointText(*field, field->iEndCage, caster.EndCage(), caster.Length(),
                               field->SurfaceTemperatureEndCage));
  out << "  " << AccuracyNote(*field) << "\n";
  out << "Files written:\n  " << result.string() << "\n";
  const std::string strand = InitData->StrGlobalStrand();
  for (const char* name : {"High", "HighQ", "Low", "LowQ", "Side", "SideQ"})
    out << "  " << LogDirectory << name << strand << ".DAT\n";
  return StudyEndStatus(*model, simulated, err);
}

}  // namespace tavora
