import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readExport, aggregate, periodKey } from '../src/dash-data.js';
import { parseFormula, evaluate, evaluateSeries, references, FormulaError } from '../src/dash-formula.js';

const pad = (n) => String(n).padStart(2, '0');
const stamp = (d) => `${pad(d.getUTCDate())}/${pad(d.getUTCMonth() + 1)}/${d.getUTCFullYear()} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}`;

// An hourly export from 30 January 22:00 over the turn of the month to 1 March 01:00,
// its values varied so that a sum over the wrong hours shows.
function hourlyCsv() {
  const lines = ['plant.kxpx;Base', 'Export energy conversion;28/12/2026;18:00', 'Start;End',
    'Site:;;A;A', 'Name:;;Boiler;Town', 'Category:;;Output;Demand', 'Resource:;;Heat;Heat', 'Unit:;;kWh;kWh'];
  const expected = { '2026-01': [0, 0], '2026-02': [0, 0], '2026-03': [0, 0] };
  for (let t = Date.UTC(2026, 0, 30, 22); t <= Date.UTC(2026, 2, 1, 1); t += 3600000) {
    const d = new Date(t);
    const a = (t / 3600000) % 97 + 0.25, b = (t / 3600000) % 13;
    const key = `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}`;
    expected[key][0] += a; expected[key][1] += b;
    lines.push(`${stamp(d)};${stamp(new Date(t + 3600000))};${String(a).replace('.', ',')};${b}`);
  }
  return { text: lines.join('\r\n') + '\r\n', expected };
}

test('hourly values summed to months equal the sums of the export\'s lines', () => {
  const { text, expected } = hourlyCsv();
  const data = readExport(text);
  assert.deepEqual(data.columns.map((c) => [c.label, c.unit]), [['Boiler · Output · Heat', 'kWh'], ['Town · Demand · Heat', 'kWh']]);
  data.columns.forEach((_, c) => {
    const months = aggregate(data.times, data.values[c], 'monthly');
    assert.deepEqual(months.keys, Object.keys(expected));
    months.values.forEach((v, i) => assert.ok(Math.abs(v - Object.values(expected)[i][c]) < 1e-6, `${months.keys[i]}: ${v}`));
  });
});

test('the plant export: days and statistics', () => {
  const data = readExport(readFileSync(new URL('./fixtures/plant.csv', import.meta.url), 'utf8'));
  assert.equal(data.columns.length, 11);
  const boiler = data.columns.findIndex((c) => c.label === 'Boiler · Output · Heat');
  const v = data.values[boiler];
  const days = aggregate(data.times, v, 'daily', 'sum');
  assert.equal(days.values.reduce((a, b) => a + b, 0).toFixed(6), v.reduce((a, b) => a + b, 0).toFixed(6));
  assert.equal(aggregate(data.times, v, 'annual', 'max').values[0], Math.max(...v));
  assert.equal(aggregate(data.times, v, 'annual', 'min').values[0], Math.min(...v));
  assert.ok(Math.abs(aggregate(data.times, v, 'annual', 'avg').values[0] - v.reduce((a, b) => a + b, 0) / v.length) < 1e-9);
});

test('weeks start on Monday, also across the turn of the year', () => {
  for (const [date, week] of [[Date.UTC(2026, 0, 1), '2025-12-29'], [Date.UTC(2026, 0, 4, 23), '2025-12-29'], [Date.UTC(2026, 0, 5), '2026-01-05']])
    assert.equal(periodKey(new Date(date), 'weekly'), week);
});

test('units come without the brackets the export writes them in', () => {
  const text = ['plant.kxpx;Base', 'Export energy conversion;28/12/2026;18:00', 'Start;End',
    'Site:;;A;A;A', 'Name:;;Boiler;Town;Spot', 'Category:;;Output;Demand;Export', 'Resource:;;Heat;Heat;Electricity',
    'Unit:;;[MWh];[ MWh ];MWh', '01/01/2026 00:00;01/01/2026 01:00;1;2;3'].join('\r\n');
  assert.deepEqual(readExport(text).columns.map((c) => c.unit), ['MWh', 'MWh', 'MWh']);
});

test('an empty or foreign export gives no columns', () => {
  for (const text of ['', 'no;export;here\r\n']) assert.equal(readExport(text).columns.length, 0);
});

test('formulas: precedence, unary minus, functions and variables', () => {
  const vars = { 'Boiler · Heat': 10, Town: 4 };
  const cases = [
    ['1 + 2 * 3', 7], ['(1 + 2) * 3', 9], ['-2 ^ 2', -4], ['2 ^ 3 ^ 2', 512], ['10 / 4 - 1', 1.5],
    ['[Boiler · Heat] - [Town]', 6], ['max([Town], 5, 2)', 5], ['abs(-[Town])', 4], ['1.5e2', 150], ['--3', 3],
  ];
  for (const [text, value] of cases) assert.equal(evaluate(parseFormula(text), (n) => vars[n]), value, text);
  assert.deepEqual([...references(parseFormula('[a] + min([b], [a])'))], ['a', 'b']);
});

test('formulas that are not: the kind of error', () => {
  const cases = [
    ['', 'empty'], ['1 +', 'syntax'], ['(1', 'syntax'], ['1 2', 'syntax'], ['[open', 'syntax'],
    ['alert(1)', 'syntax'], ['constructor', 'syntax'], ['1; 2', 'bad_chars'], ['a = 1', 'bad_chars'], ['`x`', 'bad_chars'],
  ];
  for (const [text, kind] of cases)
    assert.throws(() => parseFormula(text), (e) => e instanceof FormulaError && e.kind === kind, text);
  assert.throws(() => evaluate(parseFormula('[nowhere]'), () => undefined), (e) => e.kind === 'missing_ref');
});

test('a formula over hourly series, hour by hour', () => {
  const s = new Map([['a', [1, 2, 3]], ['b', [10, 20, 30]]]);
  assert.deepEqual([...evaluateSeries(parseFormula('[b] - 2 * [a]'), s, 3)], [8, 16, 24]);
});

test('the cash-flow export: unlabelled headers, midnight without its time, seconds', () => {
  const text = [';Reference', 'Export economy;28/12/2026;19:12:45', '',
    'Start;End;Revenues;Operating Expenditures', ';;Revenues - Power sale;Operating Expenditures - Gas purchase', ';;EUR;EUR',
    '01/01/2025;01/01/2025 01:00:00;190,5;539,25', '01/01/2025 01:00:00;01/01/2025 02:00:00;174;555,5',
    '31/01/2025 23:00:00;01/02/2025;1;2'].join('\r\n');
  const data = readExport(text);
  assert.deepEqual(data.columns.map((c) => [c.label, c.unit]),
    [['Revenues · Revenues - Power sale', 'EUR'], ['Operating Expenditures · Operating Expenditures - Gas purchase', 'EUR']]);
  assert.deepEqual(data.times.map((t) => t.toISOString()), ['2025-01-01T00:00:00.000Z', '2025-01-01T01:00:00.000Z', '2025-01-31T23:00:00.000Z']);
  assert.deepEqual(aggregate(data.times, data.values[1], 'monthly').values, [539.25 + 555.5 + 2]);
});
