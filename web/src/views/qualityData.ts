// The answer of GET /api/quality, shared by the Quality and Soft reduction views and the home
// view's lights.
import { useEffect, useState } from 'preact/hooks';
import { get } from '../api';

export interface Indicator {
  key: string;
  group: string;
  label: string;
  unit: string;
  position: number | null;
  value: number | null;
  low: number | null;
  high: number | null;
  inside: boolean;
  rate: number | null;
  rateLimit: number | null;
  judged: boolean;
  crossed: boolean;
}

export interface SegmentPlan {
  name: string;
  slot: number;
  start: number;
  end: number;
  place: 'inside' | 'partly' | 'outside';
  inWindow: number;
  share: number;
  canReduce: boolean;
  reduction: number;
  openingStart: number;
  openingEnd: number;
  outOfRange: boolean;
  note: string;
}

export interface Group {
  key: string;
  caption: string;
  /// -1 nothing judged, 0 all inside their limits, n: n crossed.
  state: number;
}

export interface QualityData {
  output: number;
  time: number | null;
  heat: number;
  steel: number;
  speed: number | null;
  evaluated: boolean;
  settings: Record<string, number | null>;
  plant: { level: number; mouldHeight: number; unbendingStart: number; endRadius: number; endCage: number; lastSupport: number; casterLength: number };
  softReduction: {
    window: { start: number | null; end: number | null; fsStart: number; fsEnd: number };
    note: string;
    anyCanReduce: boolean;
    covered: number | null;
    applied: number | null;
    totalReduction: number;
    segments: SegmentPlan[];
    profile: { x: number[]; centre: (number | null)[]; section: (number | null)[] };
  };
  indicators: Indicator[];
  groups: Group[];
  history: { time: number[]; windowStart: (number | null)[]; windowEnd: (number | null)[]; groups: Record<string, number[]> };
  report: string;
}

/// The quality, fetched on opening and at each refresh.
export function useQuality(refresh: number): QualityData | null {
  const [data, setData] = useState<QualityData | null>(null);
  useEffect(() => {
    let current = true;
    get<QualityData>('/api/quality')
      .then((d) => current && setData(d))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [refresh]);
  return data;
}

export const lightClass = (state: number) => (state < 0 ? 'unjudged' : state === 0 ? 'good' : 'crossed');
export const mm = (v: number | null | undefined) => (v === null || v === undefined ? '–' : `${Math.round(v)} mm`);
