// The views that exist in this version, by address, with their numbers (those of the main
// window) and whether the refresh timer redraws them while a simulation runs.
import type { ComponentType } from 'preact';

export interface ViewProps {
  /// Counts the refresh timer's ticks that found a new output while a simulation runs.
  refresh: number;
  running: boolean;
}

export interface ViewInfo {
  number: number;
  title: string;
  refreshed: boolean;
  component?: ComponentType<ViewProps>;
}

/// Graph actions of a chart view. The toolbar's "Export", "Copy" and "Edit" and the charts' context
/// menu find the charts of the view shown by their marks instead (see graphs.ts): the Plotly
/// element carries `data-chart`, and it or an element around it the picture tag in `data-tag`.
export interface GraphActions {
  exportPicture(): void;
  copy(): void;
  edit(): void;
}

const graphs = new Map<number, GraphActions>();

export function registerGraph(view: number, actions: GraphActions): () => void {
  graphs.set(view, actions);
  return () => graphs.delete(view);
}

export function openGraphs(): GraphActions[] {
  return [...graphs.values()];
}
