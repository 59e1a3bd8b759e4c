// The page around the program: the terminal, the choices, and one run of the
// program per chosen recording, each in a fresh instance of the module
// (a run ends by exiting), with the recording written into its in-memory
// file system first and the MIDI file it wrote offered for download after.
'use strict';
(function () {
  const terminal = new Terminal({ cols: 80, rows: 25, scrollback: 0, fontFamily: 'monospace' });
  terminal.open(document.getElementById('terminal'));
  const recordings = document.getElementById('recordings');
  const copyright = document.getElementById('copyright');
  const trace = document.getElementById('trace');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');
  const runs = document.getElementById('runs');
  const encoder = new TextEncoder();
  const kInterrupt = 3;

  // The keyboard as the running program sees it.
  let running = false;
  let lineMode = false;  // a line is read: Ctrl-C is a byte, as in raw mode
  let stopNoted = false; // the interrupt key outside a line read
  let keys = [];         // bytes typed and not read yet
  let waiter = null;     // the program's pending key read

  function deliver() {
    if (waiter === null || keys.length === 0) return;
    const pending = waiter;
    waiter = null;
    clearTimeout(pending.timer);
    pending.resolve(keys.shift());
  }

  function interrupt() {
    if (!running) return;
    if (lineMode) {
      keys.push(kInterrupt);
      deliver();
    } else {
      stopNoted = true;
    }
  }

  terminal.onData(function (data) {
    if (!running) return;
    for (const byte of encoder.encode(data)) {
      if (byte === kInterrupt && !lineMode) stopNoted = true;
      else keys.push(byte);
    }
    deliver();
  });
  document.getElementById('stop').addEventListener('click', function () {
    interrupt();
    terminal.focus();
  });

  // A task of its own for the page, without the delay a chain of timers gets.
  const turns = new MessageChannel();
  const turnsWaiting = [];
  turns.port1.onmessage = function () { turnsWaiting.shift()(); };
  function pageTurn() {
    return new Promise(function (resolve) {
      turnsWaiting.push(resolve);
      turns.port2.postMessage(0);
    });
  }

  function mebibytes(bytes) { return (bytes / 1048576).toFixed(1) + ' MiB'; }

  // What the program's console device and host reads call.
  function deviceFunctions(name, size) {
    return {
      tapemillTerminalWrite: function (bytes) { terminal.write(bytes); },
      tapemillNextByte: function (waitMs) {
        return new Promise(function (resolve) {
          waiter = { resolve: resolve, timer: null };
          if (waitMs >= 0) {
            waiter.timer = setTimeout(function () { waiter = null; resolve(-1); }, waitMs);
          }
          deliver();
        });
      },
      tapemillLineMode: function (reading) {
        lineMode = reading;
        if (reading && stopNoted) {
          stopNoted = false;
          keys.unshift(kInterrupt);
        }
      },
      tapemillDiscardKeys: function () { keys = []; },
      tapemillPageTurn: async function (bytesRead) {
        progress.textContent = name + ': ' + mebibytes(Math.min(bytesRead, size)) + ' of ' + mebibytes(size) + ' read';
        await pageTurn();
        const stop = stopNoted;
        stopNoted = false;
        return stop;
      },
    };
  }

  // Text the program writes to standard output and standard error shows in
  // the terminal too, as at a shell.
  function showLine(text) { terminal.write(text + '\r\n'); }

  function shellLine(words) {
    const quoted = words.map(function (word) { return /^[\w.\/-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'"; });
    // The program's screen starts with the cursor on the bottom row.
    terminal.write('\x1b[25;1H$ ' + quoted.join(' ') + '\r\n');
  }

  function listing(FS) {
    return FS.readdir('/').filter(function (entry) { return FS.isFile(FS.stat('/' + entry).mode); });
  }

  function offer(item, name, bytes) {
    const link = document.createElement('a');
    link.className = 'download';
    link.download = name;
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'audio/midi' }));
    link.textContent = name + ' (' + bytes.length + ' bytes)';
    item.appendChild(link);
  }

  async function runOne(file) {
    const recording = new Uint8Array(await file.arrayBuffer());
    const name = file.name.replace(/[\/\\]/g, '_');
    const words = [];
    if (copyright.value !== '') words.push('-c', copyright.value);
    if (name.startsWith('-')) words.push('--');  // a name, not an option, as one types it at a shell
    words.push(name);
    if (trace.checked) words.push('/t');
    keys = [];
    stopNoted = false;
    lineMode = false;
    running = true;
    progress.textContent = '';
    let ended;
    const exited = new Promise(function (resolve) { ended = resolve; });
    const settings = deviceFunctions(name, recording.length);
    settings.noInitialRun = true;
    settings.print = showLine;
    settings.printErr = showLine;
    settings.stdin = function () { return null; };
    settings.onExit = function (code) { ended(code); };
    settings.onAbort = function () { ended('aborted'); };
    const program = await createTapemill(settings);
    program.FS.writeFile('/' + name, recording);
    const before = new Set(listing(program.FS));
    shellLine(['tapemill'].concat(words));
    terminal.focus();
    try {
      program.callMain(words);
    } catch (error) {
      if (!isExit(error)) ended('aborted');
    }
    const code = await exited;
    running = false;
    lineMode = false;
    if (waiter !== null) clearTimeout(waiter.timer);
    waiter = null;
    status.textContent = 'exit ' + code;
    const item = document.createElement('li');
    item.dataset.status = String(code);
    item.textContent = name + ': exit ' + code;
    for (const entry of listing(program.FS)) {
      if (!before.has(entry)) offer(item, entry, program.FS.readFile('/' + entry));
    }
    runs.appendChild(item);
  }

  // A run that ends after a key read or a page turn ends by an exception
  // (the exit) thrown from the callback that resumed it; its status has
  // reached onExit already, so it is no error of the page.
  function isExit(error) { return error !== null && typeof error === 'object' && error.name === 'ExitStatus'; }
  window.addEventListener('unhandledrejection', function (event) { if (isExit(event.reason)) event.preventDefault(); });
  window.addEventListener('error', function (event) { if (isExit(event.error)) event.preventDefault(); });

  let queue = Promise.resolve();
  recordings.addEventListener('change', function () {
    const files = Array.from(recordings.files);
    recordings.value = '';
    for (const file of files) queue = queue.then(function () { return runOne(file); });
    queue = queue.then(function () { document.body.dataset.idle = 'yes'; });
    document.body.dataset.idle = 'no';
  });
  document.body.dataset.idle = 'yes';
})();
