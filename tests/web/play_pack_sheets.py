#!/usr/bin/env python3
"""The pack of the browser viewer keeps only the menu sheets the play screens
draw (web/stage_viewer.py's PLAY_MENU_SHEETS); every menu sheet the game
library draws (game/*.cpp: MenuSheet(SheetName)) must be among them, or the
viewer would draw a stand-in where the game draws a picture.
  play_pack_sheets.py SOURCE_DIR"""
import ast
import glob
import os
import re
import sys

SOURCE = sys.argv[1]
with open(os.path.join(SOURCE, "graphics", "AssetPack.h")) as f:
    header = f.read()
menu_enum = header[header.index("// Menu sheets"):]
numbers = {m.group(1): int(m.group(2)) for m in re.finditer(r"(Sheet\w+)\s*=\s*(\d+)", menu_enum)}
with open(os.path.join(SOURCE, "web", "stage_viewer.py")) as f:
    kept = ast.literal_eval(re.search(r"PLAY_MENU_SHEETS = (\{[^}]*\})", f.read()).group(1))
drawn = {}
for path in glob.glob(os.path.join(SOURCE, "game", "*.cpp")) + glob.glob(os.path.join(SOURCE, "game", "*.h")):
    with open(path) as f:
        text = f.read()
    if re.search(r"MenuSheets\s*\[", text):
        print(f"FAILED: {path} reads the menu sheets by number; the check cannot follow it")
        sys.exit(1)
    for name in re.findall(r"MenuSheet\((Sheet\w+)", text):
        drawn[name] = os.path.basename(path)
missing = {n: w for n, w in drawn.items() if numbers.get(n) not in kept}
if not drawn or missing:
    print(f"FAILED: menu sheets drawn in play but left out of the viewer's pack: {missing or 'none found at all'}")
    sys.exit(1)
print(f"the play screens draw {sorted(drawn)}: all kept in the viewer's pack")
