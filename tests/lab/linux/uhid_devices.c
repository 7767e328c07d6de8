// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

/* Virtual HID devices for the lab guest, made through the kernel's uhid driver: real hidraw
 * nodes on a bus of our choosing, with no USB device behind them.
 *
 *   uhid_devices SECONDS [-|+]BUS:VID:PID...      (hex)
 *
 * The devices are created in argument order, each waited for until its hidraw node exists,
 * so the kernel numbers the nodes in that order (the lowest free number first). Those marked
 * "-" are destroyed once the unmarked ones exist, and those marked "+" are created after
 * that, into the numbers freed. One line per device created, "NODE BUS:VID:PID", and per
 * device destroyed, "gone NODE"; then "ready", and the devices are kept until the process is
 * killed. Exits 1 on any failure, naming the device and the error. Each wait for the kernel
 * lasts at most SECONDS (whole seconds, already scaled by the caller's load factor), on the
 * monotonic clock. */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The lab boards' vendor-defined collection: one 64-byte input and one 64-byte output report. */
static const unsigned char kReportDescriptor[] = {
    0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff, 0x00, 0x75,
    0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xc0};

/* Bit N set when hidrawN exists (the kernel makes at most HIDRAW_MAX_DEVICES, 64). */
static unsigned long long present_nodes(void) {
  unsigned long long present = 0;
  DIR* directory = opendir("/sys/class/hidraw");
  if (directory == NULL) return 0;
  for (struct dirent* entry; (entry = readdir(directory)) != NULL;) {
    unsigned number;
    if (sscanf(entry->d_name, "hidraw%u", &number) == 1 && number < 64) present |= 1ULL << number;
  }
  closedir(directory);
  return present;
}

static int count_nodes(void) { return __builtin_popcountll(present_nodes()); }

/* The one node present in `after` but not in `before`. */
static int new_node(unsigned long long before, unsigned long long after) {
  const unsigned long long added = after & ~before;
  return added != 0 && (added & (added - 1)) == 0 ? __builtin_ctzll(added) : -1;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Each wait for the kernel's cap in seconds: the first argument. */
static unsigned long wait_limit;

/* Waits until `wanted` hidraw nodes exist, for the device `device` (its word). */
static void wait_for_nodes(int wanted, const char* device) {
  const struct timespec tenth = {0, 100000000};
  const double limit = (double)wait_limit;
  const double deadline = now() + limit;
  while (count_nodes() != wanted) {
    if (now() > deadline) {
      fprintf(stderr,
              "uhid_devices: device %s: %d hidraw node(s) expected after %.0f s, %d present\n",
              device, wanted, limit, count_nodes());
      exit(1);
    }
    nanosleep(&tenth, NULL);
  }
}

static int create(unsigned bus, unsigned vendor, unsigned product, int index, const char* device) {
  const int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "uhid_devices: device %s: cannot open /dev/uhid: %s\n", device,
            strerror(errno));
    exit(1);
  }
  struct uhid_event event;
  memset(&event, 0, sizeof(event));
  event.type = UHID_CREATE2;
  snprintf((char*)event.u.create2.name, sizeof(event.u.create2.name), "lab uhid %d", index);
  event.u.create2.rd_size = sizeof(kReportDescriptor);
  event.u.create2.bus = (unsigned short)bus;
  event.u.create2.vendor = vendor;
  event.u.create2.product = product;
  event.u.create2.version = 0x0100;
  memcpy(event.u.create2.rd_data, kReportDescriptor, sizeof(kReportDescriptor));
  const ssize_t written = write(fd, &event, sizeof(event));
  if (written != (ssize_t)sizeof(event)) {
    fprintf(stderr, "uhid_devices: device %s: the kernel refused to create it: %s\n", device,
            written < 0 ? strerror(errno) : "a short write");
    exit(1);
  }
  return fd;
}

static int* fds;
static int* nodes;

static void make(char** argv, int i) {
  const char* identity = argv[i][0] == '-' || argv[i][0] == '+' ? argv[i] + 1 : argv[i];
  unsigned bus, vendor, product;
  if (sscanf(identity, "%x:%x:%x", &bus, &vendor, &product) != 3) {
    fprintf(stderr, "uhid_devices: bad device '%s'\n", argv[i]);
    exit(1);
  }
  const unsigned long long before = present_nodes();
  fds[i] = create(bus, vendor, product, i, argv[i]);
  wait_for_nodes(__builtin_popcountll(before) + 1, argv[i]);
  nodes[i] = new_node(before, present_nodes());
  if (nodes[i] < 0) {
    fprintf(stderr, "uhid_devices: no single new node for '%s'\n", argv[i]);
    exit(1);
  }
  printf("hidraw%d %s\n", nodes[i], identity);
}

int main(int argc, char** argv) {
  // A line at a time: the lab reads the log while the devices are still being made.
  setvbuf(stdout, NULL, _IOLBF, 0);
  fds = calloc((size_t)argc, sizeof(int));
  nodes = calloc((size_t)argc, sizeof(int));
  if (fds == NULL || nodes == NULL) return 1;
  char* end = NULL;
  if (argc < 2 || argv[1][0] < '0' || argv[1][0] > '9' ||
      (wait_limit = strtoul(argv[1], &end, 10)) == 0 || *end != '\0') {
    fprintf(stderr, "uhid_devices: the first argument is the wait in whole seconds, not '%s'\n",
            argc < 2 ? "" : argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    if (argv[i][0] != '+') make(argv, i);
  }
  for (int i = 2; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    const int before = count_nodes();
    close(fds[i]); /* the last reference: the device goes */
    wait_for_nodes(before - 1, argv[i]);
    printf("gone hidraw%d\n", nodes[i]);
  }
  for (int i = 2; i < argc; ++i) {
    if (argv[i][0] == '+') make(argv, i);
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) pause();
}
