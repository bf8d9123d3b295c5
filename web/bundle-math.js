// Builds the MathJax bundle that the app's JavaScript engine (Qt 6.4 V4) evaluates, from
// math-entry.js with esbuild. V4 has no globalThis: the banner names the global object.
// Usage: node bundle-math.js <out.js>
'use strict';
const path = require('path');
const esbuild = require('esbuild');

const out = process.argv[2];
if (!out) {
  console.error('usage: node bundle-math.js <out.js>');
  process.exit(2);
}
esbuild.buildSync({
  entryPoints: [path.join(__dirname, 'math-entry.js')],
  bundle: true,
  format: 'iife',
  target: 'es2016',
  minify: true,
  logLevel: 'warning',
  banner: { js: 'var globalThis = this;' },
  outfile: out,
});
