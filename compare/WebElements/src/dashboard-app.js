// The dashboard page: waits for "app-launch" (texts), "dashboard-data" (every
// alternative's hourly energy and economy exports) and "dashboard-layout" (the layout
// kept in the project). A strip of pinned key figures heads the page; sections hold
// modules (charts, tables, key-figure cards, Sankey diagrams) on a 12-column grid; every
// change posts the whole layout as "dashboard-layout-save".
import * as echarts from 'echarts';
import { GridStack } from 'gridstack';
import { select } from 'd3';
import { sankey, sankeyLinkHorizontal, sankeyJustify } from 'd3-sankey';
import { readExport, aggregate } from './dash-data.js';
import { parseFormula, evaluateSeries, references, FormulaError } from './dash-formula.js';
import { kpiValue } from './dash-kpi.js';
import { flowGraph } from './dash-flows.js';
import { isLayout, normaliseLayout, applyGroup, GROUP_FIELDS } from './dash-layout.js';

const $ = (id) => document.getElementById(id);
let texts = {};
const t = (key, params = {}) =>
  (texts[key] ?? key).replace(/\{(\w+)\}/g, (m, k) => (k in params ? String(params[k]) : m));

let alternatives = []; // [{ name, energy, economy }] read lazily per source
let layout = emptyLayout();
const charts = new Map(); // module id -> echarts instance
const grids = new Map(); // section id -> GridStack
let kpiGrid = null; // the strip's GridStack
let editing = null; // the module being configured (a copy), or null
let nextId = 1;

function emptyLayout() {
  return { version: 1, alternative: 0, linkZoom: true, sections: [{ id: 's1', title: '', collapsed: false }], modules: [], kpis: [], named: {} };
}

function newId(prefix) {
  const used = new Set([...layout.sections.map((s) => s.id), ...layout.modules.map((m) => m.id), ...layout.kpis.map((k) => k.id)]);
  let id;
  do id = `${prefix}${nextId++}`; while (used.has(id));
  return id;
}

// --- data -------------------------------------------------------------------------------
function table(alt, source) {
  const a = alternatives[alt];
  if (!a) return null;
  if (!a[`_${source}`]) {
    try { a[`_${source}`] = readExport(a[source]); } catch { a[`_${source}`] = { columns: [], times: [], values: [] }; }
  }
  return a[`_${source}`];
}

// A module's variables (columns by label, then formulas) in one alternative, per period
// of the module (or of Period). A formula is worked out on the periods' values of the
// columns it names, so a ratio of two sums is the ratio of the sums.
function moduleSeries(mod, alt, period = mod.period) {
  const data = table(alt, mod.source);
  if (!data) return [];
  const agg = new Map();
  const of = (label) => {
    if (!agg.has(label)) {
      const i = data.columns.findIndex((c) => c.label === label);
      agg.set(label, i < 0 ? null : aggregate(data.times, data.values[i], period, mod.statistic));
    }
    return agg.get(label);
  };
  const out = [];
  for (const label of mod.columns) {
    const a = of(label);
    if (a) out.push({ name: label, unit: data.columns.find((c) => c.label === label).unit, ...a });
  }
  for (const f of mod.formulas ?? []) {
    try {
      const tree = parseFormula(f.formula);
      const refs = [...references(tree)];
      if (refs.some((r) => !of(r))) throw new FormulaError('missing_ref', f.formula);
      const keys = refs.length ? of(refs[0]).keys : aggregate(data.times, new Float64Array(data.times.length), period).keys;
      const byName = new Map(refs.map((r) => [r, of(r).values]));
      out.push({ name: f.name || f.formula, unit: f.unit ?? '', keys, values: Array.from(evaluateSeries(tree, byName, keys.length)) });
    } catch { /* the editor says why */ }
  }
  return out;
}

function moduleAlternatives(mod) {
  if (mod.compare?.length) return mod.compare.filter((i) => i < alternatives.length);
  const alt = mod.alternative ?? layout.alternative ?? 0;
  return [Math.min(alt, Math.max(0, alternatives.length - 1))];
}

// --- saving -----------------------------------------------------------------------------
function save() {
  for (const [sectionId, grid] of grids)
    for (const node of grid.engine.nodes) {
      const mod = layout.modules.find((m) => m.id === node.el?.dataset.moduleId);
      if (mod) Object.assign(mod, { section: sectionId, x: node.x, y: node.y, w: node.w, h: node.h });
    }
  for (const node of kpiGrid?.engine.nodes ?? []) {
    const kpi = layout.kpis.find((k) => k.id === node.el?.dataset.kpiId);
    if (kpi) Object.assign(kpi, { x: node.x, y: node.y, w: node.w, h: node.h });
  }
  if (window.kxHost) window.kxHost.postMessage(JSON.stringify({ subject: 'dashboard-layout-save', data: layout }));
  document.body.dataset.saves = String(Number(document.body.dataset.saves ?? 0) + 1);
}

// --- drawing ----------------------------------------------------------------------------
function fmt(v) {
  return Number.isFinite(v) ? v.toLocaleString(undefined, { maximumFractionDigits: 2 }) : '–';
}

function drawAlternatives() {
  const sel = $('alternative');
  sel.replaceChildren(...alternatives.map((a, i) => new Option(a.name || t('dash.alt.unnamed'), String(i))));
  sel.value = String(Math.min(layout.alternative ?? 0, Math.max(0, alternatives.length - 1)));
  $('alt-names').replaceChildren(...alternatives.map((a) => {
    const s = document.createElement('span');
    s.className = 'alt-name';
    s.textContent = a.name || t('dash.alt.unnamed');
    return s;
  }));
}

function drawModuleBody(mod, body) {
  charts.get(mod.id)?.dispose();
  charts.delete(mod.id);
  body.replaceChildren();
  if (mod.chart === 'sankey') { drawFlows(mod, body); return; }
  const alts = moduleAlternatives(mod);
  const series = alts.flatMap((a) => moduleSeries(mod, a, mod.chart === 'kpi' ? 'all' : mod.period).map((s) => ({ ...s, name: alts.length > 1 || mod.compare?.length ? `${alternatives[a].name}: ${s.name}` : s.name })));
  if (!alternatives.length) { body.textContent = t('dash.empty.no_data_loaded'); return; }
  if (!series.length) { body.textContent = mod.columns.length || mod.formulas?.length ? t('dash.auto.none') : t('dash.empty.select_vars'); return; }
  if (mod.chart === 'kpi') {
    body.className = 'module-body kpis';
    for (const s of series) {
      const card = document.createElement('div');
      card.className = 'kpi';
      const total = s.values[0];
      card.innerHTML = '<div class="kpi-value"></div><div class="kpi-label"></div>';
      card.firstChild.textContent = `${fmt(total)} ${s.unit}`;
      card.lastChild.textContent = s.unit || mod.formulas?.every((f) => (f.name || f.formula) !== s.name) ? `${s.name} · ${t(`dash.stat.${mod.statistic}`)}` : s.name;
      body.append(card);
    }
    return;
  }
  if (mod.chart === 'table') {
    body.className = 'module-body table';
    if (mod.compare?.length > 1) { body.textContent = t('dash.table.no_compare'); return; }
    const tbl = document.createElement('table');
    const head = tbl.createTHead().insertRow();
    const rowsAreVars = mod.tableLayout === 'variables_as_rows';
    const keys = series[0].keys;
    const cols = rowsAreVars ? [t('dash.table.variable'), ...keys, t('dash.table.total')] : [t('dash.table.period'), ...series.map((s) => `${s.name} [${s.unit}]`)];
    for (const c of cols) head.append(Object.assign(document.createElement('th'), { textContent: c }));
    const tb = tbl.createTBody();
    if (rowsAreVars) for (const s of series) {
      const r = tb.insertRow();
      r.insertCell().textContent = s.name;
      for (const v of s.values) r.insertCell().textContent = fmt(v);
      r.insertCell().textContent = fmt(s.values.reduce((a, b) => a + b, 0));
    }
    else keys.forEach((k, i) => {
      const r = tb.insertRow();
      r.insertCell().textContent = k;
      for (const s of series) r.insertCell().textContent = fmt(s.values[i]);
    });
    body.append(tbl);
    return;
  }
  body.className = 'module-body chart';
  const chart = echarts.init(body, null, { renderer: 'canvas' });
  charts.set(mod.id, chart);
  const stacked = mod.chart === 'stacked_bar' || mod.chart === 'stacked_area';
  const type = mod.chart === 'line' || mod.chart === 'stacked_area' ? 'line' : 'bar';
  const option = mod.chart === 'pie'
    ? { tooltip: {}, legend: { type: 'scroll', bottom: 0 },
        series: [{ type: 'pie', radius: '60%', data: series.map((s) => ({ name: s.name, value: s.values.reduce((a, b) => a + b, 0) })) }] }
    : { animation: false, tooltip: { trigger: 'axis' }, legend: { type: 'scroll', bottom: 0 },
        grid: { left: 60, right: 20, top: 20, bottom: 60 },
        xAxis: { type: 'category', data: series[0].keys },
        yAxis: { type: 'value', name: mod.yUnit || series[0].unit },
        dataZoom: [{ type: 'inside' }],
        series: series.map((s) => ({ name: s.name, type, data: Array.from(s.values), stack: stacked ? 'all' : undefined,
          areaStyle: mod.chart === 'stacked_area' ? {} : undefined, smooth: !!mod.smooth, step: mod.stepped ? 'middle' : false,
          showSymbol: false })) };
  chart.setOption(option);
  // The grid sizes the module after it is made: the chart follows its box.
  new ResizeObserver(() => chart.resize()).observe(body);
  chart.group = layout.linkZoom ? `zoom-${mod.period}` : mod.id;
  echarts.connect(chart.group);
}

const FLOW_COLORS = { component: '#e07b39', storage: '#7b61c2', transmission: '#3a9bbf', market: '#4d9d52', demand: '#c4463a', loss: '#9a9a9a' };

function flowsOf(alt) {
  const a = alternatives[alt];
  if (!a) return { nodes: [], links: [] };
  a._flows ??= flowGraph(a.energy, { lossName: t('node_type.loss') });
  return a._flows;
}

// The alternative's energy flows over the whole time, drawn again whenever the module's
// box changes size.
function drawFlows(mod, body) {
  body.className = 'module-body sankey';
  if (!alternatives.length) { body.textContent = t('dash.empty.no_data_loaded'); return; }
  const alt = moduleAlternatives(mod)[0];
  const graph = flowsOf(alt);
  const caption = Object.assign(document.createElement('div'), { className: 'sankey-sub' });
  caption.textContent = `${t('dash.sankey.subtitle')} · ${alternatives[alt].name || t('dash.alt.unnamed')}`;
  body.append(caption);
  if (!graph.links.length) {
    body.append(Object.assign(document.createElement('div'), { className: 'no-flows', textContent: t('dash.empty.no_flows') }));
    return;
  }
  const svgEl = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svgEl.classList.add('flows');
  body.append(svgEl);
  const render = () => {
    const { width, height } = svgEl.getBoundingClientRect();
    if (width < 40 || height < 40) return;
    const svg = select(svgEl);
    svg.selectAll('*').remove();
    let g;
    try {
      g = sankey().nodeId((n) => n.id).nodeAlign(sankeyJustify).nodeWidth(10).nodePadding(8)
        .extent([[4, 4], [width - 4, height - 4]])({ nodes: graph.nodes.map((n) => ({ ...n })), links: graph.links.map((l) => ({ ...l })) });
    } catch (e) {
      svg.append('text').attr('x', 8).attr('y', 20).text(String(e.message || e));
      return;
    }
    svg.append('g').selectAll('path').data(g.links).join('path').attr('class', 'link').attr('d', sankeyLinkHorizontal())
      .attr('stroke', (l) => FLOW_COLORS[l.source.kind]).attr('stroke-width', (l) => Math.max(1, l.width))
      .append('title').text((l) => `${l.source.name} → ${l.target.name}: ${fmt(l.value)} ${l.unit}`);
    const n = svg.append('g').selectAll('g').data(g.nodes).join('g').attr('class', 'node').attr('data-name', (d) => d.name);
    n.append('rect').attr('x', (d) => d.x0).attr('y', (d) => d.y0).attr('width', (d) => d.x1 - d.x0)
      .attr('height', (d) => Math.max(1, d.y1 - d.y0)).attr('fill', (d) => FLOW_COLORS[d.kind]);
    n.append('text').attr('x', (d) => (d.x0 < width / 2 ? d.x1 + 4 : d.x0 - 4)).attr('y', (d) => (d.y0 + d.y1) / 2)
      .attr('dy', '0.35em').attr('text-anchor', (d) => (d.x0 < width / 2 ? 'start' : 'end')).text((d) => d.name);
  };
  // Watched through the body: an SVG element's observed size is that of its drawing.
  new ResizeObserver(render).observe(body);
}

function moduleElement(mod) {
  const el = document.createElement('div');
  el.className = 'grid-stack-item';
  el.dataset.moduleId = mod.id;
  el.innerHTML = `<div class="grid-stack-item-content module"><div class="module-head"><span class="module-title"></span>
    <button class="mod-edit"></button><button class="mod-duplicate"></button><button class="mod-remove"></button></div>
    <div class="module-body"></div></div>`;
  el.querySelector('.module-title').textContent = mod.title || t('dash.mod.untitled');
  el.querySelector('.module-head').title = t('dash.mod.drag_tip');
  el.querySelector('.mod-edit').textContent = t('dash.mod.edit');
  el.querySelector('.mod-duplicate').textContent = t('dash.mod.duplicate');
  el.querySelector('.mod-remove').textContent = t('dash.common.remove');
  el.querySelector('.mod-edit').onclick = () => openEditor(mod);
  el.querySelector('.mod-duplicate').onclick = () => {
    layout.modules.push({ ...structuredClone(mod), id: newId('m'), y: (mod.y ?? 0) + (mod.h ?? 4) });
    drawAll(); save();
  };
  el.querySelector('.mod-remove').onclick = () => {
    layout.modules = layout.modules.filter((m) => m !== mod);
    drawAll(); save();
  };
  return el;
}

function drawAll() {
  for (const c of charts.values()) c.dispose();
  charts.clear();
  for (const g of grids.values()) g.destroy(false);
  grids.clear();
  const ws = $('workspace');
  ws.replaceChildren();
  $('empty').hidden = layout.modules.length > 0;
  for (const section of layout.sections) if (section.linked) applyGroup(layout.modules, section);
  for (const section of layout.sections) {
    const sec = document.createElement('section');
    sec.className = 'section';
    sec.dataset.sectionId = section.id;
    const mods = layout.modules.filter((m) => (m.section ?? layout.sections[0].id) === section.id);
    sec.innerHTML = `<div class="section-head"><input class="section-title"><span class="section-count"></span>
      <span class="sec-linked"></span><button class="sec-group"></button><button class="sec-collapse"></button><button class="sec-add"></button><button class="sec-remove"></button></div>
      <div class="section-body"><div class="section-empty"></div><div class="grid-stack"></div></div>`;
    const title = sec.querySelector('.section-title');
    title.value = section.title;
    title.placeholder = t('dash.section.untitled');
    title.onchange = () => { section.title = title.value; save(); };
    sec.querySelector('.section-count').textContent = mods.length === 1 ? t('dash.section.count_one') : t('dash.section.count_many', { n: mods.length });
    const linked = sec.querySelector('.sec-linked');
    linked.hidden = !section.linked;
    linked.textContent = t('dash.section.linked');
    linked.title = t('dash.section.link_tip');
    const group = sec.querySelector('.sec-group');
    group.textContent = t('dash.section.edit_group');
    group.title = t('dash.section.edit_tip');
    group.onclick = () => openGroup(section);
    sec.querySelector('.sec-collapse').textContent = t('dash.section.collapse');
    sec.querySelector('.sec-collapse').onclick = () => { section.collapsed = !section.collapsed; drawAll(); save(); };
    sec.querySelector('.sec-add').textContent = '+';
    sec.querySelector('.sec-add').title = t('dash.section.add_tip');
    sec.querySelector('.sec-add').onclick = () => openEditor(null, section.id);
    sec.querySelector('.sec-remove').textContent = '×';
    sec.querySelector('.sec-remove').title = t('dash.section.remove_tip');
    sec.querySelector('.sec-remove').onclick = () => {
      const text = mods.length === 1 ? t('dash.section.remove_confirm_one', { name: section.title }) : t('dash.section.remove_confirm_many', { name: section.title, count: mods.length });
      if (layout.sections.length < 2 || !window.confirm(text)) return;
      layout.sections = layout.sections.filter((s) => s !== section);
      for (const m of mods) m.section = layout.sections[0].id;
      drawAll(); save();
    };
    ws.append(sec);
    if (section.collapsed) { sec.querySelector('.section-body').hidden = true; continue; }
    const empty = sec.querySelector('.section-empty');
    empty.hidden = mods.length > 0;
    const [before, after = ''] = t('dash.section.empty').split('{link}');
    const link = Object.assign(document.createElement('a'), { href: '#', className: 'section-empty-link', textContent: t('dash.section.empty_link') });
    link.onclick = (e) => { e.preventDefault(); openEditor(null, section.id); };
    empty.replaceChildren(before, link, after);
    const gridEl = sec.querySelector('.grid-stack');
    // Two rows even when empty, so that a module can be dropped into it.
    // Modules only: a card of the strip stays in the strip.
    const grid = GridStack.init({ column: 12, cellHeight: 70, margin: 6, float: false, minRow: 2,
      acceptWidgets: (el) => !!el.dataset.moduleId,
      handle: '.module-head', resizable: { handles: 'se' } }, gridEl);
    grids.set(section.id, grid);
    for (const mod of mods) {
      const el = moduleElement(mod);
      grid.makeWidget(el, { x: mod.x ?? 0, y: mod.y ?? 0, w: mod.w ?? 6, h: mod.h ?? 4, minW: 3 });
      drawModuleBody(mod, el.querySelector('.module-body'));
    }
    // A resize snaps to a quarter, half, three quarters or the full width.
    grid.on('resizestop', (_e, el) => {
      const node = el.gridstackNode;
      const w = Math.min(12, Math.max(3, Math.round(node.w / 3) * 3));
      if (w !== node.w) grid.update(el, { w });
      charts.get(el.dataset.moduleId)?.resize();
      save();
    });
    grid.on('dragstop', () => save());
    grid.on('dropped', (_e, _prev, node) => {
      const mod = layout.modules.find((m) => m.id === node.el?.dataset.moduleId);
      if (mod) mod.section = section.id;
      save();
      // A linked section gives the module its settings; the grids are made again once
      // the drop is over.
      if (mod && section.linked && applyGroup([mod], section).length) setTimeout(() => { drawAll(); save(); });
      else setTimeout(drawAll);
    });
  }
}

// --- the module editor ---------------------------------------------------------------------
function openEditor(mod, sectionId) {
  editing = mod ? structuredClone(mod) : { id: newId('m'), title: '', source: 'energy', chart: 'bar', period: 'monthly',
    statistic: 'sum', columns: [], formulas: [], compare: [], alternative: null, section: sectionId ?? layout.sections[0].id, w: 6, h: 4 };
  editing._existing = !!mod;
  $('editor').hidden = false;
  fillEditor();
}

function fillEditor() {
  const m = editing;
  $('cfg-title').value = m.title;
  $('cfg-source').value = m.source;
  $('cfg-chart').value = m.chart;
  $('cfg-period').value = m.period;
  $('cfg-stat').value = m.statistic;
  $('cfg-yunit').value = m.yUnit ?? '';
  $('cfg-smooth').checked = !!m.smooth;
  $('cfg-stepped').checked = !!m.stepped;
  $('cfg-table-layout').value = m.tableLayout ?? 'periods_as_rows';
  const altSel = $('cfg-alt');
  altSel.replaceChildren(new Option(t('dash.alt.follow_global'), ''), ...alternatives.map((a, i) => new Option(a.name, String(i))));
  altSel.value = m.alternative == null ? '' : String(m.alternative);
  $('cfg-compare').replaceChildren(...alternatives.map((a, i) => {
    const l = document.createElement('label');
    l.innerHTML = '<input type="checkbox"> <span></span>';
    l.firstChild.checked = m.compare.includes(i);
    l.firstChild.dataset.alt = String(i);
    l.lastChild.textContent = a.name;
    return l;
  }));
  const linked = layout.sections.find((s) => s.id === m.section)?.linked;
  for (const id of ['cfg-period', 'cfg-stat', 'cfg-alt']) $(id).disabled = !!linked;
  drawVariables();
  drawFormulas();
}

function drawVariables() {
  const data = table(editing.alternative ?? layout.alternative ?? 0, $('cfg-source').value);
  const q = $('cfg-search').value.trim().toLowerCase();
  const list = $('cfg-vars');
  const cols = (data?.columns ?? []).filter((c) => !q || c.label.toLowerCase().includes(q));
  if (!cols.length) { list.textContent = data?.columns.length ? t('dash.var.no_match') : t('dash.var.no_columns'); return; }
  list.replaceChildren(...cols.map((c) => {
    const l = document.createElement('label');
    l.className = 'var';
    l.innerHTML = '<input type="checkbox"> <span></span>';
    l.firstChild.checked = editing.columns.includes(c.label);
    l.firstChild.dataset.label = c.label;
    l.firstChild.onchange = (e) => {
      editing.columns = e.target.checked ? [...editing.columns, c.label] : editing.columns.filter((x) => x !== c.label);
    };
    l.lastChild.textContent = `${c.label} [${c.unit}]`;
    return l;
  }));
}

function drawFormulas() {
  const box = $('cfg-formulas');
  if (!editing.formulas.length) { box.textContent = t('dash.fp.empty'); return; }
  box.replaceChildren(...editing.formulas.map((f, i) => {
    const row = document.createElement('div');
    row.className = 'formula';
    row.innerHTML = '<input class="f-name"><input class="f-text"><button class="f-del"></button><span class="f-state"></span>';
    const [name, text, del, state] = row.children;
    name.value = f.name; name.placeholder = t('dash.fp.name_hint');
    text.value = f.formula;
    del.textContent = t('dash.fp.delete');
    const check = () => {
      try {
        const tree = parseFormula(text.value);
        const data = table(editing.alternative ?? layout.alternative ?? 0, $('cfg-source').value);
        const known = new Set(data?.columns.map((c) => c.label));
        state.textContent = [...references(tree)].every((r) => known.has(r)) ? '' : t('dash.fp.missing_ref');
      } catch (e) {
        state.textContent = t(e instanceof FormulaError ? `dash.fp.${e.kind}` : 'dash.fp.syntax');
      }
    };
    name.oninput = () => { f.name = name.value; };
    text.oninput = () => { f.formula = text.value; check(); };
    del.onclick = () => { editing.formulas.splice(i, 1); drawFormulas(); };
    check();
    return row;
  }));
}

function readEditor() {
  const m = editing;
  m.title = $('cfg-title').value.trim();
  m.source = $('cfg-source').value;
  m.chart = $('cfg-chart').value;
  m.period = $('cfg-period').value;
  m.statistic = $('cfg-stat').value;
  m.yUnit = $('cfg-yunit').value.trim();
  m.smooth = $('cfg-smooth').checked;
  m.stepped = $('cfg-stepped').checked;
  m.tableLayout = $('cfg-table-layout').value;
  m.alternative = $('cfg-alt').value === '' ? null : Number($('cfg-alt').value);
  m.compare = [...$('cfg-compare').querySelectorAll('input:checked')].map((i) => Number(i.dataset.alt));
}

$('cfg-save').onclick = () => {
  readEditor();
  const { _existing, ...mod } = editing;
  const at = layout.modules.findIndex((x) => x.id === mod.id);
  if (_existing && at >= 0) layout.modules[at] = mod; else layout.modules.push(mod);
  editing = null;
  $('editor').hidden = true;
  drawAll();
  save();
};
$('cfg-cancel').onclick = () => { editing = null; $('editor').hidden = true; };
$('cfg-source').onchange = () => { editing.columns = []; drawVariables(); };
$('cfg-search').oninput = drawVariables;
$('cfg-alt').onchange = () => { editing.alternative = $('cfg-alt').value === '' ? null : Number($('cfg-alt').value); drawVariables(); };
$('cfg-add-formula').onclick = () => { editing.formulas.push({ name: '', formula: '' }); drawFormulas(); };

// --- templates, sections, layouts ------------------------------------------------------------
function drawTemplates() {
  const box = $('templates');
  const data = table(layout.alternative ?? 0, 'energy');
  const tpl = [{ kind: 'blank', title: t('dash.tpl.blank'), desc: t('dash.tpl.blank_desc'), make: () => openEditor(null) }];
  const resources = [...new Set((data?.columns ?? []).map((c) => c.resource).filter(Boolean))];
  for (const r of resources) for (const kind of ['production', 'consumption']) {
    const cats = kind === 'production' ? ['Output', 'Import', 'Storage outlet'] : ['Input', 'Demand', 'Export', 'Loss', 'Storage inlet'];
    const cols = data.columns.filter((c) => c.resource === r && cats.includes(c.category)).map((c) => c.label);
    if (!cols.length) continue;
    tpl.push({ kind, title: t(`dash.tpl.${kind}`, { resource: r }),
      desc: cols.length === 1 ? t('dash.tpl.energy_desc_one') : t('dash.tpl.energy_desc_many', { n: cols.length }),
      make: () => addModule({ title: t(`dash.tpl.${kind}`, { resource: r }), source: 'energy', chart: 'stacked_area', columns: cols }) });
  }
  const eco = table(layout.alternative ?? 0, 'economy');
  if (eco?.columns.length) tpl.push({ kind: 'economy', title: t('dash.source.economy'),
    desc: eco.columns.length === 1 ? t('dash.tpl.economy_desc_one') : t('dash.tpl.economy_desc_many', { n: eco.columns.length }),
    make: () => addModule({ title: t('dash.source.economy'), source: 'economy', chart: 'bar', columns: eco.columns.map((c) => c.label) }) });
  tpl.push({ kind: 'sankey', title: t('dash.sankey.title'), desc: t('dash.tpl.sankey_desc'),
    make: () => addModule({ title: t('dash.sankey.title'), source: 'energy', chart: 'sankey', columns: [], w: 6, h: 5 }) });
  tpl.push({ kind: 'formula', title: t('dash.tpl.formula'), desc: t('dash.tpl.formula_desc'), make: () => { openEditor(null); editing.formulas.push({ name: '', formula: '' }); drawFormulas(); } });
  box.replaceChildren(...tpl.map((x) => {
    const b = document.createElement('button');
    b.className = 'template';
    b.dataset.template = x.kind;
    b.innerHTML = '<strong></strong><small></small>';
    b.firstChild.textContent = x.title;
    b.lastChild.textContent = x.desc;
    b.onclick = () => { $('add-menu').hidden = true; x.make(); };
    return b;
  }));
}

function addModule(part) {
  layout.modules.push({ id: newId('m'), period: 'monthly', statistic: 'sum', formulas: [], compare: [], alternative: null,
    section: layout.sections[0].id, w: 6, h: 4, ...part });
  drawAll(); save();
}

function applyLayout(v) {
  layout = normaliseLayout(v, emptyLayout());
  drawAlternatives(); drawAll(); drawStrip(); drawLayouts();
}

function drawLayouts() {
  const list = $('layouts-list');
  const names = Object.keys(layout.named);
  if (!names.length) { list.textContent = t('dash.layout.none'); return; }
  list.replaceChildren(...names.map((n) => {
    const row = document.createElement('div');
    row.className = 'named';
    row.innerHTML = '<button class="use"></button><button class="ren"></button><button class="del"></button>';
    row.children[0].textContent = n;
    row.children[1].textContent = t('dash.layout.rename');
    row.children[2].textContent = t('dash.layout.delete');
    row.children[0].onclick = () => { const named = layout.named; applyLayout({ ...structuredClone(named[n]), named }); save(); };
    row.children[1].onclick = () => {
      const to = window.prompt(t('dash.layout.name_hint'), n);
      if (!to || to === n) return;
      layout.named[to] = layout.named[n]; delete layout.named[n]; drawLayouts(); save();
    };
    row.children[2].onclick = () => { delete layout.named[n]; drawLayouts(); save(); };
    return row;
  }));
}

function snapshot() {
  const { named, ...rest } = layout;
  return structuredClone(rest);
}

$('add').onclick = () => { drawTemplates(); $('add-menu').hidden = !$('add-menu').hidden; };
$('add-section').onclick = () => {
  $('add-menu').hidden = true;
  layout.sections.push({ id: newId('s'), title: t('dash.section.new'), collapsed: false });
  drawAll(); save();
};
$('alternative').onchange = () => { layout.alternative = Number($('alternative').value); drawAll(); drawStrip(); save(); };
$('link-zoom').onchange = () => { layout.linkZoom = $('link-zoom').checked; drawAll(); save(); };
$('manage').onclick = () => { $('layouts').hidden = !$('layouts').hidden; drawLayouts(); };
$('layout-save').onclick = () => {
  const name = $('layout-name').value.trim();
  if (!name) return;
  layout.named[name] = snapshot();
  $('layout-name').value = '';
  drawLayouts(); save();
};
$('layout-download').onclick = () => {
  const blob = new Blob([JSON.stringify({ kind: 'kalorimax-dashboard-layout', layout: snapshot() }, null, 2)], { type: 'application/json' });
  const a = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: 'dashboard-layout.json' });
  document.body.append(a); a.click(); a.remove();
};
$('layout-import').onchange = async (e) => {
  const file = e.target.files[0];
  e.target.value = '';
  if (!file) return;
  let parsed;
  try { parsed = JSON.parse(await file.text()); } catch { $('layout-state').textContent = t('dash.layout.read_error'); return; }
  const imported = isLayout(parsed?.layout) ? parsed.layout : isLayout(parsed) ? parsed : null;
  if (!imported) { $('layout-state').textContent = t('dash.layout.not_layout'); return; }
  const named = layout.named;
  applyLayout({ ...imported, named });
  $('layout-state').textContent = t('dash.layout.imported');
  save();
};

// --- the key-figure strip -------------------------------------------------------------------
function globalAlt() {
  return Math.min(layout.alternative ?? 0, Math.max(0, alternatives.length - 1));
}
const tablesOf = (alt) => ({ energy: table(alt, 'energy'), economy: table(alt, 'economy') });

function figureText(kpi) {
  try {
    const { value, unit } = kpiValue(kpi, tablesOf(globalAlt()));
    return `${fmt(value)}${unit ? ` ${unit}` : ''}`;
  } catch {
    return '–';
  }
}

function drawStrip() {
  kpiGrid?.destroy(false);
  const gridEl = $('kpi-grid');
  gridEl.replaceChildren();
  $('kpi-empty').hidden = layout.kpis.length > 0;
  // Made again on every change: cards that slid into place each time would only flicker.
  kpiGrid = GridStack.init({ column: 12, cellHeight: 78, margin: 4, float: false, animate: false, handle: '.kpi-head',
    resizable: { handles: 'se' } }, gridEl);
  for (const kpi of layout.kpis) {
    const el = document.createElement('div');
    el.className = 'grid-stack-item';
    el.dataset.kpiId = kpi.id;
    el.innerHTML = `<div class="grid-stack-item-content kpi-card"><div class="kpi-head"><span class="kpi-name"></span>
      <button class="kpi-edit"></button><button class="kpi-unpin">×</button></div><div class="kpi-figure"></div><div class="kpi-sub"></div></div>`;
    el.querySelector('.kpi-head').title = t('dash.kpi.drag_tip');
    el.querySelector('.kpi-name').textContent = kpi.kind === 'user' ? kpi.name || kpi.formula : kpi.column;
    el.querySelector('.kpi-figure').textContent = figureText(kpi);
    el.querySelector('.kpi-sub').textContent = kpi.kind === 'user' ? t('dash.kpi.custom')
      : `${t(`dash.stat.${kpi.statistic ?? 'sum'}`)} · ${t(`dash.source.${kpi.source}`)}`;
    const edit = el.querySelector('.kpi-edit');
    edit.hidden = kpi.kind !== 'user';
    edit.textContent = t('dash.kpi.edit');
    edit.onclick = () => openUdf(kpi);
    const unpin = el.querySelector('.kpi-unpin');
    unpin.title = t('dash.kpi.unpin');
    unpin.setAttribute('aria-label', t('dash.kpi.unpin'));
    unpin.onclick = () => { layout.kpis = layout.kpis.filter((k) => k !== kpi); drawStrip(); save(); };
    const place = kpi.x === undefined ? { autoPosition: true } : { x: kpi.x, y: kpi.y ?? 0 };
    kpiGrid.makeWidget(el, { ...place, w: kpi.w ?? 3, h: kpi.h ?? 1, minW: 2 });
    for (const handle of el.querySelectorAll('.ui-resizable-handle')) handle.title = t('dash.kpi.resize_tip');
  }
  kpiGrid.on('dragstop', () => save());
  kpiGrid.on('resizestop', () => save());
}

// The picker of columns to pin, both exports of the page's alternative.
function drawPicker() {
  const q = $('kpi-search').value.trim().toLowerCase();
  const out = [];
  for (const source of ['energy', 'economy']) {
    const cols = (table(globalAlt(), source)?.columns ?? []).filter((c) => !q || c.label.toLowerCase().includes(q));
    if (!cols.length) continue;
    out.push(Object.assign(document.createElement('div'), { className: 'heading', textContent: t(`dash.source.${source}`) }));
    for (const c of cols) {
      const b = Object.assign(document.createElement('button'), { className: 'kpi-option', textContent: `${c.label} [${c.unit}]` });
      b.dataset.label = c.label;
      b.onclick = () => {
        layout.kpis.push({ id: newId('k'), kind: 'metric', source, column: c.label, statistic: $('kpi-stat').value, w: 3, h: 1 });
        $('kpi-picker').hidden = true;
        drawStrip(); save();
      };
      out.push(b);
    }
  }
  if (out.length) $('kpi-columns').replaceChildren(...out);
  else $('kpi-columns').textContent = t('dash.kpi.no_match');
}

$('kpi-pin').onclick = () => {
  const picker = $('kpi-picker');
  picker.hidden = !picker.hidden;
  if (!picker.hidden) { $('kpi-search').value = ''; drawPicker(); $('kpi-search').focus(); }
};
$('kpi-picker-close').onclick = () => { $('kpi-picker').hidden = true; };
$('kpi-search').oninput = drawPicker;
// The picker moves by its header (its corner resizes it).
$('kpi-picker-head').onpointerdown = (e) => {
  if (e.target.closest('button')) return;
  const box = $('kpi-picker');
  const r = box.getBoundingClientRect();
  const dx = e.clientX - r.left, dy = e.clientY - r.top;
  const move = (ev) => Object.assign(box.style, { left: `${Math.max(0, ev.clientX - dx)}px`, top: `${Math.max(0, ev.clientY - dy)}px`, right: 'auto' });
  const up = () => { window.removeEventListener('pointermove', move); window.removeEventListener('pointerup', up); };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
};

// --- user-defined key figures ------------------------------------------------------------------
let udfEditing = null; // the figure being edited, or null for a new one

function openUdf(kpi) {
  udfEditing = kpi ?? null;
  $('udf-heading').textContent = t(kpi ? 'dash.udf.edit_title' : 'dash.udf.title');
  $('udf-name').value = kpi?.name ?? '';
  $('udf-formula').value = kpi?.formula ?? '';
  $('udf-unit').value = kpi?.unit ?? '';
  $('udf-save').textContent = t(kpi ? 'dash.udf.update' : 'dash.udf.save');
  $('udf-vars').hidden = true;
  $('kpi-picker').hidden = true;
  $('udf').hidden = false;
  udfPreview();
}

const udfDraft = () => ({ kind: 'user', name: $('udf-name').value.trim(), formula: $('udf-formula').value.trim(), unit: $('udf-unit').value.trim() });

// The figure's value now, or why there is none; true when it can be saved.
function udfPreview() {
  const out = $('udf-preview');
  const d = udfDraft();
  out.dataset.ok = '';
  if (!d.formula) { out.textContent = t('dash.udf.preview_empty'); return false; }
  try {
    const { value, unit } = kpiValue(d, tablesOf(globalAlt()));
    out.textContent = `${t('dash.udf.sample')} ${fmt(value)}${unit ? ` ${unit}` : ''}`;
    out.dataset.ok = '1';
    return true;
  } catch (e) {
    const kind = e instanceof FormulaError ? e.kind : 'syntax';
    out.textContent = t(kind === 'bad_chars' ? 'dash.udf.bad_chars' : kind === 'missing_ref' ? 'dash.fp.missing_ref' : 'dash.fp.syntax');
    return false;
  }
}

function udfInsert(text) {
  const f = $('udf-formula');
  f.setRangeText(text, f.selectionStart, f.selectionEnd, 'end');
  f.focus();
  udfPreview();
}

function drawUdfVariables() {
  const q = $('udf-var-search').value.trim().toLowerCase();
  const cols = ['energy', 'economy'].flatMap((s) => table(globalAlt(), s)?.columns ?? []).filter((c) => !q || c.label.toLowerCase().includes(q));
  if (!cols.length) { $('udf-var-list').textContent = t('dash.var.no_match'); return; }
  $('udf-var-list').replaceChildren(...cols.map((c) => {
    const b = Object.assign(document.createElement('button'), { className: 'udf-var-option', textContent: `${c.label} [${c.unit}]` });
    b.dataset.label = c.label;
    b.onclick = () => { $('udf-vars').hidden = true; udfInsert(`[${c.label}]`); };
    return b;
  }));
}

$('kpi-udf').onclick = () => openUdf(null);
$('udf-var').onclick = () => { $('udf-vars').hidden = !$('udf-vars').hidden; $('udf-var-search').value = ''; drawUdfVariables(); };
$('udf-var-search').oninput = drawUdfVariables;
for (const b of document.querySelectorAll('.udf-op')) b.onclick = () => udfInsert(b.dataset.op);
for (const id of ['udf-formula', 'udf-unit']) $(id).oninput = udfPreview;
$('udf-cancel').onclick = () => { $('udf').hidden = true; udfEditing = null; };
$('udf-save').onclick = () => {
  if (!udfPreview()) return;
  const d = udfDraft();
  if (!d.name) d.name = d.formula;
  if (udfEditing) Object.assign(udfEditing, d);
  else layout.kpis.push({ id: newId('k'), ...d, w: 3, h: 1 });
  udfEditing = null;
  $('udf').hidden = true;
  drawStrip(); save();
};

// --- a section's group settings -----------------------------------------------------------------
let groupSection = null;

function openGroup(section) {
  groupSection = section;
  const mods = layout.modules.filter((m) => m.section === section.id);
  const from = section.group ?? mods[0] ?? {};
  $('grp-period').innerHTML = $('cfg-period').innerHTML;
  $('grp-stat').innerHTML = $('cfg-stat').innerHTML;
  $('grp-alt').replaceChildren(new Option(t('dash.alt.follow_global'), ''), ...alternatives.map((a, i) => new Option(a.name || t('dash.alt.unnamed'), String(i))));
  $('grp-period').value = from.period ?? 'monthly';
  $('grp-stat').value = from.statistic ?? 'sum';
  $('grp-alt').value = from.alternative == null ? '' : String(from.alternative);
  $('grp-height').value = (from.h ?? 4) > 4 ? '8' : '4';
  $('grp-link').checked = !!section.linked;
  $('grp-apply').textContent = mods.length === 1 ? t('dash.section.apply_all_one') : t('dash.section.apply_all_many', { n: mods.length });
  $('group').hidden = false;
}

$('grp-cancel').onclick = () => { $('group').hidden = true; groupSection = null; };
$('grp-apply').onclick = () => {
  const section = groupSection;
  const group = { period: $('grp-period').value, statistic: $('grp-stat').value,
    alternative: $('grp-alt').value === '' ? null : Number($('grp-alt').value), h: Number($('grp-height').value) };
  section.group = Object.fromEntries(GROUP_FIELDS.map((f) => [f, group[f]]));
  section.linked = $('grp-link').checked;
  applyGroup(layout.modules, section);
  groupSection = null;
  $('group').hidden = true;
  drawAll(); save();
};

// --- messages ------------------------------------------------------------------------------
function applyTexts() {
  for (const el of document.querySelectorAll('[data-text]')) el.textContent = t(el.dataset.text);
  for (const el of document.querySelectorAll('[data-title]')) el.title = t(el.dataset.title);
  for (const el of document.querySelectorAll('[data-hint]')) el.placeholder = t(el.dataset.hint);
}

window.addEventListener('app-launch', (e) => {
  texts = e.detail?.translations ?? {};
  applyTexts();
});
window.addEventListener('dashboard-data', (e) => {
  alternatives = (e.detail?.alternatives ?? []).map((a) => ({ name: a.name, energy: a.energy ?? '', economy: a.economy ?? '' }));
  document.body.dataset.state = 'data';
  document.body.dataset.dataCount = String(Number(document.body.dataset.dataCount ?? 0) + 1);
  drawAlternatives(); drawAll(); drawStrip();
});
window.addEventListener('dashboard-layout', (e) => {
  document.body.dataset.layoutCount = String(Number(document.body.dataset.layoutCount ?? 0) + 1);
  applyLayout(isLayout(e.detail) ? e.detail : {});
});
window.addEventListener('resize', () => { for (const c of charts.values()) c.resize(); });
applyTexts();
drawAll();
drawStrip();
