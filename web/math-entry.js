// The math bundle that the app's JavaScript engine (Qt 6.4 V4) evaluates: MathJax's TeX input and
// SVG output over its DOM-free adaptor, as one function texToSvg(source, display) that returns the
// SVG text, or null when the TeX does not parse (the app then shows the source). Bundled by esbuild
// at build time (see src/components/CMakeLists.txt).
'use strict';
const { mathjax } = require('mathjax-full/js/mathjax.js');
const { TeX } = require('mathjax-full/js/input/tex.js');
const { SVG } = require('mathjax-full/js/output/svg.js');
const { liteAdaptor } = require('mathjax-full/js/adaptors/liteAdaptor.js');
const { RegisterHTMLHandler } = require('mathjax-full/js/handlers/html.js');
const { AllPackages } = require('mathjax-full/js/input/tex/AllPackages.js');

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const tex = new TeX({
  // Without noundefined an unknown command is an error too, not red text.
  packages: AllPackages.filter((name) => name !== 'bussproofs' && name !== 'noundefined'),
  // A formula that does not parse is not drawn as MathJax's red error box.
  formatError: (jax, error) => {
    throw error;
  },
});
const svg = new SVG({ fontCache: 'local' });
const doc = mathjax.document('', { InputJax: tex, OutputJax: svg });

globalThis.texToSvg = function (source, display) {
  try {
    return adaptor.innerHTML(doc.convert(source, { display: !!display }));
  } catch (e) {
    return null;
  }
};
