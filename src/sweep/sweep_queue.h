// The work queue of a sweep: which points are still to be computed, which run where, and what
// happens to a point that fails: it is tried once more, by another worker when there is one,
// and then reported as failed. The coordinator alone uses it (one thread).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavora {

class TSweepQueue {
 public:
  /// `todo`: the points to compute, in order; `workers`: how many workers may take points (a
  /// retry goes to another worker only when there is another).
  TSweepQueue(std::vector<std::size_t> todo, int workers);

  /// The next point for worker `worker`, if any is waiting that it may take.
  std::optional<std::size_t> Next(int worker);
  /// Point `point`, run by `worker`, ended well or not. Returns true when a failed point goes
  /// back into the queue for its second attempt.
  bool Ended(std::size_t point, int worker, bool ok, const std::string& reason);
  /// Puts the points running on `worker` back (their worker is gone) without counting an
  /// attempt against them.
  void Abandon(int worker);

  bool AllEnded() const { return waiting_.empty() && running_.empty(); }
  std::size_t Done() const { return done_; }
  std::size_t Running() const { return running_.size(); }
  std::size_t Waiting() const { return waiting_.size(); }
  /// Points that failed twice, with the reason of their last failure.
  const std::map<std::size_t, std::string>& Failed() const { return failed_; }

 private:
  struct TWaitingPoint {
    std::size_t point;
    int avoid;  ///< the worker it failed on (-1: none)
  };
  std::vector<TWaitingPoint> waiting_;
  std::map<std::size_t, int> running_;   ///< point → worker
  std::map<std::size_t, int> attempts_;  ///< point → failed attempts
  std::map<std::size_t, std::string> failed_;
  std::size_t done_ = 0;
  int workers_;
};

}  // namespace tavora
