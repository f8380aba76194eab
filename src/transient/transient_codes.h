// Message codes of the transient input and the replay.
#pragma once

namespace tavora {

inline constexpr int kCodeTransientFile = 540;      ///< E: file missing, unreadable or empty
inline constexpr int kCodeTransientCell = 541;      ///< W (live) / E (study): a row or cell that does not fit
inline constexpr int kCodeTransientPlaying = 542;   ///< M: the file plays
inline constexpr int kCodeTransientEnd = 543;       ///< M: end of the file
inline constexpr int kCodeTransientRefused = 544;   ///< W: a value the model did not take
inline constexpr int kCodeTransientStudy = 545;     ///< E: a study refused to start
inline constexpr int kCodeTransientOutside = 546;   ///< W: outside changes refused in this mode
inline constexpr int kCodeReplayLog = 547;          ///< E: the log cannot be replayed
inline constexpr int kCodeReplayReport = 548;       ///< M: the replay report is written
inline constexpr int kCodeReplayOutside = 549;      ///< W: recomputed values outside the tolerance
inline constexpr int kCodeReplayBusy = 550;         ///< W: a replay runs already (user interface)
inline constexpr int kCodeReplayRefused = 551;      ///< W: no channel log of the output folder

}  // namespace tavora
