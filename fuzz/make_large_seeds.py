#!/usr/bin/env python3
"""Writes the large seeds of the fuzz corpora (fuzz/corpus/*/large-*): texts from 64 KiB up,
where a JSON document starts to share its short numbers and where many names fill the name
store and the member index. The output is fixed (a seeded generator), so running this again
changes nothing unless the script changed; the seeds are committed, so that CI and the corpus
replay tests need no Python.

    fuzz/make_large_seeds.py            # writes the seeds next to the small ones
"""

import json
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KIB = 1024


def write(target, name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    path = os.path.join(HERE, "corpus", target, name)
    with open(path, "wb") as out:
        out.write(data)
    print(f"{path}: {len(data)} bytes")


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def name8(rng):
    # Eight printable bytes without quotation mark or backslash.
    alphabet = [chr(c) for c in range(0x21, 0x7F) if chr(c) not in '"\\']
    return "".join(rng.choice(alphabet) for _ in range(8))


def shared_numbers(rng):
    # Codes, counts and flags that repeat from the first number on (the table stays in use),
    # tokens of one to eight bytes and longer ones between them, signs, fractions, exponents,
    # and tokens that only look like numbers (they convert to nothing).
    short = ["0", "1", "2", "3", "7", "10", "-1", "255", "65535", "12345678", "-1234567",
             "1e3", "1.5", "-0", "0.25", "4294967", "99999999"]
    odd = ["1.0e+0005", "123456789012", "-9223372036854775808", "18446744073709551615",
           "18446744073709551616", "1e400", "4.9e-324", "2.2250738585072014e-308", "+5",
           "0x10", "1.5e", "007", "1-2", "3.14159265358979323846"]
    rows = []
    size = 0
    while size < 100 * KIB:
        row = [rng.choice(short) for _ in range(rng.randint(4, 12))]
        if rng.random() < 0.2:
            row.insert(rng.randrange(len(row) + 1), rng.choice(odd))
        text = '{"Code":%s,"Values":[%s],"Count":%s}' % (
            rng.choice(short), ",".join(row), rng.choice(short))
        rows.append(text)
        size += len(text) + 1
    return '{"Version":3,"Readings":[%s]}' % ",".join(rows)


def distinct_numbers(rng):
    # The first numbers never repeat, so the document gives up sharing them; repeats follow.
    first = [str(1000000 + 7919 * i) for i in range(400)]
    later = [str(rng.choice([0, 1, 2, 3, 4, 5])) for _ in range(34000)]
    return '{"Distinct":[%s],"Repeated":[%s],"Tail":{"a":1,"b":2}}' % (
        ",".join(first), ",".join(later))


def many_names(rng):
    # 1,500 objects of ten distinct eight-byte names, a wide object whose members are indexed,
    # names written with escapes, repeated names (the last value counts) and a "Version" in
    # each object.
    objects = []
    for i in range(1500):
        members = ['"Version":%d' % (i % 5)]
        for _ in range(10):
            members.append("%s:%d" % (compact(name8(rng)), rng.randint(0, 9)))
        if i % 97 == 0:
            members.append('"dup":1,"d\\u0075p":"second"')
        objects.append("{%s}" % ",".join(members))
    wide = ",".join('"m%d":%d' % (i, i) for i in range(600))
    return '{"Objects":[%s],"Wide":{%s},"Esc\\u0061ped":{"\\"q\\"":1,"b\\\\s":2}}' % (
        ",".join(objects), wide)


def strings_and_depth(rng):
    # Long plain strings (kept where they stand), escaped ones, pairs and lone surrogates, raw
    # control bytes and multibyte text, constants in any case, and nesting near the bound.
    parts = []
    for i in range(300):
        parts.append(compact("x" * rng.randint(20, 400)))
        parts.append('"tab\\there \\u00e9\\ud83d\\ude00 lone \\ud800 end\\/%d"' % i)
        parts.append(compact("Kühlhaus 大阪 ⚡ " * rng.randint(1, 20)))
        parts.append('"raw\x01\x1f\x7f"')
        parts.append(rng.choice(["true", "FALSE", "Null", "tRuE", "false"]))
    deep = "[" * 990 + '{"inner":"deep"}' + "]" * 990
    return '{"Strings":[%s],"Deep":%s,"After":"done"}' % (",".join(parts), deep)


def runtime_info(rng, permissions, archives, variables):
    # The payload envelope (kind 3) with its lists grown: thousands of variables and their
    # small codes, which a large document shares.
    def guid():
        return "%08x-%04x-4%03x-8%03x-%012x" % (
            rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(12), rng.getrandbits(12),
            rng.getrandbits(48))

    places = ["Halle_10.Presse160", "Kühlhaus_02.Tank036", "大阪_16.Tank379", "Linie4.Füller"]
    signals = ["Position", "Kraft", "Drehzahl", "Temperatur", "Energie⚡", "Status", "Menge"]

    def variable():
        return "%s.%s_%d" % (rng.choice(places), rng.choice(signals), rng.randint(0, 999))

    content = {
        "Version": 1,
        "Name": "Projekt Presswerk Süd",
        "RuntimeInstances": [guid() for _ in range(40)],
        "Rsa": "<RSAKeyValue><Modulus>%s</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"
               % ("OoNJBxGQxBtmG9hKYhH1BNivADY17ekNeGD6tWVr" * 8),
        "VariablePermissions": [
            {"VariableName": variable(), "PermissionLevel": rng.choice([0, 1, 2, 3, 4])}
            for _ in range(permissions)],
        "Archives": [
            {"Name": "Archiv_%d" % a, "Identifier": guid(),
             "Variables": [{"VariableName": variable(), "AggregationType": rng.randint(0, 4)}
                           for _ in range(variables)],
             "BaseArchiveIdentifier": guid() if a % 2 else ""}
            for a in range(archives)],
    }
    envelope = {
        "PackageVersion": 1,
        "CreationTimestamp": "2024-02-29T12:34:56.1234567Z",
        "ConversationId": guid(),
        "ClientId": guid(),
        "Flags": 0,
        "Content": content,
    }
    return compact(envelope).replace("/", "\\/")


def stream_script(rng):
    # The stream_reuse target's steps: an operation byte (how the bytes enter, in its low four
    # bits modulo 6; how the payload is left, in bits 4 and 5; how deep it is opened, in bits 6
    # and 7), then the payload's size in three bytes (none for Clear) and the payload. Large and small payloads in
    # turn, through every way in, each left in every way.
    large = runtime_info(rng, 800, 2, 100).encode("utf-8")
    small = open(os.path.join(HERE, "corpus", "envelope_read", "runtime-info-1.json"), "rb").read()
    other = open(os.path.join(HERE, "corpus", "envelope_read", "runtime-info-3.json"), "rb").read()
    steps = [
        (0x00, large),  # the buffer's SetData, read whole
        (0x91, small),  # Assign, opened two levels deep and left
        (0x05, other),  # Assign of the same size, read whole
        (0x22, large),  # Attach, a hook throws
        (0x53, other),  # the stream's SetData, opened one level deep and left
        (0x34, b""),    # Clear, untouched
        (0x00, small),  # the buffer's SetData, read whole
    ]
    out = bytearray([0])  # kind 3, the runtime information
    for op, payload in steps:
        out.append(op)
        if (op & 0x0F) % 6 != 4:
            out += struct.pack("<I", len(payload))[:3] + payload
    return bytes(out)


def small_stream_script():
    # The same steps over the small runtime-information seeds only.
    texts = [open(os.path.join(HERE, "corpus", "envelope_read", "runtime-info-%d.json" % i),
                  "rb").read() for i in range(1, 5)]
    out = bytearray([0])
    for op, payload in [(0x00, texts[0]), (0xD1, texts[1]), (0x05, texts[2]), (0x22, texts[3]),
                        (0x13, texts[0]), (0x34, b""), (0x02, texts[1]), (0x60, texts[2])]:
        out.append(op)
        if (op & 0x0F) % 6 != 4:
            out += struct.pack("<I", len(payload))[:3] + payload
    return bytes(out)


def open_then_assign():
    # A payload opened and left, then a longer one assigned: the buffer's storage moves while
    # the old document is still open, which is the read after free that the open mode looks for.
    first = open(os.path.join(HERE, "corpus", "envelope_read", "runtime-info-4.json"), "rb").read()
    then = open(os.path.join(HERE, "corpus", "envelope_read", "runtime-info-1.json"), "rb").read()
    out = bytearray([0])
    for op, payload in [(0x11, first), (0x01, then)]:
        out.append(op)
        out += struct.pack("<I", len(payload))[:3] + payload
    return bytes(out)


def host_script():
    # The host_interface target: a handler, its session, a subscription of kind 3 whose three
    # payloads are the scenario's first text grown past 64 KiB, and two polls that read them.
    script = bytearray()
    script += bytes([0, 0, 1])        # handler
    script += bytes([0, 2])           # data hub session
    script += bytes([0, 8, 3, 0])     # subscription, kind 3
    script += bytes([0, 15])          # payloads for any topic
    for grow in (0x00, 0x80, 0xFF):
        script += bytes([0, 0, 0, 0x40, grow])  # shape, text payload, first text, grown
    script += bytes([0, 10, 0, 0x90, 0x90, 0x90])  # poll, read each payload
    script += bytes([0, 10, 0, 0x10])
    return bytes(script)


def main():
    rng = random.Random(20270105)
    write("json_scan", "large-shared-numbers.json", shared_numbers(rng))
    write("json_scan", "large-distinct-numbers.json", distinct_numbers(rng))
    write("json_scan", "large-names.json", many_names(rng))
    write("json_scan", "large-strings-depth.json", strings_and_depth(rng))
    write("envelope_read", "large-runtime-info-1.json", runtime_info(rng, 1500, 4, 120))
    write("envelope_read", "large-runtime-info-2.json", runtime_info(rng, 300, 40, 60))
    write("stream_reuse", "large-every-entry", stream_script(rng))
    write("stream_reuse", "every-entry", small_stream_script())
    write("stream_reuse", "open-then-assign", open_then_assign())
    write("host_interface", "poll-grown-payloads", host_script())


if __name__ == "__main__":
    main()
