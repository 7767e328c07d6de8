// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

/* The floor of a Linux run: a program that only exits, linked as the tool is, against the C
 * library alone. */
int main(void) { return 0; }
