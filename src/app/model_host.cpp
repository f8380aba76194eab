/*
 * Implements the solver's host by forwarding each request to the model objects of the owning
 * container: steel properties, saved enthalpy, boundary maps, drive lengths and the field store.
 * The auxiliary pass runs under the container's model lock. It passes the heat's process values to
 * the solver and the solver's bookkeeping back to the heat, then runs the analyses and cooling
 * computations in a fixed order. After that it writes state and channels, and it ends by watching
 * a catch-up for the steady state.
 */
#include "app/model_host.h"

#include "app/init_data.h"
#include "caster/heat.h"
#include "control/cooling_control.h"
#include "cooling/boundary_condition.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "quality/quality_monitor.h"
#include "results/field_files.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"

namespace tavora {

double TModelHost::Conductivity(double T) { return owner_.VoSteel->GetVlConductivity(T); }
double TModelHost::Enthalpy(double T) { return owner_.VoSteel->GetVlEntalphy(T); }
double TModelHost::Density(double T) { return owner_.VoSteel->GetVlHustota(T); }

void TModelHost::ReadInitialEnthalpy(double fill, int iek, int jek, int kk,
                                     std::vector<double>& E) {
  tavora::ReadInitialEnthalpy(*owner_.VoTemperature, fill, iek, jek, kk, E);
}

void TModelHost::BuildBoundary() { owner_.VoBoundaryCondition->Execute(); }

void TModelHost::CopyBoundaryMaps(TBoundaryMaps& maps) { owner_.VoBoundaryCondition->CopyTo(maps); }

void TModelHost::ReadDrives(double& strand_length, double& tailout_length) {
  strand_length = owner_.VoHeat->DRVStrandLength;
  tailout_length = owner_.VoHeat->DRVTailoutLength;
}

void TModelHost::StoreField(const TKontiSnapshot& out) {
  owner_.VoTemperature->StoreSolverField(out.Temperature, out.Enthalpy);
}

void TModelHost::AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool save_state) {
  // Held for the whole pass, so the data server's writers never read the plant while it is half
  // updated.
  std::lock_guard lock(owner_.ModelLock);
  if (TakeInputs) TakeInputs(owner_, model, out);
  THeat& heat = *owner_.VoHeat;
  ToSteel& steel = *owner_.VoSteel;
  TTemperatureFile& store = *owner_.VoTemperature;

  // Process values of the heat into the solver; it takes them over at its next output.
  model.Heat = heat.NuHeat;
  model.OperationMode = heat.OperationMode;
  model.vmpm = heat.CastSpeed;
  const double liquidus = steel.GetTlikvidus();
  // A casting temperature below the liquidus is raised before the solver gets it: liquidus 1510
  // and TCast 1500 give TCast 1540. A TCast equal to the liquidus is left as it is.
  if (liquidus > heat.TCast) heat.TCast = liquidus + 30.0;
  model.tp = heat.TCast;
  model.tl = liquidus;
  model.ts = steel.GetTSolidus();
  model.alt = steel.LatentHeat;
  model.tokoli = owner_.VoSecondaryCooling->Tambient();

  // And the solver's bookkeeping of this output into the heat.
  heat.ActualTime = SerialDateTime(out.ActualTime);
  heat.StartTime = SerialDateTime(model.StartTime);
  heat.CastTime = out.CastTime;
  heat.CastLength = out.CastLength;
  heat.DBLength = out.DBLength;
  heat.TailoutLength = out.TailLength;

  store.TeplotniRozdil = out.Rozdil;
  store.RunTime = out.ComputeTime;
  store.Analyza();
  // Runs in the order cooling calculation, control set-points, boundary rebuild; in any other
  // order the boundary would be built from the previous pass's set-points.
  owner_.VoSecondaryCooling->CalculationCooling();
  // The cooling mode's set-points, into the zones before the boundary is rebuilt from them.
  CoolingControlPass(owner_, out.ComputeTime, model.tisk);
  owner_.VoBoundaryCondition->Execute();
  store.NajdiIzoCary();
  store.MoveBLOB();
  // A failed state write is only counted, and the pass goes on.
  if (save_state && !WriteEntalphiBLOB(store)) WriteFailures.fetch_add(1);
  if (TVirtualValues* channels = owner_.VVirtualValues.get()) {
    channels->ActualValue();
    channels->WriteRow();
  }
  if (AfterPass) AfterPass(model, out);
  ++store.NumberCalculation;
  store.Publish();
  QualityAfterPass(owner_);
  WatchCatchUp(model, out);
}

void TModelHost::WatchCatchUp(TKontiModel& model, const TKontiSnapshot& out) {
  // Outside a catch-up the watch drops its samples, so each catch-up starts its steady-state test
  // afresh.
  if (model.Pacer.State() != TPaceState::CatchingUp) {
    steady_.Reset();
    return;
  }
  const auto field = owner_.VoTemperature->Snapshot();
  // Feeds the analysed liquid-pool and metallurgical lengths together with the strand passage time
  // and the slice length dz. When Add reports them settled, the pacer is told that the steady
  // state has been reached.
  if (steady_.Add(out.ComputeTime, field->LiquidPoolLengthMax, field->MetallurgicalLengthMax,
                  PassageTime(model.zek, model.vmpm), field->dz))
    model.Pacer.SteadyStateReached();
}

}  // namespace tavora
