/*
 * Gives a forecast or verification run its own plant and solver: the live plant is serialised to
 * workbook bytes, and a solver is wired to a private container for an off-line run.
 */
#include "app/private_model.h"

#include <mutex>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/input_data.h"
#include "platform/workbook.h"
#include "solver/evalue.h"
#include "solver/konti_model.h"

namespace tavora {

std::string PlantWorkbookBytes(TInitData& owner) {
  // An empty sink discards every report made on this thread while the redirect lives.
  TReportRedirect quiet({});
  Workbook book;
  {
    std::lock_guard lock(owner.ModelLock);
    book = TInputData(&owner).BuildWorkbook();
  }
  return book.SaveToBytes();
}

void ConnectPrivateModel(TInitData& d, TKontiModel& model, TKontiHost& host,
                         std::atomic<bool>& stop, int threads, double stop_after) {
  model.FOwner = &d;
  model.Host = &host;
  model.StopSignal = &stop;
  AssignSolverInputs(d, model, true);
  AssignRunGeometry(d, model);
  model.Clock = TKontiClock::Offline;
  model.Threads = threads;
  model.StopAfter = stop_after;
}

}  // namespace tavora
