# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Reading the counts bench/run takes: callgrind's profiles (instructions in all, by object
and function, and the cost of calls into a part counted apart), strace -c's tables, and the
platform calls of the exe against the least that its walk needs."""

import re

# The least the walk needs: the HID class GUID and the set of present interfaces once, then
# for each interface its enumeration, the size query and the fetch of its detail, the open,
# the attribute read and the close; then the enumeration that fails past the last one and the
# set's destruction. Calls of the runtime (heap, locale, output, exit) are not part of it.
WALK_PER_RUN = {
    "hid.HidD_GetHidGuid": 1,
    "setupapi.SetupDiGetClassDevsW": 1,
    "setupapi.SetupDiEnumDeviceInterfaces": 1,
    "setupapi.SetupDiDestroyDeviceInfoList": 1,
}
WALK_PER_INTERFACE = {
    "setupapi.SetupDiEnumDeviceInterfaces": 1,
    "setupapi.SetupDiGetDeviceInterfaceDetailW": 2,
    "kernel32.CreateFileW": 1,
    "hid.HidD_GetAttributes": 1,
    "kernel32.CloseHandle": 1,
}

# The object and function names (callgrind's ob=, fn= and, for the callee, cob=, cfn=); a name
# given once by number is later written as the number alone, callers' and callees' alike.
_NAMED = re.compile(r"^(c?(?:ob|fn))=(?:\((\d+)\))? ?(.*)$")


class Profile:
    """One callgrind profile (one event, Ir): the total, each function's own cost by object,
    and the inclusive cost of the calls that enter parts counted apart: APART maps a function
    to the name of its part, or to None."""

    def __init__(self, path, apart=None):
        self.total = 0
        self.own = {}            # (object, function) -> instructions in the function itself
        self.apart = {}          # part -> instructions in calls into it from outside it
        names = {}
        ob = fn = cfn = None
        in_call = False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = _NAMED.match(line)
                if m:
                    kind, ident, name = m.groups()
                    key = (kind[-2:], ident)
                    if name:
                        names[key] = name
                    value = names.get(key, name)
                    if kind == "ob":
                        ob = value
                    elif kind == "fn":
                        fn = value
                    elif kind == "cfn":
                        cfn = value
                    continue
                if line.startswith("calls="):
                    in_call = True
                    continue
                if line.startswith("totals:") or line.startswith("summary:"):
                    self.total = max(self.total, int(line.split()[1]))
                    continue
                if not line or not (line[0].isdigit() or line[0] in "+-*"):
                    continue
                cost = int(line.split()[-1])
                if in_call:
                    in_call = False
                    part = apart(cfn) if apart else None
                    if part and apart(fn) != part:
                        self.apart[part] = self.apart.get(part, 0) + cost
                    continue
                self.own[(ob, fn)] = self.own.get((ob, fn), 0) + cost

    def by_object(self):
        objects = {}
        for (ob, _), cost in self.own.items():
            objects[ob] = objects.get(ob, 0) + cost
        return sorted(objects.items(), key=lambda item: -item[1])

    def top_functions(self, count):
        return sorted(self.own.items(), key=lambda item: -item[1])[:count]


def strace_counts(path):
    """System calls by name from strace -c's table, and their total."""
    calls = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 5 or not fields[0][0].isdigit() or fields[-1] == "total":
                continue
            calls[fields[-1]] = int(fields[3])
    return calls


def beyond_minimum(calls, minimum):
    """Per function: the calls made beyond (positive) or short of (negative) MINIMUM."""
    names = set(calls) | set(minimum)
    return {name: calls.get(name, 0) - minimum.get(name, 0) for name in sorted(names)
            if calls.get(name, 0) != minimum.get(name, 0)}
