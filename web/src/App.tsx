// The main window: toolbar, left menu, one view at a time in the main area, status bar.
import { useEffect, useRef, useState } from 'preact/hooks';
import { get, post, type Message, type MenuEntry, type Status, type UiInfo } from './api';
import { onTexts, resetTexts, t } from './i18n';
import { go, useAddress } from './router';
import { type ViewInfo } from './views/registry';
import { graphOf, shownGraphs, type Graph } from './graphs';
import { GraphMenu, runCopy, runExportJpg, type MenuAt } from './GraphMenu';
import { ChartManager } from './ChartManager';
import { Cone, CrossSections } from './views/Pictures';
import { Home } from './views/Home';
import { Simulation } from './views/Simulation';
import { Forecast } from './views/Forecast';
import { Sweeps } from './views/Sweeps';
import { Quality } from './views/Quality';
import { SoftReduction } from './views/SoftReduction';
import { MessageList } from './views/MessageList';
import { Help } from './views/Help';
import { AboutBox } from './views/AboutBox';
import { ExitDialog, type ExitAnswer } from './ExitDialog';
import { Placeholder } from './views/Placeholder';
import { StatusBar } from './StatusBar';
import { ratioText } from './pace';
import { TemperatureHistory } from './views/TemperatureHistory';
import { SurfaceTemperature, TemperatureField } from './views/TemperatureMaps';
import { ThreeBand } from './views/ThreeBand';
import { BoundaryView } from './views/BoundaryView';
import { NineCurves } from './views/NineCurves';
import { LiquidusSolidus } from './views/LiquidusSolidus';
import { SolidificationInterval } from './views/SolidificationInterval';
import { ZoneHeat } from './views/ZoneHeat';
import { ChannelTable } from './views/ChannelTable';
import { EDITORS } from './editors';

const REFRESHED = new Set([10, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 40, 41]);
const BUILT: Record<number, ViewInfo['component']> = {
  0: Home,
  10: Simulation,
  12: TemperatureHistory,
  13: TemperatureField,
  14: SurfaceTemperature,
  15: ThreeBand,
  16: BoundaryView,
  18: NineCurves,
  19: Cone,
  20: LiquidusSolidus,
  21: SolidificationInterval,
  22: ZoneHeat,
  23: CrossSections,
  24: ChannelTable,
  26: Forecast,
  45: Sweeps,
  40: Quality,
  41: SoftReduction,
  ...EDITORS,
};
/// Views without a menu entry.
const EXTRA: { address: string; number: number; title: string }[] = [
  { address: 'message', number: 1, title: 'Message' },
  { address: 'help', number: 2, title: 'Html manual' },
  { address: 'setting', number: 3, title: 'Global setting' },
  { address: 'excel', number: 4, title: 'Excel' },
];
/// Views whose entry reopens them instead of closing them when chosen while shown.
const ALWAYS_REOPEN = new Set(['message', 'setting']);

function viewsOf(ui: UiInfo | null): Map<string, ViewInfo> {
  const views = new Map<string, ViewInfo>();
  for (const category of ui?.menu ?? [])
    for (const e of category.entries)
      if (e.view >= 0)
        views.set(e.address, { number: e.view, title: e.caption, refreshed: REFRESHED.has(e.view), component: BUILT[e.view] });
  for (const e of EXTRA) views.set(e.address, { number: e.number, title: e.title, refreshed: false, component: BUILT[e.number] });
  return views;
}

export function App() {
  const [ui, setUi] = useState<UiInfo | null>(null);
  const [status, setStatus] = useState<Status | null>(null);
  const [messages, setMessages] = useState<Message[]>([]);
  const [menuShown, setMenuShown] = useState(true);
  const [openCategory, setOpenCategory] = useState<string | null>(null);
  const [about, setAbout] = useState(false);
  const [hint, setHint] = useState('');
  const [refresh, setRefresh] = useState(0);
  const [graphMenu, setGraphMenu] = useState<MenuAt | null>(null);
  const [managed, setManaged] = useState<Graph | null>(null);
  const [notice, setNotice] = useState('');
  /// "Exit": asked for confirmation, then the program's answer (what it stopped and saved).
  const [exiting, setExiting] = useState<'asked' | ExitAnswer | null>(null);
  const [, setTextsVersion] = useState(0);
  const address = useAddress();
  const views = viewsOf(ui);
  const view = views.get(address);
  const shownOutput = useRef(-1);
  const statusRef = useRef<Status | null>(null);
  const viewRef = useRef<ViewInfo | undefined>(undefined);
  viewRef.current = view;

  useEffect(() => onTexts(() => setTextsVersion((v) => v + 1)), []);
  useEffect(() => {
    if (ui) document.title = ui.caption;
  }, [ui]);
  const loadUi = () => get<UiInfo>('/api/ui').then(setUi).catch(() => undefined);
  // The language may also change in the settings editor: the status says which one is shown.
  useEffect(() => {
    if (ui && status && status.language !== ui.language) {
      resetTexts();
      loadUi();
    }
  }, [status?.language]);
  useEffect(() => {
    loadUi();
    if (location.hash === '') go('home');
  }, []);

  // Status bar and message list: polled all the time, cheaply, whichever view is shown.
  useEffect(() => {
    let stop = false;
    let count = 0;
    const poll = async () => {
      try {
        const s = await get<Status>('/api/status');
        statusRef.current = s;
        setStatus(s);
        if (s.messages > count) {
          const { messages: rows } = await get<{ messages: Message[] }>(`/api/messages?from=${count}`);
          count += rows.length;
          setMessages((m) => m.concat(rows));
        }
      } catch {
        /* the program may be gone for a moment; the next poll tries again */
      }
      if (!stop) window.setTimeout(poll, 1000);
    };
    poll();
    return () => {
      stop = true;
    };
  }, []);

  // The refresh timer at the settings' output period: while a simulation runs, the refreshed
  // views redraw, and only when a new output exists.
  const period = Math.max(100, Math.round((status?.timeOutput ?? 20) * 1000));
  useEffect(() => {
    const timer = window.setInterval(() => {
      const s = statusRef.current;
      const v = viewRef.current;
      if (!s?.running || !v?.refreshed) return;
      if (s.output === shownOutput.current) return;
      shownOutput.current = s.output;
      setRefresh((r) => r + 1);
    }, period);
    return () => window.clearInterval(timer);
  }, [period]);

  const choose = (entry: MenuEntry) => {
    if (entry.caption === 'Exit') return setExiting('asked');
    if (entry.view < 0) return; // "Graph of Heat" and "Compare" do nothing
    if (entry.address === address && !ALWAYS_REOPEN.has(entry.address)) go('');
    else go(entry.address);
  };
  const openExtra = (name: string) => go(name);

  const setLanguage = async (language: number) => {
    await post('/api/language', { language });
    resetTexts();
    loadUi();
  };

  const hintOf = (e: MouseEvent) => {
    const el = (e.target as HTMLElement).closest('[data-hint]');
    setHint(el ? el.getAttribute('data-hint') ?? '' : '');
  };

  // The graph commands of the toolbar act on the view shown: "Export" saves each of its charts or
  // pictures, "Copy" and "Edit" take its first chart.
  const showNotice = (text: string) => {
    setNotice(text);
    window.setTimeout(() => setNotice((n) => (n === text ? '' : n)), 6000);
  };
  // One notice for all the view's pictures, naming each file.
  const exportShown = async () => {
    const said: string[] = [];
    for (const g of shownGraphs()) await runExportJpg(g, (text) => said.push(text));
    if (said.length > 0) showNotice(said.join(' · '));
  };
  const copyShown = () => {
    const first = shownGraphs()[0];
    if (first) runCopy(first, showNotice).catch((e) => showNotice(String(e)));
  };
  const editShown = () => {
    const first = shownGraphs().find((g) => g.kind === 'chart');
    if (first) setManaged(first);
  };
  const graphContextMenu = (e: MouseEvent) => {
    const graph = graphOf(e.target as Element);
    if (!graph) return;
    e.preventDefault();
    setGraphMenu({ graph, x: e.clientX, y: e.clientY });
  };

  const Component = view?.component;
  return (
    <div class="window" onMouseOver={hintOf}>
      <header class="toolbar">
        <button class="menu-button" data-hint={t('Menu')} aria-label={t('Menu')} onClick={() => setMenuShown(!menuShown)}>
          ☰
        </button>
        <img class="logo" src="/logo.svg" alt="" />
        <span class="title" data-hint={t('About')} onClick={() => setAbout(true)}>
          {ui?.title ?? 'Tavora'}
        </span>
        <span class="window-caption">{ui?.caption}</span>
        <div class="toolbar-right">
          <button data-hint={t('Edit')} onClick={editShown}>{t('Edit')}</button>
          <button data-hint={t('Copy')} onClick={copyShown}>{t('Copy')}</button>
          <button data-hint={t('Export')} onClick={exportShown}>{t('Export')}</button>
          <button data-hint={t('Show the panel of message and error')} onClick={() => openExtra('message')}>{t('Message')}</button>
          <button class="picture" data-hint={t('Global setting')} aria-label={t('Global setting')} onClick={() => openExtra('setting')}>⚙</button>
          <button class="picture" data-hint={t('Excel')} aria-label={t('Excel')} onClick={() => openExtra('excel')}>▦</button>
          <button class="picture" data-hint={t('Html manual')} aria-label={t('Html manual')} onClick={() => openExtra('help')}>?</button>
          <select class="language" data-hint={t('Language')} value={ui?.language ?? 0} onChange={(e) => setLanguage(Number((e.target as HTMLSelectElement).value))}>
            <option value={0}>{t('English')}</option>
            <option value={1}>{t('Czech')}</option>
          </select>
          <img class="logo maker" src="/logo.svg" alt="" data-hint={t('Html manual')} onClick={() => openExtra('help')} />
        </div>
      </header>
      <div class="middle">
        {menuShown && (
          <nav class="menu">
            {ui?.menu.map((category) => {
              const open = category.caption === 'Main' || openCategory === category.caption;
              return (
                <div class="category" key={category.caption}>
                  <button
                    class={'category-caption' + (open ? ' open' : '')}
                    data-category={category.caption}
                    onClick={() => category.caption !== 'Main' && setOpenCategory(open ? null : category.caption)}
                  >
                    {category.text}
                  </button>
                  {open &&
                    category.entries.map((e) => (
                      <button
                        key={e.caption}
                        class={'entry' + (e.address === address ? ' active' : '')}
                        data-entry={e.caption}
                        data-hint={e.hint}
                        onClick={() => choose(e)}
                      >
                        {e.text}
                      </button>
                    ))}
                </div>
              );
            })}
          </nav>
        )}
        <main class="main-area" onContextMenu={graphContextMenu} data-view={view ? String(view.number) : 'none'}>
          {/* A live view during a catch-up shows a strand computed ahead, not the one under the rolls. */}
          {view?.refreshed && status?.running && status.pace.state === 'catchup' && (
            <div class="catch-up-banner" role="status" data-hint={t('Catch-up')}>
              {t('Catching up: this view shows the strand computed ahead towards its steady state, not yet the present')}{' '}
              ({ratioText(status.pace.ratio)})
            </div>
          )}
          {Component ? (
            <Component refresh={refresh} running={status?.running ?? false} pace={status?.pace} />
          ) : address === 'message' ? null : address === 'help' ? (
            <Help />
          ) : view ? (
            <Placeholder title={view.title} />
          ) : null}
          {/* The message list lives for the whole run and is only hidden. */}
          <MessageList messages={messages} shown={address === 'message'} />
        </main>
      </div>
      <StatusBar hint={hint || status?.hint || ''} status={status} />
      {about && <AboutBox onClose={() => setAbout(false)} />}
      {exiting && <ExitDialog state={exiting} running={status?.running ?? false} onAnswer={setExiting} />}
      {graphMenu && (
        <GraphMenu at={graphMenu} onClose={() => setGraphMenu(null)} onChartManager={setManaged} onNotice={showNotice} />
      )}
      {managed && <ChartManager element={managed.element} onClose={() => setManaged(null)} />}
      {notice && <div class="graph-notice">{notice}</div>}
    </div>
  );
}
