// Makes the one-file page: each "@inline NAME" line of the template becomes
// the file given for NAME, so that the page needs nothing beside it.
// Usage: node assemble_page.js TEMPLATE OUTPUT NAME=PATH...
'use strict';
const fs = require('fs');
const [template, output, ...pairs] = process.argv.slice(2);
const files = new Map(pairs.map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));
const text = fs.readFileSync(template, 'utf8');
const used = new Set();
const page = text.replace(/^(?:\/\*|\/\/)?@inline (\S+?)(?:\*\/)?$/gm, (line, name) => {
  if (!files.has(name)) throw new Error(`no file given for ${name}`);
  used.add(name);
  // Inside a script element the text "</script" would end it early.
  return fs.readFileSync(files.get(name), 'utf8').replace(/<\/(script|style)/gi, '<\\/$1');
});
const unused = [...files.keys()].filter((name) => !used.has(name));
if (unused.length > 0) throw new Error(`not in the template: ${unused.join(' ')}`);
fs.writeFileSync(output, page);
