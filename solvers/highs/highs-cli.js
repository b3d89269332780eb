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
'use strict';

const fs = require('fs');
const path = require('path');

function fail(message) {
  process.stderr.write('ERROR:   ' + message + '\n');
  process.exit(1);
}

function parseArguments(argv) {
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

async function main() {
  const args = parseArguments(process.argv.slice(2));
  const version = require(path.join(__dirname, 'node_modules', 'highs', 'package.json')).version;
  process.stdout.write('Running HiGHS ' + version + ' (npm highs, WebAssembly) [kalorimax wrapper]\n');
  let model;
  try {
    model = fs.readFileSync(args.model, 'latin1');
  } catch (e) {
    fail('Cannot read the model file ' + args.model + ': ' + e.message);
  }
  const options = readOptions(args.optionsFile);
  if (args.timeLimit !== undefined) options.time_limit = args.timeLimit;
  const highs = await require('highs')();
  const solution = highs.solve(model, options);
  const status = solution.Status;
  const columns = Object.values(solution.Columns || {});
  const hasPrimal = columns.length > 0 && columns.every((c) => typeof c.Primal === 'number');
  const isMip = columns.some((c) => c.Type === 'Integer');

  if (isMip) {
    process.stdout.write('\nSolving report\n');
    process.stdout.write('  Status            ' + status + '\n');
    if (hasPrimal) process.stdout.write('  Primal bound      ' + numberText(solution.ObjectiveValue) + '\n');
    process.stdout.write('  Solution status   ' + (hasPrimal ? 'feasible' : '-') + '\n');
  }
  process.stdout.write('Model status        : ' + status + '\n');
  if (hasPrimal) process.stdout.write('Objective value     : ' + numberText(solution.ObjectiveValue) + '\n');

  if (args.solutionFile) {
    const out = ['Model status', status, '', '# Primal solution values'];
    if (hasPrimal) {
      out.push('Feasible', 'Objective ' + numberText(solution.ObjectiveValue), '# Columns ' + columns.length);
      for (const c of columns) out.push(c.Name + ' ' + numberText(c.Primal));
      const rows = solution.Rows || [];
      out.push('# Rows ' + rows.length);
      rows.forEach((r, i) => out.push((r.Name || 'R' + i) + ' ' + numberText(r.Primal)));
    } else {
      out.push('None');
    }
    fs.writeFileSync(args.solutionFile, out.join('\n') + '\n', 'latin1');
  }
}

main().catch((e) => fail(e && e.message ? e.message : String(e)));
