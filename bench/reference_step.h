// A reference implementation of the solver's explicit step for the step benchmark: the scheme as
// the straightforward whole-slice loops a compiler vectorises by itself for the processor it runs
// on, on the solver's own tables and boundary maps, so that it gives the solver's field bit for
// bit. The benchmark takes turns between it and the solver to show how close the solver's step
// comes to what the machine allows.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "solver/konti_model.h"

namespace tavora::bench {

class TReferenceStep {
 public:
  /// Takes the mesh, tables, maps and field of a prepared solver (after StartVypoctu and
  /// PrepareSteps); `threads` 1 or 2 (two halves of the strand).
  TReferenceStep(const TKontiModel& m, int threads);
  ~TReferenceStep();
  TReferenceStep(const TReferenceStep&) = delete;
  TReferenceStep& operator=(const TReferenceStep&) = delete;

  /// One step with the solver's alternation of the step length and its split into parts.
  void Step();
  std::vector<double> T, E;

 private:
  struct Rows {
    std::vector<double> Y, X, Z, En, Tn;
    std::vector<unsigned char> need;
  };
  void Sweep(int z0, int z1, double* plane, const double* below, Rows& r);
  void Plane(int z, double* out) const;
  void Helper();

  int n_, m_, kk_, threads_;
  double ckk_, dt_, part_ = 0, vps_, c_, tp_, EPnula_, Tminimal_;
  int parts_;
  std::vector<double> K_, dK_, EP_;
  std::vector<double> vx_[2], vy_[2], vytop_[2], cc_[2], czin_, czend_;
  std::vector<unsigned char> first_;  ///< 1 at x = 0: no flow enters from the x side
  TBoundaryMaps maps_;
  std::vector<double> plane_[2], below_;
  Rows rows_[2];
  std::atomic<unsigned> go_{0}, done_{0};
  std::atomic<bool> quit_{false};
  std::thread helper_;
};

}  // namespace tavora::bench
