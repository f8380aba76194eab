declare module 'plotly.js-dist-min' {
  const Plotly: {
    react(el: HTMLElement, data: unknown[], layout: unknown, config?: unknown): Promise<unknown>;
    purge(el: HTMLElement): void;
    downloadImage(el: HTMLElement, opts: unknown): Promise<string>;
    toImage(el: HTMLElement, opts: unknown): Promise<string>;
    relayout(el: HTMLElement, update: Record<string, unknown>): Promise<unknown>;
    restyle(el: HTMLElement, update: Record<string, unknown>, traces?: number[]): Promise<unknown>;
  };
  export default Plotly;
}
