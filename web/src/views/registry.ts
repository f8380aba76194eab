// The views that exist in this version, by address, with their numbers (those of the main
// window) and whether the refresh timer redraws them while a simulation runs.
import type { ComponentType } from 'preact';
import type { PaceStatus } from '../api';

export interface ViewProps {
  /// Counts the refresh timer's ticks that found a new output while a simulation runs.
  refresh: number;
  running: boolean;
  /// The time loop's pace, as the status reports it (undefined before the first status).
  pace?: PaceStatus;
}

export interface ViewInfo {
  number: number;
  title: string;
  refreshed: boolean;
  component?: ComponentType<ViewProps>;
}
