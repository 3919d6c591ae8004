#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""Counts the system calls of each switch's pass and each replay's load.

Reads an `strace -f -tt -T` log of bench_game_levels run with its standard
output line-buffered, for example (from the build's game folder):

    strace -f -tt -T -o log stdbuf -oL ../bench/bench_game_levels --replays 4 Level_2 Level_1 Level_2 Level_1
    strace_spans.py log

A pass runs from the first getrusage after a "level" line to its "pass" line;
a load from the first getrusage after the last getpid before its "replay"
line to that line. Each span prints the main thread's calls by name, their
time, and the calls of all threads.
"""
import collections
import re
import sys


def parse(path):
    events, pending = [], {}
    for line in open(path):
        m = re.match(r'(\d+)\s+(\S+)\s+(.*)', line)
        if not m:
            continue
        tid, _, rest = m.groups()
        if rest.startswith('<... '):
            resumed = re.match(r'<\.\.\. (\w+) resumed>.*<([\d.]+)>$', rest)
            if resumed and tid in pending:
                i = pending.pop(tid)
                events[i] = events[i][:3] + (float(resumed.group(2)),)
            continue
        call = re.match(r'(\w+)\(', rest)
        if not call:
            continue
        took = re.search(r'<([\d.]+)>$', rest)
        events.append((tid, call.group(1), rest, float(took.group(1)) if took else 0.0))
        if rest.endswith('<unfinished ...>'):
            pending[tid] = len(events) - 1
    return events


def is_rusage(event):
    return event[1] == 'getrusage' and 'RUSAGE_SELF' in event[2]


def spans(events):
    found, start, after_level, last_getpid = [], None, False, None
    for i, (_, name, rest, _) in enumerate(events):
        if name == 'write' and rest.startswith('write(1, "level '):
            after_level = True
        if name == 'getpid':
            last_getpid = i
        if is_rusage(events[i]) and after_level:
            start, after_level = i, False
        if name == 'write' and rest.startswith('write(1, "pass '):
            found.append(('pass', rest.split('"')[1].split()[1], start, i))
        if name == 'write' and rest.startswith('write(1, "replay ') and last_getpid is not None:
            j = last_getpid + 1
            while not is_rusage(events[j]):
                j += 1
            found.append(('replay', rest.split('"')[1].split()[1], j, i))
    return found


def count(events, first, last, thread=None):
    calls, seconds = collections.Counter(), collections.Counter()
    for tid, name, _, took in events[first + 1:last]:
        if thread is None or tid == thread:
            calls[name] += 1
            seconds[name] += took
    return calls, seconds


def main(path):
    events = parse(path)
    main_thread = events[0][0]
    for kind, level, first, last in spans(events):
        calls, seconds = count(events, first, last, main_thread)
        every, _ = count(events, first, last)
        by_name = ' '.join(f'{k}:{v}' for k, v in calls.most_common())
        print(f'{kind:6s} {level:9s} main {sum(calls.values()):4d} calls {sum(seconds.values()) * 1e3:6.2f} ms  '
              f'all threads {sum(every.values())}  {by_name}')


if __name__ == '__main__':
    main(sys.argv[1])
