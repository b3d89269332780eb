// The energy flows of one alternative for a Sankey module: the Sankey page's model of the
// energy-conversion export over its whole time, only the flows measured as energy (a
// mass or volume flow has no common width with them).
import { parseConversionCsv } from './csv.js';
import { buildModel, unitKind } from './model.js';

// { nodes, links } ready for d3-sankey (copies; nodes without a flow left out), or
// empty lists when the export is missing or of another shape.
export function flowGraph(energyText, { lossName = 'Loss sink' } = {}) {
  let table;
  try {
    table = parseConversionCsv(energyText);
  } catch {
    return { nodes: [], links: [] };
  }
  const model = buildModel(table, { lossName });
  const links = model.links.filter((l) => l.value > 0 && unitKind(l.unit) === 'energy').map((l) => ({ ...l }));
  const used = new Set(links.flatMap((l) => [l.source, l.target]));
  return { nodes: model.nodes.filter((n) => used.has(n.id)).map((n) => ({ ...n })), links };
}
