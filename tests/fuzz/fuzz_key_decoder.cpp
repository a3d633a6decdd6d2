// The key decoder with the input cut into random chunks, polled at random moments while
// the clock steps on. Every poll gives at most one keystroke; bytes held for a decision
// are few and are decided by their decision time; 25 ms after the last byte everything
// drains. When no gap reaches 25 ms, the chunks make no difference: the keys are those
// of the whole input fed at once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/console/key_decoder.h"

namespace bbstime {
namespace {

// An unfinished control sequence is given up once its parameters run past what any
// terminal sends, so held bytes never pile up.
constexpr std::size_t maxHeldBytes = 64;

void checkKey(const ByteString& key) {
  FUZZ_CHECK(key.size() <= 2);
  if (key.size() == 2) FUZZ_CHECK(key[0] == '\0' && key[1] != '\0');
}

/// Polls until the decoder is empty, which must take no more polls than bytes held.
void drain(KeyDecoder& decoder, std::int64_t now, std::vector<ByteString>& keys) {
  const std::size_t held = decoder.queued();
  for (std::size_t poll = 0; poll <= held && !decoder.empty(); ++poll) {
    const ByteString key = decoder.next(now);
    checkKey(key);
    if (!key.empty()) keys.push_back(key);
  }
  FUZZ_CHECK(decoder.empty());
  FUZZ_CHECK(decoder.next(now).empty());
}

}  // namespace
}  // namespace bbstime

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  FuzzedDataProvider input(data, size);
  const bool utf8 = input.ConsumeBool();
  const bool quick = input.ConsumeBool();  // no gap of 25 ms or more while bytes come
  KeyDecoder decoder(utf8);
  std::int64_t now = 1000;
  std::int64_t lastFeed = now;
  std::string fed;
  std::vector<ByteString> keys;
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
      case 1: {
        const std::string chunk = input.ConsumeRandomLengthString(16);
        if (chunk.empty()) break;
        decoder.feed(chunk, now);
        lastFeed = now;
        fed += chunk;
        break;
      }
      case 2:
        now += quick ? input.ConsumeIntegralInRange<std::int64_t>(0, 24 - (now - lastFeed))
                     : input.ConsumeIntegralInRange<std::int64_t>(0, 60);
        break;
      default: {
        const ByteString key = decoder.next(now);
        checkKey(key);
        if (!key.empty()) keys.push_back(key);
        break;
      }
    }
    if (!decoder.empty() && !decoder.ready(now)) {
      FUZZ_CHECK(decoder.queued() <= maxHeldBytes);
      FUZZ_CHECK(decoder.decisionTime() > now);
    }
    if (!decoder.empty() && now >= decoder.decisionTime()) FUZZ_CHECK(decoder.ready(now));
  }
  now = std::max(now, lastFeed + KeyDecoder::escapeWaitMilliseconds);
  drain(decoder, now, keys);

  if (quick) {
    KeyDecoder whole(utf8);
    std::vector<ByteString> expected;
    whole.feed(fed, 0);
    for (;;) {
      const ByteString key = whole.next(0);
      if (key.empty()) break;
      expected.push_back(key);
    }
    drain(whole, KeyDecoder::escapeWaitMilliseconds, expected);
    FUZZ_CHECK(keys == expected);
  }
  return 0;
}
