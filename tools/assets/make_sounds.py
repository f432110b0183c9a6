"""Synthesizes every sound effect under res/se (44.1 kHz, 16-bit, mono, levels normalised)."""

import os
import sys

import numpy as np

from synth import (RATE, adsr, expdecay, fade_edges, lowpass, noise, normalise, note_hz, pulse,
                   saw, seconds, sine, square, triangle, write_wav)


def seq(notes, voice, gap=0.0):
    """Plays (note, seconds) pairs one after another with the given voice(freq, n)."""
    parts = []
    for name, dur in notes:
        n = seconds(dur)
        parts.append(voice(note_hz(name), n) if name != "r" else np.zeros(n))
        if gap:
            parts.append(np.zeros(seconds(gap)))
    return np.concatenate(parts)


def bell(freq, n, tau=0.25):
    """FM bell: a bright strike that rings out."""
    t = np.arange(n) / RATE
    mod = 2.2 * expdecay(n, tau * 0.6) * np.sin(2 * np.pi * freq * 3.5 * t)
    return np.sin(2 * np.pi * freq * t + mod) * expdecay(n, tau)


def chip(freq, n):
    return pulse(freq, n, 0.25) * adsr(n, 0.003, 0.04, 0.6, 0.03)


def bound():
    """A springy boing: pitch sweeping up with a wobble."""
    n = seconds(0.22)
    t = np.arange(n) / RATE
    f = 220 + 520 * (1 - np.exp(-t / 0.05)) + 30 * np.sin(2 * np.pi * 28 * t)
    return (0.7 * sine(f, n) + 0.3 * triangle(f * 2, n)) * expdecay(n, 0.09)


def jingle():
    """Fanfare for a passed hundred: a quick rising arpeggio and a held top note."""
    a = seq([("c5", 0.08), ("e5", 0.08), ("g5", 0.08), ("c6", 0.08)], chip)
    top = seconds(0.4)
    b = (pulse(note_hz("e6"), top, 0.125) * 0.6 + bell(note_hz("c6"), top, 0.3)) * adsr(
        top, 0.003, 0.1, 0.6, 0.2)
    return np.concatenate([a, b])


def miss():
    """A sad falling wah-wah on a buzzy horn."""
    parts = []
    for name, dur in (("g4", 0.2), ("f#4", 0.2), ("f4", 0.2), ("e4", 0.55)):
        n = seconds(dur)
        t = np.arange(n) / RATE
        f = note_hz(name) * (1 + 0.012 * np.sin(2 * np.pi * 6 * t))
        env = adsr(n, 0.01, 0.05, 0.8, 0.06)
        wah = 600 + 1400 * np.clip(np.sin(np.pi * t / (dur + 0.05)), 0, 1)
        parts.append(lowpass(saw(f, n), wah) * env)
    return np.concatenate(parts)


def miss_skull():
    """A gloomy rumble: a low minor cluster sinking, with a hiss."""
    n = seconds(0.9)
    t = np.arange(n) / RATE
    drop = 1 - 0.25 * t / 0.9
    x = sum(square(note_hz(nm) * drop, n) for nm in ("c3", "eb3", "gb3")) / 3
    x = lowpass(x, 900) * (0.7 + 0.3 * np.sin(2 * np.pi * 9 * t))
    x += 0.25 * lowpass(noise(n, 5), 1800) * expdecay(n, 0.3)
    return x * adsr(n, 0.01, 0.2, 0.8, 0.3)


def recover():
    """A miss taken back: sparkles climbing up."""
    notes = [("g5", 0.06), ("c6", 0.06), ("e6", 0.06), ("g6", 0.06), ("c7", 0.3)]
    return seq(notes, lambda f, n: bell(f, n, 0.12) + 0.3 * chip(f, n))


def rosario_bound():
    """An opened cross bounced: a clear double bell."""
    a = bell(note_hz("e6"), seconds(0.08), 0.15)
    b = bell(note_hz("b6"), seconds(0.35), 0.18)
    return np.concatenate([a, b])


def rosario_fall():
    """A cross dropped: a soft bell gliding down."""
    n = seconds(0.5)
    t = np.arange(n) / RATE
    f = note_hz("a6") * 2 ** (-1.5 * t / 0.5)
    return sine(f, n) * expdecay(n, 0.22) + 0.3 * sine(f * 2.01, n) * expdecay(n, 0.1)


def skull_bound():
    """A skull bounced: a hollow low clonk."""
    n = seconds(0.2)
    t = np.arange(n) / RATE
    f = 180 * (1 - 0.3 * t / 0.2)
    x = triangle(f, n) * expdecay(n, 0.06) + 0.5 * sine(f * 2.7, n) * expdecay(n, 0.03)
    return x + 0.4 * lowpass(noise(n, 7), 1200) * expdecay(n, 0.01)


def skull_fall():
    """A skull let fall: a sinking whistle and a thud."""
    n = seconds(0.35)
    t = np.arange(n) / RATE
    whistle = square(900 * 2 ** (-2 * t / 0.35), n) * 0.5 * adsr(n, 0.005, 0.05, 0.8, 0.05)
    m = seconds(0.18)
    tt = np.arange(m) / RATE
    thud = sine(90 * (1 - 0.4 * tt / 0.18), m) * expdecay(m, 0.05)
    thud += 0.5 * lowpass(noise(m, 9), 600) * expdecay(m, 0.03)
    return np.concatenate([whistle, thud * 1.3])


def star_open():
    """A star opens: a pop and a quick upward shimmer."""
    m = seconds(0.04)
    pop = lowpass(noise(m, 3), 4000) * expdecay(m, 0.008)
    n = seconds(0.3)
    t = np.arange(n) / RATE
    f = 800 * 2 ** (2 * t / 0.3)
    shimmer = pulse(f, n, 0.5) * 0.4 * (0.6 + 0.4 * np.sin(2 * np.pi * 30 * t)) * adsr(
        n, 0.003, 0.1, 0.6, 0.12)
    return np.concatenate([pop, shimmer])


def teshget():
    """A jumper saved: a happy "ta-da"."""
    a = seq([("g5", 0.09), ("r", 0.02)], chip)
    n = seconds(0.38)
    b = (pulse(note_hz("c6"), n, 0.25) + 0.7 * pulse(note_hz("e6"), n, 0.25)) / 1.7
    b *= adsr(n, 0.003, 0.08, 0.6, 0.18)
    return np.concatenate([a, b])


def gameover():
    """The third miss: a slow falling tune that ends low."""
    notes = [("c5", 0.25), ("g4", 0.25), ("e4", 0.25), ("a4", 0.3), ("b4", 0.3), ("a4", 0.3),
             ("g#4", 0.3), ("a#4", 0.3), ("g#4", 0.3), ("g4", 0.2), ("f4", 0.2), ("g4", 0.8)]

    def voice(f, n):
        t = np.arange(n) / RATE
        ff = f * (1 + 0.008 * np.sin(2 * np.pi * 5 * t))
        return (0.6 * square(ff, n) + 0.4 * triangle(ff / 2, n)) * adsr(n, 0.01, 0.06, 0.7, 0.05)

    return lowpass(seq([(nm, d * 0.65) for nm, d in notes], voice), 2500)


def start():
    """Game start: a rising whoosh into a bright chord."""
    n = seconds(0.22)
    t = np.arange(n) / RATE
    sweep = pulse(300 * 2 ** (2.5 * t / 0.22), n, 0.5) * 0.5 * np.linspace(0.3, 1, n)
    m = seconds(0.45)
    chord = sum(pulse(note_hz(nm), m, 0.25) for nm in ("c5", "e5", "g5", "c6")) / 4
    chord *= adsr(m, 0.003, 0.1, 0.7, 0.25)
    return np.concatenate([sweep, chord])


def change():
    """Mode switch: a two-tone swish."""
    n = seconds(0.3)
    t = np.arange(n) / RATE
    swish = lowpass(noise(n, 11), 800 + 5000 * t / 0.3) * 0.6 * np.sin(np.pi * t / 0.3)
    tones = seq([("e5", 0.1), ("b5", 0.2)],
                lambda f, k: sine(f, k) * adsr(k, 0.003, 0.04, 0.7, 0.05))
    return swish + tones[: len(swish)]


SOUNDS = {
    "bound": bound, "jingle": jingle, "miss": miss, "miss_skull": miss_skull, "recover": recover,
    "rosario_bound": rosario_bound, "rosario_fall": rosario_fall, "skull_bound": skull_bound,
    "skull_fall": skull_fall, "star_open": star_open, "teshget": teshget, "gameover": gameover,
    "start": start, "change": change,
}


def main(root):
    out = os.path.join(root, "res", "se")
    os.makedirs(out, exist_ok=True)
    for name, make in SOUNDS.items():
        x = fade_edges(normalise(make().astype(float)))
        write_wav(os.path.join(out, name + ".wav"), x)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd())
