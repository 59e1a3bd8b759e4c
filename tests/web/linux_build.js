// The Linux build, whose bytes, statuses and screens the page must give:
// runs without a terminal (a new session, so /dev/tty cannot be opened,
// standard input the copyright line) and runs in tmux at 80 x 25.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '../..');
const program = process.env.TAPEMILL_LINUX_PROGRAM ||
  [path.join(root, 'build/release/tapemill'), path.join(root, 'build/dev/tapemill')].find((p) => fs.existsSync(p));

// A scratch folder of the test run's own, removed when the run ends.
const folders = [];
function folder() {
  folders.push(fs.mkdtempSync(path.join(os.tmpdir(), 'tapemill-web-')));
  return folders[folders.length - 1];
}
process.on('exit', () => {
  for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true });
});

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// Runs the Linux build in `dir` on `args`; its status, standard output and the files it wrote.
function runDetached(dir, args, stdin = '') {
  const result = spawnSync(program, args, { cwd: dir, input: stdin, detached: true, timeout: 60000 });
  return { status: result.status, stdout: result.stdout.toString() };
}

let servers = 0;

function quoted(word) { return `'${word.replace(/'/g, "'\\''")}'`; }

// The command line as the page shows it before a run: bare words as they
// are, others in single quotes.
function shellLine(words) {
  return '$ ' + words.map((word) => (/^[\w.\/-]+$/.test(word) ? word : quoted(word))).join(' ');
}

// One tmux server of our own with an 80 x 25 pane running the Linux build,
// started as the page starts a run: the command line on the bottom row,
// where a shell that has filled the screen has its cursor.
class Tmux {
  constructor(dir, args) {
    this.dir = dir;
    this.socket = `tapemill-web-${process.pid}-${servers++}`;
    const command = [program, ...args].map(quoted).join(' ');
    const shown = quoted(shellLine(['tapemill', ...args]));
    this.tmux('new-session', '-d', '-x', '80', '-y', '25', 'bash', '-c',
              `trap : INT; cd '${dir}'; printf '\\033[25;1H%s\\r\\n' ${shown}; ${command}; echo $? > status; sleep 600`);
  }

  tmux(...args) {
    const result = spawnSync('tmux', ['-u', '-L', this.socket, '-f', '/dev/null', ...args],
                             { env: { ...process.env, LC_ALL: 'C.UTF-8' } });
    if (result.status !== 0) throw new Error(`tmux ${args[0]}: ${result.stderr}`);
    return result.stdout.toString();
  }

  async keys(...keys) {
    this.tmux('send-keys', '-t', '0', ...keys);
    await sleep(250);  // longer than the wait that tells an Esc from an escape sequence
  }

  rows() {
    const lines = this.tmux('capture-pane', '-p', '-t', '0').split('\n').slice(0, 25).map((line) => line.trimEnd());
    while (lines.length < 25) lines.push('');
    return lines;
  }

  async waitFor(text, timeout = 10000) {
    for (const deadline = Date.now() + timeout; Date.now() < deadline; await sleep(50)) {
      if (this.rows().some((row) => row.includes(text))) return;
    }
    throw new Error(`${JSON.stringify(text)} never appeared in tmux:\n${this.rows().join('\n')}`);
  }

  async status(timeout = 10000) {
    const file = path.join(this.dir, 'status');
    for (const deadline = Date.now() + timeout; Date.now() < deadline; await sleep(50)) {
      if (fs.existsSync(file) && fs.readFileSync(file, 'utf8').endsWith('\n')) return Number(fs.readFileSync(file, 'utf8'));
    }
    throw new Error(`the Linux build did not end:\n${this.rows().join('\n')}`);
  }

  close() { spawnSync('tmux', ['-L', this.socket, 'kill-server']); }
}

// A recording: the 48-byte header (tempo byte, tempo text, title) and the records.
function recording(records, { tempo = 120, tempoText = '', title = 'T\x9b' } = {}) {
  const header = Buffer.alloc(48);
  header[0] = tempo;
  Buffer.from(tempoText, 'latin1').copy(header, 1, 0, 4);
  Buffer.from(title, 'latin1').copy(header, 5, 0, 43);
  return Buffer.concat([header, Buffer.from(records.replace(/\s+/g, ''), 'hex')]);
}

module.exports = { program, folder, runDetached, Tmux, recording, sleep };
