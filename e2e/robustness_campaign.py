#!/usr/bin/env python3
"""The robustness campaign's cases: damage, runs and checks. Started by
robustness_campaign.sh, which says what the campaign does and takes its
arguments: SEED COUNT JOBS BIN OUT TABLES (the gvtables tool)."""
import concurrent.futures as cf
import hashlib, os, random, re, shutil, struct, subprocess, sys, tempfile, time

seed, count, jobs, BIN, OUT, TABLES = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
OK_CODES = {0, 1, 2, 3, 4, 5, 64, 75, 100, 101, 103, 203}
TIMEOUT = 20
ENV = dict(os.environ,
           ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:symbolize=1:detect_stack_use_after_return=1",
           UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1",
           TERM="xterm")
ENV.pop("ESCDELAY", None)
SAN = re.compile(rb"ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: (Address|Undefined|Leak)Sanitizer"
                 rb"|\.(cpp|h):\d+:\d+: runtime error:")

# ---- the world every case starts from ------------------------------------
os.makedirs(OUT, exist_ok=True)
template = os.path.join(OUT, "template")
if not os.path.exists(os.path.join(template, "ZKT07.IDX")):
    shutil.rmtree(template, ignore_errors=True)
    subprocess.run([f"{BIN}/gvworld", template], check=True, stdout=subprocess.DEVNULL, env=ENV)
    subprocess.run([f"{BIN}/gvsort"], cwd=template, check=True, stdout=subprocess.DEVNULL, env=ENV)
    subprocess.run([f"{BIN}/gvedit"], cwd=template, input=b"\x1b", stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=ENV)  # builds ZKT07.IDX
TEMPLATE_FILES = sorted(os.listdir(template))

# ---- the programs' tables ----------------------------------------------------
# Where gvsort takes each run's names and numbers, and the six passes of
# gvconv, as the programs' own code holds them (printed by gvtables).
POSITIONS, UNLISTED, KINDS = {}, set(), []
PLAYERS = None
for line in subprocess.run([TABLES], check=True, capture_output=True, text=True).stdout.splitlines():
    what, *f = line.split()
    if what == "position":
        t, listed, name_at, number_at = map(int, f)
        if listed: POSITIONS[t] = (name_at, number_at)
        else: UNLISTED.add(t)
    elif what == "players":
        PLAYERS = tuple(map(int, f))  # first block, name offset, number offset
    elif what == "kind":
        KINDS.append((f[0], *map(int, f[1:])))  # file, type, page bytes, slots, record bytes, bytes copied
assert POSITIONS and PLAYERS and len(KINDS) == 6, "gvtables printed no tables"

# ---- damage ---------------------------------------------------------------
GAME = {name: (page, slots, rec) for name, _, page, slots, rec, _ in KINDS}
LENGTHS = [0, 1, 2, 19, 20, 21, 44, 45, 46, 51, 52, 53, 2047, 2048, 2049, 4095, 4096, 5500, 5501,
           20480, 22527, 22528, 65377, 65378]

def rd(p):
    with open(p, "rb") as f:
        return bytearray(f.read())

def wr(p, b):
    with open(p, "wb") as f:
        f.write(b)

def pick_file(r, d, pattern=None):
    names = [n for n in os.listdir(d) if os.path.isfile(os.path.join(d, n)) and (pattern is None or re.search(pattern, n))]
    return r.choice(names) if names else None

def odd_number(r, hi):
    return r.choice([0, 1, 2, 3, hi - 1, hi, hi + 1, 255, 256, 32767, 32768, 65535, r.randrange(65536), r.randrange(max(hi, 1) + 3)])

def truncate(r, d, log):
    n = pick_file(r, d)
    if not n: return
    b = rd(os.path.join(d, n))
    L = r.choice(LENGTHS + [len(b) - 1, len(b) + r.randrange(1, 3000), r.randrange(len(b) + 1)])
    L = max(L, 0)
    b = b[:L] + bytes(max(0, L - len(b)))
    wr(os.path.join(d, n), b)
    log.append(f"truncate {n} to {L}")

def flips(r, d, log):
    n = pick_file(r, d)
    if not n: return
    p = os.path.join(d, n); b = rd(p)
    if not b: return
    k = r.choice([1, 2, 5, 20, 200])
    for _ in range(k):
        b[r.randrange(len(b))] = r.randrange(256)
    wr(p, b); log.append(f"flip {k} bytes of {n}")

def block(r, d, log):
    n = pick_file(r, d)
    if not n: return
    p = os.path.join(d, n); b = rd(p)
    if not b: return
    at = r.randrange(len(b)); w = r.choice([1, 16, 45, 52, 512, 2048, 5000])
    fill = r.choice(["random", 0, 0xFF, 0x80, ord("|"), 0x20])
    for i in range(at, min(len(b), at + w)):
        b[i] = r.randrange(256) if fill == "random" else fill
    wr(p, b); log.append(f"block {n} at {at} width {w} fill {fill}")

def descriptor(r, d, log):
    n = r.choice(["ZKT07-1.INF", "ZKT07-1.INF", "ZKT07-1A.INF"])
    p = os.path.join(d, n)
    if not os.path.isfile(p): return
    b = rd(p)
    what = []
    for _ in range(r.choice([1, 1, 3, 10])):
        if n == "ZKT07-1.INF":
            t = r.choice(list(range(1, 11)) * 3 + list(range(11, 21)))
            s = r.choice([1, 2, 3, r.randrange(1, 141), 140])
            off = 3758 + 3080 * (t - 1) + 22 * (s - 1)
            count_at = 65357 + t
        else:
            t, s = 0, r.choice([1, 2, r.randrange(1, 251), 250])
            off = 22 * (s - 1)
            count_at = 5500
        kind = r.randrange(5)
        if kind == 0 and count_at < len(b):
            b[count_at] = r.choice([0, 1, 2, 3, 18, 19, 140, 141, 250, 251, 255, r.randrange(256)])
            what.append(f"count t{t}={b[count_at]}")
        elif off + 22 <= len(b):
            if kind in (1, 4):
                pos = r.choice([0, 1, 2, 11, 23, 2044, 2046, 2047, 2048, 2049, 65535, r.randrange(65536)])
                struct.pack_into("<H", b, off + 19, pos)
            if kind in (2, 4):
                b[off + 21] = r.choice([0, 1, 2, 3, 4, 5, 6, 50, 59, 60, 200, 254, 255, r.randrange(256)])
            if kind == 3:
                b[off] = r.choice([0, 18, 19, 255, r.randrange(256)])
                names = [b"SPELL #", b"ITEM #", b"MOB #", b"ROOM #", b"SHOP #", b"RACE #", b"CLASS #",
                         b"TEXT #", b"MESSAGE #", b"ACTION #", b"ABILITY", b"AREA", b"TYPE", b"COIN", b"WORN",
                         b"|" + bytes([r.randrange(256)]), bytes(r.randrange(256) for _ in range(18))]
                nm = r.choice(names)[:18]
                b[off + 1:off + 1 + len(nm)] = nm
            pos, w = struct.unpack_from("<H", b, off + 19)[0], b[off + 21]
            what.append(f"t{t} s{s} len {b[off]} pos {pos} width {w}")
    wr(p, b); log.append(f"descriptors of {n}: " + ", ".join(what))

def type_index(r, d, log):
    p = os.path.join(d, "ZKT07.IDX")
    if not os.path.isfile(p): return
    b = rd(p)
    blocks = os.path.getsize(os.path.join(d, "QFHUPDAT.DAT")) // 2048 if os.path.isfile(os.path.join(d, "QFHUPDAT.DAT")) else 10
    what = []
    for _ in range(r.choice([1, 2, 10])):
        t = r.randrange(10)
        if 2 * t + 2 <= len(b):
            v = r.choice([0, 1, 2, 3, 10, 11, blocks - 1, blocks, blocks + 1, 65535, r.randrange(65536), r.randrange(blocks + 2)])
            struct.pack_into("<H", b, 2 * t, v & 0xFFFF); what.append(f"{t + 1}={v & 0xFFFF}")
    wr(p, b); log.append("ZKT07.IDX entries " + " ".join(what))

def name_list(r, d, log):
    n = pick_file(r, d, r"^ZKT07-\d+\.SRT$")
    if not n: return
    num = re.match(r"ZKT07-(\d+)", n).group(1)
    p = os.path.join(d, n); b = rd(p); records = len(b) // 45
    ip = os.path.join(d, f"ZKT07S{num}.IDX")
    kind = r.randrange(4)
    if kind == 0 and os.path.isfile(ip):
        ib = rd(ip); what = []
        for _ in range(r.choice([1, 3, 26])):
            s = r.randrange(26)
            if 2 * s + 2 <= len(ib):
                v = odd_number(r, records) & 0xFFFF
                struct.pack_into("<H", ib, 2 * s, v); what.append(f"{chr(65 + s)}={v}")
        wr(ip, ib); log.append(f"ZKT07S{num}.IDX slots " + " ".join(what)); return
    if kind == 1:
        extra = r.choice([-44, -1, 1, 7, 44])
        b = b[:len(b) + extra] if extra < 0 else b + bytes(r.randrange(256) for _ in range(extra))
        wr(p, b); log.append(f"{n} length {len(b)}"); return
    if records == 0:
        b = bytearray(45 * r.choice([1, 2])); records = len(b) // 45
    what = []
    for _ in range(r.choice([1, 3, 20])):
        k = r.randrange(records); at = 45 * k
        f = r.randrange(4)
        if f == 0: b[at] = r.choice([0, 1, 39, 40, 41, 255]); what.append(f"rec {k} len {b[at]}")
        if f == 1:
            nm = bytes(r.choice([r.randrange(256), ord("|"), 0, 7, 8, 10, 13, 27]) for _ in range(40))
            b[at + 1:at + 41] = nm; what.append(f"rec {k} name")
        if f == 2:
            v = odd_number(r, 151) & 0xFFFF; struct.pack_into("<H", b, at + 41, v); what.append(f"rec {k} block {v}")
        if f == 3:
            v = r.choice([-32768, -1, 0, 1, 32767, r.randrange(-32768, 32768)]); struct.pack_into("<h", b, at + 43, v)
            what.append(f"rec {k} number {v}")
    wr(p, b); log.append(f"{n}: " + ", ".join(what))

def game_data(r, d, log):
    n = r.choice(list(GAME)); p = os.path.join(d, n)
    if not os.path.isfile(p): return
    page, slots, rec = GAME[n]; b = rd(p); pages = len(b) // page
    if pages == 0: return
    what = []
    for _ in range(r.choice([1, 3, 10])):
        pg = r.randrange(pages)
        if r.random() < 0.5:
            b[pg * page + 10] = r.choice([0, 1, 2, 3, 4, 254, 255, r.randrange(256)]); what.append(f"gate p{pg}={b[pg * page + 10]}")
        else:
            s = r.randrange(slots); at = pg * page + 6 + s * rec
            v = r.choice([-1, 0, 1, 2, 32767, -32768, r.randrange(-32768, 32768), r.randrange(1, 60)])
            struct.pack_into("<h", b, at, v); what.append(f"slot p{pg}s{s + 1}={v}")
    if r.random() < 0.2:
        L = r.choice([0, page - 1, page, 2 * page - 1, 2 * page + 5])
        b = b[:L]; what.append(f"length {L}")
    wr(p, b); log.append(f"{n}: " + ", ".join(what))

def update_blocks(r, d, log):
    n = r.choice(["QFHUPDAT.DAT", "QFHUPDAT.DAT", "QFHUSERS.DAT"]); p = os.path.join(d, n)
    if not os.path.isfile(p): return
    b = rd(p); blocks = len(b) // 2048
    if blocks == 0: return
    what = []
    for _ in range(r.choice([1, 3, 10, 40])):
        k = r.randrange(blocks); at = 2048 * k
        f = r.randrange(6)
        if f == 0: b[at + 5] = r.choice([0, 0x80, 0x7F, 0xFF]); what.append(f"b{k + 1} marker {b[at + 5]}")
        if f == 1: b[at + 10] = r.choice([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255]); what.append(f"b{k + 1} type {b[at + 10]}")
        if f == 2:
            v = r.choice([-32768, -1, 0, 1, 32767, r.randrange(-32768, 32768)]); struct.pack_into("<h", b, at + 11, v)
            what.append(f"b{k + 1} number {v}")
        if f == 3:
            fill = r.choice([0x41, 0xFF, ord("|"), 10, 0x20])
            b[at + 11:at + 2048] = bytes([fill]) * 2037; what.append(f"b{k + 1} no zero ({fill})")
        if f == 4:
            b[at + 2047] = 0; b[at + 11:at + 2047] = bytes([0x41 + 32]) * 2036; what.append(f"b{k + 1} zero last")
        if f == 5:
            b[at:at + 2048] = bytes(r.randrange(256) for _ in range(2048)); what.append(f"b{k + 1} random")
    if r.random() < 0.15:
        L = 2048 * r.choice([0, 1, 2, 3, 4, 5, 10, 11, 12]) + r.choice([0, 0, 1, 100])
        b = b[:L]; what.append(f"length {L}")
    wr(p, b); log.append(f"{n}: " + ", ".join(what))

def directory(r, d, log):
    n = r.choice(TEMPLATE_FILES + ["ZKT07.IDX"])
    p = os.path.join(d, n)
    if os.path.isdir(p): return
    if os.path.exists(p): os.remove(p)
    os.mkdir(p); log.append(f"directory {n}")

def special(r, d, log):
    n = r.choice(TEMPLATE_FILES + ["ZKT07.IDX"])
    p = os.path.join(d, n)
    if os.path.isdir(p): return
    if os.path.exists(p): os.remove(p)
    kind = r.choice(["fifo", "loop", "null"])
    if kind == "fifo": os.mkfifo(p)
    elif kind == "loop": os.symlink(n, p)
    else: os.symlink("/dev/null", p)
    log.append(f"{kind} {n}")

def grow(r, d, log):
    # Past the 16-bit block numbers of the index and the lists (sparse).
    p = os.path.join(d, r.choice(["QFHUPDAT.DAT", "QFHUPDAT.DAT", "QFHUSERS.DAT"]))
    if not os.path.isfile(p): return
    L = 2048 * r.choice([65534, 65535, 65536, 65537, 70000]) + r.choice([0, 5])
    with open(p, "r+b") as f:
        f.truncate(L)
        if r.random() < 0.5:
            f.seek(L - L % 2048 - 2048); blk = bytearray(2048); blk[5] = 0x80; blk[10] = r.randrange(1, 11)
            blk[11:15] = b"\x05\x00AB"; f.write(blk)
    log.append(f"grow {os.path.basename(p)} to {L}")

def remove(r, d, log):
    n = pick_file(r, d)
    if not n: return
    os.remove(os.path.join(d, n)); log.append(f"remove {n}")

DAMAGE = [(truncate, 3), (flips, 3), (block, 2), (descriptor, 5), (type_index, 3), (name_list, 5),
          (game_data, 3), (update_blocks, 5), (directory, 1), (special, 1), (grow, 1), (remove, 1)]

def damage(r, d, log):
    for _ in range(r.choice([1, 1, 2, 3, 5])):
        fn = r.choices([f for f, _ in DAMAGE], [w for _, w in DAMAGE])[0]
        fn(r, d, log)

# ---- keys -----------------------------------------------------------------
ESC = b"\x1b"
ARROWS = [ESC + b"[A", ESC + b"[B", ESC + b"[C", ESC + b"[D"]
PAGING = [ESC + b"[5~", ESC + b"[6~", ESC + b"[H", ESC + b"[F", ESC + b"[1~", ESC + b"[4~"]
FKEYS = [ESC + b"OP", ESC + b"OQ", ESC + b"OR", ESC + b"OS", ESC + b"[15~",
         ESC + b"[17~", ESC + b"[18~", ESC + b"[19~", ESC + b"[20~", ESC + b"[21~"]
F = dict(zip(range(1, 11), FKEYS))
NAMES = [b"X", b"OUT.TXT", b"a", b"QFHUPDAT.DAT", b"ZKT07.IDX", b"ZKT07-1.INF", b"..", b"/", b"a/b",
         b"ZKT07-1.SRT", b"QFHITEMS.dat", b"CON", b"12345678.123", b"qfhupdat.dat", b"x|9y", b"   "]

def digits(r):
    return r.choice([b"", b"0", b"1", b"2", b"65535", b"65536", b"99999", b"-1", b"151", b"150",
                     str(r.randrange(200)).encode(), str(r.randrange(100000)).encode(), b"12a"])

def editor_key(r):
    k = r.randrange(20)
    if k < 4: return r.choice(ARROWS)
    if k < 6: return r.choice(PAGING)
    if k < 9: return r.choice(FKEYS)
    if k == 9: return bytes([r.choice(b"ABCDEFGHIJKLMNOPRSTUVWXYZabcdefghijklmnoprstuvwxyz")])
    if k == 10: return bytes([r.choice(b"0123456789-")])
    if k == 11: return r.choice([b" ", b"\r", b"\x7f", b"\x08"])
    if k == 12: return b"G" + digits(r) + b"\r"
    if k == 13: return F[10] + r.choice(NAMES + [bytes(r.choice(b"ABCXYZ019._") for _ in range(r.randrange(14)))]) + b"\r"
    if k == 14: return F[2] + b"".join(editor_key(r) for _ in range(r.randrange(6))) + b"\r"
    if k == 15: return F[3] + bytes([r.choice(b"ABCMSZ")]) + r.choice(ARROWS + [b"\r", ESC + b"[C"])
    if k == 16:
        line = [b"x", b"|", b"\x7f", b"\r", ESC + b"[D", ESC + b"[C", ESC + b"[2~", ESC + b"[3~", F[7], F[8], F[9]]
        return F[5] + b"".join(r.choice(line) for _ in range(r.randrange(40))) + r.choice([F[2], F[2], ESC + b"\r"])
    if k == 17: return F[4] + digits(r) + b"\r"
    if k == 18: return (ESC + b"[C") * r.randrange(1, 30)  # walk the records
    return bytes([r.randrange(256)])  # anything

def key_stream(r):
    out = b""
    for _ in range(r.choice([1, 2, 4])):
        entry = r.randrange(1, 14)
        out += ESC + b"[5~" + (ESC + b"[B") * (entry - 1) + ESC + b"[C"
        out += b"".join(editor_key(r) for _ in range(r.choice([5, 20, 60, 150])))
        out += r.choice([ESC, ESC, b"Q", b""])
    if r.random() < 0.5: out += ESC + ESC
    # A lone Esc before "[" or "O" would start a sequence: put a key between.
    return out.replace(ESC + ESC + b"[", ESC + b"\r" + ESC + b"[").replace(ESC + ESC + b"O", ESC + b"\r" + ESC + b"O")

# ---- what each program may change ----------------------------------------------
F8 = ESC + b"[19~"
GAME_FILES = set(GAME)

def snapshot(d):
    snap = {}
    for n in os.listdir(d):
        p = os.path.join(d, n)
        if os.path.isfile(p) and not os.path.islink(p):
            st = os.stat(p)
            h = hashlib.blake2b()
            with open(p, "rb") as f:
                for chunk in iter(lambda: f.read(1 << 20), b""): h.update(chunk)
            snap[n] = (h.digest(), st.st_mtime_ns)
    return snap

def may_change(prog, name, keys, before):
    if name not in TEMPLATE_FILES: return True  # an extract, or something the damage left
    if prog == "gvedit":
        if name in ("QFHUPDAT.DAT", "QFHUSERS.DAT"): return F8 in keys
        return name == "ZKT07.IDX" and name not in before
    if prog == "gvsort": return re.fullmatch(r"ZKT07-\d+\.SRT|ZKT07S\d+\.IDX", name) is not None
    if prog == "gvconv": return name in GAME_FILES or (name == "ZKT07.IDX" and name not in before)
    return True

def changes(prog, keys, before, after):
    why = []
    for n, (data, mtime) in before.items():
        if n not in after: why.append(f"{prog}: removed {n}")
        elif after[n][0] != data and not may_change(prog, n, keys, before): why.append(f"{prog}: changed {n}")
        elif after[n][0] != data and n in GAME_FILES | {"QFHUPDAT.DAT", "QFHUSERS.DAT"} and after[n][1] != mtime:
            why.append(f"{prog}: {n} lost its date and time")
    return why

# ---- what gvsort must write: lists 1-11 worked out here from the blocks ----------

def fit(name, w):
    name = name[:255]
    return name[:w - 1] + b"\x10" if len(name) > w else name + b" " * (w - len(name))

def record_name(blk, t, at):
    out = bytearray()
    for c in blk[at:2048]:
        if len(out) >= 255: break
        if t == 9 and c >= 32: c -= 32
        if c == 0: break
        if t == 9 and c == 10: c = 250
        out.append(c)
    return bytes(out)

def list_bytes(entries):
    key = lambda e: bytes(c + 32 if 65 <= c <= 90 else c for c in fit(e[0], 10))
    srt, slots = bytearray(), [None] * 26
    for p, (name, blk, num) in enumerate(sorted(entries, key=key)):
        stored = fit(name, 40)
        srt += bytes([40]) + stored + struct.pack("<Hh", blk, num)
        c = stored[0] - 32 if 97 <= stored[0] <= 122 else stored[0]
        if 65 <= c <= 90 and slots[c - 65] is None and p <= 0xFFFF: slots[c - 65] = p
    out = [slots[0] or 0]
    for v in slots[1:]: out.append(out[-1] if v is None else v)
    return bytes(srt), struct.pack("<26H", *out)

def sort_model(d):
    lists = {}
    with open(os.path.join(d, "QFHUPDAT.DAT"), "rb") as f:
        data = f.read()
    blocks = len(data) // 2048
    def run_list(t, entries):
        if t in UNLISTED: lists[t] = list_bytes([])
        elif t in POSITIONS: lists[t] = list_bytes(entries)
    t, entries = data[2 * 2048 + 10], []
    for n in range(3, blocks + 1):
        b = data[(n - 1) * 2048:n * 2048]
        if b[5] != 0x80: continue
        if b[10] != t:
            run_list(t, entries); t, entries = b[10], []
        if t in POSITIONS and n <= 0xFFFF:
            at, num = POSITIONS[t]
            entries.append((record_name(b, t, at), n, struct.unpack_from("<h", b, num)[0]))
    run_list(t, entries)
    p = os.path.join(d, "QFHUSERS.DAT")
    if os.path.isfile(p):
        with open(p, "rb") as f:
            users = f.read()
        entries = []
        first, name_at, number_at = PLAYERS
        for n in range(first, len(users) // 2048 + 1):
            b = users[(n - 1) * 2048:n * 2048]
            if b[5] == 0x80 and n <= 0xFFFF:
                entries.append((record_name(b, 0, name_at), n, struct.unpack_from("<h", b, number_at)[0]))
        lists[11] = list_bytes(entries)
    return lists

def check_lists(d):
    why = []
    for n, (srt, idx) in sort_model(d).items():
        for name, want in ((f"ZKT07-{n}.SRT", srt), (f"ZKT07S{n}.IDX", idx)):
            p = os.path.join(d, name)
            got = open(p, "rb").read() if os.path.isfile(p) else None
            if got != want: why.append(f"gvsort: {name} is not the list of the update file")
    return why

# ---- what gvconv must write: the six passes worked out here --------------------

def read_all(d, names):
    out = {}
    for n in names:
        p = os.path.join(d, n)
        if os.path.isfile(p) and not os.path.islink(p):
            with open(p, "rb") as f: out[n] = f.read()
    return out

def conv_model(d, before):
    """The game files gvconv must leave, by name; None for a kind whose run
    holds one number twice (which of the two the search meets is its own)."""
    upd = before["QFHUPDAT.DAT"]
    blocks = len(upd) // 2048
    with open(os.path.join(d, "ZKT07.IDX"), "rb") as f:
        index = struct.unpack_from("<10H", f.read(20))
    out = {}
    for name, t, page_bytes, slots, rec, copied in KINDS:
        data = bytearray(before[name])
        first = index[t - 1]
        if first == 0:
            out[name] = bytes(data); continue
        run, twice = {}, False
        for n in range(first, blocks + 1):
            b = upd[(n - 1) * 2048:n * 2048]
            if b[5] != 0x80: continue
            if b[10] != t: break
            num = struct.unpack_from("<h", b, 11)[0]
            twice |= num in run
            run.setdefault(num, n)
        pages = len(data) // page_bytes
        page_no, slot = 1, 0
        while True:
            while True:
                slot += 1
                if slot > slots:
                    slot = 0
                    if page_no + 1 >= pages: break
                    page_no += 1
                slot = max(slot, 1)
                at = page_no * page_bytes + 6 + (slot - 1) * rec
                num = struct.unpack_from("<h", data, at)[0]
                gate = data[page_no * page_bytes + 10]
                if 3 <= gate <= 254 and num >= 1: break
            if slot == 0: break
            if num in run:
                n = run[num]
                data[at:at + copied] = upd[(n - 1) * 2048 + 11:(n - 1) * 2048 + 11 + copied]
        out[name] = None if twice else bytes(data)
    return out

def check_game_files(d, before):
    why = []
    after = read_all(d, GAME)
    for name, want in conv_model(d, before).items():
        if want is not None and after.get(name) != want:
            why.append(f"gvconv: {name} is not the update file's records")
    return why

# ---- what gvedit may save: only blocks it showed, that is record starts ----------
def check_saves(d, before):
    why = []
    after = read_all(d, before)
    for name, old in before.items():
        new = after.get(name)
        if new is None or new == old: continue
        if len(new) != len(old): why.append(f"gvedit: {name} changed its length"); continue
        for k in range(len(old) // 2048):
            a, b = old[k * 2048:(k + 1) * 2048], new[k * 2048:(k + 1) * 2048]
            if a != b and a[5] != 0x80: why.append(f"gvedit: {name} block {k + 1}, no record start, was written")
        if old[len(old) - len(old) % 2048:] != new[len(old) - len(old) % 2048:]:
            why.append(f"gvedit: {name} changed past its last block")
    return why

# ---- one case ----------------------------------------------------------------
def check(prog, rc, out, err, timed_out):
    why = []
    if timed_out: why.append(f"{prog}: timed out after {TIMEOUT} s")
    elif rc < 0: why.append(f"{prog}: ended by signal {-rc}")
    elif rc not in OK_CODES: why.append(f"{prog}: exit code {rc}")
    if SAN.search(err): why.append(f"{prog}: sanitizer report")
    if b"internal error" in err: why.append(f"{prog}: internal error")
    if not timed_out and rc != 64 and not out.strip(): why.append(f"{prog}: no final screen")
    return why

def run_case(i):
    r = random.Random(f"{seed}:{i}")
    work = tempfile.mkdtemp(prefix=f"gvrc-{i}-")
    try:
        d = os.path.join(work, "w")
        shutil.copytree(template, d)
        log = []
        damage(r, d, log)
        subprocess.run(["cp", "-a", "--sparse=always", d, os.path.join(work, "damaged")], check=True)
        steps = []
        for k in range(r.choice([1, 2, 3])):
            steps.append(("gvedit", key_stream(r)))
        steps.append(("gvconv", b""))
        steps.append(("gvsort", b""))
        steps.append(("gvedit", key_stream(r)))
        why, results, closes = [], [], []
        for k, (prog, keys) in enumerate(steps):
            kf = os.path.join(work, f"keys-{k}.bin")
            wr(kf, keys)
            timed_out = False
            before = snapshot(d)
            inputs = read_all(d, list(GAME) + ["QFHUPDAT.DAT"]) if prog == "gvconv" else {}
            if prog == "gvedit" and F8 in keys: inputs = read_all(d, ["QFHUPDAT.DAT", "QFHUSERS.DAT"])
            # Now and then a run with a standard stream closed, as from cron: the
            # files it opens must not take the stream's place.
            closed = r.choice([None] * 17 + [0, 1, 2])
            cmd = [f"{BIN}/{prog}"]
            if closed is not None: cmd = ["bash", "-c", 'exec "$0" ' + {0: "<&-", 1: ">&-", 2: "2>&-"}[closed]] + cmd
            closes.append(closed)
            with open(kf, "rb") as kin:
                try:
                    p = subprocess.run(cmd, cwd=d, stdin=kin, capture_output=True, env=ENV, timeout=TIMEOUT)
                    rc, o, e = p.returncode, p.stdout, p.stderr
                except subprocess.TimeoutExpired as t:
                    rc, o, e, timed_out = -9, t.stdout or b"", t.stderr or b"", True
            wr(os.path.join(work, f"run-{k}-{prog}.out"), o)
            wr(os.path.join(work, f"run-{k}-{prog}.err"), e)
            results.append(f"{k} {prog} rc={rc}{f' (fd {closed} closed)' if closed is not None else ''} "
                           f"{e.decode('latin-1').strip()[:200]}")
            if closed in (1, 2): o, e = b"(closed)", e  # no screen or report to look at
            why += check(prog, rc, o, e, timed_out)
            if not timed_out: why += changes(prog, keys, before, snapshot(d))
            if prog == "gvsort" and rc == 0: why += check_lists(d)
            if prog == "gvconv" and rc == 0: why += check_game_files(d, inputs)
            if prog == "gvedit" and inputs and not timed_out: why += check_saves(d, inputs)
        if why or os.environ.get("GV_RC_KEEP"):
            dest = os.path.join(OUT, f"case-{i}")
            shutil.rmtree(dest, ignore_errors=True)
            shutil.move(work, dest)
            with open(os.path.join(dest, "damage.txt"), "w") as f:
                f.write(f"seed {seed} case {i}\n" + "\n".join(log) + "\n\nruns:\n" + "\n".join(results) +
                        "\n\nfaults:\n" + "\n".join(why) + "\n")
            with open(os.path.join(dest, "replay.sh"), "w") as f:
                f.write("#!/usr/bin/env bash\n# Runs the case's commands again in a fresh copy of damaged/.\n"
                        f"here=$(cd \"$(dirname \"$0\")\" && pwd); bin=${{1:-{BIN}}}\n"
                        "w=$(mktemp -d); cp -a --sparse=always \"$here/damaged/.\" \"$w\"; cd \"$w\"; echo \"in $w\"\n"
                        "export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1\n")
                for k, (prog, _) in enumerate(steps):
                    shut = {0: " <&-", 1: " >&-", 2: " 2>&-"}.get(closes[k], f" < \"$here/keys-{k}.bin\"")
                    out = "" if closes[k] == 1 else f" > out-{k}.txt"
                    f.write(f"timeout {TIMEOUT} \"$bin/{prog}\"{shut}{out}; echo \"{prog}: $?\"\n")
            os.chmod(os.path.join(dest, "replay.sh"), 0o755)
            return i, why, log
        return i, [], log
    finally:
        shutil.rmtree(work, ignore_errors=True)

start = time.time()
failed = 0
with cf.ThreadPoolExecutor(max_workers=jobs) as pool:
    for n, (i, why, log) in enumerate(pool.map(run_case, range(count)), 1):
        if why:
            failed += 1
            print(f"case {i}: " + "; ".join(sorted(set(why))) + "  [" + "; ".join(log)[:300] + "]", flush=True)
        if n % 100 == 0:
            print(f"... {n} cases, {failed} failing, {time.time() - start:.0f} s", flush=True)
print(f"{count} cases, {failed} failing, {time.time() - start:.0f} s; failing cases in {OUT}")
