"""Renders the tunes in tools/assets/music/*.tune with our synth and encodes them to res/bgm/*.mp3,
and again, smaller, for the web page (src/platform/page/bgm/*.mp3).

A tune is one seamless loop: every note that rings past the end of the last bar is wrapped round
onto the start, and the echo is circular, so the last sample flows into the first one.
"""

import os
import re
import subprocess
import sys
import tempfile

import numpy as np

from synth import (RATE, adsr, expdecay, highpass, loudness_gain, lowpass, noise, note_hz, pulse,
                   saw, sine, square, triangle, write_wav)

NOTE_SEMIS = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


# ---------------------------------------------------------------- reading a tune

def parse_bar_notes(bar, meter, where):
    notes = []
    for tok in bar.split():
        name, _, beats = tok.partition(":")
        beats = float(beats) if beats else 1.0
        notes.append((name, beats))
    total = sum(b for _, b in notes)
    if abs(total - meter) > 1e-9:
        raise ValueError(f"{where}: bar '{bar.strip()}' has {total:g} beats, not {meter}")
    return notes


def split_bars(text):
    return [b for b in text.split("|") if b.strip()]


def read_tune(path):
    """Returns tempo, meter, style and the bars in play order as (chords, lead notes) pairs."""
    tempo, meter, style, order = 120.0, 4, "march", []
    sections, current, field = {}, None, None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = re.split(r"(?:^|\s)#", raw, maxsplit=1)[0].rstrip()  # '#' also marks sharps
            if not line.strip():
                continue
            where = f"{path}:{lineno}"
            head, _, rest = line.strip().partition(" ")
            if not raw[0].isspace() and head in ("tempo", "meter", "style", "section", "order",
                                                 "chords", "lead"):
                if head == "tempo":
                    tempo = float(rest)
                elif head == "meter":
                    meter = int(rest)
                elif head == "style":
                    style = rest.strip()
                elif head == "section":
                    current = sections.setdefault(rest.strip(), {"chords": [], "lead": []})
                elif head == "order":
                    order = rest.split()
                else:
                    if current is None:
                        raise ValueError(f"{where}: '{head}' outside a section")
                    field = head
                    current[field] += split_bars(rest)
            else:
                if current is None or field is None:
                    raise ValueError(f"{where}: continuation line without a field")
                current[field] += split_bars(line)
    bars = []
    for name in order:
        sec = sections[name]
        if len(sec["chords"]) != len(sec["lead"]):
            raise ValueError(f"{path}: section {name} has {len(sec['chords'])} chord bars and "
                             f"{len(sec['lead'])} lead bars")
        for k, (ch, ld) in enumerate(zip(sec["chords"], sec["lead"])):
            where = f"{path} section {name} bar {k + 1}"
            bars.append((ch.split(), parse_bar_notes(ld, meter, where)))
    return tempo, meter, style, bars


def chord_notes(symbol, octave):
    """'F#m' -> frequencies of its root, third, fifth (and seventh) from the given octave."""
    root = NOTE_SEMIS[symbol[0].lower()]
    rest = symbol[1:]
    if rest[:1] in ("#", "b"):
        root += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    minor = rest.startswith("m")
    intervals = [0, 3 if minor else 4, 7]
    if rest.endswith("7"):
        intervals.append(10)
    base = 440.0 * 2 ** ((root + 12 * (octave + 1) - 69) / 12)
    return [base * 2 ** (i / 12) for i in intervals]


# ---------------------------------------------------------------- instruments

def lead_march(f, n):
    t = np.arange(n) / RATE
    vib = 1 + 0.006 * np.sin(2 * np.pi * 5.5 * t) * np.clip(t / 0.15, 0, 1)
    x = 0.75 * pulse(f * vib, n, 0.25) + 0.25 * triangle(f * vib / 2, n)
    return x * adsr(n, 0.005, 0.08, 0.65, 0.03)


def lead_drive(f, n):
    t = np.arange(n) / RATE
    vib = 1 + 0.005 * np.sin(2 * np.pi * 6 * t) * np.clip(t / 0.2, 0, 1)
    x = 0.5 * saw(f * vib, n) + 0.5 * saw(f * vib * 1.004, n)
    return lowpass(x, 1200 + 3500 * expdecay(n, 0.08)) * adsr(n, 0.004, 0.1, 0.6, 0.03)


def bass_voice(f, n):
    x = 0.7 * triangle(f, n) + 0.3 * square(f, n) * 0.5
    return x * adsr(n, 0.004, 0.06, 0.7, 0.03)


def stab_voice(freqs, n, duty):
    x = sum(pulse(f, n, duty) for f in freqs) / len(freqs)
    return x * adsr(n, 0.003, 0.05, 0.4, 0.03)


def kick():
    n = int(0.25 * RATE)
    t = np.arange(n) / RATE
    return sine(50 + 110 * np.exp(-t / 0.03), n) * expdecay(n, 0.09)


def snare():
    n = int(0.2 * RATE)
    body = sine(190, n) * expdecay(n, 0.03)
    return 0.5 * body + 0.6 * highpass(noise(n, 21), 1500) * expdecay(n, 0.06)


def hat(open_=False):
    n = int((0.18 if open_ else 0.05) * RATE)
    return highpass(noise(n, 33 + open_), 7000) * expdecay(n, 0.06 if open_ else 0.012)


STYLES = {
    # lead voice, bass pattern (beat, chord tone index or 'o' octave), stab beats and length,
    # drum pattern (beat, instrument) for one 4-beat bar
    "march": dict(
        lead=lead_march,
        bass=[(0, 0, 0.9), (2, 2, 0.9)],
        stabs=([1, 3], 0.45, 0.25),
        drums=[(0, "k"), (2, "k"), (1, "s"), (3, "s")] + [(b / 2, "h") for b in range(8)],
    ),
    "drive": dict(
        lead=lead_drive,
        bass=[(0, 0, 0.4), (0.5, 0, 0.4), (1, "o", 0.4), (1.5, 0, 0.4), (2, 2, 0.4), (2.5, 0, 0.4),
              (3, "o", 0.4), (3.5, 2, 0.4)],
        stabs=([0.5, 1.5, 2.5, 3.5], 0.22, 0.5),
        drums=[(0, "k"), (1.5, "k"), (2, "k"), (1, "s"), (3, "s")]
        + [(b / 2, "H" if b % 2 else "h") for b in range(8)],
    ),
}


# ---------------------------------------------------------------- rendering

def render(path):
    tempo, meter, style_name, bars = read_tune(path)
    style = STYLES[style_name]
    beat = 60.0 / tempo
    total_beats = meter * len(bars)
    length = int(round(total_beats * beat * RATE))
    tail = int(2.0 * RATE)
    tracks = {k: np.zeros(length + tail) for k in ("lead", "bass", "stab", "drum")}
    drums = {"k": 0.9 * kick(), "s": 0.55 * snare(), "h": 0.18 * hat(), "H": 0.16 * hat(True)}

    def at(b):
        return int(round(b * beat * RATE))

    def put(track, start_beat, x):
        s = at(start_beat)
        tracks[track][s:s + len(x)] += x

    for i, (chords, lead) in enumerate(bars):
        bar0 = i * meter
        b = bar0
        for name, beats in lead:
            if name != "r":
                n = at(b + beats * 0.92) - at(b)
                put("lead", b, style["lead"](note_hz(name), n))
            b += beats
        per = meter / len(chords)
        for c, sym in enumerate(chords):
            tones = chord_notes(sym, 2)
            for pb, tone, length_beats in style["bass"]:
                if c * per <= pb < (c + 1) * per:
                    f = tones[0] * 2 if tone == "o" else tones[tone]
                    put("bass", bar0 + pb, bass_voice(f, at(length_beats)))
            beats_of_stab, stab_len, duty = style["stabs"]
            for sb in beats_of_stab:
                if c * per <= sb < (c + 1) * per:
                    put("stab", bar0 + sb, stab_voice(chord_notes(sym, 4), at(stab_len), duty))
        for db, inst in style["drums"]:
            put("drum", bar0 + db, drums[inst])

    # wrap everything that rings past the end back onto the start: a seamless loop
    for k, x in tracks.items():
        x[:tail] += x[length:]
        tracks[k] = x[:length]
    lead = tracks["lead"]
    echo = np.roll(lead, int(0.75 * beat * RATE))  # circular, so the loop stays seamless
    left = 0.32 * lead + 0.10 * echo + 0.32 * tracks["bass"] + 0.16 * tracks["stab"] \
        + 0.45 * tracks["drum"]
    right = 0.32 * lead + 0.14 * np.roll(echo, int(0.25 * beat * RATE)) + 0.32 * tracks["bass"] \
        + 0.10 * tracks["stab"] + 0.45 * tracks["drum"]
    # both channels get one gain: judged on their sum, with the peak of either kept in bounds
    scale = loudness_gain(0.5 * (left + right), target_db=-17.0, window=0.4)
    scale = min(scale, 10 ** (-1.5 / 20) / max(np.max(np.abs(left)), np.max(np.abs(right))))
    stereo = np.empty(2 * length)
    stereo[0::2] = left * scale
    stereo[1::2] = right * scale
    return stereo, length


def main(root):
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "music")
    out = os.path.join(root, "res", "bgm")
    web = os.path.join(root, "src", "platform", "page", "bgm")
    os.makedirs(out, exist_ok=True)
    os.makedirs(web, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in ("bgm", "bgm2"):
            stereo, frames = render(os.path.join(src, name + ".tune"))
            wav = os.path.join(work, name + ".wav")
            write_wav(wav, stereo, channels=2)
            # lame records its encoder delay and padding in the LAME tag, so a gapless decoder
            # (mpg123, which plays our music) returns exactly these frames and loops without a gap
            subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", "-q", "2", "--noreplaygain",
                            wav, os.path.join(out, name + ".mp3")], check=True)
            # the page's copy, which a phone downloads before it plays: mono at 48 kbit/s and
            # 32 kHz (a phone's speaker is one channel and rolls off long before 10 kHz); the
            # same render, so the same loop
            subprocess.run(["lame", "--quiet", "-m", "m", "-b", "48", "--cbr", "--resample", "32",
                            "-q", "2", "--noreplaygain", wav, os.path.join(web, name + ".mp3")],
                           check=True)
            print(f"{name}.mp3: {frames / RATE:.1f} s, {frames} frames")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd())
