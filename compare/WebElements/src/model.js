// Turns the export's columns into the nodes and flows of a Sankey diagram. Each column
// is a flow of one resource into or out of a node (a conversion unit, a storage, a
// transmission, a market, a demand or a loss sink). Within each resource, interval by
// interval, what the sources give is shared out over the sinks in proportion to what
// each takes; what no column supplies comes from the resource's supply, and what no
// column takes ends in the resource's surplus; a heat pump's heat beyond its power comes
// from the ambient heat. A store whose export gives only its
// content takes or gives what its content gained or lost in the interval (from empty
// before the first interval).

const ALL_SITES = 'All sites';
const TRANSMISSION_FROM = 'Transmission from ';
const SENT_TO = 'Sent to ';

// The flows a column stands for: [{kind, name, site, dir}] with dir 'in' (the node takes
// the resource) or 'out' (the node gives it); none for a column that is not a flow.
export function columnRoles(col) {
  const site = col.site === ALL_SITES || col.site === '' ? null : col.site;
  const one = (kind, dir) => [{ kind, name: col.name, site, dir }];
  const cat = col.category;
  if (col.site.startsWith(TRANSMISSION_FROM) && cat.startsWith(SENT_TO)) {
    const from = col.site.slice(TRANSMISSION_FROM.length), to = cat.slice(SENT_TO.length);
    return [
      { kind: 'transmission', name: col.name, site: from, dir: 'in' },
      { kind: 'transmission', name: col.name, site: to, dir: 'out' },
    ];
  }
  switch (cat.toLowerCase()) {
    case 'input': return one('component', 'in');
    case 'output': return one('component', 'out');
    case 'demand': return one('demand', 'in');
    case 'import': return one('market', 'out');
    case 'export': return one('market', 'in');
    case 'storage inlet': return one('storage', 'in');
    case 'storage outlet': return one('storage', 'out');
    case 'storage content': return one('storage', 'content');
    case 'loss': return [{ kind: 'loss', name: col.name, site: col.site === 'Transmission' ? null : site, dir: 'in' }];
    case 'missing production': return one('loss', 'out');
    case 'missing consumption': return one('loss', 'in');
    default: return [];
  }
}

// The sites the columns name, in their order of appearance.
export function sitesOf(table) {
  const sites = [];
  for (const col of table.columns)
    for (const r of columnRoles(col)) if (r.site && !sites.includes(r.site)) sites.push(r.site);
  return sites;
}

export function unitKind(unit) {
  const u = (unit || '').trim().replace(/^\[(.*)\]$/, '$1');
  if (/^(g|kg|t|kt|Mt)(\/h)?$/.test(u)) return 'mass';
  if (/^(l|m³|m3|Nm³|Nm3)(\/h)?$/i.test(u)) return 'volume';
  return 'energy';
}

// The names of the nodes the columns do not name: '{resource}' stands for the resource.
export const NODE_TEXTS = { ambient: 'Ambient heat', supply: '{resource} supply', surplus: '{resource} surplus' };

// Options: site (null: all), rows (the rows to add up; default all), lossName (the node
// that takes the conversion losses), ambient (the units that take heat from their
// surroundings, heat pumps: what they give out beyond what they take in comes from the
// ambient-heat node), texts (names of the ambient, supply and surplus nodes, as
// NODE_TEXTS). Returns {nodes, links}; each node has id, kind, name, csvIn and csvOut (the
// sums of its columns), each link source, target, resource, unit and value.
export function buildModel(table, { site = null, rows = table.rows, lossName = 'Loss sink', ambient = [], texts = {} } = {}) {
  const text = (key, resource) => (texts[key] || NODE_TEXTS[key]).replace('{resource}', resource);
  const ambientIds = new Set(ambient.map((name) => `component:${name}`));
  const entries = [];
  table.columns.forEach((col, c) => {
    for (const role of columnRoles(col)) {
      if (site !== null && ((role.site !== null && role.site !== site) || col.site === 'Transmission')) continue;
      entries.push({ ...role, column: c, resource: col.resource, unit: col.unit, id: `${role.kind}:${role.name}` });
    }
  });
  // A store's content counts only where the export gives no inlet and outlet of it.
  const flowing = new Set(entries.filter((e) => e.kind === 'storage' && e.dir !== 'content').map((e) => e.id));
  for (let i = entries.length - 1; i >= 0; --i)
    if (entries[i].dir === 'content' && flowing.has(entries[i].id)) entries.splice(i, 1);
  const nodes = new Map();
  const node = (id, kind, name) => {
    if (!nodes.has(id)) nodes.set(id, { id, kind, name, csvIn: 0, csvOut: 0 });
    return nodes.get(id);
  };
  for (const e of entries) node(e.id, e.kind, e.name);
  const links = new Map();
  const addLink = (source, target, resource, unit, value) => {
    if (source === target || !(value > 0)) return;
    const key = `${source}\u0000${target}\u0000${resource}`;
    const l = links.get(key);
    if (l) l.value += value;
    else links.set(key, { source, target, resource, unit, value });
  };
  const byResource = new Map();
  for (const e of entries) {
    if (!byResource.has(e.resource)) byResource.set(e.resource, []);
    byResource.get(e.resource).push(e);
  }
  // A unit whose columns share one unit of measure loses what goes in and does not
  // come out.
  const unitsOf = new Map();
  for (const e of entries)
    if (e.kind === 'component') {
      if (!unitsOf.has(e.id)) unitsOf.set(e.id, new Set());
      unitsOf.get(e.id).add(e.unit);
    }
  // Within a site, its sources feed its sinks; what a site has over or lacks meets the
  // flows of no one site (markets, transmission losses) and, last, the resource itself.
  const share = (sources, sinks, rest) => {
    const s = sources.reduce((a, x) => a + x.v, 0), k = sinks.reduce((a, x) => a + x.v, 0);
    const total = Math.max(s, k);
    if (total <= 0) return;
    for (const a of sources) for (const b of sinks) addLink(a.id, b.id, rest.resource, rest.unit, (a.v * b.v) / total);
    if (s > k) for (const a of sources) rest.sources.push({ id: a.id, v: (a.v * (s - k)) / s });
    if (k > s) for (const b of sinks) rest.sinks.push({ id: b.id, v: (b.v * (k - s)) / k });
  };
  for (const row of rows) {
    for (const [resource, list] of byResource) {
      const groups = new Map();
      for (const e of list) {
        let v = row.values[e.column];
        let dir = e.dir;
        if (dir === 'content') {
          v -= row.index > 0 ? table.rows[row.index - 1].values[e.column] : 0;
          dir = 'in';
        }
        if (!v) continue;
        const n = nodes.get(e.id);
        if (e.dir === 'content') {
          if (v > 0) n.csvIn += v; else n.csvOut -= v;
        } else if (e.dir === 'in') n.csvIn += v; else n.csvOut += v;
        if (v < 0) { v = -v; dir = dir === 'in' ? 'out' : 'in'; }
        if (!groups.has(e.site)) groups.set(e.site, { sources: [], sinks: [] });
        groups.get(e.site)[dir === 'out' ? 'sources' : 'sinks'].push({ id: e.id, v });
      }
      if (!groups.size) continue;
      const unit = list[0].unit;
      const pool = groups.get(null) || { sources: [], sinks: [] };
      const rest = { resource, unit, sources: pool.sources, sinks: pool.sinks };
      for (const [s, g] of groups) if (s !== null) share(g.sources, g.sinks, rest);
      const last = { resource, unit, sources: [], sinks: [] };
      share(rest.sources, rest.sinks, last);
      for (const a of last.sources)
        addLink(a.id, node(`surplus:${resource}`, 'loss', text('surplus', resource)).id, resource, unit, a.v);
      for (const b of last.sinks)
        addLink(node(`supply:${resource}`, 'market', text('supply', resource)).id, b.id, resource, unit, b.v);
    }
    for (const [id, units] of unitsOf) {
      if (units.size !== 1) continue;
      let net = 0;
      for (const e of entries)
        if (e.id === id) net += e.dir === 'in' ? row.values[e.column] : -row.values[e.column];
      if (net > 0) addLink(id, node('loss:', 'loss', lossName).id, lossName, [...units][0], net);
      const heat = text('ambient', '');
      if (net < 0 && ambientIds.has(id)) addLink(node('ambient:', 'ambient', heat).id, id, heat, [...units][0], -net);
    }
  }
  // Opposite flows between two nodes (a storage that charges and discharges through a
  // transmission) would close a circle that a Sankey cannot draw: only the net is kept.
  for (const l of links.values()) {
    const back = links.get(`${l.target}\u0000${l.source}\u0000${l.resource}`);
    if (!back || back.value === 0 || l.value === 0) continue;
    const m = Math.min(l.value, back.value);
    l.value -= m;
    back.value -= m;
  }
  // What the export's rounding leaves over is no flow.
  const largest = Math.max(0, ...[...links.values()].map((l) => l.value));
  const kept = [...links.values()].filter((l) => l.value > 1e-6 * largest);
  const used = new Set(kept.flatMap((l) => [l.source, l.target]));
  return { nodes: [...nodes.values()].filter((n) => used.has(n.id) || n.csvIn || n.csvOut), links: kept };
}

// The periods of a mode over the rows: [{key, start}] in time order; "interval" is one
// period over everything.
export function periodKey(mode, date) {
  const y = date.getUTCFullYear(), m = date.getUTCMonth(), d = date.getUTCDate();
  switch (mode) {
    case 'year': return `${y}`;
    case 'month': return `${y}-${m}`;
    case 'week': {
      const monday = new Date(Date.UTC(y, m, d - ((date.getUTCDay() + 6) % 7)));
      return monday.toISOString().slice(0, 10);
    }
    case 'day': return `${y}-${m}-${d}`;
    default: return 'all';
  }
}

export function periodsOf(rows, mode) {
  const out = [];
  for (const r of rows) {
    const key = periodKey(mode, r.start);
    if (!out.length || out[out.length - 1].key !== key) out.push({ key, start: r.start });
  }
  return out;
}
