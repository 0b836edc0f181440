// The Linux-style option scanner: which words are options, their values,
// where the parameters begin, and what is refused.
#include "support/options.h"

#include <gtest/gtest.h>

#include <array>

namespace js {
namespace {

constexpr std::array<OptionSpec, 3> kSpecs = {{
    {"--home", true, {}},
    {"--quiet", false, {}},
    {"--help", false, "-h"},
}};

TEST(ParseOptions, OptionsValuesAndParameters) {
  struct Case {
    std::vector<std::string> args;
    std::string home;  // "-" when --home is absent
    bool quiet;
    std::vector<std::string> params;
  };
  const Case cases[] = {
      {{}, "-", false, {}},
      {{"/mail/*.*"}, "-", false, {"/mail/*.*"}},
      {{"--home", "/h", "m", "/INBOUND"}, "/h", false, {"m", "/INBOUND"}},
      {{"--home=/h", "--quiet", "m"}, "/h", true, {"m"}},
      {{"--home", "/a", "--home=/b", "m"}, "/b", false, {"m"}},  // the last one counts
      {{"--quiet", "--", "--odd-mask"}, "-", true, {"--odd-mask"}},
      {{"m", "--quiet"}, "-", false, {"m", "--quiet"}},  // options end at the mask
      {{"-", "x"}, "-", false, {"-", "x"}},              // a lone dash is a parameter
      {{"--home", "--quiet"}, "--quiet", false, {}},      // a value may look like an option
  };
  for (const Case& c : cases) {
    ParsedOptions parsed;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, kSpecs, &parsed, &error)) << error;
    EXPECT_EQ(parsed.Has("--home") ? parsed.Value("--home") : "-", c.home);
    EXPECT_EQ(parsed.Has("--quiet"), c.quiet);
    EXPECT_EQ(parsed.params, c.params);
  }
}

TEST(ParseOptions, AliasCountsAsItsOption) {
  ParsedOptions parsed;
  std::string error;
  ASSERT_TRUE(ParseOptions({"-h"}, kSpecs, &parsed, &error));
  EXPECT_TRUE(parsed.Has("--help"));
}

TEST(ParseOptions, RefusesWhatCannotBeMeant) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--hmoe", "/h", "m"}, "unknown option --hmoe"},
      {{"--home"}, "option --home needs a value"},
      {{"--home=", "m"}, "option --home needs a value"},
      {{"--quiet=yes", "m"}, "option --quiet takes no value"},
      {{"-q", "m"}, "unknown option -q"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, kSpecs, &parsed, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace js
