// The solver's view of the model: steel tables, saved state, boundary maps, field store and the
// auxiliary pass, all reached through the container.
#pragma once

#include <atomic>
#include <functional>

#include "solver/konti_model.h"
#include "solver/steady_state.h"

namespace tavora {

class TInitData;

class TModelHost : public TKontiHost {
 public:
  explicit TModelHost(TInitData& owner) : owner_(owner) {}

  double Conductivity(double T) override;
  double Enthalpy(double T) override;
  double Density(double T) override;
  void ReadInitialEnthalpy(double fill, int iek, int jek, int kk, std::vector<double>& E) override;
  void BuildBoundary() override;
  void CopyBoundaryMaps(TBoundaryMaps& maps) override;
  void ReadDrives(double& strand_length, double& tailout_length) override;
  void StoreField(const TKontiSnapshot& out) override;
  /// The store is written by the auxiliary pass anyway, and only the snapshot is read.
  bool StoreOnAuxiliaryThread() const override { return true; }
  void AuxiliaryPass(TKontiModel& model, const TKontiSnapshot& out, bool save_state) override;

  /// Called at the end of every auxiliary pass (the channels hook in here).
  std::function<void(TKontiModel&, const TKontiSnapshot&)> AfterPass;
  /// Called at the start of every auxiliary pass, under the model lock (outside inputs).
  std::function<void(TInitData&, TKontiModel&, const TKontiSnapshot&)> TakeInputs;
  /// State files that could not be written during this run.
  std::atomic<int> WriteFailures{0};

 private:
  /// During a catch-up: tells the solver when the analysed lengths show the steady state (the
  /// tolerance is one slice of the mesh).
  void WatchCatchUp(TKontiModel& model, const TKontiSnapshot& out);

  TInitData& owner_;
  TSteadyWatch steady_;
};

}  // namespace tavora
