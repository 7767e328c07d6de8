# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The load factor, USBIO2_LOAD_FACTOR: a whole number from 1 to 9999 (1 when unset or
empty) that multiplies every wait of the harness, which a busy machine or CI raises. A
deadline only caps a wait: a wait ends as soon as what it waits for is there.

This is its one reader and checker. The configuration asks it for the tests' TIMEOUTs
(cmake/load_factor.cmake, through `python3 -m guest.deadline`), the Python scripts call
load_factor() and scaled(), and a guest is handed the checked factor by the host that boots
it (guest/launch.py), for guest/deadline.sh to scale the guest's own waits with.

    python3 -m guest.deadline      prints the factor, or refuses it (status 2)
"""

import os
import sys


def checked(text):
    """The factor that TEXT (the variable's value, None when unset) gives; ValueError with
    the message that refuses it."""
    text = text or "1"
    # isdigit alone would take other scripts' digits ("٣") and superscripts.
    if text.isascii() and text.isdigit() and 1 <= int(text) <= 9999:
        return int(text)
    raise ValueError('deadline: USBIO2_LOAD_FACTOR is a whole number from 1 to 9999, not "%s"'
                     % text)


def load_factor():
    """USBIO2_LOAD_FACTOR, checked; a refused one ends the program with status 2 and says
    why."""
    try:
        return checked(os.environ.get("USBIO2_LOAD_FACTOR"))
    except ValueError as refused:
        print(refused, file=sys.stderr)
        raise SystemExit(2) from None


def scaled(seconds):
    """A wait's cap: SECONDS times the load factor."""
    return seconds * load_factor()


if __name__ == "__main__":
    if len(sys.argv) != 1:
        sys.exit("usage: python3 -m guest.deadline")
    print(load_factor())
