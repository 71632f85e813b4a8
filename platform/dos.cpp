/*
 * Provides the DOS services of the virtual PC as C++ calls and through Int21, which unpacks
 * registers, calls the same methods and packs the result and carry back. File calls charge disk
 * time and pass to files_, which exists once SetRoots has run. Memory calls work on blocks_,
 * ordered by segment, where the gaps between blocks are the free memory. ExecProgram builds a
 * program's environment and prefix, runs its Main on the host's stack until it returns or throws
 * ProgramExit, then reclaims what its pid owns. current_ names the running program and so the
 * owner of new files and blocks.
 */
#include "platform/dos.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero {

namespace {
constexpr uint16_t kPspParagraphs = 16;
constexpr VirtualTime kDay = 24LL * 3600 * kSecond;
constexpr Int128 kBiosTickCount = 65536;  // the PIT count of the BIOS tick

std::string_view RunErrorText(uint16_t code) {
  switch (code) {
    case 100:
      return "disk read error (the file is shorter than what was read)";
    case 101:
      return "disk write error";
    case 102:
      return "file not assigned";
    case 103:
      return "file not open";
    case 200:
      return "division by zero";
    case 201:
      return "range check error";
    case 202:
      return "stack overflow";
    case 203:
      return "heap overflow (out of memory)";
    case 204:
      return "invalid pointer operation";
    default:
      // Failed file operations end a program with the DOS code itself, so a code such as 2 takes
      // its words from the DOS table.
      return DosErrorText(code);
  }
}

uint16_t Paragraphs(size_t bytes) {
  // Rounds up: 16 bytes take 1 paragraph, 17 take 2.
  return static_cast<uint16_t>((bytes + 15) / 16);
}

std::string DosErrorWords(uint16_t error) {
  return std::string(DosErrorText(error)) + " (DOS error " + std::to_string(error) + ")";
}
}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {}
Dos::~Dos() = default;

void Dos::SetRoots(std::filesystem::path showDir, std::filesystem::path driveC) {
  files_ = std::make_unique<DosFileSystem>(std::move(showDir), std::move(driveC));
}

// --- Files -----------------------------------------------------------------------

void Dos::DiskTime(size_t bytes, bool mayStop) {
  if (current_) {
    // Moving 1000 bytes takes 10,000 + 1000 ns, which is 11 microseconds.
    machine_.DiskWait(kDiskCall + static_cast<VirtualTime>(bytes) * kDiskByte, mayStop);
  }
}

DosResult<uint16_t> Dos::Open(std::string_view name, uint8_t accessMode) {
  // Charged before the lookup, so a failed open moves the clock as well.
  DiskTime(0);
  if (!files_) return {0, dos_error::kPathNotFound};
  return files_->Open(name, accessMode, currentOwner());
}

DosResult<uint16_t> Dos::Create(std::string_view name) {
  DiskTime(0);
  if (!files_) return {0, dos_error::kPathNotFound};
  return files_->Create(name, currentOwner());
}

DosResult<uint16_t> Dos::ReadHost(uint16_t handle, std::span<uint8_t> out) {
  if (handle < DosFileSystem::kFirstFileHandle) return {0, dos_error::kNone};  // no input here
  if (!files_) return {0, dos_error::kInvalidHandle};
  auto r = files_->Read(handle, out);
  // Charged after the read, for the bytes that really moved: asking for 100 with 10 left in the
  // file pays for 10.
  DiskTime(r.value);
  return r;
}

DosResult<uint16_t> Dos::WriteHost(uint16_t handle, std::span<const uint8_t> data) {
  if (handle == 1 || handle == 2) {
    WriteStdout(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return {static_cast<uint16_t>(data.size()), dos_error::kNone};
  }
  // The remaining standard handles swallow the data and report all of it as written.
  if (handle < DosFileSystem::kFirstFileHandle) return {static_cast<uint16_t>(data.size())};
  if (!files_) return {0, dos_error::kInvalidHandle};
  auto r = files_->Write(handle, data);
  DiskTime(r.value);
  return r;
}

DosResult<uint16_t> Dos::Read(uint16_t handle, FarPtr buffer, uint16_t count) {
  std::vector<uint8_t> data(count);
  auto r = ReadHost(handle, data);
  // Only the bytes that were read reach the program's memory; after a short read the rest of its
  // buffer keeps its old contents.
  if (r.ok()) machine_.memory().WriteBlock(buffer, data.data(), r.value);
  return r;
}

DosResult<uint16_t> Dos::Write(uint16_t handle, FarPtr buffer, uint16_t count) {
  std::vector<uint8_t> data(count);
  machine_.memory().ReadBlock(buffer, data.data(), count);
  return WriteHost(handle, data);
}

DosResult<uint32_t> Dos::Seek(uint16_t handle, int32_t offset, uint8_t whence) {
  if (handle >= DosFileSystem::kFirstFileHandle) DiskTime(0);
  if (!files_) return {0, dos_error::kInvalidHandle};
  return files_->Seek(handle, offset, whence);
}

uint16_t Dos::Close(uint16_t handle) {
  // Programs close files in their guards too: a close never ends the program.
  if (handle >= DosFileSystem::kFirstFileHandle) DiskTime(0, false);
  if (!files_) return dos_error::kInvalidHandle;
  return files_->Close(handle);
}

void Dos::WriteStdout(std::string_view text) {
  if (stdout_) {
    stdout_(text);
  } else {
    // Without a sink the text goes to the host's own output. The flush makes even a single
    // character from INT 21h 02h appear at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

// --- Memory ------------------------------------------------------------------------

// Each block has its control paragraph just below its segment, as on DOS, so
// every block, even an empty one, has a segment of its own.
DosResult<uint16_t> Dos::AllocateFor(uint16_t paragraphs, int owner) {
  // First fit: cursor is the first paragraph past the last block passed, and a block takes one
  // paragraph more than asked. In an empty arena a request for 16 gets segment 0101h and the next
  // one 0112h. Once the first is freed, the gap is 0111h - 0100h = 17 paragraphs, just enough for
  // 16 again.
  uint32_t cursor = kArenaStart;
  for (const auto& [seg, block] : blocks_) {
    if (seg - 1u - cursor >= paragraphs + 1u) break;
    cursor = uint32_t{seg} + block.paragraphs;
  }
  // After a break this test passes anyway, since the gap found lies below kArenaEnd. It decides
  // only for the space behind the last block.
  if (kArenaEnd - cursor < paragraphs + 1u)
    return {LargestFreeBlock(), dos_error::kInsufficientMemory};
  uint16_t seg = static_cast<uint16_t>(cursor + 1);
  blocks_[seg] = {paragraphs, owner};
  return {seg, dos_error::kNone};
}

DosResult<uint16_t> Dos::Allocate(uint16_t paragraphs) {
  // With no program running the owner is 0. Pids start at 1, so the clean-up after a program
  // leaves such a block alone.
  return AllocateFor(paragraphs, currentOwner());
}

uint16_t Dos::Free(uint16_t segment) {
  auto it = blocks_.find(segment);
  if (it == blocks_.end()) return dos_error::kInvalidBlock;
  // Gaps are not stored anywhere, so erasing the entry is enough to join its space with free
  // neighbours.
  blocks_.erase(it);
  return dos_error::kNone;
}

DosResult<uint16_t> Dos::Resize(uint16_t segment, uint16_t paragraphs) {
  auto it = blocks_.find(segment);
  if (it == blocks_.end()) return {0, dos_error::kInvalidBlock};
  auto next = std::next(it);
  // A block grows only in place, up to the control paragraph of the next one, so its segment stays
  // valid. With blocks at 0101h and 0112h the first has 0111h - 0101h = 16 paragraphs of room. A
  // refused request leaves the size as it was and returns that room.
  uint32_t limit = next == blocks_.end() ? kArenaEnd : next->first - 1u;
  uint32_t room = limit - segment;
  if (paragraphs > room) return {static_cast<uint16_t>(room), dos_error::kInsufficientMemory};
  it->second.paragraphs = paragraphs;
  return {segment, dos_error::kNone};
}

uint16_t Dos::LargestFreeBlock() const {
  uint32_t cursor = kArenaStart;
  uint32_t largest = 0;
  for (const auto& [seg, block] : blocks_) {
    uint32_t gap = seg - 1u - cursor;
    if (gap > largest) largest = gap;
    cursor = uint32_t{seg} + block.paragraphs;
  }
  // The space behind the last block is not seen by the loop.
  largest = std::max(largest, kArenaEnd - cursor);
  // One paragraph of the gap goes to the control paragraph, so a gap of 17 offers 16.
  return static_cast<uint16_t>(largest > 0 ? largest - 1 : 0);
}

uint16_t Dos::FreeParagraphs() const {
  uint32_t used = 0;
  // This is a total: the free space may be scattered, and one allocation of that size can fail.
  for (const auto& [seg, block] : blocks_) used += block.paragraphs + 1u;
  return static_cast<uint16_t>(kArenaEnd - kArenaStart - used);
}

uint16_t Dos::FreeAllOf(int owner) {
  uint16_t freed = 0;
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second.owner == owner) {
      // erase returns the following entry; stepping the erased iterator would be undefined.
      it = blocks_.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

// --- Environment and time ---------------------------------------------------------

std::optional<std::string> Dos::GetEnv(std::string_view name) const {
  auto match = [&](std::string_view entry) -> std::optional<std::string> {
    // The size test keeps the index in range, and the '=' must follow directly, so PATH does not
    // match PATHEXT=X. Case counts.
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        entry.substr(0, name.size()) == name) {
      return std::string(entry.substr(name.size() + 1));
    }
    return std::nullopt;
  };
  if (!current_) {
    for (const auto& e : environment_) {
      if (auto v = match(e)) return v;
    }
    return std::nullopt;
  }
  // Walk the block in memory: what the program sees is what is there now.
  const Memory& m = machine_.memory();
  uint16_t off = 0;
  std::string entry;
  // The limit ends the walk even if the program has overwritten the end of its block.
  for (int guard = 0; guard < 32768; ++guard) {
    uint8_t c = m.Read8({current_->environment, off++});
    if (c != 0) {
      entry.push_back(static_cast<char>(c));
      continue;
    }
    // An empty string ends the variables; the program path stored behind it is not searched.
    if (entry.empty()) break;
    if (auto v = match(entry)) return v;
    entry.clear();
  }
  return std::nullopt;
}

Dos::Time Dos::GetTime() {
  Memory& m = machine_.memory();
  if (m.Read8(Bios::kMidnight)) {
    // Clearing the flag keeps the next call from counting the same midnight again.
    m.Write8(Bios::kMidnight, 0);
    ++days_;
  }
  const Int128 ticks = Int128{days_} * Bios::kTicksPerDay + m.Read32(Bios::kTickCount);
  // Multiplying first keeps the fraction of a tick, but needs 128 bits: ticks * 65536 * 10^9
  // passes the signed 64-bit range after about 140,700 ticks, a little over two hours.
  const auto counted = static_cast<VirtualTime>(ticks * kBiosTickCount * kSecond / Pit::kInputHz);
  VirtualTime t = (machine_.config().timeOfDay + counted) % kDay;
  // For 12:34:56.78 this is 4,529,678: / 360000 gives 12, / 6000 % 60 gives 34, / 100 % 60 gives
  // 56 and % 100 gives 78.
  int64_t hundredths = t / (10 * kMillisecond);
  return {static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
          static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

// --- Programs ------------------------------------------------------------------------

uint16_t Dos::ExecFailed(uint16_t error, std::string_view why) {
  lastExecError_ = error;
  lastExecFailure_ = DosErrorWords(error);
  if (!why.empty()) lastExecFailure_ += ": " + std::string(why);
  return error;
}

std::string Dos::ExecFailureText(uint16_t error) const {
  // A start that worked leaves kNone here, so that value must not match; an error from elsewhere
  // gets its plain words.
  if (error != dos_error::kNone && error == lastExecError_) return lastExecFailure_;
  return DosErrorWords(error);
}

uint16_t Dos::Exec(std::string_view name, std::string_view commandTail) {
  lastExecError_ = dos_error::kNone;
  lastExecFailure_.clear();
  auto opened = Open(name, 0);
  if (!opened.ok()) {
    // The open refuses a directory like any other entry that is not a regular file; this second
    // lookup serves only the message.
    const bool directory = files_ && files_->NamesDirectory(name);
    return ExecFailed(opened.error, directory ? "it is a directory, not a program file" : "");
  }
  std::vector<uint8_t> head(kProgramTagWindow);
  auto got = ReadHost(opened.value, head);
  // Closed before the program starts, so its handle is free again for the child.
  Close(opened.value);
  if (!got.ok()) return ExecFailed(got.error);
  // The buffer has the full window size; cutting it to what was read lets the empty test work and
  // keeps padding out of the tag search.
  head.resize(got.value);
  if (head.empty()) return ExecFailed(dos_error::kBadFormat, "the file is empty");
  std::optional<std::string> id = FindProgramTag(head);
  if (!id) return ExecFailed(dos_error::kBadFormat, "the file is not a program");
  const ProgramInfo* info = programs_ ? programs_->FindById(*id) : nullptr;
  if (!info) {
    return ExecFailed(dos_error::kBadFormat,
                      "it is the program \"" + *id + "\", which this PC does not have");
  }
  return ExecProgram(*info, commandTail);
}

size_t Dos::EnvironmentSize(const std::vector<std::string>& variables) {
  // Starts with the NUL that ends the block: "A=1" and "B=22" need 1 + 4 + 5 = 10 bytes.
  size_t size = 1;
  for (const std::string& variable : variables) size += variable.size() + 1;
  return size;
}

uint16_t Dos::ExecProgram(const ProgramInfo& info, std::string_view commandTail) {
  lastExecError_ = dos_error::kNone;
  lastExecFailure_.clear();
  Memory& m = machine_.memory();
  std::unique_ptr<Program> program = info.make();
  // Loading the image from the disk.
  DiskTime(size_t{program->ImageParagraphs()} * 16);
  // A pid is not reused, so files and blocks of nested runs of the same program stay apart.
  int pid = nextPid_++;

  // Environment: the parent's strings, then the program's own path (DOS 3+).
  std::vector<uint8_t> env;
  if (current_) {
    // Up to and including the empty string that ends the block.
    uint8_t previous = 0;
    for (uint16_t off = 0; off < 32768; ++off) {
      uint8_t c = m.Read8({current_->environment, off});
      env.push_back(c);
      // One NUL ends a string and a second right after it ends the block; a block that begins with
      // a NUL has no strings.
      if (c == 0 && (previous == 0 || off == 0)) break;
      previous = c;
    }
    if (env.size() == 1) env.push_back(0);
  } else {
    // Only the host's list needs this test, as the loop above copies at most 32768 bytes of a
    // parent's block.
    if (EnvironmentSize(environment_) > kMaxEnvironment) {
      return ExecFailed(dos_error::kBadEnvironment, "out of environment space");
    }
    for (const auto& e : environment_) {
      env.insert(env.end(), e.begin(), e.end());
      env.push_back(0);
    }
    // Even an empty environment ends in two NULs, so a program that searches for the pair finds
    // the path behind it.
    if (environment_.empty()) env.push_back(0);
    env.push_back(0);
  }
  // The word 1, low byte first, counts the strings that follow: just the path.
  env.push_back(1);
  env.push_back(0);
  std::string path = "D:\\" + info.fileName;
  env.insert(env.end(), path.begin(), path.end());
  env.push_back(0);

  auto envBlock = AllocateFor(Paragraphs(env.size()), pid);
  if (!envBlock.ok()) return ExecFailed(dos_error::kInsufficientMemory);
  // At least 256 bytes, because the program segment prefix written below fills that much. Both
  // blocks belong to the new pid, so FreeAllOf(pid) takes back either.
  auto image = AllocateFor(std::max<uint16_t>(program->ImageParagraphs(), kPspParagraphs), pid);
  if (!image.ok()) {
    FreeAllOf(pid);
    return ExecFailed(dos_error::kInsufficientMemory);
  }
  m.WriteBlock({envBlock.value, 0}, env.data(), env.size());
  uint16_t psp = image.value;
  m.Fill({psp, 0}, 0, 256);
  // In memory this is CDh 20h, the INT 20h instruction that opens every program segment prefix.
  m.Write16({psp, 0}, 0x20CD);
  m.Write16({psp, 0x2C}, envBlock.value);
  // The tail area is 128 bytes: the length at 80h, up to 126 characters and a carriage return the
  // length does not count. With 126 characters the return lands at 81h + 7Eh = FFh, the last byte
  // of the prefix.
  size_t tailLength = std::min<size_t>(commandTail.size(), 126);
  m.Write8({psp, 0x80}, static_cast<uint8_t>(tailLength));
  m.WriteBlock({psp, 0x81}, commandTail.data(), tailLength);
  m.Write8({psp, static_cast<uint16_t>(0x81 + tailLength)}, 0x0D);

  std::array<uint8_t, 1024> vectors;
  // The vectors as the parent left them, kept for the comparison after the program has ended.
  m.ReadBlock({0, 0}, vectors.data(), vectors.size());

  running_.push_back({pid, info.fileName, psp, envBlock.value});
  // From here on, new files and blocks belong to the child. The deque does not move its entries
  // when a nested exec adds one, so this pointer holds.
  current_ = &running_.back();
  ExecReport report;
  report.program = info.fileName;
  ProgramExit exit;
  pendingRunError_.reset();

  // DOS starts a program with interrupts on; the parent gets its own flag back.
  const bool parentInterrupts = machine_.InterruptsEnabled();
  machine_.Sti();
  auto cleanUp = [&] {
    // Done while current_ still names the program, so whatever its destructor calls still counts
    // as its own.
    program.reset();  // the program's own state ends with it
    if (files_) files_->CloseAllOf(pid);
    // The environment and image blocks are counted too: a program that frees just what it
    // allocated leaves 2.
    report.blocksFreed = FreeAllOf(pid);
    machine_.UnregisterCallbacksOf(pid);
    running_.pop_back();
    current_ = running_.empty() ? nullptr : &running_.back();
    parentInterrupts ? machine_.Sti() : machine_.Cli();
  };
  machine_.NoteMilestone("start", info.fileName);
  // A Main that returns leaves code 0 and type 0. A thrown ProgramExit stops at the innermost
  // exec, so it ends the child and not its parent.
  try {
    program->Main(machine_, commandTail.substr(0, tailLength));
  } catch (const ProgramExit& e) {
    exit = e;
  } catch (...) {
    // Power-off or a machine fault: nothing of this program survives.
    cleanUp();
    throw;
  }
  // Taken and cleared at once, so that the parent's own report does not inherit the child's error.
  report.runError = pendingRunError_;
  pendingRunError_.reset();
  cleanUp();

  std::array<uint8_t, 1024> after;
  // Read after the clean-up, so a vector put back by the program's destructor does not count as
  // left hooked.
  m.ReadBlock({0, 0}, after.data(), after.size());
  for (int n = 0; n < 256; ++n) {
    // Vector n is the four bytes at n * 4, so INT 21h is at 84h.
    if (std::memcmp(&vectors[n * 4], &after[n * 4], 4) != 0) {
      // Its handler is gone with the program: put the parent's vector back
      // rather than leave a jump into freed memory.
      m.WriteBlock({0, static_cast<uint16_t>(n * 4)}, &vectors[n * 4], 4);
      report.vectorsLeftHooked.push_back(static_cast<uint8_t>(n));
      char text[128];
      std::snprintf(text, sizeof text, "%s left interrupt vector %02Xh hooked; it was put back",
                    info.fileName.c_str(), n);
      machine_.Diagnostic(text);
    }
  }
  if (report.runError) {
    char text[192];
    std::snprintf(text, sizeof text, "%s ended with run-time error %u: %s", info.fileName.c_str(),
                  *report.runError, std::string(RunErrorText(*report.runError)).c_str());
    machine_.Diagnostic(text);
  }
  report.exitCode = exit.code;
  // A run-time error 201 gives type 0 and code C9h, so 00C9h.
  returnCode_ = static_cast<uint16_t>((exit.type << 8) | exit.code);
  machine_.NoteMilestone("end", info.fileName + " (exit " + std::to_string(exit.code) + ")");
  // A start that failed has returned earlier, leaving the report and return code of the run before
  // it.
  lastReport_ = std::move(report);
  return dos_error::kNone;
}

void Dos::Halt(uint8_t code) {
  throw ProgramExit{code, 0};
}

void Dos::RunError(uint16_t code) {
  WriteStdout("Runtime error " + std::to_string(code) + "\r\n");
  // The exit code keeps only a byte and could equally come from Halt(200); this field carries the
  // full code and marks it as a run-time error.
  pendingRunError_ = code;
  throw ProgramExit{static_cast<uint8_t>(code), 0};
}

std::string Dos::ReadAsciiz(FarPtr p) const {
  std::string s;
  // A name without a NUL is cut at 128 characters.
  for (int i = 0; i < 128; ++i) {
    uint8_t c = machine_.memory().Read8(p + i);
    if (!c) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

// --- INT 21h -----------------------------------------------------------------------------

void Dos::Int21(Registers& r) {
  Memory& m = machine_.memory();
  // Calls that use neither helper, such as 02h or 2Ch, leave the carry flag as it was.
  auto fail = [&r](uint16_t error) {
    r.ax = error;
    r.set_carry(true);
  };
  auto succeed = [&r](uint16_t ax) {
    r.ax = ax;
    r.set_carry(false);
  };
  switch (r.ah()) {
    case 0x02: {
      char c = static_cast<char>(r.dl());
      WriteStdout(std::string_view(&c, 1));
      break;
    }
    case 0x09: {
      std::string text;
      // The offset wraps within the segment, and the size limit ends a text that has no '$'.
      for (uint16_t off = r.dx; text.size() < 65535; ++off) {
        char c = static_cast<char>(m.Read8({r.ds, off}));
        if (c == '$') break;
        text.push_back(c);
      }
      WriteStdout(text);
      break;
    }
    case 0x25:
      machine_.SetVector(r.al(), {r.ds, r.dx});
      break;
    case 0x2C: {
      Time t = GetTime();
      r.set_ch(t.hour);
      r.set_cl(t.minute);
      r.set_dh(t.second);
      r.set_dl(t.hundredths);
      break;
    }
    case 0x30:
      // The major version is in AL and the minor in AH: DOS 5.0.
      r.ax = 0x0005;
      break;
    case 0x35: {
      FarPtr v = machine_.GetVector(r.al());
      r.es = v.seg;
      r.bx = v.off;
      break;
    }
    case 0x3C: {
      auto res = Create(ReadAsciiz({r.ds, r.dx}));
      res.ok() ? succeed(res.value) : fail(res.error);
      break;
    }
    case 0x3D: {
      auto res = Open(ReadAsciiz({r.ds, r.dx}), r.al());
      res.ok() ? succeed(res.value) : fail(res.error);
      break;
    }
    case 0x3E: {
      uint16_t e = Close(r.bx);
      // Success clears the carry and leaves AX unchanged.
      e ? fail(e) : succeed(r.ax);
      break;
    }
    case 0x3F: {
      auto res = Read(r.bx, {r.ds, r.dx}, r.cx);
      res.ok() ? succeed(res.value) : fail(res.error);
      break;
    }
    case 0x40: {
      auto res = Write(r.bx, {r.ds, r.dx}, r.cx);
      res.ok() ? succeed(res.value) : fail(res.error);
      break;
    }
    case 0x42: {
      // CX:DX is one signed number: FFFFh:FFF6h moves by -10. The new position returns in DX:AX,
      // so 12345h gives DX = 1 and AX = 2345h.
      auto res = Seek(r.bx, static_cast<int32_t>((uint32_t{r.cx} << 16) | r.dx), r.al());
      if (res.ok()) {
        succeed(static_cast<uint16_t>(res.value));
        r.dx = static_cast<uint16_t>(res.value >> 16);
      } else {
        fail(res.error);
      }
      break;
    }
    case 0x48: {
      auto res = Allocate(r.bx);
      if (res.ok()) {
        succeed(res.value);
      } else {
        fail(res.error);
        // Programs ask for FFFFh paragraphs, which cannot fit, to learn the largest block from BX.
        r.bx = res.value;
      }
      break;
    }
    case 0x49: {
      uint16_t e = Free(r.es);
      e ? fail(e) : succeed(r.ax);
      break;
    }
    case 0x4A: {
      auto res = Resize(r.es, r.bx);
      if (res.ok()) {
        succeed(r.ax);
      } else {
        fail(res.error);
        r.bx = res.value;
      }
      break;
    }
    case 0x4B: {
      if (r.al() != 0) {
        fail(dos_error::kInvalidFunction);
        break;
      }
      // The tail's far pointer follows the environment word of the parameter block and points at a
      // length byte, then the text.
      FarPtr tail = m.ReadFarPtr({r.es, static_cast<uint16_t>(r.bx + 2)});
      uint8_t length = std::min<uint8_t>(m.Read8(tail), 126);
      std::string text(length, '\0');
      m.ReadBlock(tail + 1, text.data(), length);
      // The child runs to its end inside this call, so the caller's registers change only
      // afterwards.
      uint16_t e = Exec(ReadAsciiz({r.ds, r.dx}), text);
      e ? fail(e) : succeed(r.ax);
      break;
    }
    case 0x4C:
      throw ProgramExit{r.al(), 0};
    case 0x4D:
      r.ax = returnCode_;
      break;
    case 0x62:
      r.bx = currentPsp();
      break;
    default:
      fail(dos_error::kInvalidFunction);
      break;
  }
}

}  // namespace kalvero
