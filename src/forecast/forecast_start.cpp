#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/input_data.h"
#include "forecast/forecast.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace {

/// The plant of `owner` as caster-workbook bytes; the objects are read under the model lock
/// (the auxiliary pass changes them), the bytes are made outside it.
std::string PlantBytes(TInitData& owner) {
  // The writers say what they write; the live run's message list is not the place for it.
  TReportRedirect quiet({});
  Workbook book;
  {
    std::lock_guard lock(owner.ModelLock);
    book = TInputData(&owner).BuildWorkbook();
  }
  return book.SaveToBytes();
}

}  // namespace

TForecastStart TakeLiveStart(TInitData& live) {
  // The published output stays whole while it is held: the solver fills only outputs that
  // nobody else holds.
  std::shared_ptr<const TKontiSnapshot> out;
  if (live.VKontiModel) out = live.VKontiModel->Snapshot();
  if (!out || out->Enthalpy.empty())
    throw std::runtime_error("no live field yet: start a simulation and wait for its first output");
  TForecastStart start;
  start.nw = out->iek;
  start.nh = out->jek;
  start.nz = out->kk;
  start.Enthalpy = out->Enthalpy;
  out.reset();
  start.Caster = PlantBytes(live);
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
  start.Caster = PlantBytes(model);
  start.Source = file;
  return start;
}

}  // namespace tavora
