import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parseConversionCsv, CsvFormatError } from '../src/csv.js';
import { buildModel, periodsOf, sitesOf, columnRoles } from '../src/model.js';

const fixture = readFileSync(new URL('./fixtures/plant.csv', import.meta.url), 'utf8');
const header = (cols) =>
  ['p.kxpx', 'Export energy conversion;01/01/2026;10:00', 'Start;End']
    .concat(['Site:', 'Name:', 'Category:', 'Resource:', 'Unit:'].map((l, k) => `${l};${cols.map((c) => `;${c[k]}`).join('')}`));
const csv = (cols, rows) => header(cols).concat(rows).join('\r\n') + '\r\n';
const sum = (table, c) => table.rows.reduce((a, r) => a + r.values[c], 0);

test('the export reads as columns and intervals', () => {
  const t = parseConversionCsv(fixture);
  assert.equal(t.project, 'plant.kxpx');
  assert.equal(t.alternative, 'Base');
  assert.equal(t.columns.length, 11);
  assert.deepEqual(t.columns[3], { site: 'All sites', name: 'Boiler', category: 'Input', resource: 'Natural gas', unit: 'kWh' });
  assert.equal(t.rows.length, 48);
  assert.equal(t.rows[0].start.toISOString(), '2026-01-01T00:00:00.000Z');
  assert.equal(t.rows[47].end.toISOString(), '2026-01-03T00:00:00.000Z');
  assert.equal(t.rows[0].values[3], 122.778);
  // The user's date and time separators, an empty cell and a negative figure.
  const u = parseConversionCsv(csv([['All sites', 'A', 'Demand', 'Heat', 'kWh'], ['All sites', 'B', 'Demand', 'Heat', 'kWh']],
    ['31.12.2025 23.45;01.01.2026 00.00;-1,5;']));
  assert.equal(u.rows[0].start.toISOString(), '2025-12-31T23:45:00.000Z');
  assert.deepEqual(u.rows[0].values, [-1.5, 0]);
});

test('texts of another shape are refused with a reason', () => {
  const col = [['All sites', 'A', 'Demand', 'Heat', 'kWh']];
  for (const [text, reason] of [
    ['', /empty/],
    [undefined, /empty/],
    ['a;b\r\nc;d', /headers are missing/],
    [csv(col, []).replace('Category:', 'Kind:'), /should start with "Category:"/],
    [csv(col, ['01/01/2026 00:00;01/01/2026 01:00;x']), /column 3 is not a number/],
    [csv(col, ['yesterday;01/01/2026 01:00;1']), /no interval start/],
  ])
    assert.throws(() => parseConversionCsv(text), (e) => e instanceof CsvFormatError && reason.test(e.message));
});

test('every flow of the diagram adds up to the columns it comes from', () => {
  const t = parseConversionCsv(fixture);
  const m = buildModel(t);
  const node = (name) => m.nodes.find((n) => n.name === name);
  const linkSum = (pred) => m.links.filter(pred).reduce((a, l) => a + l.value, 0);
  const near = (a, b) => assert.ok(Math.abs(a - b) < 1e-6 * Math.max(1, Math.abs(b)), `${a} != ${b}`);
  near(node('CHP').csvOut, sum(t, 1) + sum(t, 2));
  near(node('Town').csvIn, sum(t, 8));
  // Heat the sources give reaches the demand, the store and the store's loss.
  near(linkSum((l) => l.resource === 'Heat' && l.target === 'demand:Town'), sum(t, 8));
  near(linkSum((l) => l.source === 'component:Boiler' && l.resource === 'Heat'), sum(t, 4));
  // Gas that no column supplies comes from the resource itself; the units lose the rest.
  near(linkSum((l) => l.source === 'supply:Natural gas'), sum(t, 0) + sum(t, 3));
  near(linkSum((l) => l.source === 'component:CHP' && l.target === 'loss:'), sum(t, 0) - sum(t, 1) - sum(t, 2));
  assert.equal(node('Spot market').kind, 'market');
  assert.equal(node('Heat store').kind, 'storage');
  assert.equal(node('Storages').kind, 'loss');
  // The store's content is a state, not a flow; a store never feeds itself.
  assert.ok(!m.links.some((l) => l.source === l.target));
  assert.equal(sum(t, 10), 48 * 500);
  near(node('Heat store').csvIn + node('Heat store').csvOut, sum(t, 5) + sum(t, 6));
});

test('a transmission leaves one site and reaches the other; a site shows its own part', () => {
  const cols = [
    ['North', 'Boiler', 'Output', 'Heat', 'kWh'],
    ['Transmission from North', 'Pipe', 'Sent to South', 'Heat', 'kWh'],
    ['Transmission', 'Pipe', 'Loss', 'Heat', 'kWh'],
    ['South', 'Town', 'Demand', 'Heat', 'kWh'],
  ];
  const t = parseConversionCsv(csv(cols, ['01/01/2026 00:00;01/01/2026 01:00;10;8;2;8']));
  assert.deepEqual(sitesOf(t), ['North', 'South']);
  assert.deepEqual(columnRoles(t.columns[1]).map((r) => `${r.site}:${r.dir}`), ['North:in', 'South:out']);
  const all = buildModel(t);
  const value = (m, s, d) => m.links.find((l) => l.source === s && l.target === d)?.value ?? 0;
  assert.equal(value(all, 'transmission:Pipe', 'demand:Town'), 8);
  assert.equal(value(all, 'component:Boiler', 'transmission:Pipe'), 8);
  assert.equal(value(all, 'component:Boiler', 'loss:Pipe'), 2);
  const south = buildModel(t, { site: 'South' });
  assert.deepEqual(south.nodes.map((n) => n.name).sort(), ['Pipe', 'Town']);
  assert.ok(!south.nodes.some((n) => n.name === 'Boiler'));
});

test('a store known by its content takes what it gains and gives what it loses', () => {
  const cols = [['Site 1', 'Boiler', 'Output', 'Heat', '[MWh]'], ['Site 1', 'Store', 'Storage content', 'Heat', '[MWh]'],
    ['Site 1', 'Town', 'Demand', 'Heat', '[MWh]']];
  const t = parseConversionCsv(csv(cols, [
    '01/01/2026 00:00;01/01/2026 01:00;15;5;10', '01/01/2026 01:00;01/01/2026 02:00;8;3;10',
    '01/01/2026 02:00;01/01/2026 03:00;10;3;10']));
  const m = buildModel(t);
  const store = m.nodes.find((n) => n.name === 'Store');
  assert.deepEqual([store.kind, store.csvIn, store.csvOut], ['storage', 5, 2]);
  const value = (s, d) => m.links.find((l) => l.source === s && l.target === d)?.value ?? 0;
  assert.equal(value('component:Boiler', 'storage:Store'), 5);
  assert.equal(value('storage:Store', 'demand:Town'), 2);
  assert.equal(value('component:Boiler', 'demand:Town'), 28);
  // Only the given rows count, each against the interval before it.
  assert.equal(buildModel(t, { rows: t.rows.slice(1, 2) }).nodes.find((n) => n.name === 'Store').csvOut, 2);
  assert.deepEqual(m.nodes.map((n) => n.name).sort(), ['Boiler', 'Store', 'Town']);
});

test('periods follow the calendar', () => {
  const t = parseConversionCsv(fixture);
  assert.equal(periodsOf(t.rows, 'interval').length, 1);
  assert.equal(periodsOf(t.rows, 'day').length, 2);
  // 1 January 2026 is a Thursday: its week began on Monday 29 December 2025.
  assert.deepEqual(periodsOf(t.rows, 'week').map((p) => p.key), ['2025-12-29']);
  assert.deepEqual(periodsOf(t.rows, 'month').map((p) => p.key), ['2026-0']);
});

test("a heat pump's heat beyond its power comes from the ambient heat; supply and surplus say which they are", () => {
  const cols = [
    ['All sites', 'Heat pump', 'Input', 'Electricity', 'MWh'], ['All sites', 'Heat pump', 'Output', 'Heat', 'MWh'],
    ['All sites', 'Grid', 'Import', 'Electricity', 'MWh'], ['All sites', 'Town', 'Demand', 'Heat', 'MWh'],
  ];
  // The second interval's demand takes more heat than the pump gives, the third less.
  const t = parseConversionCsv(csv(cols, [
    '01/01/2026 00:00;01/01/2026 01:00;1;3;1;3', '01/01/2026 01:00;01/01/2026 02:00;1;3;1;3,5',
    '01/01/2026 02:00;01/01/2026 03:00;1;3;1;2,5']));
  const value = (m, s, d) => m.links.find((l) => l.source === s && l.target === d)?.value ?? 0;
  const m = buildModel(t, { ambient: ['Heat pump'] });
  assert.equal(value(m, 'ambient:', 'component:Heat pump'), 6);
  assert.equal(value(m, 'market:Grid', 'component:Heat pump'), 3);
  assert.equal(value(m, 'supply:Heat', 'demand:Town'), 0.5);
  assert.equal(value(m, 'component:Heat pump', 'surplus:Heat'), 0.5);
  const names = m.nodes.map((n) => n.name);
  assert.deepEqual(names.filter((n) => n.startsWith('Heat')).sort(), ['Heat pump', 'Heat supply', 'Heat surplus']);
  assert.ok(names.includes('Ambient heat'));
  assert.equal(new Set(names).size, names.length, 'every node has a name of its own');
  // In the page's language; a unit that is no heat pump takes nothing from its surroundings.
  const texts = { ambient: 'Omgivelsesvarme', supply: 'Tilført {resource}', surplus: '{resource}, overskud' };
  const da = buildModel(t, { ambient: ['Heat pump'], texts });
  assert.deepEqual(['ambient:', 'supply:Heat', 'surplus:Heat'].map((id) => da.nodes.find((n) => n.id === id).name),
    ['Omgivelsesvarme', 'Tilført Heat', 'Heat, overskud']);
  assert.ok(!buildModel(t).links.some((l) => l.source === 'ambient:'));
});
