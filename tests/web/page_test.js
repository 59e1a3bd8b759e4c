// The web page (build/web/tapemill.html, opened from file://) in headless
// Chromium, against the Linux build: the same bytes, statuses and screens.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { after, before, beforeEach, describe, test } = require('node:test');
const { openPage, downloaded, downloadedDigest, runs, screenRows, waitForRuns, waitForScreen } = require('./page');
const { program, folder, runDetached, Tmux, recording, sleep } = require('./linux_build');

const root = path.resolve(__dirname, '../..');
const html = process.env.TAPEMILL_PAGE || path.join(root, 'build/web/tapemill.html');
const example = path.join(root, 'examples/SONG.REC');

describe('the page', () => {
  let opened;
  let page;
  let seen;  // runs the page has shown so far
  before(async () => {
    assert.ok(program, 'the Linux build (make build) is there to compare with');
    opened = await openPage(html);
  });
  beforeEach(async () => {
    page = await opened.fresh();
  });
  after(async () => {
    assert.deepEqual(opened.problems, [], 'the page raised no errors');
    await opened.close();
  });

  async function setChoices({ copyright = '', trace = false } = {}) {
    await page.$eval('#copyright', (field, text) => { field.value = text; }, copyright);
    await page.$eval('#trace', (box, on) => { box.checked = on; }, trace);
  }

  // Chooses the recordings (paths) and returns the runs they give, once
  // `steps` (the typing of the dialogue) has run.
  async function convert(paths, steps = async () => {}, timeout = 30000) {
    seen = (await runs(page)).length;
    await (await page.$('#recordings')).uploadFile(...paths);
    try {
      await steps();
    } catch (error) {
      // The runs left waiting end, so that the next test starts on an idle page.
      for (let i = 0; i < 100 && await page.evaluate(() => document.body.dataset.idle !== 'yes'); ++i) {
        await page.click('#stop');
        await sleep(100);
      }
      throw error;
    }
    return (await waitForRuns(page, seen + paths.length, timeout)).slice(seen);
  }

  async function type(...keys) {
    for (const key of keys) {
      if (key.startsWith('key:')) await page.keyboard.press(key.slice(4));
      else await page.keyboard.type(key);
      await sleep(150);  // longer than the wait that tells an Esc from an escape sequence
    }
  }

  test('the example with a typed copyright gives the Linux build\'s bytes', async () => {
    await setChoices();
    const [run] = await convert([example], async () => {
      await waitForScreen(page, 'Copyright:');
      await type('(c) 2026 Tape Club', 'key:Enter');
    });
    const dir = folder();
    fs.copyFileSync(example, path.join(dir, 'SONG.REC'));
    const linux = runDetached(dir, ['SONG.REC'], '(c) 2026 Tape Club\n');
    assert.equal(run.status, linux.status);
    assert.equal(await page.$eval('#status', (s) => s.textContent), `exit ${linux.status}`);
    assert.deepEqual(run.downloads.map((d) => d.name), ['SONG.MID']);
    assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'SONG.MID')));
    const rows = await screenRows(page);
    assert.equal(rows.length, 25);
    assert.ok(rows.includes('SONG.REC => SONG.MID'), rows.join('\n'));
    assert.ok(rows.includes('Copyright:(c) 2026 Tape Club'), rows.join('\n'));
  });

  test('Backspace and UTF-8 characters at the prompt show and give what they do in a terminal', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'EDIT.REC'), recording('903C40 F806 803C00'));
    const linux = new Tmux(dir, ['EDIT.REC']);
    try {
      await setChoices();
      // Two-byte, three-byte, double-width and combining characters, each
      // also erased: [typed in the page, sent to tmux].
      const keys = [['Jo', 'Jo'], ['key:Backspace', 'BSpace'], ['é', 'é'], ['x', 'x'], ['key:Backspace', 'BSpace'],
                    ['日', '日'], ['key:Backspace', 'BSpace'], ['€日', '€日'], ['e\u0301', 'e\u0301'],
                    ['key:Backspace', 'BSpace'], ['\u0301', '\u0301'], ['日', '日'], ['key:Backspace', 'BSpace']];
      const [run] = await convert([path.join(dir, 'EDIT.REC')], async () => {
        await waitForScreen(page, 'Copyright:');
        await linux.waitFor('Copyright:');
        for (const [typed, sent] of keys) {
          await type(typed);
          await linux.keys(...(sent === 'BSpace' ? [sent] : ['-l', sent]));
        }
        assert.deepEqual(await screenRows(page), linux.rows(), 'before Enter');
        await type('key:Enter');
        await linux.keys('Enter');
      });
      assert.equal(run.status, await linux.status());
      assert.deepEqual(await screenRows(page), linux.rows(), 'at the end');
      assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'EDIT.MID')));
    } finally {
      linux.close();
    }
  });

  // The files a run of the Linux build added to `dir`.
  function written(dir, run) {
    const before = new Set(fs.readdirSync(dir));
    const result = run();
    return { ...result, files: fs.readdirSync(dir).filter((name) => !before.has(name)).sort() };
  }

  test('five recordings with the copyright filled in give the Linux build\'s bytes and statuses', async () => {
    const dir = folder();
    const cases = {
      'NOTES.REC': recording('903C40 F806 3E40 F803 803C00 F806 803E00'),
      'sysex.rec': recording('F0 7E 7F 09 01 F7 F806 C005 F806'),
      'SLOW.REC': recording('903C40', { tempo: 0, tempoText: '3\x9b' }),
      'TEXT.REC': recording('903C40 F806 803C00', { tempo: 0, tempoText: '90\x9b', title: 'Dance\x9b' }),
      '-EMPTY.REC': recording(''),
    };
    for (const [name, bytes] of Object.entries(cases)) fs.writeFileSync(path.join(dir, name), bytes);
    await setChoices({ copyright: '(c) Every Take' });
    const shown = await convert(Object.keys(cases).map((name) => path.join(dir, name)));
    const linuxDir = folder();
    for (const [i, name] of Object.keys(cases).entries()) {
      fs.writeFileSync(path.join(linuxDir, name), cases[name]);
      const linux = written(linuxDir, () => runDetached(linuxDir, ['-c', '(c) Every Take', '--', name]));
      assert.equal(shown[i].status, linux.status, name);
      assert.deepEqual(shown[i].downloads.map((d) => d.name), linux.files, name);
      for (const [j, file] of linux.files.entries()) {
        assert.deepEqual(await downloaded(page, shown[i].downloads[j].href), fs.readFileSync(path.join(linuxDir, file)), name);
      }
    }
    assert.deepEqual(shown.map((run) => run.status).sort(), [0, 0, 0, 0, 1], 'one stop among the runs');
    assert.equal(await page.$eval('#status', (s) => s.textContent), `exit ${shown[4].status}`);
  });

  test('a trace stepped with Enter shows the Linux build\'s screen at every step', async () => {
    const records = '903C40 F806 803C00 F803 C005 F806 903E40 F806';
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'TRACE.REC'), recording(records));
    const linux = new Tmux(dir, ['TRACE.REC', '/t']);
    try {
      await setChoices({ trace: true });
      const [run] = await convert([path.join(dir, 'TRACE.REC')], async () => {
        await waitForScreen(page, 'Copyright:');
        await linux.waitFor('Copyright:');
        const steps = ['903C40', 'F806', '803C00', 'F803', 'C005', 'F806', '903E40', 'F806'];
        await type('key:Enter');
        await linux.keys('Enter');
        for (const shown of steps) {
          await waitForScreen(page, shown);
          await linux.waitFor(shown);
          await sleep(100);
          assert.deepEqual(await screenRows(page), linux.rows(), `at ${shown}`);
          await type('key:Enter');
          await linux.keys('Enter');
        }
      });
      assert.equal(run.status, await linux.status());
      assert.deepEqual(await screenRows(page), linux.rows(), 'at the end');
      assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'TRACE.MID')));
    } finally {
      linux.close();
    }
  });

  for (const [how, stop] of [
    ['Ctrl-C typed in the terminal', () => page.keyboard.down('Control').then(() => page.keyboard.press('c'))
                                           .then(() => page.keyboard.up('Control'))],
    ['the stop button', () => page.click('#stop')],
  ]) {
    test(`${how} during a trace wait ends with 255 and offers the bytes written`, async () => {
      const dir = folder();
      fs.writeFileSync(path.join(dir, 'STOP.REC'), recording('903C40 F806 803C00 F806 903E40'));
      const linux = new Tmux(dir, ['STOP.REC', '/t']);
      try {
        await setChoices({ trace: true });
        const [run] = await convert([path.join(dir, 'STOP.REC')], async () => {
          await waitForScreen(page, 'Copyright:');
          await linux.waitFor('Copyright:');
          for (const shown of ['', '903C40', 'F806']) {
            if (shown !== '') {
              await waitForScreen(page, shown);
              await linux.waitFor(shown);
            }
            await type('key:Enter');
            await linux.keys('Enter');
          }
          await waitForScreen(page, '803C00');
          await linux.waitFor('803C00');
          await stop();
          await linux.keys('C-c');
        });
        assert.equal(run.status, 255);
        assert.equal(await linux.status(), 255);
        const rows = await screenRows(page);
        assert.ok(rows.some((row) => row.endsWith('803C00^C')), rows.join('\n'));
        assert.deepEqual(rows, linux.rows());
        assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'STOP.MID')));
      } finally {
        linux.close();
      }
    });
  }

  for (const [name, bytes, status] of [
    ['CUT.REC', recording('903C40 F806 80'), 100],                    // cut inside a record
    ['HEADER.REC', recording('').subarray(0, 20), 100],              // cut inside the header
    ['SLOW.REC', recording('903C40', { tempo: 0, tempoText: '3\x9b' }), 1],  // a stop: tempo too slow
  ]) {
    test(`${name} shows what the Linux build shows in a terminal and ends with ${status}`, async () => {
      const dir = folder();
      fs.writeFileSync(path.join(dir, name), bytes);
      const linux = new Tmux(dir, [name]);
      try {
        await setChoices();
        const [run] = await convert([path.join(dir, name)], async () => {
          await waitForScreen(page, 'Copyright:');
          await linux.waitFor('Copyright:');
          await type('key:Enter');
          await linux.keys('Enter');
        });
        assert.equal(run.status, status);
        assert.equal(await linux.status(), status);
        const shownRows = await screenRows(page);
        assert.deepEqual(shownRows, linux.rows());
        if (status === 100) assert.ok(shownRows.some((row) => row.startsWith('Runtime error 100 at ')), shownRows.join('\n'));
        const output = path.join(dir, name.replace('.REC', '.MID'));
        assert.deepEqual(run.downloads.map((d) => d.name), fs.existsSync(output) ? [path.basename(output)] : []);
        if (fs.existsSync(output)) assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(output));
      } finally {
        linux.close();
      }
    });
  }

  // 64 MiB of notes and timing records.
  function largeRecording() {
    const unit = Buffer.from('903C40F806803C00F806'.repeat(1638), 'hex');
    const parts = [];
    for (let size = 0; size < 64 << 20; size += unit.length) parts.push(unit);
    return Buffer.concat([recording(''), ...parts]);
  }

  test('a 64 MiB recording converts in seconds, the page showing its progress', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'LARGE.REC'), largeRecording());
    const linux = runDetached(dir, ['LARGE.REC'], '\n');
    await setChoices();
    const progressSeen = [];
    let seconds;
    const [run] = await convert([path.join(dir, 'LARGE.REC')], async () => {
      await waitForScreen(page, 'Copyright:');
      // The page's clock: from the Enter that ends the prompt to the run's line in the list.
      await page.evaluate(() => {
        const list = document.getElementById('runs');
        window.enterAt = undefined;
        document.addEventListener('keydown', () => { window.enterAt = window.enterAt ?? performance.now(); }, true);
        new MutationObserver((_, watch) => { window.doneAt = performance.now(); watch.disconnect(); })
          .observe(list, { childList: true });
      });
      await page.keyboard.press('Enter');
      while ((await runs(page)).length === seen) {
        progressSeen.push(await page.$eval('#progress', (p) => p.textContent));
        await sleep(50);
      }
      seconds = await page.evaluate(() => (window.doneAt - window.enterAt) / 1000);
      console.log(`# 64 MiB converted in the page in ${seconds.toFixed(2)} s`);
    }, 120000);
    assert.ok(seconds < 10, `${seconds} s`);
    assert.equal(run.status, linux.status);
    const digest = await downloadedDigest(page, run.downloads[0].href);
    const expected = fs.readFileSync(path.join(dir, 'LARGE.MID'));
    assert.equal(digest.length, expected.length);
    assert.equal(digest.sha256, require('crypto').createHash('sha256').update(expected).digest('hex'));
    // The page drew while the program converted: more than one figure was seen.
    const figures = new Set(progressSeen.filter((text) => /^LARGE\.REC: [\d.]+ MiB of 64\.0 MiB read$/.test(text)));
    assert.ok(figures.size >= 2, progressSeen.join('\n'));
    // The page's own line, under the terminal.
    const [terminalBottom, progressTop] = await page.evaluate(() => [
      document.getElementById('terminal').getBoundingClientRect().bottom,
      document.getElementById('progress').getBoundingClientRect().top]);
    assert.ok(progressTop >= terminalBottom, `${progressTop} < ${terminalBottom}`);
  });

  test('the stop button ends a long conversion with 255', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'LONG.REC'), largeRecording());
    await setChoices({ copyright: 'x' });
    // The stop is pressed as soon as the page shows the conversion's progress.
    await page.evaluate(() => {
      const progress = document.getElementById('progress');
      const watch = new MutationObserver(() => {
        if (!progress.textContent.includes(' MiB of ')) return;
        watch.disconnect();
        document.getElementById('stop').click();
      });
      watch.observe(progress, { childList: true, characterData: true, subtree: true });
    });
    const [run] = await convert([path.join(dir, 'LONG.REC')], async () => {}, 120000);
    assert.equal(run.status, 255);
    const rows = await screenRows(page);
    assert.ok(rows.some((row) => row.endsWith('^C')), rows.join('\n'));
    assert.equal(run.downloads.length, 1);
    assert.equal((await downloaded(page, run.downloads[0].href)).subarray(0, 4).toString(), 'MThd');
  });
});
