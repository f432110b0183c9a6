"""A small additive/subtractive synthesizer on numpy arrays: oscillators, envelopes, noise,
filters."""

import wave

import numpy as np

RATE = 44100


def seconds(n):
    return int(round(n * RATE))


def times(duration):
    return np.arange(seconds(duration)) / RATE


def note_hz(name):
    """'c4', 'f#5', 'bb3' -> frequency in Hz (a4 = 440)."""
    steps = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
    name = name.lower()
    semis = steps[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b" and not rest[0].isdigit():
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave + 1) - 69) / 12)


def phase_of(freq, n):
    """Phase in cycles for a frequency that is constant or given per sample."""
    f = np.broadcast_to(np.asarray(freq, dtype=float), (n,))
    return np.cumsum(f) / RATE


def sine(freq, n):
    return np.sin(2 * np.pi * phase_of(freq, n))


def additive(freq, n, amp_of_k, max_k=60):
    """Band-limited wave: sum of harmonics k with amplitude amp_of_k(k), none above Nyquist."""
    ph = 2 * np.pi * phase_of(freq, n)
    f_top = float(np.max(np.broadcast_to(np.asarray(freq, dtype=float), (n,)))) if n else 1.0
    out = np.zeros(n)
    for k in range(1, max_k + 1):
        if k * f_top >= RATE * 0.45:
            break
        a = amp_of_k(k)
        if a:
            out += a * np.sin(k * ph)
    return out


def saw(freq, n):
    return additive(freq, n, lambda k: 0.6 / k)


def square(freq, n):
    return additive(freq, n, lambda k: (0.8 / k) if k % 2 else 0.0)


def pulse(freq, n, duty=0.25):
    return additive(freq, n, lambda k: 1.2 * np.sin(np.pi * k * duty) / k)


def triangle(freq, n):
    return additive(freq, n,
                    lambda k: (0.8 * (-1) ** ((k - 1) // 2) / (k * k)) if k % 2 else 0.0, 15)


def noise(n, seed=1):
    return np.random.default_rng(seed).uniform(-1, 1, n)


def adsr(n, attack=0.005, decay=0.05, sustain=0.7, release=0.05):
    """Envelope over n samples: the release is taken from the end of the note."""
    env = np.full(n, float(sustain))
    a, d, r = seconds(attack), seconds(decay), seconds(release)
    a = min(a, n)
    env[:a] = np.linspace(0, 1, a, endpoint=False)
    d_end = min(n, a + d)
    env[a:d_end] = np.linspace(1, sustain, d_end - a, endpoint=False)
    r = min(r, n)
    if r:
        env[n - r:] *= np.linspace(1, 0, r)
    return env


def expdecay(n, tau):
    return np.exp(-np.arange(n) / (tau * RATE))


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff in Hz, constant or per sample."""
    c = np.broadcast_to(np.asarray(cutoff, dtype=float), x.shape)
    a = 1 - np.exp(-2 * np.pi * c / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def fade_edges(x, ms=3):
    """Short fades at both ends so a sound never starts or stops with a click."""
    k = min(len(x) // 2, seconds(ms / 1000))
    if k:
        x[:k] *= np.linspace(0, 1, k)
        x[-k:] *= np.linspace(1, 0, k)
    return x


def loudness_gain(x, target_db=-14.0, peak_db=-1.0, window=0.1):
    """The gain that brings the loudest window's RMS to target_db without the peak passing
    peak_db."""
    w = max(1, min(len(x), seconds(window)))
    sq = np.convolve(x * x, np.ones(w) / w, mode="valid")
    loud = np.sqrt(np.max(sq)) if len(sq) else 0.0
    if loud <= 0:
        return 1.0
    gain = 10 ** (target_db / 20) / loud
    peak = np.max(np.abs(x)) * gain
    limit = 10 ** (peak_db / 20)
    return gain * (limit / peak if peak > limit else 1.0)


def normalise(x, target_db=-14.0, peak_db=-1.0, window=0.1):
    """Scales x by loudness_gain."""
    return x * loudness_gain(x, target_db, peak_db, window)


def write_wav(path, samples, channels=1):
    """16-bit PCM at RATE; samples are floats in -1..1 (interleaved when stereo)."""
    data = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())
