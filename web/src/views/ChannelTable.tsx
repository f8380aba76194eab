// The channel table (view 24): the value channels on four pages. Only the rows in sight are in
// the page (spacer rows stand for the others), so scrolling through all channels stays smooth;
// one table carries headings and rows, so the headings stay over their columns however the
// table is scrolled. On the data pages the value, the only live figure, stands next to the
// channel's name, rounded to the channel's own number of decimals.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ViewProps } from './registry';
import { useViewData, useViewReports } from './ResultChart';
import { fixed } from '../numbers';

type Cell = string | number;

interface Data {
  headings: string[];
  valueHeading: string;
  pages: { caption: string; rows: number[]; values: boolean }[];
  rows: Cell[][];
}

const ROW_HEIGHT = 24;
const SPARE_ROWS = 10;
/// Where the channel properties "Name" and "Dec" stand in a row.
const NAME = 1;
const DEC = 6;
/// Column widths by heading position; the value column takes VALUE_WIDTH.
const WIDTHS = [50, 220, 110, 50, 100, 80, 50, 60];
const OTHER_WIDTH = 90;
const VALUE_WIDTH = 110;

/// A property as its column shows it: numbers without the binary noise of their storage.
function cellText(c: Cell): string {
  return typeof c === 'number' ? String(Math.round(c * 1e6) / 1e6) : c;
}

/// The channel's value with its "Dec" decimals (0 to 9; other counts read as 2).
export function valueText(value: Cell, dec: Cell): string {
  if (typeof value !== 'number') return value;
  const n = typeof dec === 'number' && Number.isInteger(dec) && dec >= 0 && dec <= 9 ? dec : 2;
  return fixed(value, n);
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
  // Columns as positions into a row; -1 is the value, placed after the name.
  const columns = data.headings.map((_, i) => i);
  if (shown.values) columns.splice(NAME + 1, 0, -1);
  const headingOf = (c: number) => (c < 0 ? data.valueHeading : data.headings[c]);
  const widthOf = (c: number) => (c < 0 ? VALUE_WIDTH : (WIDTHS[c] ?? OTHER_WIDTH));
  const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - SPARE_ROWS);
  const last = Math.min(shown.rows.length, Math.ceil((top + height) / ROW_HEIGHT) + SPARE_ROWS);
  const width = columns.reduce((w, c) => w + widthOf(c), 0);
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
        <table style={{ width: `${width}px` }} data-rows={shown.rows.length}>
          <colgroup>
            {columns.map((c) => (
              <col key={c} style={{ width: `${widthOf(c)}px` }} />
            ))}
          </colgroup>
          <thead>
            <tr>
              {columns.map((c) => (
                <th key={c} data-column={c < 0 ? 'value' : data.headings[c]} class={c < 0 ? 'value' : typeof data.rows[shown.rows[0]]?.[c] === 'number' ? 'number' : ''}>
                  {headingOf(c)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            <tr class="spacer" style={{ height: `${first * ROW_HEIGHT}px` }} />
            {shown.rows.slice(first, last).map((index) => {
              const row = data.rows[index];
              return (
                <tr key={index} data-row={index}>
                  {columns.map((c) => (
                    <td key={c} class={c < 0 ? 'value' : typeof row[c] === 'number' ? 'number' : ''}>
                      {c < 0 ? valueText(row[row.length - 1], row[DEC]) : cellText(row[c])}
                    </td>
                  ))}
                </tr>
              );
            })}
            <tr class="spacer" style={{ height: `${(shown.rows.length - last) * ROW_HEIGHT}px` }} />
          </tbody>
        </table>
      </div>
    </div>
  );
}
