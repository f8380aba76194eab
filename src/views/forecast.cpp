/*
 * Fills the Forecast view's live values: the plant's speed range always, and the rest only when
 * the temperature store, heat, caster, mould and steel all exist.
 */
#include "views/forecast.h"

#include <mutex>

#include "app/init_data.h"
#include "caster/heat.h"
#include "forecast/speed_advice.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"

namespace tavora {

TForecastLive ForecastLive(TInitData& d, bool running) {
  TForecastLive live;
  PlantSpeedRange(d, live.SpeedLowest, live.SpeedHighest);
  if (!d.VoTemperature || !d.VoHeat || !d.VoCaster || !d.VoMould || !d.VoSteel) return live;
  const auto f = d.VoTemperature->Snapshot();
  {
    std::lock_guard lock(d.ModelLock);
    live.Speed = d.VoHeat->CastSpeed;
    live.TCast = d.VoHeat->TCast;
    live.Points = MeasurePoints(d);
  }
  // Running also needs a published field that has been analysed at least once, so a store with no
  // calculation yet shows no live measures.
  live.Running = running && f && f->HasField() && f->NumberCalculation > 0;
  if (d.VKontiModel)
    if (const auto out = d.VKontiModel->Snapshot()) live.PartlyFilled = out->DBYes || out->TailYes;
  if (live.Running) live.Now = MeasureField(*f, live.Points);
  if (f && f->HasField()) live.Accuracy = AccuracyNote(*f);
  return live;
}

}  // namespace tavora
