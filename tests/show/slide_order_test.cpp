/*
 * Checks the two shuffling helpers the slide show relies on. ShuffleStrings must return a
 * permutation of its input, and it must do so by exactly n swaps of two Random(n) draws, taken
 * first a and then b. The test proves this by replaying those draws from the same seed and
 * comparing both the result and the seed reached afterwards. PhotoRound hands out each added index
 * once per round, and indices added during a round join that round. Later rounds are reshuffled, a
 * dropped index never returns, and an empty round yields nullopt.
 */
#include "show/SlideOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Random.h"

namespace brelinde {
namespace {

// Sorting is by string, so "10" comes before "2"; the tests therefore compare sorted copies on
// both sides, never the generated order.
std::vector<std::string> Numbers(int n) {
  std::vector<std::string> list;
  list.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) list.push_back(std::to_string(i));
  return list;
}

TEST(ShuffleStrings, KeepsTheEntries) {
  // Sizes 0 and 1 cover the empty and single-entry lists, and 24 is the built-in slide count used
  // elsewhere.
  for (int n : {0, 1, 2, 24}) {
    std::vector<std::string> list = Numbers(n);
    ShuffleStrings(list);
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = Numbers(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << n;
  }
}

// n exchanges of Random(count) pairs, a first then b, replayed from the same seed.
TEST(ShuffleStrings, MakesNExchangesOfTwoDraws) {
  // With randomisation frozen, SetRandSeed fixes the sequence, so a manual replay sees the same
  // draws as ShuffleStrings; it is unfrozen again at the end.
  FreezeRandomize(true);
  for (uint32_t seed : {1u, 77u, 123456u}) {
    SetRandSeed(seed);
    std::vector<std::string> expected = Numbers(24);
    for (int i = 0; i < 24; ++i) {
      const int32_t a = Random(24);
      const int32_t b = Random(24);
      std::swap(expected[a], expected[b]);
    }
    // Equal seeds after the replay and after the shuffle prove exactly 48 draws were taken, no
    // more and no fewer.
    const uint32_t after = RandSeed();
    SetRandSeed(seed);
    std::vector<std::string> list = Numbers(24);
    ShuffleStrings(list);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(RandSeed(), after);
  }
  // An empty list draws nothing; a list of one draws twice and stays.
  SetRandSeed(5);
  std::vector<std::string> empty;
  ShuffleStrings(empty);
  EXPECT_EQ(RandSeed(), 5u);
  std::vector<std::string> one = {"0"};
  ShuffleStrings(one);
  // A one-entry list still makes two Random(1) draws, so the seed moves although the content
  // cannot change.
  EXPECT_NE(RandSeed(), 5u);
  EXPECT_EQ(one, std::vector<std::string>{"0"});
  FreezeRandomize(false);
}

}  // namespace
}  // namespace brelinde

namespace brelinde {
namespace {

TEST(PhotoRound, EveryPhotoOnceARoundAndLateFindsJoinIt) {
  PhotoRound round(7);
  // Before any Add, Next has nothing to give.
  EXPECT_EQ(round.Next(), std::nullopt);
  for (size_t i = 0; i < 10; ++i) round.Add(i);
  std::vector<size_t> shown;
  shown.reserve(15);
  for (int i = 0; i < 5; ++i) shown.push_back(*round.Next());
  // These five must still appear among the remaining ten Next calls, so the first 15 results are
  // 0..14 once each.
  for (size_t i = 10; i < 15; ++i) round.Add(i);  // found while the round runs
  for (int i = 0; i < 10; ++i) shown.push_back(*round.Next());
  std::vector<size_t> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  std::vector<size_t> all(15);
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(sorted, all);
  // The next rounds: each a shuffle of all 15, every photo once.
  for (int r = 0; r < 3; ++r) {
    std::vector<size_t> next;
    next.reserve(15);
    for (int i = 0; i < 15; ++i) next.push_back(*round.Next());
    // Each of the three later rounds holds all 15 ids again, in an order different from the first
    // round's.
    EXPECT_NE(next, shown);
    std::sort(next.begin(), next.end());
    EXPECT_EQ(next, all);
  }
}

TEST(PhotoRound, ADroppedPhotoNeverComesAgain) {
  PhotoRound round(3);
  for (size_t i = 0; i < 4; ++i) round.Add(i);
  round.Drop(2);
  // Twelve calls cover four rounds of the three remaining ids.
  for (int i = 0; i < 12; ++i) EXPECT_NE(round.Next(), 2u);
  // Once every id is dropped, Next returns nullopt and Count reaches 0.
  round.Drop(0), round.Drop(1), round.Drop(3);
  EXPECT_EQ(round.Next(), std::nullopt);
  EXPECT_EQ(round.Count(), 0u);
}

}  // namespace
}  // namespace brelinde
