#include "dirgauge-map/gzip_input.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dirgauge-map/report_error.h"

namespace dgmap {
namespace {

constexpr std::size_t kInputBlock = std::size_t{256} << 10;

// zlib counts in unsigned int; larger requests are made in several calls.
uInt Room(std::size_t room) { return static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max())); }

class ZlibInput final : public GzipInput {
 public:
  ZlibInput(std::FILE* stream, std::string_view start) : stream_(stream), input_(std::max(kInputBlock, start.size())) {
    std::memcpy(input_.data(), start.data(), start.size());
    z_.next_in = reinterpret_cast<Bytef*>(input_.data());
    z_.avail_in = static_cast<uInt>(start.size());
    // 16 + the largest window: gzip framing only, with its check sum.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ZlibInput(const ZlibInput&) = delete;
  ZlibInput& operator=(const ZlibInput&) = delete;
  ~ZlibInput() override { (void)inflateEnd(&z_); }

  std::size_t Read(char* to, std::size_t room) override {
    z_.next_out = reinterpret_cast<Bytef*>(to);
    z_.avail_out = Room(room);
    const uInt asked = z_.avail_out;
    while (!ended_ && z_.avail_out > 0) Step();
    return asked - z_.avail_out;
  }

  const std::string& damage() const override { return damage_; }

 private:
  // One call of inflate, with more compressed bytes first where it needs
  // them; sets ended_ (and damage_) when the text is over.
  void Step() {
    if (z_.avail_in == 0 && !FillInput()) return End("the gzip data ends early");
    const int result = inflate(&z_, Z_NO_FLUSH);
    switch (result) {
      case Z_OK:
        return;
      case Z_BUF_ERROR:  // no progress: all input was taken, more comes next
        if (z_.avail_in == 0) return;
        return End("the gzip data is damaged (no progress)");
      case Z_STREAM_END:
        return NextMember();
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        return End(std::string("the gzip data is damaged (") + (z_.msg != nullptr ? z_.msg : "unreadable") + ")");
    }
  }

  // After a member's end: the input ends there, or another member follows.
  void NextMember() {
    while (z_.avail_in < 2 && FillInput()) {
    }
    if (z_.avail_in == 0) return End("");
    if (!IsGzipStart(std::string_view(reinterpret_cast<const char*>(z_.next_in), z_.avail_in)))
      return End("the gzip data is followed by bytes that are not gzip data");
    if (inflateReset(&z_) != Z_OK) return End("the gzip data is damaged (a member cannot start)");
  }

  // Keeps what inflate has not taken yet and reads more behind it; false at
  // the end of the file.
  bool FillInput() {
    if (at_end_) return false;
    const std::size_t kept = z_.avail_in;
    std::memmove(input_.data(), z_.next_in, kept);
    const std::size_t got = std::fread(input_.data() + kept, 1, input_.size() - kept, stream_);
    if (got == 0 && std::ferror(stream_)) throw ReadFailure();
    at_end_ = got == 0;
    z_.next_in = reinterpret_cast<Bytef*>(input_.data());
    z_.avail_in = static_cast<uInt>(kept + got);
    return got > 0;
  }

  void End(std::string damage) {
    ended_ = true;
    damage_ = std::move(damage);
  }

  std::FILE* stream_;
  std::vector<char> input_;
  z_stream z_{};
  bool at_end_ = false;
  bool ended_ = false;
  std::string damage_;
};

}  // namespace

std::unique_ptr<GzipInput> OpenGzipInput(std::FILE* stream, std::string_view start) {
  return std::make_unique<ZlibInput>(stream, start);
}

}  // namespace dgmap
