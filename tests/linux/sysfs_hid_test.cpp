// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The readers of sysfs text: each accepts the kernel's own form and nothing else.

#include "linux_platform/sysfs_hid.h"

#include <dirent.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/sample_boards.h"
#include "tests/unit/case_name.h"

namespace {

using sysfs_hid::DeviceNumber;
using sysfs_hid::HidId;

// One row of the node-name table. `valid` is the verdict ParseNodeName must return for `entry`.
// `number` is compared only when `valid` is true, so rejected rows give 0, which nothing reads.
struct NameCase {
  const char* name;   // the case's
  const char* entry;  // the directory entry's
  bool valid;
  std::uint32_t number;
};

// Names the case in failure messages, rather than dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NodeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NodeName, ReadsOnlyTheKernelsNames) {
  // 7777 is a sentinel that no accepted row yields. The test therefore proves two things: a
  // rejected entry leaves `*number` as it was, and an accepted one overwrites it. For example,
  // "hidraw10" must return true and leave 10, while "hidraw01" must return false and leave 7777.
  std::uint32_t number = 7777;
  EXPECT_EQ(sysfs_hid::ParseNodeName(GetParam().entry, &number), GetParam().valid);
  EXPECT_EQ(number, GetParam().valid ? GetParam().number : 7777u);
}

// The rows pin down the accepted form. It is exactly "hidraw" followed by a decimal number. The
// number may not have a leading zero, except "0" alone, and must fit 32 bits. So
// "hidraw4294967295" is taken, but "hidraw4294967296" and eleven digits are refused. Signs,
// spaces, trailing letters, a capital, a prefix, another class and the directory's own "." and
// ".." are refused too.
INSTANTIATE_TEST_SUITE_P(
    Names, NodeName,
    ::testing::Values(
        NameCase{"zero", "hidraw0", true, 0}, NameCase{"nine", "hidraw9", true, 9},
        NameCase{"ten", "hidraw10", true, 10},
        NameCase{"largest", "hidraw4294967295", true, 4294967295u},
        NameCase{"no_number", "hidraw", false, 0}, NameCase{"letter", "hidrawx", false, 0},
        NameCase{"leading_zero", "hidraw01", false, 0}, NameCase{"two_zeros", "hidraw00", false, 0},
        NameCase{"trailing_letter", "hidraw1a", false, 0}, NameCase{"minus", "hidraw-1", false, 0},
        NameCase{"plus", "hidraw+1", false, 0}, NameCase{"space", "hidraw 1", false, 0},
        NameCase{"past_32_bits", "hidraw4294967296", false, 0},
        NameCase{"eleven_digits", "hidraw99999999999", false, 0},
        NameCase{"capital", "Hidraw1", false, 0}, NameCase{"other_class", "event3", false, 0},
        NameCase{"prefixed", "xhidraw1", false, 0}, NameCase{"dot", ".", false, 0},
        NameCase{"dot_dot", "..", false, 0}),
    CaseName());

// `text` is a whole uevent file's contents. It is a std::string rather than a C string so that a
// row can carry an embedded NUL. `id` is the bus, vendor and product expected when `valid` is
// true.
struct HidIdCase {
  const char* name;
  std::string text;
  bool valid;
  HidId id;
};

void PrintTo(const HidIdCase& c, std::ostream* out) { *out << c.name; }

class HidIdText : public ::testing::TestWithParam<HidIdCase> {};

TEST_P(HidIdText, ReadsTheKernelsFormOnly) {
  const HidIdCase& c = GetParam();
  // {1, 2, 3} is a sentinel that no row expects. A refused text must leave every field of `id` as
  // it was.
  HidId id{1, 2, 3};
  // The length is passed explicitly, so "nul_inside" is judged over all its bytes rather than cut
  // at the NUL. ASSERT stops the case before the field checks when the verdict itself is wrong.
  ASSERT_EQ(sysfs_hid::ParseHidId(c.text.data(), c.text.size(), &id), c.valid);
  const HidId expected = c.valid ? c.id : HidId{1, 2, 3};
  EXPECT_EQ(id.bus, expected.bus);
  EXPECT_EQ(id.vendor, expected.vendor);
  EXPECT_EQ(id.product, expected.product);
}

// The rows define the accepted form. A line must start exactly with "HID_ID=" and carry 4, 8 and 8
// hex digits in either case, joined by colons and ended by '\n'. The first HID_ID line decides:
// "first_of_two" takes its first line, and "garbled_first_of_two" fails even though a good line
// follows. For example, "0003:00001352:00000120" gives bus 3, vendor 0x1352 and product 0x120.
// Other keys, including non-ASCII values, may come before it.
INSTANTIATE_TEST_SUITE_P(
    Texts, HidIdText,
    ::testing::Values(
        HidIdCase{"unit", "HID_ID=0003:00001352:00000120\n", true, {3, 0x1352, 0x120}},
        HidIdCase{"among_other_lines",
                  "DRIVER=hid-generic\nHID_ID=0005:0000046D:0000B33D\nHID_NAME=x\n",
                  true,
                  {5, 0x46D, 0xB33D}},
        HidIdCase{"upper_case", "HID_ID=0018:000004F3:00003059\n", true, {0x18, 0x4F3, 0x3059}},
        HidIdCase{"lower_case", "HID_ID=0018:000004f3:00003059\n", true, {0x18, 0x4F3, 0x3059}},
        HidIdCase{"full_width", "HID_ID=FFFF:FFFFFFFF:00000000\n", true, {0xFFFF, 0xFFFFFFFF, 0}},
        HidIdCase{"first_of_two",
                  "HID_ID=0003:00001352:00000121\nHID_ID=0003:00000001:00000001\n",
                  true,
                  {3, 0x1352, 0x121}},
        HidIdCase{"empty", "", false, {}},
        HidIdCase{"no_hid_id", "DRIVER=hid-generic\nHID_NAME=x\n", false, {}},
        HidIdCase{"not_at_line_start", "XHID_ID=0003:00001352:00000120\n", false, {}},
        HidIdCase{"in_a_value", "HID_NAME=HID_ID=0003:00001352:00000120\n", false, {}},
        HidIdCase{"short_fields", "HID_ID=0003:1352:0120\n", false, {}},
        HidIdCase{"long_field", "HID_ID=0003:000001352:00000120\n", false, {}},
        HidIdCase{"hex_prefix", "HID_ID=0x03:00001352:00000120\n", false, {}},
        HidIdCase{"not_hex", "HID_ID=0003:0000135G:00000120\n", false, {}},
        HidIdCase{"slashes", "HID_ID=0003/00001352/00000120\n", false, {}},
        HidIdCase{"trailing_text", "HID_ID=0003:00001352:00000120 \n", false, {}},
        HidIdCase{"cut_short", "HID_ID=0003:00001352:0000012", false, {}},
        HidIdCase{"no_line_end", "HID_ID=0003:00001352:00000120", false, {}},
        HidIdCase{"space_before_value", "HID_ID= 0003:00001352:00000120\n", false, {}},
        HidIdCase{"garbled_first_of_two",
                  "HID_ID=0003:1352:0120\nHID_ID=0003:00001352:00000120\n",
                  false,
                  {}},
        HidIdCase{
            "nul_inside", std::string("HID_ID=0003:0000") + '\0' + "1352:00000120\n", false, {}},
        // Bytes past ASCII are no digit whether char is signed (x86) or unsigned (ARM): 0xB1
        // is '1' with the top bit set, 0xE3 a UTF-8 lead byte.
        HidIdCase{"top_bit_digit",
                  "HID_ID=0003:0000\xb1"
                  "352:00000120\n",
                  false,
                  {}},
        HidIdCase{"utf8_in_field", "HID_ID=0003:0000\xe3\x81\x82:00000120\n", false, {}},
        HidIdCase{"utf8_before_key",
                  "HID_NAME=\xe3\x83\x9c\xe3\x83\xbc\xe3\x83\x89\nHID_ID=0003:00001352:00000121\n",
                  true,
                  {3, 0x1352, 0x121}}),
    CaseName());

// A row of the `dev` attribute table: "major:minor" text, and the pair expected when `valid` is
// true.
struct DevCase {
  const char* name;
  std::string text;
  bool valid;
  DeviceNumber number;
};

void PrintTo(const DevCase& c, std::ostream* out) { *out << c.name; }

class DevText : public ::testing::TestWithParam<DevCase> {};

// The walk reads directories whose inode numbers and offsets may pass 32 bits: on a 32-bit
// target (armhf) only large file support gives it the calls that can say so.
TEST(LargeFiles, OffsetsAndInodesAre64Bits) {
  // On 64-bit Linux targets these types are 8 bytes regardless. The checks bite on 32-bit builds.
  EXPECT_EQ(sizeof(off_t), 8u);
  EXPECT_EQ(sizeof(ino_t), 8u);
  // This is the width of the inode field that readdir actually fills. sizeof does not evaluate its
  // operand, so no dirent is built.
  EXPECT_EQ(sizeof(dirent{}.d_ino), 8u);
}

TEST_P(DevText, ReadsMajorAndMinor) {
  const DevCase& c = GetParam();
  // {11, 22} is a sentinel. A refused text must leave both fields untouched.
  DeviceNumber number{11, 22};
  ASSERT_EQ(sysfs_hid::ParseDeviceNumber(c.text.data(), c.text.size(), &number), c.valid);
  const DeviceNumber expected = c.valid ? c.number : DeviceNumber{11, 22};
  EXPECT_EQ(number.major, expected.major);
  EXPECT_EQ(number.minor, expected.minor);
}

// The rows define the accepted form. It is a decimal major, ':', a decimal minor and a single '\n'
// with nothing after. Each part may go up to 4294967295, and a leading zero, sign, hex prefix,
// space, high-bit byte or second line is refused. For example, "243:0\n" gives {243, 0}, while
// "243:01\n" is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, DevText,
    ::testing::Values(
        DevCase{"hidraw", "243:0\n", true, {243, 0}},
        DevCase{"large", "4095:1048575\n", true, {4095, 1048575}}, DevCase{"empty", "", false, {}},
        DevCase{"no_line_end", "243:0", false, {}}, DevCase{"no_minor", "243:\n", false, {}},
        DevCase{"no_major", ":0\n", false, {}}, DevCase{"leading_zero", "243:01\n", false, {}},
        DevCase{"sign", "-243:0\n", false, {}}, DevCase{"hex", "0xF3:0\n", false, {}},
        DevCase{"past_32_bits", "4294967296:0\n", false, {}},
        // The widest numbers, the same on 32-bit and 64-bit targets.
        DevCase{"all_32_bits", "4294967295:4294967295\n", true, {4294967295u, 4294967295u}},
        DevCase{"minor_past_32_bits", "243:4294967296\n", false, {}},
        DevCase{"top_bit_digit", "24\xb3:0\n", false, {}},
        DevCase{"two_lines", "243:0\n243:1\n", false, {}}, DevCase{"space", "243: 0\n", false, {}}),
    CaseName());

// `unit` is the verdict IsUsbIo2OnUsb must give for `id`. Bus, vendor and product are judged
// together.
struct IdentityCase {
  const char* name;
  HidId id;
  bool unit;
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }

class UsbIo2OnUsb : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(UsbIo2OnUsb, OnlyTheUnitsIdsOnUsb) {
  EXPECT_EQ(sysfs_hid::IsUsbIo2OnUsb(GetParam().id), GetParam().unit);
}

std::vector<IdentityCase> IdentityCases() {
  // This is the bus value the rows treat as USB. Every non-USB bus below must be refused even with
  // a unit's own vendor and product.
  constexpr std::uint32_t kUsb = 0x0003;
  std::vector<IdentityCase> cases;
  // Every sample board on USB: a unit exactly when the table says so.
  for (const sample_boards::Board& board : sample_boards::kBoards) {
    // Each board becomes a USB case whose expected verdict is its row's `unit` flag. The parser's
    // identity check and the table must therefore agree board by board.
    cases.push_back({board.name, {kUsb, board.vendorId, board.productId}, board.unit});
  }
  // A unit's identity on another bus, or within a wider field, is none.
  constexpr sample_boards::Board k0120 = sample_boards::Named("unit_0120");
  constexpr sample_boards::Board k0121 = sample_boards::Named("unit_0121");
  cases.push_back({"bluetooth", {0x0005, k0120.vendorId, k0120.productId}, false});
  cases.push_back({"i2c", {0x0018, k0120.vendorId, k0120.productId}, false});
  cases.push_back({"virtual", {0x0006, k0121.vendorId, k0121.productId}, false});
  // HidId fields are wide enough for HID_ID's 8 hex digits. Adding 0x10000 keeps a unit's low 16
  // bits but must still be refused, so the check has to weigh the whole field.
  cases.push_back(
      {"vendor_past_16_bits", {kUsb, 0x10000u + k0120.vendorId, k0120.productId}, false});
  cases.push_back(
      {"product_past_16_bits", {kUsb, k0120.vendorId, 0x10000u + k0120.productId}, false});
  return cases;
}

// ValuesIn takes the vector built once when the suite is registered.
INSTANTIATE_TEST_SUITE_P(Identities, UsbIo2OnUsb, ::testing::ValuesIn(IdentityCases()), CaseName());

}  // namespace
