#include "run/flood_key.h"

#include <utility>

#include "ftn/ftn_address.h"
#include "support/charset.h"
#include "support/digest.h"
#include "support/upper_case.h"

namespace js {

namespace {

// Adds a field and the zero byte that ends it, so that no two splits of
// the same bytes into fields give one digest.
void AddField(Digest64& digest, std::string_view field) {
  digest.Add(reinterpret_cast<const uint8_t*>(field.data()), field.size());
  const uint8_t end = 0;
  digest.Add(&end, 1);
}

}  // namespace

uint64_t MessageIdentity(const PackedMessage& message, std::string_view origin,
                         std::string_view area) {
  Digest64 digest(0x4D534749);  // "MSGI": apart from the text keys' digests
  AddField(digest, origin);
  AddField(digest, area);
  AddField(digest, message.from_name);
  AddField(digest, message.to_name);
  AddField(digest, message.subject);
  AddField(digest, message.DateField());
  // The last message of a packet ends in two zero bytes, the others in one.
  std::string_view text = message.text;
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  AddField(digest, text);
  return digest.Value();
}

FloodKeying::FloodKeying(const RunSettings& settings, std::shared_ptr<OriginAreaNumbers> numbers)
    : settings_(settings),
      numbers_(std::move(numbers)),
      texts_(settings.flood_rules.cross_post.has_value()),
      keyers_(kCharsetCount) {}

const TextKeyer& FloodKeying::KeyerFor(const std::string& text) {
  const Charset set = settings_.config.CharsetsNamed() ? settings_.rules.CharsetOf(text)
                                                       : settings_.config.MailCharset();
  std::optional<TextKeyer>& keyer = keyers_[static_cast<size_t>(set)];
  if (!keyer) {
    // A set iconv cannot read is read as LATIN-1, which is always there.
    std::optional<CharsetCodec> codec = CharsetCodec::Load(set);
    if (!codec) codec = CharsetCodec::Load(Charset::kLatin1);
    keyer.emplace(*codec);
  }
  return *keyer;
}

std::optional<FloodKey> FloodKeying::KeyOf(const PackedMessage& message, const MatchResult& kill,
                                           PacketZones zones) {
  if (kill.is_netmail || kill.area_name.empty()) return std::nullopt;
  const MessageAddress origin = OriginOf(message, false, zones);
  if (!origin.address) return std::nullopt;
  FloodKey key;
  key.origin = FtnAddressText(*origin.address);
  key.area = UpCaseText(kill.area_name);
  if (texts_) key.fingerprint = KeyerFor(message.text).Key(message.text);
  key.identity = MessageIdentity(message, key.origin, key.area);
  key.origin_area = numbers_->Number(key.origin, key.area);
  return key;
}

}  // namespace js
