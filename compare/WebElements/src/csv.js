// Reads the program's energy-conversion export: ";" between fields, "," as decimal
// mark, five header lines naming each value column, then one line per interval with
// its start, its end ("dd/mm/yyyy hh:nn") and the column values.
import Papa from 'papaparse';

const HEADER_KEYS = ['site', 'name', 'category', 'resource', 'unit'];
const HEADER_LABELS = ['Site:', 'Name:', 'Category:', 'Resource:', 'Unit:'];

export class CsvFormatError extends Error {}

// Day, month, year, hour, minute with any one-character separators between them (the
// export writes the user's date and time separators).
const DATE_TIME = /^\s*(\d{1,2})\D(\d{1,2})\D(\d{4})\s+(\d{1,2})\D(\d{2})\s*$/;

export function parseDateTime(text) {
  const m = DATE_TIME.exec(text);
  if (!m) return null;
  const [, d, mo, y, h, mi] = m.map(Number);
  return new Date(Date.UTC(y, mo - 1, d, h, mi));
}

export function parseNumber(text) {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  const n = Number(t.replace(',', '.'));
  return Number.isFinite(n) ? n : NaN;
}

// { project, alternative, columns: [{site, name, category, resource, unit}],
//   rows: [{index, start, end, values}] }; throws CsvFormatError on a text of another shape.
export function parseConversionCsv(text) {
  if (typeof text !== 'string' || text.trim() === '') throw new CsvFormatError('The data is empty.');
  const parsed = Papa.parse(text.replace(/\r\n?/g, '\n'), { delimiter: ';', skipEmptyLines: 'greedy' });
  const lines = parsed.data;
  const headerAt = lines.findIndex((l) => l[0] === HEADER_LABELS[0]);
  if (headerAt < 0 || lines.length < headerAt + 5) throw new CsvFormatError('The column headers are missing.');
  for (let k = 0; k < 5; ++k)
    if (lines[headerAt + k][0] !== HEADER_LABELS[k])
      throw new CsvFormatError(`Line ${headerAt + k + 1} should start with "${HEADER_LABELS[k]}".`);
  const count = Math.max(...lines.slice(headerAt, headerAt + 5).map((l) => l.length)) - 2;
  const columns = [];
  for (let c = 0; c < count; ++c) {
    const col = {};
    HEADER_KEYS.forEach((key, k) => (col[key] = (lines[headerAt + k][c + 2] ?? '').trim()));
    columns.push(col);
  }
  const rows = [];
  for (let i = headerAt + 5; i < lines.length; ++i) {
    const l = lines[i];
    const start = parseDateTime(l[0] ?? ''), end = parseDateTime(l[1] ?? '');
    if (!start || !end) throw new CsvFormatError(`Line ${i + 1} has no interval start and end.`);
    const values = columns.map((_, c) => parseNumber(l[c + 2]));
    const bad = values.findIndex(Number.isNaN);
    if (bad >= 0) throw new CsvFormatError(`Line ${i + 1}, column ${bad + 3} is not a number.`);
    rows.push({ index: rows.length, start, end, values });
  }
  const head = lines[0] ?? [];
  return { project: head[0] ?? '', alternative: head[1] ?? '', columns, rows };
}
