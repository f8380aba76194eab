// A private copy of the plant and a solver computing on it beside the live run, as the
// forecast and the verification suite use them: the plant taken over as workbook bytes, and
// the solver set up for an off-line run of its own.
#pragma once

#include <atomic>
#include <string>

namespace tavora {

class TInitData;
class TKontiHost;
class TKontiModel;

/// The plant of `owner` as caster-workbook bytes; the objects are read under the model lock
/// (the auxiliary pass changes them), the bytes are made outside it, and the writers' reports
/// stay out of the live run's message list.
std::string PlantWorkbookBytes(TInitData& owner);

/// Hands `model` the private container `d`, its host and stop signal and the container's
/// inputs and geometry, for a run on the simulated clock with `threads` step threads that ends
/// after `stop_after` simulated seconds.
void ConnectPrivateModel(TInitData& d, TKontiModel& model, TKontiHost& host,
                         std::atomic<bool>& stop, int threads, double stop_after);

}  // namespace tavora
