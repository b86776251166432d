#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the
sample world: gvworld makes it in a scratch folder, gvsort its name lists and
gvconv its type index. The input forms are described at the top of each
target's source. Usage: fuzz/make_seeds.py [--bin build/bin]

Seeds are small on purpose: a few records of each kind, blocks and pages cut
after their last byte that is not zero (the targets put the zeros back).
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
BLOCK = 2048

# The converter's kinds in the order of its passes: file, record type, page bytes.
KINDS = [("QFHITEMS.dat", 5, 2048), ("QFHKNMSR.dat", 7, 2048), ("QFHSPELS.dat", 6, 512),
         ("QFHRACE.dat", 1, 512), ("QFHclass.dat", 2, 1536), ("QFHShopS.dat", 4, 512)]

# Indexes into the key tables of fuzz_support.cpp.
EDITOR = {"Up": 0, "Down": 1, "PgUp": 2, "PgDn": 3, "Home": 4, "End": 5, "Left": 6, "Right": 7,
          "Ins": 8, "Del": 9, "F1": 10, "F2": 11, "F3": 12, "F4": 13, "F5": 14, "F8": 15, " ": 16,
          "G": 17, "Q": 18, "Esc": 19, "Enter": 20, "BS": 21, "0": 22, "1": 23, "7": 24, "9": 25,
          "-": 26, "$": 27, "F": 28, "a": 29, "|": 30}
PICKER = {"Home": 26, "Up": 27, "PgUp": 28, "End": 29, "Down": 30, "PgDn": 31, "Right": 32,
          "Left": 33, "Esc": 34}


def keys(table, names):
    return bytes(table[n] if n in table else ord(n) - ord("A") for n in names)


def trimmed(b):
    return b.rstrip(b"\0")


def pieces(data, size):
    return [data[i:i + size] for i in range(0, len(data) - size + 1, size)]


def section(tag, record):
    r = trimmed(record)
    return bytes([tag]) + struct.pack("<H", len(r)) + r


def small_run_blocks(blocks, per_type=3):
    """Blocks 1-10, then of each run its first records with their further blocks."""
    out = list(blocks[:10])
    seen = {}
    keep = False
    for b in blocks[10:]:
        if b[5] == 0x80:
            t = b[10]
            seen[t] = seen.get(t, 0) + 1
            keep = seen[t] <= per_type
        if keep:
            out.append(b)
    return out


def save(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def key_decoder_seeds():
    seqs = {
        "cursor_keys": b"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[1;5C",
        "editing_keys": b"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[1~\x1b[4~",
        "function_keys": b"\x1bOP\x1bOQ\x1b[15~\x1b[21~\x1b[24~\x1b[[A\x1b[[E",
        "rxvt_forms": b"\x1b[2$\x1b[5^\x1b[3@\x1bOa\x1b[c",
        "keypad": b"\x1bOp\x1bOy\x1bOM\x1bOj\x1bOX",
        "text_and_controls": b"Ab1 \r\n\x7f\x08\x00\x1b\x1bx",
        "utf8": "é€░▓█·■".encode() + b"\xed\xa0\x80\xf4\x90\x80\x80\xe0\x80\x80",
        "cut_sequences": b"\x1b[1;\x1b[12345678901234567~\x1b[?25h\x1b[ A",
    }
    for name, s in seqs.items():
        save("keydecode", name, bytes([0]) + s)
    # The same bytes with the escape delay after every byte.
    s = seqs["cursor_keys"]
    save("keydecode", "cursor_keys_slow", bytes([(len(s) + 7) // 8]) + b"\xff" * ((len(s) + 7) // 8) + s)
    save("keydecode", "escdelay", bytes([0]) + b"250")


def layout_seeds(w):
    fields = open(os.path.join(w, "ZKT07-1.INF"), "rb").read()
    player = open(os.path.join(w, "ZKT07-1A.INF"), "rb").read()
    blocks = pieces(open(os.path.join(w, "QFHUPDAT.DAT"), "rb").read(), BLOCK)
    players = pieces(open(os.path.join(w, "QFHUSERS.DAT"), "rb").read(), BLOCK)
    plans = {
        "browse": ["Down", "Down", "PgDn", "End", "PgUp", "Home", "Right", "Left", "F1", "Esc"],
        "edit": ["Down", "F4", "1", "7", "Enter", "F8", "Enter", "Esc"],
        "line": ["End", "F5", "a", "|", "Ins", "Del", "F2", "Enter", "Esc"],
        "goto": ["G", "1", "Enter", "F3", "Enter", " ", "Enter", "Q"],
    }
    for t in range(1, 12):
        if t == 11:
            count = player[5500]
            descriptors = player[:22 * count]
            block = players[4]
        else:
            count = fields[65357 + t]
            at = 3758 + 3080 * (t - 1)
            descriptors = fields[at:at + 22 * count]
            block = next(b for b in blocks if b[5] == 0x80 and b[10] == t)
        for plan, names in plans.items():
            k = keys(EDITOR, names)
            head = bytes([t - 1, count]) + struct.pack("<H", len(descriptors)) + bytes([len(k)]) + k
            save("layout_display", "type%02d_%s" % (t, plan), head + descriptors + trimmed(block))


def name_list_seeds(w):
    plans = {
        "browse": ["Down", "PgDn", "End", "Up", "PgUp", "Home", "Right"],
        "letters": ["M", "Down", "A", "Z", "Right"],
        "cancel": ["PgDn", "Esc", "End", "Left"],
    }
    for n in (1, 2, 5, 7, 8, 9, 11, 12, 13, 16):
        lst = open(os.path.join(w, "ZKT07-%d.SRT" % n), "rb").read()
        idx = open(os.path.join(w, "ZKT07S%d.IDX" % n), "rb").read()
        # The picker starts on the record number of the list's third entry.
        start = struct.unpack_from("<h", lst, 2 * 45 + 43)[0] & 0xFFFF if len(lst) >= 3 * 45 else 0
        for i, (plan, names) in enumerate(plans.items()):
            k = keys(PICKER, names)
            head = bytes([n - 1, i % 2]) + struct.pack("<H", start) + bytes([len(k)]) + k
            save("name_list", "list%02d_%s" % (n, plan), head + bytes([len(idx)]) + idx + lst)


def update_file_seeds(w):
    blocks = pieces(open(os.path.join(w, "QFHUPDAT.DAT"), "rb").read(), BLOCK)
    players = pieces(open(os.path.join(w, "QFHUSERS.DAT"), "rb").read(), BLOCK)
    small = small_run_blocks(blocks)
    with_players = b"".join(section(0, b) for b in small) + b"".join(section(1, b) for b in players)
    save("update_file", "small_world", with_players)
    save("update_file", "small_world_no_players", b"".join(section(0, b) for b in small))
    # One record of each kind, and the last block cut short.
    one = small_run_blocks(blocks, 1)
    cut = b"".join(section(0, b) for b in one)
    save("update_file", "one_of_each_cut_short", cut + bytes([0]) + struct.pack("<H", 2048) + b"\x01\x02")


def game_file_seeds(w):
    blocks = pieces(open(os.path.join(w, "QFHUPDAT.DAT"), "rb").read(), BLOCK)
    index = open(os.path.join(w, "ZKT07.IDX"), "rb").read()
    for tag, (name, rtype, page) in enumerate(KINDS, start=1):
        run = [b for b in blocks if b[10] == rtype]
        update = blocks[:10] + run[:12]
        pages = pieces(open(os.path.join(w, name), "rb").read(), page)[:4]
        data = b"".join(section(0, b) for b in update) + b"".join(section(tag, p) for p in pages)
        for other in range(1, 7):
            if other != tag:
                data += section(other, b"") + section(other, b"")
        base = name.split(".")[0].lower()
        save("game_files", base, data)
        # The world's own type index, stale for this smaller update file.
        save("game_files", base + "_stale_index", data + section(7, index))


def dump_records(text):
    """The records of a dump text: the lines of each, its first line first."""
    records, current = [], None
    for line in text.split("\n"):
        if line and line[0].isalpha():
            current = [line]
            records.append(current)
        elif current is not None and line.startswith("  "):
            current.append(line)
    return records


def edited(record, field, value):
    """The record with the value of its first field of that name replaced."""
    out = list(record)
    for i, line in enumerate(out):
        if line.startswith("  " + field + " = "):
            out[i] = "  " + field + " = " + value
            break
    return out


def dump_text_seeds():
    """Pieces of the sample world's dump (dumper/testdata/sample.dump): two
    records of each kind, as they are and with a field changed."""
    with open(os.path.join(HERE, "..", "dumper", "testdata", "sample.dump"), encoding="utf-8") as f:
        records = dump_records(f.read())
    seen = {}
    for r in records:
        kind = r[0].split(" ")[0]
        seen[kind] = seen.get(kind, 0) + 1
        if seen[kind] > 2:
            continue
        name = "%s%d" % (kind, seen[kind])
        save("dump_text", name, ("# gvdump 1\n\n" + "\n".join(r) + "\n").encode())
    by_kind = {}
    for r in records:
        by_kind.setdefault(r[0].split(" ")[0], []).append(r)
    changes = [
        ("item_price", by_kind["item"][0], "PRICE", "77"),
        ("item_name_padded", by_kind["item"][0], "NAME", '"Blunt\\x01Sword" padded'),
        ("item_spell_by_name", by_kind["item"][0], "CAST SPELL #", '-> spell "Mend Flesh"'),
        ("item_name_tail", by_kind["item"][1], "NAME", '"Bow" tail 20x3 41'),
        ("text_joined", by_kind["text"][0], "TEXT", '"Turn\u00b7back \\"now\\"." tail 41'),
        ("player_race", by_kind["player"][0], "RACE", "2"),
        ("room_number_hex", by_kind["room"][0], "NUMBER", "$7FFF"),
    ]
    for name, record, field, value in changes:
        save("dump_text", name, ("# gvdump 1\n" + "\n".join(edited(record, field, value)) + "\n").encode())
    two = by_kind["spell"][0] + [""] + edited(by_kind["monster"][0], "NUMBER", "-5")
    save("dump_text", "spell_and_monster", ("\n".join(two) + "\n").encode())


def dump_json_seeds(world, bin_dir):
    """Lines of the sample world's JSON dump: two records of each kind, as
    they are and with a field changed (by value, by name, a text's rest)."""
    out = subprocess.run([os.path.join(bin_dir, "gvdump"), "--format=json"], cwd=world, check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    records = [json.loads(line) for line in out.splitlines()]
    seen = {}
    by_kind = {}
    for r in records:
        by_kind.setdefault(r["kind"], []).append(r)
        seen[r["kind"]] = seen.get(r["kind"], 0) + 1
        if seen[r["kind"]] <= 2:
            save("dump_json", "%s%d" % (r["kind"], seen[r["kind"]]), (json.dumps(r) + "\n").encode())

    def changed(record, field, **keys):
        r = json.loads(json.dumps(record))
        for f in r["fields"]:
            if f["name"] == field:
                f.update(keys)
                break
        return r

    changes = [
        ("item_price", changed(by_kind["item"][0], "PRICE", value=77)),
        ("item_name_padded", changed(by_kind["item"][0], "NAME", value="Blunt\\x01Sword", rest="padded")),
        ("item_spell_by_name", changed(by_kind["item"][0], "CAST SPELL #", value=None,
                                       refers_to={"kind": "spell", "name": "Mend Flesh"})),
        ("item_name_tail", changed(by_kind["item"][1], "NAME", value="Bow", rest="tail 20x3 41")),
        ("text_joined", changed(by_kind["text"][0], "TEXT", value="Turn\u00b7back \\\"now\\\".", rest="tail 41")),
        ("player_race", changed(by_kind["player"][0], "RACE", value=2)),
    ]
    for name, r in changes:
        save("dump_json", name, (json.dumps(r, ensure_ascii=False) + "\n").encode())
    save("dump_json", "spell_and_monster",
         (json.dumps(by_kind["spell"][0]) + "\n\n" + json.dumps(changed(by_kind["monster"][0], "NUMBER", value=-5)) +
          "\n").encode())


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "bin"))
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    with tempfile.TemporaryDirectory() as tmp:
        w = os.path.join(tmp, "world")
        subprocess.run([os.path.join(bin_dir, "gvworld"), w], check=True, stdout=subprocess.DEVNULL)
        for prog in ("gvsort", "gvconv"):
            subprocess.run([os.path.join(bin_dir, prog)], cwd=w, check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL)
        for target in ("keydecode", "layout_display", "name_list", "update_file", "game_files", "dump_text",
                       "dump_json", "journal"):
            shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)
        key_decoder_seeds()
        layout_seeds(w)
        name_list_seeds(w)
        update_file_seeds(w)
        game_file_seeds(w)
        dump_json_seeds(w, bin_dir)
        journal_seeds(bin_dir, w)
    dump_text_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
