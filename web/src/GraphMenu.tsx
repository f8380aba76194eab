// The context menu of a chart or picture, and the choice of format of "Export".
import { useState } from 'preact/hooks';
import { t } from './i18n';
import { copyGraph, exportAs, exportJpg, exportToJpg, printGraph, type Graph, type ImageFormat } from './graphs';

export interface MenuAt {
  graph: Graph;
  x: number;
  y: number;
}

interface Props {
  at: MenuAt;
  onClose: () => void;
  onChartManager: (graph: Graph) => void;
  /// What happened, for the status line ("… saved", or the refusal).
  onNotice: (text: string) => void;
}

/// "Export JPG" with its notice, which says where the picture went; returns the file's path.
export async function runExportJpg(graph: Graph, onNotice: (text: string) => void): Promise<string | null> {
  try {
    const saved = await exportJpg(graph);
    const path = `${saved.folder}/${saved.file}`;
    onNotice(`${t('Picture saved')}: ${path}`);
    return path;
  } catch (e) {
    onNotice(e instanceof Error ? e.message : String(e));
    return null;
  }
}

/// "Copy" with its notice.
export async function runCopy(graph: Graph, onNotice: (text: string) => void) {
  const how = await copyGraph(graph);
  onNotice(how === 'copied' ? t('Picture copied to the clipboard') : t('This page has no clipboard (only on this computer or over HTTPS): the picture was downloaded'));
}

export function GraphMenu({ at, onClose, onChartManager, onNotice }: Props) {
  const [formats, setFormats] = useState(false);
  const act = (f: () => unknown) => () => {
    onClose();
    Promise.resolve(f()).catch((e) => onNotice(e instanceof Error ? e.message : String(e)));
  };
  const choose = (format: ImageFormat) => act(() => exportAs(at.graph, format));
  return (
    <div class="graph-menu-backdrop" onClick={onClose} onContextMenu={(e) => (e.preventDefault(), onClose())}>
      <ul class="graph-menu" style={{ left: `${at.x}px`, top: `${at.y}px` }} onClick={(e) => e.stopPropagation()}>
        {!formats ? (
          <>
            <li data-action="export-jpg" onClick={act(() => runExportJpg(at.graph, onNotice))}>{t('Export JPG')}</li>
            <li data-action="export-to-jpg" onClick={act(() => exportToJpg(at.graph))}>{t('Export To Jpg')}</li>
            <li data-action="export" onClick={() => setFormats(true)}>{t('Export')} ▸</li>
            <li data-action="print" onClick={act(() => printGraph(at.graph))}>{t('Print')}</li>
            {at.graph.kind === 'chart' && (
              <li data-action="chart-manager" onClick={act(() => onChartManager(at.graph))}>{t('Chart Manager')}</li>
            )}
            <li data-action="copy" onClick={act(() => runCopy(at.graph, onNotice))}>{t('Copy')}</li>
          </>
        ) : (
          <>
            <li data-format="png" onClick={choose('png')}>PNG</li>
            <li data-format="svg" onClick={choose('svg')}>SVG</li>
            <li data-format="jpeg" onClick={choose('jpeg')}>JPEG</li>
          </>
        )}
      </ul>
    </div>
  );
}
