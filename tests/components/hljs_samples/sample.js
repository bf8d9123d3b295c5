// 提示: a module
import { x } from './mod.js';
const re = /ab+c\/d/gi;
export default class Widget extends Base {
  #secret = 1;
  constructor(props) {
    super(props);
    this.state = { count: 0, name: `n-${props.id}` };
  }
  async load(url) {
    const res = await fetch(url, { method: 'GET' });
    return res.ok ? res.json() : null;
  }
}
function* gen() { yield 0x10 + 3.14e2; }
const arrow = (a, b = 2) => a / b;
