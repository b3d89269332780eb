import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readExport } from '../src/dash-data.js';
import { kpiValue } from '../src/dash-kpi.js';
import { FormulaError } from '../src/dash-formula.js';
import { flowGraph } from '../src/dash-flows.js';
import { applyGroup, isLayout, normaliseLayout } from '../src/dash-layout.js';

const plantCsv = readFileSync(new URL('./fixtures/plant.csv', import.meta.url), 'utf8');
const economyCsv = [';Reference', 'Export economy;28/12/2026;19:12:45', '', 'Start;End;Revenues;Fuel',
  ';;Revenues - Heat sale;Fuel - Gas', ';;EUR;EUR', '01/01/2026;01/01/2026 01:00:00;100;40', '01/01/2026 01:00:00;01/01/2026 02:00:00;50;20'].join('\r\n');
const tables = { energy: readExport(plantCsv), economy: readExport(economyCsv) };
const column = (label) => { const d = tables.energy; return d.values[d.columns.findIndex((c) => c.label === label)]; };
const total = (label) => column(label).reduce((a, b) => a + b, 0);
const near = (a, b) => assert.ok(Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(b)), `${a} != ${b}`);

test('a pinned column: its statistic over the whole export, with its unit', () => {
  const heat = 'Boiler · Output · Heat';
  const sum = kpiValue({ kind: 'metric', source: 'energy', column: heat, statistic: 'sum' }, tables);
  near(sum.value, total(heat));
  assert.equal(sum.unit, 'kWh');
  near(kpiValue({ kind: 'metric', source: 'energy', column: heat, statistic: 'max' }, tables).value, Math.max(...column(heat)));
  near(kpiValue({ kind: 'metric', source: 'economy', column: 'Revenues · Revenues - Heat sale' }, tables).value, 150);
});

test('a user-defined figure works on the columns\' totals, from either export', () => {
  const eff = kpiValue({ kind: 'user', formula: '[Boiler · Output · Heat] / [Boiler · Input · Natural gas] * 100', unit: '%' }, tables);
  near(eff.value, (total('Boiler · Output · Heat') / total('Boiler · Input · Natural gas')) * 100);
  assert.equal(eff.unit, '%');
  const perKwh = kpiValue({ kind: 'user', formula: '[Fuel · Fuel - Gas] / [Town · Demand · Heat]' }, tables);
  near(perKwh.value, 60 / total('Town · Demand · Heat'));
});

test('figures that cannot be worked out say why', () => {
  const cases = [
    [{ kind: 'user', formula: '' }, 'empty'], [{ kind: 'user', formula: '[Nowhere] * 2' }, 'missing_ref'],
    [{ kind: 'user', formula: '[Town · Demand · Heat] +' }, 'syntax'], [{ kind: 'user', formula: 'alert(1)' }, 'syntax'],
    [{ kind: 'user', formula: '[Town · Demand · Heat]; 1' }, 'bad_chars'],
    [{ kind: 'metric', source: 'economy', column: 'Boiler · Output · Heat' }, 'missing_ref'],
    [{ kind: 'metric', source: 'energy', column: 'Boiler · Output · Heat' }, 'missing_ref', { energy: readExport(''), economy: null }],
  ];
  for (const [kpi, kind, data = tables] of cases)
    assert.throws(() => kpiValue(kpi, data), (e) => e instanceof FormulaError && e.kind === kind, JSON.stringify(kpi));
});

test('the flows of the plant: the town takes its demand, the boiler its gas', () => {
  const { nodes, links } = flowGraph(plantCsv, { lossName: 'Losses' });
  const into = (name) => links.filter((l) => nodes.find((n) => n.id === l.target)?.name === name).reduce((a, l) => a + l.value, 0);
  near(into('Town'), total('Town · Demand · Heat'));
  near(into('Boiler'), total('Boiler · Input · Natural gas'));
  assert.ok(nodes.some((n) => n.name === 'Losses'));
  for (const l of links) assert.ok(nodes.some((n) => n.id === l.source) && nodes.some((n) => n.id === l.target));
});

test('flows measured as mass are left out; an export of another shape has none', () => {
  const csv = ['p;Base', 'Export energy conversion;28/12/2026;18:00', 'Start;End', 'Site:;;All sites;All sites;All sites',
    'Name:;;Boiler;Boiler;Town', 'Category:;;Output;Output;Demand', 'Resource:;;Heat;CO2;Heat', 'Unit:;;kWh;kg;kWh',
    '01/01/2026 00:00;01/01/2026 01:00;10;3;10'].join('\r\n');
  const { links } = flowGraph(csv);
  assert.deepEqual(links.map((l) => [l.resource, l.unit]), [['Heat', 'kWh']]);
  for (const text of ['', 'no;export\r\n', undefined]) assert.deepEqual(flowGraph(text), { nodes: [], links: [] });
});

test('a section\'s settings go to its modules only, and only where they differ', () => {
  const modules = [
    { id: 'm1', section: 's1', period: 'monthly', statistic: 'sum', alternative: 1, h: 4 },
    { id: 'm2', section: 's1', period: 'daily', statistic: 'sum', alternative: null, h: 4 },
    { id: 'm3', section: 's2', period: 'hourly', statistic: 'max', alternative: 2, h: 4 },
  ];
  const section = { id: 's1', group: { period: 'daily', statistic: 'avg', alternative: null, h: 8 } };
  assert.deepEqual(applyGroup(modules, section).map((m) => m.id), ['m1', 'm2']);
  assert.deepEqual(modules.map((m) => [m.period, m.statistic, m.alternative, m.h]),
    [['daily', 'avg', null, 8], ['daily', 'avg', null, 8], ['hourly', 'max', 2, 4]]);
  assert.deepEqual(applyGroup(modules, section), []);
  assert.deepEqual(applyGroup(modules, { id: 's2' }), []);
  assert.equal(isLayout({ sections: [], modules: [] }), true);
  for (const v of [null, [], { modules: [] }, { sections: {}, modules: [] }, 'x']) assert.equal(isLayout(v), false);
});

test('a damaged layout keeps what it can: no entry that is not an object, no module outside a section', () => {
  const fallback = { version: 1, sections: [{ id: 's1' }], modules: [], kpis: [], named: {} };
  const v = normaliseLayout({ sections: [null, { id: 'a' }, 3, { title: 'no id' }], modules: [null, { id: 'm1', section: 'gone' }, 'x', { id: 'm2', section: 'a' }],
    kpis: [null, { id: 'k1' }, [1]], named: [] }, fallback);
  assert.deepEqual(v.sections, [{ id: 'a' }]);
  assert.deepEqual(v.modules.map((m) => [m.id, m.section]), [['m1', 'a'], ['m2', 'a']]);
  assert.deepEqual(v.kpis, [{ id: 'k1' }]);
  assert.deepEqual(v.named, {});
  const bare = normaliseLayout({ sections: [], modules: [], kpis: 'none' }, fallback);
  assert.deepEqual([bare.sections, bare.kpis], [[{ id: 's1' }], []]);
  assert.notEqual(bare.sections, fallback.sections);
});
