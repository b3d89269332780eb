// The layout's shape and a section's group settings (period, statistic, alternative,
// height) that the section gives all its modules at once, and keeps giving them while
// it is linked.
export const GROUP_FIELDS = ['period', 'statistic', 'alternative', 'h'];

export function isLayout(v) {
  return !!v && typeof v === 'object' && !Array.isArray(v) && Array.isArray(v.modules) && Array.isArray(v.sections);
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
