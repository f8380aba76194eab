// "Exit": asks first, then ends the program as closing its window would (a running simulation
// stopped, the settings saved), and says so; the page stays, as a browser tab cannot close itself.
import { post } from './api';
import { t } from './i18n';
import { reportError } from './pageErrors';

export interface ExitAnswer {
  ending: boolean;
  /// A simulation was running and has been stopped.
  stopped: boolean;
  /// The settings workbook written at the end.
  settings: string;
}

interface Props {
  state: 'asked' | ExitAnswer;
  running: boolean;
  onAnswer: (state: 'asked' | ExitAnswer | null) => void;
}

export function ExitDialog({ state, running, onAnswer }: Props) {
  const exit = () =>
    post<ExitAnswer>('/api/exit')
      .then(onAnswer)
      .catch((e) => {
        reportError('Exit', e);
        onAnswer(null);
      });
  if (state !== 'asked')
    return (
      <div class="modal-backdrop ended" data-exit="ended">
        <div class="modal">
          <h2>{t('Tavora has ended')}</h2>
          <p>{state.stopped ? t('The simulation was stopped.') : t('No simulation was running.')}</p>
          <p>
            {t('The settings are saved in')} {state.settings}
          </p>
          <p>{t('This window can be closed.')}</p>
        </div>
      </div>
    );
  return (
    <div class="modal-backdrop" data-exit="asked">
      <div class="modal">
        <h2>{t('Exit')}</h2>
        <p>{running ? t('End the program? The running simulation is stopped and the settings are saved.') : t('End the program? The settings are saved.')}</p>
        <div class="modal-buttons">
          <button name="cancel" onClick={() => onAnswer(null)}>{t('Cancel')}</button>
          <button name="exit" onClick={exit}>{t('Exit')}</button>
        </div>
      </div>
    </div>
  );
}
