#!/usr/bin/env node
// The HiGHS command line the solver driver starts, on HiGHS compiled to WebAssembly
// (npm "highs"): reads the LP file and the options file, solves, prints the lines of
// HiGHS's console report that the driver reads, and writes HiGHS's solution file.
//
//   highs <model.lp> [--parallel on|off] [--solution_file F] [--options_file F]
//         [--time_limit S]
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
    const solution = highs.solve(model, options);
    const status = solution.Status;
    const columns = Object.values(solution.Columns || {});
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

module.exports = { runCommandLine, loadHighs };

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
