'use strict';
// The page: the program's 80x25 screen, drawn from the frames its worker
// posts, the keys typed as the bytes a terminal sends, and the file offered
// as a download of its exact bytes.
(() => {
  const ROWS = 25, PART_BYTES = 8 * 1024 * 1024;
  const screen = document.getElementById('screen');
  const typing = document.getElementById('typing');
  const progress = document.getElementById('progress');
  const download = document.getElementById('download');
  const words = document.getElementById('words');
  const consoleText = document.getElementById('console');
  const rows = [];
  for (let r = 0; r < ROWS; ++r) rows.push(screen.appendChild(document.createElement('div')));
  const cursor = screen.appendChild(document.createElement('span'));
  cursor.id = 'cursor';

  const workerUrl = URL.createObjectURL(new Blob([document.getElementById('worker').textContent],
                                                 {type: 'text/javascript'}));
  const moduleBytes = (async () => {
    const packed = Uint8Array.from(atob(document.getElementById('module').textContent.trim()), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer();
  })();

  // What the page shows, for whoever reads it (the tests too).
  // `sent` keys were sent to the worker, which waits for more once it has
  // taken them all (`taken`).
  const state = {grid: [], row: 1, column: 1, done: 0, total: 0, status: null, words: '', name: null, size: 0,
                 console: '', url: null, sent: 0, taken: -1, frames: 0};
  window.quorvex = state;
  let worker = null, parts = [], pending = [], pendingSize = 0, cutAt = -1, glyphTable = '';

  function draw(frame) {
    const lines = frame.rows.split('\n');
    state.grid = lines.slice(0, ROWS).map((line) => Array.from(line));
    for (let r = 0; r < ROWS; ++r) rows[r].textContent = lines[r];
    state.row = frame.row;
    state.column = frame.column;
    cursor.style.left = `calc(4px + ${frame.column - 1}ch)`;
    cursor.style.top = `calc(4px + ${frame.row - 1} * 1.17em + 0.95em)`;
    state.done = frame.done;
    state.total = frame.total;
    progress.hidden = frame.total < 100000;
    if (frame.total > 0) progress.value = frame.done / frame.total;
  }

  // The file's bytes, kept in parts of at most 8 MiB.
  function keep(bytes) {
    pending.push(bytes);
    pendingSize += bytes.length;
    state.size += bytes.length;
    if (pendingSize >= PART_BYTES) {
      parts.push(new Blob(pending));
      pending = [];
      pendingSize = 0;
    }
  }

  function offer() {
    if (state.name === null) return;
    let file = new Blob([...parts, ...pending], {type: 'text/html'});
    if (cutAt >= 0) file = file.slice(0, cutAt);
    state.size = file.size;
    state.url = URL.createObjectURL(file);
    download.href = state.url;
    download.download = state.name;
    download.textContent = `Download ${state.name} (${file.size} bytes)`;
    download.hidden = false;
  }

  function ended(status, text) {
    state.status = status;
    state.words = text;
    words.textContent = text;
    progress.hidden = true;
    if (worker) worker.terminate();
    worker = null;
    offer();
  }

  function receive(event) {
    const m = event.data;
    if (m.type === 'begin') {
      parts = []; pending = []; pendingSize = 0; cutAt = -1;
      state.name = null; state.size = 0; state.console = '';
      consoleText.hidden = true;
    } else if (m.type === 'frame') {
      if (m.total > 0) ++state.frames;  // frames while entries are made
      draw(m);
    } else if (m.type === 'file') {
      state.name = m.name.split('/').pop();
    } else if (m.type === 'bytes') {
      keep(m.bytes);
    } else if (m.type === 'cut') {
      cutAt = m.size;
    } else if (m.type === 'console') {
      state.console += m.text;
      consoleText.textContent = state.console;
      consoleText.hidden = false;
    } else if (m.type === 'glyphs') {
      glyphTable = m.text;
    } else if (m.type === 'waiting') {
      state.taken = m.keys;
    } else if (m.type === 'ended') {
      ended(m.status, m.words);
    }
  }

  async function start() {
    if (worker) worker.terminate();
    if (state.url) URL.revokeObjectURL(state.url);
    Object.assign(state, {status: null, words: '', name: null, size: 0, console: '', url: null, sent: 0, taken: -1,
                          frames: 0});
    download.hidden = true;
    words.textContent = '';
    worker = new Worker(workerUrl);
    worker.onmessage = receive;
    // Should the module fail (a browser without what it needs), the run
    // ends with the program's internal error, not a screen that waits.
    worker.onerror = (e) => {
      e.preventDefault();
      ended(51, `quorvex: internal error (error 51): ${e.message}\n`);
    };
    worker.postMessage({type: 'module', bytes: await moduleBytes});
    typing.focus();
  }

  // Ctrl-C or the Stop button: as a stop at a terminal, the file keeps the
  // whole lines written so far.
  function stop() {
    if (!worker || state.status !== null) return;
    ended(130, 'quorvex: stopped; the file keeps the whole lines made so far');
  }

  function send(keys) {
    if (!worker || state.status !== null || !keys.length) return;
    state.sent += keys.length;
    worker.postMessage({type: 'keys', keys});
  }
  const encoder = new TextEncoder();
  // Typed text as a terminal sends it: UTF-8, a line end as CR.
  const textKeys = (text) => Array.from(encoder.encode(text.replace(/\r\n?|\n/g, '\r')));
  const ESC = 0x1b, ESCAPE_TIME_UP = 256;
  const SPECIAL = {
    Enter: [13], Backspace: [0x7f], Escape: [ESC, ESCAPE_TIME_UP], Tab: [9],
    ArrowLeft: [ESC, 0x5b, 0x44], ArrowRight: [ESC, 0x5b, 0x43], ArrowUp: [ESC, 0x5b, 0x41],
    ArrowDown: [ESC, 0x5b, 0x42], Home: [ESC, 0x5b, 0x48], End: [ESC, 0x5b, 0x46], Delete: [ESC, 0x5b, 0x33, 0x7e],
  };
  typing.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (e.ctrlKey && !e.altKey && e.key.length === 1) {
      e.preventDefault();
      const code = e.key.toUpperCase().charCodeAt(0);
      if (code === 0x43) stop();  // C
      else if (code >= 0x40 && code <= 0x5f) send([code & 0x1f]);
      return;
    }
    if (SPECIAL[e.key]) {
      e.preventDefault();
      send(SPECIAL[e.key]);
    }
  });
  // Characters, an input method's text and pasted text come as input.
  typing.addEventListener('input', () => {
    send(textKeys(typing.value));
    typing.value = '';
  });
  screen.addEventListener('click', () => typing.focus());
  document.getElementById('stop').addEventListener('click', stop);
  document.getElementById('again').addEventListener('click', start);
  state.type = (text) => send(textKeys(text));  // for the tests: keys as typed
  // The screen's 256 glyphs, as the module shows the bytes 0 to 255.
  state.glyphs = () => glyphTable;
  state.keys = send;
  state.stop = stop;
  start();
})();
