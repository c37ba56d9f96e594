// Runs a WASI program as a command would run: its arguments, the current
// folder as its own, standard input, output and error, and its exit
// status as this process's.
//
//   node run_wasi.js PROGRAM.wasm [ARGUMENT ...]
'use strict';
const fs = require('node:fs');
const { WASI } = require('node:wasi');

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
  version: 'preview1',
  args: [program, ...args],
  env: {},
  preopens: { '.': process.cwd() },
  returnOnExit: true,
});
const instance = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(program)), wasi.getImportObject());
process.exitCode = wasi.start(instance);
