// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

/* The independent view of the lab's Linux scenarios: what hidapi (its hidraw backend) reports
 * for the queries given, one tab-separated line per interface:
 *
 *   QUERY PATH VID PID SERIAL BUS INTERFACE OPEN
 *
 * Each argument is one query, LABEL:VID:PID in hex (PID 0000 asks for the whole vendor), so
 * that the identities come from the tests' board table; QUERY is its label. OPEN is "rw"
 * when hid_open_path (which opens for reading and writing) succeeds for the calling user,
 * else "-"; BUS is hidapi's bus type (1 USB, 2 Bluetooth, 3 I2C, 4 SPI, 0 a device on the
 * USB bus type with no USB device behind it). Exits 2 when hidapi cannot start or a query
 * is malformed.
 *
 * With --count before a single query it only lists, as a program using hidapi would: nothing
 * opened, nothing printed, the number of interfaces found as its exit status. So it is the
 * tool's peer in the benchmarks (bench/run). */
#include <hidapi/hidapi.h>
#include <stdio.h>
#include <string.h>

static int list(const char* query, unsigned short vendor, unsigned short product, int show) {
  struct hid_device_info* all = hid_enumerate(vendor, product);
  int count = 0;
  for (const struct hid_device_info* info = all; info != NULL; info = info->next) {
    ++count;
    if (!show) continue;
    hid_device* device = hid_open_path(info->path);
    printf("%s\t%s\t%04x\t%04x\t%ls\t%d\t%d\t%s\n", query, info->path, info->vendor_id,
           info->product_id, info->serial_number != NULL ? info->serial_number : L"-",
           (int)info->bus_type, info->interface_number, device != NULL ? "rw" : "-");
    if (device != NULL) hid_close(device);
  }
  hid_free_enumeration(all);
  return count;
}

int main(int argc, char** argv) {
  const int counting = argc > 1 && strcmp(argv[1], "--count") == 0;
  const int first = counting ? 2 : 1;
  if (argc < first + 1 || (counting && argc != 3) || hid_init() != 0) return 2;
  int found = 0;
  for (int i = first; i < argc; i++) {
    char label[16];
    unsigned short vendor = 0, product = 0;
    char end = 0;
    if (sscanf(argv[i], "%15[^:]:%hx:%hx%c", label, &vendor, &product, &end) != 3 || vendor == 0) {
      fprintf(stderr, "hidapi_lister: not a query: %s\n", argv[i]);
      return 2;
    }
    found += list(label, vendor, product, !counting);
  }
  hid_exit();
  return counting ? found : 0;
}
