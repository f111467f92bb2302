#!/usr/bin/env python3
"""Writes the length of one pass of each music module, as the page plays it,
for the game's module (platform/web/WebGame.cpp's MusicPassFrames):
  music_passes.py OUT.cpp MUSIC-1.wav MUSIC-2.wav
each WAVE file being one pass of the module rendered by zephyrion-web-music
(the Ogg files the page plays are made from them, sample for sample)."""
import struct
import sys

OUT, WAVES = sys.argv[1], sys.argv[2:]
frames = []
for path in WAVES:
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"music_passes.py: {path} is not a WAVE file")
    at, block, count = 12, 0, None
    while at + 8 <= len(data):
        kind, length = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if kind == b"fmt ":
            block = struct.unpack_from("<H", data, at + 20)[0]
            if struct.unpack_from("<I", data, at + 12)[0] != 44100:
                sys.exit(f"music_passes.py: {path} is not at 44100 Hz")
        if kind == b"data":
            count = length // block if block else None
            break
        at += 8 + length + (length & 1)
    if not count:
        sys.exit(f"music_passes.py: {path} has no samples")
    frames.append(count)
with open(OUT, "w") as f:
    f.write("// Written by web/music_passes.py at build time.\n#include <cstdint>\n")
    f.write("extern const uint32_t MusicPassFrames[2] = {%s};\n" % ", ".join(str(n) for n in frames))
