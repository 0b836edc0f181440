// %NAME% references replaced through a lookup.
#include "support/env_vars.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(ExpandEnvVars, References) {
  EnvLookup env = [](const std::string& name, std::string* value) {
    if (name == "D") *value = "/t";
    else if (name == "HOME") *value = "/root";
    else if (name == "P") *value = "%D%";  // a value that looks like a reference
    else return false;
    return true;
  };
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"%D%/X", "/t/X"},       {"%d%/X", "/t/X"},  // names are upper-cased before the look-up
      {"100% %D%", "100% /t"}, {"A%D", "A%D"},    {"%NOVAR%X", "X"},      {"%D%%HOME%", "/t/root"},
      {"%P%x", "%D%x"},  // an inserted value is not scanned again
      {"%D%", "/t"},           {"%%", "%%"},      {"no refs", "no refs"}, {"a%b c%D%", "a%b c/t"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvVars(c.text, env), c.want) << c.text;
}

}  // namespace
}  // namespace js
