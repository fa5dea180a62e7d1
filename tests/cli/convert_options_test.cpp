// nivaro-convert's command line: --orient read into the request's turn,
// refused with the option and the reason named, and handed to the batch's
// children only when it turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_conversion.h"
#include "cli/convert_options.h"

namespace {

std::optional<ConvertOptions> Parse(std::vector<std::string> arguments, std::string& error) {
  std::string program = "nivaro-convert";
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ParseConvertOptions(static_cast<int>(argv.size()), argv.data(), 1, error);
}

TEST(ConvertOptions, ReadsTheTurn) {
  struct Case {
    std::vector<std::string> arguments;
    stitch::ViewAngles orient;
  };
  const Case cases[] = {
      {{"a.jpg"}, {0, 0, 0}},
      {{"--orient", "30,-12,7", "a.jpg"}, {30, -12, 7}},
      {{"a.jpg", "--orient", "-30,0,0"}, {-30, 0, 0}},  // a value starting with '-'
      {{"--orient", " 0, 0 ,4.5", "--rotation", "180", "a.jpg"}, {0, 0, 4.5}},
      {{"--orient", "10,0,0", "--orient", "0,0,4", "a.jpg"}, {0, 0, 4}},  // the last counts
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ConvertOptions> options = Parse(c.arguments, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->orient, c.orient) << c.arguments[0];
    EXPECT_EQ(options->files, std::vector<std::string>{"a.jpg"});
  }
}

TEST(ConvertOptions, AMalformedTurnNamesTheOptionAndWhy) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"30,-12", "bad value for --orient: 30,-12: three angles in degrees are expected, "
                 "YAW,PITCH,ROLL"},
      {"30,-12,7,1", "bad value for --orient: 30,-12,7,1: three angles in degrees are "
                     "expected, YAW,PITCH,ROLL"},
      {"30,,7", "bad value for --orient: 30,,7: the pitch is not a number of degrees: \"\""},
      {"up,0,0", "bad value for --orient: up,0,0: the yaw is not a number of degrees: \"up\""},
      {"0,nan,0", "bad value for --orient: 0,nan,0: the pitch is not a number of degrees: \"nan\""},
      {"", "bad value for --orient: : three angles in degrees are expected, YAW,PITCH,ROLL"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse({"--orient", c.value, "a.jpg"}, error)) << c.value;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(Parse({"a.jpg", "--orient"}, error));
  EXPECT_EQ(error, "--orient needs a value");
}

// The children of a batch convert as the parent was asked to; an unturned
// batch's children get the arguments they always got.
TEST(ConvertOptions, BatchChildrenGetTheTurn) {
  ConvertOptions options;
  options.files = {"a.mp4", "b.mp4"};
  const std::vector<std::string> unturned = ChildArguments(options, "/out/", "a.mp4");
  EXPECT_EQ(unturned, (std::vector<std::string>{"--rotation", "0", "--quality", "medium",
                                                "--output-dir", "/out/", "--start", "0", "--end",
                                                "100", "--jobs", "1", "--no-progress", "--",
                                                "a.mp4"}));
  options.orient = {30, -12, 7.25};
  std::vector<std::string> turned = unturned;
  turned.insert(turned.end() - 2, {"--orient", "30,-12,7.25"});
  EXPECT_EQ(ChildArguments(options, "/out/", "a.mp4"), turned);

  // What the child reads back is the parent's turn.
  std::string error;
  const std::optional<ConvertOptions> child = Parse(ChildArguments(options, "/out/", "a.mp4"), error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->orient, options.orient);
}

}  // namespace
