/*
 * Keeps the waiting points in order and the running ones by worker: Next moves a point from
 * waiting to running, and Ended or Abandon takes it out again. A first failure puts the point back
 * at the front, marked to avoid its worker. A second failure files it under failed.
 */
#include "sweep/sweep_queue.h"

namespace tavora {

TSweepQueue::TSweepQueue(std::vector<std::size_t> todo, int workers) : workers_(workers) {
  for (std::size_t p : todo) waiting_.push_back({p, -1});
}

std::optional<std::size_t> TSweepQueue::Next(int worker) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    // With a single worker the mark is ignored, or the retry could never be taken.
    if (it->avoid == worker && workers_ > 1) continue;
    const std::size_t point = it->point;
    waiting_.erase(it);
    running_[point] = worker;
    return point;
  }
  return std::nullopt;
}

bool TSweepQueue::Ended(std::size_t point, int worker, bool ok, const std::string& reason) {
  if (running_.erase(point) == 0) return false;  // not ours (already ended or abandoned)
  if (ok) {
    ++done_;
    return false;
  }
  // A first failure raises the count to 1 and retries; a second raises it to 2 and records the
  // point as failed.
  if (++attempts_[point] < 2) {
    // A retry goes first, so that a point failing twice is reported early.
    waiting_.insert(waiting_.begin(), {point, worker});
    return true;
  }
  failed_[point] = reason;
  return false;
}

void TSweepQueue::Abandon(int worker) {
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->second == worker) {
      waiting_.insert(waiting_.begin(), {it->first, worker});
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tavora
