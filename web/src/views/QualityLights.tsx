// One light per family of quality indicators: green when every judged indicator lies inside its
// limits, red with the count crossed, grey when none is judged yet. A click opens the Quality
// view.
import { useEffect, useState } from 'preact/hooks';
import { t } from '../i18n';
import { go } from '../router';
import { lightClass, useQuality, type Group } from './qualityData';

export function QualityLights({ groups }: { groups: Group[] }) {
  return (
    <div class="quality-lights" onClick={() => go('quality')} data-hint={t('Quality')}>
      {groups.map((g) => (
        <span key={g.key} class={'light ' + lightClass(g.state)} data-group={g.key} data-state={g.state}>
          <span class="lamp" />
          {t(g.caption)}
          {g.state > 0 && <b> {g.state}</b>}
        </span>
      ))}
    </div>
  );
}

/// The home view's panel: the lights of the live run, asked for every few seconds.
export function HomeQuality() {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const timer = window.setInterval(() => setTick((n) => n + 1), 5000);
    return () => window.clearInterval(timer);
  }, []);
  const data = useQuality(tick);
  if (!data) return null;
  return (
    <section class="quality-panel">
      <h3>{t('Quality')}</h3>
      <QualityLights groups={data.groups} />
    </section>
  );
}
