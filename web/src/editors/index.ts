// The editor views by their view number. One line per editor.
import type { ComponentType } from 'preact';
import { ArchiveEditor } from './ArchiveEditor';
import { ExcelEditor } from './ExcelEditor';
import { HeatEditor } from './HeatEditor';
import { SettingEditor } from './SettingEditor';
import { SlabEditor } from './SlabEditor';

export const EDITORS: Record<number, ComponentType<object>> = {
  3: SettingEditor,
  4: ExcelEditor,
  5: SlabEditor,
  8: HeatEditor,
  25: ArchiveEditor,
};
