# Run by tools/trace-undo inside gdb: records every call of a function of
# namespace vantrel (gdb's own `rbreak ^vantrel::`, whatever the function
# returns) while the test runs, then tells the first undo by Ctrl+Z, from
# its key press to the next key press: the calls, the distinct source
# files they enter, and the re-entries (a file entered again after the
# road had left it, counted on each thread's own sequence of calls).
import collections
import os

import gdb

hits = []


class Recorder(gdb.Breakpoint):
    def stop(self):
        frame = gdb.selected_frame()
        function = frame.function()
        symtab = function.symtab if function is not None else frame.find_sal().symtab
        hits.append((gdb.selected_thread().num, symtab.filename if symtab else "?", frame.name() or "?"))
        return False


for setting in ("breakpoint pending on", "pagination off", "confirm off", "print thread-events off"):
    gdb.execute("set " + setting)
# Started and stopped at its first instruction, the program stands at
# the addresses it runs at. rbreak finds the functions; each place it found
# gets a recording breakpoint instead, which goes on without stopping.
gdb.execute("starti", to_string=True)
gdb.execute("rbreak ^vantrel::", to_string=True)
places = {location.address for b in gdb.breakpoints() for location in b.locations}
gdb.execute("delete")
for address in sorted(places):
    Recorder("*%#x" % address, internal=True)
gdb.execute("continue", to_string=True)

root = os.environ.get("TRACE_ROOT", "")
start = next((i for i, h in enumerate(hits) if h[2].endswith("keyPressEvent")), None)
if start is None:
    print("no key press was traced")
    gdb.execute("quit 1")
end = next((i for i in range(start + 1, len(hits)) if hits[i][2].endswith("keyPressEvent")), len(hits))
road = [(thread, os.path.relpath(name, root) if root else name, function)
        for thread, name, function in hits[start:end]]
calls = collections.Counter(name for _, name, _ in road)
reentries = collections.Counter()
for thread in sorted({t for t, _, _ in road}):
    seen, last = set(), None
    for t, name, _ in road:
        if t != thread or name == last:
            continue
        if name in seen:
            reentries[name] += 1
        seen.add(name)
        last = name
print("calls %d, files %d, re-entries %d" % (len(road), len(calls), sum(reentries.values())))
for name in calls:
    print("  %-56s calls %3d  re-entered %d" % (name, calls[name], reentries[name]))
if os.environ.get("TRACE_CALLS"):
    for thread, name, function in road:
        print("%2d  %-40s %s" % (thread, name, function))
