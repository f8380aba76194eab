// The channel table (view 24): the value channels on four pages. Only the rows in sight are in
// the page, so scrolling through all channels stays smooth.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ViewProps } from './registry';
import { useViewData, useViewReports } from './ResultChart';

type Cell = string | number;

interface Data {
  headings: string[];
  valueHeading: string;
  pages: { caption: string; rows: number[]; values: boolean }[];
  rows: Cell[][];
}

const ROW_HEIGHT = 24;
const SPARE_ROWS = 10;

function cellText(c: Cell): string {
  return typeof c === 'number' ? String(Math.round(c * 1e6) / 1e6) : c;
}

export function ChannelTable(_: ViewProps) {
  useViewReports(24);
  const [page, setPage] = useState(0);
  const [refresh, setRefresh] = useState(0);
  const data = useViewData<Data>('/api/views/channels', refresh);
  const body = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(0);
  const [height, setHeight] = useState(600);
  useEffect(() => {
    const el = body.current;
    if (!el) return;
    const resize = new ResizeObserver(() => setHeight(el.clientHeight));
    resize.observe(el);
    return () => resize.disconnect();
  }, [data]);
  useEffect(() => {
    if (body.current) body.current.scrollTop = 0;
    setTop(0);
  }, [page]);
  if (!data) return <div class="channel-table" />;
  const shown = data.pages[page];
  const columns = shown.values ? [...data.headings, data.valueHeading] : data.headings;
  const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - SPARE_ROWS);
  const last = Math.min(shown.rows.length, Math.ceil((top + height) / ROW_HEIGHT) + SPARE_ROWS);
  const template = `60px 220px 120px 50px 110px 110px 50px 60px repeat(${columns.length - 8}, 90px)`;
  return (
    <div class="channel-table" data-result-view="24">
      <div class="pages">
        {data.pages.map((p, i) => (
          <button key={p.caption} class={i === page ? 'active' : ''} data-page={i} onClick={() => (i === page ? setRefresh((r) => r + 1) : setPage(i))}>
            {p.caption}
          </button>
        ))}
      </div>
      <div class="table-body" ref={body} onScroll={(e) => setTop((e.target as HTMLDivElement).scrollTop)}>
        <div class="table-row heading" style={{ gridTemplateColumns: template }}>
          {columns.map((h) => (
            <div key={h}>{h}</div>
          ))}
        </div>
        <div style={{ height: `${shown.rows.length * ROW_HEIGHT}px`, position: 'relative' }} data-rows={shown.rows.length}>
          {shown.rows.slice(first, last).map((index, n) => {
            const row = data.rows[index];
            const cells = shown.values ? row : row.slice(0, data.headings.length);
            return (
              <div key={index} class="table-row" data-row={index} style={{ gridTemplateColumns: template, top: `${(first + n) * ROW_HEIGHT}px` }}>
                {cells.map((c, i) => (
                  <div key={i}>{cellText(c)}</div>
                ))}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
