#!/usr/bin/env python3
"""Synthesises every sound effect and music loop of the game into assets/sound/.

Each sound is built from sox's synthesiser (tones, plucked strings, noise, fades,
filters) and encoded to mono MP3 with lame at 64 kbps.
The music loops are written note by note from the scores below; each is cut to a whole
number of bars with its reverb tail mixed back onto its start, so it repeats seamlessly.

Needs Debian's sox and lame (scripts/packages.sh, ORCHARD_CONTENT_PACKAGES).
Run from anywhere:  python3 tools/make_sounds.py [--out DIR] [--only NAME ...]
The output is committed; the build never runs this script. sox runs in repeatable
mode, so the same script gives the same noise every time.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 44100
EFFECT_KBPS = 64
MUSIC_KBPS = 64
# Seconds of room left after the last bar of a loop for the reverb to die away in.
LOOP_TAIL = 2

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def freq(note):
    """'A4' -> 440.0; accepts sharps ('F#4') and flats ('Bb3')."""
    name, rest = note[0], note[1:]
    semitone = NOTE_INDEX[name]
    while rest and rest[0] in "#b":
        semitone += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semitone
    return 440.0 * 2 ** ((midi - 69) / 12)


def fmt(value):
    return f"{value:.4f}".rstrip("0").rstrip(".")


class Synth:
    def __init__(self, work):
        self.work = work
        self.count = 0

    def path(self, stem):
        self.count += 1
        return os.path.join(self.work, f"{self.count:04d}-{stem}.wav")

    def sox(self, *args):
        subprocess.run(["sox", "-R", "-V1", *args], check=True)

    def render(self, stem, chains):
        """One mono file from effect chains that sox plays one after another."""
        out = self.path(stem)
        args = ["-n", "-r", str(RATE), "-c", "1", "-b", "16", out]
        for index, chain in enumerate(chains):
            if index:
                args.append(":")
            args.extend(chain.split())
        self.sox(*args)
        return out

    def mix(self, stem, parts, effects=""):
        """Mixes (file, volume) pairs, then applies effects to the mix."""
        out = self.path(stem)
        args = ["-m"] if len(parts) > 1 else []
        for file, volume in parts:
            args += ["-v", fmt(volume), file]
        args.append(out)
        args += effects.split()
        self.sox(*args)
        return out

    def join(self, stem, files, effects=""):
        out = self.path(stem)
        self.sox(*files, out, *effects.split())
        return out

    def loop(self, stem, wav, seconds):
        """Cuts wav to exactly `seconds` and mixes what rings on past the cut onto the
        start, so the end runs into the start as if the piece had played on."""
        frames = round(seconds * RATE)
        body = self.path(stem + "-body")
        self.sox(wav, body, "trim", "0", f"{frames}s")
        tail = self.path(stem + "-tail")
        self.sox(wav, tail, "trim", f"{frames}s")
        tail_frames = int(subprocess.run(["soxi", "-s", tail], check=True, capture_output=True,
                                         text=True).stdout)
        if tail_frames >= frames:
            sys.exit(f"make_sounds: {stem} rings on longer than the loop itself")
        # Both at full volume: sox -m would otherwise halve each.
        return self.mix(stem, [(body, 1.0), (tail, 1.0)])


def encode(wav, mp3, kbps):
    subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", str(kbps), wav, mp3],
                   check=True)


# ---------------------------------------------------------------------------------------
# Effects. Each returns a wav file; levels are normalised afterwards.


def click(s):
    # A short wooden tap with a bright top: the common button sound.
    body = s.render("click-body", ["synth 0.07 sine 1250 fade l 0.001 0.07 0.065"])
    top = s.render("click-top", ["synth 0.03 pluck 2500 fade l 0 0.03 0.028 pad 0 0.04"])
    return s.mix("click", [(body, 0.8), (top, 0.5)], "highpass 300")


def select(s):
    # A soft upward blip: a tile picked up.
    return s.render("select", ["synth 0.11 sine 700-1400 fade q 0.004 0.11 0.08"])


def pair_removed(s):
    # Two bright plucked notes a fifth apart: a pair matched.
    notes = s.render("pair", [
        "synth 0.09 pluck E6 fade l 0.002 0.09 0.05",
        "synth 0.3 pluck B6 fade l 0.002 0.3 0.27",
    ])
    return s.mix("pair-verb", [(notes, 1.0)], "reverb 30 50 60 pad 0 0.15")


def tiles_meet(s):
    # A rounded pop when the two flying tiles touch.
    thump = s.render("meet-thump", ["synth 0.18 sine 420-110 fade q 0.002 0.18 0.16"])
    puff = s.render("meet-puff",
                    ["synth 0.12 pinknoise lowpass 2500 fade l 0.001 0.12 0.11 pad 0 0.06"])
    return s.mix("meet", [(thump, 0.9), (puff, 0.35)])


def reshuffle(s):
    # A whoosh that rises, with a glittering tail: the pictures are shuffled.
    air = s.render("shuffle-air", ["synth 0.7 pinknoise band 1400 900 fade h 0.3 0.7 0.4"])
    sweep = s.render("shuffle-sweep", ["synth 0.7 sine 300-1500 fade h 0.3 0.7 0.35"])
    glitter = s.render("shuffle-glitter", [
        "synth 0.35 sine 0 vol 0",
        "synth 0.07 pluck C7 fade l 0 0.07 0.06",
        "synth 0.07 pluck E7 fade l 0 0.07 0.06",
        "synth 0.21 pluck G7 fade l 0 0.21 0.2",
    ])
    return s.mix("shuffle", [(air, 0.8), (sweep, 0.25), (glitter, 0.5)], "reverb 25")


def bomb(s):
    # A deep boom with a rumbling tail.
    boom = s.render("bomb-boom", ["synth 0.9 sine 110-35 fade l 0.003 0.9 0.85"])
    blast = s.render("bomb-blast",
                     ["synth 0.9 brownnoise lowpass 900 fade l 0.002 0.9 0.86 overdrive 8"])
    crack = s.render("bomb-crack",
                     ["synth 0.05 whitenoise fade l 0 0.05 0.045 pad 0 0.85"])
    return s.mix("bomb", [(boom, 1.0), (blast, 0.9), (crack, 0.35)], "reverb 40 50 80")


def mirror(s):
    # A quick rising sparkle: the mirror shows a pair.
    steps = ["C6", "E6", "G6", "C7", "E7"]
    chains = [f"synth 0.06 pluck {n} fade l 0 0.06 0.05" for n in steps[:-1]]
    chains.append(f"synth 0.4 pluck {steps[-1]} fade l 0 0.4 0.38")
    notes = s.render("mirror", chains)
    shine = s.render("mirror-shine",
                     ["synth 0.24 sine 0 vol 0", "synth 0.4 sine 2637 fade h 0.05 0.4 0.3"])
    return s.mix("mirror-mix", [(notes, 0.9), (shine, 0.2)], "reverb 50 50 70 pad 0 0.2")


def alarm(s):
    # A clock ticking fast: time is almost up.
    chains = []
    for index in range(6):
        pitch = 2200 if index % 2 == 0 else 1700
        chains.append(f"synth 0.025 square {pitch} fade l 0 0.025 0.022 pad 0 0.155")
    ticks = s.render("alarm-ticks", chains)
    return s.mix("alarm", [(ticks, 0.6)], "highpass 600 lowpass 6000")


def win(s):
    # A bright brass-like fanfare rising to a held major chord.
    lead = s.render("win-lead", [
        "synth 0.15 sawtooth G4 fade q 0.01 0.15 0.04",
        "synth 0.15 sawtooth C5 fade q 0.01 0.15 0.04",
        "synth 0.15 sawtooth E5 fade q 0.01 0.15 0.04",
        "synth 0.3 sawtooth G5 fade q 0.01 0.3 0.06",
        "synth 0.15 sawtooth E5 fade q 0.01 0.15 0.04",
        "synth 1.0 sawtooth G5 fade q 0.02 1.0 0.5",
    ])
    chord = []
    for note in ("C4", "E4", "G4", "C5"):
        chord.append((s.render(f"win-{note}",
                               ["synth 0.9 sine 0 vol 0",
                                f"synth 1.0 triangle {note} fade q 0.03 1.0 0.5"]), 0.35))
    sparkle = s.render("win-sparkle",
                       ["synth 0.9 sine 0 vol 0",
                        "synth 0.08 pluck C7 fade l 0 0.08 0.07",
                        "synth 0.08 pluck G7 fade l 0 0.08 0.07",
                        "synth 0.5 pluck C8 fade l 0 0.5 0.48"])
    return s.mix("win", [(lead, 0.5), (sparkle, 0.3)] + chord, "lowpass 4500 reverb 35")


def loss(s):
    # A low, slowly falling pair of tones: the clock ran out.
    tones = s.render("loss", [
        "synth 0.35 triangle G3 fade q 0.02 0.35 0.08",
        "synth 0.35 triangle F#3 fade q 0.02 0.35 0.08",
        "synth 0.35 triangle F3 fade q 0.02 0.35 0.08",
        "synth 1.1 triangle E3-C3 fade q 0.02 1.1 0.8",
    ])
    under = s.render("loss-under", [
        "synth 1.05 sine 0 vol 0",
        "synth 1.1 sine C2 fade q 0.05 1.1 0.8",
    ])
    return s.mix("loss-mix", [(tones, 0.8), (under, 0.5)], "lowpass 1800 reverb 30")


def count_up(s):
    # Coins dropping one after another while the score counts up.
    chains = []
    for index in range(10):
        low, high = (988, 1319) if index % 2 == 0 else (1047, 1397)
        chains.append(f"synth 0.03 square {low} fade l 0 0.03 0.01")
        chains.append(f"synth 0.06 square {high} fade l 0 0.06 0.055")
    coins = s.render("coins", chains)
    return s.mix("coins-mix", [(coins, 0.35)], "lowpass 5000 reverb 20 pad 0 0.1")


def star(s):
    # A star slams onto the panel: a thud and a ring.
    thud = s.render("star-thud", ["synth 0.25 sine 180-55 fade l 0.002 0.25 0.23 pad 0 0.35"])
    hit = s.render("star-hit",
                   ["synth 0.06 pinknoise lowpass 3000 fade l 0 0.06 0.055 pad 0 0.54"])
    ring = s.render("star-ring", ["synth 0.6 pluck A6 fade l 0.002 0.6 0.58"])
    return s.mix("star", [(thud, 1.0), (hit, 0.4), (ring, 0.45)], "reverb 30")


# name -> (maker, peak level in dB, what it is for). Dense, short sounds peak lower so
# that all of them sound about as loud as each other.
EFFECTS = {
    "fk_button_tongyong.mp3": (click, -3, "button click, every button"),
    "link_dianji.mp3": (select, -8, "a tile is selected"),
    "link_diaji_ok.mp3": (pair_removed, -3, "a pair is removed"),
    "link_zhuang_ok.mp3": (tiles_meet, -7, "the two flying tiles of a pair meet"),
    "link_daoju_shuaxin.mp3": (reshuffle, -2, "the pictures are reshuffled"),
    "link_bomb.mp3": (bomb, -1, "bomb prop"),
    "link_daoju_chazhao.mp3": (mirror, -2, "mirror prop shows a pair"),
    "link_naozhong.mp3": (alarm, -1, "low-time warning"),
    "link_jiesuan_chenggong.mp3": (win, -3, "level won"),
    "link_jiesuan_shibai.mp3": (loss, -4, "time ran out, level lost"),
    "link_shuzi.mp3": (count_up, -7, "the result panel counts the score up"),
    "link_star_zaxia.mp3": (star, -1, "a star lands on the result panel"),
}


# ---------------------------------------------------------------------------------------
# Music. A score is a tempo and voices; a voice is an instrument and a list of bars,
# each bar a list of (note or "-" for a rest, beats).

INSTRUMENTS = {
    # Plucked string, bright and short.
    "pluck": lambda f, d: f"synth {fmt(d)} pluck {fmt(f)} fade l 0.003 {fmt(d)} {fmt(d * 0.6)}",
    # Soft bell: a sine with a long fall.
    "bell": lambda f, d: f"synth {fmt(d)} sine {fmt(f)} fade l 0.004 {fmt(d)} {fmt(d * 0.9)}",
    # Warm pad: a triangle swelling in and out.
    "pad": lambda f, d: (f"synth {fmt(d)} triangle {fmt(f)} "
                         f"fade h {fmt(d * 0.25)} {fmt(d)} {fmt(d * 0.35)}"),
    # Round bass.
    "bass": lambda f, d: (f"synth {fmt(d)} triangle {fmt(f)} "
                          f"fade q 0.01 {fmt(d)} {fmt(min(d * 0.3, 0.15))}"),
    # Closed hi-hat: a tick of filtered noise, then silence for the rest of the beat.
    "hat": lambda f, d: (f"synth 0.035 whitenoise highpass 7000 fade l 0 0.035 0.03 "
                         f"pad 0 {fmt(d - 0.035)}"),
}


def parse_bar(text):
    """'E5 1, G5 .5, - .5' -> [('E5', 1.0), ('G5', 0.5), ('-', 0.5)]."""
    notes = []
    for item in text.split(","):
        note, beats = item.split()
        notes.append((note, float(beats)))
    return notes


def render_voice(s, stem, instrument, bars, beat_seconds, beats_per_bar=4):
    chains = []
    for number, bar in enumerate(bars):
        notes = parse_bar(bar)
        total = sum(beats for _, beats in notes)
        if abs(total - beats_per_bar) > 1e-6:
            sys.exit(f"make_sounds: {stem} bar {number + 1} has {total} beats, "
                     f"not {beats_per_bar}")
        for note, beats in notes:
            seconds = beats * beat_seconds
            if note == "-":
                chains.append(f"synth {fmt(seconds)} sine 0 vol 0")
            else:
                chains.append(INSTRUMENTS[instrument](freq(note), seconds))
    return s.render(stem, chains)


def chord_bars(chords, voice, beats=4):
    """One pad note per bar: voice 0, 1 or 2 of each chord's three notes."""
    return [f"{chord[voice]} {beats}" for chord in chords]


def arpeggio_bars(chords, pattern):
    """Eighth notes walking over each chord's notes by index."""
    return [", ".join(f"{chord[i]} .5" for i in pattern) for chord in chords]


def menu_music(s):
    # Calm and open: C major, I-vi-IV-V and back, a singing pluck over soft pads.
    bpm = 100
    beat = 60 / bpm
    c, am, f, g = ("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")
    chords = [c, am, f, g, c, am, f, g, am, f, c, g, f, g, c, c]
    melody = [
        "E5 1, G5 .5, A5 .5, G5 1, E5 1",
        "C5 1.5, D5 .5, E5 2",
        "A4 1, C5 .5, D5 .5, C5 1, A4 1",
        "B4 1, D5 1, G4 2",
        "E5 1, G5 .5, A5 .5, C6 1, A5 1",
        "G5 1.5, E5 .5, C5 2",
        "A4 .5, C5 .5, F5 1, E5 1, C5 1",
        "D5 3, - 1",
        "C5 1, E5 1, A5 1.5, G5 .5",
        "F5 1, E5 .5, D5 .5, C5 2",
        "E5 1, G5 1, C6 1.5, B5 .5",
        "A5 1, G5 1, D5 2",
        "C5 .5, D5 .5, F5 1, A5 1, G5 1",
        "F5 1, E5 1, D5 1, B4 1",
        "C5 1, E5 1, G5 1, E5 1",
        "C5 3, - 1",
    ]
    bass = [f"{chord[0][:-1]}2 2, {chord[0][:-1]}2 1, {chord[2][:-1]}2 1" for chord in chords]
    counter = [
        "- 2, G4 1, E4 1", "- 2, G4 1, E4 1", "- 2, F4 1, C4 1", "- 2, G4 1, D4 1",
        "- 2, G4 1, E4 1", "- 2, G4 1, E4 1", "- 2, A4 1, F4 1", "- 2, B4 1, D4 1",
        "- 2, E4 1, C4 1", "- 2, F4 1, A4 1", "- 2, G4 1, E4 1", "- 2, B4 1, D4 1",
        "- 2, A4 1, F4 1", "- 2, B4 1, G4 1", "- 2, G4 1, E4 1", "- 4",
    ]
    parts = [
        (render_voice(s, "menu-melody", "pluck", melody, beat), 0.8),
        (render_voice(s, "menu-counter", "bell", counter, beat), 0.25),
        (render_voice(s, "menu-bass", "bass", bass, beat), 0.55),
    ]
    for voice in range(3):
        parts.append((render_voice(s, f"menu-pad{voice}", "pad", chord_bars(chords, voice),
                                   beat), 0.18))
    played = s.mix("menu-played", parts, f"pad 0 {LOOP_TAIL} lowpass 6000 reverb 30 50 60")
    return s.loop("menu", played, len(chords) * 4 * beat)


def play_music(s):
    # Light and busy for play: G major, eighth-note arpeggios, a bell tune, soft hats.
    bpm = 126
    beat = 60 / bpm
    g, d, em, c = ("G3", "B3", "D4"), ("D3", "F#3", "A3"), ("E3", "G3", "B3"), ("C3", "E3", "G3")
    chords = [g, d, em, c, g, d, c, d, em, c, g, d, c, d, g, g]
    arps = arpeggio_bars([tuple(n[:-1] + str(int(n[-1]) + 1) for n in ch) for ch in chords],
                         [0, 1, 2, 1, 0, 1, 2, 1])
    melody = [
        "B4 1, D5 1, G5 1.5, F#5 .5",
        "E5 1, D5 1, A4 2",
        "G4 1, B4 1, E5 1.5, D5 .5",
        "C5 1, E5 1, G5 2",
        "B5 1, A5 .5, G5 .5, D5 1, G5 1",
        "F#5 1, E5 .5, D5 .5, A4 2",
        "G4 .5, A4 .5, C5 1, E5 1, G5 1",
        "F#5 3, - 1",
        "E5 1, G5 1, B5 1.5, A5 .5",
        "G5 1, E5 1, C5 2",
        "D5 1, G5 1, B5 1, G5 1",
        "A5 1.5, F#5 .5, D5 2",
        "E5 .5, F#5 .5, G5 1, E5 1, C5 1",
        "D5 1, F#5 1, A5 1, F#5 1",
        "G5 2, D5 1, B4 1",
        "G4 3, - 1",
    ]
    bass = [f"{chord[0][:-1]}2 1.5, {chord[0][:-1]}2 .5, {chord[2][:-1]}2 2" for chord in chords]
    hats = ["- .5, x .5, - .5, x .5, - .5, x .5, - .5, x .5".replace("x", "C4")] * len(chords)
    parts = [
        (render_voice(s, "play-melody", "bell", melody, beat), 0.7),
        (render_voice(s, "play-arp", "pluck", arps, beat), 0.35),
        (render_voice(s, "play-bass", "bass", bass, beat), 0.55),
        (render_voice(s, "play-hats", "hat", hats, beat), 0.12),
    ]
    for voice in range(3):
        parts.append((render_voice(s, f"play-pad{voice}", "pad", chord_bars(chords, voice),
                                   beat), 0.12))
    played = s.mix("play-played", parts, f"pad 0 {LOOP_TAIL} lowpass 7000 reverb 20 50 50")
    return s.loop("play", played, len(chords) * 4 * beat)


MUSIC = {
    "link_kais_bj1.mp3": (menu_music, -3, "menu music, loops"),
    "link_youxi_bj.mp3": (play_music, -3, "play scene music, loops"),
}


def build(name, wav, synth, out_dir, kbps, peak_db, fade=""):
    final = synth.path("final-" + name)
    synth.sox(wav, final, "gain", "-n", fmt(peak_db), *fade.split())
    encode(final, os.path.join(out_dir, name), kbps)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "sound"))
    parser.add_argument("--only", nargs="*", help="file names to make (default: all)")
    args = parser.parse_args()
    missing = [tool for tool in ("sox", "lame") if shutil.which(tool) is None]
    if missing:
        sys.exit("make_sounds: needs " + " and ".join(missing) +
                 "; run: apt-get install sox libsox-fmt-mp3 lame")
    os.makedirs(args.out, exist_ok=True)
    wanted = set(args.only or list(EFFECTS) + list(MUSIC))
    unknown = wanted - set(EFFECTS) - set(MUSIC)
    if unknown:
        sys.exit("make_sounds: no such sound: " + ", ".join(sorted(unknown)))
    with tempfile.TemporaryDirectory(prefix="make_sounds-") as work:
        synth = Synth(work)
        for name, (maker, peak, _) in EFFECTS.items():
            if name in wanted:
                # An effect ends on silence, so no click is heard when it stops.
                build(name, maker(synth), synth, args.out, EFFECT_KBPS, peak, "fade 0 -0 0.02")
        for name, (maker, peak, _) in MUSIC.items():
            if name in wanted:
                # No fade: a loop's last sample runs straight into its first. lame writes
                # its delay and padding into the file, and the decoder trims them, so the
                # track decodes to exactly the loop's length.
                build(name, maker(synth), synth, args.out, MUSIC_KBPS, peak)
    for name in sorted(wanted):
        print(f"{os.path.getsize(os.path.join(args.out, name)):7d}  {name}")


if __name__ == "__main__":
    main()
