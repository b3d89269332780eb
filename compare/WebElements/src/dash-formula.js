// The user's formulas: numbers, variables in square brackets ("[Boiler · Heat]"),
// + - * / ^, unary minus, parentheses and the functions min, max, abs. Parsed by a small
// recursive-descent parser into a tree; nothing of the text runs as script.
export class FormulaError extends Error {
  constructor(kind, message) { super(message); this.kind = kind; }
}

const FUNCS = { min: Math.min, max: Math.max, abs: Math.abs };

function tokenize(text) {
  const tokens = [];
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (/\s/.test(ch)) { ++i; continue; }
    if (/[0-9.]/.test(ch)) {
      const m = /^(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(text.slice(i));
      if (!m) throw new FormulaError('syntax', `bad number at ${i}`);
      tokens.push({ t: 'num', v: Number(m[0]) });
      i += m[0].length;
    } else if (ch === '[') {
      const end = text.indexOf(']', i);
      if (end < 0) throw new FormulaError('syntax', 'unclosed [');
      tokens.push({ t: 'var', v: text.slice(i + 1, end).trim() });
      i = end + 1;
    } else if (/[A-Za-z_]/.test(ch)) {
      const m = /^[A-Za-z_]\w*/.exec(text.slice(i));
      tokens.push({ t: 'id', v: m[0] });
      i += m[0].length;
    } else if ('+-*/^(),'.includes(ch)) {
      tokens.push({ t: ch });
      ++i;
    } else {
      throw new FormulaError('bad_chars', `character "${ch}" at ${i}`);
    }
  }
  return tokens;
}

export function parseFormula(text) {
  const tokens = tokenize(String(text ?? ''));
  if (!tokens.length) throw new FormulaError('empty', 'empty formula');
  let p = 0;
  const peek = () => tokens[p]?.t;
  const expect = (t) => {
    if (peek() !== t) throw new FormulaError('syntax', `expected ${t}`);
    ++p;
  };
  function expr() {
    let n = term();
    while (peek() === '+' || peek() === '-') { const op = tokens[p++].t; n = { op, a: n, b: term() }; }
    return n;
  }
  function term() {
    let n = unary();
    while (peek() === '*' || peek() === '/') { const op = tokens[p++].t; n = { op, a: n, b: unary() }; }
    return n;
  }
  function unary() {
    if (peek() === '-') { ++p; return { op: 'neg', a: unary() }; }
    if (peek() === '+') { ++p; return unary(); }
    return power();
  }
  function power() {
    const base = atom();
    if (peek() === '^') { ++p; return { op: '^', a: base, b: unary() }; }
    return base;
  }
  function atom() {
    const tok = tokens[p];
    if (!tok) throw new FormulaError('syntax', 'unexpected end');
    ++p;
    if (tok.t === 'num') return { num: tok.v };
    if (tok.t === 'var') return { ref: tok.v };
    if (tok.t === '(') { const n = expr(); expect(')'); return n; }
    if (tok.t === 'id' && Object.hasOwn(FUNCS, tok.v.toLowerCase())) {
      expect('(');
      const args = [expr()];
      while (peek() === ',') { ++p; args.push(expr()); }
      expect(')');
      return { fn: tok.v.toLowerCase(), args };
    }
    throw new FormulaError('syntax', `unexpected ${tok.v ?? tok.t}`);
  }
  const tree = expr();
  if (p !== tokens.length) throw new FormulaError('syntax', `unexpected ${tokens[p].v ?? tokens[p].t}`);
  return tree;
}

export function references(tree, out = new Set()) {
  if (tree.ref !== undefined) out.add(tree.ref);
  for (const k of ['a', 'b']) if (tree[k]) references(tree[k], out);
  for (const a of tree.args ?? []) references(a, out);
  return out;
}

// The value of the tree with lookup(name) giving a variable's number.
export function evaluate(tree, lookup) {
  if (tree.num !== undefined) return tree.num;
  if (tree.ref !== undefined) {
    const v = lookup(tree.ref);
    if (v === undefined) throw new FormulaError('missing_ref', `no variable ${tree.ref}`);
    return v;
  }
  if (tree.fn) return FUNCS[tree.fn](...tree.args.map((a) => evaluate(a, lookup)));
  const a = evaluate(tree.a, lookup);
  switch (tree.op) {
    case 'neg': return -a;
    case '+': return a + evaluate(tree.b, lookup);
    case '-': return a - evaluate(tree.b, lookup);
    case '*': return a * evaluate(tree.b, lookup);
    case '/': return a / evaluate(tree.b, lookup);
    default: return a ** evaluate(tree.b, lookup);
  }
}

// The formula over hourly series, hour by hour.
export function evaluateSeries(tree, seriesByName, length) {
  const out = new Float64Array(length);
  for (let i = 0; i < length; ++i) out[i] = evaluate(tree, (n) => seriesByName.get(n)?.[i]);
  return out;
}
