// The status bar: the hint of the control under the pointer (or the last message), the
// processor load as text and level bar, the solver's step counter, its pace against the clock,
// "Caster" and a clock.
import { useEffect, useState } from 'preact/hooks';
import type { Status } from './api';
import { t } from './i18n';
import { paceText } from './pace';

function clock(): string {
  return new Date().toLocaleTimeString('en-GB', { hour12: false });
}

export function StatusBar({ hint, status }: { hint: string; status: Status | null }) {
  const [time, setTime] = useState(clock());
  useEffect(() => {
    const timer = window.setInterval(() => setTime(clock()), 1000);
    return () => window.clearInterval(timer);
  }, []);
  return (
    <footer class="status-bar">
      <span class="panel hint" data-panel="hint">{hint}</span>
      <span class="panel cpu" data-panel="cpu">
        <span class="cpu-text">{status?.cpu.text ?? 'CPU:   0.0 %'}</span>
        <span class="level"><span style={{ width: `${status?.cpu.level ?? 0}%` }} /></span>
      </span>
      <span class="panel counter" data-panel="counter">{status?.counter ?? 0}</span>
      <span
        class={'panel pace' + (status?.pace.behind ? ' behind' : '') + (status?.pace.state ? '' : ' idle')}
        data-panel="pace"
        data-state={status?.pace.state ?? ''}
        data-hint={t('Pace of the simulation against the wall clock')}
      >
        {paceText(status?.pace)}
      </span>
      <span class="panel caster">{t('Caster')}</span>
      <span class="panel time">{time}</span>
    </footer>
  );
}
