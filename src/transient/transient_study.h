// The off-line study driven by a transient file (`tavora run --transient FILE`): the file is
// checked whole first (any row or cell that does not fit refuses the study, file, row and
// column named), its first row's conditions are the start's, its rows are played in simulated
// time at the input period, and its last row ends the study.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/offline_study.h"

namespace tavora {

class TInitData;
class TTransientSeries;

/// Why the series cannot drive a study on `model` (its problems, zones the plant lacks), one
/// line each; empty when it can.
std::vector<std::string> TransientStudyProblems(const TTransientSeries& series, TInitData& model);

/// Runs the study on the started-up model (TApplication). Without `time_given` the study lasts
/// until the file's last row. Returns the exit status (1 when the file is refused).
int RunTransientStudy(TStudyOptions options, const std::string& file, bool time_given,
                      std::ostream& out, std::ostream& err);

/// Plays `series` (checked) through a study of `options.time` simulated seconds on the
/// started-up model; the settings' calculation mode and file are the series' for the study only.
int PlayTransientStudy(std::shared_ptr<const TTransientSeries> series, const TStudyOptions& options,
                       std::ostream& out, std::ostream& err);

}  // namespace tavora
