// Boundary conditions along the caster (view 16): opening computes the conditions and writes
// their files; one line of the heat-transfer coefficient or the heat-flow density of a face,
// along the strand or across it at a position chosen in steps of the mesh's element length.
import { useMemo, useState } from 'preact/hooks';
import { t } from '../i18n';
import type { ViewProps } from './registry';
import { type Frame, type Series, Plot, ViewFrame, frameShapes, pointCount, useViewData, useViewReports } from './ResultChart';

interface Data extends Frame {
  tag: string;
  series: Series[];
  valueTitle: string;
  face: string;
  across: boolean;
  position: number;
  positionLabel: string;
  positionStep: number;
  positionMax: number;
  acrossTitle: string;
}

const FACES = ['Small radius', 'Large radius', 'Side'];

export function BoundaryView({ refresh }: ViewProps) {
  const opened = useViewReports(16);
  const [face, setFace] = useState(0);
  const [flow, setFlow] = useState(0);
  const [across, setAcross] = useState(0);
  const [position, setPosition] = useState(0);
  const [automatic, setAutomatic] = useState(true);
  // Asked only once the opening has computed the conditions.
  const path = opened ? `/api/views/boundary?face=${face}&flow=${flow}&across=${across}&position=${position}` : null;
  const data = useViewData<Data>(path, refresh);
  const plot = useMemo(() => {
    if (!data) return null;
    const { shapes, annotations } = frameShapes(data, 'y', false);
    const values = data.series[0]?.y ?? [];
    const top = Math.max(0, ...values);
    return {
      data: data.series.map((s) => ({ type: 'scatter', mode: 'lines', name: s.name, x: s.x, y: s.y, line: { color: '#1a5276' } })),
      layout: {
        title: { text: `${data.series[0]?.name ?? ''} – ${data.face}${data.across ? ` – ${data.positionLabel}` : ''}`, font: { size: 14 } },
        xaxis: data.across ? { title: { text: data.acrossTitle } } : { title: { text: data.lengthTitle }, range: data.lengthRange },
        yaxis: automatic ? { title: { text: data.valueTitle }, autorange: true } : { title: { text: data.valueTitle }, range: [0, top * 1.05 || 1] },
        ...(data.across ? {} : { shapes, annotations }),
      },
      points: pointCount(data.series),
    };
  }, [data, automatic]);
  const tools = (
    <>
      <select name="face" value={face} onChange={(e) => setFace(Number((e.target as HTMLSelectElement).value))}>
        {FACES.map((f, i) => (
          <option key={f} value={i}>{t(f)}</option>
        ))}
      </select>
      <select name="quantity" value={flow} onChange={(e) => setFlow(Number((e.target as HTMLSelectElement).value))}>
        <option value={0}>{t('Heat tranfer coefficient')}</option>
        <option value={1}>{t('Density of heat flow')}</option>
      </select>
      <select name="direction" value={across} onChange={(e) => setAcross(Number((e.target as HTMLSelectElement).value))}>
        <option value={0}>{t('Along')}</option>
        <option value={1}>{t('Cross')}</option>
      </select>
      {across === 1 && data && (
        <label class="position">
          <input type="range" name="position" min={0} max={data.positionMax} step={data.positionStep} value={position} onChange={(e) => setPosition(Number((e.target as HTMLInputElement).value))} />
          <span>{data.positionLabel}</span>
        </label>
      )}
      <label>
        <input type="checkbox" name="automatic" checked={automatic} onChange={(e) => setAutomatic((e.target as HTMLInputElement).checked)} />
        {t('Automatic')}
      </label>
    </>
  );
  return (
    <ViewFrame view={16} tools={tools}>
      {plot && <Plot tag={data!.tag} {...plot} />}
    </ViewFrame>
  );
}
