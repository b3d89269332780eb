#!/usr/bin/env node
// The HiGHS command line the solver driver starts, on HiGHS compiled to WebAssembly
// (npm "highs"): reads the LP file and the options file, solves, prints the lines of
// HiGHS's console report that the driver reads, and writes HiGHS's solution file.
//
//   highs <model.lp> [--parallel on|off] [--solution_file F] [--options_file F]
//         [--time_limit S]
//
// A model file of the plain form the program writes is read here into arrays and
// passed to HiGHS as such (readOwnLp); any other goes to HiGHS's own LP reader.
//
// The WebAssembly build runs on one thread ("--parallel" is accepted and ignored) and
// reports no MIP gap, so no "Gap" line is printed.
//
// runCommandLine() is the whole run with its output collected; the solver server
// (highs-server.js) runs it for the launcher's clients on a module kept loaded, and a
// process of its own runs it once (below).
'use strict';

const fs = require('fs');
const path = require('path');

// A refusal of the command line or of a file: the run's error message.
class RunError extends Error {}

function fail(message) {
  throw new RunError(message);
}

function parseArguments(argv, cwd) {
  const args = { model: '', solutionFile: '', optionsFile: '', timeLimit: undefined };
  const valueOf = (i, name) => {
    if (i + 1 >= argv.length) fail('Missing value of ' + name);
    return argv[i + 1];
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--solution_file') args.solutionFile = valueOf(i++, a);
    else if (a === '--options_file') args.optionsFile = valueOf(i++, a);
    else if (a === '--time_limit') args.timeLimit = Number(valueOf(i++, a));
    else if (a === '--parallel') i++;
    else if (a.startsWith('--')) fail('Unknown option ' + a);
    else if (!args.model) args.model = a;
    else fail('More than one model file: ' + a);
  }
  if (!args.model) fail('No model file given');
  if (args.timeLimit !== undefined && !Number.isFinite(args.timeLimit)) fail('The time limit is no number');
  // A server runs in a folder of its own: names are taken from the caller's folder.
  for (const key of ['model', 'solutionFile', 'optionsFile'])
    if (args[key]) args[key] = path.resolve(cwd, args[key]);
  return args;
}

// "name=value" lines; the names the driver writes are passed on, others are refused.
function readOptions(file) {
  const options = {};
  if (!file) return options;
  for (const raw of fs.readFileSync(file, 'latin1').split(/\r?\n/)) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const eq = line.indexOf('=');
    if (eq < 0) fail('Options file line without "=": ' + line);
    const name = line.slice(0, eq).trim();
    const value = line.slice(eq + 1).trim();
    if (name === 'mip_rel_gap' || name === 'time_limit') {
      const v = Number(value);
      if (!Number.isFinite(v)) fail('Option ' + name + ' is no number: ' + value);
      options[name] = v;
    } else if (name === 'presolve') {
      options[name] = value;
    } else {
      fail('Unknown option in options file: ' + name);
    }
  }
  return options;
}

function numberText(v) {
  return Number.isFinite(v) ? String(v) : (Number.isNaN(v) ? 'nan' : (v > 0 ? 'inf' : '-inf'));
}

// The model file as arrays, when it is of the plain form the program's LP writer gives
// (one objective, labelled rows with one sense and a number on the right, the writer's
// bound lines, binaries and generals); null for anything else, which HiGHS's own LP
// reader then reads. HiGHS's reader takes a third of a solve; the columns are numbered
// in the order it numbers them (first appearance), so the run and its solution file are
// the same.
// Only the keywords and senses the program writes; a file with others goes to HiGHS.
const LpSections = new Map([['subject to', 'rows'], ['bounds', 'bounds'], ['binaries', 'binaries'],
  ['generals', 'generals'], ['end', 'end']]);
const LpSectionOrder = ['objective', 'rows', 'bounds', 'binaries', 'generals', 'end'];
const LpSenses = new Map([['<=', -1], ['>=', 1], ['=', 0]]);
const LpNumber = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
// Names that cannot be taken for a number, a keyword or an infinity by either reader.
const LpName = /^[A-DF-HJ-Za-df-hj-z_][A-Za-z0-9_.]*$/;

// A number token ("12", "-3.5", "1E-06"), else NaN.
function lpNumber(t) {
  const c = t.charCodeAt(0);
  const numeric = (c >= 48 && c <= 57) || c === 46 || ((c === 43 || c === 45) && t.length > 1);
  return numeric && LpNumber.test(t) ? Number(t) : NaN;
}

// The blank-separated tokens of Line appended to Into (tabs refused: false).
function lpTokens(line, into) {
  if (line.indexOf('\t') >= 0) return false;
  const parts = line.split(' ');
  for (let i = 0; i < parts.length; ++i) if (parts[i] !== '') into.push(parts[i]);
  return true;
}

function readOwnLp(text) {
  const names = new Map();
  const colNames = [];
  const cost = [];
  const lower = [];
  const upper = [];
  const kind = [];          // 0 continuous, 1 integer, 2 binary
  const bounded = [];       // a bound line was read for the column
  const lastRow = [];       // the last row a term of the column was read in
  const column = (name) => {
    let j = names.get(name);
    if (j === undefined) {
      if (!LpName.test(name)) return -1;
      j = colNames.length;
      names.set(name, j);
      colNames.push(name);
      cost.push(0);
      lower.push(0);
      upper.push(Infinity);
      kind.push(0);
      bounded.push(false);
      lastRow.push(-2);
    }
    return j;
  };
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; ++i) {
    const l = lines[i];
    if (l.length > 0 && l.charCodeAt(l.length - 1) === 13) lines[i] = l.slice(0, -1);
  }
  let at = 0;
  while (at < lines.length && lines[at].trim() === '') ++at;
  if (at >= lines.length) return null;
  const senseWord = lines[at++].trim().toLowerCase();
  let sense;
  if (senseWord === 'minimize') sense = 1;
  else if (senseWord === 'maximize') sense = -1;
  else return null;

  const rowNames = [];
  const rowLower = [];
  const rowUpper = [];
  const starts = [0];
  const indices = [];
  const values = [];

  // Terms "[sign] [number] name" of Tokens from Start up to a sense (or the end) into
  // indices and values, each column once in the row Row: the token after them, or -1.
  const terms = (tokens, start, row) => {
    let i = start;
    const count = indices.length;
    while (i < tokens.length) {
      let t = tokens[i];
      const c = t.charCodeAt(0);
      if (c === 60 || c === 61 || c === 62) break;  // < = >
      let sign = 1;
      if (t.length === 1 && (c === 43 || c === 45)) {
        sign = c === 45 ? -1 : 1;
        t = tokens[++i];
        if (t === undefined) return -1;
      }
      let coefficient = lpNumber(t);
      if (Number.isNaN(coefficient)) coefficient = 1;
      else if ((t = tokens[++i]) === undefined) return -1;
      const j = column(t);
      if (j < 0 || lastRow[j] === row) return -1;
      const v = sign * coefficient;
      if (!Number.isFinite(v) || v === 0) return -1;
      lastRow[j] = row;
      indices.push(j);
      values.push(v);
      ++i;
    }
    return indices.length > count ? i : -1;
  };
  const objective = (tokens) => {
    if (tokens.length === 0) return true;
    const count = indices.length;
    const end = terms(tokens, tokens[0].endsWith(':') ? 1 : 0, -1);
    if (end !== tokens.length) return false;
    for (let k = count; k < indices.length; ++k) cost[indices[k]] = values[k];
    indices.length = count;
    values.length = count;
    return true;
  };
  const row = (tokens) => {
    const label = tokens[0];
    if (label === undefined || !label.endsWith(':') || label.length < 2) return false;
    const name = label.slice(0, -1);
    if (!LpName.test(name)) return false;
    const end = terms(tokens, 1, rowNames.length);
    if (end < 0) return false;
    const relation = LpSenses.get(tokens[end]);
    let rhsText = tokens[end + 1];
    if (end === tokens.length - 3 && (rhsText === '-' || rhsText === '+')) rhsText = rhsText + tokens[end + 2];
    else if (end !== tokens.length - 2) return false;
    const rhs = lpNumber(rhsText);
    if (relation === undefined || Number.isNaN(rhs)) return false;
    rowNames.push(name);
    rowLower.push(relation >= 0 ? rhs : -Infinity);
    rowUpper.push(relation <= 0 ? rhs : Infinity);
    starts.push(indices.length);
    return true;
  };
  const boundValue = (t) => {
    const l = t.toLowerCase();
    if (l === '-inf' || l === '-infinity') return -Infinity;
    if (l === 'inf' || l === '+inf' || l === 'infinity' || l === '+infinity') return Infinity;
    return lpNumber(t);
  };
  const bound = (tokens) => {
    let j, lo, hi;
    if (tokens.length === 2 && tokens[1].toLowerCase() === 'free') {
      j = column(tokens[0]);
      lo = -Infinity;
      hi = Infinity;
    } else if (tokens.length === 3 && LpSenses.has(tokens[1])) {
      j = column(tokens[0]);
      if (j < 0) return false;
      const v = boundValue(tokens[2]);
      if (Number.isNaN(v)) return false;
      const relation = LpSenses.get(tokens[1]);
      lo = relation >= 0 ? v : lower[j];
      hi = relation <= 0 ? v : upper[j];
      // "x <= -1" alone: readers differ in what they make of the lower bound.
      if (relation < 0 && v < 0 && !bounded[j]) return false;
    } else if (tokens.length === 5 && LpSenses.get(tokens[1]) === -1 && LpSenses.get(tokens[3]) === -1) {
      j = column(tokens[2]);
      lo = boundValue(tokens[0]);
      hi = boundValue(tokens[4]);
      if (Number.isNaN(lo) || Number.isNaN(hi)) return false;
    } else {
      return false;
    }
    if (j < 0 || lo === Infinity || hi === -Infinity) return false;
    lower[j] = lo;
    upper[j] = hi;
    bounded[j] = true;
    return true;
  };

  let section = 'objective';
  let pending = [];  // the tokens of the objective, or of the row being read
  const flush = () => {
    const ok = section === 'objective' ? objective(pending) : section === 'rows' && pending.length ? row(pending) : true;
    pending = [];
    return ok;
  };
  for (; at < lines.length; ++at) {
    const line = lines[at];
    if (line === '') continue;
    const c = line.charCodeAt(0);
    const continued = c === 32;
    // A section's line starts with a letter and holds no term.
    if (!continued && line.length <= 12 && line.indexOf(':') < 0) {
      const next = LpSections.get(line.trim().toLowerCase().replace(/ +/g, ' '));
      if (next !== undefined) {
        if (!flush()) return null;
        if (LpSectionOrder.indexOf(next) <= LpSectionOrder.indexOf(section)) return null;
        section = next;
        continue;
      }
    }
    if (section === 'objective') {
      if (!lpTokens(line, pending)) return null;
    } else if (section === 'rows') {
      // A row is its label's line and the lines after it that start with a blank.
      if (!continued && !flush()) return null;
      if (!lpTokens(line, pending)) return null;
    } else if (section === 'bounds') {
      const tokens = [];
      if (!lpTokens(line, tokens) || (tokens.length > 0 && !bound(tokens))) return null;
    } else if (section === 'binaries' || section === 'generals') {
      const tokens = [];
      if (!lpTokens(line, tokens)) return null;
      for (const name of tokens) {
        const j = column(name);
        if (j < 0 || kind[j] !== 0) return null;
        if (section === 'binaries') {
          // A binary's own bounds would be set to 0..1 by one reader and kept by another.
          if (bounded[j]) return null;
          kind[j] = 2;
          lower[j] = 0;
          upper[j] = 1;
        } else {
          kind[j] = 1;
        }
      }
    } else if (line.trim() !== '') {
      return null;  // text after "End"
    }
  }
  if (section !== 'end' || colNames.length === 0) return null;
  const numCols = colNames.length;
  const numRows = rowNames.length;
  const model = {
    numCols,
    numRows,
    sense: sense === 1 ? 1 : -1,
    offset: 0,
    colCost: Float64Array.from(cost),
    colLower: Float64Array.from(lower),
    colUpper: Float64Array.from(upper),
    rowLower: Float64Array.from(rowLower),
    rowUpper: Float64Array.from(rowUpper),
    matrix: { format: 'csr', numRows, numCols, starts: Int32Array.from(starts), indices: Int32Array.from(indices), values: Float64Array.from(values) },
  };
  if (kind.some((k) => k !== 0)) model.integrality = Int32Array.from(kind, (k) => (k === 0 ? 0 : 1));
  return { model, colNames, rowNames };
}

// HiGHS's names of its model states, as its own solve reports them.
const ModelStatusTexts = ['Not Set', 'Load error', 'Model error', 'Presolve error', 'Solve error', 'Postsolve error',
  'Empty', 'Optimal', 'Infeasible', 'Primal infeasible or unbounded', 'Unbounded', 'Bound on objective reached',
  'Target for objective reached', 'Time limit reached', 'Iteration limit reached', 'Unknown'];
const NoSolutionStatuses = new Set(['Not Set', 'Load error', 'Model error', 'Presolve error', 'Solve error',
  'Postsolve error', 'Empty', 'Infeasible', 'Unknown']);

// The solve of a model read by readOwnLp, in the form highs.solve() answers.
function solveArrays(highs, own, options) {
  const model = highs.createModel(own.model);
  try {
    model.options.set(Object.assign({ output_flag: false }, options));
    model.run();
    const status = ModelStatusTexts[model.getModelStatus()] || 'Unknown';
    if (status === 'Empty') return { Status: status, ObjectiveValue: 0, Columns: {}, Rows: [] };
    const hasPrimal = !NoSolutionStatuses.has(status);
    let objective = model.getObjectiveValue();
    if (Math.abs(objective) >= highs.infinity * 0.5) objective = objective > 0 ? Infinity : -Infinity;
    const solution = hasPrimal ? model.getSolution() : null;
    const type = own.model.integrality ? (j) => (own.model.integrality[j] ? 'Integer' : 'Continuous') : () => 'Continuous';
    const columns = own.colNames.map((name, j) => (hasPrimal ? { Name: name, Type: type(j), Primal: solution.colValue[j] } : { Name: name, Type: type(j) }));
    const rows = own.rowNames.map((name, i) => (hasPrimal ? { Name: name, Primal: solution.rowValue[i] } : { Name: name }));
    return { Status: status, ObjectiveValue: objective, ColumnList: columns, Rows: rows };
  } finally {
    model.dispose();
  }
}

// Loads the module (one per process; it keeps no state between solves).
let loading = null;
function loadHighs() {
  if (!loading) loading = require('highs')();
  return loading;
}

// One run of the command line Argv (names relative to Cwd): { code, stdout, stderr }.
// An error of the solver itself (not of the command line or the files) is thrown
// when Rethrow says so, so that a server can leave that run to a fresh process.
async function runCommandLine(argv, cwd, rethrow) {
  const out = [];
  const print = (s) => out.push(s);
  try {
    const args = parseArguments(argv, cwd);
    const version = require(path.join(__dirname, 'node_modules', 'highs', 'package.json')).version;
    print('Running HiGHS ' + version + ' (npm highs, WebAssembly) [kalorimax wrapper]\n');
    let model;
    try {
      model = fs.readFileSync(args.model, 'latin1');
    } catch (e) {
      fail('Cannot read the model file ' + args.model + ': ' + e.message);
    }
    const options = readOptions(args.optionsFile);
    if (args.timeLimit !== undefined) options.time_limit = args.timeLimit;
    const highs = await loadHighs();
    // KX_HIGHS_LP_READER=highs: HiGHS's own reader for every file (to compare the two).
    const own = process.env.KX_HIGHS_LP_READER === 'highs' ? null : readOwnLp(model);
    const solution = own ? solveArrays(highs, own, options) : highs.solve(model, options);
    const status = solution.Status;
    const columns = solution.ColumnList || Object.values(solution.Columns || {});
    const hasPrimal = columns.length > 0 && columns.every((c) => typeof c.Primal === 'number');
    const isMip = columns.some((c) => c.Type === 'Integer');

    if (isMip) {
      print('\nSolving report\n');
      print('  Status            ' + status + '\n');
      if (hasPrimal) print('  Primal bound      ' + numberText(solution.ObjectiveValue) + '\n');
      print('  Solution status   ' + (hasPrimal ? 'feasible' : '-') + '\n');
    }
    print('Model status        : ' + status + '\n');
    if (hasPrimal) print('Objective value     : ' + numberText(solution.ObjectiveValue) + '\n');

    if (args.solutionFile) {
      const lines = ['Model status', status, '', '# Primal solution values'];
      if (hasPrimal) {
        lines.push('Feasible', 'Objective ' + numberText(solution.ObjectiveValue), '# Columns ' + columns.length);
        for (const c of columns) lines.push(c.Name + ' ' + numberText(c.Primal));
        const rows = solution.Rows || [];
        lines.push('# Rows ' + rows.length);
        rows.forEach((r, i) => lines.push((r.Name || 'R' + i) + ' ' + numberText(r.Primal)));
      } else {
        lines.push('None');
      }
      fs.writeFileSync(args.solutionFile, lines.join('\n') + '\n', 'latin1');
    }
    return { code: 0, stdout: out.join(''), stderr: '' };
  } catch (e) {
    if (rethrow && !(e instanceof RunError)) throw e;
    return { code: 1, stdout: out.join(''), stderr: 'ERROR:   ' + (e && e.message ? e.message : String(e)) + '\n' };
  }
}

module.exports = { runCommandLine, loadHighs, readOwnLp };

if (require.main === module) {
  // A process of its own solves once: the baseline compiler alone. Optimising the hot
  // functions again on background threads pays only over several solves, and the
  // process would wait for those compile jobs at its exit (a third of a second).
  require('v8').setFlagsFromString('--liftoff-only');
  runCommandLine(process.argv.slice(2), process.cwd(), false).then((r) => {
    process.stdout.write(r.stdout);
    process.stderr.write(r.stderr);
    process.exitCode = r.code;
  });
}
