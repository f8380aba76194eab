// What the context menu and the toolbar do with a chart or a colour picture of the shown view:
// "Export JPG" (into the output folder, named by the server), "Export To Jpg" (a download),
// "Export" (PNG, SVG or JPEG), "Print", "Copy" (to the clipboard); "Chart Manager" is a dialog.
//
// A chart view marks its Plotly element with `data-chart` and its picture tag with `data-tag`
// (on the element or around it, e.g. "-K-"). A picture view marks the element holding its
// <img> pictures with `data-picture` (the server's picture name, "cone" or "cross-sections")
// and `data-tag`.
import { get, postBytes, post } from './api';

type Plotly = typeof import('plotly.js-dist-min').default;
let plotly: Promise<Plotly> | null = null;
export const loadPlotly = () => (plotly ??= import('plotly.js-dist-min').then((m) => m.default));

export type ImageFormat = 'png' | 'jpeg' | 'svg';

export interface Graph {
  element: HTMLElement;
  kind: 'chart' | 'picture';
  tag: string;
  /// The server's picture name of a picture view.
  picture?: string;
  /// The chart's name within a view of several charts under one tag (`data-part`).
  part?: string;
}

export function graphOf(element: Element | null): Graph | null {
  const chart = element?.closest<HTMLElement>('[data-chart]');
  if (chart) return { element: chart, kind: 'chart', tag: tagOf(chart), part: chart.dataset.part };
  const picture = element?.closest<HTMLElement>('[data-picture]');
  if (picture) return { element: picture, kind: 'picture', tag: tagOf(picture), picture: picture.dataset.picture };
  return null;
}

function tagOf(element: HTMLElement): string {
  return element.closest<HTMLElement>('[data-tag]')?.dataset.tag ?? '';
}

/// The charts and pictures of the view shown, in page order.
export function shownGraphs(): Graph[] {
  const area = document.querySelector('main.main-area');
  if (!area) return [];
  return [...area.querySelectorAll('[data-chart], [data-picture]')]
    .map((e) => graphOf(e))
    .filter((g): g is Graph => g !== null && g.element.offsetParent !== null);
}

/// The shown pictures of a picture view, one under the other, on one canvas.
function pictureCanvas(graph: Graph): HTMLCanvasElement {
  const images = [...graph.element.querySelectorAll('img')].filter((i) => i.naturalWidth > 0);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, ...images.map((i) => i.naturalWidth));
  canvas.height = Math.max(1, images.reduce((h, i) => h + i.naturalHeight, 0));
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  let y = 0;
  for (const image of images) {
    context.drawImage(image, 0, y);
    y += image.naturalHeight;
  }
  return canvas;
}

async function dataUrlOf(graph: Graph, format: ImageFormat): Promise<string> {
  if (graph.kind === 'chart') {
    const P = await loadPlotly();
    const { width, height } = graph.element.getBoundingClientRect();
    return P.toImage(graph.element, { format, width: Math.round(width), height: Math.round(height) });
  }
  const canvas = pictureCanvas(graph);
  if (format !== 'svg') return canvas.toDataURL(`image/${format}`, 0.92);
  const png = canvas.toDataURL('image/png');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${canvas.width}" height="${canvas.height}">` +
    `<image width="${canvas.width}" height="${canvas.height}" xlink:href="${png}"/></svg>`;
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
}

async function blobOf(graph: Graph, format: ImageFormat): Promise<Blob> {
  return (await fetch(await dataUrlOf(graph, format))).blob();
}

function download(url: string, name: string) {
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
}

/// The file name "Export JPG" gives the graph (heat, strand, tag, calculation), without ".jpg".
async function baseName(graph: Graph): Promise<string> {
  const tag = graph.kind === 'picture' ? (graph.picture === 'cone' ? '-U-' : '-CS-') : graph.tag;
  const query = `tag=${encodeURIComponent(tag)}` + (graph.part ? `&part=${encodeURIComponent(graph.part)}` : '');
  const { name } = await get<{ name: string }>(`/api/export/name?${query}`);
  return name.replace(/\.jpg$/, '');
}

export interface Saved {
  file: string;
  folder: string;
}

/// "Export JPG": the picture into the output folder; the server names the file.
export async function exportJpg(graph: Graph): Promise<Saved> {
  if (graph.kind === 'picture') return post<Saved>(`/api/export/picture?view=${encodeURIComponent(graph.picture ?? '')}`);
  const query = `tag=${encodeURIComponent(graph.tag)}` + (graph.part ? `&part=${encodeURIComponent(graph.part)}` : '');
  return postBytes<Saved>(`/api/export/jpg?${query}`, await blobOf(graph, 'jpeg'), 'image/jpeg');
}

/// "Export To Jpg": the same picture as a download, under the same name.
export async function exportToJpg(graph: Graph) {
  const name = (await baseName(graph)) + '.jpg';
  if (graph.kind === 'picture') return download(`/api/picture/${graph.picture}.jpg`, name);
  download(await dataUrlOf(graph, 'jpeg'), name);
}

/// "Export": the picture in the chosen format as a download.
export async function exportAs(graph: Graph, format: ImageFormat) {
  download(await dataUrlOf(graph, format), `${await baseName(graph)}.${format === 'jpeg' ? 'jpg' : format}`);
}

export async function printGraph(graph: Graph) {
  const url = await dataUrlOf(graph, 'png');
  const frame = document.createElement('iframe');
  frame.style.position = 'fixed';
  frame.style.width = '0';
  frame.style.height = '0';
  frame.style.border = '0';
  document.body.appendChild(frame);
  const doc = frame.contentDocument!;
  doc.open();
  doc.write(`<!doctype html><title>Tavora</title><img src="${url}" style="max-width:100%">`);
  doc.close();
  const image = doc.querySelector('img')!;
  await (image.complete ? Promise.resolve() : new Promise((done) => (image.onload = done)));
  frame.contentWindow!.focus();
  frame.contentWindow!.print();
  window.setTimeout(() => frame.remove(), 1000);
}

/// "Copy": the picture on the clipboard (PNG). Browsers give pages the clipboard only on this
/// computer's address or over HTTPS; elsewhere the picture is downloaded instead, and the
/// answer says so.
export async function copyGraph(graph: Graph): Promise<'copied' | 'downloaded'> {
  const blob = await blobOf(graph, 'png');
  if (window.isSecureContext && navigator.clipboard?.write && typeof ClipboardItem !== 'undefined') {
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    return 'copied';
  }
  const url = URL.createObjectURL(blob);
  download(url, (await baseName(graph)) + '.png');
  window.setTimeout(() => URL.revokeObjectURL(url), 10000);
  return 'downloaded';
}
