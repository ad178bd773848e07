#!/usr/bin/python3
"""Writes the Python oracles of the code-page and Punycode tests.

    python3 tests/unicode/gen_oracles.py tests/unicode

codepage_python.tsv: Python's decoding of every byte of the single-byte
code pages and of cp932 ("-" where its codec leaves the byte undefined), and
of every pair of bytes that cp932 decodes whose first byte it does not
decode alone (keyed by the four hex digits of the pair).
punycode_python.tsv: random labels (fixed seed) and Python's punycode codec
encoding of each; the labels mix ASCII letters, digits and hyphens with
Latin, Greek, Cyrillic, CJK, Hangul and supplementary-plane letters.
"""
import random
import sys

PAGES = ["cp437", "cp737", "cp850", "cp852", "cp857", "cp861", "cp866", "cp1250", "cp1251",
         "cp1252", "cp1253", "cp1254", "cp1256", "mac_roman", "mac_greek", "mac_turkish",
         "mac_cyrillic", "cp932"]
# Multibyte pages: their pairs follow their single bytes.
PAIRS = ["cp932"]

RANGES = [(0x61, 0x7A), (0x41, 0x5A), (0x30, 0x39), (0x2D, 0x2D), (0xC0, 0xFF),
          (0x391, 0x3C9), (0x410, 0x44F), (0x4E00, 0x4FFF), (0xAC00, 0xAD00),
          (0x1F600, 0x1F64F), (0x20000, 0x200FF)]


def main(out_dir):
    command = "# python3 tests/unicode/gen_oracles.py tests/unicode (Python %s)\n" % sys.version.split()[0]
    with open(out_dir + "/codepage_python.tsv", "w") as f:
        f.write(command)
        for page in PAGES:
            for b in range(256):
                try:
                    text = "".join("%04X" % ord(c) for c in bytes([b]).decode(page))
                except UnicodeDecodeError:
                    text = "-"
                f.write("%s\t%02X\t%s\n" % (page, b, text))
        for page in PAIRS:
            for lead in range(256):
                try:
                    bytes([lead]).decode(page)
                    continue
                except UnicodeDecodeError:
                    pass
                for trail in range(256):
                    try:
                        text = bytes([lead, trail]).decode(page)
                    except UnicodeDecodeError:
                        continue
                    f.write("%s\t%02X%02X\t%s\n" % (page, lead, trail,
                                                     "".join("%04X" % ord(c) for c in text)))
    rng = random.Random(3492)
    with open(out_dir + "/punycode_python.tsv", "w") as f:
        f.write(command)
        for _ in range(300):
            length = rng.randint(1, 20)
            label = "".join(chr(rng.randint(*rng.choice(RANGES))) for _ in range(length))
            f.write("%s\t%s\n" % (" ".join("%X" % ord(c) for c in label),
                                  label.encode("punycode").decode("ascii")))


if __name__ == "__main__":
    main(sys.argv[1])
