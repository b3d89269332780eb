#!/usr/bin/env node
// The solver server of the HiGHS launcher (build/program/highs, highs-client.cpp): one
// node process that keeps the WebAssembly module loaded and compiled, and runs the
// command lines the launcher hands it, one at a time, exactly as highs-cli.js runs them
// in a process of their own. Started by the launcher on first use:
//
//   node highs-server.js <socket>
//
// The socket's folder must be the user's own and closed to others (mode 0700); the
// launcher makes it and checks the server's uid on the socket. The server listens
// under a name of its own and then renames the socket into place, so of two started
// at once one serves and the other finds its socket replaced and ends. It ends after
// IdleMs without a request, when its socket is removed or replaced, after a solve that
// left its memory above MemoryLimit, and after any error of the solver itself (that
// request is answered "F": the launcher then solves in a process of its own).
//
// Protocol, per connection: the server sends "KXHIGHS 1\n"; the client sends
// netstrings ("<bytes>:<text>,"): the number of arguments, its working folder, the
// arguments; the server answers "R <exit code> <stdout bytes> <stderr bytes>\n" and
// the two texts, or "F\n", and closes.
'use strict';

const fs = require('fs');
const net = require('net');
const path = require('path');

const IdleMs = 30000;
const CheckMs = 2000;
const MemoryLimit = 1024 * 1024 * 1024;
const RequestMs = 5000;

const socketPath = process.argv[2];
if (!socketPath || !path.isAbsolute(socketPath)) process.exit(2);

// The folder must be ours and closed to others, or nothing is served from it.
try {
  const st = fs.lstatSync(path.dirname(socketPath));
  if (!st.isDirectory() || st.uid !== process.getuid() || (st.mode & 0o077) !== 0) process.exit(2);
} catch (e) {
  process.exit(2);
}

// The solves keep the compiled code: the optimised tiers pay from the second solve on.
const { runCommandLine, loadHighs } = require('./highs-cli.js');

const listenPath = socketPath + '.' + process.pid;
let ownInode = -1;
let idleTimer = null;
let queue = Promise.resolve();
let ending = false;

function end(code) {
  if (ending) return;
  ending = true;
  try {
    if (fs.statSync(socketPath).ino === ownInode) fs.unlinkSync(socketPath);
  } catch (e) {}
  try {
    fs.unlinkSync(listenPath);
  } catch (e) {}
  process.exit(code);
}

function armIdle() {
  if (idleTimer) clearTimeout(idleTimer);
  idleTimer = setTimeout(() => end(0), IdleMs);
}

function netstrings(buffer) {
  const items = [];
  let at = 0;
  for (;;) {
    const colon = buffer.indexOf(0x3a, at);
    if (colon < 0) return { items, rest: buffer.subarray(at) };
    const digits = buffer.toString('latin1', at, colon);
    if (!/^[0-9]{1,10}$/.test(digits)) throw new Error('bad request');
    const length = Number(digits);
    if (buffer.length < colon + 1 + length + 1) return { items, rest: buffer.subarray(at) };
    if (buffer[colon + 1 + length] !== 0x2c) throw new Error('bad request');
    items.push(buffer.toString('utf8', colon + 1, colon + 1 + length));
    at = colon + 1 + length + 1;
  }
}

function serve(connection) {
  connection.on('error', () => {});
  let data = Buffer.alloc(0);
  let taken = false;
  const timer = setTimeout(() => connection.destroy(), RequestMs);
  connection.on('data', (chunk) => {
    if (taken) return;
    data = Buffer.concat([data, chunk]);
    let items;
    try {
      items = netstrings(data).items;
    } catch (e) {
      connection.destroy();
      return;
    }
    if (items.length === 0) return;
    const count = Number(items[0]);
    if (!Number.isInteger(count) || count < 0 || count > 1000) {
      connection.destroy();
      return;
    }
    if (items.length < count + 2) return;
    taken = true;
    clearTimeout(timer);
    const cwd = items[1];
    const argv = items.slice(2, 2 + count);
    queue = queue.then(() => answer(connection, cwd, argv));
  });
  connection.write('KXHIGHS 1\n');
}

async function answer(connection, cwd, argv) {
  if (idleTimer) clearTimeout(idleTimer);
  let reply;
  let fatal = false;
  try {
    const r = await runCommandLine(argv, cwd, true);
    const out = Buffer.from(r.stdout, 'utf8');
    const err = Buffer.from(r.stderr, 'utf8');
    reply = Buffer.concat([Buffer.from('R ' + r.code + ' ' + out.length + ' ' + err.length + '\n', 'latin1'), out, err]);
    const highs = await loadHighs();
    if (highs.memoryBytes > MemoryLimit) fatal = true;
  } catch (e) {
    // The module may be unusable after an error of its own: a fresh process decides.
    reply = Buffer.from('F\n', 'latin1');
    fatal = true;
  }
  // 'close' comes whether or not the caller is still there to read the answer.
  await new Promise((resolve) => {
    if (connection.destroyed) return resolve();
    connection.once('close', resolve);
    connection.end(reply);
  });
  if (fatal) end(0);
  armIdle();
}

const server = net.createServer(serve);
server.on('error', () => end(1));
try {
  fs.unlinkSync(listenPath);
} catch (e) {}
server.listen(listenPath, async () => {
  try {
    await loadHighs();
    fs.renameSync(listenPath, socketPath);
    ownInode = fs.statSync(socketPath).ino;
  } catch (e) {
    end(1);
    return;
  }
  armIdle();
  // Replaced or removed (another server, a launcher that found this one stuck): end.
  setInterval(() => {
    let inode = -1;
    try {
      inode = fs.statSync(socketPath).ino;
    } catch (e) {}
    if (inode !== ownInode) end(0);
  }, CheckMs).unref();
});
