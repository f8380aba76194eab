// The editor views by their view number. One line per editor.
import type { ComponentType } from 'preact';
import { ArchiveEditor } from './ArchiveEditor';
import { CasterEditor } from './CasterEditor';
import { ExcelEditor } from './ExcelEditor';
import { HeatEditor } from './HeatEditor';
import { MouldEditor } from './MouldEditor';
import { NozzleEditor } from './NozzleEditor';
import { SecondaryEditor } from './SecondaryEditor';
import { SettingEditor } from './SettingEditor';
import { SlabEditor } from './SlabEditor';
import { SteelEditor } from './SteelEditor';

export const EDITORS: Record<number, ComponentType<object>> = {
  3: SettingEditor,
  4: ExcelEditor,
  5: SlabEditor,
  6: SteelEditor,
  7: MouldEditor,
  8: HeatEditor,
  9: SecondaryEditor,
  11: CasterEditor,
  17: NozzleEditor,
  25: ArchiveEditor,
};
