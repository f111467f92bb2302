#!/usr/bin/env python3
"""The private X display of the runs of the real program meets no other X
server: its Xvfb listens on no socket file (a file under /tmp/.X11-unix is
shared with every network namespace of the machine, and a server of another
namespace can replace it), only on its abstract socket, and a client given
its DISPLAY reaches it and not another server of the same number. Exit
status 0 passed, 1 failed, 77 skipped (no Xvfb)."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from realrun import Display, Failure, log, main  # noqa: E402


def socket_paths(pid):
    """The addresses of the unix sockets process `pid` holds."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        m = re.match(r"socket:\[(\d+)\]", target)
        if m:
            inodes.add(m.group(1))
    paths = []
    with open("/proc/net/unix") as f:
        next(f)
        for line in f:
            fields = line.split()
            if len(fields) >= 8 and fields[6] in inodes:
                paths.append(fields[7])
    return paths


def run():
    # An unusual size, so that the server answering is known to be ours.
    with Display(width=1032, height=776) as d:
        number = d.name.lstrip(":")
        paths = socket_paths(d.xvfb.pid)
        log("the server's sockets: %s" % (", ".join(paths) or "none"))
        listening = [p for p in paths if p.endswith("/.X11-unix/X" + number)]
        if not listening:
            raise Failure("the server does not listen on its abstract socket @/tmp/.X11-unix/X%s" % number)
        files = [p for p in listening if not p.startswith("@")]
        if files:
            raise Failure("the server listens on a socket file another namespace's server can replace: %s"
                          % ", ".join(files))
        size = d.output(["xdpyinfo"]).decode()
        if "1032x776 pixels" not in size:
            raise Failure("a client given DISPLAY=%s reached another server:\n%s" % (d.name, size[:400]))
        if "XAUTHORITY" in d.env or "WAYLAND_DISPLAY" in d.env:
            raise Failure("the clients' environment keeps XAUTHORITY or WAYLAND_DISPLAY")


if __name__ == "__main__":
    sys.exit(main(run))
