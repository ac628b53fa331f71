#include "tests/fuzz/service_calls.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "sim/machine_names.h"
#include "sim/machine.h"

namespace service_calls {

namespace {

// What the bytes are read as, in order; zero once they run out.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The functions the simulated PC serves, with the subfunction each needs.
struct Function {
  uint8_t vector;
  uint8_t ah;
  int al = -1;  // -1: any
  int bl = -1;
  int dl = -1;
};

const Function Served[] = {
    {0x10, 0x02}, {0x10, 0x03}, {0x10, 0x06}, {0x10, 0x0E}, {0x10, 0x0F},
    {0x10, 0x12, -1, 0x10}, {0x10, 0x1A, 0x00}, {0x21, 0x06, -1, -1, 0xFF},
    {0x21, 0x40}, {0x21, 0x4A}, {0x21, 0x4C},
};
constexpr size_t ServedCount = sizeof Served / sizeof Served[0];
static_assert(ServedCount < 240);

// A 16-bit value that is often at an edge: near 0, near FFFFh, or anything.
uint16_t edgyWord(Reader& in) {
  uint8_t kind = in.byte();
  uint16_t value = in.word();
  switch (kind % 4) {
    case 0: return value & 0x00FF;
    case 1: return static_cast<uint16_t>(0xFFFF - (value & 0x00FF));
    default: return value;
  }
}

// A count of bytes to write: mostly small, sometimes as large as can be.
uint16_t byteCount(Reader& in) {
  uint8_t kind = in.byte();
  uint16_t value = in.word();
  switch (kind % 16) {
    case 14: return value;
    case 15: return 0xFFFF;
    default: return value & 0x01FF;
  }
}

}  // namespace

size_t ServedFunctions() { return ServedCount; }

Call CallFrom(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  Call call;
  call.machine = in.byte() % sim::NamedMachines().size();
  uint8_t choice = in.byte();
  for (uint8_t& b : call.dataArea) b = in.byte();
  Registers& r = call.registers;
  r.ax = in.word();
  r.bx = in.word();
  r.cx = in.word();
  r.dx = edgyWord(in);
  r.si = in.word();
  r.di = in.word();
  r.ds = edgyWord(in);
  r.es = edgyWord(in);
  r.flags = in.word();
  if (choice < 240) {
    const Function& f = Served[choice % ServedCount];
    call.vector = f.vector;
    r.ah = f.ah;
    if (f.al >= 0) r.al = static_cast<uint8_t>(f.al);
    if (f.bl >= 0) r.bl = static_cast<uint8_t>(f.bl);
    if (f.dl >= 0) r.dl = static_cast<uint8_t>(f.dl);
    if (f.vector == 0x21 && f.ah == 0x40) {
      r.cx = byteCount(in);
      if (in.byte() % 2 == 0) r.bx = 1;  // standard output, mostly
    }
  } else {
    call.vector = choice % 2 ? 0x21 : 0x10;
  }
  for (uint8_t& b : call.buffer) b = in.byte();
  uint8_t streams = in.byte();
  call.outputRedirected = streams & 1;
  call.inputRedirected = streams & 2;
  call.keys = (streams >> 2) % 4;
  return call;
}

namespace {

// The bytes the services wrote, the last value told for each.
class Watcher : public sim::MemoryWatcher {
 public:
  void serviceWrote(uint32_t address, uint8_t value) override {
    if (address >= sim::Machine::MemorySize) {
      outside = address;
      return;
    }
    if (!told[address]) touched.push_back(address);
    told[address] = true;
    last[address] = value;
  }
  void clear() {
    for (uint32_t address : touched) told[address] = false;
    touched.clear();
    outside.reset();
  }
  std::vector<bool> told = std::vector<bool>(sim::Machine::MemorySize);
  std::vector<uint8_t> last = std::vector<uint8_t>(sim::Machine::MemorySize);
  std::vector<uint32_t> touched;
  std::optional<uint32_t> outside;
};

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(value));
  return text;
}

// The first address from `from` on whose byte differs; -1 when none does.
int64_t firstDifference(const sim::Machine& a, const sim::Machine& b, uint32_t from = 0) {
  std::span<const uint8_t> x = a.memory(), y = b.memory();
  constexpr uint32_t Chunk = 4096;
  for (uint32_t at = from - from % Chunk; at < sim::Machine::MemorySize; at += Chunk) {
    if (std::memcmp(x.data() + at, y.data() + at, Chunk) == 0) continue;
    for (uint32_t i = at > from ? at : from; i < at + Chunk; ++i) {
      if (x[i] != y[i]) return i;
    }
  }
  return -1;
}

bool sameRegisters(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si && a.di == b.di &&
         a.ds == b.ds && a.es == b.es && a.flags == b.flags;
}

bool sameEvents(const sim::Record& a, const sim::Record& b) {
  if (a.events().size() != b.events().size()) return false;
  for (size_t i = 0; i < a.events().size(); ++i) {
    const sim::Event& x = a.events()[i];
    const sim::Event& y = b.events()[i];
    if (x.kind != y.kind || x.vector != y.vector || !sameRegisters(x.out, y.out) || x.tick != y.tick ||
        x.bytes != y.bytes || x.address != y.address || x.value != y.value) {
      return false;
    }
  }
  return true;
}

struct EndState {
  Registers registers;
  bool answered = false;
  std::string thrown;
};

}  // namespace

struct Checker::Parts {
  // Each named machine as it starts, made when first needed; the machines
  // the calls run on start again from them.
  std::vector<std::unique_ptr<sim::Machine>> images = std::vector<std::unique_ptr<sim::Machine>>(
      sim::NamedMachines().size());
  sim::Machine run;
  sim::Machine again;
  sim::Machine fresh;
  Watcher watcher;

  // `machine` as the call's named machine starts, with what the call puts around it.
  void start(sim::Machine& machine, const Call& call) {
    std::unique_ptr<sim::Machine>& image = images[call.machine];
    if (!image) image = std::make_unique<sim::Machine>(sim::NamedMachines()[call.machine].make());
    machine.restartFrom(*image);
    machine.physLoad(0x400, call.dataArea);
    for (uint16_t i = 0; i < sizeof call.buffer; ++i) {
      machine.realWriteByte(call.registers.ds, static_cast<uint16_t>(call.registers.dx + i), call.buffer[i]);
    }
    if (call.outputRedirected) machine.standardOutput().redirect();
    if (call.inputRedirected) {
      machine.standardInput().redirect(std::string(call.keys, 'k'));
    } else {
      for (uint8_t k = 0; k < call.keys; ++k) machine.standardInput().typeKey('a' + k);
    }
  }

  EndState make(sim::Machine& machine, const Call& call, sim::MemoryWatcher* memoryWatcher) {
    start(machine, call);
    EndState end;
    end.registers = call.registers;
    machine.setMemoryWatcher(memoryWatcher);
    try {
      end.answered = machine.interrupt(call.vector, end.registers);
    } catch (const std::exception& e) {
      end.thrown = e.what();
    }
    machine.setMemoryWatcher(nullptr);
    return end;
  }
};

Checker::Checker() : parts_(std::make_unique<Parts>()) {}
Checker::~Checker() = default;

std::string Checker::check(const Call& call) {
  Parts& p = *parts_;
  p.watcher.clear();
  EndState end = p.make(p.run, call, &p.watcher);
  // The only way a service gives up on a program is the wait for a key nobody types.
  if (!end.thrown.empty() && end.thrown != "the program waits for a key that nobody types") {
    return "the service threw: " + end.thrown;
  }
  if (p.watcher.outside) return "the watcher was told of a write at " + hex(*p.watcher.outside);

  // Every byte that changed was told to the watcher, with the value it holds now.
  p.start(p.fresh, call);
  for (int64_t at = firstDifference(p.run, p.fresh); at >= 0;
       at = firstDifference(p.run, p.fresh, static_cast<uint32_t>(at) + 1)) {
    uint32_t address = static_cast<uint32_t>(at);
    if (!p.watcher.told[address]) return "memory changed at " + hex(address) + " unseen by the watcher";
    if (p.watcher.last[address] != p.run.physReadByte(address)) {
      return "the watcher was told " + hex(p.watcher.last[address]) + " at " + hex(address) + ", which holds " +
             hex(p.run.physReadByte(address));
    }
    if (address + 1 >= sim::Machine::MemorySize) break;
  }

  // The same call again ends the same.
  EndState again = p.make(p.again, call, nullptr);
  if (again.thrown != end.thrown || again.answered != end.answered) return "a second run ended otherwise";
  if (!sameRegisters(again.registers, end.registers)) return "a second run answered other registers";
  int64_t differs = firstDifference(p.again, p.run);
  if (differs >= 0) return "a second run left other memory at " + hex(static_cast<uint32_t>(differs));
  if (p.again.standardOutput().bytes() != p.run.standardOutput().bytes()) return "a second run wrote other output";
  if (!sameEvents(p.again.record(), p.run.record())) return "a second run recorded other events";
  if (p.again.clock() != p.run.clock()) return "a second run took another time";
  return {};
}

std::string Describe(const Call& call) {
  const Registers& r = call.registers;
  char text[200];
  std::snprintf(text, sizeof text,
                "on %s: INT %02Xh AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X DS=%04X ES=%04X FLAGS=%04X, "
                "output %s, input %s with %d keys, ",
                sim::NamedMachines()[call.machine].name, call.vector, r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds,
                r.es, r.flags, call.outputRedirected ? "redirected" : "to the console",
                call.inputRedirected ? "redirected" : "from the keyboard", call.keys);
  std::string account = text;
  account += "data area";
  for (uint8_t b : call.dataArea) {
    std::snprintf(text, sizeof text, " %02X", b);
    account += text;
  }
  account += ", buffer";
  for (uint8_t b : call.buffer) {
    std::snprintf(text, sizeof text, " %02X", b);
    account += text;
  }
  return account;
}

}  // namespace service_calls
