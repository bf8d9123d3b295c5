// Mends two faults of Qt 6.4's JavaScript engine that highlight.js runs into.
(function () {
  // RegExp source doubles the backslash of an escaped slash ("\/" reads back as "\\/"), so the
  // regexes highlight.js composes from sources stop matching "/".
  var probe = /\//.source;
  if (probe !== '\\/') {
    var desc = Object.getOwnPropertyDescriptor(RegExp.prototype, 'source');
    var original = desc.get;
    var bad = probe.slice(0, probe.length - 1); // what V4 writes for one escaping backslash
    Object.defineProperty(RegExp.prototype, 'source', {
      configurable: true,
      get: function () {
        var s = original.call(this);
        var result = '';
        for (var i = 0; i < s.length; ++i) {
          if (s.substr(i, bad.length + 1) === bad + '/') {
            result += '\\/';
            i += bad.length;
          } else if (s[i] === '\\' && i + 1 < s.length) {
            result += s[i] + s[i + 1];
            ++i;
          } else {
            result += s[i];
          }
        }
        return result;
      },
    });
  }
  // sort misses elements added by unshift() and is not stable: a stable merge sort over a copy.
  var compareDefault = function (a, b) {
    var x = String(a), y = String(b);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  Array.prototype.sort = function (compare) {
    var cmp = compare || compareDefault;
    var items = [];
    var undefs = 0;
    for (var i = 0; i < this.length; ++i) {
      if (this[i] === undefined) ++undefs; else items.push(this[i]);
    }
    var buffer = new Array(items.length);
    var merge = function (lo, mid, hi) {
      var a = lo, b = mid, k = lo;
      while (a < mid && b < hi) buffer[k++] = cmp(items[b], items[a]) < 0 ? items[b++] : items[a++];
      while (a < mid) buffer[k++] = items[a++];
      while (b < hi) buffer[k++] = items[b++];
      for (k = lo; k < hi; ++k) items[k] = buffer[k];
    };
    for (var width = 1; width < items.length; width *= 2) {
      for (var lo = 0; lo + width < items.length; lo += 2 * width) {
        merge(lo, lo + width, Math.min(lo + 2 * width, items.length));
      }
    }
    for (var j = 0; j < items.length; ++j) this[j] = items[j];
    for (var u = 0; u < undefs; ++u) this[items.length + u] = undefined;
    return this;
  };
})();
