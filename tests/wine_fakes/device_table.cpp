// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/wine_fakes/device_table.h"

#include <cstddef>

#include "tests/wine_fakes/call_log.h"

namespace {

// Tables of this many bytes or more are refused before any buffer is allocated; a failed size
// query, which returns all bits set, is refused the same way.
const DWORD kMaxTableBytes = 4 << 20;

// True only when [begin, end) spells the whole of `word`: "fail" matches "fail" but neither "fai"
// nor "failx".
bool Equals(const char* begin, const char* end, const char* word) {
  while (begin < end && *word != '\0' && *begin == *word) {
    ++begin;
    ++word;
  }
  return begin == end && *word == '\0';
}

struct Word {
  const char* text;
  int value;
};

// Each list maps a table word to its enum value, kept as int so one Word type serves all three
// enums; NextWord casts it back.
constexpr Word kEnumerationWords[] = {{"ok", static_cast<int>(EnumerationMode::kOk)},
                                      {"fail", static_cast<int>(EnumerationMode::kFail)}};
constexpr Word kDetailWords[] = {{"ok", static_cast<int>(DetailMode::kOk)},
                                 {"fail", static_cast<int>(DetailMode::kFail)},
                                 {"nosize", static_cast<int>(DetailMode::kNoSize)}};
constexpr Word kHolderWords[] = {{"-", static_cast<int>(Holder::kNone)},
                                 {"shared", static_cast<int>(Holder::kShared)},
                                 {"denywrite", static_cast<int>(Holder::kDenyWrite)},
                                 {"exclusive", static_cast<int>(Holder::kExclusive)}};

// Reads the next space-separated word of [*cursor, end) as one of `words`; *cursor moves
// past it and one space. False when it is none of them.
template <std::size_t kCount, typename Value>
bool NextWord(const char** cursor, const char* end, const Word (&words)[kCount], Value* value) {
  const char* begin = *cursor;
  while (*cursor < end && **cursor != ' ') ++*cursor;
  const char* wordEnd = *cursor;
  // Steps over exactly one space, so two spaces in a row give an empty next word, which matches no
  // entry and fails the line.
  if (*cursor < end) ++*cursor;
  for (const Word& word : words) {
    if (Equals(begin, wordEnd, word.text)) {
      *value = static_cast<Value>(word.value);
      return true;
    }
  }
  return false;
}

// Fills `entry` from one line without its newline: three words, then everything left, spaces
// included, is the path. On failure the path stays null, as the zeroed table left it.
bool ParseInterface(const char* line, const char* end, FakeInterface& entry) {
  if (!NextWord(&line, end, kEnumerationWords, &entry.enumeration) ||
      !NextWord(&line, end, kDetailWords, &entry.detail) ||
      !NextWord(&line, end, kHolderWords, &entry.holder)) {
    return false;
  }
  const int bytes = static_cast<int>(end - line);
  if (bytes <= 0) return false;
  // The first pass only measures and, with MB_ERR_INVALID_CHARS, rejects malformed UTF-8, so the
  // second pass can convert without that flag.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, bytes, nullptr, 0);
  if (length <= 0) return false;
  entry.path = static_cast<wchar_t*>(
      HeapAlloc(GetProcessHeap(), 0, (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t)));
  if (entry.path == nullptr) return false;
  MultiByteToWideChar(CP_UTF8, 0, line, bytes, entry.path, length);
  entry.path[length] = L'\0';
  entry.pathLength = static_cast<DWORD>(length);
  return true;
}

bool ParseTable(const char* text, DWORD size, DeviceTable& table) {
  DWORD lines = 0;
  // One entry per newline plus one covers a last line without a newline; each line adds at most
  // one interface, so count never passes lines + 1. Zeroed memory leaves every path null for
  // FreeDeviceTable.
  for (DWORD i = 0; i < size; ++i) lines += text[i] == '\n';
  table.interfaces = static_cast<FakeInterface*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (lines + 1) * sizeof(FakeInterface)));
  if (table.interfaces == nullptr) return false;

  const char* const finish = text + size;
  for (const char* line = text; line < finish;) {
    const char* end = line;
    while (end < finish && *end != '\n') ++end;
    const char* next = end < finish ? end + 1 : end;
    // Drops the CR of a CRLF line so the last word or path ends where the text does.
    if (end > line && end[-1] == '\r') --end;
    if (end == line || *line == '#') {
      // blank or comment
    } else if (Equals(line, end, "set unobtainable")) {
      table.setUnobtainable = true;
    } else if (!ParseInterface(line, end, table.interfaces[table.count++])) {
      return false;
    }
    line = next;
  }
  return true;
}

}  // namespace

bool LoadDeviceTable(DeviceTable& table) {
  // Starts from an empty table so a failure below frees only what this call allocated.
  table = DeviceTable{};
  wchar_t path[MAX_PATH];
  if (!CaseFile(L"devices.txt", path, MAX_PATH)) return true;
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;

  bool ok = false;
  const DWORD size = GetFileSize(file, nullptr);
  char* text =
      size < kMaxTableBytes ? static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size)) : nullptr;
  DWORD read = 0;
  if (text != nullptr && ReadFile(file, text, size, &read, nullptr) && read == size) {
    ok = ParseTable(text, size, table);
  }
  CloseHandle(file);
  // The entries hold their own converted paths, so the raw text is freed whatever the outcome.
  if (text != nullptr) HeapFree(GetProcessHeap(), 0, text);
  if (!ok) {
    FreeDeviceTable(table);
    LogLine line{};
    LogText(line, "devices.txt not understood");
    WriteLogLine(line);
  }
  return ok;
}

void FreeDeviceTable(DeviceTable& table) {
  for (DWORD i = 0; i < table.count; ++i) {
    if (table.interfaces[i].path != nullptr)
      HeapFree(GetProcessHeap(), 0, table.interfaces[i].path);
  }
  if (table.interfaces != nullptr) HeapFree(GetProcessHeap(), 0, table.interfaces);
  // Reset so a second call frees nothing.
  table = DeviceTable{};
}
