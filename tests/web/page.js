// The page in headless Chromium, driven through puppeteer-core: Debian's
// chromium, a profile of its own, never a browser download.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { createRequire } = require('module');

const root = path.resolve(__dirname, '../..');
const puppeteer = createRequire(path.join(root, 'web/package.json'))('puppeteer-core');

async function openPage(html) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapemill-chromium-'));
  const args = ['--no-first-run', '--disable-gpu', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile, args,
  });
  const problems = [];
  const opened = {
    browser, problems, page: null,
    // A new page for each test, so that no test sees another's screen.
    async fresh() {
      if (opened.page !== null) await opened.page.close();
      opened.page = await browser.newPage();
      opened.page.on('pageerror', (error) => problems.push(String(error)));
      // Everything the page needs is inside it: offline, it asks for no file
      // but itself, only for the downloads it made (blob:) and data: URLs.
      const url = 'file://' + path.resolve(html);
      await opened.page.setOfflineMode(true);
      opened.page.on('request', (request) => {
        if (request.url() !== url && !/^(blob|data):/.test(request.url())) problems.push(`requested ${request.url()}`);
      });
      await opened.page.goto(url);
      await opened.page.waitForFunction(() => document.body.dataset.idle === 'yes');
      return opened.page;
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
  return opened;
}

module.exports = { openPage, root };

// What the page shows of its runs, in order: the recording's name, the exit
// status, and the MIDI files offered.
async function runs(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#runs li')).map((item) => ({
    text: item.firstChild.textContent,
    status: Number(item.dataset.status),
    downloads: Array.from(item.querySelectorAll('a.download')).map((link) => ({ name: link.download, href: link.href })),
  })));
}

async function waitForRuns(page, count, timeout = 30000) {
  await page.waitForFunction((n) => document.querySelectorAll('#runs li').length >= n && document.body.dataset.idle === 'yes',
                             { timeout }, count);
  return runs(page);
}

// The bytes behind a download link.
async function downloaded(page, href) {
  const base64 = await page.evaluate(async (url) => {
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, href);
  return Buffer.from(base64, 'base64');
}

// The SHA-256 of a download's bytes, and their number, for files too large to pass.
async function downloadedDigest(page, href) {
  return page.evaluate(async (url) => {
    const bytes = await (await fetch(url)).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return { length: bytes.byteLength, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
  }, href);
}

// The terminal's 25 rows as shown, without trailing spaces.
async function screenRows(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.xterm-rows > div'),
                                        (row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
}

async function waitForScreen(page, text, timeout = 10000) {
  try {
    await page.waitForFunction((t) => Array.from(document.querySelectorAll('.xterm-rows > div'))
      .some((row) => row.textContent.replace(/\u00a0/g, ' ').includes(t)), { timeout }, text);
  } catch (error) {
    throw new Error(`${JSON.stringify(text)} never appeared:\n${(await screenRows(page)).join('\n')}`);
  }
}

module.exports.runs = runs;
module.exports.waitForRuns = waitForRuns;
module.exports.downloaded = downloaded;
module.exports.downloadedDigest = downloadedDigest;
module.exports.screenRows = screenRows;
module.exports.waitForScreen = waitForScreen;
