#!/usr/bin/env python3
"""Long and late-audio program streams for the memory benchmark, made from a short one.

    packs.py SOURCE OUT [--copies N] [--keep K]

OUT is SOURCE N times over on one time line (each copy's SCRs and PES time stamps moved behind
the copy before, by the length of its video), and with --keep, every audio pack after the first
K of the whole stream moved behind all the other packs: the audio then lies the whole length of
the video behind it. SOURCE is made of 2048-byte packs (ffmpeg -f dvd -packetsize 2048)."""

import argparse
import os
import tempfile

PACK = 2048
MASK = (1 << 33) - 1


def load_stamp(b, at):
    return ((b[at] >> 1) & 7) << 30 | b[at + 1] << 22 | (b[at + 2] >> 1) << 15 | b[at + 3] << 7 | b[at + 4] >> 1


def store_stamp(b, at, t):
    b[at] = (b[at] & 0xF1) | ((t >> 30) & 7) << 1
    b[at + 1] = (t >> 22) & 0xFF
    b[at + 2] = ((t >> 15) & 0x7F) << 1 | 1
    b[at + 3] = (t >> 7) & 0xFF
    b[at + 4] = (t & 0x7F) << 1 | 1


def load_scr(b, at):
    return ((b[at] >> 3) & 7) << 30 | (b[at] & 3) << 28 | b[at + 1] << 20 | (b[at + 2] >> 3) << 15 | \
        (b[at + 2] & 3) << 13 | b[at + 3] << 5 | b[at + 4] >> 3


def store_scr(b, at, t):
    b[at] = (b[at] & 0xC4) | ((t >> 30) & 7) << 3 | (t >> 28) & 3
    b[at + 1] = (t >> 20) & 0xFF
    b[at + 2] = ((t >> 15) & 0x1F) << 3 | 4 | (t >> 13) & 3
    b[at + 3] = (t >> 5) & 0xFF
    b[at + 4] = (b[at + 4] & 0x07) | (t & 0x1F) << 3


class Pack:
    """One pack: its bytes, where its stamps lie (the SCR base at `scr`, PES stamps at `stamps`)
    and whether it carries audio."""

    def __init__(self, data):
        self.data = bytearray(data)
        b = self.data
        self.scr = 4 if b[:4] == b'\x00\x00\x01\xba' else None
        self.stamps, self.audio, self.video_pts = [], False, []
        at = 14 + (b[13] & 7) if self.scr is not None else 0
        while at + 9 <= len(b) and b[at:at + 3] == b'\x00\x00\x01':
            sid = b[at + 3]
            length = 6 + (b[at + 4] << 8 | b[at + 5])
            if sid == 0xBD or 0xC0 <= sid <= 0xEF:
                flags = b[at + 7] >> 6
                if flags & 2:
                    self.stamps.append(at + 9)
                    if sid >= 0xE0:
                        self.video_pts.append(load_stamp(b, at + 9))
                if flags == 3:
                    self.stamps.append(at + 14)
                self.audio |= sid == 0xBD or 0xC0 <= sid <= 0xDF
            at += length

    def shifted(self, ticks):
        if not ticks:
            return bytes(self.data)
        b = bytearray(self.data)
        if self.scr is not None:
            store_scr(b, self.scr, (load_scr(b, self.scr) + ticks) & MASK)
        for at in self.stamps:
            store_stamp(b, at, (load_stamp(b, at) + ticks) & MASK)
        return bytes(b)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('source')
    parser.add_argument('out')
    parser.add_argument('--copies', type=int, default=1)
    parser.add_argument('--keep', type=int)
    parser.add_argument('--frame-period', type=int, default=3003, help='90 kHz ticks of a picture')
    a = parser.parse_args()
    with open(a.source, 'rb') as f:
        raw = f.read()
    # The program end code is left out: the copies go on behind it.
    packs = [Pack(raw[i:i + PACK]) for i in range(0, len(raw), PACK) if len(raw) - i >= 14]
    pts = sorted(t for p in packs for t in p.video_pts)
    length = pts[-1] - pts[0] + a.frame_period  # the copy's pictures are shown this long
    audio_seen = 0
    with open(a.out, 'wb') as out, tempfile.TemporaryFile(dir=os.path.dirname(os.path.abspath(a.out))) as back:
        for copy in range(a.copies):
            ticks = copy * length
            for p in packs:
                late = a.keep is not None and p.audio and audio_seen >= a.keep
                audio_seen += p.audio
                (back if late else out).write(p.shifted(ticks))
        back.seek(0)
        while chunk := back.read(1 << 24):
            out.write(chunk)


if __name__ == '__main__':
    main()
