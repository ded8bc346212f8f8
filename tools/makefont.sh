#!/usr/bin/env bash
# Remakes assets/fonts/ui.ttf, the one font the game draws its text with, and its licence
# assets/fonts/OFL.txt (and tests/engine/fonts/cff-sample.otf, a few glyphs of the same face
# left with CFF outlines for the tests). The font is Noto Sans CJK SC Regular (SIL Open Font License) from
# Debian's fonts-noto-cjk, cut down to the characters the game can show: every character
# in the game's own texts (assets/ and the strings in game/), ASCII, Latin-1, common
# punctuation, Japanese kana and the 3755 most used Chinese characters (GB2312 level 1,
# for names the player types). Its CFF outlines are turned into TrueType (quadratic)
# outlines, the kind the rasteriser reads best. The build never runs this: the result is
# committed. Run it again after adding texts in a new script:  tools/makefont.sh
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for p in fonts-noto-cjk python3-fonttools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi

# Debian's fontTools lives with Debian's Python, whatever python3 comes first on PATH.
/usr/bin/python3 - <<'PY'
import io, os, re
from fontTools import subset
from fontTools.ttLib import TTCollection, newTable
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FACE = "Noto Sans CJK SC"
OUT = "assets/fonts/ui.ttf"

# The characters to keep.
chars = set(chr(c) for c in range(0x20, 0x7F))           # ASCII
chars |= set(chr(c) for c in range(0xA0, 0x100))         # Latin-1
chars |= set(chr(c) for c in range(0x2010, 0x2027))      # dashes, quotes, bullets, ellipsis
chars |= set(chr(c) for c in range(0x3000, 0x3020))      # CJK punctuation
chars |= set(chr(c) for c in range(0xFF01, 0xFF5F))      # full-width forms
chars |= set(chr(c) for c in range(0x3041, 0x3097))      # hiragana
chars |= set(chr(c) for c in range(0x30A1, 0x30FB))      # katakana
chars |= set("\u00d7\u2026\u2122\u221e\u2190\u2191\u2192\u2193\u2605\u2606\u2713\u2714\u2715")
for row in range(0xB0, 0xD8):                             # GB2312 level 1
    for cell in range(0xA1, 0xFF):
        try:
            chars.add(bytes([row, cell]).decode("gb2312"))
        except UnicodeDecodeError:
            pass
for root in ("assets", "game"):
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith((".json", ".cpp", ".h", ".txt")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as f:
                    text = f.read()
                # JSON may spell characters as \uXXXX escapes.
                text += "".join(chr(int(h, 16)) for h in re.findall(r"\\u([0-9a-fA-F]{4})", text))
                chars |= set(c for c in text if ord(c) >= 0x20 and not 0xD800 <= ord(c) <= 0xDFFF)

collection = TTCollection(SOURCE)
index = next(i for i, f in enumerate(collection.fonts) if f["name"].getDebugName(4) == FACE)

# A few glyphs with the original CFF outlines, for the tests of that kind of font file.
sample = TTCollection(SOURCE).fonts[index]
options = subset.Options()
options.notdef_outline = True
options.layout_features = []
options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE", "vhea", "vmtx", "VORG"]
sampler = subset.Subsetter(options)
sampler.populate(text="Race ABCWabciW! 小明砖块")
sampler.subset(sample)
sample.recalcTimestamp = False
os.makedirs("tests/engine/fonts", exist_ok=True)
sample.save("tests/engine/fonts/cff-sample.otf")

font = collection.fonts[index]
options = subset.Options()
options.notdef_outline = True       # the missing-glyph box must have a shape
options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
# The rasteriser reads no layout or vertical tables; their bytes would only weigh.
options.layout_features = []
options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE", "vhea", "vmtx", "VORG"]
options.hinting = False
options.desubroutinize = True
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[ord(c) for c in chars])
subsetter.subset(font)

# CFF to TrueType outlines, within one font unit of the cubic curves.
glyph_set = font.getGlyphSet()
order = font.getGlyphOrder()
glyphs = {}
for name in order:
    pen = TTGlyphPen(glyph_set)
    glyph_set[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
    glyphs[name] = pen.glyph()
font["loca"] = newTable("loca")
glyf = font["glyf"] = newTable("glyf")
glyf.glyphOrder = order
glyf.glyphs = glyphs
for tag in ("CFF ", "VORG"):
    if tag in font:
        del font[tag]
glyf.compile(font)
for name in order:  # left side bearings follow the new outlines' boxes
    advance, _ = font["hmtx"][name]
    g = glyf[name]
    font["hmtx"][name] = (advance, g.xMin if g.numberOfContours else 0)
maxp = font["maxp"] = newTable("maxp")
maxp.tableVersion = 0x00010000
for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
              "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
    setattr(maxp, field, 0)
maxp.maxZones = 1
maxp.maxComponentDepth = 0
font["head"].indexToLocFormat = 0
font["head"].glyphDataFormat = 0
font["post"].formatType = 3.0
font.sfntVersion = "\0\1\0\0"
font.recalcTimestamp = False  # the same input makes the same file
font.save(OUT)

# The licence travels with the font: its copyright line, then the OFL text Debian ships.
copyright_line = font["name"].getDebugName(0)
with open("/usr/share/doc/fonts-noto-cjk/copyright", encoding="utf-8") as f:
    text = f.read()
start = text.index("License: SIL-1.1\n -")
body = text[start:].split("\n", 1)[1].split("\nLicense:", 1)[0]
lines = [l[1:] if l.startswith(" ") else l for l in body.splitlines()]
lines = ["" if l == "." else l for l in lines]
with open("assets/fonts/OFL.txt", "w", encoding="utf-8") as f:
    f.write(f"{FACE} Regular, cut down to the characters this game shows (assets/fonts/ui.ttf).\n")
    f.write(copyright_line + "\n\n" + "\n".join(lines).rstrip() + "\n")
with open("assets/fonts/OFL.txt", encoding="utf-8") as f, open("tests/engine/fonts/OFL.txt", "w", encoding="utf-8") as t:
    t.write(f.read().replace("(assets/fonts/ui.ttf)", "(cff-sample.otf, for the tests)"))
print(f"{OUT}: {len(order)} glyphs, {len(chars)} characters asked for, {os.path.getsize(OUT)} bytes")
PY
