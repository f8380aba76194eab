#include "solver/evalue.h"

#include "app/init_data.h"
#include "app/report_message.h"
#include "caster/heat.h"
#include "cooling/boundary_condition.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "solver/stop_flag.h"

namespace tavora {

void AssignSolverInputs(TInitData& owner, TKontiModel& model, bool with_mode) {
  const THeat& heat = *owner.VoHeat;
  const TSlab& slab = *owner.VoSlab;
  ToSteel& steel = *owner.VoSteel;
  if (with_mode) model.OperationMode = heat.OperationMode;
  model.Heat = heat.NuHeat;
  model.xek = slab.Width / 2000.0;
  model.yek = slab.Height / 1000.0;
  // The solver's slices are the store's and the boundary maps': slice k lies k · dz below the
  // meniscus.
  model.zek = slab.nz > 1 ? (slab.nz - 1) * slab.dz / 1000.0 : slab.dz / 1000.0;
  model.iek = slab.nw;
  model.jek = slab.nh;
  model.kk = slab.nz;
  model.tp = heat.TCast;
  model.vmpm = heat.CastSpeed;
  model.ckk = owner.TimeStep;
  model.tisk = owner.TimeOutput;
  model.tl = steel.GetTlikvidus();
  model.ts = steel.GetTSolidus();
  model.alt = steel.LatentHeat;
  model.tokoli = owner.VoSecondaryCooling->Tambient();
}

void TEvalue::PrirazeniDoVypoctu() {
  if (semafor1_.exchange(true)) return;
  TKontiModel* model = FOwner->VKontiModel.get();
  if (FOwner->VoSteel) FOwner->VoSteel->ReadIDS();
  if (FOwner->VoBoundaryCondition) FOwner->VoBoundaryCondition->Execute();
  StopFlag = false;
  if (model) {
    const TSlab& slab = *FOwner->VoSlab;
    if (slab.nw != model->iek || slab.nh != model->jek || slab.nz != model->kk) {
      // The running solver's arrays were sized at its start: a new mesh waits for a new start.
      ReportMessage(kKindWarning, 212, "Mesh changed: it takes effect at the next start");
    } else {
      AssignSolverInputs(*FOwner, *model, false);
    }
  }
  semafor1_ = false;
}

}  // namespace tavora
