// The pace of the time loop as the status bar and the simulation panel show it: "Real time",
// "Catch-up ×180", "×120", and how far real time has fallen behind the clock.
import type { PaceStatus } from './api';
import { t } from './i18n';

/// The pace's caption (the settings' choice).
export function paceCaption(name: string): string {
  return name === 'realtime' ? t('Real time') : name === 'catchup' ? t('Catch-up') : t('As fast as possible');
}

/// Simulated seconds per wall-clock second as "×120" or "×1.5"; "×–" before the first measure.
export function ratioText(ratio: number): string {
  if (!(ratio > 0)) return '×–';
  return '×' + (ratio >= 10 ? Math.round(ratio).toString() : ratio.toFixed(1));
}

/// What the running loop does, or the settings' pace when nothing runs.
export function paceText(pace: PaceStatus | undefined): string {
  if (!pace) return '';
  switch (pace.state) {
    case '':
      return `${t('Pace')}: ${paceCaption(pace.setting)}`;
    case 'realtime':
      return pace.behind ? `${t('Real time')}, ${t('behind by')} ${pace.lag.toFixed(0)} s` : t('Real time');
    case 'catchup':
      return `${t('Catch-up')} ${ratioText(pace.ratio)}`;
    default:
      return ratioText(pace.ratio);
  }
}
