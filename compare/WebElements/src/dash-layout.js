// The layout's shape and a section's group settings (period, statistic, alternative,
// height) that the section gives all its modules at once, and keeps giving them while
// it is linked.
export const GROUP_FIELDS = ['period', 'statistic', 'alternative', 'h'];

export function isLayout(v) {
  return !!v && typeof v === 'object' && !Array.isArray(v) && Array.isArray(v.modules) && Array.isArray(v.sections);
}

const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

// The layout's lists without the entries that are no objects (a damaged file or a hand
// edit), every module in a section that exists (else the first), the strip a list.
export function normaliseLayout(v, fallback) {
  const out = { ...fallback, ...v };
  out.sections = out.sections.filter((s) => isObject(s) && s.id != null);
  if (!out.sections.length) out.sections = structuredClone(fallback.sections);
  const ids = new Set(out.sections.map((s) => s.id));
  out.modules = out.modules.filter(isObject);
  for (const m of out.modules) if (!ids.has(m.section)) m.section = out.sections[0].id;
  out.kpis = Array.isArray(out.kpis) ? out.kpis.filter(isObject) : [];
  if (!isObject(out.named)) out.named = {};
  return out;
}

// The section's settings on each of its modules; the modules it changed.
export function applyGroup(modules, section, group = section.group) {
  if (!group) return [];
  const changed = [];
  for (const m of modules) {
    if (m.section !== section.id) continue;
    let any = false;
    for (const f of GROUP_FIELDS)
      if (f in group && m[f] !== group[f]) { m[f] = group[f]; any = true; }
    if (any) changed.push(m);
  }
  return changed;
}
