#!/usr/bin/env python3
"""Builds a ZIP archive for the extraction tests from a JSON description.

usage: make_zip.py OUT.zip SPEC.json
SPEC: {"entries": [{"name", "data" (text), "method": "stored"|"deflated", "system": host code,
                    "attr": external attributes, "date": [y, mo, d, h, mi, s], "extra_hex": local extra,
                    "central_extra_hex": central extra, "flag_bits": OR-ed into the flag bits}],
       "corrupt_first_byte_of": entry name whose first stored data byte is flipped,
       "truncate_to": byte count to keep, "zip64": ZIP64 headers on every entry}
"""
import json
import sys
import zipfile


def main():
    out, spec_path = sys.argv[1], sys.argv[2]
    with open(spec_path, encoding="utf-8") as f:
        layout = json.load(f)
    infos = []
    with zipfile.ZipFile(out, "w") as z:
        for e in layout.get("entries", []):
            info = zipfile.ZipInfo(e["name"], date_time=tuple(e.get("date", [2020, 1, 2, 3, 4, 6])))
            info.compress_type = zipfile.ZIP_DEFLATED if e.get("method") == "deflated" else zipfile.ZIP_STORED
            info.create_system = e.get("system", 3)
            info.external_attr = e.get("attr", 0o100644 << 16)
            info.extra = bytes.fromhex(e.get("extra_hex", ""))
            info.flag_bits |= e.get("flag_bits", 0)
            payload = e.get("data", "").encode("utf-8")
            if layout.get("zip64"):
                with z.open(info, "w", force_zip64=True) as w:
                    w.write(payload)
            else:
                z.writestr(info, payload)
            infos.append((info, e))
    data = bytearray(open(out, "rb").read())
    for info, e in infos:
        # zipfile writes one extra block to both headers; a different central copy is patched in place.
        central = e.get("central_extra_hex")
        if central is not None:
            cd = bytes.fromhex(central)
            assert len(cd) == len(info.extra)
            name = info.filename.encode("utf-8")
            pos = 0
            while True:
                pos = data.find(b"PK\x01\x02", pos)
                assert pos >= 0
                if data[pos + 46:pos + 46 + len(name)] == name:
                    break
                pos += 4
            start = pos + 46 + len(name)
            data[start:start + len(cd)] = cd
        if layout.get("corrupt_first_byte_of") == info.filename:
            local = info.header_offset
            name_len = int.from_bytes(data[local + 26:local + 28], "little")
            extra_len = int.from_bytes(data[local + 28:local + 30], "little")
            data[local + 30 + name_len + extra_len] ^= 0xFF
    if "truncate_to" in layout:
        data = data[:layout["truncate_to"]]
    open(out, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
