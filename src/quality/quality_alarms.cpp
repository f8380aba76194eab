/*
 * Keeps, per indicator key, whether its warning stands and reports only changes: unjudged
 * indicators are skipped, a standing warning holds until Clear is set, and a zero code changes the
 * state silently.
 */
#include "quality/quality_alarms.h"

#include "app/report_message.h"

namespace tavora {

int TAlarmBook::Judge(const std::vector<TIndicator>& indicators) {
  int reported = 0;
  for (const TIndicator& x : indicators) {
    if (!x.Judged) continue;
    // operator[] adds an unseen key as not crossed, so a new indicator reports only when it
    // crosses.
    bool& was = crossed_[x.Key];
    if (x.Crossed == was) continue;
    if (was && !x.Clear) continue;  // not clearly back yet: the warning stands
    was = x.Crossed;
    const int code = x.Crossed ? x.CodeCrossed : x.CodeCleared;
    if (code == 0) continue;
    ReportMessage(x.Crossed ? kKindWarning : kKindMessage, code,
                  x.Crossed ? x.TextCrossed : x.TextCleared);
    ++reported;
  }
  return reported;
}

bool TAlarmBook::Crossed(const std::string& key) const {
  const auto it = crossed_.find(key);
  return it != crossed_.end() && it->second;
}

}  // namespace tavora
