// The Sankey page: waits for "app-launch" (names, colours, texts) and "sankey-data" (the
// export as CSV) from the program and draws the flows of the chosen site and period.
import { select } from 'd3';
import { sankey, sankeyLinkHorizontal, sankeyJustify } from 'd3-sankey';
import { parseConversionCsv } from './csv.js';
import { NODE_TEXTS, buildModel, periodsOf, periodKey, sitesOf, unitKind } from './model.js';

const KIND_COLORS = {
  component: '#e07b39', storage: '#7b61c2', transmission: '#3a9bbf', market: '#4d9d52', demand: '#c4463a', loss: '#9a9a9a',
  ambient: '#d9b441',
};
const LEGEND = [
  ['component', 'legend.conversion'], ['storage', 'legend.storage'], ['transmission', 'legend.transmission'],
  ['market', 'legend.market'], ['demand', 'legend.demand'], ['loss', 'legend.loss_sink'],
];
const $ = (id) => document.getElementById(id);

let launch = {};
let table = null;
// The units whose heat beyond their power comes from their surroundings (heat pumps).
let ambientUnits = [];
let periods = [];
let periodIndex = 0;

const defaults = new Map();
function t(key) {
  const tr = launch.translations;
  return tr && typeof tr[key] === 'string' ? tr[key] : defaults.get(key) ?? key;
}

function applyTexts() {
  for (const el of document.querySelectorAll('[data-text]')) {
    if (!defaults.has(el.dataset.text)) defaults.set(el.dataset.text, el.textContent);
    el.textContent = t(el.dataset.text);
  }
  for (const el of document.querySelectorAll('[data-title]')) {
    if (!defaults.has(el.dataset.title)) defaults.set(el.dataset.title, el.title);
    el.title = t(el.dataset.title);
  }
  const svg = $('diagram');
  if (!defaults.has('diagram.aria_label')) defaults.set('diagram.aria_label', svg.getAttribute('aria-label'));
  svg.setAttribute('aria-label', t('diagram.aria_label'));
  const legend = $('legend');
  legend.replaceChildren(...LEGEND.map(([kind, key]) => {
    const s = document.createElement('span');
    s.style.setProperty('--c', KIND_COLORS[kind]);
    s.textContent = t(key);
    return s;
  }));
  const all = $('site').options[0];
  if (all) all.textContent = t('site.all_sites');
}
defaults.set('site.all_sites', 'All sites');
for (const [, key] of LEGEND) defaults.set(key, key.split('.')[1].replace('_', ' ').replace(/^./, (c) => c.toUpperCase()));
defaults.set('legend.conversion', 'Conversion');
defaults.set('legend.loss_sink', 'Loss sink');
for (const [k, v] of Object.entries({
  component: 'Conversion unit', storage: 'Storage', transmission: 'Transmission', market: 'Market', demand: 'Demand', loss: 'Loss sink',
  ambient: NODE_TEXTS.ambient,
})) defaults.set(`node_type.${k}`, v);
defaults.set('node.supply', NODE_TEXTS.supply);
defaults.set('node.surplus', NODE_TEXTS.surplus);
for (const [k, v] of Object.entries({
  'tooltip.resource': 'Resource', 'tooltip.flow': 'Flow', 'tooltip.type': 'Type', 'tooltip.energy_in': 'Energy in',
  'tooltip.energy_out': 'Energy out', 'tooltip.mass_in': 'Mass in', 'tooltip.mass_out': 'Mass out',
  'tooltip.volume_in': 'Volume in', 'tooltip.volume_out': 'Volume out', 'tooltip.share_of_source': 'Share of source',
  'time.week_of': 'Week of ', 'toolbar.copy_image_done': 'Copied!', 'toolbar.copy_image_failed': 'Copy failed — see console',
})) defaults.set(k, v);

function colorOf(node) {
  const c = (launch.components || []).find((x) => x.name === node.name);
  return c && /^[0-9A-F]{6}$/i.test(c.color) ? `#${c.color}` : KIND_COLORS[node.kind];
}

const fmt = (v) => v.toLocaleString('en-GB', { maximumFractionDigits: Math.abs(v) < 10 ? 2 : 0 });

function showError(text) {
  $('error-text').textContent = text;
  $('error').hidden = false;
  document.body.dataset.state = 'error';
}

function periodLabel(p) {
  const mode = $('mode').value;
  const o = { timeZone: 'UTC' };
  if (mode === 'interval' || !p) return '';
  if (mode === 'year') return `${p.start.getUTCFullYear()}`;
  if (mode === 'month') return p.start.toLocaleDateString('en-GB', { ...o, month: 'long', year: 'numeric' });
  const day = p.start.toLocaleDateString('en-GB', o);
  if (mode === 'week') return t('time.week_of') + new Date(p.key + 'T00:00:00Z').toLocaleDateString('en-GB', o);
  return day;
}

function setPeriods() {
  periods = table ? periodsOf(table.rows, $('mode').value) : [];
  periodIndex = Math.min(periodIndex, Math.max(0, periods.length - 1));
}

function draw() {
  if (!table) return;
  const mode = $('mode').value;
  const p = periods[periodIndex];
  const rows = mode === 'interval' || !p ? table.rows : table.rows.filter((r) => periodKey(mode, r.start) === p.key);
  $('period').textContent = periodLabel(p);
  $('prev').disabled = mode === 'interval' || periodIndex <= 0;
  $('next').disabled = mode === 'interval' || periodIndex >= periods.length - 1;
  const site = $('site').value === '' ? null : $('site').value;
  const texts = { ambient: t('node_type.ambient'), supply: t('node.supply'), surplus: t('node.surplus') };
  const model = buildModel(table, { site, rows, lossName: t('node_type.loss'), ambient: ambientUnits, texts });
  const scale = {
    energy: Number($('scale-energy').value) || 0, mass: Number($('scale-mass').value) || 0,
    volume: Number($('scale-volume').value) || 0,
  };
  const svg = select('#diagram');
  svg.selectAll('*').remove();
  const { width, height } = $('diagram').getBoundingClientRect();
  const links = model.links.map((l) => ({ ...l, flow: l.value, value: l.value * scale[unitKind(l.unit)] }))
    .filter((l) => l.value > 0);
  const nodes = model.nodes.filter((n) => links.some((l) => l.source === n.id || l.target === n.id)).map((n) => ({ ...n }));
  if (!nodes.length) { document.body.dataset.state = 'drawn'; return; }
  const layout = sankey().nodeId((n) => n.id).nodeAlign(sankeyJustify).nodeWidth(14)
    .nodePadding(Number($('padding').value)).extent([[8, 8], [Math.max(100, width - 8), Math.max(100, height - 8)]]);
  let graph;
  try {
    graph = layout({ nodes, links });
  } catch (e) {
    showError(String(e.message || e));
    return;
  }
  const tip = $('tooltip');
  const hint = (ev, text) => { tip.textContent = text; tip.hidden = false; tip.style.left = `${ev.clientX + 12}px`; tip.style.top = `${ev.clientY + 12}px`; };
  const unhint = () => { tip.hidden = true; };
  svg.append('g').selectAll('path').data(graph.links).join('path')
    .attr('class', 'link').attr('d', sankeyLinkHorizontal())
    .attr('stroke', (l) => colorOf(l.source)).attr('stroke-width', (l) => Math.max(1, l.width))
    .attr('data-source', (l) => l.source.name).attr('data-target', (l) => l.target.name)
    .attr('data-resource', (l) => l.resource).attr('data-value', (l) => l.flow)
    .on('mousemove', (ev, l) => {
      const out = graph.links.filter((x) => x.source === l.source && x.resource === l.resource).reduce((a, x) => a + x.flow, 0);
      hint(ev, `${l.source.name} → ${l.target.name}\n${t('tooltip.resource')}: ${l.resource}\n${t('tooltip.flow')}: ${fmt(l.flow)} ${l.unit}` +
        `\n${t('tooltip.share_of_source')}: ${out ? fmt((100 * l.flow) / out) : 0} %`);
    }).on('mouseleave', unhint);
  const labels = $('labels').checked;
  const g = svg.append('g').selectAll('g').data(graph.nodes).join('g').attr('class', 'node')
    .attr('data-id', (n) => n.id).attr('data-name', (n) => n.name).attr('data-type', (n) => n.kind)
    .attr('data-in', (n) => n.csvIn).attr('data-out', (n) => n.csvOut);
  g.append('rect').attr('x', (n) => n.x0).attr('y', (n) => n.y0).attr('width', (n) => n.x1 - n.x0)
    .attr('height', (n) => Math.max(1, n.y1 - n.y0)).attr('fill', colorOf)
    .on('mousemove', (ev, n) => {
      const kind = unitKind((n.sourceLinks[0] || n.targetLinks[0] || {}).unit);
      const inFlow = n.targetLinks.reduce((a, l) => a + l.flow, 0), outFlow = n.sourceLinks.reduce((a, l) => a + l.flow, 0);
      hint(ev, `${n.name}\n${t('tooltip.type')}: ${t(`node_type.${n.kind}`)}\n${t(`tooltip.${kind}_in`)}: ${fmt(inFlow)}` +
        `\n${t(`tooltip.${kind}_out`)}: ${fmt(outFlow)}`);
    }).on('mouseleave', unhint);
  g.append('text').attr('x', (n) => (n.x0 < width / 2 ? n.x1 + 6 : n.x0 - 6)).attr('y', (n) => (n.y0 + n.y1) / 2)
    .attr('dy', '0.35em').attr('text-anchor', (n) => (n.x0 < width / 2 ? 'start' : 'end'))
    .text((n) => (labels ? `${n.name} (${fmt(Math.max(...[n.targetLinks, n.sourceLinks].map((ls) => ls.reduce((a, l) => a + l.flow, 0))))})` : n.name));
  document.body.dataset.state = 'drawn';
}

function fillSites() {
  const sel = $('site');
  const keep = sel.value;
  const sites = sitesOf(table);
  sel.replaceChildren(new Option(t('site.all_sites'), ''), ...sites.map((s) => new Option(s, s)));
  sel.value = sites.includes(keep) ? keep : '';
  sel.disabled = sites.length < 2;
}

window.addEventListener('app-launch', (e) => {
  launch = e.detail && typeof e.detail === 'object' ? e.detail : {};
  applyTexts();
  if (table) draw();
});

window.addEventListener('sankey-data', (e) => {
  $('error').hidden = true;
  try {
    table = parseConversionCsv(e.detail && e.detail.csv);
    ambientUnits = Array.isArray(e.detail?.ambient) ? e.detail.ambient.filter((n) => typeof n === 'string') : [];
  } catch (err) {
    table = null;
    showError(String(err.message || err));
    return;
  }
  fillSites();
  setPeriods();
  draw();
});

for (const id of ['site', 'padding', 'labels', 'scale-energy', 'scale-mass', 'scale-volume']) $(id).addEventListener('input', draw);
$('mode').addEventListener('change', () => { periodIndex = 0; setPeriods(); draw(); });
$('prev').addEventListener('click', () => { periodIndex = Math.max(0, periodIndex - 1); draw(); });
$('next').addEventListener('click', () => { periodIndex = Math.min(periods.length - 1, periodIndex + 1); draw(); });
$('error-dismiss').addEventListener('click', () => { $('error').hidden = true; });
window.addEventListener('resize', draw);

$('close').addEventListener('click', () => {
  if (window.kxHost) window.kxHost.postMessage(JSON.stringify({ subject: 'close-diagram', data: null }));
});

$('copy').addEventListener('click', async () => {
  const state = $('copy-state');
  try {
    const svg = $('diagram');
    const { width, height } = svg.getBoundingClientRect();
    const clone = svg.cloneNode(true);
    clone.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
    clone.setAttribute('width', width);
    clone.setAttribute('height', height);
    const style = document.createElement('style');
    style.textContent = '.link{fill:none;stroke-opacity:.35}.node rect{stroke:#333;stroke-width:.5}text{font:12px sans-serif}';
    clone.prepend(style);
    const img = new Image();
    img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(new XMLSerializer().serializeToString(clone))}`;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(img, 0, 0);
    const blob = await new Promise((ok) => canvas.toBlob(ok, 'image/png'));
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    state.textContent = t('toolbar.copy_image_done');
  } catch (err) {
    console.error(err);
    state.textContent = t('toolbar.copy_image_failed');
  }
});

applyTexts();
