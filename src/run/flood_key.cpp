#include "run/flood_key.h"

#include "ftn/ftn_address.h"
#include "support/charset.h"
#include "support/upper_case.h"

namespace js {

FloodKeying::FloodKeying(const RunSettings& settings)
    : settings_(settings),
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
  return key;
}

}  // namespace js
