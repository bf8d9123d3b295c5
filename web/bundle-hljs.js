// Builds the highlight.js bundle that the app's JavaScript engine (Qt 6.4 V4) evaluates: the core,
// the common languages plus dart, each wrapped as a CommonJS module, with the source rewrites that
// V4 needs (see v4-polyfill.js for the rest). Usage: node bundle-hljs.js <out.js>
'use strict';
const fs = require('fs');
const path = require('path');

const lib = path.join(__dirname, 'node_modules', 'highlight.js', 'lib');
const out = process.argv[2];
if (!out) {
  console.error('usage: node bundle-hljs.js <out.js>');
  process.exit(2);
}

// V4 has no Unicode property escapes and mishandles the `u` flag: spell the classes out and drop
// the flag on the lines that used them, and keep the grammars off unicode mode.
const LETTER = 'A-Za-z\\u00C0-\\uFFFF';
function adapt(src) {
  return src
    .split('\n')
    .map((line) => {
      if (!line.includes('\\p{')) return line;
      return line
        .replace(/\\p\{(L|XID_Start)\}/g, LETTER)
        .replace(/\\p\{XID_Continue\}\*/g, `[${LETTER}0-9_]*`)
        .replace(/\/u(?=[,);\s])/g, '/');
    })
    .join('\n')
    .replace(/unicodeRegex: true/g, 'unicodeRegex: false')
    // V4 turns `__proto__: null` in a literal into an own property that deepFreeze trips over.
    .replace(/__proto__: null,/g, '');
}

function moduleText(file) {
  const src = adapt(fs.readFileSync(path.join(lib, file), 'utf8'));
  return `(function () {\nvar module = { exports: {} }; var exports = module.exports;\n${src}\nreturn module.exports;\n})()`;
}

const common = fs.readFileSync(path.join(lib, 'common.js'), 'utf8');
const languages = [...common.matchAll(/registerLanguage\('([^']+)', require\('\.\/languages\/([^']+)'\)\)/g)]
  .map((m) => [m[1], m[2]]);
languages.push(['dart', 'dart']);

let text = fs.readFileSync(path.join(__dirname, 'v4-polyfill.js'), 'utf8');
text += `\nvar hljs = ${moduleText('core.js')};\n`;
for (const [name, file] of languages) {
  text += `hljs.registerLanguage(${JSON.stringify(name)}, ${moduleText(`languages/${file}.js`)});\n`;
}
fs.mkdirSync(path.dirname(out), { recursive: true });
fs.writeFileSync(out, text);
