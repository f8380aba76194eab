/*
 * Builds the TForecastStart a forecast begins from: mesh sizes, an enthalpy array in solver order,
 * the plant workbook bytes and a source label. The field comes either from the live solver's
 * latest published output or from a state file. Both paths throw runtime_error when they cannot
 * get a usable field.
 */
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "app/init_data.h"
#include "app/private_model.h"
#include "app/report_message.h"
#include "caster/input_data.h"
#include "forecast/forecast.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

TForecastStart TakeLiveStart(TInitData& live) {
  // The published output stays whole while it is held: the solver fills only outputs that
  // nobody else holds.
  std::shared_ptr<const TKontiSnapshot> out;
  // A model that does not exist counts the same as one with no output yet.
  if (live.VKontiModel) out = live.VKontiModel->Snapshot();
  if (!out || out->Enthalpy.empty())
    throw std::runtime_error("no live field yet: start a simulation and wait for its first output");
  TForecastStart start;
  start.nw = out->iek;
  start.nh = out->jek;
  start.nz = out->kk;
  start.Enthalpy = out->Enthalpy;
  // The output is released before the plant workbook is copied, so the solver can fill that output
  // again sooner.
  out.reset();
  start.Caster = PlantWorkbookBytes(live);
  start.Source = "live run";
  return start;
}

TForecastStart StartFromStateFile(TInitData& model, const std::string& file) {
  TForecastStart start;
  const TSlab& slab = *model.VoSlab;
  start.nw = slab.nw;
  start.nh = slab.nh;
  start.nz = slab.nz;
  std::vector<double> stored;
  if (!std::filesystem::is_regular_file(file))
    throw std::runtime_error("state file " + file + " not found");
  // The reader gets the plant's mesh sizes and returns false when the file does not match them or
  // cannot be read.
  if (!ReadEnthalpyState(file, start.nw, start.nh, start.nz, stored))
    throw std::runtime_error("state file " + file + " is not a state of the plant's mesh (" +
                             std::to_string(start.nw) + " x " + std::to_string(start.nh) + " x " +
                             std::to_string(start.nz) + " nodes) or is damaged");
  // The file keeps k fastest, then j, then i; the solver x fastest, then y, then z.
  start.Enthalpy.resize(stored.size());
  std::size_t n = 0;
  for (int i = 0; i < start.nw; ++i)
    for (int j = 0; j < start.nh; ++j)
      for (int k = 0; k < start.nz; ++k)
        start.Enthalpy[(static_cast<std::size_t>(k) * start.nh + j) * start.nw + i] = stored[n++];
  start.Caster = PlantWorkbookBytes(model);
  start.Source = file;
  return start;
}

}  // namespace tavora
