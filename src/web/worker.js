'use strict';
// The program in a Web Worker: its module, the screen, keys and end the
// page gives it, and the few WASI calls it makes. The file it writes is
// posted to the page as it is written, whole lines at a time; "CONS:" is
// posted as text; standard error is said by the run's end.
//
// A key not typed yet cannot be waited for here: the module's request for
// one ends the run where it stands, and the run is made again from the
// start, with every key so far, when the next one comes. The answers are
// the program's whole input, so the screen is the same each time.

let program = null;  // the compiled module
let keys = [];       // every byte typed so far (256: a lone Esc's time is up)
let finished = false;

class WantsKey {}
class Exited {
  constructor(status) { this.status = status; }
}

const ERRNO_BADF = 8;
const PREOPENS = ['/', '.'];  // descriptors 3 and 4: names resolve against them
const FIRST_FILE = 3 + PREOPENS.length;

// One run of the program with the keys so far.
function run() {
  let memory = null;
  let next = 0;
  const files = new Map();  // descriptor: the file's name
  let nextFile = FIRST_FILE;
  const view = () => new DataView(memory.buffer);
  const bytes = (at, size) => new Uint8Array(memory.buffer, at, size);
  const text = (at, size) => new TextDecoder().decode(bytes(at, size));
  // The bytes of an iovec list, copied out of the module's memory.
  const gather = (iovs, count) => {
    const parts = [];
    let total = 0;
    for (let i = 0; i < count; ++i) {
      const at = view().getUint32(iovs + 8 * i, true), size = view().getUint32(iovs + 8 * i + 4, true);
      parts.push(bytes(at, size));
      total += size;
    }
    const all = new Uint8Array(total);
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all;
  };
  const wasi = {
    args_sizes_get: (count, size) => { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
    args_get: () => 0,
    environ_sizes_get: (count, size) => { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
    environ_get: () => 0,
    fd_prestat_get: (fd, at) => {
      const name = PREOPENS[fd - 3];
      if (name === undefined) return ERRNO_BADF;
      view().setUint8(at, 0);  // a directory
      view().setUint32(at + 4, name.length, true);
      return 0;
    },
    fd_prestat_dir_name: (fd, at, size) => {
      bytes(at, size).set(new TextEncoder().encode(PREOPENS[fd - 3]));
      return 0;
    },
    fd_fdstat_get: (fd, at) => {
      const v = view();
      v.setUint8(at, fd < 3 ? 2 : fd < FIRST_FILE ? 3 : 4);  // character device, directory, regular file
      v.setUint16(at + 2, 0, true);
      v.setBigUint64(at + 8, 0xffffffffffffffffn, true);
      v.setBigUint64(at + 16, 0xffffffffffffffffn, true);
      return 0;
    },
    path_open: (dir, lookup, path, size, open, base, inheriting, flags, at) => {
      const fd = nextFile++;
      files.set(fd, text(path, size));
      postMessage({type: 'file', name: text(path, size)});
      view().setUint32(at, fd, true);
      return 0;
    },
    fd_write: (fd, iovs, count, written) => {
      const data = gather(iovs, count);
      view().setUint32(written, data.length, true);  // before its buffer goes to the page
      if (files.has(fd)) postMessage({type: 'bytes', bytes: data}, [data.buffer]);
      return 0;
    },
    fd_seek: (fd, offset, whence, at) => { view().setBigUint64(at, 0n, true); return 0; },
    fd_filestat_set_size: (fd, size) => { postMessage({type: 'cut', size: Number(size)}); return 0; },
    fd_close: (fd) => { files.delete(fd); return 0; },
    clock_time_get: (id, precision, at) => {
      view().setBigUint64(at, BigInt(Math.round(performance.now() * 1e6)), true);
      return 0;
    },
    proc_exit: (status) => { throw new Exited(status); },
  };
  const page = {
    show: (rows, size, row, column, done, total) =>
      postMessage({type: 'frame', rows: text(rows, size), row, column, done, total}),
    next_key: () => {
      if (next < keys.length) return keys[next++];
      throw new WantsKey();
    },
    console: (line, size) => postMessage({type: 'console', text: text(line, size)}),
    ended: (status, words, size) => {
      finished = true;
      postMessage({type: 'ended', status, words: text(words, size)});
    },
  };
  const instance = new WebAssembly.Instance(program, {wasi_snapshot_preview1: wasi, quorvex: page});
  memory = instance.exports.memory;
  postMessage({type: 'begin'});
  try {
    instance.exports._start();
  } catch (e) {
    if (e instanceof WantsKey) postMessage({type: 'waiting', keys: keys.length});
    else if (!(e instanceof Exited)) throw e;
  }
}

// The module's own glyph table, for the page. Nothing else runs: every
// call but this one fails (EBADF).
function glyphs() {
  const none = () => ERRNO_BADF;
  const stubs = new Proxy({}, {get: () => none});
  const instance = new WebAssembly.Instance(program, {wasi_snapshot_preview1: stubs, quorvex: stubs});
  const at = instance.exports.glyphs();
  const memory = new Uint8Array(instance.exports.memory.buffer);
  const end = memory.indexOf(0, at);
  postMessage({type: 'glyphs', text: new TextDecoder().decode(memory.subarray(at, end))});
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'module') {
    program = new WebAssembly.Module(message.bytes);
    keys = [];
    finished = false;
    glyphs();
    run();
  } else if (message.type === 'keys' && !finished) {
    keys.push(...message.keys);
    run();
  }
};
