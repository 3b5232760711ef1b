#!/usr/bin/env python3
"""Writes resources/sounds/reminder.wav: the reminder's own two-tone chime
(16-bit mono, 22050 Hz, about 0.6 s), synthesised here. Run by hand."""
import math, struct, sys, wave, os

RATE = 22050
def tone(freq, seconds, volume=0.45):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        envelope = min(1.0, i / (0.01 * RATE)) * math.exp(-4.0 * t)
        s = volume * envelope * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
        out.append(int(max(-1.0, min(1.0, s)) * 32767))
    return out

samples = tone(880.0, 0.25) + tone(659.25, 0.35)
path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'sounds', 'reminder.wav')
with wave.open(path, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b''.join(struct.pack('<h', s) for s in samples))
