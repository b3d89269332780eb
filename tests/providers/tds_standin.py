#!/usr/bin/python3
"""A small SQL Server stand-in speaking TDS 7.4 on 127.0.0.1, for the SQL provider tests.

It answers pre-login with "encryption not supported" (so the client logs in without
TLS), checks the login7 user and password, and answers SQL batches and RPC calls with
the canned result sets of a JSON file. Everything it received goes, one JSON object a
line, into the record file.

  tds_standin.py --canned FILE --record FILE --user U --password P

Prints "PORT <n>" once it listens. The canned file: {"results": [{"match": text,
"columns": [[name, "nvarchar"|"bigint"|"float"|"datetime"], ...], "rows": [[...], ...]} or
{"match": text, "error": text}, ...]}, either with "delay": seconds to wait first, "when":
a text that must also occur in the call's parameters (as JSON), and "output": the text
given back in every output parameter of a procedure call (a datetime value is the text
"yyyy-mm-dd hh:mm:ss"), and "cut": true to send half of the answer and close the
connection; the first entry whose match text occurs (case folded) in the
batch or the called procedure's statement answers it, none: an empty answer.

Tables: a statement no canned entry answers runs against the stand-in's own tables when
it is one of the forms the providers send: CREATE TABLE (columns DATETIME, FLOAT, INT,
BIGINT, [N]VARCHAR(n), each optionally NOT NULL and PRIMARY KEY, or a PRIMARY KEY (...)
clause), INSERT INTO t (cols) VALUES (@P1, ...), DELETE FROM t [WHERE ...], SELECT cols
FROM t [WHERE ...] [ORDER BY col], and the INFORMATION_SCHEMA.TABLES lookups; a WHERE is
conditions "[col] op @Pn" joined by AND. It refuses what SQL Server refuses, with its
error numbers: a NULL in a NOT NULL column (515), a duplicate key (2627), a value the
column's type cannot take (245, 241, 206, 8114), an unknown table (208) or column (207).
The transaction manager's begin, commit and rollback hold per connection. Statements on
tables the stand-in does not know keep the old, empty answer. The canned file may give
"tables": {name: {"columns": [[name, type, "null"|"not null"], ...], "key": [names],
"rows": [[...], ...]}} to start with.
"""
import argparse, copy, datetime, json, re, socketserver, struct, sys, threading, time

ARGS = None
LOCK = threading.Lock()


def record(obj):
    with LOCK, open(ARGS.record, "a", encoding="utf-8") as f:
        f.write(json.dumps(obj) + "\n")


def bvarchar(s):
    b = s.encode("utf-16-le")
    return bytes([len(s)]) + b


def usvarchar(s):
    return struct.pack("<H", len(s)) + s.encode("utf-16-le")


def done(token=0xFD, status=0, count=0):
    return struct.pack("<BHHQ", token, status, 0xC1, count)


def error_token(number, text, cls=16):
    body = struct.pack("<iBB", number, 1, cls) + usvarchar(text) + bvarchar("STANDIN") + bvarchar("") + struct.pack("<i", 1)
    return struct.pack("<BH", 0xAA, len(body)) + body


def datetime_bytes(t):
    days = (t.date() - datetime.date(1900, 1, 1)).days
    ms = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.microsecond // 1000
    return struct.pack("<iI", days, round(ms * 300 / 1000))


def result_set(columns, rows, token):
    out = bytearray(struct.pack("<BH", 0x81, len(columns)))
    for name, kind in columns:
        out += struct.pack("<IH", 0, 0x09)  # user type, flags: nullable
        if kind == "bigint":
            out += bytes([0x26, 8])
        elif kind == "float":
            out += bytes([0x6D, 8])
        elif kind == "datetime":
            out += bytes([0x6F, 8])
        else:
            out += bytes([0xE7]) + struct.pack("<H", 8000) + bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
        out += bvarchar(name)
    for row in rows:
        out.append(0xD1)
        for (name, kind), v in zip(columns, row):
            if v is None:
                out += b"\x00" if kind in ("bigint", "float", "datetime") else b"\xff\xff"
            elif kind == "datetime":
                t = v if isinstance(v, datetime.datetime) else datetime.datetime.strptime(v, "%Y-%m-%d %H:%M:%S")
                out += b"\x08" + datetime_bytes(t)
            elif kind == "bigint":
                out += b"\x08" + struct.pack("<q", int(v))
            elif kind == "float":
                out += b"\x08" + struct.pack("<d", float(v))
            else:
                b = str(v).encode("utf-16-le")
                out += struct.pack("<H", len(b)) + b
    return bytes(out) + done(token, 0x11, len(rows))


def entry_for(text, params=None):
    low = text.lower()
    for entry in CANNED.get("results", []):
        if entry["match"].lower() not in low:
            continue
        if "when" in entry and entry["when"].lower() not in json.dumps(params or []).lower():
            continue
        return entry
    return None


class CutAnswer(Exception):
    """Half an answer: what goes out before the connection is closed."""

    def __init__(self, part):
        super().__init__("cut")
        self.part = part


def answer(text, token=0xFD, params=None, args=None):
    """Tokens answering a statement (batch text or the called procedure's statement)."""
    entry = entry_for(text, params)
    if entry is not None:
        if "columns" in entry or "error" in entry:
            time.sleep(entry.get("delay", 0))  # a slow server
            if "error" in entry:
                return error_token(50000, entry["error"]), True
            tokens = result_set(entry["columns"], entry["rows"], token)
            if entry.get("cut"):
                raise CutAnswer(tokens[:len(tokens) // 2])
            return tokens, False
    tabled = table_answer(text, token, args or {})
    if tabled is not None:
        return tabled
    return b"", False


# ---- the stand-in's own tables ----------------------------------------------------------

TABLES = {}  # folded name -> {"name", "columns": [(name, type, nullable)], "key": [index], "rows": [list]}


class SqlError(Exception):
    def __init__(self, number, text):
        super().__init__(text)
        self.number = number


IDENT = r'(\[(?:[^\]]|\]\])+\]|[A-Za-z_][\w.]*)'


def unquote(name):
    name = name.strip()
    if name.startswith("[") and name.endswith("]"):
        return name[1:-1].replace("]]", "]")
    return name.split(".")[-1]


def split_top(text):
    """Comma-separated parts outside brackets and parentheses."""
    parts, depth, bracket, cur = [], 0, False, ""
    for ch in text:
        if ch == "[":
            bracket = True
        elif ch == "]":
            bracket = False
        elif not bracket and ch == "(":
            depth += 1
        elif not bracket and ch == ")":
            depth -= 1
        if ch == "," and depth == 0 and not bracket:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def base_type(decl):
    t = decl.lower().split("(")[0].strip()
    return {"datetime2": "datetime", "smalldatetime": "datetime", "real": "float", "smallint": "int",
            "tinyint": "int", "nchar": "nvarchar", "char": "varchar"}.get(t, t)


def table_of(name):
    t = TABLES.get(unquote(name).lower())
    return t


def column_index(table, name):
    folded = unquote(name).lower()
    for i, (cname, _, _) in enumerate(table["columns"]):
        if cname.lower() == folded:
            return i
    raise SqlError(207, "Invalid column name '%s'." % unquote(name))


def coerce(value, ptype, column):
    """The value as the column's type takes it, or the server's refusal."""
    cname, ctype, _ = column
    if value is None:
        return None
    text_param = ptype in (0xE7, 0xEF, 0xA7, 0xAF, 0x63, 0x23)
    date_param = ptype in (0x6F, 0x2A, 0x28, 0x3D)
    if ctype == "datetime":
        if date_param or text_param:
            try:
                t = datetime.datetime.fromisoformat(str(value).strip().replace("T", " "))
            except ValueError:
                raise SqlError(241, "Conversion failed when converting date and/or time from character string.")
            # DATETIME keeps 1/300 s: times closer than that are one key.
            day = datetime.datetime(t.year, t.month, t.day)
            ticks = round((t - day) / datetime.timedelta(seconds=1) * 300)
            return day + datetime.timedelta(milliseconds=round(ticks * 10 / 3))
        kind = "float" if isinstance(value, float) else "int"
        raise SqlError(206, "Operand type clash: %s is incompatible with datetime" % kind)
    if ctype in ("float", "int", "bigint"):
        if date_param:
            raise SqlError(206, "Operand type clash: datetime2 is incompatible with %s" % ctype)
        try:
            number = float(value) if ctype == "float" else int(str(value).strip()) if text_param else value
        except ValueError:
            if ctype == "float":
                raise SqlError(8114, "Error converting data type nvarchar to float.")
            raise SqlError(245, "Conversion failed when converting the nvarchar value '%s' to data type %s."
                           % (value, ctype))
        if ctype != "float" and isinstance(number, float):
            if number != int(number):
                raise SqlError(245, "Conversion failed when converting the value '%s' to data type %s."
                               % (value, ctype))
            number = int(number)
        return number
    return str(value) if not date_param else str(value)


def operand(text, args):
    """(TDS type, value) of a bound parameter or a literal."""
    text = text.strip()
    if text.startswith("@"):
        if text.lower() not in args:
            raise SqlError(137, "Must declare the scalar variable \"%s\"." % text)
        return args[text.lower()]
    if text.upper() == "NULL":
        return 0x1F, None
    m = re.fullmatch(r"N?'((?:[^']|'')*)'", text)
    if m:
        return 0xE7, m.group(1).replace("''", "'")
    try:
        return 0x6D, float(text)
    except ValueError:
        raise ValueError("operand " + text)


def parse_where(table, text, args):
    """[(column index, op, value)] of "[col] op @Pn AND ..."."""
    conds = []
    if not text:
        return conds
    for part in re.split(r"\s+AND\s+", text.strip(), flags=re.I):
        m = re.fullmatch(IDENT + r"\s*(>=|<=|<>|=|>|<)\s*(@\w+)", part.strip())
        if not m:
            raise ValueError("condition " + part)
        i = column_index(table, m.group(1))
        ptype, value = operand(m.group(3), args)
        conds.append((i, m.group(2), coerce(value, ptype, table["columns"][i])))
    return conds


def matches(row, conds):
    ops = {">=": lambda a, b: a >= b, "<=": lambda a, b: a <= b, ">": lambda a, b: a > b, "<": lambda a, b: a < b,
           "=": lambda a, b: a == b, "<>": lambda a, b: a != b}
    for i, op, v in conds:
        if row[i] is None or v is None or not ops[op](row[i], v):
            return False
    return True


def create_table(name, body):
    columns, key = [], []
    for part in split_top(body):
        m = re.match(r"PRIMARY\s+KEY\s*\((.*)\)\s*$", part, re.I)
        if m:
            key = [unquote(c) for c in split_top(m.group(1))]
            continue
        m = re.match(IDENT + r"\s+(\w+(?:\s*\([^)]*\))?)(.*)$", part, re.S)
        if not m:
            raise ValueError("column " + part)
        rest = m.group(3).upper()
        nullable = "NOT NULL" not in rest and "PRIMARY KEY" not in rest
        columns.append((unquote(m.group(1)), base_type(m.group(2)), nullable))
        if "PRIMARY KEY" in rest:
            key.append(unquote(m.group(1)))
    if unquote(name).lower() in TABLES:
        raise SqlError(2714, "There is already an object named '%s' in the database." % unquote(name))
    table = {"name": unquote(name), "columns": columns, "key": [], "rows": []}
    table["key"] = [column_index(table, k) for k in key]
    for i in table["key"]:  # key columns are NOT NULL
        c = table["columns"][i]
        table["columns"][i] = (c[0], c[1], False)
    TABLES[unquote(name).lower()] = table


def run_statement(sql, args):
    """The answer of a statement on the stand-in's tables: (columns, rows, count) or None when
    the statement is not one of its forms or names no table it knows."""
    text = sql.strip().rstrip(";").strip()
    m = re.match(r"CREATE\s+TABLE\s+" + IDENT + r"\s*\((.*)\)$", text, re.I | re.S)
    if m:
        create_table(m.group(1), m.group(2))
        return None, [], 0
    m = re.match(r"SELECT\s+TABLE_NAME\s+FROM\s+INFORMATION_SCHEMA\.TABLES\s+WHERE\s+(.*)$", text, re.I | re.S)
    if m:
        if not TABLES:
            return None
        want = None
        nm = re.search(r"TABLE_NAME\s*=\s*(@\w+)", m.group(1), re.I)
        if nm:
            want = str(args.get(nm.group(1).lower(), (0, None))[1]).lower()
        rows = [[t["name"]] for k, t in TABLES.items() if want is None or k == want]
        return [("TABLE_NAME", "nvarchar")], rows, len(rows)
    m = re.match(r"INSERT\s+INTO\s+" + IDENT + r"\s*\((.*?)\)\s*VALUES\s*\((.*)\)$", text, re.I | re.S)
    if m:
        table = table_of(m.group(1))
        if table is None:
            return None
        names = split_top(m.group(2))
        values = split_top(m.group(3))
        row = [None] * len(table["columns"])
        given = set()
        for cname, ref in zip(names, values):
            i = column_index(table, cname)
            ptype, value = operand(ref, args)
            row[i] = coerce(value, ptype, table["columns"][i])
            given.add(i)
        for i, (cname, _, nullable) in enumerate(table["columns"]):
            if row[i] is None and not nullable:
                raise SqlError(515, "Cannot insert the value NULL into column '%s', table '%s'; column does not "
                                    "allow nulls. INSERT fails." % (cname, table["name"]))
        if table["key"]:
            key = [row[i] for i in table["key"]]
            if any([r[i] for i in table["key"]] == key for r in table["rows"]):
                raise SqlError(2627, "Violation of PRIMARY KEY constraint 'PK_%s'. Cannot insert duplicate key in "
                                     "object 'dbo.%s'. The duplicate key value is (%s)."
                               % (table["name"], table["name"], ", ".join(str(k) for k in key)))
        table["rows"].append(row)
        return None, [], 1
    m = re.match(r"DELETE\s+FROM\s+" + IDENT + r"(?:\s+WHERE\s+(.*))?$", text, re.I | re.S)
    if m:
        table = table_of(m.group(1))
        if table is None:
            return None
        conds = parse_where(table, m.group(2), args)
        before = len(table["rows"])
        table["rows"] = [r for r in table["rows"] if not matches(r, conds)]
        return None, [], before - len(table["rows"])
    m = re.match(r"SELECT\s+(.*?)\s+FROM\s+" + IDENT + r"(?:\s+WHERE\s+(.*?))?(?:\s+ORDER\s+BY\s+" + IDENT
                 + r")?$", text, re.I | re.S)
    if m:
        table = table_of(m.group(2))
        if table is None:
            return None
        if m.group(1).strip() == "*":
            picks = list(range(len(table["columns"])))
        else:
            picks = [column_index(table, c) for c in split_top(m.group(1))]
        conds = parse_where(table, m.group(3), args)
        rows = [r for r in table["rows"] if matches(r, conds)]
        if m.group(4):
            o = column_index(table, m.group(4))
            rows.sort(key=lambda r: (r[o] is not None, r[o]))
        kinds = {"datetime": "datetime", "float": "float", "int": "bigint", "bigint": "bigint"}
        cols = [(table["columns"][i][0], kinds.get(table["columns"][i][1], "nvarchar")) for i in picks]
        return cols, [[r[i] for i in picks] for r in rows], len(rows)
    return None


def table_answer(sql, token, args):
    """Tokens of a statement run on the tables, or None when they do not answer it."""
    with LOCK:
        try:
            result = run_statement(sql, args)
        except SqlError as e:
            return error_token(e.number, str(e)), True
    if result is None:
        return None
    cols, rows, count = result
    if cols is None:
        return done(token, 0x11, count), False
    return result_set(cols, rows, token), False


def load_tables(spec):
    for name, t in (spec or {}).items():
        cols = [(c[0], base_type(c[1]), len(c) < 3 or c[2].lower() != "not null") for c in t["columns"]]
        table = {"name": name, "columns": cols, "key": [], "rows": []}
        table["key"] = [column_index(table, k) for k in t.get("key", [])]
        for i in table["key"]:
            table["columns"][i] = (cols[i][0], cols[i][1], False)
        for r in t.get("rows", []):
            table["rows"].append([coerce(v, 0xE7, table["columns"][i]) for i, v in enumerate(r)])
        TABLES[name.lower()] = table


def headers_length(data):
    """Length of the headers block that TDS 7.2+ clients put before a batch or RPC."""
    if len(data) >= 10:
        total, first = struct.unpack("<II", data[:8])
        if 4 < total <= len(data) and first <= total and struct.unpack("<H", data[8:10])[0] in (1, 2, 3):
            return total
    return 0


class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        v = self.d[self.p:self.p + n]
        self.p += n
        return v

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]


def read_param(r):
    name, t, v, _ = read_param_status(r)
    return name, t, v


def read_param_status(r):
    name = r.take(r.u8() * 2).decode("utf-16-le")
    status = r.u8()  # 0x01: an output parameter
    n, t, v = read_param_value(r, name)
    return n, t, v, status


def read_param_value(r, name):
    t = r.u8()
    fixed = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3B: 4, 0x3E: 8, 0x3D: 8, 0x1F: 0}
    if t == 0x1F:  # the NULL type
        return name, t, None
    if t in fixed:
        raw = r.take(fixed[t])
        kind = {0x7F: "<q", 0x38: "<i", 0x34: "<h", 0x3E: "<d", 0x3B: "<f"}.get(t)
        return name, t, (struct.unpack(kind, raw)[0] if kind else raw.hex())
    if t in (0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x2A, 0x29, 0x28, 0x6A, 0x6C):
        scale = 7
        if t in (0x26, 0x68, 0x6D, 0x6E, 0x6F):
            r.u8()
        elif t in (0x2A, 0x29):
            scale = r.u8()
        elif t in (0x6A, 0x6C):
            r.take(3)
        n = r.u8()
        raw = r.take(n)
        if n == 0:
            return name, t, None
        if t == 0x26:
            return name, t, int.from_bytes(raw, "little", signed=True)
        if t == 0x6D:
            return name, t, struct.unpack("<d" if n == 8 else "<f", raw)[0]
        # date-times as "yyyy-mm-dd hh:mm:ss[.ffffff]" text
        if t == 0x6F and n == 8:
            days, ticks = struct.unpack("<iI", raw)
            v = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, milliseconds=round(ticks * 10 / 3))
            return name, t, v.isoformat(" ")
        if t in (0x2A, 0x28) and n >= 3:
            days = int.from_bytes(raw[-3:], "little")
            v = datetime.datetime(1, 1, 1) + datetime.timedelta(days=days)
            if t == 0x2A and n > 3:
                units = int.from_bytes(raw[:-3], "little")  # 10^-scale seconds
                v += datetime.timedelta(microseconds=units * 10 ** 6 // 10 ** scale)
            return name, t, v.isoformat(" ")
        return name, t, raw.hex()
    if t in (0xE7, 0xEF, 0xA7, 0xAF, 0xA5, 0xAD):
        maxlen = r.u16()
        if t in (0xE7, 0xEF, 0xA7, 0xAF):
            r.take(5)
        if maxlen == 0xFFFF:  # sent in chunks
            total = struct.unpack("<Q", r.take(8))[0]
            raw = b""
            if total != 0xFFFFFFFFFFFFFFFF:
                while True:
                    n = r.u32()
                    if n == 0:
                        break
                    raw += r.take(n)
            else:
                raw = None
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
    elif t in (0x63, 0x23, 0x22):
        r.u32()
        if t != 0x22:
            r.take(5)
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
    else:
        raise ValueError("parameter type 0x%02x" % t)
    if raw is None:
        return name, t, None
    if t in (0xE7, 0xEF, 0x63):
        return name, t, raw.decode("utf-16-le")
    if t in (0xA7, 0xAF, 0x23):
        return name, t, raw.decode("latin-1")
    return name, t, raw.hex()


class Handler(socketserver.BaseRequestHandler):
    def read_message(self):
        payload, kind = b"", None
        while True:
            head = self.recv_exact(8)
            if head is None:
                return None, None
            kind, status, length = head[0], head[1], struct.unpack(">H", head[2:4])[0]
            payload += self.recv_exact(length - 8) or b""
            if status & 0x01:
                return kind, payload

    def recv_exact(self, n):
        buf = b""
        while len(buf) < n:
            part = self.request.recv(n - len(buf))
            if not part:
                return None
            buf += part
        return buf

    def send(self, payload, kind=0x04):
        size, pid = 4088, 1
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
        for i, c in enumerate(chunks):
            last = i == len(chunks) - 1
            self.request.sendall(struct.pack(">BBHHBB", kind, 1 if last else 0, len(c) + 8, 0, pid, 0) + c)
            pid = (pid + 1) % 256

    def handle(self):
        while True:
            kind, data = self.read_message()
            if kind is None:
                return
            try:
                self.dispatch(kind, data)
            except CutAnswer as cut:
                # A packet that says more follows, then the line goes dead.
                self.request.sendall(struct.pack(">BBHHBB", 0x04, 0, len(cut.part) + 8, 0, 1, 0) + cut.part)
                self.request.close()
                return
            except Exception as e:  # the record says what the stand-in could not read
                record({"kind": "fault", "type": kind, "what": str(e)})
                self.send(error_token(50001, "stand-in fault") + done(status=0x02))

    def dispatch(self, kind, data):
        if kind == 0x12:
            opts = [(0, b"\x10\x00\x00\x00\x00\x00"), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
            head_len = 5 * len(opts) + 1
            head, body = b"", b""
            for tok, val in opts:
                head += struct.pack(">BHH", tok, head_len + len(body), len(val))
                body += val
            self.send(head + b"\xff" + body)
        elif kind == 0x10:
            self.login(data)
        elif kind == 0x01:
            r = Reader(data)
            r.take(headers_length(data))
            sql = r.d[r.p:].decode("utf-16-le")
            record({"kind": "batch", "sql": sql})
            tokens, failed = answer(sql)
            self.send(tokens + done(status=0x02 if failed else 0))
        elif kind == 0x03:
            self.rpc(data)
        elif kind == 0x0E:  # transaction manager: say yes
            r = Reader(data)
            r.take(headers_length(data))
            request = r.u16() if len(data) - r.p >= 2 else None
            # 5 begin, 7 commit, 8 rollback
            record({"kind": "transaction", "request": request})
            with LOCK:
                if request == 5:
                    self.snapshot = copy.deepcopy(TABLES)
                elif request == 7:
                    self.snapshot = None
                elif request == 8 and getattr(self, "snapshot", None) is not None:
                    TABLES.clear()
                    TABLES.update(self.snapshot)
                    self.snapshot = None
            self.send(done())
        elif kind == 0x06:
            self.send(done(status=0x20))
        else:
            record({"kind": "unknown", "type": kind})
            self.send(done())

    def login(self, data):
        def field(off):
            ib, cch = struct.unpack("<HH", data[off:off + 4])
            return data[ib:ib + cch * 2]
        user = field(40).decode("utf-16-le")
        raw = bytes(((b ^ 0xA5) >> 4 | ((b ^ 0xA5) & 0x0F) << 4) for b in field(44))
        # FreeTDS's ODBC driver counts the closing NUL of the password in its length.
        password = raw.decode("utf-16-le")
        if password.endswith("\x00"):
            password = password[:-1]
        database = field(68).decode("utf-16-le")
        record({"kind": "login", "user": user, "password": password, "database": database})
        if user != ARGS.user or password != ARGS.password:
            self.send(error_token(18456, "Login failed for user '%s'." % user, 14) + done(status=0x02))
            return
        env = bytes([1]) + bvarchar(database or "master") + bvarchar("master")
        ack = bytes([1]) + struct.pack(">I", 0x74000004) + bvarchar("Microsoft SQL Server") + bytes([15, 0, 0, 1])
        pkt = bytes([4]) + bvarchar("4096") + bvarchar("4096")
        self.send(struct.pack("<BH", 0xE3, len(env)) + env + struct.pack("<BH", 0xAD, len(ack)) + ack
                  + struct.pack("<BH", 0xE3, len(pkt)) + pkt + done())

    def rpc(self, data):
        r = Reader(data)
        r.take(headers_length(data))
        n = r.u16()
        name = ("#%d" % r.u16()) if n == 0xFFFF else r.take(n * 2).decode("utf-16-le")
        r.u16()
        params, outputs = [], []
        while r.p < len(r.d):
            pname, ptype, pvalue, pstatus = read_param_status(r)
            params.append((pname, ptype, pvalue))
            if pstatus & 0x01:
                outputs.append((len(params) - 1, pname))
        values = [{"name": p[0], "type": p[1], "value": p[2]} for p in params]
        # sp_executesql (10) and sp_prepexec (13) carry the statement as a parameter.
        stmt = "[%s]" % name  # a procedure called by name matches as its quoted identifier
        bound = []
        if name == "#10" and params:
            stmt = params[0][2] or ""
            bound = params[2:]
        elif name == "#13" and len(params) > 2:
            stmt = params[2][2] or ""
            bound = params[3:]
        args = {}
        for i, (pname, ptype, pvalue) in enumerate(bound):
            args[(pname or "@P%d" % (i + 1)).lower()] = (ptype, pvalue)
            args.setdefault("@p%d" % (i + 1), (ptype, pvalue))
        record({"kind": "rpc", "name": name, "statement": stmt, "params": values})
        tokens, failed = answer(stmt, 0xFF, values, args) if name not in ("#15",) else (b"", False)
        out = tokens
        entry = entry_for(stmt, values)
        if name not in ("#10", "#13", "#15") and outputs and entry is not None and "output" in entry:
            for ordinal, pname in outputs:
                text = entry["output"].encode("utf-16-le")
                out += (bytes([0xAC]) + struct.pack("<H", ordinal) + bvarchar(pname) + bytes([1])
                        + struct.pack("<IH", 0, 0) + bytes([0xE7]) + struct.pack("<H", 500)
                        + bytes([0x09, 0x04, 0xD0, 0x00, 0x34]) + struct.pack("<H", len(text)) + text)
        if name == "#13":  # hand back the handle of the prepared statement
            out += (bytes([0xAC]) + struct.pack("<H", 0) + bvarchar(params[0][0]) + bytes([1])
                    + struct.pack("<IH", 0, 0) + bytes([0x26, 4, 4]) + struct.pack("<i", 1))
        out += bytes([0x79]) + struct.pack("<i", 1 if failed else 0)
        out += done(0xFE, 0x02 if failed else 0)
        self.send(out)


def main():
    global ARGS, CANNED
    p = argparse.ArgumentParser()
    p.add_argument("--canned", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--user", default="kx")
    p.add_argument("--password", default="")
    ARGS = p.parse_args()
    with open(ARGS.canned, encoding="utf-8") as f:
        CANNED = json.load(f)
    load_tables(CANNED.get("tables"))
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


CANNED = {}
if __name__ == "__main__":
    main()
