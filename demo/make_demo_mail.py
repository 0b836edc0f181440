#!/usr/bin/env python3
"""Writes the demo mail directory: bare packets (echomail and netmail, some
of it junk), an ARCmail bundle made with zip, a flow file and a point
directory.  Run from the repository root: python3 demo/make_demo_mail.py"""
import os
import struct
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mail")


def header(orig, dest):
    oz, onet, onode, opoint = orig
    dz, dnet, dnode, dpoint = dest
    h = struct.pack("<12H", onode, dnode, 2026, 11, 16, 21, 5, 9, 0, 2, onet, dnet)
    h += bytes([0xFE, 0]) + b"\0" * 8
    h += struct.pack("<3H", oz, dz, 0)
    h += struct.pack("<H", 0x0100) + bytes([0, 0]) + struct.pack("<H", 0x0001)
    h += struct.pack("<4H", oz, dz, opoint, dpoint) + b"\0" * 4
    assert len(h) == 58
    return h


def message(orig, dest, frm, to, subj, text, attr=0):
    m = struct.pack("<7H", 2, orig[2], dest[2], orig[1], dest[1], attr, 0)
    m += b"16 Dec 26  21:05:09\0"
    m += to.encode("cp437") + b"\0" + frm.encode("cp437") + b"\0"
    m += subj.encode("cp437") + b"\0" + text.encode("cp437") + b"\0"
    return m


def packet(orig, dest, messages):
    return header(orig, dest) + b"".join(messages) + b"\0\0"


def echo(area, frm, subj, body, orig=(2, 236, 5, 0)):
    text = ("AREA:%s\r\x01MSGID: %d:%d/%d 1a2b3c4d\r%s\r--- GoldED+\r"
            " * Origin: Somewhere (%d:%d/%d)\rSEEN-BY: 236/5 100\r\x01PATH: 236/5\r"
            % (area, orig[0], orig[1], orig[2], body, orig[0], orig[1], orig[2]))
    return message(orig, (2, 236, 100, 0), frm, "All", subj, text)


def net(frm, to, subj, body, orig=(2, 236, 5, 0), dest=(2, 236, 100, 0)):
    text = ("\x01INTL %d:%d/%d %d:%d/%d\r\x01MSGID: %d:%d/%d 5e6f7a8b\r%s\r"
            % (dest[0], dest[1], dest[2], orig[0], orig[1], orig[2],
               orig[0], orig[1], orig[2], body))
    return message(orig, dest, frm, to, subj, text, attr=1)


def write(name, data):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    me, uplink = (2, 236, 100, 0), (2, 236, 5, 0)
    write("0a1b2c3d.pkt", packet(uplink, me, [
        echo("FIDOTEST", "Kari Lahtinen", "Test from 236/5", "Just a test, please ignore."),
        echo("FIDOTEST", "Fast Money", "Work from home",
             "MAKE MONEY FAST with this one simple trick!"),
        net("Spam King", "Sysop", "Cheap pills", "Buy now, limited offer."),
        net("AreaFix", "Sysop", "Cheap pills", "Your area changes were made."),
        echo("LINUX.GER", "Matthias Koch", "Re: binkd 1.1", "Läuft bei mir seit Jahren."),
    ]))
    write("0a1b2c3e.PKT", packet(uplink, me, [
        net("Kari Lahtinen", "Sysop", "Hello", "Coffee at the next meeting?"),
    ]))
    write("00ecff9c.pnt/00000007.pkt", packet((2, 236, 100, 7), me, [
        echo("FIDOTEST", "Point Seven", "Point mail", "Hello from my point."),
        echo("FIDOTEST", "Point Seven", "More", "Visit http://spam.example now, MAKE MONEY FAST"),
    ]))
    write("00ec0005.flo", b"^/var/spool/ftn/outbound/0001f00d.mo0\r\n")
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "11223344.pkt"), "wb") as f:
            f.write(packet(me, uplink, [
                echo("FIDOTEST", "Sysop", "Outgoing", "Our own mail stays.", orig=me),
                echo("FIDOTEST", "Spam Bot", "Great offer", "MAKE MONEY FAST today", orig=me),
            ]))
        bundle = os.path.join(OUT, "0001f00d.mo0")
        if os.path.exists(bundle):
            os.remove(bundle)
        subprocess.run(["zip", "-q", "-j", bundle, os.path.join(tmp, "11223344.pkt")], check=True)


if __name__ == "__main__":
    main()
