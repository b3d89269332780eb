// The dashboard's reading of the program's hourly exports (energy conversion and cash
// flow: ";" between fields, "," as decimal mark, header lines naming each column, then
// one line per hour starting with its date and time) and the aggregation into periods.
import { parseNumber } from './csv.js';

// Day, month, four-digit year and, but for midnight, hours and minutes (seconds too in
// the cash-flow export), with the locale's separators.
const STAMP = /^\s*(\d{1,2})\D(\d{1,2})\D(\d{4})(?:\s+(\d{1,2})\D(\d{2})(?:\D(\d{2}))?)?\s*$/;

export function parseStamp(text) {
  const m = STAMP.exec(text ?? '');
  if (!m) return null;
  const [, d, mo, y, h = 0, mi = 0, sec = 0] = m.map((v) => (v === undefined ? undefined : Number(v)));
  return new Date(Date.UTC(y, mo - 1, d, h, mi, sec));
}

// { columns: [{ id, label, unit }], times: [Date], values: [Float64Array per column] }
export function readExport(text) {
  const lines = String(text ?? '').split(/\r?\n/).filter((l) => l.trim() !== '');
  const header = [];
  const times = [];
  const rows = [];
  let dateCells = 0;
  for (const line of lines) {
    const cells = line.split(';');
    const t = parseStamp(cells[0]);
    if (!t) {
      if (!times.length) header.push(cells);
      continue;
    }
    if (!dateCells) dateCells = cells.length > 1 && parseStamp(cells[1]) ? 2 : 1;
    times.push(t);
    rows.push(cells.slice(dateCells));
  }
  const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
  // Labelled header lines ("Name:", "Unit:") describe the columns; a unit line gives the unit.
  // Without labels (the cash flow): the lines as wide as the table, the last the units.
  let labelled = header.filter((h) => /:\s*$/.test(h[0] ?? ''));
  if (!labelled.length) {
    labelled = header.filter((h) => h.length >= width + dateCells).map((h) => ['', ...h.slice(1)]);
    if (labelled.length) labelled[labelled.length - 1][0] = 'Unit:';
  }
  const columns = [];
  for (let c = 0; c < width; ++c) {
    const col = { id: `c${c}`, unit: '' };
    const parts = [];
    for (const h of labelled) {
      const key = (h[0] ?? '').replace(/:\s*$/, '').trim().toLowerCase();
      const cell = (h[c + dateCells] ?? '').trim();
      // The export writes its units in brackets ("[MWh]"); the windows add their own.
      if (key === 'unit') { col.unit = cell.replace(/^\[(.*)\]$/, '$1').trim(); continue; }
      if (key) col[key] = cell;
      if (cell && key !== 'site') parts.push(cell);
    }
    col.label = parts.join(' · ') || `#${c + 1}`;
    if (col.site && col.site !== labelled.find((h) => /^site/i.test(h[0]))?.[dateCells]) col.label += ` (${col.site})`;
    columns.push(col);
  }
  const values = columns.map((_, c) => Float64Array.from(rows, (r) => parseNumber(r[c])));
  return { columns, times, values };
}

const DAY = 86400000;

// The key of the period a time falls in ('all': the whole time, one key).
export function periodKey(time, period) {
  const y = time.getUTCFullYear();
  const m = String(time.getUTCMonth() + 1).padStart(2, '0');
  const d = String(time.getUTCDate()).padStart(2, '0');
  switch (period) {
    case 'all': return '';
    case 'annual': return `${y}`;
    case 'monthly': return `${y}-${m}`;
    case 'daily': return `${y}-${m}-${d}`;
    case 'weekly': {
      // The Monday that starts the week.
      const day = Math.floor(time.getTime() / DAY);
      const monday = new Date((day - ((day + 3) % 7)) * DAY);
      return `${monday.toISOString().slice(0, 10)}`;
    }
    default: return `${y}-${m}-${d} ${String(time.getUTCHours()).padStart(2, '0')}:${String(time.getUTCMinutes()).padStart(2, '0')}`;
  }
}

// The series of values per period: { keys: [string], values: [number] } with the
// statistic ('sum', 'avg', 'min', 'max') of each period's hourly values.
export function aggregate(times, series, period, statistic = 'sum') {
  const keys = [];
  const acc = [];
  let last = null;
  for (let i = 0; i < times.length; ++i) {
    const k = periodKey(times[i], period);
    const v = series[i];
    if (k !== last) {
      keys.push(k);
      acc.push({ sum: 0, n: 0, min: Infinity, max: -Infinity });
      last = k;
    }
    const a = acc[acc.length - 1];
    a.sum += v; a.n += 1; a.min = Math.min(a.min, v); a.max = Math.max(a.max, v);
  }
  const values = acc.map((a) => (statistic === 'avg' ? a.sum / a.n : statistic === 'min' ? a.min : statistic === 'max' ? a.max : a.sum));
  return { keys, values };
}
