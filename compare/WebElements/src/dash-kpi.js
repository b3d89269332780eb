// The key figures pinned in the strip above the sections: a column's statistic over the
// whole time of the export, or a user's formula over such figures. Both read the
// alternative's tables { energy, economy } as readExport gives them.
import { aggregate } from './dash-data.js';
import { parseFormula, evaluate, FormulaError } from './dash-formula.js';

// The column named Label in Source, or (no source) in the energy, then the economy export.
export function findColumn(tables, label, source) {
  for (const s of source ? [source] : ['energy', 'economy']) {
    const data = tables[s];
    const i = data?.columns.findIndex((c) => c.label === label) ?? -1;
    if (i >= 0) return { data, index: i, column: data.columns[i], source: s };
  }
  return null;
}

export function columnFigure(tables, label, source, statistic = 'sum') {
  const found = findColumn(tables, label, source);
  if (!found) throw new FormulaError('missing_ref', `no variable ${label}`);
  const { data, index, column } = found;
  const v = aggregate(data.times, data.values[index], 'all', statistic).values[0];
  return { value: v === undefined ? NaN : v, unit: column.unit };
}

// { value, unit } of a pinned figure; throws a FormulaError (kind 'empty', 'syntax',
// 'bad_chars', 'missing_ref') when it cannot be worked out. A formula's variables are
// the totals of their columns, so "[Own use] / [Demand] * 100" is a share of the year.
export function kpiValue(kpi, tables) {
  if (kpi.kind === 'user') {
    const tree = parseFormula(kpi.formula);
    return { value: evaluate(tree, (ref) => (findColumn(tables, ref) ? columnFigure(tables, ref).value : undefined)), unit: kpi.unit ?? '' };
  }
  return columnFigure(tables, kpi.column, kpi.source, kpi.statistic ?? 'sum');
}
