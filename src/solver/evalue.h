// Evaluation links: the hand-over points between the model objects, the channels and the
// running computation.
#pragma once

#include <atomic>

namespace tavora {

class TInitData;
class TKontiModel;

/// Hands the solver the scalar inputs of a start from the container's objects: geometry, mesh,
/// heat and steel values (the operation mode only when `with_mode`).
void AssignSolverInputs(TInitData& owner, TKontiModel& model, bool with_mode);

class TEvalue {
 public:
  TEvalue() = default;  // CreateEvalue

  /// Assignment to the channels (at the start of a simulation).
  void PrirazeniDoKanalu() { AuxCalculate(); }
  /// Hooks without work.
  void AuxCalculate() {}
  void PrirazeniDoObjektu() {}
  /// Re-applies the current model data to the running solver; a call while one runs returns at
  /// once. A changed mesh is refused (the solver's arrays were sized at its start).
  void PrirazeniDoVypoctu();

  bool Semafor1() const { return semafor1_.load(); }

  TInitData* FOwner = nullptr;

 private:
  std::atomic<bool> semafor1_{false};
};

}  // namespace tavora
