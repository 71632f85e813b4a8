#include "platform/program.h"

#include <algorithm>
#include <cstring>

#include "support/ascii.h"

namespace kalvero {

namespace {
void PutWord(std::vector<uint8_t>& v, size_t at, uint16_t w) {
  v[at] = static_cast<uint8_t>(w);
  v[at + 1] = static_cast<uint8_t>(w >> 8);
}
}  // namespace

const ProgramInfo* ProgramRegistry::FindById(std::string_view id) const {
  for (const auto& p : programs_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const ProgramInfo* ProgramRegistry::FindByFileName(std::string_view fileName) const {
  for (const auto& p : programs_) {
    if (ascii::EqualIgnoringCase(p.fileName, fileName)) return &p;
  }
  return nullptr;
}

std::optional<std::string> FindProgramTag(std::span<const uint8_t> head) {
  head = head.first(std::min(head.size(), kProgramTagWindow));
  auto it = std::search(head.begin(), head.end(), kProgramTag.begin(), kProgramTag.end());
  if (it == head.end()) return std::nullopt;
  auto idStart = it + static_cast<std::ptrdiff_t>(kProgramTag.size());
  auto idEnd = std::find(idStart, head.end(), uint8_t{0});
  if (idEnd == head.end() || idEnd == idStart) return std::nullopt;
  std::string id(idStart, idEnd);
  for (char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
  }
  return id;
}

std::vector<uint8_t> MakeProgramFile(std::string_view id, std::string_view message, size_t size) {
  // Real mode code at CS:0: print the message with INT 21h AH=09h, exit with 1.
  constexpr size_t kHeader = 32;
  const uint8_t code[] = {
      0x0E,              // push cs
      0x1F,              // pop ds
      0xBA, 0x0E, 0x00,  // mov dx, offset message (14)
      0xB4, 0x09,        // mov ah, 09h
      0xCD, 0x21,        // int 21h
      0xB8, 0x01, 0x4C,  // mov ax, 4C01h
      0xCD, 0x21,        // int 21h
  };
  std::vector<uint8_t> file(kHeader + sizeof code, 0);
  std::memcpy(file.data() + kHeader, code, sizeof code);
  for (char c : message) file.push_back(static_cast<uint8_t>(c == '$' ? '_' : c));
  for (char c : std::string_view("\r\n$")) file.push_back(static_cast<uint8_t>(c));
  for (char c : kProgramTag) file.push_back(static_cast<uint8_t>(c));
  for (char c : id) file.push_back(static_cast<uint8_t>(c));
  file.push_back(0);
  if (size > file.size()) file.resize(size, 0);

  size_t total = file.size();
  file[0] = 'M';
  file[1] = 'Z';
  PutWord(file, 0x02, static_cast<uint16_t>(total % 512));
  PutWord(file, 0x04, static_cast<uint16_t>((total + 511) / 512));
  PutWord(file, 0x06, 0);       // relocations
  PutWord(file, 0x08, 2);       // header paragraphs
  PutWord(file, 0x0A, 0x0040);  // 1 KiB beyond the image for the stack
  PutWord(file, 0x0C, 0x0040);
  uint16_t imageParagraphs = static_cast<uint16_t>((total - kHeader + 15) / 16);
  PutWord(file, 0x0E, imageParagraphs);  // SS just past the image
  PutWord(file, 0x10, 0x0400);           // SP
  PutWord(file, 0x14, 0);                // IP
  PutWord(file, 0x16, 0);                // CS
  PutWord(file, 0x18, 0x1C);             // relocation table offset
  return file;
}

}  // namespace kalvero
