#!/usr/bin/python3
"""Times python3-mido reading the file that bench_midifile_read generates, the
yardstick for the console's MIDI file reader (goal: at least 50 times faster).

    build/release/bench_midifile_read --benchmark_filter=BM_ReadMidiFile
    /usr/bin/python3 bench/mido_read.py [FILE]

FILE defaults to orgue_midifile_bench.mid in the temporary folder. Prints MB/s
and events/s over wall-clock time and over CPU time, one load of the file.
"""
import os
import sys
import tempfile
import time

import mido

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "orgue_midifile_bench.mid")
size = os.path.getsize(path)
wall = time.perf_counter()
cpu = time.process_time()
midi = mido.MidiFile(path)
cpu = time.process_time() - cpu
wall = time.perf_counter() - wall
events = sum(len(track) for track in midi.tracks)
print(f"mido {mido.__version__}: {path}, {size} bytes, {events} events")
print(f"  wall: {wall:.2f} s, {size / wall / 2**20:.3f} MB/s, {events / wall:.0f} events/s")
print(f"  CPU:  {cpu:.2f} s, {size / cpu / 2**20:.3f} MB/s, {events / cpu:.0f} events/s")
