// Speed of the address and allow rule indexes against the plain loop over
// every rule, with 100,000 rules of each kind: KILLADDR masks of every
// form, KEEPFROM names and KEEPAREA masks (exact names and prefixes).
// Both must give the same rule for every probe.  Seeded, self-contained.
//
// Usage: address_rules_speed [RULES] [PROBES]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "ftn/address_mask.h"
#include "ftn/ftn_address.h"
#include "rules/address_rule_index.h"
#include "rules/allow_rules.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

uint16_t Pick(std::mt19937& rng, int low, int high) {
  return static_cast<uint16_t>(std::uniform_int_distribution<int>(low, high)(rng));
}

js::FtnAddress RandomAddress(std::mt19937& rng) {
  return {Pick(rng, 1, 6), Pick(rng, 1, 30000), Pick(rng, 1, 400),
          static_cast<uint16_t>(Pick(rng, 0, 3) == 0 ? Pick(rng, 1, 20) : 0)};
}

js::AddressMask RandomMask(std::mt19937& rng) {
  js::AddressMask mask{js::MaskForm::kExact, RandomAddress(rng)};
  // Few wide masks, so that most probes are hit by none and the plain loop
  // has to try every rule, as it does for most mail.
  switch (Pick(rng, 0, 19)) {
    case 1:
    case 2:
      mask = {js::MaskForm::kNet, {mask.address.zone, mask.address.net, 0, 0}};
      break;
    case 3:
    case 4:
      mask = {js::MaskForm::kNodePoints, js::NodeOf(mask.address)};
      break;
    default:
      break;
  }
  return mask;
}

}  // namespace

int main(int argc, char** argv) {
  const int rules = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int probes = argc > 2 ? std::atoi(argv[2]) : 20000;
  std::mt19937 rng(1);

  std::vector<js::AddressMask> masks;
  js::AddressRuleIndex index;
  js::AllowRules allow;
  std::vector<std::string> names, areas;
  for (int i = 0; i < rules; ++i) {
    masks.push_back(RandomMask(rng));
    index.Add(js::kScopeBoth, masks.back(), js::RuleRef{i + 1, masks.back().Text()});
    names.push_back("SENDER " + std::to_string(i));
    allow.AddKeepFrom(names.back(), js::RuleRef{i + 1, names.back()});
    areas.push_back("AREA." + std::to_string(i) + (i % 4 == 0 ? "*" : ""));
    (void)allow.AddKeepArea(areas.back(), js::RuleRef{rules + i + 1, areas.back()});
  }

  std::vector<js::FtnAddress> addresses;
  for (int i = 0; i < probes; ++i) addresses.push_back(RandomAddress(rng));

  double start = CpuSeconds();
  long indexed_hits = 0, checksum = 0;
  for (const js::FtnAddress& a : addresses) {
    const js::RuleRef* rule = index.Find(a, true);
    if (rule != nullptr) ++indexed_hits, checksum += rule->line;
  }
  const double indexed = CpuSeconds() - start;

  start = CpuSeconds();
  long plain_hits = 0, plain_checksum = 0;
  for (const js::FtnAddress& a : addresses) {
    for (size_t r = 0; r < masks.size(); ++r) {
      if (masks[r].Matches(a)) {
        ++plain_hits, plain_checksum += static_cast<long>(r + 1);
        break;
      }
    }
  }
  const double plain = CpuSeconds() - start;
  if (indexed_hits != plain_hits || checksum != plain_checksum) {
    std::fprintf(stderr, "address index and plain loop disagree\n");
    return 1;
  }

  start = CpuSeconds();
  long allowed = 0;
  for (int i = 0; i < probes; ++i) {
    const std::string from = "sender " + std::to_string(i * 7 % (2 * rules));
    const std::string area = "area." + std::to_string(i * 13 % (2 * rules)) + "x";
    if (allow.Find({.from_name = from, .is_netmail = false, .area = area}) != nullptr) ++allowed;
  }
  const double allow_time = CpuSeconds() - start;

  std::printf("%d masks, %d probes: index %.0f ns/probe, plain loop %.0f ns/probe (%ld hits)\n",
              rules, probes, indexed / probes * 1e9, plain / probes * 1e9, indexed_hits);
  std::printf("%d KEEPFROM + %d KEEPAREA: %.0f ns/message (%ld kept)\n", rules, rules,
              allow_time / probes * 1e9, allowed);
  return 0;
}
