// The archiver lines that the tests run are the ones the sample
// configuration ships: active lines and the commented alternatives.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "bundles/archive_kit.h"
#include "config/config_reader.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using Line = std::tuple<std::string, std::string, std::string>;  // keyword, type, command

// UNPACK/PACKER lines of the file as the configuration reader takes them;
// with commented set, the "%UNPACK"/"%PACKER" alternatives instead.
std::set<Line> ArchiverLinesOf(const std::string& text, bool commented) {
  std::set<Line> lines;
  std::istringstream in(text);
  for (std::string raw; std::getline(in, raw);) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (commented) {
      if (raw.rfind("%UNPACK", 0) != 0 && raw.rfind("%PACKER", 0) != 0) continue;
      raw.erase(0, 1);
    }
    Configuration config;
    BeginConfiguration({}, &config);
    ApplyConfigurationLine(raw, "/", &config);
    for (int type = 1; type <= kArchiveTypeCount; ++type) {
      if (!config.unpack_commands[type].empty())
        lines.emplace("UNPACK", ArchiveTypeName(type), config.unpack_commands[type]);
      if (!config.pack_commands[type].empty())
        lines.emplace("PACKER", ArchiveTypeName(type), config.pack_commands[type]);
    }
  }
  return lines;
}

TEST(DemoConfiguration, ShipsTheTestedArchiverLines) {
  const std::string text =
      testing::TempDir::ReadFile(std::string(JS_SOURCE_DIR) + "/demo/JUNKSIFT.CFG");
  const std::set<Line> active = ArchiverLinesOf(text, false);
  const std::set<Line> alternatives = ArchiverLinesOf(text, true);
  auto shipped = [&](const Line& line, bool want_active) {
    return (want_active ? active : alternatives).count(line) == 1;
  };
  for (const auto& kit : testing::DemoArchivers()) {
    const bool is_active = kit.name == "zip" || kit.name == "arj" || kit.name == "arc" ||
                           kit.name == "lzh";
    EXPECT_TRUE(shipped({"UNPACK", kit.type, kit.unpack}, is_active)) << kit.name;
    if (kit.name != "jlha") {  // jlha's PACKER line is the active LZH one
      EXPECT_TRUE(shipped({"PACKER", kit.type, kit.pack}, is_active)) << kit.name;
    }
  }
  for (const auto& kit : testing::DemoExtractOnly())
    EXPECT_TRUE(shipped({"UNPACK", kit.type, kit.unpack}, kit.name != "lhasa")) << kit.name;
  // One active line per direction and type, each within the stored 40.
  EXPECT_EQ(active.size(), 10u);
  for (const auto& [keyword, type, command] : active) EXPECT_LT(command.size(), 41u) << command;
}

}  // namespace
}  // namespace js
