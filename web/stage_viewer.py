#!/usr/bin/env python3
"""Stages the browser viewer of one rules version for the score server:
  stage_viewer.py OUT RULES PACK ENGINE_DIR VIEWER_SRC SOUNDS [PAGES...]
OUT gets the engine module (zephyrion-engine.js, .wasm), the page's scripts
(VIEWER_SRC/*, and those of each further folder PAGES: the scripts both pages
share, the game's page), the sound effects (SOUNDS/effect-N.wav) and
music (SOUNDS/music-N.ogg), and play.pack: the asset pack with only what the play screens
draw (every game sheet and the heads-up display's menu sheets; the other menu
sheets, the menus' own pictures, become 1 x 1 stand-ins, which keeps the
download small), and game.pack: the whole pack unchanged, for the game
played in the browser. Each file gets a gzip copy (FILE.gz, made the same on every
run) that the server sends as it is; a file the server may not send is not
staged. OUT/stamp is written last."""
import gzip
import hashlib
import os
import shutil
import struct
import sys

OUT, RULES, PACK, ENGINE, SOURCE, SOUNDS = sys.argv[1:7]
PAGES = sys.argv[7:]
GAME_SHEETS = 60
# The menu sheets the game draws (game/Hud.cpp: graphics/AssetPack.h's
# SheetLevelMarker, SheetHudTop, SheetHudFrame, SheetHudRight,
# SheetMegaSkullIcon, SheetMegaBombIcon); tests/web/play_pack_sheets.py checks
# the game draws no other.
PLAY_MENU_SHEETS = {7, 20, 21, 22, 39, 40}
STAND_IN = (b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0) + b"\xff\x00\xff\x00")


def play_pack(data):
    out, at, n = bytearray(), 0, 0
    while at + 4 <= len(data):
        length = struct.unpack_from("<I", data, at)[0]
        image = data[at + 4:at + 4 + length]
        at += 4 + length
        if n >= GAME_SHEETS and (n - GAME_SHEETS) not in PLAY_MENU_SHEETS:
            image = STAND_IN
        out += struct.pack("<I", len(image)) + image
        n += 1
    if at != len(data):
        sys.exit(f"stage_viewer.py: {PACK} is damaged")
    return bytes(out)


def put(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    with open(os.path.join(OUT, name + ".gz"), "wb") as f:
        with gzip.GzipFile(fileobj=f, mode="wb", compresslevel=9, mtime=0, filename="") as z:
            z.write(data)


if os.path.isdir(OUT):
    shutil.rmtree(OUT)
os.makedirs(OUT)
with open(PACK, "rb") as f:
    pack = f.read()
put("play.pack", play_pack(pack))
put("game.pack", pack)
for name in ("zephyrion-engine.js", "zephyrion-engine.wasm"):
    with open(os.path.join(ENGINE, name), "rb") as f:
        put(name, f.read())
for folder in (SOURCE, SOUNDS, *PAGES):
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            put(name, f.read())
# The game's module, beside the viewer's engine.
for name in ("zephyrion-game.js", "zephyrion-game.wasm"):
    with open(os.path.join(ENGINE, name), "rb") as f:
        put(name, f.read())
# The files' hash goes into their addresses, so that they may be cached for good.
digest = hashlib.sha256()
for name in sorted(os.listdir(OUT)):
    with open(os.path.join(OUT, name), "rb") as f:
        digest.update(name.encode() + b"\0" + f.read())
with open(os.path.join(OUT, "stamp"), "w") as f:
    f.write(RULES + " " + digest.hexdigest()[:16] + "\n")
