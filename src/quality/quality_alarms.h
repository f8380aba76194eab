// Says each indicator's crossing once: a warning when it crosses, a message when it is clearly
// back, nothing while it stays where it is or is not judged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quality/indicators.h"

namespace tavora {

class TAlarmBook {
 public:
  /// Reports the changes of state of the judged indicators; returns how many it reported.
  int Judge(const std::vector<TIndicator>& indicators);
  /// Forgets every state silently (a new run starts judging afresh).
  void Reset() { crossed_.clear(); }
  bool Crossed(const std::string& key) const;

 private:
  std::map<std::string, bool> crossed_;
};

}  // namespace tavora
