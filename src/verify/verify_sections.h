// The four checks of the verification suite, each as a section of the report.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "verify/plant_run.h"
#include "verify/verify_report.h"

namespace tavora {

class TInitData;

/// What every check needs: the suite, where its files go, how it says what it does.
struct TVerifyContext {
  bool Quick = false;
  std::filesystem::path Folder;  ///< the plots and the boundary files, under the output folder
  std::function<void(const std::string&)> Progress;
};

TReportSection StefanSection(const TVerifyContext& c);
/// The plant run the balance and the slice reference read: a short one for the quick suite, to
/// steady state for the full one.
TPlantRunResult ReferenceRun(const TVerifyContext& c, TInitData& plant);
TReportSection EnergySection(const TVerifyContext& c, const TPlantRunResult& run);
TReportSection SliceSection(const TVerifyContext& c, const TPlantRunResult& run);
/// `standard`: the run on the default mesh, between the two others of the study.
TReportSection ConvergenceSection(const TVerifyContext& c, TInitData& plant,
                                  const TPlantRunResult& standard);

/// Writes `bytes` whole as `name` in the context's folder; returns the name relative to the
/// report (which lies one folder up).
std::string WritePlot(const TVerifyContext& c, const std::string& name, const std::string& bytes);

}  // namespace tavora
