// The about box: program, version, build date and the computer.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';
import { t } from '../i18n';

interface About {
  program: string;
  version: string;
  buildDate: string;
  processor: string;
  cores: number;
  memory: string;
  operatingSystem: string;
}

export function AboutBox({ onClose }: { onClose: () => void }) {
  const [about, setAbout] = useState<About | null>(null);
  useEffect(() => {
    get<About>('/api/about').then(setAbout).catch(() => undefined);
  }, []);
  const rows: [string, string | number | undefined][] = [
    ['Program', about?.program],
    ['Version', about?.version],
    ['Build date', about?.buildDate],
    ['Processor', about?.processor],
    ['Cores', about?.cores],
    ['Memory', about?.memory],
    ['Operating system', about?.operatingSystem],
  ];
  return (
    <div class="modal-backdrop">
      <div class="modal about" role="dialog" aria-modal="true">
        <h2>
          <img class="logo" src="/logo.svg" alt="" /> Tavora
        </h2>
        <table>
          <tbody>
            {rows.map(([caption, value]) => (
              <tr key={caption}>
                <th>{t(caption)}</th>
                <td data-about={caption}>{value ?? ''}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <button onClick={onClose}>{t('Close')}</button>
      </div>
    </div>
  );
}
