#include "emulator/run_message.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace emulator {

namespace {

// Numbers, enumerations and plain structs go as their bytes; the rest as
// their parts, a length or a flag first.
class Writer {
 public:
  template <typename T>
  void operator()(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void operator()(const std::string& text) {
    (*this)(text.size());
    bytes_ += text;
  }
  template <typename T>
  void operator()(const std::optional<T>& maybe) {
    (*this)(maybe.has_value());
    if (maybe) (*this)(*maybe);
  }
  template <typename T>
  void operator()(const base::Result<T>& result) {
    (*this)(result.ok());
    if (result) (*this)(*result);
    else (*this)(result.error());
  }
  template <typename T>
  void operator()(const std::vector<T>& items) {
    (*this)(items.size());
    for (const T& item : items) (*this)(item);
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  template <typename T>
  void operator()(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!has(sizeof value)) return;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
  }
  void operator()(std::string& text) {
    size_t length = 0;
    (*this)(length);
    if (!has(length)) return;
    text = bytes_.substr(at_, length);
    at_ += length;
  }
  template <typename T>
  void operator()(std::optional<T>& maybe) {
    bool present = false;
    (*this)(present);
    maybe.reset();
    if (!present) return;
    T value{};
    (*this)(value);
    maybe = value;
  }
  template <typename T>
  void operator()(base::Result<T>& result) {
    bool ok = false;
    (*this)(ok);
    if (ok) {
      T value{};
      (*this)(value);
      result = std::move(value);
    } else {
      std::string why;
      (*this)(why);
      result = base::Failure{std::move(why)};
    }
  }
  template <typename T>
  void operator()(std::vector<base::Result<T>>& items) {
    size_t count = 0;
    (*this)(count);
    items.clear();
    for (size_t i = 0; i < count && whole_; ++i) {
      base::Result<T> item = base::Failure{};
      (*this)(item);
      items.push_back(std::move(item));
    }
  }
  bool whole() const { return whole_ && at_ == bytes_.size(); }

 private:
  bool has(size_t length) {
    whole_ = whole_ && bytes_.size() - at_ >= length;
    return whole_;
  }

  const std::string& bytes_;
  size_t at_ = 0;
  bool whole_ = true;
};

}  // namespace

std::string RunMessage(const IsolatedRun& run) {
  Writer writer;
  CarriedFields(run, writer);
  return writer.take();
}

base::Result<IsolatedRun> FromRunMessage(const std::string& message) {
  IsolatedRun run;
  Reader reader(message);
  CarriedFields(run, reader);
  if (!reader.whole()) return base::Failure{"the emulation process sent back an incomplete outcome"};
  return run;
}

}  // namespace emulator
