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
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto('file://' + path.resolve(html));
  await page.waitForFunction(() => document.body.dataset.idle === 'yes');
  return {
    browser, page, problems,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { openPage, root };
