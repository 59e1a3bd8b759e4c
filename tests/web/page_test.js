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
const hasCopyrightOption = runDetached(folder(), ['--help']).stdout.includes('--copyright');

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
    assert.ok(rows.includes('SONG.REC => SONG.MID'), rows.join('\n'));
    assert.ok(rows.includes('Copyright:(c) 2026 Tape Club'), rows.join('\n'));
  });

  test('Backspace and a UTF-8 character at the prompt', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'EDIT.REC'), recording('903C40 F806 803C00'));
    await setChoices();
    const [run] = await convert([path.join(dir, 'EDIT.REC')], async () => {
      await waitForScreen(page, 'Copyright:');
      await type('Jo', 'key:Backspace', 'é', 'x', 'key:Backspace', '€', 'key:Enter');
    });
    fs.renameSync(path.join(dir, 'EDIT.REC'), path.join(dir, 'LINUX.REC'));
    const linux = runDetached(dir, ['LINUX.REC'], 'Jé€\n');
    assert.equal(run.status, linux.status);
    assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'LINUX.MID')));
    assert.ok((await screenRows(page)).includes('Copyright:Jé€'));
  });

  test('five recordings with the copyright filled in give the Linux build\'s bytes and statuses',
       { skip: !hasCopyrightOption && 'the Linux build has no -c option yet' }, async () => {
    const dir = folder();
    const cases = {
      'NOTES.REC': recording('903C40 F806 3E40 F803 803C00 F806 803E00'),
      'SYSEX.REC': recording('F0 7E 7F 09 01 F7 F806 C005 F806'),
      'SLOW.REC': recording('903C40', { tempo: 0, tempoText: '3\x9b' }),
      'TEXT.REC': recording('903C40 F806 803C00', { tempo: 0, tempoText: '90\x9b', title: 'Dance\x9b' }),
      'EMPTY.REC': recording(''),
    };
    for (const [name, bytes] of Object.entries(cases)) fs.writeFileSync(path.join(dir, name), bytes);
    await setChoices({ copyright: '(c) Every Take' });
    const shown = await convert(Object.keys(cases).map((name) => path.join(dir, name)));
    const linuxDir = folder();
    for (const [i, name] of Object.keys(cases).entries()) {
      fs.writeFileSync(path.join(linuxDir, name), cases[name]);
      const linux = runDetached(linuxDir, ['-c', '(c) Every Take', name]);
      assert.equal(shown[i].status, linux.status, name);
      const output = path.join(linuxDir, name.replace('.REC', '.MID'));
      if (fs.existsSync(output)) assert.deepEqual(await downloaded(page, shown[i].downloads[0].href), fs.readFileSync(output), name);
      else assert.deepEqual(shown[i].downloads, [], name);
    }
  });

  test('a trace stepped with Enter shows the Linux build\'s bottom rows', async () => {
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
          assert.deepEqual((await screenRows(page)).slice(19), linux.rows().slice(19), `at ${shown}`);
          await type('key:Enter');
          await linux.keys('Enter');
        }
      });
      assert.equal(run.status, await linux.status());
      assert.deepEqual((await screenRows(page)).slice(19), linux.rows().slice(19), 'at the end');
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
        assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'STOP.MID')));
      } finally {
        linux.close();
      }
    });
  }

  test('a cut recording gives Runtime error 100, as the Linux build does', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'CUT.REC'), recording('903C40 F806 80'));
    await setChoices();
    const [run] = await convert([path.join(dir, 'CUT.REC')], async () => {
      await waitForScreen(page, 'Copyright:');
      await type('key:Enter');
    });
    const linux = runDetached(dir, ['CUT.REC'], '\n');
    assert.equal(run.status, 100);
    assert.equal(linux.status, 100);
    const line = linux.stdout.split('\n').find((l) => l.startsWith('Runtime error 100'));
    assert.ok((await screenRows(page)).includes(line), line);
    assert.deepEqual(await downloaded(page, run.downloads[0].href), fs.readFileSync(path.join(dir, 'CUT.MID')));
  });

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
    const [run] = await convert([path.join(dir, 'LARGE.REC')], async () => {
      await waitForScreen(page, 'Copyright:');
      await type('key:Enter');
      const started = Date.now();
      while ((await runs(page)).length === seen) {
        progressSeen.push(await page.$eval('#progress', (p) => p.textContent));
        await sleep(200);
      }
      console.log(`# 64 MiB converted in the page in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    }, 120000);
    assert.equal(run.status, linux.status);
    const digest = await downloadedDigest(page, run.downloads[0].href);
    const expected = fs.readFileSync(path.join(dir, 'LARGE.MID'));
    assert.equal(digest.length, expected.length);
    assert.equal(digest.sha256, require('crypto').createHash('sha256').update(expected).digest('hex'));
    assert.ok(progressSeen.some((text) => /^LARGE\.REC: [\d.]+ MiB of 64\.0 MiB read$/.test(text)), progressSeen.join('\n'));
  });

  test('the stop button ends a long conversion with 255', async () => {
    const dir = folder();
    fs.writeFileSync(path.join(dir, 'LONG.REC'), largeRecording());
    await setChoices({ copyright: hasCopyrightOption ? 'x' : '' });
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
    const [run] = await convert([path.join(dir, 'LONG.REC')], async () => {
      if (!hasCopyrightOption) {
        await waitForScreen(page, 'Copyright:');
        await type('key:Enter');
      }
    }, 120000);
    assert.equal(run.status, 255);
    const rows = await screenRows(page);
    assert.ok(rows.some((row) => row.endsWith('^C')), rows.join('\n'));
    assert.equal(run.downloads.length, 1);
    assert.equal((await downloaded(page, run.downloads[0].href)).subarray(0, 4).toString(), 'MThd');
  });
});
