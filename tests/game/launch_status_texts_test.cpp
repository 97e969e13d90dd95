/*
 * Pins the arithmetic behind the progress percentages: whole_percent() truncates a ratio, and
 * PercentGate passes a value on when the whole percent has moved.
 */
#include "game/launch_status_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vt {
namespace {

TEST(Progress, AssetPercentagesOfAHundredAndFiftyObjects) {
  PercentGate gate;
  std::vector<std::pair<int, std::uint64_t>> sent;
  // Count 3 gives 2 and is sent; count 4 gives 2.67, again 2, and is held back.
  for (int count = 1; count <= 150; ++count)
    if (auto p = gate.advance(count, 150)) sent.emplace_back(count, *p);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), std::make_pair(2, std::uint64_t{1}));  // 0.67 truncates to 0 at the first
  EXPECT_EQ(sent.back(), std::make_pair(150, std::uint64_t{100}));
  EXPECT_EQ(sent.size(), 100u);  // every whole value once, never 0
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].second, sent[i - 1].second + 1);
}

// A total of 0 gives 0 instead of a division by zero, and a count above the total is not capped: 7
// of 1 is 700.
TEST(Progress, WholePercent) {
  struct Case {
    std::uint64_t done, total, pct;
  } cases[] = {{0, 10, 0},
               {1, 3, 33},
               {2, 3, 66},
               {3, 3, 100},
               {5, 0, 0},
               {7, 1, 700},
               // Divided first, then times 100.0: 0.29 * 100.0 is just below 29.
               {29, 100, 28}};
  for (const auto& c : cases) EXPECT_EQ(whole_percent(c.done, c.total), c.pct) << c.done << "/" << c.total;
}

}  // namespace
}  // namespace vt
