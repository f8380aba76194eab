// How numbers read on the page: fixed decimals where a value has a stated precision, and chart
// axes and hover labels in plain engineering units (no "k", "M" or "µ" prefixes, which read as
// units beside "[mm]" or "J/kg").

/// `value` with `decimals` decimals; a rounded negative zero reads "0".
export function fixed(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return String(value);
  const text = value.toFixed(decimals);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

/// A measured or computed value for a label: at most `significant` significant digits, in plain
/// decimal notation, without trailing zeros.
export function plain(value: number, significant = 6): string {
  if (!Number.isFinite(value)) return String(value);
  return String(Number(value.toPrecision(significant)));
}

/// Plain tick labels and hover texts on every axis of a Plotly layout (an axis's own settings win).
export function plainAxes(layout: Record<string, unknown>): Record<string, unknown> {
  // Thousands grouped by a space, as engineering units are written: "25 000", never "25,000",
  // which reads as a decimal comma in half of Europe.
  const out: Record<string, unknown> = { separators: '. ', ...layout };
  const keys = Object.keys(out).filter((k) => /^[xy]axis\d*$/.test(k));
  for (const k of ['xaxis', 'yaxis']) if (!keys.includes(k)) keys.push(k);
  for (const key of keys) {
    const axis = (out[key] ?? {}) as Record<string, unknown>;
    out[key] = { exponentformat: 'none', separatethousands: false, hoverformat: '.6~r', ...axis };
  }
  return out;
}
